// Worked values of the rotated blit's pixel rules, drawn by RotateBlitMemImg at
// angle 0 and scale 1, and the rules it keeps apart from the other kernels; then
// angle 0 and scale 1 against BlitMemImg wherever their rules agree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "softrender/softrender_fixture.h"

namespace {

// Every case is drawn by the rotated blit.
void RunRotateCases(std::vector<RowCase> cases, int digits = 8) {
  for (RowCase& c : cases) c.s.rotate = 1;
  RunRowCases(cases, digits);
}

TEST(Rotate32Rules, PackedAddAndSubtract) {
  RunRotateCases({
      {"128 + 128 saturates, carry into the fourth byte", {.mode = 2, .param = 255}, {0x00808080}, {0x00808080},
       {0x01FFFFFF}},
      {"green 1 + green 1 keeps the low bit", {.mode = 2, .param = 255}, {0x00000100}, {0x00000100}, {0x00000100}},
      {"blue 255 + 1 stays 255 and sets green's low bit", {.mode = 2, .param = 255}, {0x00000001}, {0x000000FF},
       {0x000001FF}},
      {"a zero term keeps the colour and clears the fourth byte", {.mode = 2, .param = 255}, {0x00000000},
       {0xAB133557}, {0x00133557}},
      {"a blend weight of 0 is a zero term", {.mode = 2, .param = 200, .blendByte = 0}, {0x00FFFFFF}, {0xAB133557},
       {0x00133557}},
      {"3, 3, 3 minus 1, 1, 1", {.mode = 3, .param = 255}, {0x00010101}, {0xFF030303}, {0x00030302}},
      {"palette subtract at p 0 runs", {.palette = 1, .mode = 3, .param = 0}, {0x00FFFFFF}, {0xAB404040},
       {0x00414140}},
      {"direct subtract at p 0 draws nothing", {.mode = 3, .param = 0}, {0x00FFFFFF}, {0xAB404040}, {0xAB404040}},
      {"add at p 0 draws nothing", {.mode = 2, .param = 0}, {0x00FFFFFF}, {0xAB404040}, {0xAB404040}},
  });
}

TEST(Rotate32Rules, AlphaKeysAndWeights) {
  RunRotateCases({
      {"multiply turns alpha 0 black under trans", {.alpha = 1, .mode = 4, .trans = 1}, {0x00FFFFFF}, {0xAB808080},
       {0xAB000000}},
      {"multiply turns alpha 0 black with trans off", {.alpha = 1, .mode = 4}, {0x00FFFFFF}, {0xAB808080},
       {0xAB000000}},
      {"alpha 0 is skipped under trans in the other modes", {.alpha = 1, .mode = 1, .param = 200, .trans = 1},
       {0x00FFFFFF}, {0xAB808080}, {0xAB808080}},
      {"alpha 255, trans off, weighs: 255 over 0 gives 254", {.alpha = 1}, {0xFFFFFFFF}, {0x00000000},
       {0x00FEFEFE}},
      {"alpha 255, trans on, copies the word", {.alpha = 1, .trans = 1}, {0xFFFFFFFF}, {0x00000000}, {0xFFFFFFFF}},
      {"modes 10 and 11 at p 0 change nothing", {.mode = 10, .param = 0}, {0x00FFFFFF}, {0x12345678},
       {0x12345678}},
      {"mode 11 at p 0 changes nothing", {.mode = 11, .param = 0}, {0x00FFFFFF}, {0x12345678}, {0x12345678}},
      {"p 255 is mode 0", {.mode = 1, .param = 255}, {0xAB123456}, {0}, {0xAB123456}},
      {"p 128 has no halving", {.mode = 1, .param = 128}, {0x00010101}, {0x80010101}, {0x80010101}},
      {"the key compares the fourth byte", {.trans = 1, .transValue = 0x00123456}, {0x01123456, 0x00123456},
       {7, 7}, {0x01123456, 7}},
      {"a palette key is an index and needs trans", {.palette = 1, .firstIndex = 40, .trans = 0, .transValue = 41},
       {0x00111111, 0x00222222}, {0, 0}, {0x00111111, 0x00222222}},
      {"a blend weight of 0 leaves the pixel", {.mode = 1, .param = 200, .blendByte = 0}, {0x00FFFFFF},
       {0x12345678}, {0x12345678}},
      {"a blend weight of 0 multiplies to black", {.mode = 4, .blendByte = 0}, {0x00FFFFFF}, {0x12345678},
       {0x12000000}},
  });
}

TEST(Rotate16Rules, PackedAddAndSubtract) {
  RunRotateCases({
      {"16,32,16 + 16,32,16", {.format = 0, .mode = 2, .param = 255}, {Rgb(16, 32, 16)}, {Rgb(16, 32, 16)},
       {Rgb(31, 63, 31)}},
      {"red 1 + red 1", {.format = 0, .mode = 2, .param = 255}, {Rgb(1, 0, 0)}, {Rgb(1, 0, 0)}, {Rgb(1, 0, 0)}},
      {"green 62 + 62 carries into red", {.format = 0, .mode = 2, .param = 255}, {Rgb(0, 62, 0)}, {Rgb(0, 62, 0)},
       {Rgb(1, 62, 0)}},
      {"blue 31 + 1 sets green's low bit", {.format = 0, .mode = 2, .param = 255}, {Rgb(0, 0, 1)}, {Rgb(0, 0, 31)},
       {Rgb(0, 1, 31)}},
      {"green 63 + 1", {.format = 0, .mode = 2, .param = 255}, {Rgb(0, 1, 0)}, {Rgb(0, 63, 0)}, {Rgb(0, 63, 0)}},
      {"3,3,3 - 1,1,1", {.format = 0, .mode = 3, .param = 255}, {Rgb(1, 1, 1)}, {Rgb(3, 3, 3)}, {Rgb(3, 2, 2)}},
      {"white - white", {.format = 0, .mode = 3, .param = 255}, {0xFFFF}, {0xFFFF}, {Rgb(1, 0, 0)}},
      {"5,9,7 - 0", {.format = 0, .mode = 3, .param = 255}, {0}, {Rgb(5, 9, 7)}, {Rgb(5, 8, 7)}},
      {"palette subtract at p 0 runs", {.format = 0, .palette = 1, .mode = 3, .param = 0}, {0xFFFF},
       {Rgb(4, 5, 6)}, {Rgb(5, 4, 6)}},
      {"direct subtract at p 0 draws nothing", {.format = 0, .mode = 3, .param = 0}, {0xFFFF}, {Rgb(4, 5, 6)},
       {Rgb(4, 5, 6)}},
  });
}

TEST(Rotate16Rules, AlphaKeysAndWeights) {
  RunRotateCases({
      {"p 128 goes through the delta row: 31 over 0", {.format = 0, .mode = 1, .param = 128}, {Rgb(31, 0, 0)},
       {0}, {Rgb(15, 0, 0)}},
      {"p 128 goes through the delta row: 0 over 31", {.format = 0, .mode = 1, .param = 128}, {0},
       {Rgb(31, 0, 0)}, {Rgb(16, 0, 0)}},
      {"multiply, white over white", {.format = 0, .mode = 4}, {0xFFFF}, {0xFFFF}, {Rgb(30, 62, 30)}},
      {"multiply turns alpha 0 black under trans", {.format = 0, .alpha = 1, .mode = 4, .trans = 1},
       {Cell(0, 0xFFFF)}, {0xFFFF}, {0}},
      {"multiply turns alpha 0 black with trans off", {.format = 0, .alpha = 1, .mode = 4}, {Cell(0, 0xFFFF)},
       {0xFFFF}, {0}},
      {"alpha 0, trans off: subtract clears green's and sets red's low bit", {.format = 0, .alpha = 1, .mode = 3,
       .param = 200}, {Cell(0, 0xFFFF)}, {Rgb(4, 5, 6)}, {Rgb(5, 4, 6)}},
      {"alpha 0, trans off: add leaves the pixel", {.format = 0, .alpha = 1, .mode = 2, .param = 200},
       {Cell(0, 0xFFFF)}, {Rgb(4, 5, 6)}, {Rgb(4, 5, 6)}},
      {"alpha 0, trans on: skipped", {.format = 0, .alpha = 1, .mode = 3, .param = 200, .trans = 1},
       {Cell(0, 0xFFFF)}, {Rgb(4, 5, 6)}, {Rgb(4, 5, 6)}},
      {"alpha 255, trans off, weighs: 31 over 0 gives 30", {.format = 0, .alpha = 1}, {Cell(255, Rgb(31, 0, 0))},
       {0}, {Rgb(30, 0, 0)}},
      {"alpha 255, trans on, copies", {.format = 0, .alpha = 1, .trans = 1}, {Cell(255, Rgb(31, 0, 0))}, {0},
       {Rgb(31, 0, 0)}},
      {"modes 10 at p 0 changes nothing", {.format = 0, .mode = 10, .param = 0}, {0}, {0x1234}, {0x1234}},
      {"mode 11 at p 0 changes nothing", {.format = 0, .mode = 11, .param = 0}, {0xFFFF}, {0x1234}, {0x1234}},
      {"a key above 65535 never matches", {.format = 0, .trans = 1, .transValue = 0x10000}, {0x0000}, {0x1234},
       {0x0000}},
      {"a blend weight of 0 multiplies to black", {.format = 0, .mode = 4, .blendByte = 0}, {0xFFFF}, {0x1234},
       {0}},
  });
}

// Angle 0 and scale 1 place source pixel (x, y) on (cx - (w >> 1) + x, cy - (h >> 1) + y),
// where BlitMemImg puts it from (cx - (w >> 1), cy - (h >> 1)); with the rules the two
// kernels share, the pictures agree, clipped or not.
TEST(RotateRules, AngleZeroScaleOneMatchesTheBlit) {
  struct Kind {
    int format, palette, alpha;
  };
  struct Rule {
    int mode, param, blend, trans;
    uint32_t bright;
  };
  const Kind kinds[] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Away from the blit's own rules: its halving, full add and subtract loops, its
  // whole-word alpha copy with trans off and its 5:6:5 lerp table.
  const Rule rules[] = {{0, 255, 0, 1, 0xFFFFFF}, {0, 255, 1, 0, 0xFFFFFF}, {0, 255, 0, 0, 0x80C0FF},
                        {1, 100, 0, 1, 0x40FF80}, {1, 200, 1, 0, 0xFFFFFF}, {2, 200, 0, 1, 0xFFFFFF},
                        {3, 77, 1, 1, 0xFFFFFF},  {4, 255, 0, 1, 0xFFFFFF}, {4, 255, 1, 0, 0x808080},
                        {10, 90, 0, 0, 0xFFFFFF}, {11, 200, 0, 1, 0xFFFFFF}};
  std::mt19937 rng(4242);
  for (const Kind& k : kinds) {
    for (const Rule& r : rules) {
      if (k.format == 0 && !k.alpha && r.mode == 1 && r.bright == 0xFFFFFF && !r.blend) continue;
      for (const auto& at : {std::pair{6, 5}, std::pair{1, 0}, std::pair{13, 9}}) {
        const int w = 7, h = 6, dW = 14, dH = 10;
        OwnedImage src(k.format, w, h, k.palette, k.alpha, 3);
        const uint32_t mask = k.format ? 0xFFFFFFFFu : 0xFFFFu;
        for (int i = 0; i < 256 && k.palette; ++i) SetPaletteEntry(*src.Img(), i, rng() & mask);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            uint32_t v = k.palette ? rng() % 8 : rng() & mask;
            if (k.alpha && k.format == 0) v = Cell(rng() % 3 == 0 ? 0 : rng() & 0xFF, v);
            src.Set(x, y, v);
          }
        }
        OwnedImage blend(2, w, h);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) blend.Set(x, y, rng() & 0xFF);
        }
        SentinelTarget a(k.format, dW, dH), b(k.format, dW, dH);
        for (int y = 0; y < dH; ++y) {
          for (int x = 0; x < dW; ++x) {
            const uint32_t v = rng();
            a.Set(x, y, v), b.Set(x, y, v);
          }
        }
        ResetDrawState(dW, dH);
        const int clip[4] = {1, 1, dW - 1, dH - 2};
        StoreMemImgClipRect(clip);
        StoreMemImgBlend(r.mode, r.param);
        StoreMemImgBrightness(r.bright);
        const MEMIMG* bl = r.blend ? blend.Img() : nullptr;
        RotateBlitMemImg(a.View(), src.Img(), at.first, at.second, 0.0f, 1.0f, r.trans, 0, bl);
        BlitMemImg(b.View(), src.Img(), at.first - (w >> 1), at.second - (h >> 1), r.trans, bl);
        EXPECT_EQ(a.Snapshot(), b.Snapshot()) << "format " << k.format << " palette " << k.palette << " alpha "
                                              << k.alpha << " mode " << r.mode << " at " << at.first << ","
                                              << at.second;
        EXPECT_TRUE(a.BorderIntact());
      }
    }
  }
}

}  // namespace
