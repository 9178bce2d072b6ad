// PaintMemImgRect: corner order, clipping, the refusals and the pinned differences
// of the flat-colour rules (the rules' worked values are checked at compile time).
#include <gtest/gtest.h>

#include "softrender/fill_select.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr uint32_t kBack = 0x11223344u;

// The pixels of a target that differ from kBack, as "x,y" pairs in row order.
std::vector<std::pair<int, int>> Changed(const SentinelTarget& t, int w, int h, uint32_t back) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (t.Get(x, y) != back) out.emplace_back(x, y);
    }
  }
  return out;
}

TEST(PaintMemImgRect, ReversedCornersFillTheOrderedRectangle) {
  for (int format : {0, 1}) {
    ResetDrawState(8, 7);
    const uint32_t back = format ? kBack : 0x3344u;
    SentinelTarget a(format, 8, 7), b(format, 8, 7);
    a.Fill(back);
    b.Fill(back);
    const int reversed[4] = {5, 5, 2, 1}, ordered[4] = {2, 1, 5, 5};
    PaintMemImgRect(a.View(), reversed, 0x1234u);
    PaintMemImgRect(b.View(), ordered, 0x1234u);
    const auto pixels = Changed(a, 8, 7, back);
    EXPECT_EQ(pixels, Changed(b, 8, 7, back));
    ASSERT_EQ(pixels.size(), 12u) << "x 2..4, y 1..4";
    EXPECT_EQ(pixels.front(), std::make_pair(2, 1));
    EXPECT_EQ(pixels.back(), std::make_pair(4, 4));
    EXPECT_TRUE(a.BorderIntact());
  }
}

TEST(PaintMemImgRect, NullFillsTheClippedImageAndOddRowsKeepTheirBorder) {
  for (int format : {0, 1}) {
    for (int w : {1, 2, 5, 6}) {
      ResetDrawState(w, 3);
      SentinelTarget t(format, w, 3);
      t.Fill(0);
      PaintMemImgRect(t.View(), nullptr, 0xFEDCBA98u & (format ? 0xFFFFFFFFu : 0xFFFFu));
      for (int x = 0; x < w; ++x) EXPECT_EQ(t.Get(x, 2), format ? 0xFEDCBA98u : 0xBA98u) << w;
      EXPECT_TRUE(t.BorderIntact()) << "format " << format << " width " << w;
      // A clip rectangle reaching outside the view still stops at the view.
      const int clip[4] = {-5, 1, w + 9, 2};
      StoreMemImgClipRect(clip);
      t.Fill(0);
      PaintMemImgRect(t.View(), nullptr, 7);
      EXPECT_EQ(t.Get(0, 0), 0u);
      EXPECT_EQ(t.Get(w - 1, 1), 7u);
      EXPECT_TRUE(t.BorderIntact());
    }
  }
}

// Bright colour: a shift by 8, and nothing at all when white.
TEST(PaintMemImgRect, BrightScalesByAShiftAndOnlyWhenNotWhite) {
  struct Case {
    uint32_t bright, colour, expected;
  } cases[] = {
      {0xFFFFFE, 0x80FFFFFFu, 0x80FEFEFDu},
      {0x80808080u, 0x00FFFFFFu, 0x007F7F7Fu},  // 127 here, 128 in a flat triangle
      {0x12FFFFFFu, 0xAB123456u, 0xAB123456u},
  };
  for (const Case& c : cases) {
    ResetDrawState(2, 1);
    StoreMemImgBrightness(c.bright);
    SentinelTarget t(1, 2, 1);
    PaintMemImgRect(t.View(), nullptr, c.colour);
    EXPECT_EQ(t.Get(1, 0), c.expected) << std::hex << c.bright;
  }
}

// Modes that draw nothing, the parameter tests, and the refused destinations.
TEST(PaintMemImgRect, RefusalsLeaveTheImageUntouched) {
  for (int format : {0, 1}) {
    SentinelTarget t(format, 4, 3);
    t.Fill(0x0841u);
    const std::vector<uint8_t> before = t.Snapshot();
    const int modeParams[][2] = {{1, 0}, {2, 0}, {3, 0}, {5, 128}, {9, 128}, {12, 128}, {-1, 128}};
    for (const auto& mp : modeParams) {
      ResetDrawState(4, 3);
      StoreMemImgBlend(mp[0], mp[1]);
      PaintMemImgRect(t.View(), nullptr, 0xFFFFu);
      EXPECT_EQ(t.Snapshot(), before) << "mode " << mp[0] << " p " << mp[1];
    }
    // Modes 10 and 11 at p = 0 rewrite every pixel unchanged.
    for (int mode : {10, 11}) {
      StoreMemImgBlend(mode, 0);
      PaintMemImgRect(t.View(), nullptr, 0xFFFFu);
      EXPECT_EQ(t.Snapshot(), before) << "mode " << mode;
    }
  }
  ResetDrawState(4, 3);
  OwnedImage pal(1, 4, 3, 1), alpha(1, 4, 3, 0, 1), mono(2, 4, 3);
  for (OwnedImage* img : {&pal, &alpha, &mono}) {
    img->Fill(5);
    PaintMemImgRect(img->Img(), nullptr, 0x00FF00FFu);
    EXPECT_EQ(img->Get(1, 1), 5u);
  }
}

// Mode 1: 32-bit floors the weighted difference, 5:6:5 truncates it.
TEST(PaintMemImgRect, AlphaFloorsIn32BitAndTruncatesIn565) {
  ResetDrawState(1, 1);
  StoreMemImgBlend(1, 128);
  SentinelTarget t32(1, 1, 1), t16(0, 1, 1);
  t32.Set(0, 0, 0xC0010101u);
  t16.Set(0, 0, 0x0821u);  // fields 1, 1, 1
  PaintMemImgRect(t32.View(), nullptr, 0);
  PaintMemImgRect(t16.View(), nullptr, 0);
  EXPECT_EQ(t32.Get(0, 0), 0xC0000000u);
  EXPECT_EQ(t16.Get(0, 0), 0x0821u);
}

TEST(PaintMemImgRect, EveryFormatHasSevenLoops) {
  FillLoopFn loops[16];
  EXPECT_EQ(GetFillLoops(0, loops, 16), 7);
  EXPECT_EQ(GetFillLoops(1, loops, 16), 7);
  EXPECT_EQ(SelectFillLoop(1, 1, 255), SelectFillLoop(1, 0, 77));
  EXPECT_EQ(SelectFillLoop(2, 0, 255), nullptr);
}

}  // namespace
