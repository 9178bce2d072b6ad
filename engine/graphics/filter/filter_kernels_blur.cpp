// The Gauss blur (two separable passes through a work image) and the down-scale.
#include <cstring>

#include "core/base.h"
#include "core/memory.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_kernels_internal.h"

namespace {

// The last weights computed, for their width and power.
struct GaussCache {
  int width;
  float power;
  float w[16];
};
GaussCache gGauss = {0, 0.0f, {}};

// Refreshes the cache unless power and width are those of the last computation.
void UpdateGaussWeights(int width, float power) {
  if (!(power - gGauss.power > 0.0002f || gGauss.power - power > 0.0002f || width != gGauss.width)) return;
  const int half = width / 2;
  float w[16] = {};
  for (int i = 0; i < half; i++) w[i] = ExpF(-static_cast<float>(i * i) / (2.0f * power));
  float side = 0.0f;
  for (int i = 1; i < half; i++) side += w[i];
  const float total = w[0] + 2.0f * side;
  for (int i = 0; i < half; i++) gGauss.w[i] = w[i] / total;
  gGauss.width = width;
  gGauss.power = power;
}

// One pass along rows (step 4 bytes, count width) or columns (step pitch, count height).
void BlurLine(const uint8_t* in, intptr_t step, int count, uint8_t* out, intptr_t outStep, const int32_t* W,
              int half) {
  for (int i = 0; i < count; i++) {
    for (int c = 0; c < 4; c++) {
      int32_t side = 0;
      for (int k = 1; k < half; k++) {
        int j[4] = {i - 2 * k + 1, i - 2 * k, i + 2 * k - 1, i + 2 * k};
        int32_t sum = 0;
        for (int n = 0; n < 4; n++) {
          const int at = j[n] < 0 ? 0 : (j[n] >= count ? count - 1 : j[n]);
          sum += in[at * step + c];
        }
        side += W[k] * sum;
      }
      out[i * outStep + c] = static_cast<uint8_t>(((side >> 1) + W[0] * in[i * step + c]) >> 16);
    }
  }
}

}  // namespace

void ResetGaussWeightCache() { gGauss = GaussCache{0, 0.0f, {}}; }

int GetGaussWeights(int kernelWidth, float power, int32_t weights[16]) {
  std::memset(weights, 0, 16 * sizeof(int32_t));
  if (!(power >= 1e-7f)) return -1;
  UpdateGaussWeights(kernelWidth, power);
  for (int i = 0; i < 16; i++) weights[i] = FloatToInt(gGauss.w[i] * 65536.0f);
  return 0;
}

int GetGaussWeightsF(int kernelWidth, float power, float weights[16]) {
  std::memset(weights, 0, 16 * sizeof(float));
  if (!(power >= 1e-7f)) return -1;
  UpdateGaussWeights(kernelWidth, power);
  for (int i = 0; i < 16; i++) weights[i] = i < kernelWidth / 2 ? gGauss.w[i] : 0.0f;
  return 0;
}

int FilterGaussPixels(const FilterPixels& src, const FilterPixels& dst, const GaussParams& p) {
  const int w = src.width, h = src.height;
  if (!FilterPixelsHold(src, w, h) || !FilterPixelsHold(dst, w, h)) return -1;
  if (p.kernelWidth != 8 && p.kernelWidth != 16 && p.kernelWidth != 32) return -1;
  if (!(p.power >= 1e-7f)) {
    for (int y = 0; y < h; y++) std::memmove(FilterRow(dst, y), FilterRow(src, y), static_cast<size_t>(w) * 4);
    return 0;
  }
  if (w == 0 || h == 0) return 0;
  int32_t W[16];
  GetGaussWeights(p.kernelWidth, p.power, W);
  const int half = p.kernelWidth / 2;

  if (FilterKernelAllocFails()) return -1;
  const intptr_t tmpPitch = static_cast<intptr_t>(w) * 4;
  uint8_t* tmp = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(tmpPitch) * h, __FILE__, __LINE__));
  if (!tmp) return -1;
  for (int y = 0; y < h; y++) BlurLine(FilterRow(src, y), 4, w, tmp + y * tmpPitch, 4, W, half);
  for (int x = 0; x < w; x++) BlurLine(tmp + x * 4, tmpPitch, h, dst.pixels + x * 4, dst.pitch, W, half);
  TrackedFree(tmp);
  return 0;
}

int FilterDownScalePixels(const FilterPixels& src, const FilterPixels& dst, int factor) {
  if (factor != 2 && factor != 4 && factor != 8) return -1;
  const int shift = factor == 2 ? 2 : (factor == 4 ? 4 : 6);
  const int ow = src.width / factor, oh = src.height / factor;
  if (!FilterPixelsHold(src, src.width, src.height) || !FilterPixelsHold(dst, ow, oh)) return -1;
  for (int oy = 0; oy < oh; oy++) {
    uint8_t* d = FilterRow(dst, oy);
    for (int ox = 0; ox < ow; ox++, d += 4) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (int by = 0; by < factor; by++) {
        const uint8_t* s = FilterRow(src, oy * factor + by) + static_cast<intptr_t>(ox) * factor * 4;
        for (int bx = 0; bx < factor; bx++, s += 4)
          for (int c = 0; c < 4; c++) sum[c] += s[c];
      }
      for (int c = 0; c < 4; c++) d[c] = static_cast<uint8_t>(sum[c] >> shift);
    }
  }
  return 0;
}
