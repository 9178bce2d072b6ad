// PaintMemImgRect: one colour into a rectangle under the draw state, one loop per
// destination format and blend mode.
#include "softrender/flat_ops.h"

#include <utility>

#include "softrender/fill_select.h"
#include "softrender/simd.h"
#include "softrender/softrender.h"

namespace {

using namespace flatrule;

template <int Fam, int Mode>
struct FillLoop {
  static void Run(const FillCtx& c) {
    constexpr int bpp = Fam == 32 ? 4 : 2;
    uint8_t* row = c.dst;
    if constexpr (Mode == 0 || Mode == 1 || Mode == 2) {
      if (c.simd) {
        for (int y = 0; y < c.h; ++y, row += c.pitch) {
          if constexpr (Fam == 32) {
            if constexpr (Mode == 0) c.simd->fill(row, c.w, c.px.f.c);
            else if constexpr (Mode == 1) c.simd->fillLerp(row, c.w, c.px.f.c, c.px.f.p);
            else c.simd->fillAdd(row, c.w, c.px.f.s);
          } else {
            if constexpr (Mode == 0) c.simd->fill16(row, c.w, c.px.f.c);
            else if constexpr (Mode == 1) c.simd->fillLerp16(row, c.w, c.px.f.c, c.px.f.p);
            else c.simd->fillAdd16(row, c.w, c.px.f.s);
          }
        }
        return;
      }
    }
    for (int y = 0; y < c.h; ++y, row += c.pitch) {
      uint8_t* dp = row;
      if constexpr (Mode == 0 && Fam == 32) {
        for (int x = 0; x < c.w; ++x, dp += 4) pxop::St32(dp, c.px.f.c);
      } else if constexpr (Mode == 0) {
        // Two pixels per 32-bit store, an odd last pixel alone.
        const uint32_t pair = c.px.f.c * 65537u;
        int x = 0;
        for (; x + 1 < c.w; x += 2, dp += 4) pxop::St32(dp, pair);
        if (x < c.w) pxop::St16(dp, c.px.f.c);
      } else {
        for (int x = 0; x < c.w; ++x, dp += bpp) FlatPixel<Fam, Mode>(c.px, dp);
      }
    }
  }
};

// [format 0 or 1][blend mode]; null: the mode draws nothing.
struct FillTables {
  FillLoopFn t[2][12];
};
constexpr FillTables MakeFillTables() {
  FillTables f{};
  FillModeRow<FillLoopFn, FillLoop, 16>(f.t[0]);
  FillModeRow<FillLoopFn, FillLoop, 32>(f.t[1]);
  return f;
}
constinit const FillTables kFill = MakeFillTables();

}  // namespace

FillLoopFn SelectFillLoop(int format, int mode, int param) {
  if (format != 0 && format != 1) return nullptr;
  const int m = EffectiveMode(mode, param < 0 ? 0 : param > 255 ? 255 : param);
  return m < 0 ? nullptr : kFill.t[format][m];
}

int GetFillLoops(int format, FillLoopFn* out, int max) {
  if (format != 0 && format != 1) return 0;
  int n = 0;
  for (FillLoopFn fn : kFill.t[format]) {
    if (fn && n < max) out[n] = fn;
    if (fn) ++n;
  }
  return n;
}

void PaintMemImgRect(MEMIMG* dst, const int* rect, uint32_t colour) {
  if (!dst || !dst->body || !dst->pixels) return;
  const MemImgBody* db = dst->body;
  if (db->paletteFlag || db->alphaFlag) return;
  const int fam = db->format == 1 ? 32 : db->format == 0 ? 16 : 0;
  if (!fam) return;

  int r[4] = {0, 0, dst->width, dst->height};
  if (rect) {
    r[0] = rect[0], r[1] = rect[1], r[2] = rect[2], r[3] = rect[3];
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
  }
  // Every value of the draw state is read once, here.
  const MemImgDrawStateRec st = MemImgDrawState;
  ClipRectToRect(r, st.clipRect);
  // The destination view bounds the fill as well.
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(r, whole);
  const int w = r[2] - r[0], h = r[3] - r[1];
  if (w <= 0 || h <= 0) return;

  const int p = st.blendParam < 0 ? 0 : st.blendParam > 255 ? 255 : st.blendParam;
  const FillLoopFn loop = SelectFillLoop(db->format, st.blendMode, p);
  if (!loop) return;
  const int bpp = fam == 32 ? 4 : 2;
  FillCtx c;
  c.px.f = MakeFlatColour(fam, TintShift(fam, colour, st.bright), uint32_t(p));
  c.px.delta = MemImgDeltaRow(p);
  c.dst = dst->pixels + static_cast<ptrdiff_t>(r[1]) * db->pitch + static_cast<ptrdiff_t>(r[0]) * bpp;
  c.pitch = db->pitch;
  c.w = w;
  c.h = h;
  c.simd = MemImgSimdRows();
  loop(c);
}
