// Software blend types: the blend graph's pixels laid over the source's.
#include "core/base.h"
#include "graphics/filter/blendtype_kernels.h"
#include "graphics/filter/filter_kernels_internal.h"

namespace {

using TopFn = int32_t (*)(int32_t s, int32_t b);

int32_t Min255(int32_t v) { return v > 255 ? 255 : v; }

int32_t TopNormal(int32_t, int32_t b) { return b; }
int32_t TopMultiple(int32_t s, int32_t b) { return (b * s) >> 8; }
int32_t TopDifference(int32_t s, int32_t b) { return s - b > 0 ? s - b : 0; }
int32_t TopAdd(int32_t s, int32_t b) { return Min255(s + b); }
int32_t TopScreen(int32_t s, int32_t b) { return 255 - (((255 - b) * (255 - s)) >> 8); }
int32_t Light(int32_t s, int32_t b, bool low) {
  return low ? (2 * b * s) >> 8 : Min255(((((256 - s) * b + 256 * s) * 2) >> 8) - 255);
}
int32_t TopOverlay(int32_t s, int32_t b) { return Light(s, b, s < 128); }
int32_t TopDodge(int32_t s, int32_t b) {
  if (b == 255) return 255;
  const int64_t v = (static_cast<int64_t>(s) * 256) / (255 - b);
  return v > 255 ? 255 : static_cast<int32_t>(v);
}
int32_t TopBurn(int32_t s, int32_t b) {
  const int32_t v = ((s - 255) * 256) / (b + 1) + 255;
  return v > 0 ? v : 0;
}
int32_t TopDarken(int32_t s, int32_t b) { return s < b ? s : b; }
int32_t TopLighten(int32_t s, int32_t b) { return s > b ? s : b; }
int32_t TopSoftLight(int32_t s, int32_t b) {
  const float e = b < 128 ? 2.0f * (1.0f - static_cast<float>(b) / 255.0f) : 0.5f / (static_cast<float>(b) / 255.0f);
  const int32_t v = FloatToInt(PowF(static_cast<float>(s) / 255.0f, e) * 255.0f);
  return v < 0 ? 0 : Min255(v);
}
int32_t TopHardLight(int32_t s, int32_t b) { return Light(s, b, b < 128); }
int32_t TopExclusion(int32_t s, int32_t b) { return Min255((((128 - s) * b + 128 * s) * 2) >> 8); }

TopFn TopOf(int type) {
  switch (type) {
    case GRAPH_BLEND_NORMAL: return TopNormal;
    case GRAPH_BLEND_MULTIPLE: return TopMultiple;
    case GRAPH_BLEND_DIFFERENCE: return TopDifference;
    case GRAPH_BLEND_ADD: return TopAdd;
    case GRAPH_BLEND_SCREEN: return TopScreen;
    case GRAPH_BLEND_OVERLAY: return TopOverlay;
    case GRAPH_BLEND_DODGE: return TopDodge;
    case GRAPH_BLEND_BURN: return TopBurn;
    case GRAPH_BLEND_DARKEN: return TopDarken;
    case GRAPH_BLEND_LIGHTEN: return TopLighten;
    case GRAPH_BLEND_SOFTLIGHT: return TopSoftLight;
    case GRAPH_BLEND_HARDLIGHT: return TopHardLight;
    case GRAPH_BLEND_EXCLUSION: return TopExclusion;
    default: return nullptr;
  }
}

bool Hold3(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst) {
  return FilterPixelsHold(src, src.width, src.height) && FilterPixelsHold(blend, src.width, src.height) &&
         FilterPixelsHold(dst, src.width, src.height);
}

template <class Op>
void EachPixel3(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst, Op op) {
  for (int y = 0; y < src.height; y++) {
    const uint8_t* s = FilterRow(src, y);
    const uint8_t* b = FilterRow(blend, y);
    uint8_t* d = FilterRow(dst, y);
    for (int x = 0; x < src.width; x++, s += 4, b += 4, d += 4) op(s, b, d);
  }
}

}  // namespace

int BlendBasicPixels(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst,
                     const BlendParams& p) {
  if (p.type < 0 || p.type >= GRAPH_BLEND_NUM || p.type == GRAPH_BLEND_RGBA_SELECT_MIX) return -1;
  if (!Hold3(src, blend, dst)) return -1;
  const int32_t r = p.ratio256;
  if (const TopFn top = TopOf(p.type)) {
    EachPixel3(src, blend, dst, [=](const uint8_t* s, const uint8_t* b, uint8_t* d) {
      const int32_t k = b[3] * r;
      for (int c = 0; c < 3; c++) d[c] = static_cast<uint8_t>((s[c] * 65536 + (top(s[c], b[c]) - s[c]) * k) >> 16);
      d[3] = s[3];
    });
  } else if (p.type == GRAPH_BLEND_NORMAL_ALPHACH) {
    EachPixel3(src, blend, dst, [=](const uint8_t* s, const uint8_t* b, uint8_t* d) {
      const int32_t a = (b[3] * r) >> 8, sa = s[3];
      const int32_t den = sa * (256 - a) + 256 * a;
      if (den == 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        return;
      }
      for (int c = 0; c < 3; c++) d[c] = static_cast<uint8_t>((s[c] * sa * (256 - a) + b[c] * a * 256) / den);
      d[3] = static_cast<uint8_t>(den >> 8);
    });
  } else if (p.type == GRAPH_BLEND_ADD_ALPHACH) {
    EachPixel3(src, blend, dst, [=](const uint8_t* s, const uint8_t* b, uint8_t* d) {
      const int32_t a = (b[3] * r) >> 8, sa = s[3];
      const int32_t e = (sa * (256 - a) + 256 * a) >> 8;
      if (e == 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        return;
      }
      for (int c = 0; c < 3; c++) d[c] = static_cast<uint8_t>(Min255((s[c] * sa + b[c] * a) / e));
      d[3] = static_cast<uint8_t>(e);
    });
  } else {  // multiple, alpha only
    EachPixel3(src, blend, dst, [=](const uint8_t* s, const uint8_t* b, uint8_t* d) {
      const int32_t sa = s[3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = static_cast<uint8_t>((sa * 65536 + (((b[3] * sa) >> 8) - sa) * r * 255) >> 16);
    });
  }
  return 0;
}

int BlendRgbaMixPixels(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst,
                       const BlendParams& p) {
  if (!Hold3(src, blend, dst)) return -1;
  // Byte offsets of R, G, B, A in a BGRA pixel; output bytes in memory order B, G, R, A.
  static constexpr int kByteOf[4] = {2, 1, 0, 3};
  int from[4];  // per output byte: 0..3 source byte, 4..7 blend byte, -1 zero
  for (int ch = 0; ch < 4; ch++) {
    const int sel = p.select[ch];
    from[kByteOf[ch]] = sel < 0 || sel > 7 ? -1 : (sel & 4) + kByteOf[sel & 3];
  }
  EachPixel3(src, blend, dst, [&](const uint8_t* s, const uint8_t* b, uint8_t* d) {
    uint8_t out[4];
    for (int i = 0; i < 4; i++) out[i] = from[i] < 0 ? 0 : (from[i] < 4 ? s[from[i]] : b[from[i] - 4]);
    for (int i = 0; i < 4; i++) d[i] = out[i];
  });
  return 0;
}

int RunBlendKernel(const BlendParams& p, const FilterPixels& src, const FilterPixels& blend,
                   const FilterPixels& dst) {
  if (p.type == GRAPH_BLEND_RGBA_SELECT_MIX) return BlendRgbaMixPixels(src, blend, dst, p);
  return BlendBasicPixels(src, blend, dst, p);
}
