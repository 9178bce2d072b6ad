// Colour-format presets, the builder from channel masks, and the two conversions
// between pixel values and 8-bit channels.
#include "types/colorformat.h"

#include <cstring>

namespace {

void SetPlain(ColorFormat* f) {
  f->kind = COLOR_FORMAT_PLAIN;
  f->channelCount = 0;
  f->channelBits = 0;
  f->isFloat = 0;
}

void SetRgb8Channels(ColorFormat* f, uint32_t alphaMask) {
  f->redWidth = 8;
  f->greenWidth = 8;
  f->blueWidth = 8;
  f->alphaWidth = alphaMask ? 8 : 0;
  f->redShift = 16;
  f->greenShift = 8;
  f->blueShift = 0;
  f->alphaShift = alphaMask ? 24 : 0;
  f->redMask = 0xFF0000;
  f->greenMask = 0xFF00;
  f->blueMask = 0xFF;
  f->alphaMask = alphaMask;
}

uint32_t DepthBits(int bitDepth) {
  if (bitDepth >= 32) return 0xFFFFFFFFu;
  if (bitDepth <= 0) return 0;
  return (1u << bitDepth) - 1;
}

// 8-bit channel argument narrowed into a field of the given width and position.
uint32_t NarrowInto(int c, int width, int shift) {
  if (width <= 0 || width > 8 || shift > 31) return 0;
  return (static_cast<uint32_t>(c & 255) >> (8 - width)) << shift;
}

// A field widened to 8 bits by c x 255 / (2^width - 1); a 0-bit channel gives 0.
int Widen8(uint32_t c, int width) {
  if (width <= 0) return 0;
  const uint64_t max = width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
  return static_cast<int>(static_cast<uint64_t>(c) * 255 / max);
}

}  // namespace

int SetColorFormatP8(ColorFormat* f) {
  SetPlain(f);
  f->bytesPerPixel = 1;
  f->bitDepth = 8;
  SetRgb8Channels(f, 0);
  f->fixedBits = 0xFF000000u;
  return 0;
}

int SetColorFormatGrey8(ColorFormat* f) {
  SetColorFormatP8(f);
  for (int i = 0; i < 256; i++) {
    f->palette[i][0] = static_cast<uint8_t>(i);
    f->palette[i][1] = static_cast<uint8_t>(i);
    f->palette[i][2] = static_cast<uint8_t>(i);
    f->palette[i][3] = 0;
  }
  return 0;
}

int SetColorFormatXRGB8(ColorFormat* f) {
  SetPlain(f);
  f->bytesPerPixel = 4;
  f->bitDepth = 32;
  SetRgb8Channels(f, 0);
  f->fixedBits = 0xFF000000u;
  f->fixedShift = 24;
  f->fixedWidth = 8;
  return 0;
}

int SetColorFormatARGB8(ColorFormat* f) {
  SetPlain(f);
  f->bytesPerPixel = 4;
  f->bitDepth = 32;
  SetRgb8Channels(f, 0xFF000000u);
  f->fixedBits = 0;
  return 0;
}

int SetColorFormatRGB8(ColorFormat* f) {
  SetPlain(f);
  f->bytesPerPixel = 3;
  f->bitDepth = 24;
  SetRgb8Channels(f, 0);
  f->fixedBits = 0;
  return 0;
}

int SetColorFormatFromMasks(ColorFormat* f, int bitDepth, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                            uint32_t alphaMask, int channelCount, int channelBits, uint8_t isFloat) {
  std::memset(f, 0, sizeof(*f));
  f->kind = COLOR_FORMAT_PLAIN;
  if (channelCount != 0 && channelBits != 0) {
    f->channelCount = static_cast<uint8_t>(channelCount);
    f->channelBits = static_cast<uint8_t>(channelBits);
    f->isFloat = isFloat;
    f->bytesPerPixel = static_cast<uint8_t>(channelCount * channelBits / 8);
    return 0;
  }
  f->bytesPerPixel = static_cast<uint8_t>(bitDepth / 8);
  f->bitDepth = static_cast<uint8_t>(bitDepth);
  f->redMask = redMask;
  f->greenMask = greenMask;
  f->blueMask = blueMask;
  f->alphaMask = alphaMask;
  f->fixedBits = DepthBits(bitDepth) & ~(redMask | greenMask | blueMask | alphaMask);
  MaskRun(redMask, &f->redShift, &f->redWidth);
  MaskRun(greenMask, &f->greenShift, &f->greenWidth);
  MaskRun(blueMask, &f->blueShift, &f->blueWidth);
  MaskRun(alphaMask, &f->alphaShift, &f->alphaWidth);
  MaskRun(f->fixedBits, &f->fixedShift, &f->fixedWidth);
  return 0;
}

void UpdateFixedBits(ColorFormat* f) {
  if (f->redWidth + f->greenWidth + f->blueWidth + f->alphaWidth == f->bitDepth) {
    f->fixedBits = 0;
    return;
  }
  f->fixedBits = DepthBits(f->bitDepth) & ~(f->redMask | f->greenMask | f->blueMask | f->alphaMask);
}

uint32_t MatchColorValue(const ColorFormat* f, int r, int g, int b, uint8_t a) {
  if (f->bytesPerPixel == 1) {
    int64_t best = 0xFFFFFF;
    uint32_t bestIndex = 0;
    for (int i = 0; i < 256; i++) {
      const int64_t db = static_cast<int64_t>(f->palette[i][0]) - b;
      const int64_t dg = static_cast<int64_t>(f->palette[i][1]) - g;
      const int64_t dr = static_cast<int64_t>(f->palette[i][2]) - r;
      const int64_t d = db * db + dg * dg + dr * dr;
      if (d < best) {
        best = d;
        bestIndex = static_cast<uint32_t>(i);
      }
    }
    return bestIndex;
  }
  uint32_t v = NarrowInto(b, f->blueWidth, f->blueShift) + NarrowInto(g, f->greenWidth, f->greenShift) +
               NarrowInto(r, f->redWidth, f->redShift) + f->fixedBits;
  if (f->alphaWidth != 0) v += NarrowInto(a, f->alphaWidth, f->alphaShift);
  return v;
}

int DecodeColorValue(const ColorFormat* f, uint32_t value, int* r, int* g, int* b, int* a) {
  const uint32_t rv = MaskedField(value, f->redMask, f->redShift);
  const uint32_t gv = MaskedField(value, f->greenMask, f->greenShift);
  const uint32_t bv = MaskedField(value, f->blueMask, f->blueShift);
  const uint32_t av = MaskedField(value, f->alphaMask, f->alphaShift);
  if (f->redWidth == 8 && f->greenWidth == 8 && f->blueWidth == 8) {
    if (r) *r = static_cast<int>(rv);
    if (g) *g = static_cast<int>(gv);
    if (b) *b = static_cast<int>(bv);
    if (a && f->alphaWidth != 0) *a = f->alphaWidth == 8 ? static_cast<int>(av) : Widen8(av, f->alphaWidth);
    return 0;
  }
  if (r) *r = Widen8(rv, f->redWidth);
  if (g) *g = Widen8(gv, f->greenWidth);
  if (b) *b = Widen8(bv, f->blueWidth);
  if (a) *a = f->alphaWidth != 0 ? Widen8(av, f->alphaWidth) : 0;
  return 0;
}
