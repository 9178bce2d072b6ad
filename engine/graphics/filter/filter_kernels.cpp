#include "graphics/filter/filter_kernels.h"

#include "graphics/image/baseimage.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_kernels_internal.h"

namespace {

int gAllocFailures = 0;

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Runs op(srcPixel, dstPixel) over every pixel of the source.
template <class Op>
int EachPixel(const FilterPixels& src, const FilterPixels& dst, Op op) {
  if (!FilterPixelsHold(src, src.width, src.height) || !FilterPixelsHold(dst, src.width, src.height)) return -1;
  for (int y = 0; y < src.height; y++) {
    const uint8_t* s = FilterRow(src, y);
    uint8_t* d = FilterRow(dst, y);
    for (int x = 0; x < src.width; x++, s += 4, d += 4) op(s, d);
  }
  return 0;
}

}  // namespace

bool FilterPixelsHold(const FilterPixels& p, int w, int h) {
  if (w < 0 || h < 0 || p.width < w || p.height < h) return false;
  if (w == 0 || h == 0) return true;
  return p.pixels != nullptr && p.pitch >= static_cast<int64_t>(w) * 4;
}

bool FilterKernelAllocFails() {
  if (gAllocFailures <= 0) return false;
  gAllocFailures--;
  return true;
}

void SetFilterKernelAllocFailures(int n) { gAllocFailures = n; }

FilterPixels FilterPixelsOf(BaseImage* image) {
  return FilterPixels{image->pixels, image->width, image->height, image->pitch};
}

int FilterMonoPixels(const FilterPixels& src, const FilterPixels& dst, const MonoParams& p) {
  const int32_t oR = p.offset[0], oG = p.offset[1], oB = p.offset[2];
  return EachPixel(src, dst, [=](const uint8_t* s, uint8_t* d) {
    const int32_t y = Luma4096(s);
    d[0] = ClampByte((y + oB) >> 12);
    d[1] = ClampByte((y + oG) >> 12);
    d[2] = ClampByte((y + oR) >> 12);
    d[3] = s[3];
  });
}

int FilterBrightClipPixels(const FilterPixels& src, const FilterPixels& dst, const BrightClipParams& p) {
  if (p.compare != kFilterCompareLess && p.compare != kFilterCompareGreater) return -1;
  const bool less = p.compare == kFilterCompareLess;
  const int32_t t = p.threshold4096;
  const bool fill = p.fill != 0;
  const uint8_t* f = p.fillBgra;
  return EachPixel(src, dst, [=](const uint8_t* s, uint8_t* d) {
    const int32_t y = Luma4096(s);
    const bool clipped = less ? y < t : y > t;
    const uint8_t* from = s;
    if (clipped) {
      if (!fill) return;
      from = f;
    }
    d[0] = from[0];
    d[1] = from[1];
    d[2] = from[2];
    d[3] = from[3];
  });
}

int FilterInvertPixels(const FilterPixels& src, const FilterPixels& dst) {
  return EachPixel(src, dst, [](const uint8_t* s, uint8_t* d) {
    d[0] = static_cast<uint8_t>(255 - s[0]);
    d[1] = static_cast<uint8_t>(255 - s[1]);
    d[2] = static_cast<uint8_t>(255 - s[2]);
    d[3] = s[3];
  });
}

int FilterTwoColorPixels(const FilterPixels& src, const FilterPixels& dst, const TwoColorParams& p) {
  const int32_t t = p.threshold4096;
  const uint8_t* c1 = p.bgra1;
  const uint8_t* c2 = p.bgra2;
  return EachPixel(src, dst, [=](const uint8_t* s, uint8_t* d) {
    const uint8_t* c = Luma4096(s) >= t ? c2 : c1;
    d[0] = c[0];
    d[1] = c[1];
    d[2] = c[2];
    d[3] = c[3];
  });
}

int FilterGradientMapPixels(const FilterPixels& src, const FilterPixels& dst, const GradientMapParams& p) {
  const FilterPixels& g = p.gradient;
  if (g.width < 1 || g.height < 1 || !FilterPixelsHold(g, g.width, 1)) return -1;
  uint8_t table[256][4];
  const uint8_t* row = FilterRow(g, 0);
  for (int i = 0; i < 256; i++) {
    const uint8_t* px = row + ((static_cast<int64_t>(i) * g.width) >> 8) * 4;
    uint8_t* e = table[p.reverse ? 255 - i : i];
    for (int k = 0; k < 4; k++) e[k] = px[k];
  }
  return EachPixel(src, dst, [&](const uint8_t* s, uint8_t* d) {
    const uint8_t* e = table[Luma4096(s) >> 12];
    for (int k = 0; k < 4; k++) d[k] = e[k];
  });
}

int FilterPremulAlphaPixels(const FilterPixels& src, const FilterPixels& dst) {
  return EachPixel(src, dst, [](const uint8_t* s, uint8_t* d) {
    const int32_t a = s[3];
    d[0] = static_cast<uint8_t>((a * s[0]) >> 8);
    d[1] = static_cast<uint8_t>((a * s[1]) >> 8);
    d[2] = static_cast<uint8_t>((a * s[2]) >> 8);
    d[3] = s[3];
  });
}

void FilterOutputSize(const FilterParams& p, int w, int h, int* outW, int* outH) {
  if (p.type == GRAPH_FILTER_DOWN_SCALE) {
    const int f = DownScaleFactorOf(p.downScaleFactor);
    *outW = w / f;
    *outH = h / f;
  } else {
    *outW = w;
    *outH = h;
  }
}

int RunFilterKernel(const FilterParams& p, const FilterPixels& src, const FilterPixels& dst) {
  switch (p.type) {
    case GRAPH_FILTER_MONO: return FilterMonoPixels(src, dst, p.mono);
    case GRAPH_FILTER_GAUSS: return FilterGaussPixels(src, dst, p.gauss);
    case GRAPH_FILTER_DOWN_SCALE: return FilterDownScalePixels(src, dst, p.downScaleFactor);
    case GRAPH_FILTER_BRIGHT_CLIP: return FilterBrightClipPixels(src, dst, p.brightClip);
    case GRAPH_FILTER_HSB: return FilterHsbPixels(src, dst, p.hsb);
    case GRAPH_FILTER_INVERT: return FilterInvertPixels(src, dst);
    case GRAPH_FILTER_LEVEL: return FilterLevelPixels(src, dst, p.level);
    case GRAPH_FILTER_TWO_COLOR: return FilterTwoColorPixels(src, dst, p.twoColor);
    case GRAPH_FILTER_GRADIENT_MAP: return FilterGradientMapPixels(src, dst, p.gradientMap);
    case GRAPH_FILTER_PREMUL_ALPHA: return FilterPremulAlphaPixels(src, dst);
    default: return -1;
  }
}

void ResetFilterKernelCaches() {
  ResetGaussWeightCache();
  ResetLevelTableCache();
}
