// BlitMemImg and StretchBlitMemImg against the slow reference model: every
// selectable combination of modifiers on small images with seeded positions,
// rectangles, clips and contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <set>
#include <tuple>

#include "softrender/blit_reference.h"
#include "softrender/blit_select.h"
#include "softrender/diff_fixture.h"
#include "softrender/simd_levels.h"
#include "softrender/softrender_fixture.h"
#include "softrender/stretch_select.h"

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

// One extent of a stretched rectangle: the source's own, smaller, larger, any, or now and then 0.
int StretchExtent(std::mt19937& rng, int source) {
  auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (range(0, 8)) {
    case 0: case 1: return source;
    case 2: case 3: return range(1, source);
    case 4: case 5: return range(source, 3 * source + 2);
    case 6: case 7: return range(1, 3 * source + 2);
    default: return 0;
  }
}

class KernelDifferential : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {
 protected:
  void SetUp() override {
    ResetDrawState(1, 1);
    SKIP_WITHOUT_SIMD_LEVEL(std::get<3>(GetParam()));
  }
  void TearDown() override {
    MmxUsable = savedMmx_;
    SetMemImgSimdLevel(-1);
  }

  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // One draw of the combination through BlitMemImg or StretchBlitMemImg; returns
  // false on a mismatch.
  bool RunOne(const Combo& c, bool stretch);
  // Every combination of the table in GetParam(), then every loop of the table was run.
  void RunTable(bool stretch);

  std::mt19937 rng_;
  std::set<BlitLoopFn> used_;
  std::set<StretchLoopFn> usedStretch_;
  int savedMmx_ = MmxUsable;
};

bool KernelDifferential::RunOne(const Combo& c, bool stretch) {
  const bool is16 = c.format == 0;
  // Now and then rows wide enough for whole vector registers and their tails.
  const bool wide = Rand(4) == 0;
  const int dW = wide ? Range(17, 45) : stretch ? Range(1, 16) : Range(1, 11), dH = stretch ? Range(1, 10) : Range(1, 7);
  const int sW = wide ? Range(9, 41) : Range(1, 9), sH = Range(1, 6);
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
  int rect[4];
  const int x = Range(-sW, dW), y = Range(-sH, dH);
  if (stretch) {
    // Up, down, 1:1, mirrored on either axis, placed across the clip.
    const int w = StretchExtent(rng_, sW), h = StretchExtent(rng_, sH);
    const int x1 = Range(-w, dW), y1 = Range(-h, dH);
    const bool mirrorX = Rand(2), mirrorY = Rand(2);
    rect[0] = mirrorX ? x1 + w : x1, rect[2] = mirrorX ? x1 : x1 + w;
    rect[1] = mirrorY ? y1 + h : y1, rect[3] = mirrorY ? y1 : y1 + h;
  }

  StoreMemImgClipRect(st.clip);
  StoreMemImgBlend(c.mode, c.param);
  StoreMemImgBrightness(st.bright);
  MmxUsable = c.mmx;

  const MEMIMG* blendImg = c.blend ? blend.Img() : nullptr;
  const LoopKey key{c.format, c.palette, c.mode, c.param, c.blend, c.white, c.alpha, c.trans, c.mmx};
  std::vector<uint8_t> expected = target.Snapshot();
  if (stretch) {
    // Record the loop when the draw reached it.
    if (ReferenceStretchBlit(expected, target.ViewOffset(), target.View(), &src, rect, c.trans, blendImg, st)) {
      if (StretchLoopFn fn = SelectStretchLoop(key)) usedStretch_.insert(fn);
    }
    StretchBlitMemImg(target.View(), &src, rect, c.trans, blendImg);
  } else {
    ReferenceBlit(expected, target.ViewOffset(), target.View(), &src, x, y, c.trans, blendImg, st);
    BlitMemImg(target.View(), &src, x, y, c.trans, blendImg);
    // Record the loop when the draw reached it.
    const int x1 = std::max({x, st.clip[0]}), x2 = std::min({x + sW, st.clip[2]});
    const int y1 = std::max({y, st.clip[1]}), y2 = std::min({y + sH, st.clip[3]});
    const bool covered = !c.blend || (x1 - x + (x2 - x1) <= bW && y1 - y + (y2 - y1) <= bH);
    if (x2 > x1 && y2 > y1 && covered) {
      if (BlitLoopFn fn = SelectBlitLoop(key)) used_.insert(fn);
    }
  }
  const std::vector<uint8_t> got = target.Snapshot();
  FreeMemImg(&src);

  EXPECT_TRUE(target.BorderIntact()) << Describe(c);
  if (got == expected) return true;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i]) {
      ADD_FAILURE() << (stretch ? "stretch " : "blit ") << Describe(c) << ": byte " << i << " got " << int(got[i])
                    << " want " << int(expected[i]) << "; source " << sW << "x" << sH << " at "
                    << (stretch ? testing::PrintToString(std::vector<int>(rect, rect + 4))
                                : std::to_string(x) + "," + std::to_string(y))
                    << " on " << dW << "x" << dH
                    << ", clip " << st.clip[0] << "," << st.clip[1] << "-" << st.clip[2] << "," << st.clip[3]
                    << ", bright " << std::hex << st.bright << ", key " << body->transValue << std::dec
                    << ", ramp " << st.rampBorder << "/" << st.rampRange;
      break;
    }
  }
  return false;
}

void KernelDifferential::RunTable(bool stretch) {
  const auto [format, palette, mode, level] = GetParam();
  (void)level;
  rng_.seed(static_cast<uint32_t>(1000 * format + 100 * palette + mode + (stretch ? 77001 : 33557799)));
  int failures = 0;
  for (int param : kParams) {
    for (int blend = 0; blend < 2; ++blend) {
      for (int white = 0; white < 2; ++white) {
        for (int alpha = 0; alpha < 2; ++alpha) {
          for (int trans = 0; trans < 3; ++trans) {
            for (int mmx = 0; mmx < 2; ++mmx) {
              const Combo c{format, palette, mode, param, blend, white, alpha, trans, mmx};
              for (int rep = 0; rep < kRepeats && failures < 5; ++rep) {
                if (!RunOne(c, stretch)) ++failures;
              }
            }
          }
        }
      }
    }
  }
  // Every loop of the mode's table was run.
  if (stretch) {
    StretchLoopFn loops[32];
    const int n = GetStretchModeLoops(format, palette, mode, loops, 32);
    EXPECT_GT(n, 0);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(usedStretch_.count(loops[i])) << "loop " << i << " of the table never ran";
  } else {
    BlitLoopFn loops[32];
    const int n = GetBlitModeLoops(format, palette, mode, loops, 32);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(used_.count(loops[i])) << "loop " << i << " of the table never ran";
  }
}

using BlitDifferential = KernelDifferential;
using StretchDifferential = KernelDifferential;

TEST_P(BlitDifferential, MatchesTheReferenceModel) { RunTable(false); }
TEST_P(StretchDifferential, MatchesTheReferenceModel) { RunTable(true); }

INSTANTIATE_TEST_SUITE_P(AllTables, BlitDifferential, AllTableParams(), TableName);
INSTANTIATE_TEST_SUITE_P(AllTables, StretchDifferential, AllTableParams(), TableName);

// Modes that draw nothing leave every byte as it was.
TEST(BlitDifferentialRefused, UnknownModesDrawNothing) {
  ResetDrawState(6, 4);
  const int rects[][4] = {{1, 1, 4, 4}, {1, 1, 6, 4}, {4, 1, 1, 4}};
  for (int format : {0, 1}) {
    SentinelTarget t(format, 6, 4);
    OwnedImage src(format, 3, 3);
    src.Fill(0xFFFFFFFF);
    const std::vector<uint8_t> before = t.Snapshot();
    for (int mode : {5, 6, 7, 8, 9, 12, 13, 255, -1, -12}) {
      StoreMemImgBlend(mode, 200);
      BlitMemImg(t.View(), src.Img(), 1, 1, 0, nullptr);
      EXPECT_EQ(t.Snapshot(), before) << "mode " << mode;
      for (const auto& r : rects) {
        StretchBlitMemImg(t.View(), src.Img(), r, 0, nullptr);
        EXPECT_EQ(t.Snapshot(), before) << "stretch, mode " << mode;
      }
    }
  }
}

}  // namespace
