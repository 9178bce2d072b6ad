// BlitMemImg against the slow reference model: every selectable combination of
// modifiers on small images with seeded positions, clips and contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <set>
#include <tuple>

#include "softrender/blit_reference.h"
#include "softrender/blit_select.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr int kParams[] = {0, 1, 2, 127, 128, 129, 254, 255};
constexpr int kRepeats = 16;

struct Combo {
  int format, palette, mode, param, blend, white, alpha, trans, mmx;
};

std::string Describe(const Combo& c) {
  return testing::PrintToString(std::make_tuple(c.format, c.palette, c.mode, c.param, c.blend, c.white, c.alpha,
                                                c.trans, c.mmx)) +
         " (format, palette, mode, param, blend, white, alpha, trans, mmx)";
}

class BlitDifferential : public ::testing::TestWithParam<std::tuple<int, int, int>> {
 protected:
  void SetUp() override { ResetDrawState(1, 1); }
  void TearDown() override { MmxUsable = savedMmx_; }

  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // One draw of the combination; returns false on a mismatch.
  bool RunOne(const Combo& c);

  std::mt19937 rng_;
  std::set<BlitLoopFn> used_;
  int savedMmx_ = MmxUsable;
};

bool BlitDifferential::RunOne(const Combo& c) {
  const bool is16 = c.format == 0;
  const int dW = Range(1, 11), dH = Range(1, 7);
  const int sW = Range(1, 9), sH = Range(1, 6);
  SentinelTarget target(c.format, dW, dH, 2);
  for (int y = 0; y < dH; ++y) {
    for (int x = 0; x < dW; ++x) target.Set(x, y, rng_());
  }

  // The source is a view inside a larger image, so that its pitch is not its width.
  OwnedImage outer(c.format, sW + 3, sH + 2, c.palette, c.palette ? 0 : c.alpha);
  MEMIMG src{};
  MakeMemImgSubView(&src, outer.Img(), 2, 1, sW, sH);
  MemImgBody* body = src.body;
  if (c.palette && c.alpha) body->alphaFlag = 1;  // a palette source never reads it
  const uint32_t colourMask = is16 ? 0xFFFFu : 0xFFFFFFFFu;
  if (c.palette) {
    for (int i = 0; i < 256; ++i) SetPaletteEntry(*outer.Img(), i, rng_() & colourMask);
    body->paletteCount = Range(1, 256);
    const uint32_t choices[] = {uint32_t(Range(0, 255)), 255u, 65535u, 256u};
    body->transValue = choices[Rand(4)];
  } else {
    body->transValue = rng_() & colourMask;
    if (Rand(4) == 0) body->transValue |= 0x10000u << Rand(15);  // a key no pixel can equal
  }
  for (int y = 0; y < sH; ++y) {
    for (int x = 0; x < sW; ++x) {
      uint32_t v;
      if (c.palette) {
        v = Rand(3) == 0 ? (Rand(2) ? 255u : body->transValue & 0xFF) : Rand(256);
      } else {
        v = rng_() & colourMask;
        if (!c.alpha && Rand(4) == 0) v = body->transValue & colourMask;
        if (!is16 && !c.alpha && Rand(8) == 0) v = body->transValue ^ 0x01000000u;
        if (c.alpha) {
          const uint32_t alphas[] = {0u, 255u, 1u, 254u, 128u, Rand(256), Rand(256)};
          const uint32_t a = alphas[Rand(7)];
          v = is16 ? ((rng_() & 0xFF000000u) | (a << 16) | (v & 0xFFFFu)) : ((v & 0x00FFFFFFu) | (a << 24));
        }
      }
      WritePixel(src, x, y, v);
    }
  }

  // Blend image: usually covers the source; now and then one column short.
  const int bW = std::max(1, sW + Range(0, 2) - (Rand(8) == 0 ? 3 : 0)), bH = sH + Range(0, 1);
  OwnedImage blend(2, bW, bH);
  for (int y = 0; y < bH; ++y) {
    for (int x = 0; x < bW; ++x) blend.Set(x, y, Rand(3) == 0 ? (Rand(2) ? 255u : 0u) : Rand(256));
  }
  RefDrawState st{};
  st.rampBorder = Rand(4) == 0 ? 128 : Range(0, 255);
  st.rampRange = Rand(4) == 0 ? 255 : Range(0, 255);
  BuildMemImgBlendRamp(st.rampBorder, st.rampRange);

  const uint32_t top = rng_() & 0xFF000000u;
  if (c.white) {
    st.bright = top | 0xFFFFFFu;
  } else {
    const uint32_t bytes[] = {255u, 0u, 128u, 254u, Rand(256)};
    do {
      st.bright = top | bytes[Rand(5)] | (bytes[Rand(5)] << 8) | (bytes[Rand(5)] << 16);
    } while ((st.bright & 0xFFFFFFu) == 0xFFFFFFu);
  }
  if (Rand(2)) {
    st.clip[0] = 0, st.clip[1] = 0, st.clip[2] = dW, st.clip[3] = dH;
  } else {
    st.clip[0] = Range(0, dW), st.clip[2] = Range(st.clip[0], dW);
    st.clip[1] = Range(0, dH), st.clip[3] = Range(st.clip[1], dH);
  }
  st.mode = c.mode;
  st.param = c.param;
  st.mmx = c.mmx;
  const int x = Range(-sW, dW), y = Range(-sH, dH);

  StoreMemImgClipRect(st.clip);
  StoreMemImgBlend(c.mode, c.param);
  StoreMemImgBrightness(st.bright);
  MmxUsable = c.mmx;

  std::vector<uint8_t> expected = target.Snapshot();
  ReferenceBlit(expected, target.ViewOffset(), target.View(), &src, x, y, c.trans, c.blend ? blend.Img() : nullptr, st);
  BlitMemImg(target.View(), &src, x, y, c.trans, c.blend ? blend.Img() : nullptr);
  const std::vector<uint8_t> got = target.Snapshot();

  // Record the loop when the draw reached it.
  const int x1 = std::max({x, st.clip[0]}), x2 = std::min({x + sW, st.clip[2]});
  const int y1 = std::max({y, st.clip[1]}), y2 = std::min({y + sH, st.clip[3]});
  const bool covered = !c.blend || (x1 - x + (x2 - x1) <= bW && y1 - y + (y2 - y1) <= bH);
  if (x2 > x1 && y2 > y1 && covered) {
    BlitLoopKey key{c.format, c.palette, c.mode, c.param, c.blend, c.white, c.alpha, c.trans, c.mmx};
    if (BlitLoopFn fn = SelectBlitLoop(key)) used_.insert(fn);
  }
  FreeMemImg(&src);

  EXPECT_TRUE(target.BorderIntact()) << Describe(c);
  if (got == expected) return true;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i]) {
      ADD_FAILURE() << Describe(c) << ": byte " << i << " got " << int(got[i]) << " want " << int(expected[i])
                    << "; source " << sW << "x" << sH << " at " << x << "," << y << " on " << dW << "x" << dH
                    << ", clip " << st.clip[0] << "," << st.clip[1] << "-" << st.clip[2] << "," << st.clip[3]
                    << ", bright " << std::hex << st.bright << ", key " << body->transValue << std::dec
                    << ", ramp " << st.rampBorder << "/" << st.rampRange;
      break;
    }
  }
  return false;
}

TEST_P(BlitDifferential, MatchesTheReferenceModel) {
  const auto [format, palette, mode] = GetParam();
  rng_.seed(static_cast<uint32_t>(1000 * format + 100 * palette + mode + 33557799));
  int failures = 0;
  for (int param : kParams) {
    for (int blend = 0; blend < 2; ++blend) {
      for (int white = 0; white < 2; ++white) {
        for (int alpha = 0; alpha < 2; ++alpha) {
          for (int trans = 0; trans < 3; ++trans) {
            for (int mmx = 0; mmx < 2; ++mmx) {
              const Combo c{format, palette, mode, param, blend, white, alpha, trans, mmx};
              for (int rep = 0; rep < kRepeats && failures < 5; ++rep) {
                if (!RunOne(c)) ++failures;
              }
            }
          }
        }
      }
    }
  }
  // Every loop of the mode's table was run.
  BlitLoopFn loops[32];
  const int n = GetBlitModeLoops(format, palette, mode, loops, 32);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used_.count(loops[i])) << "loop " << i << " of the table never ran";
}

INSTANTIATE_TEST_SUITE_P(AllTables, BlitDifferential,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1),
                                            ::testing::Values(0, 1, 2, 3, 4, 10, 11)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Xrgb" : "Rgb565") +
                                  (std::get<1>(info.param) ? "Palette" : "Direct") + "Mode" +
                                  std::to_string(std::get<2>(info.param));
                         });

// Modes that draw nothing leave every byte as it was.
TEST(BlitDifferentialRefused, UnknownModesDrawNothing) {
  ResetDrawState(6, 4);
  for (int format : {0, 1}) {
    SentinelTarget t(format, 6, 4);
    OwnedImage src(format, 3, 3);
    src.Fill(0xFFFFFFFF);
    const std::vector<uint8_t> before = t.Snapshot();
    for (int mode : {5, 6, 7, 8, 9, 12, 13, 255, -1, -12}) {
      StoreMemImgBlend(mode, 200);
      BlitMemImg(t.View(), src.Img(), 1, 1, 0, nullptr);
      EXPECT_EQ(t.Snapshot(), before) << "mode " << mode;
    }
  }
}

}  // namespace
