// PaintMemImgRect and PlotMemImgLine against the reference model: every format and
// mode at the parameter's special values, random rectangles (reversed corners too)
// and lines in every octant, clipped and long, with sentinel borders.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>

#include "softrender/blit_reference.h"
#include "softrender/fill_select.h"
#include "softrender/line_select.h"
#include "softrender/simd_levels.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11};
constexpr int kFlatParams[] = {0, 1, 127, 128, 254, 255};

// The first differing byte of two snapshots, or an empty text when they agree.
std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "byte " + std::to_string(i) + " got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

class FlatDifferential : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    ResetDrawState(1, 1);
    SKIP_WITHOUT_SIMD_LEVEL(std::get<1>(GetParam()));
  }
  void TearDown() override { SetMemImgSimdLevel(-1); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  // A random target, draw state and colour; returns the colour.
  uint32_t Prepare(SentinelTarget& t, int w, int h, int mode, int param, RefDrawState& st) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) t.Set(x, y, rng_());
    }
    st = RefDrawState{};
    const uint32_t bytes[] = {255u, 0u, 128u, 254u, Rand(256)};
    st.bright = Rand(3) == 0 ? 0xFFFFFFu | (rng_() & 0xFF000000u)
                             : bytes[Rand(5)] | (bytes[Rand(5)] << 8) | (bytes[Rand(5)] << 16);
    if (Rand(3) == 0) {
      st.clip[0] = 0, st.clip[1] = 0, st.clip[2] = w, st.clip[3] = h;
    } else {
      st.clip[0] = Range(-2, w), st.clip[2] = Range(st.clip[0], w + 2);
      st.clip[1] = Range(-2, h), st.clip[3] = Range(st.clip[1], h + 2);
    }
    st.mode = mode;
    st.param = param;
    StoreMemImgClipRect(st.clip);
    StoreMemImgBlend(mode, param);
    StoreMemImgBrightness(st.bright);
    return std::get<0>(GetParam()) == 1 ? uint32_t(rng_()) : uint32_t(rng_() & 0xFFFF);
  }

  int Coord(int extent) {
    switch (Rand(8)) {
      case 0: return Range(INT_MIN, INT_MAX);
      case 1: return Rand(2) ? INT_MIN : INT_MAX;
      case 2: return Range(-100000, 100000);
      default: return Range(-4, extent + 4);
    }
  }

  std::mt19937 rng_;
};

TEST_P(FlatDifferential, RectanglesMatchTheReferenceModel) {
  const int format = std::get<0>(GetParam());
  rng_.seed(4242 + format);
  std::set<FillLoopFn> used;
  for (int mode : kModes) {
    for (int param : kFlatParams) {
      for (int rep = 0; rep < 24; ++rep) {
        const int w = Rand(4) == 0 ? Range(17, 45) : Range(1, 9), h = Range(1, 6);
        SentinelTarget t(format, w, h, 2);
        RefDrawState st;
        const uint32_t colour = Prepare(t, w, h, mode, param, st);
        int rect[4] = {Range(-3, w + 3), Range(-3, h + 3), Range(-3, w + 3), Range(-3, h + 3)};
        const int* r = Rand(6) == 0 ? nullptr : rect;
        std::vector<uint8_t> expected = t.Snapshot();
        ReferencePaintRect(expected, t.ViewOffset(), t.View(), r, colour, st);
        PaintMemImgRect(t.View(), r, colour);
        if (FillLoopFn fn = SelectFillLoop(format, mode, param)) used.insert(fn);
        ASSERT_EQ(FirstDifference(t.Snapshot(), expected), "") << "mode " << mode << " p " << param << " colour " << std::hex << colour
                                          << " bright " << st.bright << std::dec << " rect "
                                          << (r ? testing::PrintToString(std::vector<int>(r, r + 4)) : "null")
                                          << " on " << w << "x" << h << " clip " << st.clip[0] << ","
                                          << st.clip[1] << "-" << st.clip[2] << "," << st.clip[3];
        ASSERT_TRUE(t.BorderIntact());
      }
    }
  }
  FillLoopFn loops[16];
  const int n = GetFillLoops(format, loops, 16);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "fill loop " << i << " never ran";
}

TEST_P(FlatDifferential, LinesMatchTheReferenceModel) {
  const int format = std::get<0>(GetParam());
  rng_.seed(777 + format);
  std::set<LineLoopFn> used;
  for (int mode : kModes) {
    for (int param : kFlatParams) {
      for (int rep = 0; rep < 48; ++rep) {
        const int w = Range(1, 14), h = Range(1, 12);
        SentinelTarget t(format, w, h, 2);
        RefDrawState st;
        const uint32_t colour = Prepare(t, w, h, mode, param, st);
        const int x1 = Coord(w), y1 = Coord(h), x2 = Coord(w), y2 = Coord(h);
        std::vector<uint8_t> expected = t.Snapshot();
        bool xMajor = false;
        const int plotted =
            ReferencePlotLine(expected, t.ViewOffset(), t.View(), x1, y1, x2, y2, colour, st, &xMajor);
        ASSERT_GE(plotted, 0) << "the model's walk left the view";
        PlotMemImgLine(t.View(), x1, y1, x2, y2, colour);
        if (plotted > 0) {
          if (LineLoopFn fn = SelectLineLoop(format, mode, param, xMajor)) used.insert(fn);
        }
        ASSERT_EQ(FirstDifference(t.Snapshot(), expected), "") << "mode " << mode << " p " << param << " line " << x1 << "," << y1
                                          << " -> " << x2 << "," << y2 << " on " << w << "x" << h << " clip "
                                          << st.clip[0] << "," << st.clip[1] << "-" << st.clip[2] << ","
                                          << st.clip[3];
        ASSERT_TRUE(t.BorderIntact());
      }
    }
  }
  LineLoopFn loops[32];
  const int n = GetLineLoops(format, loops, 32);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "line loop " << i << " never ran";
}

INSTANTIATE_TEST_SUITE_P(Formats, FlatDifferential, ::testing::Combine(::testing::Values(0, 1), AllSimdLevels()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") +
                                  SimdSuffix(std::get<1>(info.param));
                         });

}  // namespace
