// DXT block decoding. Each block builds its four colours (and its alpha table) once
// as B, G, R, A words; every pixel is then one lookup and one 32-bit store.
#include "graphics/image/dxt.h"

#include <bit>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"

static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");

namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// The colour half: 16 B, G, R, A words. threeColour: DXT1 with c0 <= c1.
void DecodeColourHalf(const uint8_t* p, bool dxt1, uint32_t out[16]) {
  const uint16_t c0 = ReadU16(p), c1 = ReadU16(p + 2);
  const uint32_t indices = ReadU32(p + 4);
  const uint32_t r0 = (c0 >> 11) * 255 / 31, g0 = ((c0 >> 5) & 63) * 255 / 63, b0 = (c0 & 31) * 255 / 31;
  const uint32_t r1 = (c1 >> 11) * 255 / 31, g1 = ((c1 >> 5) & 63) * 255 / 63, b1 = (c1 & 31) * 255 / 31;
  uint32_t table[4];
  table[0] = Bgra(b0, g0, r0, 255);
  table[1] = Bgra(b1, g1, r1, 255);
  if (!dxt1 || c0 > c1) {
    table[2] = Bgra((2 * b0 + b1) / 3, (2 * g0 + g1) / 3, (2 * r0 + r1) / 3, 255);
    table[3] = Bgra((b0 + 2 * b1) / 3, (g0 + 2 * g1) / 3, (r0 + 2 * r1) / 3, 255);
  } else {
    table[2] = Bgra((b0 + b1) / 2, (g0 + g1) / 2, (r0 + r1) / 2, 255);
    table[3] = Bgra((b0 + b1) / 2, (g0 + g1) / 2, (r0 + r1) / 2, 0);
  }
  for (int k = 0; k < 16; k++) out[k] = table[(indices >> (2 * k)) & 3];
}

void ApplyExplicitAlpha(const uint8_t* p, uint32_t px[16]) {
  for (int k = 0; k < 16; k++) {
    const uint32_t a = (p[k / 2] >> (4 * (k & 1))) & 15;
    px[k] = (px[k] & 0x00FFFFFFu) | (a * 255 / 15) << 24;
  }
}

void ApplyInterpolatedAlpha(const uint8_t* p, uint32_t px[16]) {
  const uint32_t a0 = p[0], a1 = p[1];
  uint32_t table[8];
  table[0] = a0;
  table[1] = a1;
  if (a0 > a1) {
    for (uint32_t i = 1; i <= 6; i++) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (uint32_t i = 1; i <= 4; i++) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; i++) bits |= static_cast<uint64_t>(p[2 + i]) << (8 * i);
  for (int k = 0; k < 16; k++) px[k] = (px[k] & 0x00FFFFFFu) | table[(bits >> (3 * k)) & 7] << 24;
}

// Premultiplied colours back to straight ones. Alpha 0 gives black; a channel above
// its alpha (not validly premultiplied) saturates at 255.
void Unpremultiply(uint32_t px[16]) {
  for (int k = 0; k < 16; k++) {
    const uint32_t a = px[k] >> 24;
    uint32_t c[3];
    for (int ch = 0; ch < 3; ch++) {
      const uint32_t v = (px[k] >> (8 * ch)) & 255;
      c[ch] = a == 0 ? 0 : (v * 255 / a > 255 ? 255 : v * 255 / a);
    }
    px[k] = Bgra(c[0], c[1], c[2], a);
  }
}

}  // namespace

int DecompressBaseImageTo(const BaseImage* src, BaseImage* out) {
  const int kind = src->format.kind;
  if (kind < COLOR_FORMAT_DXT1 || kind > COLOR_FORMAT_DXT5) {
    WriteLogF("DXT圧縮イメージではありません(kind %d)", kind);
    return -1;
  }
  if (src->width < 0 || src->height < 0) {
    WriteLogF("DXT圧縮イメージのサイズが不正です(%d x %d)", src->width, src->height);
    return -1;
  }
  const int64_t bytes = static_cast<int64_t>(src->width) * 4 * src->height;
  if (bytes > kBaseImageMaxBytes) {
    WriteLogF("DXT圧縮イメージが大きすぎます(%d x %d)", src->width, src->height);
    return -1;
  }
  // Whole blocks, the partly covered ones at the right and bottom edge included.
  const int blocksX = (src->width + 3) / 4, blocksY = (src->height + 3) / 4;
  if (blocksX > 0 && blocksY > 0 && src->pixels == nullptr) {
    WriteLog("DXT圧縮イメージにデータがありません\n");
    return -1;
  }
  uint8_t* block = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  if (block == nullptr && bytes > 0) return -1;
  const int pitch = src->width * 4;

  const bool dxt1 = kind == COLOR_FORMAT_DXT1;
  const size_t blockBytes = dxt1 ? 8 : 16;
  const uint8_t* in = src->pixels;
  uint32_t px[16];
  for (int by = 0; by < blocksY; by++) {
    const int rows = src->height - 4 * by < 4 ? src->height - 4 * by : 4;
    for (int bx = 0; bx < blocksX; bx++, in += blockBytes) {
      if (dxt1) {
        DecodeColourHalf(in, true, px);
      } else {
        DecodeColourHalf(in + 8, false, px);
        if (kind <= COLOR_FORMAT_DXT3)
          ApplyExplicitAlpha(in, px);
        else
          ApplyInterpolatedAlpha(in, px);
        if (kind == COLOR_FORMAT_DXT2 || kind == COLOR_FORMAT_DXT4) Unpremultiply(px);
      }
      const int cols = src->width - 4 * bx < 4 ? src->width - 4 * bx : 4;
      uint8_t* row = block + static_cast<ptrdiff_t>(by) * 4 * pitch + static_cast<ptrdiff_t>(bx) * 16;
      for (int j = 0; j < rows; j++, row += pitch) std::memcpy(row, px + 4 * j, static_cast<size_t>(cols) * 4);
    }
  }

  std::memset(out, 0, sizeof(*out));
  SetColorFormatARGB8(&out->format);
  out->width = src->width;
  out->height = src->height;
  out->pitch = pitch;
  out->pixels = block;
  out->mipCount = 0;
  return 0;
}

int DecompressBaseImage(BaseImage* img) {
  if (img->format.kind == COLOR_FORMAT_PLAIN) return 0;
  BaseImage plain;
  if (DecompressBaseImageTo(img, &plain) != 0) return -1;
  if (img->pixels) TrackedFree(img->pixels);
  img->pixels = plain.pixels;
  // The palette and the rest of the record stay; the format becomes A8R8G8B8.
  SetColorFormatARGB8(&img->format);
  img->pitch = plain.pitch;
  img->mipCount = 0;
  return 0;
}
