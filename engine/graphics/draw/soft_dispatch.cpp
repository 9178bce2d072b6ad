// The dispatchers from the front-end's draw calls to the kernels.
#include "graphics/draw/graph.h"
#include "softrender/softrender.h"

namespace {

bool TargetReady() { return SoftDrawTarget != nullptr && CheckMemImgReady(SoftDrawTarget); }

bool SourceReady(const GraphRecord* graph) { return graph != nullptr && CheckMemImgReady(&graph->view); }

}  // namespace

int BlitGraphToSoftTarget(int x, int y, int trans, const GraphRecord* graph) {
  if (TargetReady() && SourceReady(graph)) BlitMemImg(SoftDrawTarget, &graph->view, x, y, trans, SoftBlendImage);
  return 0;
}

int BlitGraphStretchedToSoftTarget(int x1, int y1, int x2, int y2, const GraphRecord* graph, int trans) {
  const int rect[4] = {x1, y1, x2, y2};
  if (TargetReady() && SourceReady(graph)) StretchBlitMemImg(SoftDrawTarget, &graph->view, rect, trans, SoftBlendImage);
  return 0;
}

int BlitGraphRotatedToSoftTarget(int turn, int trans, float x, float y, double scale, double angle,
                                 const GraphRecord* graph) {
  const int ix = FloatToInt(x), iy = FloatToInt(y);
  const float fAngle = static_cast<float>(angle), fScale = static_cast<float>(scale);
  if (!TargetReady() || !SourceReady(graph)) return 0;
  RotateBlitMemImg(SoftDrawTarget, &graph->view, ix, iy, fAngle, fScale, trans, turn, SoftBlendImage);
  return 0;
}

int MapGraphQuadToSoftTarget(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, const GraphRecord* graph,
                             int trans) {
  if (!TargetReady() || !SourceReady(graph)) return 0;
  const int w = graph->w, h = graph->h;
  const MemImgVertex v[4] = {{x0, y0, 0, 0}, {x1, y1, w, 0}, {x2, y2, 0, h}, {x3, y3, w, h}};
  RasterizeMemImgTriangle(SoftDrawTarget, &graph->view, &v[0], trans, SoftBlendImage, 0);
  RasterizeMemImgTriangle(SoftDrawTarget, &graph->view, &v[1], trans, SoftBlendImage, 0);
  return 0;
}

int MapGraphQuadToSoftTargetF(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                              const GraphRecord* graph, int trans) {
  return MapGraphQuadToSoftTarget(FloatToInt(x0), FloatToInt(y0), FloatToInt(x1), FloatToInt(y1), FloatToInt(x2),
                                  FloatToInt(y2), FloatToInt(x3), FloatToInt(y3), graph, trans);
}

int PaintBoxOnSoftTarget(int x1, int y1, int x2, int y2, uint32_t colour) {
  const int rect[4] = {x1, y1, x2, y2};
  if (TargetReady()) PaintMemImgRect(SoftDrawTarget, rect, colour);
  return 0;
}

int FrameBoxOnSoftTarget(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!TargetReady()) return 0;
  const int32_t c = static_cast<int32_t>(colour), p = MemImgDrawState.blendParam;
  const MemImgLineRec lines[4] = {
      {x1, y1, x2 - 1, y1, c, p},
      {x2 - 1, y1, x2 - 1, y2 - 1, c, p},
      {x2 - 1, y2 - 1, x1, y2 - 1, c, p},
      {x1, y2 - 1, x1, y1, c, p},
  };
  PlotMemImgLines(SoftDrawTarget, lines, 4);
  return 0;
}
