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
#include "softrender/rotate_select.h"
#include "softrender/softrender_fixture.h"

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

class RotateDifferential : public ::testing::TestWithParam<std::tuple<int, int, int>> {
 protected:
  void SetUp() override { ResetDrawState(1, 1); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

  float Angle() {
    const float turns[] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f, 4.712389f, 0.7853982f};
    return Rand(2) ? turns[Rand(6)] : Real(-7.0f, 7.0f);
  }
  float Scale() {
    float s = Rand(3) == 0 ? (Rand(2) ? 1.0f : 2.0f) : Real(0.25f, 4.0f);
    return Rand(4) == 0 ? -s : s;
  }
  // Target contents and draw state; fills st.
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

TEST_P(RotateDifferential, LoopsMatchTheReferenceModel) {
  const auto [format, palette, mode] = GetParam();
  rng_.seed(uint32_t(7300 + 1000 * format + 100 * palette + mode));
  const bool is16 = format == 0;
  std::set<RotateLoopFn> used;
  int failures = 0;
  for (int param : kParams) {
    for (int combo = 0; combo < 16; ++combo) {
      const int blend = combo >> 3 & 1, white = combo >> 2 & 1, alpha = combo >> 1 & 1, trans = combo & 1;
      for (int rep = 0; rep < 10 && failures < 3; ++rep) {
        const int dW = Range(1, 24), dH = Range(1, 20), sW = Range(1, 17), sH = Range(1, 17);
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
        int cx = Range(-8, dW + 8), cy = Range(-8, dH + 8);
        float angle = Angle(), scale = Scale();
        if (Rand(16) == 0) {
          // Far off, tiny: the fixed point wraps.
          cx = Rand(2) ? Range(-2000000000, 2000000000) : Range(8000, 9000);
          scale = Rand(2) ? 1e-4f : -3e-3f;
        }
        const int turn = Rand(5) == 0 ? 1 : 0;
        const MEMIMG* b = blend ? blendImg.Img() : nullptr;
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
        FreeMemImg(&src);
      }
    }
  }
  RotateLoopFn loops[32];
  const int n = GetRotateModeLoops(format, palette, mode, loops, 32);
  EXPECT_EQ(n, palette ? 8 : 16);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used.count(loops[i])) << "loop " << i << " never ran";
}

INSTANTIATE_TEST_SUITE_P(AllTables, RotateDifferential,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1),
                                            ::testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") +
                                  (std::get<1>(info.param) ? "Palette" : "Direct") + "Mode" +
                                  std::to_string(std::get<2>(info.param));
                         });

}  // namespace
