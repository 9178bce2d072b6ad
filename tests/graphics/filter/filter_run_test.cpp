// The runner's steps that need no graph: checks, clipping order, argument lists
// and the pass plan.
#include "graphics/filter/filter_run.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <vector>

namespace {

TEST(FilterRun, ArgumentChecks) {
  struct Row {
    int mode, type, x1, y1, x2, y2, want;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 1, 1, 0},   {0, 9, 0, 0, 1, 1, 0},   {0, 10, 0, 0, 1, 1, -1}, {0, -1, 0, 0, 1, 1, -1},
      {1, 16, 0, 0, 1, 1, 0},  {1, 17, 0, 0, 1, 1, -1}, {1, -1, 0, 0, 1, 1, -1}, {2, 0, 0, 0, 1, 1, -1},
      {-1, 0, 0, 0, 1, 1, -1}, {0, 5, 4, 0, 4, 1, -1},  {0, 5, 0, 4, 1, 3, -1},  {0, 5, -9, -9, -8, -8, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CheckFilterRunArgs(r.mode, r.type, r.x1, r.y1, r.x2, r.y2), r.want)
        << r.mode << " " << r.type << " " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2;
}

TEST(FilterRun, ClippingOrderAndFit) {
  struct Row {
    const char* what;
    FilterRunRect in;
    int srcW, srcH, destW, destH, factor;
    int want;
    FilterRunRect out;
  };
  const Row rows[] = {
      {"source x -5 lands at destination x 5",
       {-5, 0, 20, 10, 0, 0, 0, 0},
       20,
       10,
       30,
       10,
       0,
       1,
       {0, 0, 20, 10, 5, 0, 5, 0}},
      {"destination -3 skips 3 source pixels",
       {0, 0, 20, 10, 7, 7, -3, -2},
       20,
       10,
       30,
       10,
       0,
       1,
       {3, 2, 20, 10, 10, 9, 0, 0}},
      {"both negative: source first, then destination",
       {-5, 0, 20, 10, 0, 0, -8, 0},
       20,
       10,
       30,
       10,
       0,
       1,
       {3, 0, 20, 10, 8, 0, 0, 0}},
      {"cut to the destination", {0, 0, 50, 50, 0, 0, 15, 15}, 50, 50, 20, 20, 0, 1, {0, 0, 5, 5, 0, 0, 15, 15}},
      {"cut to the source", {10, 0, 90, 5, 0, 0, 0, 0}, 40, 4, 100, 100, 0, 1, {10, 0, 40, 4, 0, 0, 0, 0}},
      {"down-scale fit", {0, 0, 100, 100, 0, 0, 2, 0}, 100, 100, 10, 10, 4, 1, {0, 0, 32, 40, 0, 0, 2, 0}},
      {"down-scale fits as it is", {0, 0, 10, 10, 0, 0, 0, 0}, 10, 10, 10, 10, 4, 1, {0, 0, 10, 10, 0, 0, 0, 0}},
      {"down-scale into the last column",
       {0, 0, 20, 10, 0, 0, 19, 0},
       20,
       10,
       20,
       10,
       2,
       1,
       {0, 0, 2, 10, 0, 0, 19, 0}},
  };
  for (const Row& r : rows) {
    FilterRunRect c = r.in;
    ASSERT_EQ(ClipFilterRunRect(&c, r.srcW, r.srcH, r.destW, r.destH, r.factor), r.want) << r.what;
    EXPECT_EQ(c.srcX1, r.out.srcX1) << r.what;
    EXPECT_EQ(c.srcY1, r.out.srcY1) << r.what;
    EXPECT_EQ(c.srcX2, r.out.srcX2) << r.what;
    EXPECT_EQ(c.srcY2, r.out.srcY2) << r.what;
    EXPECT_EQ(c.blendPosX, r.out.blendPosX) << r.what;
    EXPECT_EQ(c.blendPosY, r.out.blendPosY) << r.what;
    EXPECT_EQ(c.destX, r.out.destX) << r.what;
    EXPECT_EQ(c.destY, r.out.destY) << r.what;
  }
}

TEST(FilterRun, NothingRemains) {
  struct Row {
    const char* what;
    FilterRunRect in;
    int factor;
  };
  // Source and destination 20 x 10.
  const Row rows[] = {
      {"destination x outside", {0, 0, 5, 5, 0, 0, 20, 0}, 0},
      {"destination y outside", {0, 0, 5, 5, 0, 0, 0, 10}, 0},
      {"source start outside", {20, 0, 25, 5, 0, 0, 0, 0}, 0},
      {"source left of the graph", {-9, 0, -1, 5, 0, 0, 0, 0}, 0},
      {"skipped past the source's end", {0, 0, 5, 5, 0, 0, -5, 0}, 0},
      {"down-scale under one pixel", {0, 0, 3, 3, 0, 0, 0, 0}, 4},
      {"down-scale of a one-row strip", {0, 0, 20, 1, 0, 0, 0, 0}, 2},
      {"moves near the int range", {INT_MIN, INT_MIN, 5, 5, INT_MAX, INT_MAX, 0, 0}, 0},
      {"destination near the int range", {0, 0, 5, 5, 0, 0, INT_MIN, INT_MIN}, 0},
  };
  for (const Row& r : rows) {
    FilterRunRect c = r.in;
    EXPECT_EQ(ClipFilterRunRect(&c, 20, 10, 20, 10, r.factor), 0) << r.what;
  }
}

std::vector<int32_t> Read(int mode, int type, ...) {
  va_list args;
  va_start(args, type);
  int32_t out[8];
  const int n = ReadFilterArgs(mode, type, &args, out);
  std::vector<int32_t> got(out, out + n);
  got.push_back(va_arg(args, int32_t));  // the next argument was not consumed
  va_end(args);
  return got;
}

TEST(FilterRun, ArgumentListsByType) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(Read(0, GRAPH_FILTER_MONO, 1, 2, -1), (V{1, 2, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_GAUSS, 16, 300, -1), (V{16, 300, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_DOWN_SCALE, 4, -1), (V{4, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_BRIGHT_CLIP, 2, 100, 0, -1), (V{2, 100, 0, -1}));  // no fill: no colour
  EXPECT_EQ(Read(0, GRAPH_FILTER_BRIGHT_CLIP, 2, 100, 3, 0xFF00, 128, -1), (V{2, 100, 3, 0xFF00, 128, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_HSB, 0, 1, 2, 3, -1), (V{0, 1, 2, 3, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_INVERT, -1), (V{-1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_LEVEL, 1, 2, 3, 4, 5, -1), (V{1, 2, 3, 4, 5, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_TWO_COLOR, 1, 2, 3, 4, 5, -1), (V{1, 2, 3, 4, 5, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_GRADIENT_MAP, 7, 1, -1), (V{7, 1, -1}));
  EXPECT_EQ(Read(0, GRAPH_FILTER_PREMUL_ALPHA, -1), (V{-1}));
  EXPECT_EQ(Read(1, GRAPH_BLEND_RGBA_SELECT_MIX, 0, 1, 2, 3, -1), (V{0, 1, 2, 3, -1}));
  EXPECT_EQ(Read(1, GRAPH_BLEND_NORMAL, -1), (V{-1}));
  EXPECT_EQ(Read(1, GRAPH_BLEND_MULTIPLE_A_ONLY, -1), (V{-1}));
}

// 0x00RRGGBB as a fake screen format.
void Unpack(uint32_t c, int* r, int* g, int* b) {
  *r = (c >> 16) & 255;
  *g = (c >> 8) & 255;
  *b = c & 255;
}

TEST(FilterRun, DecodingTheListUnpacksColours) {
  FilterParams p{};
  const int32_t clip[5] = {5, 128, 1, 0x102030, 77};
  ASSERT_EQ(DecodeFilterArgs(GRAPH_FILTER_BRIGHT_CLIP, clip, 5, Unpack, &p), 0);
  EXPECT_EQ(p.type, GRAPH_FILTER_BRIGHT_CLIP);
  const uint8_t fill[4] = {0x30, 0x20, 0x10, 77};
  for (int i = 0; i < 4; i++) EXPECT_EQ(p.brightClip.fillBgra[i], fill[i]);
  const int32_t noFill[3] = {2, 128, 0};
  EXPECT_EQ(DecodeFilterArgs(GRAPH_FILTER_BRIGHT_CLIP, noFill, 3, nullptr, &p), 0);  // no colour to unpack
  EXPECT_EQ(DecodeFilterArgs(GRAPH_FILTER_BRIGHT_CLIP, clip, 3, Unpack, &p), -1);
  const int32_t two[5] = {100, 0xFF0000, 255, 0x0000FF, 10};
  ASSERT_EQ(DecodeFilterArgs(GRAPH_FILTER_TWO_COLOR, two, 5, Unpack, &p), 0);
  EXPECT_EQ(p.twoColor.bgra1[2], 255);
  EXPECT_EQ(p.twoColor.bgra2[0], 255);
  EXPECT_EQ(p.twoColor.bgra2[3], 10);
  const int32_t grad[2] = {123, 9};
  ASSERT_EQ(DecodeFilterArgs(GRAPH_FILTER_GRADIENT_MAP, grad, 2, Unpack, &p), 0);
  EXPECT_EQ(p.gradientMap.reverse, 1);
  EXPECT_EQ(DecodeFilterArgs(GRAPH_FILTER_LEVEL, two, 4, Unpack, &p), -1);
  EXPECT_EQ(DecodeFilterArgs(GRAPH_FILTER_NUM, two, 5, Unpack, &p), -1);
  EXPECT_EQ(DecodeFilterArgs(GRAPH_FILTER_INVERT, nullptr, 0, Unpack, &p), 0);
}

TEST(FilterRun, PassPlan) {
  struct Row {
    const char* what;
    int mode, type, hueMode;
    FilterRunRect r;
    int inPlaceOk, shaders;
    int passes, copy;
  };
  const FilterRunRect same{4, 4, 8, 8, 0, 0, 4, 4}, moved{4, 4, 8, 8, 0, 0, 5, 4};
  const Row rows[] = {
      {"Gauss in place always copies", 0, GRAPH_FILTER_GAUSS, 0, same, 1, 1, 2, 1},
      {"HSB adding: two passes", 0, GRAPH_FILTER_HSB, 0, same, 1, 1, 2, 0},
      {"HSB setting: one pass", 0, GRAPH_FILTER_HSB, 1, same, 1, 1, 1, 0},
      {"invert in place", 0, GRAPH_FILTER_INVERT, 0, same, 1, 1, 1, 0},
      {"in place not known to work", 0, GRAPH_FILTER_INVERT, 0, same, 0, 1, 1, 1},
      {"moved", 0, GRAPH_FILTER_INVERT, 0, moved, 1, 1, 1, 1},
      {"software: one pass for Gauss", 0, GRAPH_FILTER_GAUSS, 0, same, 0, 0, 1, 1},
      {"software: one pass for HSB", 0, GRAPH_FILTER_HSB, 0, same, 1, 0, 1, 0},
      {"blend type in place", 1, GRAPH_BLEND_NORMAL, 0, same, 1, 1, 1, 0},
      {"blend type 1 (selectors are not a type)", 1, GRAPH_BLEND_RGBA_SELECT_MIX, 0, moved, 1, 1, 1, 1},
  };
  for (const Row& r : rows) {
    FilterParams p{};
    p.type = r.type;
    p.hsb.hueMode = r.hueMode;
    if (r.mode == 1) p.type = GRAPH_FILTER_GAUSS;  // a blend type's number means nothing as a filter
    int passes = -1, copy = -1;
    PlanFilterPasses(r.mode, p, r.r, r.inPlaceOk, r.shaders, &passes, &copy);
    EXPECT_EQ(passes, r.passes) << r.what;
    EXPECT_EQ(copy, r.copy) << r.what;
  }
}

}  // namespace
