// Boxes, the subtractive-blend emulation, and the calls that clear, copy from
// and fill draw targets.
#include <algorithm>

#include "core/drawgate.h"
#include "core/winproc.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/mask.h"
#include "graphics/draw/memimg_transfer.h"
#include "graphics/draw/soft_dispatch.h"
#include "softrender/softrender.h"
#include "zarvo.h"

namespace {

// What the emulation keeps between its two halves.
uint32_t g_emulationBright = 0xFFFFFF;
int g_emulationParam = 255;

// A white box in mode 3, which inverts the target on such a device.
void InvertRect(const int r[4]) {
  SetDrawBrightRGB(0xFFFFFF);
  SetDrawingBlend(3, 255);
  DrawD3D9BoxFilled(r[0], r[1], r[2], r[3], PackScreenColor(255, 255, 255));
  SetDrawBrightRGB(g_emulationBright);
}

}  // namespace

bool SubtractEmulationNeeded() { return DrawSettings.blendMode == 3 && !D3D9DeviceCaps.reverseSubtract; }

void BeginSubtractEmulation(const int rect[4]) {
  g_emulationBright = BrightRGB();
  g_emulationParam = DrawSettings.blendParam;
  InvertRect(rect);
  SetDrawingBlend(5, g_emulationParam);
}

void EndSubtractEmulation(const int rect[4]) {
  InvertRect(rect);
  SetDrawingBlend(3, g_emulationParam);
}

// ---------------------------------------------------------------------------
// Boxes

namespace {

int DrawBox(int x1, int y1, int x2, int y2, uint32_t colour, bool filled) {
  const DrawSettingsRec& s = DrawSettings;
  if (s.drawingOff || s.clipEmpty || DrawCallsSkipped()) return 0;
  WaitWhileInactive();
  const bool emulate = hardwareMode && SubtractEmulationNeeded();
  const int r[4] = {x1, y1, x2, y2};
  if (MaskState.active) PrepareMaskBeforeDraw(r);
  if (emulate) BeginSubtractEmulation(r);
  int result;
  if (hardwareMode)
    result = filled ? DrawD3D9BoxFilled(x1, y1, x2, y2, colour) : DrawD3D9BoxOutline(x1, y1, x2, y2, colour);
  else
    result = filled ? PaintBoxInSoftware(SoftDraw, x1, y1, x2, y2, colour)
                    : FrameBoxInSoftware(SoftDraw, x1, y1, x2, y2, colour);
  if (emulate) EndSubtractEmulation(r);
  if (MaskState.active) ApplyMaskAfterDraw(x1, y1, x2, y2);
  return result;
}

}  // namespace

int DrawBoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) { return DrawBox(x1, y1, x2, y2, colour, true); }

int DrawBoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) { return DrawBox(x1, y1, x2, y2, colour, false); }

int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int fill) {
  return fill ? DrawBoxFilled(x1, y1, x2, y2, colour) : DrawBoxOutline(x1, y1, x2, y2, colour);
}

// ---------------------------------------------------------------------------
// Clearing

int ClearDrawingTarget(const int* rect) {
  if (DrawCallsSkipped()) return 0;
  if (rect != nullptr && (rect[0] < 0 || rect[1] < 0)) rect = nullptr;
  if (!hardwareMode) {
    MEMIMG* image = GetRealSoftTarget();
    if (!CheckMemImgReady(image)) return 0;
    // The background colour is black.
    FillMemImgRaw(image, rect, MatchColorValue(image->body->colorFormat, 0, 0, 0, 0));
    return 0;
  }
  if (!HasD3D9Device() || IsD3D9DeviceLost()) return 0;
  const DrawSettingsRec& s = DrawSettings;
  FlushVertexBatch(0);
  EndD3D9Scene();
  const bool maskSurface = MaskState.active && MaskState.screenSurface != nullptr;
  if (maskSurface) {
    RenderTargetArgs real{GetRealTargetSurface(), 0};
    SetD3D9RenderTarget(&real);
  }
  // The device clears its viewport: the whole target, or the rectangle in it.
  int area[4] = {0, 0, s.targetW, s.targetH};
  if (rect != nullptr) {
    int r[4] = {rect[0], rect[1], rect[2], rect[3]};
    ClipRectToRect(r, area);
    std::copy(r, r + 4, area);
  }
  if (area[0] < area[2] && area[1] < area[3]) {
    SetD3D9ViewportRect(area[0], area[1], area[2], area[3]);
    D3D9DevClear(1u | (CameraState.useZBuffer ? 2u : 0u), 0xFF000000u, 1.0f, 0);
  }
  if (maskSurface) {
    RenderTargetArgs mask{MaskState.screenSurface, 0};
    SetD3D9RenderTarget(&mask);
  }
  SetD3D9ViewportRect(s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
  return 0;
}

// ---------------------------------------------------------------------------
// Copying the target into a graph, filling a graph

int CopyTargetToGraph(int x1, int y1, int x2, int y2, int handle, int ignored) {
  (void)ignored;
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr || g->w != x2 - x1 || g->h != y2 - y1) return -1;
  return CopyTargetRectToGraph(DrawSettings.targets[0], x1, y1, x2, y2, 0, 0, handle);
}

int CopyTargetRectToGraph(int target, int x1, int y1, int x2, int y2, int dstX, int dstY, int handle) {
  GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr || g->orig == nullptr) return -1;
  if (hardwareMode) FlushVertexBatch(0);
  int tw = 0, th = 0;
  if (target == kDrawScreenBack || target == kDrawScreenFront || target == -3 || target == -5) {
    tw = DrawSettings.targetW, th = DrawSettings.targetH;
    if (target == kDrawScreenBack || target == kDrawScreenFront) tw = GraphScreen.width, th = GraphScreen.height;
  } else if (QueryGraphSize(target, &tw, &th) != 0) {
    return -1;
  }
  if (x1 < 0 || x1 >= x2 || x2 > tw || y1 < 0 || y1 >= y2 || y2 > th) return -1;
  if (dstX < 0 || dstY < 0 || dstX + (x2 - x1) > g->w || dstY + (y2 - y1) > g->h) return -1;
  const int rect[4] = {x1, y1, x2, y2};

  if (!g->orig->req.hardware) {
    MEMIMG* source = GetRealSoftTarget();
    if (target != DrawSettings.targets[0] || !CheckMemImgReady(source)) return -1;
    if (source->width < x2 || source->height < y2) return -1;
    return CopyMemImgRect(&g->view, source, rect, dstX, dstY) < 0 ? -1 : 0;
  }
  if (!HasD3D9Device() || g->orig->pieceCount < 1) return -1;
  if (g->orig->req.drawTarget) {
    const RECT src{x1, y1, x2, y2};
    const RECT dst{dstX + g->x, dstY + g->y, dstX + g->x + (x2 - x1), dstY + g->y + (y2 - y1)};
    void* from = GetRealTargetSurface();
    if (from == nullptr) return -1;
    return D3D9DevStretchRect(from, &src, g->orig->pieces[0].surfaces[0], &dst, 0) == 0 ? 0 : -1;
  }
  // Another hardware graph: the rectangle read through the draw-screen lock and
  // written with the graph transfer. A graph source gives it from the one piece
  // that holds the whole rectangle.
  RECT lock{x1, y1, x2, y2};
  int piece = 0;
  if (const GraphRecord* src = GetGraphRecord(target, 0); src != nullptr) {
    piece = -1;
    for (int i = 0; i < src->pieceCount && src->orig != nullptr; ++i) {
      const GraphDrawInfo& d = src->drawInfo[i];
      if (d.piece == nullptr || x1 < d.dstX || y1 < d.dstY || x2 > d.dstX + d.w || y2 > d.dstY + d.h) continue;
      piece = static_cast<int>(d.piece - src->orig->pieces);
      lock = RECT{d.texX + x1 - d.dstX, d.texY + y1 - d.dstY, d.texX + x2 - d.dstX, d.texY + y2 - d.dstY};
      break;
    }
    if (piece == -1) return -1;
  }
  BaseImage image{};
  if (LockDrawScreenImage(&lock, &image, target, 1, piece) != 0) return -1;
  const int whole[4] = {0, 0, x2 - x1, y2 - y1};
  const int result = TransferImageToGraphCore(handle, whole, dstX, dstY, &image, nullptr, 0, 0, 0);
  UnlockDrawScreenImage();
  return result;
}

int FillGraph(int handle, int r, int g, int b, int a, int allowLoading) {
  GraphRecord* graph = GetGraphRecord(handle, allowLoading);
  if (graph == nullptr || graph->orig == nullptr) return -1;
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  r = clamp(r), g = clamp(g), b = clamp(b), a = clamp(a);
  if (!graph->orig->req.hardware) {
    if (CheckMemImgReady(&graph->view)) PaintMemImgRect(&graph->view, nullptr, PackScreenColor(r, g, b));
    return 0;
  }
  if (!HasD3D9Device()) return -1;
  if (!graph->orig->req.drawTarget) return 0;
  const uint32_t argb = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                        static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GraphDrawInfo& d = graph->drawInfo[i];
    if (d.piece == nullptr) continue;
    const RECT part{d.texX, d.texY, d.texX + d.w, d.texY + d.h};
    ColorFillOnMainThread(d.piece->surfaces[0], &part, argb, 0);
  }
  return 0;
}
