// The SIMD levels the differential tests run at: scalar always, the vector levels
// where the processor has them (a test of a missing level skips and says so).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "softrender/simd_hooks.h"

inline auto AllSimdLevels() { return ::testing::Values(kSimdScalar, kSimdSse2, kSimdAvx2); }

// Forces the level for the current test; false when the processor lacks it.
inline bool ForceSimdLevel(int level) { return SetMemImgSimdLevel(level) == level; }

inline std::string SimdSuffix(int level) {
  return level == kSimdAvx2 ? "Avx2" : level == kSimdSse2 ? "Sse2" : "Scalar";
}

#define SKIP_WITHOUT_SIMD_LEVEL(level)                                                                  \
  do {                                                                                                  \
    if (!ForceSimdLevel(level)) GTEST_SKIP() << "this processor has no " << SimdLevelName(level) << " level"; \
  } while (0)
