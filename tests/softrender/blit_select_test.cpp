// BlitMemImg's validation, clipping and choice of loop.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "softrender/blit_select.h"
#include "softrender/softrender_fixture.h"

namespace {

class BlitSelect : public ::testing::Test {
 protected:
  void SetUp() override { ResetDrawState(8, 6); }
};

BlitLoopKey Key(int format, int palette, int mode, int param, int blend = 0, int white = 1, int alpha = 0,
                int trans = 0, int mmx = 0) {
  return BlitLoopKey{format, palette, mode, param, blend, white, alpha, trans, mmx};
}

// The number of distinct loops per family and palette: every combination of the
// modifier tests has its own loop.
TEST_F(BlitSelect, LoopCountsPerTable) {
  struct Case {
    int format, palette, total;
    int perMode[7];  // modes 0, 1, 2, 3, 4, 10, 11
  } cases[] = {
      {1, 1, 66, {8, 10, 12, 12, 8, 8, 8}},
      {1, 0, 124, {16, 20, 20, 20, 16, 16, 16}},
      {0, 1, 62, {8, 10, 10, 10, 8, 8, 8}},
      {0, 0, 118, {16, 18, 18, 18, 16, 16, 16}},
  };
  const int modes[7] = {0, 1, 2, 3, 4, 10, 11};
  for (const Case& c : cases) {
    std::set<BlitLoopFn> all;
    for (int i = 0; i < 7; ++i) {
      BlitLoopFn loops[32];
      const int n = GetBlitModeLoops(c.format, c.palette, modes[i], loops, 32);
      EXPECT_EQ(n, c.perMode[i]) << c.format << "/" << c.palette << " mode " << modes[i];
      all.insert(loops, loops + n);
    }
    EXPECT_EQ(int(all.size()), c.total) << c.format << "/" << c.palette;
    for (int mode : {5, 6, 7, 8, 9, 12, -1}) EXPECT_EQ(GetBlitModeLoops(c.format, c.palette, mode, nullptr, 0), 0);
  }
}

TEST_F(BlitSelect, SelectionRules) {
  for (int format : {0, 1}) {
    for (int palette : {0, 1}) {
      // Unknown modes and unknown formats draw nothing.
      for (int mode : {5, 6, 7, 8, 9, 12, 100, -1, INT_MIN}) EXPECT_EQ(SelectBlitLoop(Key(format, palette, mode, 128)), nullptr);
      for (int fmt : {2, 3, -1}) EXPECT_EQ(SelectBlitLoop(Key(fmt, palette, 0, 255)), nullptr);
      // Parameter 0: modes 1, 2 and 3 draw nothing (palette sources in mode 3 too).
      for (int mode : {1, 2, 3}) EXPECT_EQ(SelectBlitLoop(Key(format, palette, mode, 0)), nullptr);
      for (int mode : {0, 4, 10, 11}) EXPECT_NE(SelectBlitLoop(Key(format, palette, mode, 0)), nullptr);
      for (int bits = 0; bits < 32; ++bits) {
        const int blend = bits & 1, white = (bits >> 1) & 1, alpha = (bits >> 2) & 1, trans = (bits >> 3) & 1,
                  mmx = (bits >> 4) & 1;
        // Mode 1 at 255 is mode 0.
        EXPECT_EQ(SelectBlitLoop(Key(format, palette, 1, 255, blend, white, alpha, trans, mmx)),
                  SelectBlitLoop(Key(format, palette, 0, 77, blend, white, alpha, trans, mmx)));
        // trans 2 is trans on; an alpha flag other than 1 is no alpha channel; a
        // palette source never reads its alpha flag.
        EXPECT_EQ(SelectBlitLoop(Key(format, palette, 2, 9, blend, white, alpha, trans ? 2 : 0, mmx)),
                  SelectBlitLoop(Key(format, palette, 2, 9, blend, white, alpha, trans, mmx)));
        EXPECT_EQ(SelectBlitLoop(Key(format, palette, 10, 9, blend, white, alpha ? 2 : 0, trans, mmx)),
                  SelectBlitLoop(Key(format, palette, 10, 9, blend, white, 0, trans, mmx)));
        if (palette) {
          EXPECT_EQ(SelectBlitLoop(Key(format, 1, 4, 9, blend, white, 1, trans, mmx)),
                    SelectBlitLoop(Key(format, 1, 4, 9, blend, white, 0, trans, mmx)));
        }
        // Outside the special cases the MMX flag changes nothing.
        EXPECT_EQ(SelectBlitLoop(Key(format, palette, 2, 254, blend, white, alpha, trans, 1)),
                  SelectBlitLoop(Key(format, palette, 2, 254, blend, white, alpha, trans, 0)));
      }
      // The special loops exist only without blend image, with white bright and without alpha.
      for (int mode : {1, 2, 3}) {
        const int sp = mode == 1 ? 128 : 255;
        const BlitLoopFn special = SelectBlitLoop(Key(format, palette, mode, sp));
        EXPECT_NE(special, SelectBlitLoop(Key(format, palette, mode, 129))) << mode;
        EXPECT_NE(SelectBlitLoop(Key(format, palette, mode, sp, 1)), special);
        EXPECT_NE(SelectBlitLoop(Key(format, palette, mode, sp, 0, 0)), special);
        if (!palette) {
          EXPECT_NE(SelectBlitLoop(Key(format, palette, mode, sp, 0, 1, 1)), special);
        }
        const bool mmxSplit = format == 1 && (mode != 1 || !palette);
        EXPECT_EQ(SelectBlitLoop(Key(format, palette, mode, sp, 0, 1, 0, 0, 1)) != special, mmxSplit)
            << format << "/" << palette << " mode " << mode;
      }
    }
  }
}

TEST_F(BlitSelect, RefusedPairsDrawNothing) {
  // Format mismatch, destination with palette or alpha channel, 8- and 16-bit single-channel images.
  struct Case {
    int srcFormat, dstFormat, dstPalette, dstAlpha;
  } cases[] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, {2, 2, 0, 0},
               {3, 3, 0, 0}};
  for (const Case& c : cases) {
    OwnedImage dst(c.dstFormat, 4, 3, c.dstPalette, c.dstAlpha);
    dst.Fill(0x12);
    OwnedImage src(c.srcFormat, 2, 2);
    src.Fill(0xFF);
    const std::vector<uint8_t> before(dst.Img()->pixels, dst.Img()->pixels + dst.Img()->body->pitch * 3);
    BlitMemImg(dst.Img(), src.Img(), 0, 0, 0, nullptr);
    EXPECT_EQ(std::memcmp(before.data(), dst.Img()->pixels, before.size()), 0) << c.srcFormat << "->" << c.dstFormat;
  }
  // Empty and null images.
  SentinelTarget t(1, 8, 6);
  MEMIMG empty{};
  BlitMemImg(t.View(), &empty, 0, 0, 0, nullptr);
  BlitMemImg(&empty, t.View(), 0, 0, 0, nullptr);
  BlitMemImg(t.View(), nullptr, 0, 0, 0, nullptr);
  EXPECT_TRUE(t.BorderIntact());
}

TEST_F(BlitSelect, ClippingAndBlendImageSkips) {
  SentinelTarget t(1, 8, 6);
  OwnedImage src(1, 4, 3);
  OwnedImage blend(2, 4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      src.Set(x, y, 0x00FFFFFFu);
      blend.Set(x, y, uint32_t(16 * (4 * y + x) + 15));
    }
  }
  const int clip[4] = {1, 1, 7, 5};
  struct Case {
    int x, y;
  } cases[] = {{-1, -1}, {0, 0}, {5, 3}, {-4, 0}, {7, 5}, {1, 5}, {INT_MAX, 0}, {INT_MIN, INT_MIN}, {0, INT_MAX - 1}};
  for (const Case& c : cases) {
    t.Fill(0);
    StoreMemImgClipRect(clip);
    BlitMemImg(t.View(), src.Img(), c.x, c.y, 0, blend.Img());
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int64_t sx = int64_t(x) - c.x, sy = int64_t(y) - c.y;
        const bool drawn = x >= 1 && x < 7 && y >= 1 && y < 5 && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        // The blend byte at the same source position gives the weight (identity ramp).
        const uint32_t w = drawn ? uint32_t(16 * (4 * sy + sx) + 15) : 0;
        const uint32_t v = (255 * w) >> 8;
        EXPECT_EQ(t.Get(x, y), drawn ? (v << 16 | v << 8 | v) : 0u) << c.x << "," << c.y << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(t.BorderIntact());
  }
  // An empty clip rectangle draws nothing.
  const int none[4] = {3, 3, 3, 6};
  StoreMemImgClipRect(none);
  t.Fill(0);
  BlitMemImg(t.View(), src.Img(), 0, 0, 0, nullptr);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(t.Get(x, y), 0u);
  }
}

TEST_F(BlitSelect, WhiteIgnoresTheTopByteOfTheBright) {
  const BlitSetup white{.mode = 10, .param = 255, .bright = 0x7FFFFFFF};
  EXPECT_EQ(BlitRow(white, {0}, {0}), std::vector<uint32_t>{0x00FEFEFE});
  const BlitSetup tinted{.mode = 10, .param = 255, .bright = 0xFFFFFFFE};
  EXPECT_EQ(BlitRow(tinted, {0}, {0}), std::vector<uint32_t>{0x00FEFEFD});
}

// A clip rectangle larger than the destination view is bounded by the view.
TEST_F(BlitSelect, ClipBeyondTheDestinationStaysInside) {
  for (int format : {0, 1}) {
    SentinelTarget t(format, 5, 4, 4);
    OwnedImage src(format, 9, 8);
    src.Fill(0x0000FFFF);
    const int clip[4] = {-3, -3, 20, 20};
    StoreMemImgClipRect(clip);
    StoreMemImgBlend(0, 255);
    BlitMemImg(t.View(), src.Img(), -2, -2, 0, nullptr);
    EXPECT_TRUE(t.BorderIntact()) << format;
    EXPECT_EQ(t.Get(4, 3), 0xFFFFu);
  }
}

// The blend image must cover the source region read after clipping.
TEST_F(BlitSelect, SmallBlendImageIsRefused) {
  SentinelTarget t(1, 8, 6);
  OwnedImage src(1, 4, 3);
  src.Fill(0x00FFFFFF);
  OwnedImage small(2, 3, 3);
  small.Fill(255);
  t.Fill(0);
  BlitMemImg(t.View(), src.Img(), 0, 0, 0, small.Img());
  EXPECT_EQ(t.Get(0, 0), 0u);
  EXPECT_EQ(t.Get(2, 2), 0u);
  // Clipped to the columns the blend image has, the same draw goes through.
  const int clip[4] = {0, 0, 3, 6};
  StoreMemImgClipRect(clip);
  BlitMemImg(t.View(), src.Img(), 0, 0, 0, small.Img());
  EXPECT_EQ(t.Get(2, 2), 0x00FEFEFEu);
  EXPECT_EQ(t.Get(3, 0), 0u);
  // A source placed left of the clip reads further right in the blend image.
  t.Fill(0);
  const int right[4] = {0, 0, 8, 6};
  StoreMemImgClipRect(right);
  BlitMemImg(t.View(), src.Img(), -1, 0, 0, small.Img());
  EXPECT_EQ(t.Get(0, 0), 0u);
  MEMIMG emptyBlend{};
  BlitMemImg(t.View(), src.Img(), 0, 0, 0, &emptyBlend);
  EXPECT_EQ(t.Get(0, 0), 0u);
  EXPECT_TRUE(t.BorderIntact());
}

// Palette loops read the image's own palette, all 256 entries, whatever an earlier
// draw left in the scratch copy and whatever entry count the image records.
TEST_F(BlitSelect, PaletteReadsTheImagesOwnEntries) {
  for (int format : {0, 1}) {
    SentinelTarget t(format, 2, 1);
    OwnedImage first(format, 2, 1, 1);
    OwnedImage second(format, 2, 1, 1);
    for (int i = 0; i < 256; ++i) SetPaletteEntry(*first.Img(), i, 0x00ABCDEF);
    first.Set(0, 0, 200);
    first.Set(1, 0, 255);
    second.Img()->body->paletteCount = 1;
    SetPaletteEntry(*second.Img(), 0, 0x1111);
    SetPaletteEntry(*second.Img(), 200, 0x2222);
    second.Set(0, 0, 200);
    second.Set(1, 0, 255);
    for (int mode : {0, 1}) {
      StoreMemImgBlend(mode, 128);
      BlitMemImg(t.View(), first.Img(), 0, 0, 0, nullptr);
      t.Fill(0);
      BlitMemImg(t.View(), second.Img(), 0, 0, 0, nullptr);
      EXPECT_EQ(t.Get(0, 0), mode == 0 ? 0x2222u : format == 0 ? 0x1101u : 0x00001111u) << format;
      EXPECT_EQ(t.Get(1, 0), 0u);
    }
    EXPECT_EQ(std::memcmp(MemImgPaletteScratch, second.Img()->body->palette, format == 0 ? 512 : 1024), 0);
    EXPECT_TRUE(t.BorderIntact());
  }
}

}  // namespace
