// The word-parallel pixel rules against their one-byte forms, for every input.
#include <gtest/gtest.h>

#include "softrender/pixelrules.h"

namespace {

using namespace pxrule;

TEST(PixelRules, OneFactorWeighingOnTwoLanesIsExact) {
  for (uint32_t f = 0; f < 256; ++f) {
    for (uint32_t d = 0; d < 256; ++d) {
      for (uint32_t y = 0; y < 256; ++y) {
        const uint32_t want = Weigh(d, y, f, 1);
        const uint32_t rb = Weigh1RB(d | (y << 16) | 0xFF00FF00u, y | (d << 16), f);
        const uint32_t g = Weigh1G(0xFFFF00FFu | (d << 8), (y << 8) | 0xFF0000FFu, f);
        ASSERT_EQ(rb, want | (Weigh(y, d, f, 1) << 16)) << d << " " << y << " " << f;
        ASSERT_EQ(g, want << 8) << d << " " << y << " " << f;
      }
    }
  }
}

TEST(PixelRules, SaturatingBytesInEveryLane) {
  for (uint32_t s = 0; s < 256; ++s) {
    for (uint32_t d = 0; d < 256; ++d) {
      const uint32_t add = s + d > 255 ? 255 : s + d, sub = d > s ? d - s : 0;
      const int lane = int((s * 7 + d) % 8);
      // Neighbouring lanes hold values that would carry or borrow into this one.
      const uint64_t noiseS = 0xFF01FF01FF01FF01ull & ~(0xFFull << (8 * lane));
      const uint64_t noiseD = 0x80FF80FF80FF80FFull & ~(0xFFull << (8 * lane));
      const uint64_t S = noiseS | (uint64_t(s) << (8 * lane)), D = noiseD | (uint64_t(d) << (8 * lane));
      ASSERT_EQ((SatAddBytes(S, D) >> (8 * lane)) & 0xFF, add) << s << " " << d;
      ASSERT_EQ((SatSubBytes(S, D) >> (8 * lane)) & 0xFF, sub) << s << " " << d;
      const uint64_t H = HalvePair(S, D);
      if (lane != 3 && lane != 7) {
        ASSERT_EQ((H >> (8 * lane)) & 0xFF, s / 2 + d / 2) << s << " " << d;
      } else {
        ASSERT_EQ((H >> (8 * lane)) & 0xFF, 0u);  // top bytes end 0
      }
    }
  }
}

}  // namespace
