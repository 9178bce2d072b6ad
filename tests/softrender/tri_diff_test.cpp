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
#include "softrender/softrender_fixture.h"
#include "softrender/tri_select.h"

namespace {

constexpr int kParams[] = {0, 1, 127, 128, 254, 255};

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "byte " + std::to_string(i) + " got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

class TriangleDifferential : public ::testing::TestWithParam<std::tuple<int, int, int>> {
 protected:
  void SetUp() override { ResetDrawState(1, 1); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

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
  // Draw state and target contents; fills st.
  void Prepare(SentinelTarget& t, int dW, int dH, int mode, int param, bool white, RefDrawState& st) {
    for (int y = 0; y < dH; ++y) {
      for (int x = 0; x < dW; ++x) t.Set(x, y, rng_());
    }
    st = RefDrawState{};
    st.rampBorder = Range(0, 255);
    st.rampRange = Range(0, 255);
    BuildMemImgBlendRamp(st.rampBorder, st.rampRange);
    const uint32_t bytes[] = {255u, 0u, 128u, 254u, Rand(256)};
    if (white) {
      st.bright = 0xFFFFFFu;
    } else {
      do {
        st.bright = bytes[Rand(5)] | (bytes[Rand(5)] << 8) | (bytes[Rand(5)] << 16);
      } while (st.bright == 0xFFFFFFu);
    }
    if (Rand(2)) {
      st.clip[0] = 0, st.clip[1] = 0, st.clip[2] = dW, st.clip[3] = dH;
    } else {
      st.clip[0] = Range(-2, dW), st.clip[2] = Range(st.clip[0], dW + 2);
      st.clip[1] = Range(-2, dH), st.clip[3] = Range(st.clip[1], dH + 2);
    }
    st.mode = mode;
    st.param = param;
    StoreMemImgClipRect(st.clip);
    StoreMemImgBlend(mode, param);
    StoreMemImgBrightness(st.bright);
  }

  std::mt19937 rng_;
};

TEST_P(TriangleDifferential, TexturedLoopsMatchTheReferenceModel) {
  const auto [format, palette, mode] = GetParam();
  rng_.seed(uint32_t(9100 + 1000 * format + 100 * palette + mode));
  const bool is16 = format == 0;
  std::set<TriLoopFn> used;
  int failures = 0;
  for (int param : kParams) {
    for (int combo = 0; combo < 16; ++combo) {
      const int blend = combo >> 3 & 1, white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
      for (int rep = 0; rep < 12 && failures < 3; ++rep) {
        const int dW = Range(1, 14), dH = Range(1, 12), sW = Range(1, 7), sH = Range(1, 6);
        SentinelTarget t(format, dW, dH, 2);
        RefDrawState st;
        Prepare(t, dW, dH, mode, param, white, st);
        // The source is a view inside a larger image, so that its pitch is not its width.
        OwnedImage outer(format, sW + 3, sH + 2, palette, palette ? 0 : alpha);
        MEMIMG src{};
        MakeMemImgSubView(&src, outer.Img(), 2, 1, sW, sH);
        MemImgBody* body = src.body;
        const uint32_t colourMask = is16 ? 0xFFFFu : 0xFFFFFFFFu;
        if (palette) {
          for (int i = 0; i < 256; ++i) SetPaletteEntry(*outer.Img(), i, rng_() & colourMask);
          body->transValue = Rand(2) ? Range(0, 255) : 256;
        } else {
          body->transValue = rng_() & colourMask;
        }
        for (int y = 0; y < sH; ++y) {
          for (int x = 0; x < sW; ++x) {
            uint32_t v = palette ? (Rand(3) == 0 ? body->transValue & 0xFF : Rand(256)) : rng_() & colourMask;
            if (!palette && !alpha && Rand(4) == 0) v = body->transValue;
            if (!palette && alpha) {
              const uint32_t alphas[] = {0u, 255u, 1u, 128u, Rand(256)};
              const uint32_t a = alphas[Rand(5)];
              v = is16 ? ((a << 16) | (v & 0xFFFFu)) : ((v & 0x00FFFFFFu) | (a << 24));
            }
            WritePixel(src, x, y, v);
          }
        }
        // The blend image covers the source, now and then one column short.
        const int bW = std::max(1, sW + Range(0, 2) - (Rand(10) == 0 ? 1 : 0)), bH = sH + Range(0, 1);
        OwnedImage blendImg(2, bW, bH);
        for (int y = 0; y < bH; ++y) {
          for (int x = 0; x < bW; ++x) blendImg.Set(x, y, Rand(256));
        }
        MemImgVertex v[3];
        Vertices(v, dW, dH, sW, sH);
        const MEMIMG* b = blend ? blendImg.Img() : nullptr;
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
        FreeMemImg(&src);
      }
    }
  }
  TriLoopFn loops[32];
  const int n = GetTriangleModeLoops(format, palette, mode, loops, 32);
  EXPECT_EQ(n, palette ? 8 : 16);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "loop " << i << " never ran";
}

const auto kAllTables = ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1),
                                           ::testing::Values(0, 1, 2, 3, 4, 10, 11));
INSTANTIATE_TEST_SUITE_P(AllTables, TriangleDifferential, kAllTables, [](const auto& info) {
  return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") + (std::get<1>(info.param) ? "Palette" : "Direct") +
         "Mode" + std::to_string(std::get<2>(info.param));
});

using FlatTriangleDifferential = TriangleDifferential;

TEST_P(FlatTriangleDifferential, FlatLoopsMatchTheReferenceModel) {
  const int format = std::get<0>(GetParam()), mode = std::get<2>(GetParam());
  rng_.seed(uint32_t(5150 + 10 * format + mode));
  std::set<FlatTriLoopFn> used;
  for (int param : kParams) {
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
                                            ::testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") + "Mode" +
                                  std::to_string(std::get<2>(info.param));
                         });

}  // namespace
