// PlotMemImgLine and PlotMemImgLines: clipping in double precision, then an error-
// accumulating walk that leaves out the end point, one loop per destination format,
// blend mode and major axis.
#include "softrender/flat_ops.h"

#include "core/base.h"
#include "softrender/line_select.h"
#include "softrender/softrender.h"

namespace {

using namespace flatrule;

template <int Fam, int Mode, bool XMajor>
struct LineWalk {
  static void Run(const LineCtx& c) {
    const int32_t major = XMajor ? c.lenX : c.lenY, minor = XMajor ? c.lenY : c.lenX;
    const ptrdiff_t majorStep = XMajor ? c.stepX : c.stepY, minorStep = XMajor ? c.stepY : c.stepX;
    uint8_t* dp = c.dst;
    int32_t e = 0;
    for (int32_t i = 0; i < major; ++i) {
      FlatPixel<Fam, Mode>(c.px, dp);
      e += minor;
      dp += majorStep;
      if (e >= major) {
        dp += minorStep;
        e -= major;
      }
    }
  }
};
template <int Fam, int Mode>
using XMajorWalk = LineWalk<Fam, Mode, true>;
template <int Fam, int Mode>
using YMajorWalk = LineWalk<Fam, Mode, false>;

// [format 0 or 1][y major, x major][blend mode]; null: the mode draws nothing.
struct LineTables {
  LineLoopFn t[2][2][12];
};
constexpr LineTables MakeLineTables() {
  LineTables f{};
  FillModeRow<LineLoopFn, YMajorWalk, 16>(f.t[0][0]);
  FillModeRow<LineLoopFn, XMajorWalk, 16>(f.t[0][1]);
  FillModeRow<LineLoopFn, YMajorWalk, 32>(f.t[1][0]);
  FillModeRow<LineLoopFn, XMajorWalk, 32>(f.t[1][1]);
  return f;
}
constinit const LineTables kLines = MakeLineTables();

int32_t Trunc(double v) { return DoubleToInt(v); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

LineLoopFn SelectLineLoop(int format, int mode, int param, bool xMajor) {
  if (format != 0 && format != 1) return nullptr;
  const int m = EffectiveMode(mode, param < 0 ? 0 : param > 255 ? 255 : param);
  return m < 0 ? nullptr : kLines.t[format][xMajor ? 1 : 0][m];
}

int GetLineLoops(int format, LineLoopFn* out, int max) {
  if (format != 0 && format != 1) return 0;
  int n = 0;
  for (const auto& row : kLines.t[format]) {
    for (LineLoopFn fn : row) {
      if (fn && n < max) out[n] = fn;
      if (fn) ++n;
    }
  }
  return n;
}

void PlotMemImgLine(MEMIMG* dst, int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!dst || !dst->body || !dst->pixels) return;
  const MemImgBody* db = dst->body;
  if (db->paletteFlag || db->alphaFlag) return;
  const int fam = db->format == 1 ? 32 : db->format == 0 ? 16 : 0;
  if (!fam) return;

  // Every value of the draw state is read once, here; the view bounds the clip.
  const MemImgDrawStateRec st = MemImgDrawState;
  int clip[4] = {st.clipRect[0], st.clipRect[1], st.clipRect[2], st.clipRect[3]};
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(clip, whole);
  const int32_t cx1 = clip[0], cy1 = clip[1], cx2 = clip[2], cy2 = clip[3];
  if (cx2 <= cx1 || cy2 <= cy1) return;

  // Rejection from the bounds of the two points.
  if ((y1 < y2 ? y1 : y2) >= cy2 || (x1 < x2 ? x1 : x2) >= cx2) return;
  if ((y1 > y2 ? y1 : y2) < cy1 || (x1 > x2 ? x1 : x2) < cx1) return;

  // Line equations from the unclipped end points.
  const double dx = double(x2) - double(x1), dy = double(y2) - double(y1);
  const double xPerY = y1 == y2 ? 0.0 : dx / dy;
  const double yPerX = x1 == x2 ? 0.0 : dy / dx;
  const double bx = double(x1) - xPerY * double(y1);
  const double by = double(y1) - yPerX * double(x1);

  // In x: the start onto the first or last column inside, the end onto the first outside.
  if (x1 < cx1) {
    x1 = cx1, y1 = Trunc(by + yPerX * cx1);
  } else if (x1 >= cx2) {
    x1 = cx2 - 1, y1 = Trunc(by + yPerX * (cx2 - 1));
  }
  if (x2 < cx1) {
    x2 = cx1 - 1, y2 = Trunc(by + yPerX * (cx1 - 1));
  } else if (x2 >= cx2) {
    x2 = cx2, y2 = Trunc(by + yPerX * cx2);
  }
  // In y, on those values.
  if (y1 < cy1) {
    y1 = cy1, x1 = Trunc(cy1 * xPerY + bx);
  } else if (y1 >= cy2) {
    y1 = cy2 - 1, x1 = Trunc((cy2 - 1) * xPerY + bx);
  }
  if (y2 < cy1) {
    y2 = cy1 - 1, x2 = Trunc((cy1 - 1) * xPerY + bx);
  } else if (y2 >= cy2) {
    y2 = cy2, x2 = Trunc(cy2 * xPerY + bx);
  }
  x1 = Clamp(x1, cx1, cx2 - 1), y1 = Clamp(y1, cy1, cy2 - 1);
  x2 = Clamp(x2, cx1 - 1, cx2), y2 = Clamp(y2, cy1 - 1, cy2);

  const int32_t spanX = x2 - x1, spanY = y2 - y1;
  if (spanX == 0 && spanY == 0) return;
  const int32_t lenX = spanX < 0 ? -spanX : spanX, lenY = spanY < 0 ? -spanY : spanY;
  const int p = st.blendParam < 0 ? 0 : st.blendParam > 255 ? 255 : st.blendParam;
  const LineLoopFn loop = SelectLineLoop(db->format, st.blendMode, p, lenX >= lenY);
  if (!loop) return;
  const int bpp = fam == 32 ? 4 : 2;
  LineCtx c;
  c.px.f = MakeFlatColour(fam, TintShift(fam, colour, st.bright), uint32_t(p));
  c.px.delta = MemImgDeltaRow(p);
  c.dst = dst->pixels + static_cast<ptrdiff_t>(y1) * db->pitch + static_cast<ptrdiff_t>(x1) * bpp;
  c.stepX = spanX >= 0 ? bpp : -bpp;
  c.stepY = spanY >= 0 ? static_cast<ptrdiff_t>(db->pitch) : -static_cast<ptrdiff_t>(db->pitch);
  c.lenX = lenX;
  c.lenY = lenY;
  loop(c);
}

void PlotMemImgLines(MEMIMG* dst, const MemImgLineRec* lines, int count) {
  if (!lines || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    PlotMemImgLine(dst, lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, static_cast<uint32_t>(lines[i].colour));
  }
}
