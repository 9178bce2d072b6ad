// Random cases shared by the differential tests of the textured kernels: draws,
// a random target with its draw state, and a random source view with a blend
// image. The draws come in a fixed order, so a seed gives the same cases.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "softrender/blit_reference.h"
#include "softrender/softrender_fixture.h"

class DiffRandom {
 protected:
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint32_t Rand(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

  static std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
      if (got[i] != want[i]) {
        return "byte " + std::to_string(i) + " got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
      }
    }
    return got.size() == want.size() ? "" : "sizes differ";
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

  // Makes src a sW x sH view at (2, 1) of outer, so that its pitch is not its
  // width, and fills it: palette indices or colours, the transparent value now
  // and then, alphas at their edges.
  void FillSource(OwnedImage& outer, MEMIMG& src, int format, int palette, int alpha, int sW, int sH) {
    const bool is16 = format == 0;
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
  }

  // The blend image's size: it covers the source, now and then one column short.
  void BlendSize(int sW, int sH, int* bW, int* bH) {
    *bW = std::max(1, sW + Range(0, 2) - (Rand(10) == 0 ? 1 : 0));
    *bH = sH + Range(0, 1);
  }
  void FillBlend(OwnedImage& b, int bW, int bH) {
    for (int y = 0; y < bH; ++y) {
      for (int x = 0; x < bW; ++x) b.Set(x, y, Rand(256));
    }
  }

  std::mt19937 rng_;
};
