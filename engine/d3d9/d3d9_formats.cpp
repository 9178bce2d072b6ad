// The colour-format descriptors of the texture-format indices and of the
// Direct3D formats.
#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

namespace {

ColorFormat Masks(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
  ColorFormat f;
  SetColorFormatFromMasks(&f, bits, r, g, b, a, 0, 0, 0);
  return f;
}

ColorFormat Channels(int count, int bits, bool isFloat) {
  ColorFormat f;
  SetColorFormatFromMasks(&f, count * bits, 0, 0, 0, 0, count, bits, isFloat ? 1 : 0);
  return f;
}

ColorFormat R5G6B5() { return Masks(16, 0xF800, 0x07E0, 0x001F); }
ColorFormat X8R8G8B8() { return Masks(32, 0x00FF0000, 0x0000FF00, 0x000000FF); }
ColorFormat A8R8G8B8() { return Masks(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000); }

struct IndexTable {
  ColorFormat f[kTextureFormatCount];
  IndexTable() {
    f[0] = f[11] = R5G6B5();
    f[1] = f[12] = X8R8G8B8();
    f[2] = Masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    f[3] = f[5] = f[13] = A8R8G8B8();
    f[4] = Masks(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    for (int i = 6; i <= 10; ++i) {
      f[i] = A8R8G8B8();
      f[i].kind = static_cast<uint8_t>(i - 5);
      f[i].bitDepth = i == 6 ? 4 : 8;
    }
    f[14] = Channels(4, 16, false);
    f[15] = Channels(4, 16, true);
    f[16] = Channels(4, 32, true);
    f[17] = Channels(1, 8, false);
    f[18] = Channels(1, 16, false);
    f[19] = Channels(1, 16, true);
    f[20] = Channels(1, 32, true);
    f[21] = Channels(2, 8, false);
    f[22] = Channels(2, 16, false);
    f[23] = Channels(2, 16, true);
    f[24] = Channels(2, 32, true);
  }
};

struct FormatEntry {
  D3DFORMAT format;
  ColorFormat descriptor;
};

const FormatEntry* FormatTable() {
  static const FormatEntry table[] = {
      {D3DFMT_R8G8B8, Masks(24, 0x00FF0000, 0x0000FF00, 0x000000FF)},
      {D3DFMT_A8R8G8B8, A8R8G8B8()},
      {D3DFMT_X8R8G8B8, X8R8G8B8()},
      {D3DFMT_R5G6B5, R5G6B5()},
      {D3DFMT_X1R5G5B5, Masks(16, 0x7C00, 0x03E0, 0x001F)},
      {D3DFMT_A1R5G5B5, Masks(16, 0x7C00, 0x03E0, 0x001F, 0x8000)},
      {D3DFMT_A4R4G4B4, Masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000)},
      {D3DFMT_R3G3B2, Masks(8, 0xE0, 0x1C, 0x03)},
      {D3DFMT_A8R3G3B2, Masks(16, 0xE0, 0x1C, 0x03, 0xFF00)},
      {D3DFMT_X4R4G4B4, Masks(16, 0x0F00, 0x00F0, 0x000F)},
      {D3DFMT_A2B10G10R10, Masks(32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000)},
      {D3DFMT_A8B8G8R8, Masks(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)},
      {D3DFMT_X8B8G8R8, Masks(32, 0x000000FF, 0x0000FF00, 0x00FF0000)},
      {D3DFMT_A2R10G10B10, Masks(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)},
      {D3DFMT_A16B16G16R16, Channels(4, 16, false)},
      {D3DFMT_A16B16G16R16F, Channels(4, 16, true)},
      {D3DFMT_A32B32G32R32F, Channels(4, 32, true)},
      {D3DFMT_L8, Channels(1, 8, false)},
      {D3DFMT_L16, Channels(1, 16, false)},
      {D3DFMT_R16F, Channels(1, 16, true)},
      {D3DFMT_R32F, Channels(1, 32, true)},
      {D3DFMT_V8U8, Channels(2, 8, false)},
      {D3DFMT_G16R16, Channels(2, 16, false)},
      {D3DFMT_G16R16F, Channels(2, 16, true)},
      {D3DFMT_G32R32F, Channels(2, 32, true)},
      {D3DFMT_UNKNOWN, {}},
  };
  return table;
}

}  // namespace

const ColorFormat* GetTextureIndexColorFormat(int index) {
  static const IndexTable table;
  return index >= 0 && index < kTextureFormatCount ? &table.f[index] : nullptr;
}

const ColorFormat* GetD3D9ColorFormat(D3DFORMAT format) {
  if (format == D3DFMT_UNKNOWN) return nullptr;
  for (const FormatEntry* e = FormatTable(); e->format != D3DFMT_UNKNOWN; ++e)
    if (e->format == format) return &e->descriptor;
  return nullptr;
}

const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget) {
  TextureFormatRequest r{};
  r.alpha = static_cast<uint8_t>(alpha);
  r.alphaTest = static_cast<uint8_t>(alphaTest);
  r.drawTarget = static_cast<uint8_t>(drawTarget);
  r.bitDepth = bits32 ? 32 : 16;
  return GetTextureIndexColorFormat(::GetTextureFormatIndex(&r));
}

}  // namespace d3d9layer
