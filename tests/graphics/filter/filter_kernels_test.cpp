// Software filter kernels: worked values, the edge cases of each filter and its
// failures.
#include "graphics/filter/filter_kernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_test_image.h"

namespace {

using filtertest::Argb;
using filtertest::Img;

class FilterKernel : public ::testing::Test {
 protected:
  void SetUp() override { ResetFilterKernelCaches(); }
  void TearDown() override { SetFilterKernelAllocFailures(0); }

  // The filter over single pixels: each input pixel through p on a 1 x 1 image.
  static uint32_t One(const FilterParams& p, uint32_t argb) {
    Img s(1, 1), d(1, 1);
    s.Set(0, 0, argb);
    d.Set(0, 0, 0x5A5A5A5A);
    EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), 0);
    return d.Get(0, 0);
  }
};

TEST_F(FilterKernel, MonoGreyAndTint) {
  FilterParams grey{}, blue{};
  DecodeMonoParams(0, 0, &grey);
  DecodeMonoParams(255, 0, &blue);
  // Y4096 of (200, 100, 50) = 508500: luminance 124.
  EXPECT_EQ(One(grey, Argb(77, 200, 100, 50)), Argb(77, 124, 124, 124));
  EXPECT_EQ(One(grey, Argb(255, 255, 255, 255)), Argb(255, 254, 254, 254));  // weights sum to 4094
  // cb 0.5: B = 124 + 225.9 clamped; G = (508500 - 179725) >> 12.
  EXPECT_EQ(One(blue, Argb(77, 200, 100, 50)), Argb(77, 124, 80, 255));
  EXPECT_EQ(One(blue, Argb(1, 0, 0, 0)), Argb(1, 0, 0, 225));  // G below 0 clamps
}

TEST_F(FilterKernel, GaussReachFollowsTheWidthClass) {
  // A white pixel at x = 40 of a black 81 x 1 row; a wide power so every weight counts.
  struct Row {
    int width, reach;
  };
  const Row rows[] = {{1, 6}, {8, 6}, {9, 14}, {16, 14}, {17, 30}, {64, 30}};
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeGaussParams(r.width, 100000, &p);
    Img s(81, 1), d(81, 1);
    s.Fill(0);
    s.Set(40, 0, 0xFFFFFFFF);
    ASSERT_EQ(RunFilterKernel(p, s.View(), d.View()), 0);
    for (int x = 0; x < 81; x++) {
      const bool inside = x >= 40 - r.reach && x <= 40 + r.reach;
      EXPECT_EQ(d.Get(x, 0) != 0, inside) << "width " << r.width << " x " << x;
    }
    EXPECT_TRUE(d.canvas.BordersIntact());
  }
}

TEST_F(FilterKernel, GaussPowerZeroCopiesAndAFlatImageStaysNearlyFlat) {
  std::mt19937 rng(3);
  Img s(13, 7), d(13, 7);
  s.Random(rng);
  for (int power : {0, -50}) {
    FilterParams p{};
    DecodeGaussParams(32, power, &p);
    ASSERT_EQ(RunFilterKernel(p, s.View(), d.View()), 0);
    EXPECT_TRUE(d == s) << power;  // alpha included
  }
  // Edge pixels repeat, so a flat image loses at most the weights' truncation.
  FilterParams p{};
  DecodeGaussParams(16, 200, &p);
  s.Fill(Argb(255, 255, 128, 0));
  ASSERT_EQ(RunFilterKernel(p, s.View(), d.View()), 0);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 13; x++) {
      const uint8_t* px = d.At(x, y);
      EXPECT_GE(px[3], 253);
      EXPECT_GE(px[2], 253);
      EXPECT_TRUE(px[1] >= 126 && px[1] <= 128);
      EXPECT_EQ(px[0], 0);
    }
}

TEST_F(FilterKernel, GaussWeightsFollowWidthAndPowerChanges) {
  int32_t a[16], b[16], fresh[16];
  ASSERT_EQ(GetGaussWeights(16, 4.0f, a), 0);
  ASSERT_EQ(GetGaussWeights(8, 4.0f, b), 0);  // a new width: new weights
  ResetFilterKernelCaches();
  GetGaussWeights(8, 4.0f, fresh);
  for (int i = 0; i < 4; i++) EXPECT_EQ(b[i], fresh[i]);
  EXPECT_NE(a[0], b[0]);
  // Weights sum (w0 + 2 sum) to at most 65536, so a pass never overflows a byte.
  for (int width : {8, 16, 32}) {
    GetGaussWeights(width, 1e-6f, a);
    int64_t sum = a[0];
    for (int i = 1; i < width / 2; i++) sum += 2 * a[i];
    EXPECT_LE(sum, 65536);
    EXPECT_GE(sum, 65536 - width);
  }
  EXPECT_EQ(GetGaussWeights(8, 0.0f, a), -1);
}

TEST_F(FilterKernel, CachesKeepWeightsAndTableForNearlyEqualPowerAndGamma) {
  // Fresh, power 0.05019 gives W[1] = trunc(3.09); within 0.0002 of 0.05 the weights of 0.05 stay (2).
  int32_t w[16];
  GetGaussWeights(16, 0.05019f, w);
  EXPECT_EQ(w[1], 3);
  ResetFilterKernelCaches();
  GetGaussWeights(16, 0.05f, w);
  EXPECT_EQ(w[1], 2);
  GetGaussWeights(16, 0.05019f, w);
  EXPECT_EQ(w[1], 2);
  GetGaussWeights(16, 0.05021f, w);  // more than 0.0002 away
  EXPECT_EQ(w[1], 3);
  // Fresh, gamma 0.10009 gives entry 157 = 2; within 0.0001 of 0.1 the table of 0.1 stays (1).
  int32_t t[256];
  GetLevelTable(0.10009f, t);
  EXPECT_EQ(t[157], 2);
  ResetFilterKernelCaches();
  GetLevelTable(0.1f, t);
  EXPECT_EQ(t[157], 1);
  GetLevelTable(0.10009f, t);
  EXPECT_EQ(t[157], 1);
}

TEST_F(FilterKernel, DownScaleFactorThreeActsAsFour) {
  Img s(10, 10);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) s.Set(x, y, Argb(255, x * 20, y * 20, 16 * ((x + y) & 1)));
  FilterParams p3{}, p4{};
  DecodeDownScaleParams(3, &p3);
  DecodeDownScaleParams(4, &p4);
  int w = 0, h = 0;
  FilterOutputSize(p3, 10, 10, &w, &h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  Img d3(2, 2), d4(2, 2);
  ASSERT_EQ(RunFilterKernel(p3, s.View(), d3.View()), 0);
  ASSERT_EQ(RunFilterKernel(p4, s.View(), d4.View()), 0);
  EXPECT_TRUE(d3 == d4);
  // Block (4..7, 0..3): R mean of 80..140 = 110, G of 0..60 = 30, B 8; the last two rows and columns are ignored.
  EXPECT_EQ(d3.Get(1, 0), Argb(255, 110, 30, 8));
  EXPECT_EQ(d3.Get(0, 1), Argb(255, 30, 110, 8));
  EXPECT_TRUE(d3.canvas.BordersIntact());
  // Under one whole block: nothing to write.
  FilterParams p8{};
  DecodeDownScaleParams(8, &p8);
  FilterOutputSize(p8, 7, 7, &w, &h);
  EXPECT_EQ(w, 0);
  Img tiny(7, 7), none(0, 0);
  EXPECT_EQ(RunFilterKernel(p8, tiny.View(), none.View()), 0);
}

TEST_F(FilterKernel, BrightClip) {
  const uint32_t white = Argb(200, 255, 255, 255), black = Argb(10, 0, 0, 0), mid = Argb(99, 100, 100, 100);
  const uint32_t keep = 0x5A5A5A5A;  // the destination's own pixel
  struct Row {
    int compare, threshold, fill;
    uint32_t in, want;
  };
  const Row rows[] = {
      {5, 255, 0, white, white},  // greater than 255 clips nothing
      {5, 255, 1, white, white},
      {2, 0, 0, black, black},    // less than 0 clips nothing
      {2, 0, 1, black, black},
      {5, 99, 0, mid, keep},      // luminance 99.9 > 99: clipped, not written
      {5, 99, 1, mid, Argb(40, 1, 2, 3)},
      {5, 100, 1, mid, mid},      // Y4096 409400 is not above 100 x 4096
      {2, 101, 1, mid, Argb(40, 1, 2, 3)},
      {2, 100, 0, mid, keep},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeBrightClipParams(r.compare, r.threshold, r.fill, 1, 2, 3, 40, &p);
    EXPECT_EQ(One(p, r.in), r.want) << r.compare << " " << r.threshold << " " << r.fill;
  }
}

TEST_F(FilterKernel, HsbWorkedValues) {
  struct Row {
    int mode, hue, sat, bright;
    uint32_t in, want;
  };
  const uint32_t red = Argb(7, 255, 0, 0);
  const Row rows[] = {
      // Red is H 0, S 256, L 127: lightness (2 x 127 x c) >> 8 takes 255 to 253.
      {0, 0, 0, 0, red, Argb(7, 253, 0, 0)},
      {0, 360, 0, 0, red, Argb(7, 0, 253, 253)},  // added hue clamped to 180 degrees
      {0, 180, 0, 0, red, Argb(7, 0, 253, 253)},
      {1, 360, 0, 0, red, Argb(7, 253, 0, 0)},    // set hue 1536 wraps to 0
      {1, 120, 0, 0, Argb(7, 0, 0, 255), Argb(7, 0, 253, 0)},
      {0, 60, 0, 0, red, Argb(7, 253, 253, 0)},
      // A grey pixel keeps S = 0 whatever the hue and saturation; only lightness moves.
      {0, 90, 255, 0, Argb(1, 100, 100, 100), Argb(1, 100, 100, 100)},
      {1, 200, 255, 128, Argb(1, 100, 100, 100), Argb(1, 176, 176, 176)},
      // Saturation x 6, capped at 256 steps: S 20 becomes 120.
      {0, 0, 255, 0, Argb(1, 140, 120, 120), Argb(1, 188, 70, 70)},
      {0, 0, -255, 0, Argb(1, 140, 120, 120), Argb(1, 129, 129, 129)},
      // Full brightness is white (L 255 comes back as 254), and beyond it stays so;
      // likewise black.
      {0, 0, 0, 255, Argb(3, 10, 200, 30), Argb(3, 254, 254, 254)},
      {0, 0, 0, 100000, Argb(3, 10, 200, 30), Argb(3, 254, 254, 254)},
      {0, 0, 0, -100000, Argb(3, 10, 200, 30), Argb(3, 0, 0, 0)},
      // Unclamped, brightness 2 would take this pixel to max + min = 512: a zero divisor.
      {0, 0, 0, 510, Argb(3, 253, 255, 254), Argb(3, 254, 254, 254)},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeHsbParams(r.mode, r.hue, r.sat, r.bright, &p);
    EXPECT_EQ(One(p, r.in), r.want) << r.mode << " " << r.hue << " " << r.sat << " " << r.bright;
  }
}

TEST_F(FilterKernel, InvertAndPremultipliedAlpha) {
  FilterParams inv{}, pre{};
  DecodeInvertParams(&inv);
  DecodePremulAlphaParams(&pre);
  EXPECT_EQ(One(inv, Argb(33, 0, 100, 255)), Argb(33, 255, 155, 0));
  EXPECT_EQ(One(pre, Argb(0, 200, 100, 255)), Argb(0, 0, 0, 0));
  EXPECT_EQ(One(pre, Argb(255, 255, 128, 1)), Argb(255, 254, 127, 0));
  EXPECT_EQ(One(pre, Argb(128, 255, 100, 2)), Argb(128, 127, 50, 1));
}

TEST_F(FilterKernel, LevelWorkedValues) {
  struct Row {
    int inMin, inMax, gamma, outMin, outMax;
    int in, want;
  };
  const Row rows[] = {
      // The full range is not the identity: (table[x] x 255) >> 8 takes 255 to 254 and 1 to 0.
      {0, 255, 100, 0, 255, 0, 0},
      {0, 255, 100, 0, 255, 1, 0},
      {0, 255, 100, 0, 255, 128, 127},
      {0, 255, 100, 0, 255, 255, 254},
      // An empty input range is a step at its minimum.
      {100, 100, 100, 0, 255, 99, 0},
      {100, 100, 100, 0, 255, 100, 0},
      {100, 100, 100, 0, 255, 101, 254},
      {200, 10, 100, 0, 255, 10, 0},   // min lowered to max: a step at 10
      {200, 10, 100, 0, 255, 11, 254},
      {255, 255, 100, 0, 255, 255, 0},
      {0, 0, 100, 0, 255, 0, 0},
      {0, 0, 100, 0, 255, 1, 254},
      // Below the range table[0], above it table[255]; output range 50..150.
      {50, 150, 100, 50, 150, 0, 50},
      {50, 150, 100, 50, 150, 255, 149},
      {50, 150, 100, 50, 150, 100, 100},
      // Gamma 2: table[128] = trunc(sqrt(128 / 255) x 255) = 180.
      {0, 255, 200, 0, 255, 128, 179},
      {0, 255, 100, 200, 100, 77, 100},  // output min lowered to output max
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeLevelParams(r.inMin, r.inMax, r.gamma, r.outMin, r.outMax, &p);
    EXPECT_EQ(One(p, Argb(9, r.in, r.in, r.in)), Argb(9, r.want, r.want, r.want))
        << r.inMin << ".." << r.inMax << " gamma " << r.gamma << " in " << r.in;
  }
}

TEST_F(FilterKernel, LevelTableFollowsGammaChanges) {
  int32_t t1[256], t2[256], t3[256];
  GetLevelTable(1.0f, t1);
  GetLevelTable(2.0f, t2);
  GetLevelTable(1.0f, t3);
  for (int i = 0; i < 256; i++) EXPECT_EQ(t1[i], i);
  EXPECT_EQ(t2[128], 180);
  EXPECT_EQ(t2[255], 255);
  for (int i = 0; i < 256; i++) EXPECT_EQ(t3[i], t1[i]);
}

TEST_F(FilterKernel, TwoColor) {
  const uint32_t c1 = Argb(11, 1, 2, 3), c2 = Argb(22, 4, 5, 6);
  struct Row {
    int threshold;
    uint32_t in, want;
  };
  const Row rows[] = {
      {0, Argb(0, 0, 0, 0), c2},            // threshold 0: colour 2 everywhere
      {255, Argb(255, 255, 255, 255), c1},  // white's luminance is 254
      {1000000, Argb(255, 255, 255, 255), c1},
      {-7, Argb(0, 0, 0, 0), c2},
      {124, Argb(0, 200, 100, 50), c2},     // luminance 124.1
      {125, Argb(0, 200, 100, 50), c1},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    DecodeTwoColorParams(r.threshold, 1, 2, 3, 11, 4, 5, 6, 22, &p);
    EXPECT_EQ(One(p, r.in), r.want) << r.threshold;
  }
}

TEST_F(FilterKernel, GradientMap) {
  // A one-pixel gradient colours everything with its pixel.
  Img one(1, 1);
  one.Set(0, 0, Argb(70, 1, 2, 3));
  FilterParams p{};
  DecodeGradientMapParams(0, one.View(), &p);
  for (uint32_t in : {0u, 0xFFFFFFFFu, Argb(9, 200, 100, 50)}) EXPECT_EQ(One(p, in), Argb(70, 1, 2, 3));
  // A 512-wide gradient whose pixel x holds x / 2: entry i is pixel 2i.
  Img g(512, 2);
  for (int x = 0; x < 512; x++) {
    g.Set(x, 0, Argb(x / 2, x / 2, 0, 0));
    g.Set(x, 1, 0xDEADBEEF);  // rows below the first play no part
  }
  DecodeGradientMapParams(0, g.View(), &p);
  EXPECT_EQ(One(p, Argb(0, 200, 100, 50)), Argb(124, 124, 0, 0));
  EXPECT_EQ(One(p, 0xFFFFFFFF), Argb(254, 254, 0, 0));
  DecodeGradientMapParams(3, g.View(), &p);  // reverse
  EXPECT_EQ(One(p, Argb(0, 200, 100, 50)), Argb(131, 131, 0, 0));
  EXPECT_EQ(One(p, 0), Argb(255, 255, 0, 0));
}

TEST_F(FilterKernel, FailuresLeaveTheDestinationUntouched) {
  std::mt19937 rng(11);
  Img s(9, 4), d(9, 4), small(8, 4);
  s.Random(rng);
  d.Random(rng);
  const Img before = d;
  FilterParams p{};

  DecodeBrightClipParams(3, 100, 1, 0, 0, 0, 255, &p);  // compare mode neither 2 nor 5
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);
  DecodeBrightClipParams(0, 100, 0, 0, 0, 0, 0, &p);
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);

  DecodeGaussParams(16, 300, &p);
  SetFilterKernelAllocFailures(1);
  const int blocks = TrackedBlockCount();
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);
  EXPECT_EQ(TrackedBlockCount(), blocks);
  EXPECT_TRUE(d == before);
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), 0);  // the next allocation works
  EXPECT_EQ(TrackedBlockCount(), blocks);                // and the work image is freed
  d = before;

  GaussParams odd{12, 3.0f};
  EXPECT_EQ(FilterGaussPixels(s.View(), d.View(), odd), -1);
  EXPECT_EQ(FilterDownScalePixels(s.View(), d.View(), 3), -1);

  Img empty(0, 1);
  DecodeGradientMapParams(0, empty.View(), &p);
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);

  // Images too small or without pixels, and an unknown type.
  FilterParams types[GRAPH_FILTER_NUM] = {};
  DecodeMonoParams(10, 10, &types[0]);
  DecodeGaussParams(8, 100, &types[1]);
  DecodeDownScaleParams(2, &types[2]);
  DecodeBrightClipParams(2, 10, 1, 1, 1, 1, 1, &types[3]);
  DecodeHsbParams(0, 10, 10, 10, &types[4]);
  DecodeInvertParams(&types[5]);
  DecodeLevelParams(0, 255, 100, 0, 255, &types[6]);
  DecodeTwoColorParams(10, 1, 1, 1, 1, 2, 2, 2, 2, &types[7]);
  DecodeGradientMapParams(0, s.View(), &types[8]);
  DecodePremulAlphaParams(&types[9]);
  const FilterPixels none{nullptr, 9, 4, 36};
  for (const FilterParams& t : types) {
    if (t.type != GRAPH_FILTER_DOWN_SCALE) {
      EXPECT_EQ(RunFilterKernel(t, s.View(), small.View()), -1) << t.type;
    }
    EXPECT_EQ(RunFilterKernel(t, none, d.View()), -1) << t.type;
    EXPECT_EQ(RunFilterKernel(t, s.View(), none), -1) << t.type;
  }
  p.type = GRAPH_FILTER_NUM;
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);
  p.type = -1;
  EXPECT_EQ(RunFilterKernel(p, s.View(), d.View()), -1);
  EXPECT_TRUE(d == before);
}

}  // namespace
