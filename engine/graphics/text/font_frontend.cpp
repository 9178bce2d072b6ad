// The font code's defaults for the front-end calls it uses.
#include "graphics/text/font_frontend.h"

#include <algorithm>

#include "d3d9/display.h"
#include "graphics/draw/graph.h"
#include "softrender/softrender.h"

namespace {

int DrawingOff() { return FontFallbackDrawSettings.drawingOff; }
int ScreenDepth() { return GraphScreen.colorDepth; }

int CreateBlank(const GraphCreateSettings* s, int w, int h, int allowLoading) {
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  // SetUpGraph deletes the handle when it fails.
  if (SetUpGraph(s, handle, w, h, 1, static_cast<int>(s->blankAlpha), 0, 0, -1, allowLoading) != 0) return -1;
  return handle;
}

// Only draw targets and software graphs have pixels to fill; the cache texture
// is neither.
int Fill(int handle, int, int, int, int, int allowLoading) {
  return GetGraphRecord(handle, allowLoading) != nullptr ? 0 : -1;
}

int Transfer(const BaseImage* image, const int rect[4], int dstX, int dstY, int handle) {
  GraphRecord* g = GetGraphRecord(handle, 1);
  if (g == nullptr || g->orig == nullptr || !g->orig->req.hardware) return -1;
  OriginalImage* o = g->orig;
  // The rectangle in image coordinates of the original image.
  const int ox = g->x + dstX - rect[0], oy = g->y + dstY - rect[1];
  for (int i = 0; i < o->pieceCount; ++i) {
    OriginalImagePiece& p = o->pieces[i];
    const int x1 = std::max(rect[0] + ox, p.x), y1 = std::max(rect[1] + oy, p.y);
    const int x2 = std::min(rect[2] + ox, p.x + p.w), y2 = std::min(rect[3] + oy, p.y + p.h);
    if (x1 >= x2 || y1 >= y2) continue;
    TextureTransferArgs a{};
    a.texture = p.texture;
    a.level = 0;
    a.image = image;
    a.srcRect = RECT{x1 - ox, y1 - oy, x2 - ox, y2 - oy};
    a.dstX = x1 - p.x;
    a.dstY = y1 - p.y;
    a.orig = o;
    a.piece = &p;
    if (TransferImageToD3D9Texture(&a) != 0) return -1;
  }
  return 0;
}

void GetSettings(FontDrawSettings* out) { *out = FontFallbackDrawSettings; }

int SetArea(const int rect[4]) {
  for (int i = 0; i < 4; ++i) FontFallbackDrawSettings.area[i] = rect[i];
  FontFallbackDrawSettings.clipEmpty = rect[0] >= rect[2] || rect[1] >= rect[3] ? 1 : 0;
  StoreMemImgClipRect(rect);
  return 0;
}

int SetBright(int r, int g, int b) {
  FontFallbackDrawSettings.bright[0] = r;
  FontFallbackDrawSettings.bright[1] = g;
  FontFallbackDrawSettings.bright[2] = b;
  return 0;
}

int g_blendGraph = -1, g_blendBorder = 0, g_blendRange = 0;
void GetBlendGraph(int* graph, int* border, int* range) {
  *graph = g_blendGraph;
  *border = g_blendBorder;
  *range = g_blendRange;
}
int SetBlendGraph(int graph, int border, int range) {
  g_blendGraph = graph;
  g_blendBorder = border;
  g_blendRange = range;
  return 0;
}

const ColorFormat* ScreenFormat() {
  return GetMemImgColorFormat(GraphScreen.colorDepth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8, 0, 0);
}
uint32_t Pack(int r, int g, int b) { return MatchColorValue(ScreenFormat(), r, g, b, 255); }
void Unpack(uint32_t colour, int* r, int* g, int* b) {
  int a;
  DecodeColorValue(ScreenFormat(), colour, r, g, b, &a);
}

int NoMask() { return 0; }
int NoRect(const int*) { return 0; }
int NoBlit(int, int, int, int, int, int, int, int, int) { return -1; }
int NoQuad(const float*, int, int) { return -1; }

FontDrawSettings StartSettings() {
  return FontDrawSettings{0, 0, 0, 255, {255, 255, 255}, {0, 0, GraphScreen.width, GraphScreen.height}};
}

}  // namespace

FontDrawSettings FontFallbackDrawSettings = StartSettings();
FontDrawCalls FontDrawCallsInUse = {GetSettings, SetArea, SetBright, GetBlendGraph, SetBlendGraph, Pack, Unpack,
                                    NoMask, NoRect, NoRect, NoRect, NoRect, NoBlit, NoQuad};

FontFrontEnd FontFrontEndCalls = {DrawingOff, ScreenDepth, SetDefaultGraphCreateSettings, CreateBlank, Fill, Transfer};

void ResetFontFrontEnd() {
  FontFrontEndCalls = FontFrontEnd{DrawingOff, ScreenDepth, SetDefaultGraphCreateSettings, CreateBlank, Fill, Transfer};
  FontDrawCallsInUse = FontDrawCalls{GetSettings, SetArea, SetBright, GetBlendGraph, SetBlendGraph, Pack, Unpack,
                                     NoMask, NoRect, NoRect, NoRect, NoRect, NoBlit, NoQuad};
  FontFallbackDrawSettings = StartSettings();
  g_blendGraph = -1;
  g_blendBorder = g_blendRange = 0;
}
