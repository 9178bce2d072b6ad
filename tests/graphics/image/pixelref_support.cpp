#include "graphics/image/pixelref_support.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace pixelref {

namespace {

struct MaskRow {
  int depth;
  uint32_t r, g, b, a;
};

const std::map<std::string, MaskRow>& MaskTable() {
  static const std::map<std::string, MaskRow> table = {
      {"R5G6B5", {16, 0xF800, 0x7E0, 0x1F, 0}},
      {"X1R5G5B5", {16, 0x7C00, 0x3E0, 0x1F, 0}},
      {"A1R5G5B5", {16, 0x7C00, 0x3E0, 0x1F, 0x8000}},
      {"A4R4G4B4", {16, 0xF00, 0xF0, 0xF, 0xF000}},
      {"X4R4G4B4", {16, 0xF00, 0xF0, 0xF, 0}},
      {"A8R3G3B2", {16, 0xE0, 0x1C, 0x3, 0xFF00}},
      {"R8G8B8", {24, 0xFF0000, 0xFF00, 0xFF, 0}},
      {"X8R8G8B8", {32, 0xFF0000, 0xFF00, 0xFF, 0}},
      {"A8R8G8B8", {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
      {"X8B8G8R8", {32, 0xFF, 0xFF00, 0xFF0000, 0}},
      {"A8B8G8R8", {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}},
      {"A2R10G10B10", {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u}},
      {"A2B10G10R10", {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u}},
  };
  return table;
}

uint32_t ReadLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n && i < 4; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void WriteLE(uint8_t* p, int n, uint32_t v) {
  for (int i = 0; i < n && i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Palette(const ColorFormat& f, uint32_t i) { return ReadLE(f.palette[i & 255], 4); }

uint64_t Chan(uint32_t v, uint32_t mask, int shift) { return (v & mask) >> shift; }

uint64_t Scale(uint64_t c, int s, int d, bool alpha) {
  if (s == 0) return alpha ? (1ull << d) - 1 : 0;
  if (s == d) return c;
  if (s > d) return c >> (s - d);
  return c * ((1ull << d) - 1) / ((1ull << s) - 1);
}

const int kMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

}  // namespace

ColorFormat Format(const std::string& name) {
  ColorFormat f;
  std::memset(&f, 0, sizeof(f));
  if (name == "P8") {
    SetColorFormatP8(&f);
    return f;
  }
  if (name == "MEM8") {  // one 8-bit channel read by all four fields
    f.bytesPerPixel = 1;
    f.bitDepth = 8;
    f.redWidth = f.greenWidth = f.blueWidth = f.alphaWidth = 8;
    f.redMask = f.greenMask = f.blueMask = f.alphaMask = 0xFF;
    return f;
  }
  auto it = MaskTable().find(name);
  if (it == MaskTable().end()) throw std::invalid_argument(name);
  const MaskRow& m = it->second;
  SetColorFormatFromMasks(&f, m.depth, m.r, m.g, m.b, m.a, 0, 0, 0);
  return f;
}

std::vector<std::string> MaskFormatNames() {
  std::vector<std::string> names;
  for (const auto& [name, row] : MaskTable()) names.push_back(name);
  return names;
}

Canvas::Canvas(int w, int h, int bytesPerPixel, int rowPadding, uint8_t sentinel)
    : w_(w), h_(h), bpp_(bytesPerPixel), pitch_(w * bytesPerPixel + rowPadding), sentinel_(sentinel) {
  data_.assign(static_cast<size_t>(2 * kBorder + pitch_ * h_), sentinel_);
}

uint32_t Canvas::Get(int x, int y) const { return ReadLE(Origin() + y * pitch_ + x * bpp_, bpp_); }

void Canvas::Set(int x, int y, uint32_t v) { WriteLE(Origin() + y * pitch_ + x * bpp_, bpp_, v); }

bool Canvas::BordersIntact() const {
  for (int i = 0; i < kBorder; i++)
    if (data_[i] != sentinel_ || data_[data_.size() - 1 - i] != sentinel_) return false;
  for (int y = 0; y < h_; y++)
    for (int i = w_ * bpp_; i < pitch_; i++)
      if (Origin()[y * pitch_ + i] != sentinel_) return false;
  return true;
}

void Canvas::FillSentinel() {
  for (int y = 0; y < h_; y++) std::memset(Origin() + y * pitch_, sentinel_, w_ * bpp_);
}

void ReferenceGeneralRule(const ConvertPixelRectArgs& a) {
  const ColorFormat S = *a.srcFormat;
  const ColorFormat D = *a.dstFormat;
  ColorFormat A;
  std::memset(&A, 0, sizeof(A));
  if (a.alphaFormat) A = *a.alphaFormat;

  const bool dHasAlpha = D.alphaWidth != 0, sHasAlpha = S.alphaWidth != 0;
  const bool alphaFromSource = dHasAlpha && (a.alphaPixels || sHasAlpha);
  const bool alphaFromImage = dHasAlpha && a.alphaPixels && !sHasAlpha;
  const bool keyToAlpha = a.keyToAlpha && !alphaFromSource && dHasAlpha && !a.alphaFromRed;
  const bool colourKey = a.colourKey && !a.mirror;
  const int w = a.srcRect.right - a.srcRect.left, h = a.srcRect.bottom - a.srcRect.top;
  const uint32_t sMasks = S.redMask | S.greenMask | S.blueMask | S.alphaMask;
  const uint32_t sizeMask = S.bytesPerPixel >= 4 ? 0xFFFFFFFFu : (1u << (8 * S.bytesPerPixel)) - 1;
  const uint32_t fullAlpha = D.alphaMask >> D.alphaShift;
  const int alphaSrcWidth = alphaFromImage ? A.redWidth : S.alphaWidth;
  const bool widthsDiffer = S.redWidth != D.redWidth || S.greenWidth != D.greenWidth || S.blueWidth != D.blueWidth ||
                            alphaSrcWidth != D.alphaWidth;
  uint64_t acc[4] = {0, 0, 0, 0};

  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const int sx = a.srcRect.left + x, sy = a.srcRect.top + y;
      uint32_t v = ReadLE(a.src + sy * a.srcPitch + sx * S.bytesPerPixel, S.bytesPerPixel);
      const uint32_t index = v;
      if (S.bytesPerPixel == 1) v = Palette(S, index);
      if (colourKey) {
        const bool equal = S.bytesPerPixel == 1 ? index == (a.key & 0xFF) : (v & sMasks) == (a.key & sizeMask & sMasks);
        if (equal) continue;
      }
      const uint64_t r = Chan(v, S.redMask, S.redShift), g = Chan(v, S.greenMask, S.greenShift),
                     b = Chan(v, S.blueMask, S.blueShift);
      uint64_t alpha;
      uint64_t srcAlpha = 0;
      bool alphaFromSrcChannel = false;
      if (keyToAlpha) {
        uint32_t k = MatchColorValue(&S, (a.key >> 16) & 255, (a.key >> 8) & 255, a.key & 255, 255);
        if (S.bytesPerPixel == 1) k = Palette(S, k);
        const bool isKey = r == Chan(k, S.redMask, S.redShift) && g == Chan(k, S.greenMask, S.greenShift) &&
                           b == Chan(k, S.blueMask, S.blueShift);
        alpha = isKey ? 0 : fullAlpha;
      } else if (alphaFromImage) {
        uint32_t av = ReadLE(a.alphaPixels + sy * a.alphaPitch + sx * A.bytesPerPixel, A.bytesPerPixel);
        if (A.bytesPerPixel == 1) av = Palette(A, av);
        alpha = Scale(Chan(av, A.redMask, A.redShift), A.redWidth, D.alphaWidth, true);
      } else if (!sHasAlpha) {
        alpha = fullAlpha;
      } else if (!dHasAlpha) {
        alpha = 0;
      } else {
        srcAlpha = Chan(v, S.alphaMask, S.alphaShift);
        alpha = Scale(srcAlpha, S.alphaWidth, D.alphaWidth, true);
        alphaFromSrcChannel = true;
      }
      if (a.alphaFromRed) {
        alpha = r;
        alphaFromSrcChannel = false;
      }

      uint64_t value[4] = {Scale(r, S.redWidth, D.redWidth, false), Scale(g, S.greenWidth, D.greenWidth, false),
                           Scale(b, S.blueWidth, D.blueWidth, false), dHasAlpha ? alpha : 0};
      if (a.colourOff) value[0] = value[1] = value[2] = 0;
      const int dShift[4] = {D.redShift, D.greenShift, D.blueShift, D.alphaShift};
      const uint32_t dMask[4] = {D.redMask, D.greenMask, D.blueMask, D.alphaMask};
      const int sWidth[4] = {S.redWidth, S.greenWidth, S.blueWidth, S.alphaWidth};
      const int dWidth[4] = {D.redWidth, D.greenWidth, D.blueWidth, D.alphaWidth};
      const uint64_t src[4] = {r, g, b, srcAlpha};
      uint64_t out = 0;
      for (int c = 0; c < 4; c++) {
        uint64_t field = value[c] << dShift[c];
        if (widthsDiffer) {
          const int diff = sWidth[c] - dWidth[c];
          const bool eligible = c < 3 ? !a.colourOff : alphaFromSrcChannel;
          if (a.dither && diff > 0 && eligible) {
            const uint64_t dropMask = (1ull << diff) - 1;
            const uint64_t dropped = src[c] & dropMask;
            bool up;
            if (a.dither == 1) {
              up = dropped > (((1ull << diff) * kMatrix[(x & 3) + 4 * (y & 3)]) >> 4);
            } else {
              acc[c] += dropped;
              up = acc[c] > dropMask;
              acc[c] &= dropMask;
            }
            if (up) field += 1ull << dShift[c];
          }
          if (field > dMask[c]) field = dMask[c];
        }
        out |= field;
      }
      const int dx = a.mirror ? a.dstX + w - 1 - x : a.dstX + x;
      uint8_t* d = a.dst + (a.dstY + y) * a.dstPitch + dx * D.bytesPerPixel;
      const uint32_t o = static_cast<uint32_t>(out);
      switch (D.bitDepth) {
        case 8:
          WriteLE(d, 1, o);
          break;
        case 16:
          WriteLE(d, 2, o | D.fixedBits);
          break;
        case 24:
          WriteLE(d, 3, o);
          break;
        case 32:
          WriteLE(d, 4, o | D.fixedBits);
          break;
      }
    }
  }
}

}  // namespace pixelref
