#include "graphics/draw/mask.h"

#include <algorithm>
#include <cstring>

#include "core/handle.h"
#include "core/memory.h"
#include "core/system.h"
#include "d3d9/display.h"
#include "platform/d3d9/d3d9.h"  // D3DLOCKED_RECT, D3DPOOL
#include "graphics/draw/camera.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/memimg_transfer.h"
#include "graphics/image/pixelconvert.h"
#include "graphics/screen/screenimg.h"
#include "types/rect.h"

MaskStateRec MaskState{};

namespace {

constexpr int kMaskHandleMax = 512;

struct MaskRecord {
  HandleHead head;
  void* data;  // freed with the handle
};

int ReturnZero(HandleHead*) { return 0; }

int DeleteMaskRecord(HandleHead* record) {
  auto* m = reinterpret_cast<MaskRecord*>(record);
  if (m->data != nullptr) TrackedFree(m->data);
  m->data = nullptr;
  return 0;
}

bool IsScreen(int target) { return target == -2 || target == -3 || target == -4 || target == -5; }

const GraphRecord* TargetGraph() {
  const int target = DrawSettings.targets[0];
  return IsScreen(target) ? nullptr : GetGraphRecord(target, 1);
}

int PixelBytesOf(const MEMIMG* img) {
  return img->body != nullptr && img->body->colorFormat != nullptr ? img->body->colorFormat->bytesPerPixel : 0;
}

int NextPow2(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

void ReleaseObject(void*& object) {
  if (object != nullptr) ReleaseD3D9Object(object);
  object = nullptr;
}

// The rectangle clipped to the draw area and to the mask plane; false when empty.
bool ClipToMask(int r[4]) {
  ClipRectToRect(r, DrawSettings.clip);
  const int plane[4] = {0, 0, MaskState.planeW, MaskState.planeH};
  ClipRectToRect(r, plane);
  return r[0] < r[2] && r[1] < r[3];
}

}  // namespace

MEMIMG* GetRealSoftTarget() {
  const GraphRecord* g = TargetGraph();
  return g != nullptr ? const_cast<MEMIMG*>(&g->view) : &ScreenMemImg;
}

void* GetRealTargetSurface() {
  const GraphRecord* g = TargetGraph();
  if (g != nullptr) {
    const OriginalImage* o = g->orig;
    if (o == nullptr || !o->req.hardware || o->pieceCount < 1) return nullptr;
    const OriginalImagePiece& p = o->pieces[0];
    return o->req.multisampleCount && p.surfaces[1] != nullptr ? p.surfaces[1] : p.surfaces[0];
  }
  return SubBackBufferSurface != nullptr ? SubBackBufferSurface : BackBufferSurface;
}

// ---------------------------------------------------------------------------
// Kind and screen

int InitMaskKind() {
  if (MaskState.setUp) return -1;
  if (InitHandleKind(KindMask, sizeof(MaskRecord), kMaskHandleMax, ReturnZero, DeleteMaskRecord, "マスク") != 0)
    return -1;
  MaskState.setUp = 1;
  return 0;
}

int EndMaskKind() {
  if (!MaskState.setUp) return -1;
  if (MaskState.used) SetMaskScreenUsed(0);
  ReleaseMaskScreen();
  MaskState.created = 0;
  MaskState.active = 0;
  DeleteAllHandles(KindMask, nullptr);
  MaskState.setUp = 0;
  EndHandleKind(KindMask);
  return 0;
}

int CreateMaskScreen(int create) {
  if (!create) return 0;
  MaskStateRec& m = MaskState;
  // The plane is indexed with screen pixels: it has the screen's size, not the
  // logical one of the 320 x 240 mode.
  const int w = GraphScreen.width, h = GraphScreen.height;
  if (m.plane == nullptr) {
    const int pitch = (w + 3) / 4 * 4;
    m.plane = static_cast<uint8_t*>(TrackedCalloc(static_cast<size_t>(pitch) * h, __FILE__, __LINE__));
    if (m.plane == nullptr) ExitOnFatalError("マスク用メモリの確保に失敗しました");
    m.planeW = w;
    m.planeH = h;
    m.planePitch = pitch;
  }
  if (hardwareMode) {
    if (MaskColorTextureFormat == D3DFMT_UNKNOWN)
      ExitOnFatalError("マスク描画用カラーバッファで使用できるテクスチャフォーマットがありませんでした");
    if (MaskAlphaTextureFormat == D3DFMT_UNKNOWN)
      ExitOnFatalError("マスク描画用アルファチャンネルバッファで使用できるテクスチャフォーマットがありませんでした");
    m.texW = NextPow2(std::max(w, 1));
    m.texH = NextPow2(std::max(h, 1));
    if (m.imageTexture == nullptr) {
      if (D3D9DevCreateTexture(m.texW, m.texH, 1, 512, MaskAlphaTextureFormat, 0, &m.imageTexture, nullptr) != 0)
        ExitOnFatalError("マスク用イメージテクスチャの作成に失敗しました");
      void* level0 = nullptr;
      if (D3D9TexGetSurfaceLevel(m.imageTexture, 0, &level0) == 0 && level0 != nullptr) {
        const RECT all{0, 0, w, h};
        D3DLOCKED_RECT locked{};
        if (LockSurfaceOnMainThread(level0, &locked, &all, 0, 0) == 0 && locked.pBits != nullptr) {
          auto* bits = static_cast<uint8_t*>(locked.pBits);
          const int pitch = locked.Pitch;
          const ColorFormat* f = GetD3D9ColorFormat(MaskAlphaTextureFormat);
          const int bpp = f != nullptr ? f->bytesPerPixel : 1;
          for (int y = 0; y < h; ++y) std::memset(bits + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(w) * bpp);
          UnlockSurfaceOnMainThread(level0, 0);
        }
        ReleaseD3D9Object(level0);
      }
    }
    if (m.screenTexture == nullptr &&
        D3D9DevCreateTexture(m.texW, m.texH, 1, 1, BackBufferFormat, 0, &m.screenTexture, nullptr) != 0)
      ExitOnFatalError("マスク用スクリーンテクスチャの作成に失敗しました");
    if (m.screenSurface == nullptr && m.screenTexture != nullptr)
      D3D9TexGetSurfaceLevel(m.screenTexture, 0, &m.screenSurface);
  } else if (!m.imageMade) {
    if (AllocateMemImgPlain(&m.image, w, h, -1) != 0) ExitOnFatalError("マスク用 MEMIMG の作成に失敗しました");
    m.imageMade = 1;
  }
  return 0;
}

int ReleaseMaskScreen() {
  MaskStateRec& m = MaskState;
  if (m.plane != nullptr) TrackedFree(m.plane);
  m.plane = nullptr;
  m.planeW = m.planeH = m.planePitch = 0;
  if (m.imageMade) FreeMemImg(&m.image);
  m.image = MEMIMG{};
  m.imageMade = 0;
  ReleaseObject(m.screenSurface);
  ReleaseObject(m.screenTexture);
  ReleaseObject(m.imageTexture);
  if (SoftDraw.target == &m.image) SoftDraw.target = GetRealSoftTarget();
  return 0;
}

int RestoreMaskScreen() {
  if (!MaskState.setUp) return -1;
  CreateMaskScreen(MaskState.created);
  if (MaskState.used) SetMaskScreenUsed(1);
  return 0;
}

int IsMaskScreenUsed() { return MaskState.used; }

int SetMaskScreenUsed(int on) {
  MaskStateRec& m = MaskState;
  if (!m.setUp || m.plane == nullptr) return -1;
  m.used = on;
  m.active = on && m.created ? 1 : 0;
  if (hardwareMode) {
    FlushVertexBatch(0);
    RenderTargetArgs args{};
    args.surface = m.active && m.screenSurface != nullptr ? m.screenSurface : GetRealTargetSurface();
    SetD3D9RenderTarget(&args);
    SelectD3D9DepthSurface();
    SetD3D9ViewportRect(DrawSettings.clip[0], DrawSettings.clip[1], DrawSettings.clip[2], DrawSettings.clip[3]);
  } else {
    SoftDraw.target = m.active && m.imageMade ? &m.image : GetRealSoftTarget();
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The hooks around a draw

int PrepareMaskBeforeDraw(const int rect[4]) {
  MaskStateRec& m = MaskState;
  if (++m.nesting != 1) return 0;
  if (!m.active) return 0;
  int r[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (!ClipToMask(r)) return 0;
  if (!hardwareMode) {
    MEMIMG* real = GetRealSoftTarget();
    if (!m.imageMade || !CheckMemImgReady(real)) return 0;
    const int bounds[4] = {0, 0, std::min(real->width, m.image.width), std::min(real->height, m.image.height)};
    ClipRectToRect(r, bounds);
    if (r[0] < r[2] && r[1] < r[3]) CopyMemImgRect(&m.image, real, r, r[0], r[1]);
  } else if (m.screenSurface != nullptr) {
    m.savedTarget = GetRealTargetSurface();
    const RECT rc{r[0], r[1], r[2], r[3]};
    D3D9DevStretchRect(m.savedTarget, &rc, m.screenSurface, &rc, 0);
  }
  return 0;
}

namespace {

// Software: the mask image's pixels become the target's where the plane allows.
void ApplySoft(const int r[4]) {
  MaskStateRec& m = MaskState;
  MEMIMG* real = GetRealSoftTarget();
  if (!m.imageMade || !CheckMemImgReady(real) || !CheckMemImgReady(&m.image)) return;
  const int bpp = PixelBytesOf(real);
  if ((bpp != 2 && bpp != 4) || bpp != PixelBytesOf(&m.image)) return;
  const int x2 = std::min({r[2], real->width, m.image.width});
  const int y2 = std::min({r[3], real->height, m.image.height});
  for (int y = r[1]; y < y2; ++y) {
    const uint8_t* plane = m.plane + static_cast<size_t>(y) * m.planePitch;
    uint8_t* dst = real->pixels + static_cast<size_t>(y) * real->body->pitch;
    const uint8_t* src = m.image.pixels + static_cast<size_t>(y) * m.image.body->pitch;
    for (int x = r[0]; x < x2; ++x) {
      const bool allowed = m.reverse ? plane[x] != 0 : plane[x] == 0;
      if (allowed) std::memcpy(dst + static_cast<size_t>(x) * bpp, src + static_cast<size_t>(x) * bpp, bpp);
    }
  }
}

struct MaskVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

void ApplyDevice(const int r[4]) {
  MaskStateRec& m = MaskState;
  RenderTargetArgs target{};
  target.surface = m.savedTarget;
  SetD3D9RenderTarget(&target);
  BeginD3D9Scene();
  const int depthTest = CameraState.useZBuffer;
  SetD3D9ZEnable(0);
  D3D9DevSetVertexShader(nullptr);
  D3D9DevSetPixelShader(nullptr);
  SetD3D9ViewportRect(DrawSettings.clip[0], DrawSettings.clip[1], DrawSettings.clip[2], DrawSettings.clip[3]);
  // Stage 0 the mask screen's colour, stage 1 the plane's alpha, compared with
  // 0: equal (normal) or not equal (reverse) passes. No blending.
  constexpr int16_t kSelectArg1 = 2, kArgCurrent = 1, kArgTexture = 2;
  D3D9BlendBlock block{};
  block.alphaTestEnable = 1;
  block.alphaRef = 0;
  block.alphaFunc = m.reverse ? 6 : 3;
  block.textureFactor = 0xFFFFFFFFu;
  block.srcBlend = block.destBlend = block.blendOp = -1;
  block.stageCount = 2;
  block.stages[0] = {reinterpret_cast<uintptr_t>(m.screenTexture), 0, 0, kArgTexture, -1, kSelectArg1,
                     kArgTexture, -1, kSelectArg1};
  block.stages[1] = {reinterpret_cast<uintptr_t>(m.imageTexture), 0, 0, kArgTexture, -1, kSelectArg1,
                     kArgCurrent, -1, kSelectArg1};
  const BlendBlockArgs blend{&block, 0, 0};
  ApplyD3D9BlendBlock(&blend);
  if (BuiltinShadersUsable) D3D9DevSetPixelShader(MaskBlendShader);
  const float tw = static_cast<float>(m.texW), th = static_cast<float>(m.texH);
  const float x1 = static_cast<float>(r[0]), y1 = static_cast<float>(r[1]);
  const float x2 = static_cast<float>(r[2]), y2 = static_cast<float>(r[3]);
  const MaskVertex quad[4] = {
      {x1 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, x1 / tw, y1 / th},
      {x2 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, x2 / tw, y1 / th},
      {x1 - 0.5f, y2 - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, x1 / tw, y2 / th},
      {x2 - 0.5f, y2 - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, x2 / tw, y2 / th},
  };
  D3D9DevSetFVF(0x144);
  D3D9DevDrawPrimitiveUP(5, 2, quad, static_cast<int>(sizeof(MaskVertex)));
  EndD3D9Scene();
  BeginD3D9Scene();
  SetD3D9UserBlendInfo(nullptr, 0);
  D3D9DevSetPixelShader(nullptr);
  SetD3D9ZEnable(depthTest);
  RenderTargetArgs back{};
  back.surface = m.screenSurface;
  SetD3D9RenderTarget(&back);
  SetD3D9ViewportRect(DrawSettings.clip[0], DrawSettings.clip[1], DrawSettings.clip[2], DrawSettings.clip[3]);
}

}  // namespace

int ApplyMaskAfterDraw(int x1, int y1, int x2, int y2) {
  MaskStateRec& m = MaskState;
  if (m.nesting <= 0) {
    m.nesting = 0;
    return 0;
  }
  if (--m.nesting != 0) return 0;
  int r[4] = {x1, y1, x2, y2};
  if (!m.active || m.plane == nullptr || !ClipToMask(r)) return 0;
  if (!hardwareMode)
    ApplySoft(r);
  else if (m.screenSurface != nullptr)
    ApplyDevice(r);
  return 0;
}
