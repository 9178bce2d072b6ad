// Conversion of the filter and blend arguments into the values of a pass.
#include "graphics/filter/filter_params.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(FilterParams, MonoTintsAreCbCrOver510Clamped) {
  struct Row {
    int cb, cr;
    float wantCb, wantCr;
  };
  // Float p x 100 / 255: Cb 1 is not lost as an integer quotient would be.
  const Row rows[] = {{0, 0, 0.0f, 0.0f},        {255, -255, 0.5f, -0.5f}, {600, -600, 0.5f, -0.5f},
                      {1, -1, 1.0f / 510, -1.0f / 510}, {51, 102, 0.1f, 0.2f}};
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeMonoParams(r.cb, r.cr, &p);
    EXPECT_EQ(p.type, GRAPH_FILTER_MONO);
    EXPECT_NEAR(p.mono.cb, r.wantCb, 1e-6) << r.cb;
    EXPECT_NEAR(p.mono.cr, r.wantCr, 1e-6) << r.cr;
  }
  FilterParams p{};
  DecodeMonoParams(1, 0, &p);
  EXPECT_EQ(p.mono.offset[0], 0);
  EXPECT_EQ(p.mono.offset[1], -704);  // trunc(-0.34414 / 510 x 255 x 4096)
  EXPECT_EQ(p.mono.offset[2], 3629);  // trunc(1.772 / 510 x 255 x 4096)
  DecodeMonoParams(255, 255, &p);     // (0.701, -0.53914, 0.886) x 255 x 4096 in float
  EXPECT_EQ(p.mono.offset[0], 732180);
  EXPECT_EQ(p.mono.offset[1], -552676);
  EXPECT_EQ(p.mono.offset[2], 925409);
}

TEST(FilterParams, GaussWidthClassesAndPower) {
  const int rows[][2] = {{-5, 8}, {0, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}, {1000, 32}};
  for (auto& r : rows) {
    FilterParams p{};
    DecodeGaussParams(r[0], 150, &p);
    EXPECT_EQ(p.gauss.kernelWidth, r[1]) << r[0];
    EXPECT_FLOAT_EQ(p.gauss.power, 1.5f);
  }
}

TEST(FilterParams, DownScaleFactorRoundsUpToTwoFourOrEight) {
  const int rows[][2] = {{INT_MIN, 2}, {-1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {100, 8}};
  for (auto& r : rows) {
    EXPECT_EQ(DownScaleFactorOf(r[0]), r[1]) << r[0];
    FilterParams p{};
    DecodeDownScaleParams(r[0], &p);
    EXPECT_EQ(p.downScaleFactor, r[1]);
  }
}

TEST(FilterParams, BrightClipThresholdAndFillBytes) {
  struct Row {
    int threshold, fill, r, g, b, alpha;
    int32_t wantT;
    uint8_t wantBgra[4];
  };
  const Row rows[] = {
      {-10, 1, 10, 20, 30, 40, 0, {30, 20, 10, 40}},
      {128, 1, 0, 255, 128, 255, 128 * 4096, {128, 255, 0, 255}},
      {255, 1, -9, 300, 7, 999, 255 * 4096, {7, 255, 0, 255}},
      {300, 1, 1, 2, 3, INT_MAX, 255 * 4096, {3, 2, 1, 255}},  // no overflow into a zero alpha
      {50, 7, 1, 2, 3, -4, 50 * 4096, {3, 2, 1, 0}},           // any fill flag but 0 fills
      {50, 0, 1, 2, 3, 4, 50 * 4096, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeBrightClipParams(5, r.threshold, r.fill, r.r, r.g, r.b, r.alpha, &p);
    EXPECT_EQ(p.brightClip.compare, 5);
    EXPECT_EQ(p.brightClip.threshold4096, r.wantT) << r.threshold;
    EXPECT_EQ(p.brightClip.fill, r.fill != 0 ? 1 : 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.brightClip.fillBgra[i], r.wantBgra[i]) << r.threshold << " byte " << i;
  }
  // Every channel survives the trip through / 255 and x 255.
  for (int c = 0; c < 256; c++) {
    FilterParams p{};
    DecodeBrightClipParams(2, c, 1, c, c, c, c, &p);
    EXPECT_EQ(p.brightClip.threshold4096, c * 4096);
    EXPECT_EQ(p.brightClip.fillBgra[0], c);
    EXPECT_EQ(p.brightClip.fillBgra[3], c);
  }
}

TEST(FilterParams, HsbHueSaturationAndBrightness) {
  struct Row {
    int mode, hue, sat, bright;
    int32_t wantMode, wantHue, wantSat, wantBright;
  };
  const Row rows[] = {
      {0, 360, 0, 0, 0, 768, 0, 0},       // adding is clamped to 180 degrees
      {1, 360, 0, 0, 1, 1536, 0, 0},      // the kernel wraps 1536 to 0
      {0, -400, 0, 0, 0, -768, 0, 0},
      {1, -10, 0, 0, 1, 0, 0, 0},
      {2, 60, 0, 0, 0, 256, 0, 0},        // a mode other than 1 adds
      {0, 1, 0, 0, 0, 4, 0, 0},
      {0, 0, 255, 0, 0, 0, 1280, 0},      // +1 x 5
      {0, 0, 300, 0, 0, 0, 1280, 0},
      {0, 0, -255, 0, 0, 0, -256, 0},
      {0, 0, -300, 0, 0, 0, -256, 0},
      {0, 0, 51, 0, 0, 0, 256, 0},        // 0.2 x 5 x 256
      {0, 0, 0, 255, 0, 0, 0, 256},
      {0, 0, 0, -255, 0, 0, 0, -256},
      {0, 0, 0, 128, 0, 0, 0, 128},
      {0, 0, 0, 1000, 0, 0, 0, 256},      // kept within white
      {0, 0, 0, INT_MIN, 0, 0, 0, -256},  // and black
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeHsbParams(r.mode, r.hue, r.sat, r.bright, &p);
    EXPECT_EQ(p.hsb.hueMode, r.wantMode) << r.mode;
    EXPECT_EQ(p.hsb.hue1536, r.wantHue) << r.hue;
    EXPECT_EQ(p.hsb.saturation256, r.wantSat) << r.sat;
    EXPECT_EQ(p.hsb.bright256, r.wantBright) << r.bright;
  }
  FilterParams p{};
  DecodeHsbParams(0, 0, 0, 1000, &p);
  EXPECT_NEAR(p.hsb.bright, 1000.0f / 255, 1e-5);  // the value itself is not clamped
}

TEST(FilterParams, LevelRangesGammaAndOrder) {
  struct Row {
    int inMin, inMax, gamma, outMin, outMax;
    int32_t m, r, om, orng;
    float gammaWant;
  };
  const Row rows[] = {
      {0, 255, 100, 0, 255, 0, 255, 0, 255, 1.0f},
      {50, 200, 250, 30, 220, 50, 150, 30, 190, 2.5f},
      {200, 50, 100, 220, 30, 50, 0, 30, 0, 1.0f},  // min lowered to max
      {100, 100, 100, 77, 77, 100, 0, 77, 0, 1.0f},
      {-20, 300, 0, -5, 400, 0, 255, 0, 255, 0.001f},
      {0, 255, -100, 0, 255, 0, 255, 0, 255, 0.001f},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeLevelParams(r.inMin, r.inMax, r.gamma, r.outMin, r.outMax, &p);
    EXPECT_EQ(p.level.min255, r.m) << r.inMin;
    EXPECT_EQ(p.level.range255, r.r) << r.inMin;
    EXPECT_EQ(p.level.outMin255, r.om) << r.outMin;
    EXPECT_EQ(p.level.outRange255, r.orng) << r.outMin;
    EXPECT_FLOAT_EQ(p.level.gamma, r.gammaWant);
  }
}

TEST(FilterParams, TwoColorThresholdAndColours) {
  const int rows[][2] = {{-5, 0}, {0, 0}, {1, 4096}, {128, 128 * 4096}, {255, 255 * 4096},
                         {256, 255 * 4096}, {1000000, 255 * 4096}};  // no overflow past 2^31
  for (auto& r : rows) {
    FilterParams p{};
    DecodeTwoColorParams(r[0], 255, 0, 10, 255, 0, 128, 255, -20, &p);
    EXPECT_EQ(p.twoColor.threshold4096, r[1]) << r[0];
    const uint8_t c1[4] = {10, 0, 255, 255}, c2[4] = {255, 128, 0, 0};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(p.twoColor.bgra1[i], c1[i]);
      EXPECT_EQ(p.twoColor.bgra2[i], c2[i]);
    }
  }
}

TEST(FilterParams, BlendRatioIsClampedAndTruncatedToSteps) {
  const int rows[][2] = {{INT_MIN, 0}, {-5, 0}, {0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 256}, {300, 256}};
  const int sel[4] = {4, 5, 6, 7};
  for (auto& r : rows) {
    BlendParams p{};
    DecodeBlendParams(GRAPH_BLEND_NORMAL, r[0], sel, &p);
    EXPECT_EQ(p.ratio256, r[1]) << r[0];
    EXPECT_EQ(p.select[3], 7);
  }
}

}  // namespace
