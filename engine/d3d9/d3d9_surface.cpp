// Depth surfaces, render-target resolve and the draw-screen lock.
#include <cstring>

#include "core/log.h"
#include "core/services.h"
#include "d3d9/d3d9_texture.h"

namespace d3d9layer {

ScreenLockStateRecord ScreenLockState{};

#define S D3D9State

namespace {

// The view of a graph handle that is valid and has no load pending.
bool LookUpGraph(int handle, GraphTextureView* view) {
  return handle >= 0 && Services().graphics.GetGraphTextureView(handle, 0, view) == 0 && view->image != nullptr;
}

IDirect3DSurface9* DepthOf(const GraphTextureView& v) {
  return v.firstPiece != nullptr ? static_cast<IDirect3DSurface9*>(v.firstPiece->surfaces[2]) : nullptr;
}

void Release(IDirect3DSurface9*& s) {
  if (s != nullptr) {
    ReleaseD3D9Object(s);
    s = nullptr;
  }
}

}  // namespace

int SelectD3D9DepthSurface() {
  if (!HasD3D9Device()) return -1;
  const GraphicsService& g = Services().graphics;
  IDirect3DSurface9* chosen = S.sharedZBuffer;
  if (!g.IsMaskScreenUsed()) {
    GraphTextureView target{}, depth{};
    const bool hasDepth = LookUpGraph(g.GetDepthGraphHandle(), &depth);
    if (LookUpGraph(g.GetDrawingTarget(), &target)) {
      if (hasDepth && depth.width >= target.width && depth.height >= target.height)
        chosen = DepthOf(depth);
      else if (DepthOf(target) != nullptr)
        chosen = DepthOf(target);
      else if (target.width <= S.sharedZBufferWidth && target.height <= S.sharedZBufferHeight)
        chosen = S.sharedZBuffer;
      else
        chosen = nullptr;
    } else if (hasDepth && depth.width >= D3D9Screen.width && depth.height >= D3D9Screen.height) {
      chosen = DepthOf(depth);
    }
  }
  D3D9DevSetDepthStencilSurface(chosen);
  return 0;
}

int ResolveD3D9RenderTarget(OriginalImagePiece* piece) {
  if (!HasD3D9Device() || piece == nullptr || piece->surfaces[0] == nullptr || piece->surfaces[1] == nullptr)
    return -1;
  D3D9DevStretchRect(static_cast<IDirect3DSurface9*>(piece->surfaces[1]), nullptr,
                     static_cast<IDirect3DSurface9*>(piece->surfaces[0]), nullptr, D3DTEXF_NONE);
  return 0;
}

int LockDrawScreenImage(const RECT* rect, BaseImage* image, int screen, int readOnly, int pieceIndex) {
  FlushVertexBatch(0);
  if (HasDirect3D9() && D3D9SceneOpen && HasD3D9Device()) {
    D3D9DevEndScene();
    D3D9SceneOpen = 0;
  }
  ScreenLockStateRecord& lock = ScreenLockState;
  if (lock.locked || rect == nullptr || image == nullptr) return -1;
  // The software screens are read by the front-end itself.
  if (!hardwareMode || !HasD3D9Device()) return -1;
  if (screen == -1) screen = Services().graphics.GetDrawingTarget();
  GraphTextureView graph{};
  const bool isGraph = LookUpGraph(screen, &graph);
  // The rectangle lies in the screen that is locked: the chosen piece of a graph.
  const OriginalImagePiece* piece = nullptr;
  int limitW = D3D9Screen.width, limitH = D3D9Screen.height;
  if (isGraph) {
    if (pieceIndex < 0 || pieceIndex >= graph.image->pieceCount) return -1;
    piece = &graph.image->pieces[pieceIndex];
    limitW = piece->w;
    limitH = piece->h;
  }
  if (rect->left < 0 || rect->left >= rect->right || rect->right > limitW || rect->top < 0 ||
      rect->top >= rect->bottom || rect->bottom > limitH)
    return -1;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;

  IDirect3DSurface9* surface;
  D3DFORMAT format;
  if (isGraph) {
    surface = static_cast<IDirect3DSurface9*>(piece->surfaces[1] ? piece->surfaces[1] : piece->surfaces[0]);
    const int index = graph.image->formatIndex;
    format = index >= 0 && index < kTextureFormatCount ? TextureFormatTable[index] : D3DFMT_UNKNOWN;
  } else {
    surface = S.subBackBuffer ? S.subBackBuffer : S.backBuffer;
    format = D3D9Caps.backBufferFormat;
  }
  const ColorFormat* descriptor = GetD3D9ColorFormat(format);
  if (surface == nullptr || descriptor == nullptr) return -1;
  const uint32_t flags = readOnly ? D3DLOCK_READONLY : 0;
  D3DLOCKED_RECT locked{};
  bool direct = false;
  if (D3D9Caps.useBackBufferLock && D3D9SurfLockRect(surface, &locked, rect, flags) == D3D_OK) {
    lock.lockedSurface = surface;
    lock.copySurface = nullptr;
    direct = true;
  }
  if (!direct) {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* plain = nullptr;
    if (D3D9DevCreateRenderTarget(w, h, format, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr) != D3D_OK) {
      WriteLog("バックバッファロック用描画可能サーフェスの作成に失敗しました\n");
      return -1;
    }
    if (D3D9DevCreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &plain, nullptr) != D3D_OK) {
      WriteLog("バックバッファロック用システムメモリサーフェスの作成に失敗しました\n");
      Release(target);
      return -1;
    }
    const RECT whole{0, 0, w, h};
    // Each step's failure would hand back unread memory as the screen.
    const bool read = D3D9DevStretchRect(surface, rect, target, &whole, D3DTEXF_NONE) == D3D_OK &&
                      D3D9DevGetRenderTargetData(target, plain) == D3D_OK &&
                      D3D9SurfLockRect(plain, &locked, nullptr, flags) == D3D_OK;
    Release(target);
    if (!read) {
      Release(plain);
      return -1;
    }
    lock.copySurface = plain;
    lock.lockedSurface = nullptr;
  }
  image->format = *descriptor;
  image->width = w;
  image->height = h;
  image->pitch = locked.Pitch;
  image->pixels = static_cast<uint8_t*>(locked.pBits);
  image->mipCount = 0;
  lock.locked = 1;
  return 0;
}

int UnlockDrawScreenImage() {
  ScreenLockStateRecord& lock = ScreenLockState;
  if (!lock.locked) return 0;
  if (lock.copySurface != nullptr) {
    D3D9SurfUnlockRect(lock.copySurface);
    Release(lock.copySurface);
  } else if (lock.lockedSurface != nullptr) {
    D3D9SurfUnlockRect(lock.lockedSurface);
    lock.lockedSurface = nullptr;
  }
  lock.locked = 0;
  return 0;
}

#undef S

}  // namespace d3d9layer
