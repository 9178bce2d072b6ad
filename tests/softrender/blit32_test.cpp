// Worked values of the 32-bit blit rules, each drawn through BlitMemImg.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "softrender/softrender_fixture.h"

namespace {

void RunBlit32Cases(const std::vector<RowCase>& cases) { RunRowCases(cases, 8); }

TEST(Blit32Rules, TransparencyAndCopies) {
  RunBlit32Cases({
      {"colour key compares the whole word", {.trans = 1, .transValue = 0x00123456},
       {0x01123456, 0x00123456}, {0x55667788, 0x55667788}, {0x01123456, 0x55667788}},
      {"trans 2 counts as on", {.trans = 2, .transValue = 0x00123456}, {0x00123456}, {7}, {7}},
      {"trans off draws the key colour", {.trans = 0, .transValue = 0x00123456}, {0x00123456}, {7}, {0x00123456}},
      {"palette copy writes the whole entry", {.palette = 1}, {0xAB112233}, {0xCD000000}, {0xAB112233}},
      {"palette copy with a tinted red keeps the top byte", {.palette = 1, .bright = 0xFEFFFF}, {0xAB112233},
       {0xCD000000}, {0xCD102233}},
      {"palette key is the index", {.palette = 1, .firstIndex = 40, .trans = 1, .transValue = 41},
       {0x00111111, 0x00222222}, {0, 0}, {0x00111111, 0}},
      {"alpha source, trans on: alpha 0 skipped, 255 copied whole, others weighed",
       {.alpha = 1, .trans = 1}, {0x00FFFFFF, 0xFF102030, 0x80FF0000}, {0x11111111, 0x22222222, 0x33000000},
       {0x11111111, 0xFF102030, 0x337F0000}},
      // Left open: a white, unblended copy of an alpha source with trans off copies
      // the word; a tinted one weighs by alpha.
      {"alpha source, trans off, white: whole word", {.alpha = 1}, {0x40FFFFFF}, {0}, {0x40FFFFFF}},
      {"alpha source, trans off, tinted: weighed", {.alpha = 1, .bright = 0xFEFFFF}, {0x40FFFFFF}, {0}, {0x003F3F3F}},
  });
}

TEST(Blit32Rules, AlphaBlend) {
  RunBlit32Cases({
      {"halving at 128", {.mode = 1, .param = 128}, {0x00010101}, {0x80010101}, {0x00000000}},
      {"halving at 128, MMX pair", {.mode = 1, .param = 128, .mmx = 1}, {0x00010101, 0x00FF00FF, 0x00808080},
       {0x80010101, 0xFF0000FF, 0x00FFFFFF}, {0x00000000, 0x007F00FE, 0x00BFBFBF}},
      {"127 uses the blend rule", {.mode = 1, .param = 127}, {0x00010101}, {0x80010101}, {0x80010101}},
      {"p = 100", {.mode = 1, .param = 100}, {0x00FF0000}, {0x000000FF}, {0x0063009B}},
      {"alpha 128 and p 128, trans on", {.alpha = 1, .mode = 1, .param = 128, .trans = 1}, {0x80FF0000}, {0},
       {0x003F0000}},
      {"p = 255 is a copy", {.mode = 1, .param = 255}, {0x12345678}, {0}, {0x12345678}},
      {"p = 0 draws nothing", {.mode = 1, .param = 0}, {0x12345678}, {0x55}, {0x55}},
      {"blend weight 255 and alpha 255, trans on", {.alpha = 1, .blendByte = 255, .trans = 1}, {0xFFFFFFFF}, {0},
       {0x00FEFEFE}},
      {"blend weight 255 and alpha 255, trans off", {.alpha = 1, .blendByte = 255}, {0xFFFFFFFF}, {0}, {0x00FDFDFD}},
      {"three factors", {.alpha = 1, .mode = 1, .param = 254, .blendByte = 255}, {0xFFFFFFFF}, {0x11000000},
       {0x11FBFBFB}},
  });
}

TEST(Blit32Rules, AddAndSubtract) {
  RunBlit32Cases({
      {"add, scaled source 0 clears the top byte", {.mode = 2, .param = 254}, {0x00010101}, {0xAB345678},
       {0x00345678}},
      {"add, p = 200", {.mode = 2, .param = 200}, {0x00FF8040}, {0x00102030}, {0x00D88462}},
      {"add keeps bit 0 of either operand", {.mode = 2, .param = 255, .bright = 0xFFFFFE}, {0x00010101},
       {0x00010101}, {0x00010101}},
      {"add, alpha 0 with trans off", {.alpha = 1, .mode = 2, .param = 200}, {0x00FFFFFF}, {0xAB808080},
       {0x00808080}},
      {"subtract, alpha 0 with trans off", {.alpha = 1, .mode = 3, .param = 200}, {0x00FFFFFF}, {0xAB808080},
       {0x00818180}},
      {"subtract, p = 0, direct", {.mode = 3, .param = 0}, {0x00FFFFFF}, {0x12345678}, {0x12345678}},
      // Left open: a palette source at p = 0 draws nothing as well.
      {"subtract, p = 0, palette", {.palette = 1, .mode = 3, .param = 0}, {0x00FFFFFF}, {0x80808080},
       {0x80808080}},
      {"full add, integer", {.mode = 2, .param = 255}, {0x80010101, 0x0000FF01}, {0x80010101, 0x000002FF},
       {0x00000002, 0x0001FFFF}},
      {"full add, MMX", {.mode = 2, .param = 255, .mmx = 1}, {0x80010101, 0x0000FF01}, {0x80010101, 0x000002FF},
       {0xFF020202, 0x0000FFFF}},
      {"full add, palette, MMX", {.palette = 1, .mode = 2, .param = 255, .mmx = 1}, {0x80010101}, {0x80010101},
       {0xFF020202}},
      {"full subtract, integer", {.mode = 3, .param = 255}, {0xFFFFFFFF, 0x00010101}, {0xFFFFFFFF, 0x80020202},
       {0x00010100, 0x00030301}},
      {"full subtract, MMX", {.mode = 3, .param = 255, .mmx = 1}, {0x00FFFFFF, 0x00010101},
       {0xFFFFFFFF, 0x80020202}, {0xFF000000, 0x80010101}},
      {"full subtract, MMX, odd last pixel and a keyed partner",
       {.mode = 3, .param = 255, .trans = 1, .mmx = 1, .transValue = 0x00000001}, {0x00000001, 0x00101010, 0x01010101},
       {0x00FFFFFF, 0x00FFFFFF, 0x03030303}, {0x00FFFFFF, 0x00EFEFEF, 0x02020202}},
      {"p = 255 with a tint takes the scale rule and the packed add", {.mode = 2, .param = 255, .bright = 0xFFFF80},
       {0x80010101}, {0x80010101}, {0x00010101}},
  });
}

TEST(Blit32Rules, MultiplyAndInvert) {
  RunBlit32Cases({
      {"multiply, alpha 0 with trans on turns black", {.alpha = 1, .mode = 4, .trans = 1}, {0x00FFFFFF},
       {0x77808080}, {0x77000000}},
      {"multiply", {.mode = 4}, {0x00808080}, {0x77808080}, {0x77404040}},
      {"invert, p = 255", {.mode = 10, .param = 255}, {0}, {0}, {0x00FEFEFE}},
      {"invert, p = 255, bright 128", {.mode = 10, .param = 255, .bright = 0x808080}, {0}, {0}, {0x007F7F7F}},
      {"invert, p = 0", {.mode = 10, .param = 0}, {0}, {0x12345678}, {0x12345678}},
      {"multiply blend, p = 255", {.mode = 11, .param = 255}, {0x00FFFFFF}, {0x00808080}, {0x007F7F7F}},
      {"invert, alpha 0 with trans on", {.alpha = 1, .mode = 10, .param = 255, .trans = 1}, {0x00000000},
       {0x12345678}, {0x12345678}},
  });
}

TEST(Blit32Rules, BlendWeightZero) {
  struct {
    int mode;
    uint32_t expected;
  } cases[] = {{0, 0x80808080}, {1, 0x80808080}, {10, 0x80808080}, {11, 0x80808080},
               {2, 0x00808080}, {3, 0x00818180}, {4, 0x80000000}};
  for (auto c : cases) {
    const BlitSetup s{.mode = c.mode, .param = 200, .blendByte = 0};
    EXPECT_EQ(BlitRow(s, {0x00FFFFFF}, {0x80808080})[0], c.expected) << "mode " << c.mode;
  }
}

// A palette image made by the graph set-up has the transparent value 65535: with
// trans on, index 255 draws exactly as with trans off, in every loop.
TEST(Blit32Rules, PaletteIndex255IsNeverKeyed) {
  for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
    for (int param : {1, 128, 200, 255}) {
      for (int blend : {-1, 77}) {
        for (uint32_t bright : {0xFFFFFFu, 0x80FF40u}) {
          for (int mmx : {0, 1}) {
            BlitSetup s{.palette = 1, .firstIndex = 255, .mode = mode, .param = param, .bright = bright,
                        .blendByte = blend, .trans = 1, .mmx = mmx, .transValue = 65535};
            const uint32_t keyed = BlitRow(s, {0x40C08020}, {0x11223344})[0];
            s.trans = 0;
            EXPECT_EQ(keyed, BlitRow(s, {0x40C08020}, {0x11223344})[0]) << mode << " " << param;
          }
        }
      }
    }
  }
}

}  // namespace
