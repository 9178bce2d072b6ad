// RotateBlitMemImg against the reference model: every loop of both families on
// random angles (none, quarter and half turns, others), scales 0.25..4 and
// negative, sources of 1..17 pixels, boxes partly clipped, far-off centres with
// tiny scales, and the mirrored path against the triangle reference, with
// sentinel borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "softrender/blit_reference.h"
#include "softrender/diff_fixture.h"
#include "softrender/rotate_select.h"

namespace {

class RotateDifferential : public TableDifferential {
 protected:
  float Angle() {
    const float turns[] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f, 4.712389f, 0.7853982f};
    return Rand(2) ? turns[Rand(6)] : Real(-7.0f, 7.0f);
  }
  float Scale() {
    float s = Rand(3) == 0 ? (Rand(2) ? 1.0f : 2.0f) : Real(0.25f, 4.0f);
    return Rand(4) == 0 ? -s : s;
  }
};

TEST_P(RotateDifferential, LoopsMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  rng_.seed(uint32_t(7300 + 1000 * format + 100 * palette + mode));
  std::set<RotateLoopFn> used;
  int failures = 0;
  for (int param : kDiffParams) {
    for (int combo = 0; combo < 16; ++combo) {
      const int blend = combo >> 3 & 1, white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
      for (int rep = 0; rep < 10 && failures < 3; ++rep) {
        // Now and then a wide target and source: spans of whole vector registers and tails.
        const bool wide = Rand(4) == 0;
        const int dW = wide ? Range(24, 70) : Range(1, 24), dH = Range(1, 20);
        const int sW = wide ? Range(17, 60) : Range(1, 17), sH = Range(1, 17);
        TexturedCase tc(*this, format, palette, alpha, mode, param, white, dW, dH, sW, sH);
        SentinelTarget& t = tc.target;
        const RefDrawState& st = tc.st;
        MEMIMG& src = tc.src;
        int cx = Range(-8, dW + 8), cy = Range(-8, dH + 8);
        float angle = Angle(), scale = Scale();
        if (Rand(16) == 0) {
          // Far off, tiny: the fixed point wraps.
          cx = Rand(2) ? Range(-2000000000, 2000000000) : Range(8000, 9000);
          scale = Rand(2) ? 1e-4f : -3e-3f;
        }
        const int turn = Rand(5) == 0 ? 1 : 0;
        const MEMIMG* b = tc.Blend(blend);
        std::vector<uint8_t> expected = t.Snapshot();
        const bool reached =
            ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), &src, cx, cy, angle, scale, trans, turn, b, st);
        RotateBlitMemImg(t.View(), &src, cx, cy, angle, scale, trans, turn, b);
        const LoopKey key{format, palette, mode, param, blend, white, alpha, trans, 0};
        if (reached && !turn) {
          if (RotateLoopFn fn = SelectRotateLoop(key)) used.insert(fn);
        }
        const std::string diff = FirstDifference(t.Snapshot(), expected);
        EXPECT_TRUE(t.BorderIntact());
        if (!diff.empty()) {
          ++failures;
          ADD_FAILURE() << diff << "; p " << param << " blend " << blend << " white " << white << " alpha " << alpha
                        << " trans " << trans << " turn " << turn << "; centre " << cx << "," << cy << " angle "
                        << angle << " scale " << scale << " on " << dW << "x" << dH << " source " << sW << "x" << sH
                        << " clip " << st.clip[0] << "," << st.clip[1] << "-" << st.clip[2] << "," << st.clip[3];
        }
      }
    }
  }
  RotateLoopFn loops[32];
  const int n = GetRotateModeLoops(format, palette, mode, loops, 32);
  EXPECT_EQ(n, palette ? 8 : 16);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "loop " << i << " never ran";
}

// Long spans: unturned walks read their texels straight from one source row
// (unscaled: the row itself), half turns and scales step along it backwards or
// in jumps, and turned walks gather across rows. Wide sources give spans of whole
// registers, tails and more than one gathered chunk.
TEST_P(RotateDifferential, LongWalksMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  rng_.seed(uint32_t(9100 + 1000 * format + 100 * palette + mode));
  const struct {
    float angle, scale;
  } walks[] = {{0.0f, 1.0f},       {0.0f, 2.0f}, {0.0f, 0.5f},  {3.1415927f, 1.0f},
               {0.0f, -1.0f},      {0.3f, 1.5f}, {-2.2f, 1.0f}, {1.2f, 0.7f}};
  int failures = 0;
  for (const auto& wk : walks) {
    for (int param : kDiffParams) {
      for (int combo = 0; combo < 16 && failures < 3; ++combo) {
        const int blend = combo >> 3 & 1, white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
        const bool turned = wk.angle != 0.0f && wk.angle != 3.1415927f;
        const int dW = Range(1, 300), dH = Range(1, 12), sW = Range(1, 290), sH = Range(1, turned ? 40 : 9);
        TexturedCase tc(*this, format, palette, alpha, mode, param, white, dW, dH, sW, sH);
        SentinelTarget& t = tc.target;
        const int cx = Range(-8, dW + 8), cy = Range(-4, dH + 4);
        const MEMIMG* b = tc.Blend(blend);
        std::vector<uint8_t> expected = t.Snapshot();
        ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), &tc.src, cx, cy, wk.angle, wk.scale, trans, 0, b, tc.st);
        RotateBlitMemImg(t.View(), &tc.src, cx, cy, wk.angle, wk.scale, trans, 0, b);
        const std::string diff = FirstDifference(t.Snapshot(), expected);
        EXPECT_TRUE(t.BorderIntact());
        if (!diff.empty()) {
          ++failures;
          ADD_FAILURE() << diff << "; p " << param << " blend " << blend << " white " << white << " alpha " << alpha
                        << " trans " << trans << "; centre " << cx << "," << cy << " angle " << wk.angle << " scale "
                        << wk.scale << " on " << dW << "x" << dH << " source " << sW << "x" << sH;
        }
      }
    }
  }
}

// Faint adds: alphas and colours so small that whole registers add nothing, on
// targets whose top bytes are now 0 and now not (the add clears a top byte).
TEST_P(RotateDifferential, FaintAddsMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  if (palette || mode != 2) GTEST_SKIP() << "mode 2 of a direct source only";
  rng_.seed(uint32_t(9700 + 1000 * format));
  const struct {
    float angle, scale;
  } walks[] = {{0.0f, 1.0f}, {0.0f, 2.5f}, {0.6f, 1.3f}, {-2.0f, 1.0f}};
  int failures = 0;
  for (const auto& wk : walks) {
    for (int param : {1, 40, 254, 255}) {
      for (int combo = 0; combo < 8 && failures < 3; ++combo) {
        const int white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
        const int dW = Range(8, 90), dH = Range(1, 10), sW = Range(8, 80), sH = Range(1, 12);
        TexturedCase tc(*this, format, 0, alpha, mode, param, white, dW, dH, sW, sH);
        SentinelTarget& t = tc.target;
        if (Rand(2)) {
          for (int y = 0; y < dH; ++y) {
            for (int x = 0; x < dW; ++x) t.Set(x, y, t.Get(x, y) & 0x00FFFFFFu);
          }
        }
        for (int y = 0; y < sH; ++y) {
          for (int x = 0; x < sW; ++x) {
            const uint32_t a = Rand(4) == 0 ? Rand(256) : Rand(3);
            const uint32_t c = Rand(8) == 0 ? rng_() : rng_() & (format ? 0x00030303u : 0x0841u);
            WritePixel(tc.src, x, y, format ? (c & 0x00FFFFFFu) | (alpha ? a << 24 : 0) : (c & 0xFFFFu) | (a << 16));
          }
        }
        const int cx = Range(0, dW), cy = Range(0, dH);
        std::vector<uint8_t> expected = t.Snapshot();
        ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), &tc.src, cx, cy, wk.angle, wk.scale, trans, 0,
                            nullptr, tc.st);
        RotateBlitMemImg(t.View(), &tc.src, cx, cy, wk.angle, wk.scale, trans, 0, nullptr);
        const std::string diff = FirstDifference(t.Snapshot(), expected);
        EXPECT_TRUE(t.BorderIntact());
        if (!diff.empty()) {
          ++failures;
          ADD_FAILURE() << diff << "; p " << param << " white " << white << " alpha " << alpha << " trans " << trans
                        << "; angle " << wk.angle << " scale " << wk.scale;
        }
      }
    }
  }
}

// Enlarged alpha sources with clear margins (alpha 0) of random width on each
// side, none, or nothing but margin, some with a round glow inside: with trans on
// a turned walk reads only the box of the other texels and an unturned one only
// each row's extent; both match the reference at every level.
TEST_P(RotateDifferential, ClearMarginsOfEnlargedSourcesMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  if (palette) GTEST_SKIP() << "an alpha channel needs a direct source";
  rng_.seed(uint32_t(9900 + 1000 * format + mode));
  int failures = 0;
  for (int param : kDiffParams) {
    for (int rep = 0; rep < 12 && failures < 3; ++rep) {
      const int white = Rand(2), trans = rep % 4 == 3 ? 0 : 1;
      const int dW = Range(20, 90), dH = Range(10, 40), sW = Range(3, 40), sH = Range(3, 30);
      TexturedCase tc(*this, format, 0, 1, mode, param, white, dW, dH, sW, sH);
      SentinelTarget& t = tc.target;
      // Margins: left, top, right, bottom; rep 5 leaves no texel with alpha.
      const int m[4] = {Rand(3) ? Range(0, sW / 2) : 0, Rand(3) ? Range(0, sH / 2) : 0, Rand(3) ? Range(0, sW / 2) : 0,
                        Rand(3) ? Range(0, sH / 2) : 0};
      // Now and then a round glow inside the margins, its rows of different extents.
      const bool round = Rand(2);
      const float ex = (sW - m[0] - m[2]) / 2.0f, ey = (sH - m[1] - m[3]) / 2.0f;
      auto outside = [&](int x, int y) {
        const float dx = (x + 0.5f - m[0] - ex) / ex, dy = (y + 0.5f - m[1] - ey) / ey;
        return round && dx * dx + dy * dy > 1.0f;
      };
      for (int y = 0; y < sH; ++y) {
        for (int x = 0; x < sW; ++x) {
          const bool clear = rep == 5 || x < m[0] || y < m[1] || x >= sW - m[2] || y >= sH - m[3] || outside(x, y);
          const uint32_t a = clear ? 0 : Rand(3) ? 255 : Rand(256);
          const uint32_t c = rng_();
          WritePixel(tc.src, x, y, format ? (c & 0x00FFFFFFu) | a << 24 : (c & 0xFFFFu) | a << 16);
        }
      }
      const int turn = Rand(3);
      const float angle = turn == 0 ? 0.0f : turn == 1 ? Real(-3.0f, 3.0f) : 0.7853982f;
      const float scale = Rand(4) ? Real(1.05f, 3.5f) : -2.0f;
      const int cx = Range(0, dW), cy = Range(0, dH);
      std::vector<uint8_t> expected = t.Snapshot();
      ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), &tc.src, cx, cy, angle, scale, trans, 0, nullptr, tc.st);
      RotateBlitMemImg(t.View(), &tc.src, cx, cy, angle, scale, trans, 0, nullptr);
      const std::string diff = FirstDifference(t.Snapshot(), expected);
      EXPECT_TRUE(t.BorderIntact());
      if (!diff.empty()) {
        ++failures;
        ADD_FAILURE() << diff << "; p " << param << " white " << white << " trans " << trans << " margins " << m[0]
                      << "," << m[1] << "," << m[2] << "," << m[3] << "; angle " << angle << " scale " << scale
                      << " source " << sW << "x" << sH;
      }
    }
  }
}

// Rows whose positions cross 2^31 wrap and test their pixels one by one, as do
// sources wider than 8192 pixels, whose limit can let a wrapped negative
// position in; both match the reference at every level.
using RotateEdgeRows = RotateDifferential;

TEST_P(RotateEdgeRows, WrappingRowsAndWideSourcesMatchTheReferenceModel) {
  const auto [format, palette, mode, level] = GetParam();
  (void)palette, (void)level;
  rng_.seed(uint32_t(8800 + 1000 * format + mode));
  struct Case {
    int sW, sH, cx, cy;
    float angle, scale;
  };
  const Case cases[] = {
      {8200, 3, 30, 6, 0.0f, 1.0f},        {8200, 3, 4100, 6, 0.002f, 1.0f}, {9000, 5, -4480, 8, 3.1415927f, 1.0f},
      {16383, 2, 8180, 4, -0.001f, 1.0f},  {12, 9, 20, 10, 0.3f, 1e-4f},     {7, 5, 1999999, -8, 1.1f, -3e-3f},
      // The widest source: a position a texel or more left of it passes the test.
      {16383, 2, 8211, 4, 0.0f, 1.0f},     {16383, 3, 8215, 6, 0.01f, 1.0f},
  };
  for (const Case& k : cases) {
    for (int trans = 0; trans < 2; ++trans) {
      const int dW = 48, dH = 14;
      SentinelTarget t(format, dW, dH, 2);
      RefDrawState st;
      Prepare(t, dW, dH, mode, mode == 0 ? 0 : 200, true, st);
      OwnedImage outer(format, k.sW + 3, k.sH + 2, 0, 1);
      MEMIMG src{};
      FillSource(outer, src, format, 0, 1, k.sW, k.sH);
      std::vector<uint8_t> expected = t.Snapshot();
      ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), &src, k.cx, k.cy, k.angle, k.scale, trans, 0, nullptr, st);
      RotateBlitMemImg(t.View(), &src, k.cx, k.cy, k.angle, k.scale, trans, 0, nullptr);
      EXPECT_EQ(FirstDifference(t.Snapshot(), expected), "")
          << "source " << k.sW << "x" << k.sH << " centre " << k.cx << "," << k.cy << " angle " << k.angle << " trans "
          << trans;
      EXPECT_TRUE(t.BorderIntact());
      FreeMemImg(&src);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTables, RotateDifferential, AllTableParams(), TableName);

INSTANTIATE_TEST_SUITE_P(Modes, RotateEdgeRows,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0), ::testing::Values(0, 1, 2),
                                            AllSimdLevels()),
                         ModeName);

}  // namespace
