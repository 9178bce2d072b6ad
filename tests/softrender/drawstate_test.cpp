#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "softrender/softrender.h"

namespace {

class RendererTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareMemImgTables(); }
};

TEST_F(RendererTables, ProductDeltaAndLerpValues) {
  EXPECT_EQ(MemImgProductTable[255][255], 255u);
  EXPECT_EQ(MemImgProductTable[128][255], 128u);
  EXPECT_EQ(MemImgProductTable[1][254], 0u);
  EXPECT_EQ(MemImgProductTable[0][200], 0u);
  EXPECT_EQ(MemImgProductTable[200][128], 100u);

  EXPECT_EQ(MemImgDeltaRow(255)[-255], -255);
  EXPECT_EQ(MemImgDeltaRow(100)[-3], -1);  // toward zero, not -2
  EXPECT_EQ(MemImgDeltaRow(128)[-1], 0);
  EXPECT_EQ(MemImgDeltaRow(128)[2], 1);
  EXPECT_EQ(MemImgDeltaRow(255)[255], 255);
  EXPECT_EQ(MemImgDeltaTable[77][0], MemImgDeltaRow(77)[-255]);
  EXPECT_EQ(MemImgDeltaTable[200][511], 0);

  EXPECT_EQ(MemImgLerp6Table[0][63][10], 10);
  EXPECT_EQ(MemImgLerp6Table[63][63][10], 63);
  EXPECT_EQ(MemImgLerp6Table[31][63][0], 31);
  EXPECT_EQ(MemImgLerp6Table[32][20][40], 29);
}

TEST_F(RendererTables, TablesAreFullAndSymmetric) {
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(MemImgProductTable[k][255], uint32_t(k));
    EXPECT_EQ(MemImgProductTable[255][k], uint32_t(k));
    for (int d = 1; d <= 255; ++d) ASSERT_EQ(MemImgDeltaRow(k)[-d], -MemImgDeltaRow(k)[d]) << k << " " << d;
  }
  PrepareMemImgTables();  // every start fills the same values
  EXPECT_EQ(MemImgProductTable[37][91], 37u * 91u / 255u);
}

TEST(BlendRamp, BorderAndRange) {
  struct Case {
    int border, range;
    std::vector<std::pair<int, int>> values;  // index, ramp value
  } cases[] = {
      {128, 0, {{127, 0}, {128, 128}, {129, 255}, {0, 0}, {255, 255}}},
      {255, 0, {{0, 0}, {254, 0}, {255, 1}}},
      {255, 255, {{0, 0}, {254, 0}, {255, 1}}},
      {64, 64, {{15, 0}, {16, 3}, {32, 66}, {79, 251}, {80, 255}}},
  };
  for (const Case& c : cases) {
    BuildMemImgBlendRamp(c.border, c.range);
    for (auto [k, v] : c.values) EXPECT_EQ(MemImgBlendRamp[k], v) << c.border << "/" << c.range << " at " << k;
  }
  BuildMemImgBlendRamp(128, 255);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(MemImgBlendRamp[k], k);
  for (int range : {0, 1, 100, 255}) {
    BuildMemImgBlendRamp(0, range);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(MemImgBlendRamp[k], 255) << range << " " << k;
  }
  // Out-of-range values (the front-end clamps them) neither divide by zero nor wrap.
  BuildMemImgBlendRamp(-5, -1);
  EXPECT_EQ(MemImgBlendRamp[0], 255);
  BuildMemImgBlendRamp(300, 999);
  EXPECT_EQ(MemImgBlendRamp[255], 1);
}

TEST(DrawState, SettersStoreValuesUnchanged) {
  const int rect[4] = {-5, 3, 700, 2};
  EXPECT_EQ(StoreMemImgClipRect(rect), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(MemImgDrawState.clipRect[i], rect[i]);
  EXPECT_EQ(StoreMemImgBlend(7, 300), 0);
  EXPECT_EQ(MemImgDrawState.blendMode, 7);
  EXPECT_EQ(MemImgDrawState.blendParam, 300);
  EXPECT_EQ(StoreMemImgBrightness(0xAB123456u), 0);
  EXPECT_EQ(MemImgDrawState.bright, 0xAB123456u);
  EXPECT_EQ(StoreMemImgDefaultFormat(1), 0);
  EXPECT_EQ(MemImgDrawState.defaultFormat, 1);
}

TEST(ClipRect, ClampsIntoTheClipInOrder) {
  struct Case {
    int rect[4], clip[4], out[4];
  } cases[] = {
      {{10, 10, 5, 20}, {0, 0, 100, 100}, {10, 10, 10, 20}},       // reversed x: empty
      {{150, 10, 200, 20}, {0, 0, 100, 100}, {100, 10, 100, 20}},  // wholly right
      {{-10, -20, 30, 40}, {0, 0, 100, 100}, {0, 0, 30, 40}},
      {{5, 60, 50, 50}, {0, 0, 100, 100}, {5, 60, 50, 60}},        // reversed y
      {{-50, -50, -10, -10}, {0, 0, 100, 100}, {0, 0, 0, 0}},
      {{20, 20, 30, 30}, {25, 25, 28, 28}, {25, 25, 28, 28}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ClipRectToRect(c.rect, c.clip), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.rect[i], c.out[i]) << i;
  }
}

TEST(MmxFlag, OneFlagThreeNames) {
  const int saved = MmxUsable;
  for (int v : {0, 1, 2}) {
    MmxUsable = v;
    EXPECT_EQ(IsMmxAvailable(), v);
    EXPECT_EQ(CpuHasMmx(), v == 1 ? 1 : 0);  // only the value 1 counts as set
  }
  MmxUsable = saved;
}

}  // namespace
