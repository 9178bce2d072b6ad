#include "graphics/filter/filter_run.h"

#include <climits>

#include "d3d9/display.h"

int32_t FilterShaderHandles[kFilterShaderHandles];
static_assert(kFilterShaderHandles == kFilterShaderHandleCount, "the device's count of filter shader handles");

namespace {

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

int CheckFilterRunArgs(int mode, int type, int srcX1, int srcY1, int srcX2, int srcY2) {
  if (mode != kFilterRunFilter && mode != kFilterRunBlend) return -1;
  const unsigned limit =
      mode == kFilterRunBlend ? static_cast<unsigned>(GRAPH_BLEND_NUM) : static_cast<unsigned>(GRAPH_FILTER_NUM);
  if (static_cast<unsigned>(type) >= limit) return -1;
  if (srcX2 <= srcX1 || srcY2 <= srcY1) return -1;
  return 0;
}

int ClipFilterRunRect(FilterRunRect* r, int srcW, int srcH, int destW, int destH, int downScaleFactor) {
  // 64-bit throughout: a move by -INT_MIN must not overflow.
  int64_t sx1 = r->srcX1, sy1 = r->srcY1, sx2 = r->srcX2, sy2 = r->srcY2;
  int64_t bx = r->blendPosX, by = r->blendPosY, dx = r->destX, dy = r->destY;
  if (sx1 < 0) {
    bx -= sx1;
    dx -= sx1;
    sx1 = 0;
  }
  if (sy1 < 0) {
    by -= sy1;
    dy -= sy1;
    sy1 = 0;
  }
  if (dx < 0) {
    bx -= dx;
    sx1 -= dx;
    dx = 0;
  }
  if (dy < 0) {
    by -= dy;
    sy1 -= dy;
    dy = 0;
  }
  if (sx2 <= sx1 || sy2 <= sy1) return 0;
  if (sx2 > srcW) sx2 = srcW;
  if (sy2 > srcH) sy2 = srcH;
  if (sx1 >= srcW || sy1 >= srcH || sx2 < 1 || sy2 < 1 || dx >= destW || dy >= destH) return 0;
  int64_t w = sx2 - sx1, h = sy2 - sy1;
  if (w < 1 || h < 1) return 0;
  if (downScaleFactor > 0) {
    const int64_t f = downScaleFactor;
    if (w / f + dx > destW) w = (destW - dx) * f;
    if (h / f + dy > destH) h = (destH - dy) * f;
    if (w / f < 1 || h / f < 1) return 0;  // no whole block: nothing to draw
  } else {
    if (w + dx > destW) w = destW - dx;
    if (h + dy > destH) h = destH - dy;
  }
  if (w < 1 || h < 1) return 0;
  r->srcX1 = static_cast<int32_t>(sx1);
  r->srcY1 = static_cast<int32_t>(sy1);
  r->srcX2 = static_cast<int32_t>(sx1 + w);
  r->srcY2 = static_cast<int32_t>(sy1 + h);
  r->blendPosX = Saturate(bx);
  r->blendPosY = Saturate(by);
  r->destX = static_cast<int32_t>(dx);
  r->destY = static_cast<int32_t>(dy);
  return 1;
}

int ReadFilterArgs(int mode, int type, va_list* args, int32_t out[8]) {
  int n = 0;
  if (mode == kFilterRunBlend) {
    n = type == GRAPH_BLEND_RGBA_SELECT_MIX ? 4 : 0;
  } else {
    switch (type) {
      case GRAPH_FILTER_MONO:
        n = 2;
        break;
      case GRAPH_FILTER_GAUSS:
        n = 2;
        break;
      case GRAPH_FILTER_DOWN_SCALE:
        n = 1;
        break;
      case GRAPH_FILTER_BRIGHT_CLIP:
        for (int i = 0; i < 3; i++) out[i] = va_arg(*args, int32_t);
        if (out[2] == 0) return 3;
        out[3] = va_arg(*args, int32_t);
        out[4] = va_arg(*args, int32_t);
        return 5;
      case GRAPH_FILTER_HSB:
        n = 4;
        break;
      case GRAPH_FILTER_LEVEL:
        n = 5;
        break;
      case GRAPH_FILTER_TWO_COLOR:
        n = 5;
        break;
      case GRAPH_FILTER_GRADIENT_MAP:
        n = 2;
        break;
      default:
        n = 0;
        break;
    }
  }
  for (int i = 0; i < n; i++) out[i] = va_arg(*args, int32_t);
  return n;
}

int DecodeFilterArgs(int type, const int32_t* a, int count, FilterColorUnpack unpack, FilterParams* out) {
  static constexpr int kNeed[GRAPH_FILTER_NUM] = {2, 2, 1, 3, 4, 0, 5, 5, 2, 0};
  if (type < 0 || type >= GRAPH_FILTER_NUM || count < kNeed[type]) return -1;
  int r = 0, g = 0, b = 0, r2 = 0, g2 = 0, b2 = 0;
  switch (type) {
    case GRAPH_FILTER_MONO:
      DecodeMonoParams(a[0], a[1], out);
      break;
    case GRAPH_FILTER_GAUSS:
      DecodeGaussParams(a[0], a[1], out);
      break;
    case GRAPH_FILTER_DOWN_SCALE:
      DecodeDownScaleParams(a[0], out);
      break;
    case GRAPH_FILTER_BRIGHT_CLIP:
      if (a[2] != 0) {
        if (count < 5) return -1;
        unpack(static_cast<uint32_t>(a[3]), &r, &g, &b);
      }
      DecodeBrightClipParams(a[0], a[1], a[2], r, g, b, a[2] != 0 ? a[4] : 0, out);
      break;
    case GRAPH_FILTER_HSB:
      DecodeHsbParams(a[0], a[1], a[2], a[3], out);
      break;
    case GRAPH_FILTER_INVERT:
      DecodeInvertParams(out);
      break;
    case GRAPH_FILTER_LEVEL:
      DecodeLevelParams(a[0], a[1], a[2], a[3], a[4], out);
      break;
    case GRAPH_FILTER_TWO_COLOR:
      unpack(static_cast<uint32_t>(a[1]), &r, &g, &b);
      unpack(static_cast<uint32_t>(a[3]), &r2, &g2, &b2);
      DecodeTwoColorParams(a[0], r, g, b, a[2], r2, g2, b2, a[4], out);
      break;
    case GRAPH_FILTER_GRADIENT_MAP:
      DecodeGradientMapParams(a[1], FilterPixels{nullptr, 0, 0, 0}, out);
      break;
    case GRAPH_FILTER_PREMUL_ALPHA:
      DecodePremulAlphaParams(out);
      break;
  }
  return 0;
}

void PlanFilterPasses(int mode, const FilterParams& params, const FilterRunRect& r, int inPlaceOk, int shadersOn,
                      int* passes, int* needsCopy) {
  int n = 1, copy = 0;
  if (mode == kFilterRunFilter) {
    if (params.type == GRAPH_FILTER_GAUSS) {
      n = 2;
      copy = 1;
    } else if (params.type == GRAPH_FILTER_HSB) {
      n = params.hsb.hueMode == 1 ? 1 : 2;
    }
  }
  if (r.srcX1 != r.destX || r.srcY1 != r.destY || !inPlaceOk) copy = 1;
  if (!shadersOn) n = 1;
  *passes = n;
  *needsCopy = copy;
}
