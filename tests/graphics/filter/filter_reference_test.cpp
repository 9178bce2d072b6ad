// The software filter kernels against slow per-pixel references written from the
// filter rules in 64-bit arithmetic, on random images of odd sizes, with
// parameters that reach every clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_params.h"
#include "graphics/filter/filter_test_image.h"

namespace {

using filtertest::Img;
using I64 = int64_t;

struct Px {
  I64 c[4];  // B, G, R, A
};

Px Read(const Img& im, int x, int y) {
  const uint8_t* p = im.At(x, y);
  return Px{{p[0], p[1], p[2], p[3]}};
}

void Write(Img& im, int x, int y, const Px& v) {
  for (int i = 0; i < 4; i++) {
    if (v.c[i] < 0 || v.c[i] > 255) ADD_FAILURE() << "reference byte out of range: " << v.c[i];
    im.At(x, y)[i] = static_cast<uint8_t>(v.c[i]);
  }
}

I64 Y4096(const Px& p) { return 1224 * p.c[2] + 2404 * p.c[1] + 466 * p.c[0]; }
I64 Clamp(I64 v, I64 lo, I64 hi) { return v < lo ? lo : (v > hi ? hi : v); }
I64 Trunc(double v) { return static_cast<I64>(v); }

// ---- references ----

void RefMono(const MonoParams& p, const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const Px a = Read(s, x, y);
      const I64 l = Y4096(a);
      Write(d, x, y,
            Px{{Clamp((l + p.offset[2]) >> 12, 0, 255), Clamp((l + p.offset[1]) >> 12, 0, 255),
                Clamp((l + p.offset[0]) >> 12, 0, 255), a.c[3]}});
    }
}

// w[i] = exp(-i^2 / (2 power)) normalised by w[0] + 2 (w[1] + ... + w[half - 1]), x 65536.
std::vector<I64> RefGaussWeights(int width, float power) {
  const int half = width / 2;
  std::vector<float> w(half);
  for (int i = 0; i < half; i++) w[i] = std::exp(-static_cast<float>(i * i) / (2.0f * power));
  float side = 0;
  for (int i = 1; i < half; i++) side += w[i];
  const float total = w[0] + 2.0f * side;
  std::vector<I64> W(half);
  for (int i = 0; i < half; i++) W[i] = Trunc(static_cast<double>(w[i] / total * 65536.0f));
  return W;
}

// One literal pass: out(i) from the line get(j), j clamped to the line's ends.
I64 GaussTap(const std::vector<I64>& W, int i, int n, const std::function<I64(int)>& get) {
  auto p = [&](int j) { return get(j < 0 ? 0 : (j >= n ? n - 1 : j)); };
  I64 side = 0;
  for (size_t k = 1; k < W.size(); k++) {
    const int k2 = static_cast<int>(2 * k);
    side += W[k] * (p(i - k2 + 1) + p(i - k2) + p(i + k2 - 1) + p(i + k2));
  }
  return ((side >> 1) + W[0] * p(i)) >> 16;
}

void RefGauss(const GaussParams& p, const Img& s, Img& d) {
  if (!(p.power >= 1e-7f)) {
    for (int y = 0; y < s.h; y++)
      for (int x = 0; x < s.w; x++) Write(d, x, y, Read(s, x, y));
    return;
  }
  const std::vector<I64> W = RefGaussWeights(p.kernelWidth, p.power);
  std::vector<Px> tmp(static_cast<size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++)
      for (int c = 0; c < 4; c++)
        tmp[y * s.w + x].c[c] = GaussTap(W, x, s.w, [&](int j) { return Read(s, j, y).c[c]; });
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      Px o;
      for (int c = 0; c < 4; c++) o.c[c] = GaussTap(W, y, s.h, [&](int j) { return tmp[j * s.w + x].c[c]; });
      Write(d, x, y, o);
    }
}

void RefDownScale(int f, const Img& s, Img& d) {
  const int shift = f == 2 ? 2 : (f == 4 ? 4 : 6);
  for (int oy = 0; oy < s.h / f; oy++)
    for (int ox = 0; ox < s.w / f; ox++) {
      Px o{{0, 0, 0, 0}};
      for (int y = 0; y < f; y++)
        for (int x = 0; x < f; x++)
          for (int c = 0; c < 4; c++) o.c[c] += Read(s, ox * f + x, oy * f + y).c[c];
      for (int c = 0; c < 4; c++) o.c[c] >>= shift;
      Write(d, ox, oy, o);
    }
}

void RefBrightClip(const BrightClipParams& p, const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const Px a = Read(s, x, y);
      const bool clipped = p.compare == 2 ? Y4096(a) < p.threshold4096 : Y4096(a) > p.threshold4096;
      if (!clipped) {
        Write(d, x, y, a);
      } else if (p.fill) {
        Write(d, x, y, Px{{p.fillBgra[0], p.fillBgra[1], p.fillBgra[2], p.fillBgra[3]}});
      }
    }
}

void RefHsb(const HsbParams& p, const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const Px a = Read(s, x, y);
      I64 R = a.c[2], G = a.c[1], B = a.c[0];
      // 1. brightness
      const I64 Br = p.bright256;
      for (I64* c : {&R, &G, &B}) *c = Br <= 0 ? (*c * (Br + 256)) >> 8 : *c + (((255 - *c) * Br) >> 8);
      // 2. HSL
      const I64 mx = std::max({R, G, B}), mn = std::min({R, G, B});
      const I64 L = (mx + mn) >> 1;
      I64 H = 0, S = 0;
      if (mx != mn) {
        const I64 dd = mx - mn;
        S = (dd * 256) / (L > 128 ? 512 - mx - mn : mx + mn);
        const I64 rc = ((mx - R) * 256) / dd, gc = ((mx - G) * 256) / dd, bc = ((mx - B) * 256) / dd;
        H = R == mx ? bc - gc : (G == mx ? rc - bc + 512 : gc - rc + 1024);
        if (H < 0) H += 1536;
      }
      // 3. hue
      if (p.hueMode == 1) {
        H = p.hue1536;
        if (H > 1535) H -= 1536;
      } else {
        H += p.hue1536;
        while (H < 0) H += 1536;
        while (H > 1535) H -= 1536;
      }
      // 4. saturation
      S = std::min<I64>(((p.saturation256 + 256) * S) >> 8, 256);
      // 5. pure hue
      const I64 f = H & 255;
      I64 c[3];
      const I64 sector = H >> 8;
      const I64 table[6][3] = {{255, f, 0},       {255 - f, 255, 0}, {0, 255, f},
                               {0, 255 - f, 255}, {f, 0, 255},       {255, 0, 255 - f}};
      for (int i = 0; i < 3; i++) c[i] = table[sector][i];
      // 6. toward grey, 7. lightness
      const I64 k = 256 - S;
      for (I64& v : c) {
        v = v + (((128 - v) * k) >> 8);
        v = L <= 128 ? (2 * L * v) >> 8 : v + (((255 - v) * (L - 128) * 2) >> 8);
      }
      Write(d, x, y, Px{{c[2], c[1], c[0], a.c[3]}});
    }
}

void RefInvert(const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const Px a = Read(s, x, y);
      Write(d, x, y, Px{{255 - a.c[0], 255 - a.c[1], 255 - a.c[2], a.c[3]}});
    }
}

void RefLevel(const LevelParams& p, const Img& s, Img& d) {
  I64 table[256];
  for (int i = 0; i < 256; i++)
    table[i] = std::min<I64>(Trunc(std::pow(static_cast<float>(i) / 255.0f, 1.0f / p.gamma) * 255.0f), 255);
  const I64 m = p.min255, r = p.range255, om = p.outMin255, orng = p.outRange255;
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      Px o = Read(s, x, y);
      for (int c = 0; c < 3; c++) {
        I64 v;
        if (r == 0) {
          v = o.c[c] <= m ? table[0] : table[255];  // a step at the minimum
        } else {
          const I64 xx = ((o.c[c] - m) * 256) / r;
          v = xx < 0 ? table[0] : (xx > 255 ? table[255] : table[xx]);
        }
        o.c[c] = (v * orng + om * 256) >> 8;
      }
      Write(d, x, y, o);
    }
}

void RefTwoColor(const TwoColorParams& p, const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const uint8_t* c = Y4096(Read(s, x, y)) >= p.threshold4096 ? p.bgra2 : p.bgra1;
      Write(d, x, y, Px{{c[0], c[1], c[2], c[3]}});
    }
}

void RefGradientMap(const GradientMapParams& p, const Img& s, Img& d) {
  const FilterPixels& g = p.gradient;
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      I64 i = Y4096(Read(s, x, y)) >> 12;
      if (p.reverse) i = 255 - i;  // entry 255 - i holds pixel i
      const uint8_t* px = g.pixels + ((i * g.width) >> 8) * 4;
      Write(d, x, y, Px{{px[0], px[1], px[2], px[3]}});
    }
}

void RefPremul(const Img& s, Img& d) {
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const Px a = Read(s, x, y);
      Write(d, x, y, Px{{(a.c[3] * a.c[0]) >> 8, (a.c[3] * a.c[1]) >> 8, (a.c[3] * a.c[2]) >> 8, a.c[3]}});
    }
}

// Returns what the kernel must return.
int Ref(const FilterParams& p, const Img& s, Img& d) {
  switch (p.type) {
    case GRAPH_FILTER_MONO:
      RefMono(p.mono, s, d);
      return 0;
    case GRAPH_FILTER_GAUSS:
      RefGauss(p.gauss, s, d);
      return 0;
    case GRAPH_FILTER_DOWN_SCALE:
      RefDownScale(p.downScaleFactor, s, d);
      return 0;
    case GRAPH_FILTER_BRIGHT_CLIP:
      if (p.brightClip.compare != 2 && p.brightClip.compare != 5) return -1;
      RefBrightClip(p.brightClip, s, d);
      return 0;
    case GRAPH_FILTER_HSB:
      RefHsb(p.hsb, s, d);
      return 0;
    case GRAPH_FILTER_INVERT:
      RefInvert(s, d);
      return 0;
    case GRAPH_FILTER_LEVEL:
      RefLevel(p.level, s, d);
      return 0;
    case GRAPH_FILTER_TWO_COLOR:
      RefTwoColor(p.twoColor, s, d);
      return 0;
    case GRAPH_FILTER_GRADIENT_MAP:
      RefGradientMap(p.gradientMap, s, d);
      return 0;
    case GRAPH_FILTER_PREMUL_ALPHA:
      RefPremul(s, d);
      return 0;
  }
  return -1;
}

// ---- parameter sets reaching every clamp ----

struct Case {
  std::string name;
  FilterParams params;
};

std::vector<Case> AllCases(Img& gradient) {
  std::vector<Case> out;
  auto add = [&](const std::string& name, const std::function<void(FilterParams*)>& decode) {
    FilterParams p{};
    decode(&p);
    out.push_back(Case{name, p});
  };
  const int mono[][2] = {{0, 0}, {255, 255}, {-255, -255}, {1, -1}, {600, -600}, {128, -40}, {-90, 200}};
  for (auto& m : mono)
    add("mono " + std::to_string(m[0]) + "," + std::to_string(m[1]),
        [&](FilterParams* p) { DecodeMonoParams(m[0], m[1], p); });
  for (int width : {0, 8, 9, 16, 17, 40})
    for (int power : {-100, 0, 1, 50, 100, 1000, 100000})
      add("gauss " + std::to_string(width) + "," + std::to_string(power),
          [&](FilterParams* p) { DecodeGaussParams(width, power, p); });
  for (int f : {-1, 2, 3, 4, 5, 9})
    add("down-scale " + std::to_string(f), [&](FilterParams* p) { DecodeDownScaleParams(f, p); });
  for (int cmp : {2, 5, 0, 3})
    for (int t : {-10, 0, 100, 255, 300})
      for (int fill : {0, 1}) {
        const std::string n =
            "bright clip " + std::to_string(cmp) + "," + std::to_string(t) + "," + std::to_string(fill);
        add(n, [&](FilterParams* p) { DecodeBrightClipParams(cmp, t, fill, 10, 200, 30, 128, p); });
        if (fill)
          add(n + " alpha 999", [&](FilterParams* p) { DecodeBrightClipParams(cmp, t, 1, 255, 0, 300, 999, p); });
      }
  for (int mode : {0, 1, 2})
    for (int hue : {-400, -360, -30, 0, 45, 180, 360, 400})
      for (int sat : {-300, -255, -100, 0, 100, 255, 300})
        for (int bright : {-1000, -255, -60, 0, 60, 255, 1000})
          add("hsb " + std::to_string(mode) + "," + std::to_string(hue) + "," + std::to_string(sat) + "," +
                  std::to_string(bright),
              [&](FilterParams* p) { DecodeHsbParams(mode, hue, sat, bright, p); });
  add("invert", [](FilterParams* p) { DecodeInvertParams(p); });
  const int in[][2] = {{0, 255}, {50, 200}, {200, 50}, {100, 100}, {-20, 300}, {255, 255}, {0, 0}};
  const int outs[][2] = {{0, 255}, {30, 220}, {220, 30}, {-5, 400}, {77, 77}};
  for (auto& i : in)
    for (int gamma : {-100, 0, 1, 50, 100, 250, 1000})
      for (auto& o : outs)
        add("level " + std::to_string(i[0]) + "," + std::to_string(i[1]) + "," + std::to_string(gamma) + "," +
                std::to_string(o[0]) + "," + std::to_string(o[1]),
            [&](FilterParams* p) { DecodeLevelParams(i[0], i[1], gamma, o[0], o[1], p); });
  for (int t : {-5, 0, 1, 128, 255, 256, 1000000})
    add("two colour " + std::to_string(t),
        [&](FilterParams* p) { DecodeTwoColorParams(t, 255, 0, 10, 255, 0, 128, 255, -20, p); });
  for (int rev : {0, 1, 5})
    add("gradient map " + std::to_string(rev),
        [&](FilterParams* p) { DecodeGradientMapParams(rev, gradient.View(), p); });
  add("premultiplied alpha", [](FilterParams* p) { DecodePremulAlphaParams(p); });
  return out;
}

TEST(FilterKernelReference, EveryTypeMatchesItsReferenceOnRandomImages) {
  // The caches are not reset between calls: each call must see its own weights and table.
  ResetFilterKernelCaches();
  std::mt19937 rng(20261212);
  const int sizes[][2] = {{1, 1}, {7, 5}, {33, 3}, {17, 17}};
  for (const int gw : {1, 3, 256, 300}) {
    Img gradient(gw, 2);
    gradient.Random(rng);
    for (const Case& c : AllCases(gradient)) {
      if (gw > 1 && c.params.type != GRAPH_FILTER_GRADIENT_MAP) continue;
      for (auto& sz : sizes) {
        Img src(sz[0], sz[1]);
        src.Random(rng);
        int ow = 0, oh = 0;
        FilterOutputSize(c.params, sz[0], sz[1], &ow, &oh);
        Img dst(ow, oh), ref(ow, oh);
        dst.Random(rng);  // the bright clip keeps what it does not write
        ref = dst;
        const Img before = src;
        const int want = Ref(c.params, src, ref);
        ASSERT_EQ(RunFilterKernel(c.params, src.View(), dst.View()), want) << c.name;
        ASSERT_TRUE(dst == ref) << c.name << " on " << sz[0] << " x " << sz[1];
        ASSERT_TRUE(dst.canvas.BordersIntact()) << c.name;
        ASSERT_TRUE(src == before) << c.name;
      }
    }
  }
}

}  // namespace
