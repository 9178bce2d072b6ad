// Points the font code's front-end seams at the draw settings and draw calls.
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/text/font_frontend.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/mask.h"
#include "softrender/softrender.h"

namespace {

void GetDrawSettings(FontDrawSettings* out) {
  const DrawSettingsRec& s = DrawSettings;
  *out = FontDrawSettings{s.drawingOff, s.clipEmpty, s.blendMode, s.blendParam,
                          {s.bright[2], s.bright[1], s.bright[0]}, {s.clip[0], s.clip[1], s.clip[2], s.clip[3]}};
}

// A temporary draw area, as the part draw makes one: the device viewport stays.
int SetDrawArea(const int rect[4]) {
  DrawSettingsRec& s = DrawSettings;
  for (int i = 0; i < 4; ++i) {
    s.clip[i] = rect[i];
    s.clipF[i] = static_cast<float>(rect[i]);
  }
  s.clipEmpty = rect[0] >= rect[2] || rect[1] >= rect[3] ? 1 : 0;
  StoreMemImgClipRect(s.clip);
  return 0;
}

void GetDrawBlendGraph(int* graph, int* border, int* range) {
  *graph = DrawSettings.blendGraph;
  *border = DrawSettings.blendBorder;
  *range = DrawSettings.blendRange;
}

int SetDrawBlendGraph(int graph, int border, int range) { return SetBlendGraphRange(graph, border, range); }

void UnpackDrawColor(uint32_t colour, int* r, int* g, int* b) { UnpackScreenColor(colour, r, g, b); }

int MaskActive() { return MaskState.active; }
int ApplyMask(const int rect[4]) { return ApplyMaskAfterDraw(rect[0], rect[1], rect[2], rect[3]); }
int BeginSubtract(const int rect[4]) {
  BeginSubtractEmulation(rect);
  return 0;
}
int EndSubtract(const int rect[4]) {
  EndSubtractEmulation(rect);
  return 0;
}
int Quad(const float c[8], int graph, int trans) {
  return DrawGraphQuadF(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, trans);
}

int IsDrawingOff() { return DrawSettings.drawingOff; }
void CreateSettings(GraphCreateSettings* out) { SnapshotGraphCreateSettings(out); }

}  // namespace

void ConnectFontToDrawing() {
  FontDrawCallsInUse = FontDrawCalls{
      GetDrawSettings, SetDrawArea, SetDrawingBrightness,  GetDrawBlendGraph, SetDrawBlendGraph, PackScreenColor,
      UnpackDrawColor, MaskActive,  PrepareMaskBeforeDraw, ApplyMask,         BeginSubtract,     EndSubtract,
      BlitGraphPart,   Quad};
  FontFrontEndCalls.drawingOff = IsDrawingOff;
  FontFrontEndCalls.graphCreateSettings = CreateSettings;
  FontFrontEndCalls.fillGraph = FillGraph;
}
