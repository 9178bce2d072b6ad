// RasterizeMemImgTriangle against the reference model: every textured loop and
// every flat loop on random triangles in every vertex order (flat top or bottom,
// middle vertex left or right, clipped, texels outside the source and negative,
// extreme coordinates), with sentinel borders.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>

#include "softrender/blit_reference.h"
#include "softrender/diff_fixture.h"
#include "softrender/tri_select.h"

namespace {

class TriangleDifferential : public TableDifferential {
 protected:
  // A vertex coordinate: mostly near the target, now and then far or at the limits.
  int Coord(int extent) {
    switch (Rand(12)) {
      case 0: return Range(-8192, 8191);
      case 1: return Rand(2) ? -8192 : 8191;
      case 2: return Range(-40, extent + 40);
      default: return Range(-3, extent + 3);
    }
  }
  void Vertices(MemImgVertex (&v)[3], int dW, int dH, int sW, int sH) {
    for (auto& p : v) p = {Coord(dW), Coord(dH), Range(-3, sW + 3), Range(-3, sH + 3)};
    switch (Rand(6)) {
      case 0: v[1].y = v[0].y; break;  // a flat top or bottom
      case 1: v[2].y = v[1].y; break;
      case 2: v[Rand(3)].u = Rand(2) ? -8192 : 8191; break;
      case 3: v[1] = v[0]; break;  // repeated vertex
      default: break;
    }
  }
};

TEST_P(TriangleDifferential, TexturedLoopsMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  rng_.seed(uint32_t(9100 + 1000 * format + 100 * palette + mode));
  std::set<TriLoopFn> used;
  int failures = 0;
  for (int param : kDiffParams) {
    for (int combo = 0; combo < 16; ++combo) {
      const int blend = combo >> 3 & 1, white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
      for (int rep = 0; rep < 12 && failures < 3; ++rep) {
        const int dW = Range(1, 14), dH = Range(1, 12), sW = Range(1, 7), sH = Range(1, 6);
        TexturedCase tc(*this, format, palette, alpha, mode, param, white, dW, dH, sW, sH);
        SentinelTarget& t = tc.target;
        const RefDrawState& st = tc.st;
        MEMIMG& src = tc.src;
        MemImgVertex v[3];
        Vertices(v, dW, dH, sW, sH);
        const MEMIMG* b = tc.Blend(blend);
        std::vector<uint8_t> expected = t.Snapshot();
        const bool reached = ReferenceTriangle(expected, t.ViewOffset(), t.View(), &src, v, trans, b, 0, st);
        RasterizeMemImgTriangle(t.View(), &src, v, trans, b, 0);
        const LoopKey key{format, palette, mode, param, blend, white, alpha, trans, 0};
        if (reached) {
          if (TriLoopFn fn = SelectTriangleLoop(key)) used.insert(fn);
        }
        const std::string diff = FirstDifference(t.Snapshot(), expected);
        EXPECT_TRUE(t.BorderIntact());
        if (!diff.empty()) {
          ++failures;
          ADD_FAILURE() << diff << "; p " << param << " blend " << blend << " white " << white << " alpha " << alpha
                        << " trans " << trans << "; vertices (" << v[0].x << "," << v[0].y << " " << v[0].u << ","
                        << v[0].v << ") (" << v[1].x << "," << v[1].y << " " << v[1].u << "," << v[1].v << ") ("
                        << v[2].x << "," << v[2].y << " " << v[2].u << "," << v[2].v << ") on " << dW << "x" << dH
                        << " source " << sW << "x" << sH << " clip " << st.clip[0] << "," << st.clip[1] << "-"
                        << st.clip[2] << "," << st.clip[3];
        }
      }
    }
  }
  TriLoopFn loops[32];
  const int n = GetTriangleModeLoops(format, palette, mode, loops, 32);
  EXPECT_EQ(n, palette ? 8 : 16);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "loop " << i << " never ran";
}

INSTANTIATE_TEST_SUITE_P(AllTables, TriangleDifferential, AllTableParams(), TableName);

using FlatTriangleDifferential = TriangleDifferential;

TEST_P(FlatTriangleDifferential, FlatLoopsMatchTheReferenceModel) {
  const int format = std::get<0>(GetParam()), mode = std::get<2>(GetParam());
  rng_.seed(uint32_t(5150 + 10 * format + mode));
  std::set<FlatTriLoopFn> used;
  for (int param : kDiffParams) {
    for (int rep = 0; rep < 60; ++rep) {
      const int dW = Range(1, 14), dH = Range(1, 12);
      SentinelTarget t(format, dW, dH, 2);
      RefDrawState st;
      Prepare(t, dW, dH, mode, param, Rand(3) == 0, st);
      const uint32_t colour = format ? uint32_t(rng_()) : uint32_t(rng_() & 0xFFFF);
      MemImgVertex v[3];
      Vertices(v, dW, dH, 4, 4);
      std::vector<uint8_t> expected = t.Snapshot();
      const bool reached = ReferenceTriangle(expected, t.ViewOffset(), t.View(), nullptr, v, 0, nullptr, colour, st);
      RasterizeMemImgTriangle(t.View(), nullptr, v, 0, nullptr, colour);
      if (reached) {
        if (FlatTriLoopFn fn = SelectFlatTriangleLoop(format, mode, param)) used.insert(fn);
      }
      ASSERT_EQ(FirstDifference(t.Snapshot(), expected), "")
          << "p " << param << " colour " << std::hex << colour << " bright " << st.bright << std::dec << " vertices ("
          << v[0].x << "," << v[0].y << ") (" << v[1].x << "," << v[1].y << ") (" << v[2].x << "," << v[2].y
          << ") on " << dW << "x" << dH << " clip " << st.clip[0] << "," << st.clip[1] << "-" << st.clip[2] << ","
          << st.clip[3];
      ASSERT_TRUE(t.BorderIntact());
    }
  }
  const int m = mode == 1 ? 1 : mode;
  EXPECT_TRUE(used.count(SelectFlatTriangleLoop(format, m, 128))) << "the mode's flat loop never ran";
}

INSTANTIATE_TEST_SUITE_P(AllModes, FlatTriangleDifferential,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0),
                                            ::testing::Values(0, 1, 2, 3, 4, 10, 11), AllSimdLevels()),
                         ModeName);

}  // namespace
