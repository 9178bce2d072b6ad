// The harness of the differential tests that run one kernel's loop tables at
// every SIMD level: the parameter (format, palette, mode, level), its test names,
// the fixture that forces the level, and one random textured case.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "softrender/diff_random.h"
#include "softrender/simd_levels.h"
#include "softrender/softrender_fixture.h"

// Format (0 5:6:5, 1 32-bit), palette, blend mode, SIMD level.
using TableParam = std::tuple<int, int, int, int>;

// The blend parameters every case runs at.
constexpr int kDiffParams[] = {0, 1, 127, 128, 254, 255};

// Every loop table of both families at every level.
inline auto AllTableParams() {
  return ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1),
                            ::testing::Values(0, 1, 2, 3, 4, 10, 11), AllSimdLevels());
}

inline std::string TableName(const ::testing::TestParamInfo<TableParam>& info) {
  return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") + (std::get<1>(info.param) ? "Palette" : "Direct") +
         "Mode" + std::to_string(std::get<2>(info.param)) + SimdSuffix(std::get<3>(info.param));
}
// For suites that leave the palette at 0.
inline std::string ModeName(const ::testing::TestParamInfo<TableParam>& info) {
  return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") + "Mode" + std::to_string(std::get<2>(info.param)) +
         SimdSuffix(std::get<3>(info.param));
}

class TableDifferential : public ::testing::TestWithParam<TableParam>, protected DiffRandom {
 protected:
  void SetUp() override {
    ResetDrawState(1, 1);
    SKIP_WITHOUT_SIMD_LEVEL(std::get<3>(GetParam()));
  }
  void TearDown() override { SetMemImgSimdLevel(-1); }

  // A dW x dH target with random contents and draw state, a sW x sH source view
  // inside a larger image, and a blend image that mostly covers it; drawn from
  // the random stream in that order.
  struct TexturedCase {
    TexturedCase(TableDifferential& r, int format, int palette, int alpha, int mode, int param, int white, int dW, int dH,
                 int sW, int sH)
        : target(format, dW, dH, 2), outer(format, sW + 3, sH + 2, palette, palette ? 0 : alpha) {
      r.Prepare(target, dW, dH, mode, param, white, st);
      r.FillSource(outer, src, format, palette, alpha, sW, sH);
      int bW, bH;
      r.BlendSize(sW, sH, &bW, &bH);
      blendImg.emplace(2, bW, bH);
      r.FillBlend(*blendImg, bW, bH);
    }
    ~TexturedCase() { FreeMemImg(&src); }
    const MEMIMG* Blend(int on) const { return on ? blendImg->Img() : nullptr; }

    SentinelTarget target;
    RefDrawState st;
    OwnedImage outer;
    MEMIMG src{};
    std::optional<OwnedImage> blendImg;
  };
};
