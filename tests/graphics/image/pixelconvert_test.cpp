#include "graphics/image/pixelconvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/image/pixelref_support.h"

namespace {

using pixelref::Canvas;
using pixelref::Format;

void SetEntry(ColorFormat* f, int i, uint32_t e) {
  for (int k = 0; k < 4; k++) f->palette[i][k] = static_cast<uint8_t>(e >> (8 * k));
}

// Runs one conversion of a w x h source canvas into a destination canvas; the
// pointers, pitches and formats of opts are filled in here.
int Convert(ConvertPixelRectArgs opts, const ColorFormat& S, const Canvas& src, const ColorFormat& D, Canvas& dst) {
  opts.src = src.Origin();
  opts.srcPitch = src.Pitch();
  opts.srcFormat = &S;
  opts.dst = dst.Origin();
  opts.dstPitch = dst.Pitch();
  opts.dstFormat = &D;
  return ConvertPixelRect(opts);
}

// One pixel through the conversion; the destination starts as 0x5A5A5A5A.
uint32_t One(const ColorFormat& S, uint32_t pixel, const ColorFormat& D, ConvertPixelRectArgs opts = {}) {
  Canvas src(1, 1, S.bytesPerPixel), dst(1, 1, D.bytesPerPixel, 3, 0x5A);
  src.Set(0, 0, pixel);
  opts.srcRect = {0, 0, 1, 1};
  EXPECT_GE(Convert(opts, S, src, D, dst), 0);
  EXPECT_TRUE(dst.BordersIntact());
  return dst.Get(0, 0);
}

ColorFormat PaletteWith(uint32_t entry, int index = 5) {
  ColorFormat f = Format("P8");
  SetEntry(&f, index, entry);
  return f;
}

struct FastCase {
  const char* src;
  const char* dst;
  uint32_t pixel;  // for P8: the palette entry of index 5
  int keyToAlpha;
  uint32_t expected;
};

// Worked values of every fast conversion; the widening rows shift (5-bit 31 -> 248).
TEST(ConvertPixelRectTest, FastConversionRows) {
  const FastCase cases[] = {
      {"P8", "R5G6B5", 0x00FF8040u, 0, 0xFC08},
      {"P8", "X1R5G5B5", 0x00FF8040u, 0, 0xFE08},
      {"P8", "X8R8G8B8", 0x12FF8040u, 0, 0xFFFF8040u},
      {"R8G8B8", "R5G6B5", 0xFF8040, 0, 0xFC08},
      {"R8G8B8", "X1R5G5B5", 0xFF8040, 0, 0xFE08},
      {"R8G8B8", "X8R8G8B8", 0x123456, 0, 0xFF123456u},
      {"R8G8B8", "A8R8G8B8", 0x123456, 0, 0xFF123456u},
      {"X8R8G8B8", "R5G6B5", 0xFF123456u, 0, 0x11AA},
      {"R5G6B5", "R8G8B8", 0xFFFF, 0, 0xF8FCF8},
      {"R5G6B5", "R8G8B8", 0x0821, 0, 0x080408},
      {"R5G6B5", "X8R8G8B8", 0xFFFF, 0, 0x00F8FCF8u},  // top byte 0
      {"R5G6B5", "X1R5G5B5", 0xFFFF, 0, 0x7FFF},       // top bit 0
      {"R5G6B5", "X1R5G5B5", 0x0020, 0, 0x0000},       // lowest green bit dropped
      {"X1R5G5B5", "R5G6B5", 0x7FFF, 0, 0xFFFF},
      {"X1R5G5B5", "R5G6B5", 0x0020, 0, 0x0060},  // the new lowest green bit repeats the old one
      {"X1R5G5B5", "R5G6B5", 0x8000, 0, 0x0000},
      // With the transparent colour 0x00FF00FF turned into alpha.
      {"P8", "A1R5G5B5", 0x00FF00FFu, 1, 0x7C1F},
      {"P8", "A1R5G5B5", 0x00FF8040u, 1, 0xFE08},
      {"P8", "A1R5G5B5", 0x01FF00FFu, 1, 0xFC1F},  // the whole entry is compared
      {"P8", "A8R8G8B8", 0x00FF00FFu, 1, 0x00FF00FFu},
      {"P8", "A8R8G8B8", 0x00123456u, 1, 0xFF123456u},
      {"R8G8B8", "A1R5G5B5", 0xFF00FF, 1, 0x7C1F},
      {"R8G8B8", "A1R5G5B5", 0xFF8040, 1, 0xFE08},
      {"R8G8B8", "A8R8G8B8", 0xFF00FF, 1, 0x00FF00FFu},
      {"R8G8B8", "A8R8G8B8", 0x123456, 1, 0xFF123456u},
      {"R5G6B5", "A1R5G5B5", 0xF81F, 1, 0x7C1F},
      {"R5G6B5", "A1R5G5B5", 0xF83F, 1, 0x7C1F},  // compared in 5:5:5 form
      {"R5G6B5", "A1R5G5B5", 0xFFFF, 1, 0xFFFF},
      {"R5G6B5", "A8R8G8B8", 0xF81F, 1, 0x00F800F8u},
      {"R5G6B5", "A8R8G8B8", 0xF83F, 1, 0xFFF804F8u},  // compared in 5:6:5 form
      {"R5G6B5", "A8R8G8B8", 0xFFFF, 1, 0xFFF8FCF8u},
  };
  for (const FastCase& c : cases) {
    const bool pal = std::string(c.src) == "P8";
    const ColorFormat S = pal ? PaletteWith(c.pixel) : Format(c.src);
    const ColorFormat D = Format(c.dst);
    ConvertPixelRectArgs o;
    o.keyToAlpha = c.keyToAlpha;
    o.key = 0x00FF00FF;
    EXPECT_EQ(One(S, pal ? 5 : c.pixel, D, o), c.expected) << c.src << " -> " << c.dst << " " << std::hex << c.pixel;
  }
}

// The general rule widens by c x (2^d - 1) / (2^s - 1): where a fast row widens by
// shifting the two must stay apart. Dithering (which changes nothing when widening)
// sends the same pair through the general rule.
TEST(ConvertPixelRectTest, FastRowsThatDeliberatelyDifferFromTheGeneralRule) {
  struct Case {
    const char* src;
    const char* dst;
    uint32_t pixel, fast, general;
  } cases[] = {
      {"R5G6B5", "X8R8G8B8", 0xFFFF, 0x00F8FCF8u, 0xFFFFFFFFu}, {"R5G6B5", "R8G8B8", 0xFFFF, 0xF8FCF8, 0xFFFFFF},
      {"R5G6B5", "X1R5G5B5", 0xFFFF, 0x7FFF, 0xFFFF},           {"X1R5G5B5", "R5G6B5", 0x7C00 | 0x1E0, 0xFBE0, 0xFBC0},
      {"X1R5G5B5", "R5G6B5", 0x0020, 0x0060, 0x0040},
  };
  for (const auto& c : cases) {
    const ColorFormat S = Format(c.src), D = Format(c.dst);
    EXPECT_EQ(One(S, c.pixel, D), c.fast) << c.src << " -> " << c.dst;
    ConvertPixelRectArgs o;
    o.dither = 1;
    EXPECT_EQ(One(S, c.pixel, D, o), c.general) << c.src << " -> " << c.dst;
  }
}

TEST(ConvertPixelRectTest, FourPixelStepsMatchOnePixelSteps) {
  std::mt19937 rng(7);
  const std::pair<const char*, const char*> rows[] = {{"R5G6B5", "X1R5G5B5"}, {"X1R5G5B5", "R5G6B5"}};
  for (const auto& [sn, dn] : rows) {
    const ColorFormat S = Format(sn), D = Format(dn);
    for (int w = 1; w <= 11; w++) {
      Canvas src(w + 1, 2, 2);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x <= w; x++) src.Set(x, y, rng() & 0xFFFF);
      Canvas one(w + 2, 3, 2), four(w + 2, 3, 2);
      ConvertPixelRectArgs o;
      o.srcRect = {1, 0, w + 1, 2};  // odd start: unaligned words
      o.dstX = 1;
      o.dstY = 1;
      SetPixelConvertMmxOverride(0);
      EXPECT_EQ(Convert(o, S, src, D, one), 0);
      SetPixelConvertMmxOverride(1);
      EXPECT_EQ(Convert(o, S, src, D, four), 0);
      SetPixelConvertMmxOverride(-1);
      EXPECT_TRUE(one == four) << sn << " width " << w;
      EXPECT_TRUE(four.BordersIntact());
      for (int x = 0; x < w; x++) {
        const uint32_t v = src.Get(x + 1, 1);
        const uint32_t expected =
            std::string(sn) == "R5G6B5" ? (((v & 0xFFC0) >> 1) | (v & 0x1F)) : (((v & 0x7FE0) << 1) | (v & 0x3F));
        EXPECT_EQ(four.Get(x + 1, 2), expected);
      }
    }
  }
}

TEST(ConvertPixelRectTest, PaletteRemapAndEightBitCopies) {
  ColorFormat S = Format("P8"), D = Format("P8");
  for (int i = 0; i < 256; i++) {
    SetEntry(&S, i, static_cast<uint32_t>(i) << 16);        // red ramp
    SetEntry(&D, i, static_cast<uint32_t>(255 - i) << 16);  // reversed red ramp
  }
  SetEntry(&D, 20, 0x00EB0000u);  // equal to entry 20's own colour (255 - 20 = 235)
  SetEntry(&D, 10, 0x00EB0000u);  // an earlier equal entry wins
  Canvas src(5, 3, 1), dst(5, 3, 1);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) src.Set(x, y, y * 45 + x * 20);
  src.Set(3, 2, 200);  // the largest index
  src.Set(0, 1, 235);  // the colour of two entries of D
  ConvertPixelRectArgs o;
  o.srcRect = {0, 0, 5, 3};
  o.remapPalette = 1;
  EXPECT_EQ(Convert(o, S, src, D, dst), 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      const uint32_t colour = src.Get(x, y);
      const uint32_t expected = colour == 235 ? 10 : 255 - colour;
      EXPECT_EQ(dst.Get(x, y), expected) << x << "," << y;
    }
  EXPECT_TRUE(dst.BordersIntact());

  // Equal palettes (or no remap): the indices are copied and the largest is returned.
  src.Set(0, 1, 0);
  for (int remap : {0, 1}) {
    Canvas out(5, 3, 1);
    o.remapPalette = remap;
    EXPECT_EQ(Convert(o, S, src, remap ? S : D, out), 200);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) EXPECT_EQ(out.Get(x, y), src.Get(x, y));
  }
  Canvas zeros(2, 2, 1, 3, 0), out(2, 2, 1);
  o.srcRect = {0, 0, 2, 2};
  EXPECT_EQ(Convert(o, S, zeros, S, out), 0);
}

TEST(ConvertPixelRectTest, DeeperSourcesMatchedIntoAPalette) {
  ColorFormat grey;
  std::memset(&grey, 0, sizeof(grey));
  SetColorFormatGrey8(&grey);
  struct Case {
    const char* src;
    uint32_t pixel, index;
  } cases[] = {
      {"X8R8G8B8", 0xFF808080u, 128},   {"A8R8G8B8", 0x00404040u, 64},
      {"R8G8B8", 0x101010, 16},         {"R5G6B5", 0xFFFF, 255},  // widened 31 -> 255, not 248
      {"R5G6B5", 0x8410, 130},                                    // 131, 129, 131: nearest grey 130
      {"A2R10G10B10", 0x3FFFFFFF, 255},                           // 10-bit channels widened too
  };
  for (const auto& c : cases) EXPECT_EQ(One(Format(c.src), c.pixel, grey), c.index) << c.src;
  // A source without a depth the rule knows writes nothing.
  ColorFormat perChannel;
  SetColorFormatFromMasks(&perChannel, 0, 0, 0, 0, 0, 2, 16, 0);
  EXPECT_EQ(One(perChannel, 0x12345678, grey), 0x5Au);
}

TEST(ConvertPixelRectTest, SameLayoutCopies) {
  const ColorFormat F = Format("R5G6B5");
  Canvas src(5, 3, 2);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) src.Set(x, y, 0x1000 + y * 16 + x);
  src.Set(2, 1, 0x1234);

  ConvertPixelRectArgs o;
  o.srcRect = {1, 1, 4, 3};  // 3 x 2 from (1, 1)
  o.dstX = 2;
  o.dstY = 1;
  {
    Canvas dst(6, 4, 2, 5, 0);
    EXPECT_EQ(Convert(o, F, src, F, dst), 0);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++) EXPECT_EQ(dst.Get(2 + x, 1 + y), src.Get(1 + x, 1 + y));
    EXPECT_EQ(dst.Get(1, 1), 0u);
    EXPECT_EQ(dst.Get(5, 2), 0u);
    EXPECT_TRUE(dst.BordersIntact());
  }
  {
    Canvas dst(6, 4, 2, 5, 0);
    o.colourKey = 1;
    o.key = 0xABCD1234u;  // compared on the pixel's 16 bits
    EXPECT_EQ(Convert(o, F, src, F, dst), 0);
    EXPECT_EQ(dst.Get(3, 1), 0u);  // skipped
    EXPECT_EQ(dst.Get(2, 1), src.Get(1, 1));
    EXPECT_EQ(dst.Get(4, 2), src.Get(3, 2));
  }
  {
    Canvas dst(6, 4, 2, 5, 0);
    o.mirror = 1;  // the colour key is ignored with mirror
    EXPECT_EQ(Convert(o, F, src, F, dst), 0);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++) EXPECT_EQ(dst.Get(2 + x, 1 + y), src.Get(3 - x, 1 + y)) << x << "," << y;
    EXPECT_TRUE(dst.BordersIntact());
  }
  // A 24-bit same-layout copy with mirror, whole 5 x 3 image.
  const ColorFormat rgb = Format("R8G8B8");
  Canvas s24(5, 3, 3), d24(5, 3, 3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) s24.Set(x, y, 0x010203 * (y * 5 + x + 1));
  ConvertPixelRectArgs m;
  m.srcRect = {0, 0, 5, 3};
  m.mirror = 1;
  EXPECT_EQ(Convert(m, rgb, s24, rgb, d24), 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(d24.Get(x, y), s24.Get(4 - x, y));
  EXPECT_TRUE(d24.BordersIntact());
}

TEST(ConvertPixelRectTest, ColourKeyFromXrgbIntoArgb) {
  const ColorFormat S = Format("X8R8G8B8"), D = Format("A8R8G8B8");
  ConvertPixelRectArgs o;
  o.colourKey = 1;
  o.key = 0x00FF00FF;
  EXPECT_EQ(One(S, 0xAAFF00FFu, D, o), 0x5A5A5A5Au);  // low 24 bits equal: skipped
  EXPECT_EQ(One(S, 0x00123456u, D, o), 0xFF123456u);
}

TEST(ConvertPixelRectTest, TransparentColourToAlphaOnTheSameLayout) {
  const ColorFormat X = Format("X8R8G8B8"), A = Format("A8R8G8B8");
  ConvertPixelRectArgs o;
  o.keyToAlpha = 1;
  o.key = 0x00FF00FF;
  EXPECT_EQ(One(X, 0x00FF00FFu, A, o), 0x00FF00FFu);
  EXPECT_EQ(One(X, 0x12345678u, A, o), 0xFF345678u);
  // 16 bits: the key is packed with the destination's alpha bit, so only source
  // pixels carrying the filler bit match it.
  const ColorFormat X1 = Format("X1R5G5B5"), A1 = Format("A1R5G5B5");
  EXPECT_EQ(One(X1, 0xFC1F, A1, o), 0x7C1Fu);
  EXPECT_EQ(One(X1, 0x7C1F, A1, o), 0xFC1Fu);
  EXPECT_EQ(One(X1, 0x8001, A1, o), 0x8001u);
  // With mirror.
  Canvas src(3, 1, 4), dst(3, 1, 4);
  src.Set(0, 0, 0x00FF00FF);
  src.Set(1, 0, 0x00000001);
  src.Set(2, 0, 0x00000002);
  o.srcRect = {0, 0, 3, 1};
  o.mirror = 1;
  EXPECT_EQ(Convert(o, X, src, A, dst), 0);
  EXPECT_EQ(dst.Get(0, 0), 0xFF000002u);
  EXPECT_EQ(dst.Get(1, 0), 0xFF000001u);
  EXPECT_EQ(dst.Get(2, 0), 0x00FF00FFu);
}

TEST(ConvertPixelRectTest, GeneralRuleWorkedValues) {
  EXPECT_EQ(One(Format("A8R8G8B8"), 0x80FF8040u, Format("A4R4G4B4")), 0x8F84u);
  EXPECT_EQ(One(Format("A4R4G4B4"), 0x8F84, Format("A8R8G8B8")), 0x88FF8844u);
  EXPECT_EQ(One(Format("A1R5G5B5"), 0x8000 | (16 << 10), Format("A8R8G8B8")), 0xFF830000u);  // 16 -> 131
  EXPECT_EQ(One(Format("R5G6B5"), 0xFFFF, Format("A2R10G10B10")), 0xFFFFFFFFu);              // no alpha: full alpha
  EXPECT_EQ(One(Format("A2R10G10B10"), 0x7FFFFFFFu, Format("A8R8G8B8")), 0x55FFFFFFu);
  EXPECT_EQ(One(Format("A8R8G8B8"), 0x80123456u, Format("X8B8G8R8")), 0xFF563412u);  // fixed bits set
  EXPECT_EQ(One(Format("A8R8G8B8"), 0x80123456u, Format("R8G8B8")), 0x123456u);      // 3 bytes, padding kept

  // colourOff keeps only alpha.
  ConvertPixelRectArgs off;
  off.colourOff = 1;
  EXPECT_EQ(One(Format("A8R8G8B8"), 0x80123456u, Format("A4R4G4B4"), off), 0x8000u);

  // The transparent colour on the general rule: the key's channels in the source's format.
  ConvertPixelRectArgs key;
  key.keyToAlpha = 1;
  key.key = 0x00FF00FF;
  EXPECT_EQ(One(Format("R5G6B5"), 0xF81F, Format("A4R4G4B4"), key), 0x0F0Fu);
  EXPECT_EQ(One(Format("R5G6B5"), 0xF83F, Format("A4R4G4B4"), key), 0xFF0Fu);

  // A colour key compares the source pixel under the source's masks.
  ConvertPixelRectArgs ck;
  ck.colourKey = 1;
  ck.key = 0xFFFF1234u;
  EXPECT_EQ(One(Format("X1R5G5B5"), 0x9234, Format("A8R8G8B8"), ck), 0x5A5A5A5Au);  // filler bit ignored
  EXPECT_EQ(One(Format("X1R5G5B5"), 0x1235, Format("A8R8G8B8"), ck), 0xFF208BACu);
}

TEST(ConvertPixelRectTest, AlphaFromASeparateImage) {
  // An X8R8G8B8 source into A8R8G8B8: each alpha is the alpha image's red at the
  // same source coordinates, rescaled from the alpha image's red width.
  const ColorFormat S = Format("X8R8G8B8"), D = Format("A8R8G8B8");
  Canvas src(5, 3, 4), dst(3, 2, 4);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) src.Set(x, y, 0x00010101u * (y * 5 + x));
  struct AlphaCase {
    const char* format;
    int bpp;
  } cases[] = {{"R5G6B5", 2}, {"P8", 1}, {"A8R8G8B8", 4}};
  for (const auto& c : cases) {
    ColorFormat A = Format(c.format);
    for (int i = 0; i < 256; i++) SetEntry(&A, i, static_cast<uint32_t>(255 - i) << 16);
    Canvas alpha(5, 3, c.bpp);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++)
        alpha.Set(x, y, c.bpp == 2 ? (y * 5 + x) << 11 : (c.bpp == 1 ? y * 5 + x : (y * 5 + x) << 16));
    ConvertPixelRectArgs o;
    o.srcRect = {2, 1, 5, 3};
    o.alphaPixels = alpha.Origin();
    o.alphaPitch = alpha.Pitch();
    o.alphaFormat = &A;
    EXPECT_EQ(Convert(o, S, src, D, dst), 0);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++) {
        const uint32_t id = (1 + y) * 5 + 2 + x;
        const uint32_t a = c.bpp == 2 ? id * 255 / 31 : (c.bpp == 1 ? 255 - id : id);
        EXPECT_EQ(dst.Get(x, y), a << 24 | 0x010101u * id) << c.format << " " << x << "," << y;
      }
  }
  // Alpha pixels without a format: a 0-bit red, which is full alpha.
  Canvas alpha(5, 3, 4);
  ConvertPixelRectArgs o;
  o.srcRect = {0, 0, 1, 1};
  o.alphaPixels = alpha.Origin();
  o.alphaPitch = alpha.Pitch();
  EXPECT_EQ(Convert(o, S, src, D, dst), 0);
  EXPECT_EQ(dst.Get(0, 0), 0xFF000000u);
}

TEST(ConvertPixelRectTest, AlphaFromRedIntoASingleChannelImage) {
  ColorFormat one = Format("MEM8");
  ConvertPixelRectArgs o;
  o.colourOff = 1;
  o.alphaFromRed = 1;
  EXPECT_EQ(One(Format("X8R8G8B8"), 0x00AB1234u, one, o), 0xABu);
  EXPECT_EQ(One(Format("R5G6B5"), 0xF800, one, o), 31u);  // not rescaled
  EXPECT_EQ(One(Format("R8G8B8"), 0x7F0000, one, o), 0x7Fu);
  // Into a narrower alpha the red saturates at the field.
  EXPECT_EQ(One(Format("X8R8G8B8"), 0x00AB1234u, Format("A4R4G4B4"), o), 0xF000u);
}

TEST(ConvertPixelRectTest, OrderedAndCarriedDithering) {
  const ColorFormat S = Format("X8R8G8B8"), D = Format("R5G6B5");
  Canvas src(4, 2, 4);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) src.Set(x, y, 0x00040000);  // red 4: three dropped bits of value 4
  struct Case {
    int mode;
    uint32_t row0[4], row1[4];
  } cases[] = {
      // thresholds (8 x M) >> 4 = 0, 4, 1, 5 in row 0 and 6, 2, 7, 3 in row 1
      {1, {0x0800, 0, 0x0800, 0}, {0, 0x0800, 0, 0x0800}},
      // the remainder runs on across the row end
      {2, {0, 0x0800, 0, 0x0800}, {0, 0x0800, 0, 0x0800}},
  };
  for (const auto& c : cases) {
    Canvas dst(4, 2, 2);
    ConvertPixelRectArgs o;
    o.srcRect = {0, 0, 4, 2};
    o.dither = c.mode;
    EXPECT_EQ(Convert(o, S, src, D, dst), 0);
    for (int x = 0; x < 4; x++) {
      EXPECT_EQ(dst.Get(x, 0), c.row0[x]) << "mode " << c.mode << " x " << x;
      EXPECT_EQ(dst.Get(x, 1), c.row1[x]) << "mode " << c.mode << " x " << x;
    }
  }
  // A full channel gaining a unit stays at its mask instead of running into the next field.
  ConvertPixelRectArgs o;
  o.dither = 1;
  EXPECT_EQ(One(S, 0x00FFFFFFu, D, o), 0xFFFFu);
  EXPECT_EQ(One(S, 0x00FF0000u, D, o), 0xF800u);
}

TEST(ConvertPixelRectTest, RefusesEmptyRectanglesAndBadArguments) {
  const ColorFormat F = Format("A8R8G8B8");
  Canvas src(2, 2, 4), dst(2, 2, 4, 3, 0x33);
  const Canvas before = dst;
  const PixelRect rects[] = {{0, 0, 0, 2}, {0, 1, 2, 1}, {1, 0, 0, 2}, {0, 2, 2, 0}};
  for (const PixelRect& r : rects) {
    ConvertPixelRectArgs o;
    o.srcRect = r;
    EXPECT_EQ(Convert(o, F, src, F, dst), -1);
  }
  ColorFormat dxt = F;
  dxt.kind = COLOR_FORMAT_DXT1;
  ColorFormat odd = F;
  odd.bytesPerPixel = 2;  // 32-bit pixels two bytes apart would overrun the rows
  ConvertPixelRectArgs o;
  o.srcRect = {0, 0, 2, 2};
  EXPECT_EQ(Convert(o, dxt, src, F, dst), -1);
  EXPECT_EQ(Convert(o, F, src, dxt, dst), -1);
  EXPECT_EQ(Convert(o, odd, src, F, dst), -1);
  EXPECT_EQ(Convert(o, F, src, odd, dst), -1);
  o.dst = dst.Origin();
  o.dstPitch = dst.Pitch();
  o.src = src.Origin();
  o.srcPitch = src.Pitch();
  o.srcFormat = &F;
  EXPECT_EQ(ConvertPixelRect(o), -1);  // no destination format
  EXPECT_TRUE(dst == before);
}

// ---- the general rule against its slow reference ----

std::vector<uint32_t> RandomPalette(std::mt19937& rng, bool zeroFourth) {
  std::vector<uint32_t> p(256);
  for (auto& e : p) e = zeroFourth ? (rng() & 0xFFFFFF) : rng();
  return p;
}

// The source's colour of a pixel as 0x00RRGGBB, for keys that hit.
uint32_t KeyOf(const ColorFormat& S, uint32_t pixel) {
  int r = 0, g = 0, b = 0;
  if (S.bytesPerPixel == 1) return (S.palette[pixel][2] << 16) | (S.palette[pixel][1] << 8) | S.palette[pixel][0];
  DecodeColorValue(&S, pixel, &r, &g, &b, nullptr);
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

bool IsFastPair(const std::string& s, const std::string& d, bool keyToAlpha) {
  static const std::set<std::pair<std::string, std::string>> plain = {
      {"P8", "R5G6B5"},       {"P8", "X1R5G5B5"},     {"P8", "X8R8G8B8"},     {"R8G8B8", "R5G6B5"},
      {"R8G8B8", "X1R5G5B5"}, {"R8G8B8", "X8R8G8B8"}, {"R8G8B8", "A8R8G8B8"}, {"X8R8G8B8", "R5G6B5"},
      {"R5G6B5", "R8G8B8"},   {"R5G6B5", "X8R8G8B8"}, {"R5G6B5", "X1R5G5B5"}, {"X1R5G5B5", "R5G6B5"}};
  static const std::set<std::pair<std::string, std::string>> keyed = {{"P8", "A1R5G5B5"},     {"P8", "A8R8G8B8"},
                                                                      {"R8G8B8", "A1R5G5B5"}, {"R8G8B8", "A8R8G8B8"},
                                                                      {"R5G6B5", "A1R5G5B5"}, {"R5G6B5", "A8R8G8B8"}};
  return (keyToAlpha ? keyed : plain).count({s, d}) != 0;
}

// Whether a special case would take the conversion instead of the general rule.
bool SpecialCaseApplies(const std::string& sn, const std::string& dn, const ColorFormat& S, const ColorFormat& D,
                        const ConvertPixelRectArgs& o) {
  const bool dAlpha = D.alphaWidth != 0, sAlpha = S.alphaWidth != 0;
  const bool fromSource = dAlpha && (o.alphaPixels || sAlpha);
  const bool fromImage = dAlpha && o.alphaPixels && !sAlpha;
  const bool kta = o.keyToAlpha && !fromSource && dAlpha && !o.alphaFromRed;
  const bool ck = o.colourKey && !o.mirror;
  const bool sameColour =
      S.bitDepth == D.bitDepth && S.redMask == D.redMask && S.greenMask == D.greenMask && S.blueMask == D.blueMask;
  if (!kta && !fromImage && !o.colourOff && !o.alphaFromRed && sameColour && S.alphaMask == D.alphaMask) return true;
  if (ck && sn == "X8R8G8B8" && dn == "A8R8G8B8") return true;
  if (!ck && kta && !o.colourOff && !o.alphaFromRed && sameColour) return true;
  if (!ck && !o.dither && !o.colourOff && !o.alphaFromRed && !o.mirror && !o.alphaPixels && IsFastPair(sn, dn, kta))
    return true;
  return false;
}

TEST(ConvertPixelRectTest, GeneralRuleAgreesWithTheReference) {
  std::mt19937 rng(20240611);
  std::vector<std::string> srcNames = pixelref::MaskFormatNames();
  srcNames.push_back("P8");
  const std::vector<std::string> dstNames = pixelref::MaskFormatNames();
  const char* alphaNames[] = {"R5G6B5", "P8", "A8R8G8B8", "X1R5G5B5", "A2R10G10B10", nullptr};
  int runs = 0;
  for (int iter = 0; iter < 6000; iter++) {
    const std::string sn = srcNames[rng() % srcNames.size()];
    const std::string dn = dstNames[rng() % dstNames.size()];
    ColorFormat S = Format(sn);
    const ColorFormat D = Format(dn);
    if (sn == "P8") {
      const auto pal = RandomPalette(rng, rng() & 1);
      for (int i = 0; i < 256; i++) SetEntry(&S, i, pal[i]);
    }
    const int w = 1 + rng() % 9, h = 1 + rng() % 5;
    const int left = rng() % 3, top = rng() % 3;
    Canvas src(w + left + 1, h + top + 1, S.bytesPerPixel);
    // A few distinct values so that keys hit.
    uint32_t values[4];
    for (auto& v : values) v = rng();
    for (int y = 0; y < h + top + 1; y++)
      for (int x = 0; x < w + left + 1; x++) src.Set(x, y, (rng() & 1) ? values[rng() % 4] : rng());

    ConvertPixelRectArgs o;
    o.srcRect = {left, top, left + w, top + h};
    o.dstX = rng() % 3;
    o.dstY = rng() % 3;
    o.mirror = (rng() % 4) == 0;
    o.dither = rng() % 3;
    o.colourOff = (rng() % 5) == 0;
    o.alphaFromRed = (rng() % 5) == 0;
    o.colourKey = (rng() % 3) == 0;
    o.keyToAlpha = (rng() % 3) == 0;
    const uint32_t keyPixel = src.Get(left + rng() % w, top + rng() % h);
    o.key = o.keyToAlpha ? KeyOf(S, keyPixel) : ((rng() & 1) ? keyPixel : rng());
    if (o.keyToAlpha && o.colourKey) o.colourKey = 0;  // callers give at most one of them

    ColorFormat A;
    const char* an = alphaNames[rng() % 6];
    Canvas alpha(w + left + 1, h + top + 1, an ? Format(an).bytesPerPixel : 4);
    if ((rng() % 3) == 0) {
      if (an) {
        A = Format(an);
        for (int i = 0; i < 256; i++) SetEntry(&A, i, rng());
        o.alphaFormat = &A;
      }
      for (int y = 0; y < h + top + 1; y++)
        for (int x = 0; x < w + left + 1; x++) alpha.Set(x, y, rng());
      o.alphaPixels = alpha.Origin();
      o.alphaPitch = alpha.Pitch();
    }
    if (SpecialCaseApplies(sn, dn, S, D, o)) continue;
    runs++;

    Canvas got(w + 3, h + 3, D.bytesPerPixel), want(w + 3, h + 3, D.bytesPerPixel);
    for (int y = 0; y < h + 3; y++)
      for (int x = 0; x < w + 3; x++) {
        const uint32_t v = rng();
        got.Set(x, y, v);
        want.Set(x, y, v);
      }
    ASSERT_EQ(Convert(o, S, src, D, got), 0);
    o.src = src.Origin();
    o.srcPitch = src.Pitch();
    o.srcFormat = &S;
    o.dst = want.Origin();
    o.dstPitch = want.Pitch();
    o.dstFormat = &D;
    pixelref::ReferenceGeneralRule(o);
    ASSERT_TRUE(got == want) << "iteration " << iter << ": " << sn << " -> " << dn << " " << w << "x" << h << " mirror "
                             << o.mirror << " dither " << o.dither << " colourOff " << o.colourOff << " alphaFromRed "
                             << o.alphaFromRed << " colourKey " << o.colourKey << " keyToAlpha " << o.keyToAlpha
                             << " alpha image " << (o.alphaPixels ? (an ? an : "(none)") : "-");
    ASSERT_TRUE(got.BordersIntact());
  }
  EXPECT_GT(runs, 2000);
}

// The fast rows that narrow (or only copy channels) must give what the general rule gives.
TEST(ConvertPixelRectTest, NarrowingFastRowsAgreeWithTheReference) {
  struct Row {
    const char* src;
    const char* dst;
    int keyToAlpha;
  } rows[] = {
      {"P8", "R5G6B5", 0},       {"P8", "X1R5G5B5", 0},     {"P8", "X8R8G8B8", 0},     {"R8G8B8", "R5G6B5", 0},
      {"R8G8B8", "X1R5G5B5", 0}, {"R8G8B8", "X8R8G8B8", 0}, {"R8G8B8", "A8R8G8B8", 0}, {"X8R8G8B8", "R5G6B5", 0},
      {"P8", "A1R5G5B5", 1},     {"P8", "A8R8G8B8", 1},     {"R8G8B8", "A1R5G5B5", 1}, {"R8G8B8", "A8R8G8B8", 1},
  };
  std::mt19937 rng(99);
  for (const Row& row : rows) {
    for (int iter = 0; iter < 50; iter++) {
      ColorFormat S = Format(row.src);
      const ColorFormat D = Format(row.dst);
      const bool pal = S.bytesPerPixel == 1;
      if (pal) {
        // Keyed rows compare the whole entry: the loaders leave the fourth byte 0.
        const auto p = RandomPalette(rng, row.keyToAlpha != 0);
        for (int i = 0; i < 256; i++) SetEntry(&S, i, p[i]);
      }
      const int w = 1 + rng() % 7, h = 1 + rng() % 4;
      Canvas src(w, h, S.bytesPerPixel);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) src.Set(x, y, rng());
      ConvertPixelRectArgs o;
      o.srcRect = {0, 0, w, h};
      o.keyToAlpha = row.keyToAlpha;
      o.key = KeyOf(S, src.Get(rng() % w, rng() % h));
      Canvas got(w, h, D.bytesPerPixel), want(w, h, D.bytesPerPixel);
      ASSERT_EQ(Convert(o, S, src, D, got), 0);
      o.src = src.Origin();
      o.srcPitch = src.Pitch();
      o.srcFormat = &S;
      o.dst = want.Origin();
      o.dstPitch = want.Pitch();
      o.dstFormat = &D;
      pixelref::ReferenceGeneralRule(o);
      ASSERT_TRUE(got == want) << row.src << " -> " << row.dst << " iteration " << iter;
    }
  }
}

// ---- base-image copies ----

struct Img {
  BaseImage b;
  Img(int w, int h, const char* format) {
    std::memset(&b, 0, sizeof(b));
    const ColorFormat f = Format(format);
    EXPECT_EQ(CreateBaseImage(w, h, &f, &b), 0);
    std::memset(b.pixels, 0, static_cast<size_t>(b.pitch) * h);
  }
  ~Img() { ReleaseBaseImage(&b); }
  uint32_t& At(int x, int y) { return reinterpret_cast<uint32_t*>(b.pixels + y * b.pitch)[x]; }
};

TEST(CopyBaseImageRectTest, ClipsAgainstBothImages) {
  struct Case {
    const char* what;
    int srcX, srcY, w, h, dstX, dstY;
    int cols, rows, fromX, fromY, toX, toY;  // the rectangle that must be copied
  } cases[] = {
      {"negative source x", -3, 0, 10, 2, 1, 0, 5, 2, 0, 0, 4, 0},  // 7 columns asked, the destination holds 5
      {"negative source y", 0, -1, 2, 3, 0, 0, 2, 2, 0, 0, 0, 1},
      {"negative destination", 1, 1, 4, 4, -2, -1, 2, 1, 3, 2, 0, 0},
      {"cut to the source", 3, 1, 9, 9, 0, 0, 2, 2, 3, 1, 0, 0},
      {"cut to the destination", 0, 0, 5, 3, 7, 4, 2, 1, 0, 0, 7, 4},
      {"nothing left", 5, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},
      {"nothing asked", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Img src(5, 3, "X8R8G8B8");
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) src.At(x, y) = 0x00010101u * (y * 5 + x + 1);
    Img dst(9, 5, "A8R8G8B8");
    EXPECT_EQ(CopyBaseImageRect(c.srcX, c.srcY, c.w, c.h, c.dstX, c.dstY, &src.b, &dst.b), 0) << c.what;
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 9; x++) {
        const int i = x - c.toX, j = y - c.toY;
        const bool in = i >= 0 && i < c.cols && j >= 0 && j < c.rows;
        EXPECT_EQ(dst.At(x, y), in ? (0xFF000000u | src.At(c.fromX + i, c.fromY + j)) : 0u)
            << c.what << " at " << x << "," << y;
      }
  }
}

TEST(CopyBaseImageRectTest, NegativeSourceColumnsShiftTheDestination) {
  Img src(10, 1, "A8R8G8B8");
  for (int x = 0; x < 10; x++) src.At(x, 0) = 0x100u + x;
  Img dst(12, 1, "A8R8G8B8");
  EXPECT_EQ(CopyBaseImageRect(-3, 0, 10, 1, 2, 0, &src.b, &dst.b), 0);
  for (int x = 0; x < 12; x++) EXPECT_EQ(dst.At(x, 0), (x >= 5 && x < 12) ? 0x100u + (x - 5) : 0u) << x;
}

TEST(CopyBaseImageRectTest, RemapsPalettesAndCopiesWholeImages) {
  Img src(3, 2, "P8"), dst(3, 2, "P8");
  for (int i = 0; i < 256; i++) {
    SetEntry(&src.b.format, i, static_cast<uint32_t>(i));
    SetEntry(&dst.b.format, i, static_cast<uint32_t>(255 - i));
  }
  for (int i = 0; i < 6; i++) src.b.pixels[(i / 3) * src.b.pitch + i % 3] = static_cast<uint8_t>(i * 10);
  EXPECT_EQ(CopyBaseImage(0, 0, &src.b, &dst.b), 0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(dst.b.pixels[(i / 3) * dst.b.pitch + i % 3], 255 - i * 10);

  BaseImage empty;
  std::memset(&empty, 0, sizeof(empty));
  EXPECT_EQ(CopyBaseImage(0, 0, &empty, &dst.b), 0);  // nothing to copy
}

}  // namespace
