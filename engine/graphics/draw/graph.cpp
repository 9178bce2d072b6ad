#include "graphics/draw/graph.h"

#include <algorithm>

#include "core/log.h"
#include "core/memory.h"
#include "d3d9/display.h"
#include "graphics/image/baseimage.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screenimg.h"
#include "zarvo.h"

GraphScreenInfo GraphScreen{640, 480, 32};

void SetDefaultGraphCreateSettings(GraphCreateSettings* s) {
  *s = GraphCreateSettings{};
  s->alphaTest = 1;
  s->directWrite = 1;
  s->ownDepth = 1;
}

namespace {

GraphRecord* AsGraph(HandleHead* head) { return reinterpret_cast<GraphRecord*>(head); }

int FullMipChain(int w, int h) {
  int n = 1;
  while (w > 1 || h > 1) {
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    ++n;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

int InitGraphHandleKind() {
  return InitHandleKind(KindGraph, sizeof(GraphRecord), kGraphHandleMax, InitGraphRecord, DeleteGraphRecord,
                        "グラフィック");
}

int AddGraphHandle() { return CreateHandle(KindGraph, -1); }

int InitGraphRecord(HandleHead* record) {
  AsGraph(record)->movieHandle = -1;
  return 0;
}

GraphRecord* GetGraphRecord(int handle, int allowLoading) {
  return AsGraph(CheckHandle(KindGraph, handle, allowLoading ? 1 : 0));
}

int GetGraphTextureView(int handle, int allowLoading, GraphTextureView* out) {
  const GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr || out == nullptr) return -1;
  out->width = g->w;
  out->height = g->h;
  out->image = g->orig;
  out->firstPiece = g->pieceCount > 0 && g->drawInfo != nullptr ? g->drawInfo[0].piece : nullptr;
  out->movieHandle = g->movieHandle;
  return 0;
}

int IsGraphReady(int handle) { return GetGraphRecord(handle, 0) != nullptr ? 1 : 0; }

int IsMultiSampleTargetGraph(int handle) {
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr || g->orig == nullptr || !g->orig->req.hardware) return 0;
  return g->orig->req.multisampleCount != 0 ? 1 : 0;
}

int DestroyGraph(int handle, int ignored) {
  (void)ignored;
  return DeleteHandle(handle);
}

int QueryGraphSize(int handle, int* w, int* h) {
  int gw, gh;
  if (handle == kDrawScreenBack || handle == kDrawScreenFront) {
    gw = GraphScreen.width;
    gh = GraphScreen.height;
  } else {
    const GraphRecord* g = GetGraphRecord(handle, 1);
    if (g == nullptr) return -1;
    gw = g->w;
    gh = g->h;
  }
  if (w != nullptr) *w = gw;
  if (h != nullptr) *h = gh;
  return 0;
}

int QueryGraphTextureSize(int handle, int* w, int* h) {
  const GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr) return -1;
  int tw = g->w, th = g->h;
  if (g->orig != nullptr && g->orig->req.hardware && g->orig->pieceCount > 0) {
    tw = g->orig->pieces[0].texW;
    th = g->orig->pieces[0].texH;
  }
  if (w != nullptr) *w = tw;
  if (h != nullptr) *h = th;
  return 0;
}

int SetGraphDeletedFlag(int handle, int* flag) {
  GraphRecord* g = GetGraphRecord(handle, 0);
  if (g == nullptr) return -1;
  g->deletedFlag = flag;
  if (flag != nullptr) *flag = 0;
  return 0;
}

int DeleteGraphRecord(HandleHead* record) {
  GraphRecord* g = AsGraph(record);
  if (g->movieHandle != -1) DeleteHandle(g->movieHandle);
  g->movieHandle = -1;
  // The draw target goes back to the front screen, so that neither the software
  // target nor the device target keeps this graph's image.
  const int self = record->handle;
  for (int i = 1; i < kDrawTargetSlots; ++i)
    if (DrawSettings.targets[i] == self) DrawSettings.targets[i] = -1;
  if (DrawSettings.targets[0] == self && SetDrawingTarget(kDrawScreenFront) != 0) {
    DrawSettings.targets[0] = kDrawScreenFront;
    SoftDraw.target = &ScreenMemImg;
  }
  if (DrawSettings.depthGraph == self && SetDepthGraph(-2) != 0) DrawSettings.depthGraph = -2;
  if (g->orig != nullptr) {
    OriginalImage* o = g->orig;
    if (!o->req.hardware) FreeMemImg(&g->view);
    if (--o->refs == 0) {
      if (SoftDraw.blend == &o->image) SoftDraw.blend = nullptr;
      if (o->req.hardware)
        ReleaseOriginalImageTextures(o);
      else
        FreeMemImg(&o->image);
      TrackedFree(o);
    }
    g->orig = nullptr;
  }
  for (void*& b : g->buffers) {
    if (b != nullptr) TrackedFree(b);
    b = nullptr;
  }
  if (g->drawInfo != nullptr) TrackedFree(g->drawInfo);
  g->drawInfo = nullptr;
  g->pieceCount = 0;
  ReleaseGraphRestoreInfo(g->restoreInfo);
  g->restoreInfo = nullptr;
  if (g->deletedFlag != nullptr) *g->deletedFlag = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Texture format request and piece sizes

int MakeTextureFormatRequest(const GraphCreateSettings* s, int w, int h, int alpha, int paletted, int compressedKind,
                             TextureFormatRequest* out, int mipCount) {
  TextureFormatRequest r{};
  const int hw = hardwareMode ? 1 : 0;
  const int target = hw && s->drawTarget == 1 ? 1 : 0;
  const int blend = s->blendImage && !target ? 1 : 0;
  r.hardware = static_cast<uint8_t>(hw);
  r.alpha = static_cast<uint8_t>(target ? s->drawTargetAlpha != 0 : alpha != 0);
  r.drawTarget = static_cast<uint8_t>(hw ? target : !blend);
  r.software = static_cast<uint8_t>(!hw);
  r.managedPool = static_cast<uint8_t>(hw);
  r.directWrite = static_cast<uint8_t>(hw && !target ? s->directWrite != 0 : 0);
  r.compressedKind = static_cast<uint8_t>(hw ? compressedKind : 0);
  int mips;
  if (!hw)
    mips = 0;
  else if (target)
    mips = 1;
  else if (mipCount >= 0)
    mips = mipCount;
  else if (s->mipLevels == -1)
    mips = FullMipChain(w, h);
  else if (s->mipLevels == 0)
    mips = 1;
  else
    mips = s->mipLevels & 0xFF;
  r.mipLevels = static_cast<uint8_t>(mips);
  r.alphaTest = static_cast<uint8_t>(!r.alpha && !target ? s->alphaTest != 0 : 0);
  r.floatChannels = static_cast<uint8_t>(target ? s->drawTargetFloat : 0);
  int depth;
  if (s->colorBitDepth != 0)
    depth = static_cast<int>(s->colorBitDepth);
  else if (hw && r.alpha)
    depth = 32;
  else
    depth = GraphScreen.colorDepth;
  if (blend) depth = 32;
  if (blend && hw) r.alpha = 1;
  r.bitDepth = static_cast<uint8_t>(depth);
  r.channelLayout = static_cast<uint8_t>(target ? s->channelKind : 0);
  r.bitsPerChannel = static_cast<uint8_t>(target ? s->bitsPerChannel : 0);
  r.blendImage = static_cast<uint8_t>(blend);
  r.paletted = static_cast<uint8_t>(!hw && paletted && !alpha ? 1 : 0);
  r.multisampleCount = static_cast<uint8_t>(target ? s->multisampleType : 0);
  r.multisampleQuality = static_cast<uint8_t>(target ? s->multisampleQuality : 0);
  *out = r;
  return 0;
}

int SplitTextureSize(int length, int maximum, int exactAllowed, uint16_t* sizes) {
  const int m = maximum > 0 ? maximum : D3D9DeviceCaps.maxTextureWidth;
  if (m < 1 || m > 0x8000 || length > 0x7FFF) {
    WriteLogF("テクスチャの分割サイズが不正です( 長さ %d 最大 %d )", length, m);
    return -1;
  }
  if (exactAllowed && (!D3D9DeviceCaps.pow2Required || D3D9DeviceCaps.nonPow2Conditional) && length <= m) {
    sizes[0] = static_cast<uint16_t>(length);
    return 1;
  }
  if (length <= 1) {
    sizes[0] = 1;
    return 1;
  }
  int p = m;
  while (p > 1 && p > length) p /= 2;
  if (2 * p <= m) {
    sizes[0] = static_cast<uint16_t>(p >= length ? p : 2 * p);
    return 1;
  }
  int count = 0;
  int remain = length;
  for (;;) {
    if (count >= kMaxTexturePieces) {
      WriteLogF("テクスチャの分割数が多すぎます( 長さ %d 最大 %d )", length, m);
      return -1;
    }
    sizes[count++] = static_cast<uint16_t>(p);
    remain -= p;
    if (remain <= 0) break;
    if (remain > 3 * p / 4 && p < m) {
      sizes[count - 1] = static_cast<uint16_t>(2 * p);
      break;
    }
    while (remain < p && p > 1) p /= 2;
  }
  if (count >= 2 && sizes[count - 1] == sizes[count - 2] && 2 * sizes[count - 1] <= m) {
    sizes[count - 2] = static_cast<uint16_t>(2 * sizes[count - 2]);
    --count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Set-up and draw information

namespace {

struct PieceRect {
  int x, y, texW, texH;
};

// Piece rectangles row by row, with square-only cuts appended; the count or -1.
int LayoutPieces(int w, int h, int exact, int maximum, PieceRect* out, int capacity) {
  uint16_t cols[kMaxTexturePieces], rows[kMaxTexturePieces];
  const int nc = SplitTextureSize(w, maximum, exact, cols);
  const int nr = SplitTextureSize(h, maximum, exact, rows);
  if (nc < 0 || nr < 0 || static_cast<int64_t>(nc) * nr > capacity) return -1;
  int n = 0;
  for (int r = 0, y = 0; r < nr; y += rows[r++])
    for (int c = 0, x = 0; c < nc; x += cols[c++]) out[n++] = PieceRect{x, y, cols[c], rows[r]};
  if (D3D9DeviceCaps.squareOnly) {
    const int base = n;
    for (int i = 0; i < base; ++i) {
      PieceRect p = out[i];
      if (p.texW == p.texH) continue;
      const int side = std::min(p.texW, p.texH);
      const int along = std::max(p.texW, p.texH);
      out[i].texW = out[i].texH = side;
      for (int k = side; k < along; k += side) {
        if (n >= capacity) return -1;
        out[n++] = p.texW > p.texH ? PieceRect{p.x + k, p.y, side, side} : PieceRect{p.x, p.y + k, side, side};
      }
    }
  }
  return n;
}

}  // namespace

int SetUpGraph(const GraphCreateSettings* s, int handle, int w, int h, int ignored, int alpha, int paletted,
               int compressedKind, int mipCount, int allowLoading) {
  (void)ignored;
  GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr) return -1;
  auto fail = [&] {
    DeleteHandle(handle);
    return -1;
  };
  if (w < 1 || h < 1) return fail();
  TextureFormatRequest req;
  MakeTextureFormatRequest(s, w, h, alpha, paletted, compressedKind, &req, mipCount);

  constexpr int kLayoutCapacity = 4096;
  static PieceRect layout[kLayoutCapacity];
  int pieceCount = 0;
  if (req.hardware) {
    const int exact = req.drawTarget ? 1 : 0;
    pieceCount = LayoutPieces(w, h, exact, static_cast<int>(s->maxPieceSize), layout, kLayoutCapacity);
    if (pieceCount < 0) return fail();
  }
  const size_t bytes = sizeof(OriginalImage) + sizeof(OriginalImagePiece) * static_cast<size_t>(pieceCount);
  auto* o = static_cast<OriginalImage*>(TrackedCalloc(bytes, __FILE__, __LINE__));
  if (o == nullptr) {
    WriteLog("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
    return fail();
  }
  o->refs = 1;
  o->req = req;
  o->transColor = s->transColor;
  o->width = w;
  o->height = h;
  g->orig = o;
  g->x = g->y = 0;
  g->w = w;
  g->h = h;
  g->srcX = g->srcY = 0;

  if (!req.hardware) {
    if (req.blendImage) {
      o->formatIndex = 29;
      if (AllocateMemImg(&o->image, w, h, -1, 0, MEMIMG_FORMAT_MONO8, 0, 0, 0, nullptr) != 0) {
        WriteLog("ブレンド画像用メモリイメージの作成に失敗しました\n");
        return fail();
      }
    } else {
      const int format = req.bitDepth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8;
      o->formatIndex = (format == MEMIMG_FORMAT_565 ? 27 : 29) + (req.alpha ? 1 : 0);
      uint32_t trans = 0xFFFF;
      if (!req.paletted) {
        const ColorFormat* cf = GetMemImgColorFormat(format, req.alpha, 0);
        trans = MatchColorValue(cf, (s->transColor >> 16) & 0xFF, (s->transColor >> 8) & 0xFF, s->transColor & 0xFF,
                                0);
      }
      if (AllocateMemImg(&o->image, w, h, -1, trans, format, req.paletted, req.alpha, 0, nullptr) != 0) {
        WriteLog("メモリイメージの作成に失敗しました\n");
        return fail();
      }
    }
  } else {
    o->formatIndex = GetTextureFormatIndex(&req);
    o->mipLevels = o->formatIndex >= 6 && o->formatIndex <= 10 ? 1 : req.mipLevels;
    o->ownDepth = req.drawTarget && s->ownDepth ? 1 : 0;
    o->pieceCount = pieceCount;
    o->pieces = reinterpret_cast<OriginalImagePiece*>(o + 1);
    for (int i = 0; i < pieceCount; ++i) {
      OriginalImagePiece& p = o->pieces[i];
      p.x = layout[i].x;
      p.y = layout[i].y;
      p.texW = layout[i].texW;
      p.texH = layout[i].texH;
      p.w = std::max(0, std::min(p.texW, w - p.x));
      p.h = std::max(0, std::min(p.texH, h - p.y));
    }
    if (CreateOriginalImageTextures(o) == -1) return fail();
  }
  if (BuildGraphDrawInfo(handle, allowLoading) != 0) return fail();
  return 0;
}

int BuildGraphDrawInfo(int handle, int allowLoading) {
  GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr || g->orig == nullptr) return -1;
  OriginalImage* o = g->orig;
  if (!o->req.hardware) {
    FreeMemImg(&g->view);
    MakeMemImgSubView(&g->view, &o->image, g->x, g->y, g->w, g->h);
    return CheckMemImgReady(&g->view) ? 0 : -1;
  }
  const int gx1 = g->x, gy1 = g->y, gx2 = g->x + g->w, gy2 = g->y + g->h;
  auto overlaps = [&](const OriginalImagePiece& p) {
    return std::max(p.x, gx1) < std::min(p.x + p.texW, gx2) && std::max(p.y, gy1) < std::min(p.y + p.texH, gy2);
  };
  int count = 0;
  for (int i = 0; i < o->pieceCount; ++i)
    if (overlaps(o->pieces[i])) ++count;
  if (count == 0) {
    WriteLog("テクスチャ描画情報の作成に失敗しました\n");
    return -1;
  }
  auto* info = static_cast<GraphDrawInfo*>(TrackedCalloc(sizeof(GraphDrawInfo) * count, __FILE__, __LINE__));
  if (info == nullptr) {
    WriteLog("画像描画情報格納用メモリの確保に失敗しました\n");
    return -1;
  }
  if (g->drawInfo != nullptr) TrackedFree(g->drawInfo);
  g->drawInfo = info;
  g->pieceCount = count;
  const double ratio = static_cast<double>(g->h) / g->w;
  int n = 0;
  for (int i = 0; i < o->pieceCount; ++i) {
    OriginalImagePiece& p = o->pieces[i];
    if (!overlaps(p)) continue;
    GraphDrawInfo& d = info[n++];
    const int x1 = std::max(p.x, gx1), y1 = std::max(p.y, gy1);
    const int x2 = std::min(p.x + p.texW, gx2), y2 = std::min(p.y + p.texH, gy2);
    d.dstX = x1 - gx1;
    d.dstY = y1 - gy1;
    d.texX = x1 - p.x;
    d.texY = y1 - p.y;
    d.w = x2 - x1;
    d.h = y2 - y1;
    const float u1 = static_cast<float>(static_cast<double>(d.texX) / p.texW);
    const float u2 = static_cast<float>(static_cast<double>(d.texX + d.w) / p.texW);
    const float v1 = static_cast<float>(static_cast<double>(d.texY) / p.texH);
    const float v2 = static_cast<float>(static_cast<double>(d.texY + d.h) / p.texH);
    const float fx1 = static_cast<float>(d.dstX), fx2 = static_cast<float>(d.dstX + d.w);
    const float fy1 = static_cast<float>(d.dstY), fy2 = static_cast<float>(d.dstY + d.h);
    d.corners[0] = GraphDrawCorner{fx1, fy1, u1, v1};
    d.corners[1] = GraphDrawCorner{fx2, fy1, u2, v1};
    d.corners[2] = GraphDrawCorner{fx1, fy2, u1, v2};
    d.corners[3] = GraphDrawCorner{fx2, fy2, u2, v2};
    for (int k = 0; k < 4; ++k)
      d.upperLeft[k] = d.corners[k].y <= g->h - d.corners[k].x * ratio ? 1 : 0;
    d.piece = &p;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Cutting

int ShareGraphImage(int newHandle, int srcHandle, int x, int y, int w, int h, int allowLoading) {
  GraphRecord* src = GetGraphRecord(srcHandle, allowLoading);
  GraphRecord* g = GetGraphRecord(newHandle, allowLoading);
  if (src == nullptr || g == nullptr || src->orig == nullptr) return -1;
  g->orig = src->orig;
  ++g->orig->refs;
  g->srcX = src->srcX + x;
  g->srcY = src->srcY + y;
  g->x = src->x + x;
  g->y = src->y + y;
  g->w = w;
  g->h = h;
  SetCutGraphRestoreInfo(newHandle, srcHandle, allowLoading);
  BuildGraphDrawInfo(newHandle, allowLoading);
  return 0;
}

int SetUpCutGraph(int newHandle, int x, int y, int w, int h, int srcHandle, int allowLoading) {
  const GraphRecord* src = GetGraphRecord(srcHandle, allowLoading);
  if (src == nullptr || x < 0 || y < 0 || x >= src->w || y >= src->h) return -1;
  if (x + w > src->w) w = src->w - x;
  if (y + h > src->h) h = src->h - y;
  // A rectangle that is empty after the edge cut shows nothing: refused.
  if (w < 1 || h < 1) return -1;
  return ShareGraphImage(newHandle, srcHandle, x, y, w, h, allowLoading);
}

int CutGraphEx(int x, int y, int w, int h, int srcHandle, int allowLoading) {
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  if (SetUpCutGraph(handle, x, y, w, h, srcHandle, allowLoading) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int CutGraph(int x, int y, int w, int h, int srcHandle) { return CutGraphEx(x, y, w, h, srcHandle, 0); }

// ---------------------------------------------------------------------------
// Soft images

namespace {

struct SoftImageRecord {
  HandleHead head;
  BaseImage image;
};

int CreateSoftImageRecord(HandleHead*) { return 0; }

int DeleteSoftImageRecord(HandleHead* record) {
  ReleaseBaseImage(&reinterpret_cast<SoftImageRecord*>(record)->image);
  return 0;
}

}  // namespace

int InitSoftImageKind() {
  const HandleKindManager* m = GetHandleKindManager(KindSoftImage);
  if (m != nullptr && m->initialized) return -1;
  return InitHandleKind(KindSoftImage, sizeof(SoftImageRecord), kSoftImageHandleMax, CreateSoftImageRecord,
                        DeleteSoftImageRecord, "ソフトイメージ");
}

int DeleteAllSoftImages() { return DeleteAllHandles(KindSoftImage, nullptr); }

int EndSoftImageKind() {
  const HandleKindManager* m = GetHandleKindManager(KindSoftImage);
  if (m == nullptr || !m->initialized) return -1;
  return EndHandleKind(KindSoftImage);
}
