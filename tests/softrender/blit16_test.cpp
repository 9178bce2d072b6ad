// Worked values of the 5:6:5 blit rules, each drawn through BlitMemImg.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "softrender/softrender_fixture.h"

namespace {

void RunCases(const std::vector<RowCase>& cases) { RunRowCases(cases, 4); }

TEST(Blit16Rules, CopyAndWeights) {
  RunCases({
      {"blend weight 255 stops short", {.format = 0, .blendByte = 255}, {0x001F}, {0x0000}, {0x001E}},
      {"alpha source, trans on: 0 kept, 255 copied, 128 halves",
       {.format = 0, .alpha = 1, .trans = 1}, {Cell(0, 0xFFFF), Cell(255, 0x1234), Cell(128, 0xFFFF)},
       {0x4321, 0x0000, 0x0000}, {0x4321, 0x1234, 0x7BEF}},
      {"colour key on the 16-bit colour", {.format = 0, .trans = 1, .transValue = 0xF81F}, {0xF81F, 0x1234},
       {0x5555, 0x5555}, {0x5555, 0x1234}},
      {"a key above 0xFFFF skips nothing", {.format = 0, .trans = 1, .transValue = 0x1F81F}, {0xF81F}, {0}, {0xF81F}},
      {"palette copy", {.format = 0, .palette = 1}, {0xBEEF}, {0}, {0xBEEF}},
      // Left open: the white, unblended copy of an alpha source with trans off copies
      // the colour; a tinted one mixes by alpha.
      {"alpha source, trans off, white: colour copied", {.format = 0, .alpha = 1}, {Cell(64, 0xFFFF)}, {0},
       {0xFFFF}},
      {"alpha source, trans off, tinted: mixed", {.format = 0, .alpha = 1, .bright = 0xFEFFFF}, {Cell(64, 0xFFFF)},
       {0}, {0x39E7}},
  });
}

TEST(Blit16Rules, AlphaBlend) {
  RunCases({
      {"p = 1 leaves the destination", {.format = 0, .mode = 1, .param = 1}, {0xFFFF}, {0}, {0}},
      {"p = 3 leaves the destination", {.format = 0, .mode = 1, .param = 3}, {0xFFFF}, {0}, {0}},
      {"p = 4 moves green one step", {.format = 0, .mode = 1, .param = 4}, {0xFFFF}, {0}, {0x0020}},
      {"p = 254 copies", {.format = 0, .mode = 1, .param = 254}, {0xFFFF}, {0}, {0xFFFF}},
      {"halving", {.format = 0, .mode = 1, .param = 128}, {0x0821, 0xFFFF, 0xFFFF}, {0x0821, 0xFFFF, 0x0000},
       {0x0000, 0xF7DE, 0x7BEF}},
      {"tinted source steps through the delta row", {.format = 0, .mode = 1, .param = 100, .bright = 0xFFFFFE},
       {0xFFFF}, {0}, {0x630B}},
      {"alpha 255 with trans on steps through the delta row",
       {.format = 0, .alpha = 1, .mode = 1, .param = 100, .trans = 1}, {Cell(255, 0xFFFF)}, {0}, {0x630C}},
  });
}

TEST(Blit16Rules, AddSubtractAndPairs) {
  RunCases({
      {"packed add drops the low bits", {.format = 0, .mode = 2, .param = 255}, {0x0821}, {0x0821}, {0x0002}},
      {"per-pixel add keeps them", {.format = 0, .alpha = 1, .mode = 2, .param = 255, .trans = 1},
       {Cell(255, 0x0821)}, {0x0821}, {0x0822}},
      {"pair: red overflow bleeds into the second blue", {.format = 0, .mode = 2, .param = 255}, {0xF800, 0x0000},
       {0xF800, 0x0000}, {0xF800, 0x0001}},
      {"pair: second red saturates through the carry", {.format = 0, .mode = 2, .param = 255},
       {0x0000, 0xF000}, {0x0000, 0x1000}, {0x0000, 0xF800}},
      {"a keyed partner leaves the single form", {.format = 0, .mode = 2, .param = 255, .trans = 1, .transValue = 0x1111},
       {0x1111, 0x0821, 0xF800}, {0xF800, 0x0821, 0xF800}, {0xF800, 0x0002, 0xF800}},
      {"palette pair", {.format = 0, .palette = 1, .mode = 2, .param = 255}, {0xF800, 0x0000}, {0xF800, 0x0000},
       {0xF800, 0x0001}},
      {"subtract black from black", {.format = 0, .mode = 3, .param = 1}, {0x0000}, {0x0000}, {0x0800}},
      {"subtract black from black, p 128", {.format = 0, .mode = 3, .param = 128}, {0x0000}, {0x0000}, {0x0800}},
      {"subtract pair: second blue takes the red no-borrow", {.format = 0, .mode = 3, .param = 255},
       {0x0000, 0x0000}, {0x0000, 0x0000}, {0x0800, 0x0801}},
      {"subtract pair: a red borrow clears it", {.format = 0, .mode = 3, .param = 255}, {0xF800, 0x0000},
       {0x0000, 0x0000}, {0x0000, 0x0800}},
      {"subtract, odd last pixel alone", {.format = 0, .mode = 3, .param = 255}, {0x0000, 0x0000, 0x0000},
       {0x0000, 0x0000, 0x0000}, {0x0800, 0x0801, 0x0800}},
      {"subtract, p = 0, direct", {.format = 0, .mode = 3, .param = 0}, {0xFFFF}, {0x1234}, {0x1234}},
      // Left open: a palette source at p = 0 draws nothing as well.
      {"subtract, p = 0, palette", {.format = 0, .palette = 1, .mode = 3, .param = 0}, {0xFFFF}, {0x1234},
       {0x1234}},
  });
}

TEST(Blit16Rules, MultiplyAndBlends) {
  RunCases({
      {"multiply", {.format = 0, .mode = 4}, {0xFFFF}, {0xFFFF}, {0xF7DE}},
      {"multiply, alpha 0, trans on", {.format = 0, .alpha = 1, .mode = 4, .trans = 1}, {Cell(0, 0xFFFF)}, {0xFFFF},
       {0x0000}},
      {"multiply, alpha 0, trans off", {.format = 0, .alpha = 1, .mode = 4}, {Cell(0, 0xFFFF)}, {0xFFFF}, {0x0000}},
      {"multiply blend keeps five more green bits", {.format = 0, .alpha = 1, .mode = 11, .param = 128},
       {Cell(255, 0x03E0)}, {0x0460}, {0x0340}},
      {"multiply blend with a red tint", {.format = 0, .alpha = 1, .mode = 11, .param = 128, .bright = 0xFEFFFF},
       {Cell(255, 0x03E0)}, {0x0460}, {0x0320}},
      {"invert, p = 0", {.format = 0, .mode = 10, .param = 0}, {0x0000}, {0x1234}, {0x1234}},
      {"invert, alpha 0 with trans on leaves the pixel", {.format = 0, .alpha = 1, .mode = 10, .param = 200, .trans = 1},
       {Cell(0, 0x0000)}, {0x1234}, {0x1234}},
  });
}

TEST(Blit16Rules, PaletteAlphaFlagIsNotRead) {
  ResetDrawState(3, 1);
  for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
    uint32_t results[2][3];
    for (int flag : {0, 1}) {
      SentinelTarget t(0, 3, 1);
      for (int i = 0; i < 3; ++i) t.Set(i, 0, 0x1234u * (i + 1));
      OwnedImage src(0, 3, 1, 1, 0, 65535);
      for (int i = 0; i < 3; ++i) {
        SetPaletteEntry(*src.Img(), 250 + i, 0x4000u + 0x3F1u * i);
        src.Set(i, 0, 250u + i);
      }
      src.Img()->body->alphaFlag = flag;
      StoreMemImgBlend(mode, 128);
      BlitMemImg(t.View(), src.Img(), 0, 0, 1, nullptr);
      EXPECT_TRUE(t.BorderIntact());
      for (int i = 0; i < 3; ++i) results[flag][i] = t.Get(i, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(results[0][i], results[1][i]) << "mode " << mode;
  }
}

TEST(Blit16Rules, PaletteIndex255IsNeverKeyed) {
  for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
    for (int param : {1, 128, 200, 255}) {
      for (int blend : {-1, 77}) {
        for (uint32_t bright : {0xFFFFFFu, 0x80FF40u}) {
          BlitSetup s{.format = 0, .palette = 1, .firstIndex = 254, .mode = mode, .param = param, .bright = bright,
                      .blendByte = blend, .trans = 1, .transValue = 65535};
          const std::vector<uint32_t> keyed = BlitRow(s, {0x7BCF, 0x8421}, {0x1234, 0xFEDC});
          s.trans = 0;
          EXPECT_EQ(keyed, BlitRow(s, {0x7BCF, 0x8421}, {0x1234, 0xFEDC})) << mode << " " << param;
        }
      }
    }
  }
}

// The packed loops pair pixels from the first pixel of the clipped row.
TEST(Blit16Rules, ClippedPairsStartAtTheClippedRow) {
  ResetDrawState(4, 1);
  SentinelTarget t(0, 4, 1);
  const uint32_t dst[4] = {0xF800, 0x0000, 0x1234, 0x1234};
  for (int i = 0; i < 4; ++i) t.Set(i, 0, dst[i]);
  OwnedImage src(0, 3, 1);
  const uint32_t s[3] = {0x0000, 0xF800, 0x0000};
  for (int i = 0; i < 3; ++i) src.Set(i, 0, s[i]);
  StoreMemImgBlend(2, 255);
  BlitMemImg(t.View(), src.Img(), -1, 0, 0, nullptr);  // source column 0 is clipped away
  EXPECT_EQ(t.Get(0, 0), 0xF800u);
  EXPECT_EQ(t.Get(1, 0), 0x0001u);
  EXPECT_EQ(t.Get(2, 0), 0x1234u);
  EXPECT_TRUE(t.BorderIntact());
}

}  // namespace
