// The software path of the draw calls.
#include "graphics/draw/soft_dispatch.h"

#include "core/base.h"
#include "graphics/draw/graph.h"
#include "softrender/softrender.h"

int DrawGraphInSoftware(const SoftDrawTarget& to, const GraphDraw& d, const GraphRecord* g) {
  const MEMIMG* src = &g->view;
  switch (d.kind) {
    case DrawKind::Blit:
      BlitMemImg(to.target, src, d.x1, d.y1, d.trans, to.blend);
      break;
    case DrawKind::Stretch: {
      const int rect[4] = {d.x1, d.y1, d.x2, d.y2};
      StretchBlitMemImg(to.target, src, rect, d.trans, to.blend);
      break;
    }
    case DrawKind::Rotate:
      RotateBlitMemImg(to.target, src, d.x1, d.y1, static_cast<float>(d.angle), static_cast<float>(d.scale), d.trans,
                       d.turn, to.blend);
      break;
    case DrawKind::Quad: {
      // Corner k of the kernel's order: top-left, top-right, bottom-left, bottom-right.
      const float* q = d.quad;
      const int w = g->w, h = g->h;
      const MemImgVertex v[4] = {{FloatToInt(q[0]), FloatToInt(q[1]), 0, 0},
                                 {FloatToInt(q[2]), FloatToInt(q[3]), w, 0},
                                 {FloatToInt(q[6]), FloatToInt(q[7]), 0, h},
                                 {FloatToInt(q[4]), FloatToInt(q[5]), w, h}};
      RasterizeMemImgTriangle(to.target, src, &v[0], d.trans, to.blend, 0);
      RasterizeMemImgTriangle(to.target, src, &v[1], d.trans, to.blend, 0);
      break;
    }
  }
  return 0;
}

int PaintBoxInSoftware(const SoftDrawTarget& to, int x1, int y1, int x2, int y2, uint32_t colour) {
  const int rect[4] = {x1, y1, x2, y2};
  PaintMemImgRect(to.target, rect, colour);
  return 0;
}

int FrameBoxInSoftware(const SoftDrawTarget& to, int x1, int y1, int x2, int y2, uint32_t colour) {
  const int32_t c = static_cast<int32_t>(colour), p = MemImgDrawState.blendParam;
  const MemImgLineRec lines[4] = {
      {x1, y1, x2 - 1, y1, c, p},
      {x2 - 1, y1, x2 - 1, y2 - 1, c, p},
      {x2 - 1, y2 - 1, x1, y2 - 1, c, p},
      {x1, y2 - 1, x1, y1, c, p},
  };
  PlotMemImgLines(to.target, lines, 4);
  return 0;
}
