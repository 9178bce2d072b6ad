// The graph draws and the road they share.
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/graphmovie.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/base.h"
#include "core/drawgate.h"
#include "core/memory.h"
#include "core/system.h"
#include "core/winproc.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/mask.h"
#include "graphics/draw/soft_dispatch.h"
#include "softrender/softrender.h"
#include "zarvo.h"

namespace {

int DrawOnDevice(const GraphDraw& d, const GraphRecord* g, const GraphRecord* blend) {
  switch (d.kind) {
    case DrawKind::Blit: {
      const GraphDrawArgs a{d.x1, d.y1, d.fx1, d.fy1, g, d.trans, blend};
      return DrawD3D9Graph(&a);
    }
    case DrawKind::Stretch: {
      const GraphStretchArgs a{d.x1, d.y1, d.fx1, d.fy1, d.fx2, d.fy2, g, blend, d.trans, d.intCorners};
      return DrawD3D9GraphStretched(&a);
    }
    case DrawKind::Rotate: {
      const GraphRotateArgs a{d.x1, d.y1, d.fx1, d.fy1, d.scale, d.angle, blend, d.turn, g, d.trans};
      return DrawD3D9GraphRotated(&a);
    }
    case DrawKind::Quad: {
      // The device takes top-left, top-right, bottom-left, bottom-right.
      const float* q = d.quad;
      const uint32_t flags = d.trans == 1 ? 0x1u : 0u;  // transparency bit of the draw-kind word
      const GraphQuadArgs a{{q[0], q[1], q[2], q[3], q[6], q[7], q[4], q[5]}, g, blend, flags, 0};
      return DrawD3D9GraphQuad(&a);
    }
  }
  return -1;
}

int DrawOnPath(const GraphDraw& d, const GraphRecord* g, const GraphRecord* blend) {
  return g->orig->req.hardware ? DrawOnDevice(d, g, blend) : DrawGraphInSoftware(SoftDraw, d, g);
}

// The rectangle the mask and the emulation work on.
void BoundingRect(const GraphDraw& d, const GraphRecord* g, int r[4]) {
  switch (d.kind) {
    case DrawKind::Blit:
      r[0] = d.x1, r[1] = d.y1, r[2] = d.x1 + g->w, r[3] = d.y1 + g->h;
      return;
    case DrawKind::Stretch:
      r[0] = std::min(d.x1, d.x2), r[2] = std::max(d.x1, d.x2);
      r[1] = std::min(d.y1, d.y2), r[3] = std::max(d.y1, d.y2);
      return;
    case DrawKind::Rotate: {
      const int w = g->w, h = g->h;
      const float cx[4] = {static_cast<float>(-(w / 2)), static_cast<float>(w - w / 2), static_cast<float>(-(w / 2)),
                           static_cast<float>(w - w / 2)};
      const float cy[4] = {static_cast<float>(-(h / 2)), static_cast<float>(-(h / 2)), static_cast<float>(h - h / 2),
                           static_cast<float>(h - h / 2)};
      float s, c;
      SinCosF(static_cast<float>(d.angle), &s, &c);
      const float scale = static_cast<float>(d.scale);
      float minX = 0, maxX = 0, minY = 0, maxY = 0;
      for (int k = 0; k < 4; ++k) {
        const float px = (cx[k] * c - cy[k] * s) * scale + static_cast<float>(d.x1);
        const float py = (cx[k] * s + cy[k] * c) * scale + static_cast<float>(d.y1);
        if (k == 0 || px < minX) minX = px;
        if (k == 0 || px > maxX) maxX = px;
        if (k == 0 || py < minY) minY = py;
        if (k == 0 || py > maxY) maxY = py;
      }
      r[0] = FloatToInt(minX - 5.0f), r[1] = FloatToInt(minY - 5.0f);
      r[2] = FloatToInt(maxX + 5.0f), r[3] = FloatToInt(maxY + 5.0f);
      return;
    }
    case DrawKind::Quad: {
      int minX = 0xFFFFFF, minY = 0xFFFFFF, maxX = 0, maxY = 0;
      for (int k = 0; k < 4; ++k) {
        const int px = FloatToInt(d.quad[2 * k]), py = FloatToInt(d.quad[2 * k + 1]);
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
      r[0] = minX, r[1] = minY, r[2] = maxX, r[3] = maxY;
      return;
    }
  }
}

int RunGraphRoad(const GraphDraw& d, int handle) {
  const DrawSettingsRec& s = DrawSettings;
  if (s.drawingOff || s.clipEmpty || DrawCallsSkipped()) return 0;
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr || g->orig == nullptr) return -1;
  const GraphRecord* blend = nullptr;
  if (s.blendGraph > 0) {
    if (CheckBlendGraphSize(g) != 0) return -1;
    blend = GetGraphRecord(s.blendGraph, 0);
  }
  WaitWhileInactive();
  RefreshGraphMovie(g);

  const bool emulate = SubtractEmulationNeeded() && g->orig->req.hardware;
  if (!emulate && !MaskState.active) return DrawOnPath(d, g, blend);

  int r[4];
  BoundingRect(d, g, r);
  if (MaskState.active) PrepareMaskBeforeDraw(r);
  int result;
  if (emulate) {
    BeginSubtractEmulation(r);
    result = DrawOnPath(d, g, blend);
    EndSubtractEmulation(r);
  } else {
    result = DrawOnPath(d, g, blend);
  }
  if (MaskState.active) ApplyMaskAfterDraw(r[0], r[1], r[2], r[3]);
  return result;
}

Vertex2D* g_scratch = nullptr;
int g_scratchCount = 0;

}  // namespace

void FreeDrawCallScratch() {
  if (g_scratch != nullptr) TrackedFree(g_scratch);
  g_scratch = nullptr;
  g_scratchCount = 0;
}

int BlitGraph(int x, int y, int handle, int trans) {
  if (!IsLibraryStarted()) return -1;
  GraphDraw d{};
  d.kind = DrawKind::Blit;
  d.x1 = x, d.y1 = y, d.fx1 = static_cast<float>(x), d.fy1 = static_cast<float>(y);
  d.trans = trans;
  return RunGraphRoad(d, handle);
}

int BlitGraphStretched(int x1, int y1, int x2, int y2, int handle, int trans) {
  GraphDraw d{};
  d.kind = DrawKind::Stretch;
  d.x1 = x1, d.y1 = y1, d.x2 = x2, d.y2 = y2;
  d.fx1 = static_cast<float>(x1), d.fy1 = static_cast<float>(y1);
  d.fx2 = static_cast<float>(x2), d.fy2 = static_cast<float>(y2);
  d.intCorners = 1;
  d.trans = trans;
  return RunGraphRoad(d, handle);
}

int BlitGraphStretchedF(float x1, float y1, float x2, float y2, int handle, int trans) {
  GraphDraw d{};
  d.kind = DrawKind::Stretch;
  d.x1 = FloatToInt(x1), d.y1 = FloatToInt(y1), d.x2 = FloatToInt(x2), d.y2 = FloatToInt(y2);
  d.fx1 = x1, d.fy1 = y1, d.fx2 = x2, d.fy2 = y2;
  d.intCorners = 0;
  d.trans = trans;
  return RunGraphRoad(d, handle);
}

int BlitGraphRotated(int x, int y, double scale, double angle, int handle, int trans, int turn) {
  GraphDraw d{};
  d.kind = DrawKind::Rotate;
  d.x1 = x, d.y1 = y, d.fx1 = static_cast<float>(x), d.fy1 = static_cast<float>(y);
  d.scale = scale, d.angle = angle;
  d.turn = turn;
  d.trans = trans;
  return RunGraphRoad(d, handle);
}

int DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                   int trans) {
  GraphDraw d{};
  d.kind = DrawKind::Quad;
  const float q[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  std::copy(q, q + 8, d.quad);
  d.trans = trans;
  return RunGraphRoad(d, handle);
}

int BlitGraphTurned(int x, int y, int handle, int trans) {
  int w = 0, h = 0;
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g != nullptr) w = g->w, h = g->h;
  return BlitGraphStretched(x + w, y, x, y + h, handle, trans);
}

int BlitGraphPart(int x, int y, int srcX, int srcY, int w, int h, int handle, int trans, int turn) {
  if (w < 1 || h < 1) return -1;
  DrawSettingsRec& s = DrawSettings;
  int saved[4];
  float savedF[4];
  std::copy(s.clip, s.clip + 4, saved);
  std::copy(s.clipF, s.clipF + 4, savedF);
  auto end = [](int a, int b) { return static_cast<int>(std::min<int64_t>(int64_t{a} + b, INT32_MAX)); };
  int part[4] = {x, y, end(x, w), end(y, h)};
  ClipRectToRect(part, s.clip);
  std::copy(part, part + 4, s.clip);
  for (int i = 0; i < 4; ++i) s.clipF[i] = static_cast<float>(part[i]);
  StoreMemImgClipRect(s.clip);

  int result;
  if (!turn) {
    result = BlitGraph(x - srcX, y - srcY, handle, trans);
  } else {
    const GraphRecord* g = GetGraphRecord(handle, 0);
    result = g == nullptr ? -1 : BlitGraphTurned(x - g->w + srcX + w, y - srcY, handle, trans);
  }

  std::copy(saved, saved + 4, s.clip);
  std::copy(savedF, savedF + 4, s.clipF);
  StoreMemImgClipRect(s.clip);
  return result;
}

int DrawGraphPartStretchedF(float x1, float y1, float x2, float y2, int srcX, int srcY, int w, int h, int handle,
                            int trans) {
  const int part = CutGraph(srcX, srcY, w, h, handle);
  if (part == -1) return -1;
  const int result = BlitGraphStretchedF(x1, y1, x2, y2, part, trans);
  DestroyGraph(part, 0);
  return result;
}

int DrawVertexArray2D(const Vertex2D* vertices, int count, int primitive, int handle, int trans) {
  if (vertices == nullptr || count < 0) return -1;
  const GraphRecord* g = nullptr;
  if (handle != -5) {
    g = GetGraphRecord(handle, 0);
    if (g == nullptr || g->orig == nullptr) return -1;
  }
  WaitWhileInactive();
  const bool device = g != nullptr ? g->orig->req.hardware != 0 : hardwareMode != 0;
  if (!device || DrawCallsSkipped()) return 0;

  const DrawSettingsRec& s = DrawSettings;
  const Vertex2D* array = vertices;
  if (!IsBrightWhite() || (s.blendMode != 0 && s.blendParam != 255)) {
    if (count > g_scratchCount) {
      auto* grown = static_cast<Vertex2D*>(TrackedAlloc(sizeof(Vertex2D) * static_cast<size_t>(count), __FILE__, __LINE__));
      if (grown == nullptr) return -1;
      FreeDrawCallScratch();
      g_scratch = grown;
      g_scratchCount = count;
    }
    const uint32_t* alphaRow = MemImgProductTable[s.blendMode == 0 ? 255 : s.blendParam & 0xFF];
    for (int i = 0; i < count; ++i) {
      Vertex2D v = vertices[i];
      const uint32_t c = v.color;
      const uint32_t b = MemImgProductTable[s.bright[0]][c & 0xFF];
      const uint32_t gg = MemImgProductTable[s.bright[1]][c >> 8 & 0xFF];
      const uint32_t r = MemImgProductTable[s.bright[2]][c >> 16 & 0xFF];
      const uint32_t a = alphaRow[c >> 24];
      v.color = a << 24 | r << 16 | gg << 8 | b;
      g_scratch[i] = v;
    }
    array = g_scratch;
  }

  const bool emulate = SubtractEmulationNeeded();
  const int clip[4] = {s.clip[0], s.clip[1], s.clip[2], s.clip[3]};
  if (MaskState.active) PrepareMaskBeforeDraw(clip);
  if (emulate) BeginSubtractEmulation(clip);
  // Read only: the device writes coordinates only when asked to fill them.
  VertexArrayArgs args{const_cast<Vertex2D*>(array), count, primitive, trans ? 0x1u : 0u, 0, 0, nullptr, 0, {}, 0};
  if (g != nullptr && g->orig->pieceCount > 0) {
    args.image = g->orig;
    if (g->pieceCount > 0 && g->drawInfo != nullptr) {
      const GraphDrawInfo& d = g->drawInfo[0];
      args.texRect[0] = d.corners[0].u, args.texRect[1] = d.corners[0].v;
      args.texRect[2] = d.corners[3].u, args.texRect[3] = d.corners[3].v;
    }
  }
  const int result = DrawD3D9VertexArray(&args);
  if (emulate) EndSubtractEmulation(clip);
  if (MaskState.active) ApplyMaskAfterDraw(clip[0], clip[1], clip[2], clip[3]);
  return result;
}
