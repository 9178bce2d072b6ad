#include "types/colorformat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "graphics/image/pixelref_support.h"

namespace {

using pixelref::Format;

ColorFormat Filled(uint8_t byte) {
  ColorFormat f;
  std::memset(&f, byte, sizeof(f));
  return f;
}

struct PresetCase {
  const char* name;
  int (*set)(ColorFormat*);
  int bpp, depth, rw, gw, bw, aw, rs, gs, bs, as;
  uint32_t am, fixedBits;
};

TEST(ColorFormatTest, PresetsWriteTheirFieldsAndKeepTheRest) {
  const PresetCase cases[] = {
      {"P8", SetColorFormatP8, 1, 8, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0xFF000000u},
      {"Grey8", SetColorFormatGrey8, 1, 8, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0xFF000000u},
      {"XRGB8", SetColorFormatXRGB8, 4, 32, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0xFF000000u},
      {"ARGB8", SetColorFormatARGB8, 4, 32, 8, 8, 8, 8, 16, 8, 0, 24, 0xFF000000u, 0},
      {"RGB8", SetColorFormatRGB8, 3, 24, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ColorFormat f = Filled(0x5A);
    EXPECT_EQ(c.set(&f), 0);
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(f.channelCount, 0);
    EXPECT_EQ(f.channelBits, 0);
    EXPECT_EQ(f.isFloat, 0);
    EXPECT_EQ(f.bytesPerPixel, c.bpp);
    EXPECT_EQ(f.bitDepth, c.depth);
    EXPECT_EQ(f.redWidth, c.rw);
    EXPECT_EQ(f.greenWidth, c.gw);
    EXPECT_EQ(f.blueWidth, c.bw);
    EXPECT_EQ(f.alphaWidth, c.aw);
    EXPECT_EQ(f.redShift, c.rs);
    EXPECT_EQ(f.greenShift, c.gs);
    EXPECT_EQ(f.blueShift, c.bs);
    EXPECT_EQ(f.alphaShift, c.as);
    EXPECT_EQ(f.redMask, 0xFF0000u);
    EXPECT_EQ(f.greenMask, 0xFF00u);
    EXPECT_EQ(f.blueMask, 0xFFu);
    EXPECT_EQ(f.alphaMask, c.am);
    EXPECT_EQ(f.fixedBits, c.fixedBits);
    if (c.set == SetColorFormatXRGB8) {
      EXPECT_EQ(f.fixedShift, 24);
      EXPECT_EQ(f.fixedWidth, 8);
    } else {
      EXPECT_EQ(f.fixedShift, 0x5A);  // only the X8R8G8B8 preset writes them
      EXPECT_EQ(f.fixedWidth, 0x5A);
    }
    if (c.set == SetColorFormatGrey8) {
      for (int i = 0; i < 256; i++) {
        EXPECT_EQ(f.palette[i][0], i);
        EXPECT_EQ(f.palette[i][1], i);
        EXPECT_EQ(f.palette[i][2], i);
        EXPECT_EQ(f.palette[i][3], 0);
      }
    } else {
      EXPECT_EQ(f.palette[17][0], 0x5A);
      EXPECT_EQ(f.palette[255][3], 0x5A);
    }
  }
}

struct MaskCase {
  int depth;
  uint32_t r, g, b, a;
  int rw, gw, bw, aw, rs, gs, bs, as;
  uint32_t fixedBits;
  int fixedShift, fixedWidth, bpp;
};

TEST(ColorFormatTest, FromMasksDerivesWidthsShiftsAndFixedBits) {
  const MaskCase cases[] = {
      {16, 0xF800, 0x7E0, 0x1F, 0, 5, 6, 5, 0, 11, 5, 0, 0, 0, 0, 0, 2},
      {16, 0x7C00, 0x3E0, 0x1F, 0, 5, 5, 5, 0, 10, 5, 0, 0, 0x8000, 15, 1, 2},
      {32, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8, 8, 0, 16, 8, 0, 0, 0xFF000000u, 24, 8, 4},
      {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u, 10, 10, 10, 2, 20, 10, 0, 30, 0, 0, 0, 4},
      {24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8, 8, 0, 16, 8, 0, 0, 0, 0, 0, 3},
      // A mask with a gap counts only its lowest run; the gap bits are fixed bits.
      {16, 0xF0F, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0xF0F0, 4, 4, 2},
      // No colour masks at all (a DDS can say so): every bit is fixed.
      {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 8, 1},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.r << "/" << c.g << "/" << c.b << "/" << c.a);
    ColorFormat f = Filled(0x77);
    EXPECT_EQ(SetColorFormatFromMasks(&f, c.depth, c.r, c.g, c.b, c.a, 0, 0, 0), 0);
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(f.bytesPerPixel, c.bpp);
    EXPECT_EQ(f.bitDepth, c.depth);
    EXPECT_EQ((std::array<int, 8>{f.redWidth, f.greenWidth, f.blueWidth, f.alphaWidth, f.redShift, f.greenShift,
                                  f.blueShift, f.alphaShift}),
              (std::array<int, 8>{c.rw, c.gw, c.bw, c.aw, c.rs, c.gs, c.bs, c.as}));
    EXPECT_EQ(f.fixedBits, c.fixedBits);
    EXPECT_EQ(f.fixedShift, c.fixedShift);
    EXPECT_EQ(f.fixedWidth, c.fixedWidth);
    EXPECT_EQ(f.palette[3][1], 0);  // the whole record is cleared
  }
}

TEST(ColorFormatTest, FromMasksPerChannelFormat) {
  ColorFormat f = Filled(0x77);
  SetColorFormatFromMasks(&f, 64, 0xFF, 0xFF00, 0, 0, 4, 16, 1);
  EXPECT_EQ(f.channelCount, 4);
  EXPECT_EQ(f.channelBits, 16);
  EXPECT_EQ(f.isFloat, 1);
  EXPECT_EQ(f.bytesPerPixel, 8);
  EXPECT_EQ(f.bitDepth, 0);
  EXPECT_EQ(f.redMask, 0u);
  EXPECT_EQ(f.redWidth, 0);
}

TEST(ColorFormatTest, UpdateFixedBits) {
  ColorFormat f = Format("X1R5G5B5");
  f.fixedBits = 0;
  UpdateFixedBits(&f);
  EXPECT_EQ(f.fixedBits, 0x8000u);

  f = Format("R5G6B5");
  f.fixedBits = 0x1234;
  UpdateFixedBits(&f);
  EXPECT_EQ(f.fixedBits, 0u);  // widths fill the depth

  f = Format("X8R8G8B8");
  f.fixedBits = 0;
  f.fixedShift = 9;
  UpdateFixedBits(&f);
  EXPECT_EQ(f.fixedBits, 0xFF000000u);
  EXPECT_EQ(f.fixedShift, 9);  // left as it was
}

struct MatchCase {
  const char* format;
  int r, g, b;
  uint8_t a;
  uint32_t expected;
};

TEST(ColorFormatTest, MatchColorValuePacksNarrowedChannels) {
  const MatchCase cases[] = {
      {"X8R8G8B8", 0x12, 0x34, 0x56, 0x00, 0xFF123456u},
      {"X8R8G8B8", 0x12, 0x34, 0x56, 0x80, 0xFF123456u},  // alpha ignored without an alpha channel
      {"A8R8G8B8", 0x12, 0x34, 0x56, 0x80, 0x80123456u},
      {"X1R5G5B5", 255, 0, 255, 0, 0xFC1Fu},
      {"A1R5G5B5", 255, 0, 255, 0x7F, 0x7C1Fu},
      {"A1R5G5B5", 255, 0, 255, 0x80, 0xFC1Fu},
      {"R5G6B5", 0xFF, 0xFF, 0xFF, 0, 0xFFFFu},
      {"R5G6B5", 0x07, 0x03, 0x07, 0, 0x0000u},        // low bits dropped
      {"X8R8G8B8", 0x1FF, 0x100, -1, 0, 0xFFFF00FFu},  // only the low 8 bits of each argument count
      {"A4R4G4B4", 0xFF, 0x80, 0x40, 0x80, 0x8F84u},
      // Channels wider than 8 bits receive 0; alpha of 2 bits still packs.
      {"A2R10G10B10", 0xFF, 0xFF, 0xFF, 0xFF, 0xC0000000u},
  };
  for (const MatchCase& c : cases) {
    const ColorFormat f = Format(c.format);
    EXPECT_EQ(MatchColorValue(&f, c.r, c.g, c.b, c.a), c.expected)
        << c.format << " " << c.r << "," << c.g << "," << c.b << "," << int(c.a);
  }
}

TEST(ColorFormatTest, MatchColorValueOnPaletteTakesFirstNearestEntry) {
  ColorFormat f = Format("P8");
  for (int i = 0; i < 256; i++) {
    f.palette[i][0] = 200;  // far from everything tested below
    f.palette[i][1] = 200;
    f.palette[i][2] = 200;
  }
  const auto set = [&](int i, int r, int g, int b, int fourth) {
    f.palette[i][0] = static_cast<uint8_t>(b);
    f.palette[i][1] = static_cast<uint8_t>(g);
    f.palette[i][2] = static_cast<uint8_t>(r);
    f.palette[i][3] = static_cast<uint8_t>(fourth);
  };
  set(3, 10, 20, 30, 0);
  set(7, 10, 20, 30, 99);  // an equal colour later in the table
  set(9, 12, 20, 30, 0);
  EXPECT_EQ(MatchColorValue(&f, 10, 20, 30, 0), 3u);
  EXPECT_EQ(MatchColorValue(&f, 10, 20, 30, 255), 3u);  // alpha plays no part
  EXPECT_EQ(MatchColorValue(&f, 12, 21, 30, 0), 9u);    // nearest, not exact
  EXPECT_EQ(MatchColorValue(&f, 11, 20, 30, 0), 3u);    // a tie keeps the first

  // Distances are taken on the full arguments: beyond 0xFFFFFF from every entry gives index 0.
  EXPECT_EQ(MatchColorValue(&f, 100000, 0, 0, 0), 0u);
  EXPECT_EQ(MatchColorValue(&f, -100000, 2000000, 0x7FFFFFFF, 0), 0u);

  ColorFormat same = Format("P8");
  for (int i = 0; i < 256; i++) same.palette[i][0] = same.palette[i][1] = same.palette[i][2] = 50;
  EXPECT_EQ(MatchColorValue(&same, 0, 255, 17, 0), 0u);
}

struct DecodeCase {
  const char* format;
  uint32_t value;
  int r, g, b, a;  // a == -1: left untouched
};

TEST(ColorFormatTest, DecodeColorValueWidensChannels) {
  const DecodeCase cases[] = {
      {"X8R8G8B8", 0xAB123456u, 0x12, 0x34, 0x56, -1},  // three 8-bit channels, no alpha: a untouched
      {"A8R8G8B8", 0x80123456u, 0x12, 0x34, 0x56, 0x80},
      {"R5G6B5", 0xFFFF, 255, 255, 255, 0},  // no alpha: a written as 0
      {"R5G6B5", 16 << 11, 131, 0, 0, 0},
      {"A1R5G5B5", 0x8000, 0, 0, 0, 255},
      {"A1R5G5B5", 0x7FFF, 255, 255, 255, 0},
      {"A4R4G4B4", 0x8F84, 0xFF, 0x88, 0x44, 0x88},
      {"A2R10G10B10", 0xFFFFFFFFu, 255, 255, 255, 255},
      {"A2R10G10B10", 512u << 20, 127, 0, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.format);
    const ColorFormat f = Format(c.format);
    int r = -5, g = -5, b = -5, a = -1;
    EXPECT_EQ(DecodeColorValue(&f, c.value, &r, &g, &b, &a), 0);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(a, c.a);
  }
}

TEST(ColorFormatTest, DecodeColorValueEightBitColourWithNarrowAlpha) {
  ColorFormat f;
  SetColorFormatFromMasks(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0xF000000, 0, 0, 0);  // 4-bit alpha
  int a = -1;
  DecodeColorValue(&f, 0x0A000000, nullptr, nullptr, nullptr, &a);
  EXPECT_EQ(a, 0xAA);
}

TEST(ColorFormatTest, DecodeColorValueZeroWidthChannelsGiveZero) {
  // A DDS with a zero colour mask reaches the decoder: no division by 2^0 - 1.
  ColorFormat f;
  SetColorFormatFromMasks(&f, 16, 0, 0x7E0, 0, 0xF800, 0, 0, 0);
  int r = -1, g = -1, b = -1, a = -1;
  EXPECT_EQ(DecodeColorValue(&f, 0xFFFF, &r, &g, &b, &a), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, 255);

  ColorFormat none;
  SetColorFormatFromMasks(&none, 32, 0, 0, 0, 0, 0, 0, 0);
  r = g = b = a = -1;
  EXPECT_EQ(DecodeColorValue(&none, 0xFFFFFFFFu, &r, &g, &b, &a), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, 0);
}

TEST(ColorFormatTest, DecodeColorValueSkipsNullPointers) {
  const ColorFormat f = Format("R5G6B5");
  int g = -1;
  EXPECT_EQ(DecodeColorValue(&f, 0x07E0, nullptr, &g, nullptr, nullptr), 0);
  EXPECT_EQ(g, 255);
}

}  // namespace
