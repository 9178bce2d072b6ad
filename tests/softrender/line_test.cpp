// PlotMemImgLine and PlotMemImgLines: the walk, the end point left out, clipping and
// box outlines that blend every pixel once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <tuple>

#include "softrender/line_select.h"
#include "softrender/softrender_fixture.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Plots one line in mode 0 on a cleared 10 x 10 target; returns the pixels in walking
// order (each pixel of the line carries its own colour, the index of its step).
Pixels Walk(int x1, int y1, int x2, int y2, const int* clip = nullptr) {
  ResetDrawState(10, 10);
  if (clip) StoreMemImgClipRect(clip);
  SentinelTarget t(1, 10, 10);
  t.Fill(0);
  // Mode 2 at p = 255 adds 1 per plot, so a pixel plotted twice would show 2.
  StoreMemImgBlend(2, 255);
  PlotMemImgLine(t.View(), x1, y1, x2, y2, 1);
  EXPECT_TRUE(t.BorderIntact());
  Pixels out;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const uint32_t v = t.Get(x, y);
      EXPECT_LE(v, 1u) << x << "," << y << " plotted twice";
      if (v) out.emplace_back(x, y);
    }
  }
  return out;
}

Pixels Sorted(Pixels p) {
  std::sort(p.begin(), p.end(), [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
  return p;
}

TEST(PlotMemImgLine, WalksWithoutTheEndPoint) {
  const int clip[4] = {0, 0, 10, 10};
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;
  } cases[] = {
      {2, 3, 2, 3, {}},
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {4, 0, 0, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      // Clipped against {0, 0, 10, 10}.
      {5, 5, 20, 5, {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
      {-5, 5, 5, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
      {5, -3, 5, 3, {{5, 0}, {5, 1}, {5, 2}}},
      {-9, 1, -1, 8, {}},  // wholly left of the clip rectangle
      {-3, 4, -1, 4, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.x1, c.y1, c.x2, c.y2, clip), Sorted(c.expected))
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
}

// Lines far outside the 32-bit range of their differences stay inside the clip.
TEST(PlotMemImgLine, ExtremeLinesStayInside) {
  const int v[] = {INT_MIN, INT_MIN + 1, -70000, -1, 0, 5, 9, 10, 70000, INT_MAX - 1, INT_MAX};
  for (int x1 : v) {
    for (int y1 : v) {
      for (int x2 : {INT_MIN, 3, INT_MAX}) {
        for (int y2 : {INT_MIN, 7, INT_MAX}) Walk(x1, y1, x2, y2);
      }
    }
  }
}

// The four lines of an outline add the colour once to every outline pixel.
TEST(PlotMemImgLines, BoxOutlineBlendsEveryPixelOnce) {
  for (int format : {0, 1}) {
    ResetDrawState(8, 8);
    StoreMemImgBlend(2, 255);
    SentinelTarget t(format, 8, 8);
    t.Fill(0);
    const int x1 = 1, y1 = 2, x2 = 6, y2 = 7;
    const MemImgLineRec box[4] = {{x1, y1, x2 - 1, y1, 1, 255},
                                  {x2 - 1, y1, x2 - 1, y2 - 1, 1, 255},
                                  {x2 - 1, y2 - 1, x1, y2 - 1, 1, 255},
                                  {x1, y2 - 1, x1, y1, 1, 255}};
    PlotMemImgLines(t.View(), box, 4);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool edge = x >= x1 && x < x2 && y >= y1 && y < y2 && (x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1);
        EXPECT_EQ(t.Get(x, y), edge ? 1u : 0u) << x << "," << y;
      }
    }
    // A 1 x 1 outline: four lines of length 0 draw nothing.
    t.Fill(0);
    const MemImgLineRec dot[4] = {{3, 3, 3, 3, 1, 0}, {3, 3, 3, 3, 1, 0}, {3, 3, 3, 3, 1, 0}, {3, 3, 3, 3, 1, 0}};
    PlotMemImgLines(t.View(), dot, 4);
    EXPECT_EQ(t.Get(3, 3), 0u);
    PlotMemImgLines(t.View(), box, 0);
    PlotMemImgLines(t.View(), box, -4);
    PlotMemImgLines(t.View(), nullptr, 4);
    EXPECT_EQ(t.Get(x1, y1), 0u);
    EXPECT_TRUE(t.BorderIntact());
  }
}

TEST(PlotMemImgLine, LoopsPerFormatModeAndAxis) {
  LineLoopFn loops[32];
  EXPECT_EQ(GetLineLoops(0, loops, 32), 14);
  EXPECT_EQ(GetLineLoops(1, loops, 32), 14);
  EXPECT_NE(SelectLineLoop(1, 2, 9, true), SelectLineLoop(1, 2, 9, false));
  EXPECT_EQ(SelectLineLoop(0, 1, 0, true), nullptr);
}

}  // namespace
