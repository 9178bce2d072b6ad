// Software blend types: worked values and a per-pixel reference on random images.
#include "graphics/filter/blendtype_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/filter/filter_test_image.h"

namespace {

using filtertest::Argb;
using filtertest::Img;
using I64 = int64_t;

BlendParams Params(int type, int ratio, std::vector<int> sel = {0, 1, 2, 3}) {
  BlendParams p{};
  DecodeBlendParams(type, ratio, sel.data(), &p);
  return p;
}

// One-pixel images: blend pixel b over source pixel s.
uint32_t BlendOne(int type, int ratio, uint32_t s, uint32_t b, std::vector<int> sel = {0, 1, 2, 3}) {
  Img src(1, 1), bl(1, 1), dst(1, 1);
  src.Set(0, 0, s);
  bl.Set(0, 0, b);
  dst.Set(0, 0, 0x5A5A5A5A);
  EXPECT_EQ(RunBlendKernel(Params(type, ratio, sel), src.View(), bl.View(), dst.View()), 0);
  return dst.Get(0, 0);
}

// ---- reference, straight from the blend rules ----

I64 Top(int type, I64 s, I64 b) {
  switch (type) {
    case 0: return b;
    case 2: return (b * s) >> 8;
    case 3: return std::max<I64>(s - b, 0);
    case 4: return std::min<I64>(s + b, 255);
    case 5: return 255 - (((255 - b) * (255 - s)) >> 8);
    case 6: return s < 128 ? (2 * b * s) >> 8 : std::min<I64>(((((256 - s) * b + 256 * s) * 2) >> 8) - 255, 255);
    case 7: return b == 255 ? 255 : std::min<I64>((s * 256) / (255 - b), 255);
    case 8: return std::max<I64>(((s - 255) * 256) / (b + 1) + 255, 0);
    case 9: return std::min(s, b);
    case 10: return std::max(s, b);
    case 11: {
      const float e = b < 128 ? 2.0f * (1.0f - b / 255.0f) : 0.5f / (b / 255.0f);
      return std::clamp<I64>(static_cast<I64>(std::pow(s / 255.0f, e) * 255.0f), 0, 255);
    }
    case 12: return b < 128 ? (2 * b * s) >> 8 : std::min<I64>(((((256 - s) * b + 256 * s) * 2) >> 8) - 255, 255);
    case 13: return std::min<I64>((((128 - s) * b + 128 * s) * 2) >> 8, 255);
  }
  return -1;
}

// Output bytes B, G, R, A of one pixel.
void RefPixel(const BlendParams& p, const uint8_t* s, const uint8_t* b, I64 out[4]) {
  const I64 r = p.ratio256, sa = s[3], ba = b[3];
  if (p.type == 1) {
    const int byteOf[4] = {2, 1, 0, 3};  // R, G, B, A in a BGRA pixel
    for (int ch = 0; ch < 4; ch++) {
      const int sel = p.select[ch];
      out[byteOf[ch]] = sel < 0 || sel > 7 ? 0 : (sel < 4 ? s[byteOf[sel]] : b[byteOf[sel - 4]]);
    }
  } else if (p.type <= 13) {
    const I64 k = ba * r;
    for (int c = 0; c < 3; c++) out[c] = (s[c] * 65536 + (Top(p.type, s[c], b[c]) - s[c]) * k) >> 16;
    out[3] = sa;
  } else if (p.type == 14) {
    const I64 A = (ba * r) >> 8, D = sa * (256 - A) + 256 * A;
    for (int c = 0; c < 3; c++) out[c] = D == 0 ? 0 : (s[c] * sa * (256 - A) + b[c] * A * 256) / D;
    out[3] = D >> 8;
  } else if (p.type == 15) {
    const I64 A = (ba * r) >> 8, E = (sa * (256 - A) + 256 * A) >> 8;
    for (int c = 0; c < 3; c++) out[c] = E == 0 ? 0 : std::min<I64>((s[c] * sa + b[c] * A) / E, 255);
    out[3] = E;
  } else {
    for (int c = 0; c < 3; c++) out[c] = s[c];
    out[3] = (sa * 65536 + (((ba * sa) >> 8) - sa) * r * 255) >> 16;
  }
}

TEST(BlendTypeReference, EveryTypeMatchesItsReferenceOnRandomImages) {
  std::mt19937 rng(7319);
  const std::vector<std::vector<int>> selectors = {
      {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 0, 0, 3}, {0, 0, 0, 7}, {2, 1, 0, 7}, {5, 5, 5, 3}, {6, 4, 1, 3},
      {-1, 8, 2, 100}, {7, 7, 7, -5}};
  const int sizes[][2] = {{1, 1}, {7, 5}, {33, 3}};
  for (int type = 0; type < GRAPH_BLEND_NUM; type++)
    for (int ratio : {-5, 0, 1, 128, 254, 255, 300})
      for (size_t si = 0; si < (type == 1 ? selectors.size() : 1); si++)
        for (auto& sz : sizes) {
          const BlendParams p = Params(type, ratio, selectors[si]);
          Img src(sz[0], sz[1]), bl(sz[0], sz[1]), dst(sz[0], sz[1]), ref(sz[0], sz[1]);
          src.Random(rng);
          bl.Random(rng);
          dst.Random(rng);
          for (int y = 0; y < sz[1]; y++)
            for (int x = 0; x < sz[0]; x++) {
              I64 o[4];
              RefPixel(p, src.At(x, y), bl.At(x, y), o);
              for (int c = 0; c < 4; c++) {
                ASSERT_TRUE(o[c] >= 0 && o[c] <= 255) << "type " << type << " byte " << o[c];
                ref.At(x, y)[c] = static_cast<uint8_t>(o[c]);
              }
            }
          const Img srcBefore = src, blBefore = bl;
          ASSERT_EQ(RunBlendKernel(p, src.View(), bl.View(), dst.View()), 0);
          ASSERT_TRUE(dst == ref) << "type " << type << " ratio " << ratio << " selectors " << si << " on "
                                  << sz[0] << " x " << sz[1];
          ASSERT_TRUE(src == srcBefore && bl == blBefore);
        }
}

TEST(BlendType, RatioZeroLeavesTheSourceForEveryBasicType) {
  // Opaque, half and clear source pixels under an opaque blend graph.
  const uint32_t sources[] = {Argb(255, 10, 128, 250), Argb(100, 200, 0, 77), Argb(0, 40, 50, 60)};
  for (int type = 0; type < GRAPH_BLEND_NUM; type++) {
    if (type == GRAPH_BLEND_RGBA_SELECT_MIX) continue;
    for (uint32_t s : sources) {
      const bool clear = (s >> 24) == 0;
      // Types 14 and 15 write nothing where the source is clear: the new destination's zero.
      const uint32_t want = clear && (type == 14 || type == 15) ? 0u : s;
      EXPECT_EQ(BlendOne(type, 0, s, Argb(255, 255, 255, 255)), want) << "type " << type << " source " << std::hex << s;
    }
  }
}

TEST(BlendType, WorkedValuesAtFullRatioOverOpaqueBlend) {
  struct Row {
    int type;
    int s, b;   // one channel of source and blend (all three colour channels)
    int want;   // s + (top - s) x 65280 / 65536
  };
  const Row rows[] = {
      {GRAPH_BLEND_NORMAL, 0, 255, 254},     // one step short of the blend value
      {GRAPH_BLEND_NORMAL, 255, 0, 0},
      {GRAPH_BLEND_NORMAL, 100, 200, 199},
      {GRAPH_BLEND_DODGE, 10, 255, 254},     // top 255
      {GRAPH_BLEND_BURN, 200, 0, 0},         // top 0 for s below 255
      {GRAPH_BLEND_BURN, 255, 0, 255},       // and 255 for 255
      {GRAPH_BLEND_MULTIPLE, 255, 255, 254},  // top 254
      {GRAPH_BLEND_DIFFERENCE, 50, 80, 0},
      {GRAPH_BLEND_ADD, 200, 100, 254},
      {GRAPH_BLEND_SCREEN, 0, 0, 0},          // top 255 - (255 x 255 >> 8) = 1
      {GRAPH_BLEND_OVERLAY, 255, 255, 255},   // top 256 capped at 255
      {GRAPH_BLEND_HARDLIGHT, 100, 200, 187},  // top ((156 x 200 + 25600) 2 >> 8) - 255 = 188
      {GRAPH_BLEND_SOFTLIGHT, 0, 100, 0},
      {GRAPH_BLEND_SOFTLIGHT, 255, 100, 255},
      {GRAPH_BLEND_SOFTLIGHT, 128, 64, 90},   // top trunc((128 / 255)^1.498 x 255) = 90
      {GRAPH_BLEND_EXCLUSION, 255, 255, 1},   // top (-127 x 255 + 32640) 2 >> 8 = 1
  };
  for (const Row& r : rows) {
    const uint32_t s = Argb(77, r.s, r.s, r.s), b = Argb(255, r.b, r.b, r.b);
    EXPECT_EQ(BlendOne(r.type, 255, s, b), Argb(77, r.want, r.want, r.want)) << "type " << r.type << " s " << r.s;
  }
}

TEST(BlendType, AlphaChannelTypes) {
  struct Row {
    int type, ratio;
    uint32_t s, b, want;
  };
  const Row rows[] = {
      // A clear source takes the blend pixel whole (A = 255).
      {14, 255, Argb(0, 9, 9, 9), Argb(255, 10, 20, 30), Argb(255, 10, 20, 30)},
      {15, 255, Argb(0, 9, 9, 9), Argb(255, 10, 20, 30), Argb(255, 10, 20, 30)},
      // Both clear: nothing written, zero.
      {14, 255, Argb(0, 9, 9, 9), Argb(0, 10, 20, 30), 0},
      {15, 128, Argb(0, 9, 9, 9), Argb(0, 10, 20, 30), 0},
      // Half over opaque: A = 128, D = 255 x 128 + 32768.
      {14, 255, Argb(255, 200, 100, 0), Argb(128, 0, 100, 200), Argb(255, 99, 100, 100)},
      // Add: E = 255, channels (s 255 + b 128) / 255 capped.
      {15, 255, Argb(255, 200, 100, 0), Argb(128, 255, 100, 200), Argb(255, 255, 150, 100)},
      // Alpha only: (255 x 65536 + (127 - 255) x 256 x 255) >> 16 = 127.
      {16, 255, Argb(255, 1, 2, 3), Argb(128, 50, 60, 70), Argb(127, 1, 2, 3)},
      {16, 0, Argb(90, 1, 2, 3), Argb(0, 50, 60, 70), Argb(90, 1, 2, 3)},
  };
  for (const Row& r : rows)
    EXPECT_EQ(BlendOne(r.type, r.ratio, r.s, r.b), r.want) << "type " << r.type << std::hex << " source " << r.s;
}

TEST(BlendType, ChannelSelection) {
  const uint32_t s = Argb(0x44, 0x11, 0x22, 0x33), b = Argb(0x88, 0x55, 0x66, 0x77);
  struct Row {
    std::vector<int> sel;
    uint32_t want;
  };
  const Row rows[] = {
      {{0, 1, 2, 3}, s},
      {{4, 5, 6, 7}, b},
      {{0, 0, 0, 3}, Argb(0x44, 0x11, 0x11, 0x11)},  // red as grey
      {{0, 0, 0, 7}, Argb(0x88, 0x11, 0x11, 0x11)},
      {{6, 1, 4, 3}, Argb(0x44, 0x77, 0x22, 0x55)},
      {{-1, 8, 2, 7}, Argb(0x88, 0, 0, 0x33)},        // outside 0..7: zero
  };
  for (const Row& r : rows)
    for (int ratio : {0, 255})  // the ratio plays no part
      EXPECT_EQ(BlendOne(GRAPH_BLEND_RGBA_SELECT_MIX, ratio, s, b, r.sel), r.want) << r.sel[0] << r.sel[1] << r.sel[2]
                                                                                   << r.sel[3];
}

TEST(BlendType, BadTypeOrImagesFailWithTheDestinationUntouched) {
  Img src(4, 3), bl(4, 3), dst(4, 3), small(3, 3);
  std::mt19937 rng(5);
  src.Random(rng);
  bl.Random(rng);
  dst.Random(rng);
  const Img before = dst;
  FilterPixels none{nullptr, 4, 3, 16};
  EXPECT_EQ(RunBlendKernel(Params(-1, 255), src.View(), bl.View(), dst.View()), -1);
  EXPECT_EQ(RunBlendKernel(Params(17, 255), src.View(), bl.View(), dst.View()), -1);
  EXPECT_EQ(BlendBasicPixels(src.View(), bl.View(), dst.View(), Params(1, 255)), -1);
  EXPECT_EQ(RunBlendKernel(Params(0, 255), src.View(), small.View(), dst.View()), -1);
  EXPECT_EQ(RunBlendKernel(Params(0, 255), src.View(), bl.View(), small.View()), -1);
  EXPECT_EQ(RunBlendKernel(Params(1, 255), src.View(), none, dst.View()), -1);
  EXPECT_TRUE(dst == before);
}

}  // namespace
