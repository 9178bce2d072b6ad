#include <gtest/gtest.h>

#include "d3d9/d3d9_layer.h"

namespace L = d3d9layer;

namespace {

struct FormatCase {
  D3DFORMAT format;
  int bytes;
  uint32_t red, alpha;
  int channels;
};

TEST(D3D9Formats, DescriptorsByDirect3DFormat) {
  for (const FormatCase& c : {FormatCase{D3DFMT_X1R5G5B5, 2, 0x7C00, 0, 0},
                              FormatCase{D3DFMT_A8R3G3B2, 2, 0xE0, 0xFF00, 0},
                              FormatCase{D3DFMT_A2B10G10R10, 4, 0x000003FF, 0xC0000000, 0},
                              FormatCase{D3DFMT_A8B8G8R8, 4, 0x000000FF, 0xFF000000, 0},
                              FormatCase{D3DFMT_R8G8B8, 3, 0x00FF0000, 0, 0},
                              FormatCase{D3DFMT_V8U8, 2, 0, 0, 2}, FormatCase{D3DFMT_A32B32G32R32F, 16, 0, 0, 4},
                              FormatCase{D3DFMT_L16, 2, 0, 0, 1}}) {
    const ColorFormat* f = L::GetD3D9ColorFormat(c.format);
    ASSERT_NE(f, nullptr) << D3DFormatName(c.format);
    EXPECT_EQ(f->bytesPerPixel, c.bytes) << D3DFormatName(c.format);
    EXPECT_EQ(f->redMask, c.red) << D3DFormatName(c.format);
    EXPECT_EQ(f->alphaMask, c.alpha) << D3DFormatName(c.format);
    EXPECT_EQ(f->channelCount, c.channels) << D3DFormatName(c.format);
  }
  for (D3DFORMAT none : {D3DFMT_A8, D3DFMT_A8L8, D3DFMT_DXT1, D3DFMT_D16, D3DFMT_UNKNOWN})
    EXPECT_EQ(L::GetD3D9ColorFormat(none), nullptr) << D3DFormatName(none);
}

TEST(D3D9Formats, DescriptorsByTextureFormatIndex) {
  EXPECT_EQ(L::GetTextureIndexColorFormat(25), nullptr);
  EXPECT_EQ(L::GetTextureIndexColorFormat(-1), nullptr);
  EXPECT_EQ(L::GetTextureIndexColorFormat(11)->greenMask, 0x07E0u);
  EXPECT_EQ(L::GetTextureIndexColorFormat(2)->alphaMask, 0xF000u);
  const ColorFormat* dxt1 = L::GetTextureIndexColorFormat(6);
  EXPECT_EQ(dxt1->kind, 1);
  EXPECT_EQ(dxt1->bitDepth, 4);
  EXPECT_EQ(L::GetTextureIndexColorFormat(10)->kind, 5);
  EXPECT_EQ(L::GetTextureIndexColorFormat(10)->bitDepth, 8);
  EXPECT_EQ(L::GetTextureIndexColorFormat(23)->isFloat, 1);
  EXPECT_EQ(L::GetTextureIndexColorFormat(23)->bytesPerPixel, 4);
  // A request by flags: 16-bit alpha test, 32-bit draw target.
  EXPECT_EQ(L::GetTextureColorFormat(0, 1, 0, 0)->alphaMask, 0x8000u);
  EXPECT_EQ(L::GetTextureColorFormat(0, 0, 1, 1)->alphaMask, 0u);
}

}  // namespace
