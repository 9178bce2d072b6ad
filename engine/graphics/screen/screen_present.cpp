// The frame flip, the device rebuild and the reloading of every graph.
#include <cstring>

#include "core/asyncload.h"
#include "core/drawgate.h"
#include "core/handle.h"
#include "core/input.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/text/font.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/image/imagefront.h"
#include "graphics/draw/mask.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_hooks.h"
#include "graphics/text/screenlog.h"
#include "platform/os/os.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender.h"
#include "zarvo.h"

namespace {

int g_drawingLog = 0;  // the on-screen log is being drawn
int g_reloadLoads = 0;

// The on-screen log over the whole screen, without blend or brightness.
void DrawLogOverFrame() {
  DrawSettingsRec& s = DrawSettings;
  const int clip[4] = {s.clip[0], s.clip[1], s.clip[2], s.clip[3]};
  int rawClip[4];
  std::memcpy(rawClip, s.rawClip, sizeof rawClip);
  const int mode = s.blendMode, param = s.blendParam;
  const uint8_t bright[3] = {s.bright[0], s.bright[1], s.bright[2]};
  SetDrawingClip(0, 0, s.targetW, s.targetH);
  SetDrawingBlend(0, 0);
  SetDrawingBrightness(255, 255, 255);
  g_drawingLog = 1;
  DrawScreenLog();
  g_drawingLog = 0;
  SetDrawingClip(clip[0], clip[1], clip[2], clip[3]);
  std::memcpy(s.rawClip, rawClip, sizeof rawClip);
  SetDrawingBlend(mode, param);
  SetDrawingBrightness(bright[2], bright[1], bright[0]);
}

}  // namespace

int PresentFrame() {
  WaitWhileInactive();
  return PresentFrameCore(nullptr);
}

int PresentFrameCore(const RECT* dest) {
  ScreenStateRec& s = ScreenState;
  s.presenting = 1;
  if (g_drawingLog) {
    s.presenting = 0;
    return 0;
  }
  if (!s.graphicsStarted || IsQuitRequested()) {
    s.presenting = 0;
    return -1;
  }
  if (MaskState.active) {
    const int* c = DrawSettings.clip;
    ApplyMaskAfterDraw(c[0], c[1], c[2], c[3]);
  }
  if (IsScreenLogShown()) DrawLogOverFrame();
  DibInfoBlock block;
  const PresentArgs present{dest, IsVSyncWait(), Flag320(), DescribeScreenForPresent(&block)};
  PresentScreen(&present);
  CountFramePresent();
  s.presenting = 0;
  return 0;
}

int FlipForRedraw() {
  if (!GetWindowModeFlag() && hardwareMode) UseD3D9SubBackBuffer();
  return PresentFrameCore(nullptr);
}

// ---------------------------------------------------------------------------
// Device loss and rebuild

void ReleaseGraphicsDevice() {
  if (hardwareMode) {
    ReleaseMaskScreen();
    ReleaseAllD3D9Resources();
  }
  TermDisplayDevice();
}

int RestoreAfterDeviceLoss() { return ResetGraphicsDevice(0, -1, -1, -1, -1); }

int ResetGraphicsDevice(int modeChange, int bpp, int w, int h, int rate) {
  // No loader may touch a device object during the rebuild; quitting ends the wait.
  const DWORD pause = GetSystemProcessorCount() == 1 ? 2 : 0;
  while (GetAsyncLoadCount() > 0 && !IsQuitRequested()) {
    RunMainThreadRequests();
    Sleep(pause);
  }

  const int wasHardware = hardwareMode;
  if (hardwareMode) {
    ReleaseMaskScreen();
    ReleaseAllD3D9Resources();
  }
  TermDisplayDevice();

  ScreenStateRec& s = ScreenState;
  if (modeChange) {
    int curW, curH;
    GetScreenSizeVars(&curW, &curH);
    if (rate != -1) s.refreshRate = rate;
    if (bpp != -1) s.colorBitDepth = bpp;
    StoreMemImgDefaultFormat(QueryColorDepth() == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8);
    SetScreenSizeVars(w != -1 ? w : curW, h != -1 ? h : curH);
  } else {
    EndInput();
    InitInput();
  }

  const int made = SetupDisplayForScreen();
  // Textures without a device and no screen image: nothing could be drawn.
  if (wasHardware && (made != 0 || !hardwareMode))
    ExitOnFatalError("グラフィックデバイスの再構築がハードウエアモードで行えませんでした\n");
  if (hardwareMode) {
    RestoreD3D9Resources();
    RestoreMaskScreen();
    Mat4 view{}, projection{}, screen{};
    if (!modeChange) {
      view = CameraState.view;
      projection = CameraState.projection;
      screen = CameraState.screen;
    }
    SetDrawingTarget(DrawSettings.targets[0]);
    ReapplyD3D9SceneStates();
    for (int i = 0; i < 2; ++i) {
      ClearDrawingTarget(nullptr);
      PresentFrameCore(nullptr);
    }
    RestoreGraphics();
    ReapplyD3D9States();
    RestoreModelVertexBuffers();
    LightTable.changed = 1;
    if (!modeChange) {
      const int* r = DrawSettings.rawClip;
      SetDrawingClip(r[0], r[1], r[2], r[3]);
      ApplyWorldMatrix(&CameraState.world);
      ApplyViewMatrix(&view);
      ApplyProjectionMatrix(&projection);
      ApplyScreenMatrix(&screen);
    }
    for (int i = 1; i < GetRenderTargetCount(); ++i) {
      const int target = DrawSettings.targets[i];
      DrawSettings.targets[i] = -1;
      SetRenderTargetN(i, target);
    }
  }
  Services().movies.CheckMovieModuleReady();
  return 0;
}

int RestoreGraphics() {
  const int async = GetAsyncLoadFlag();
  SetAsyncLoadFlag(0);
  if (DrawSettings.restoreCallback != nullptr) DrawSettings.restoreCallback();
  RestoreModelTextures();
  RestoreAllFonts();
  SetAsyncLoadFlag(async);
  return 0;
}

// ---------------------------------------------------------------------------
// Reloading every graph from its restore information

namespace {

struct KeptLoad {
  BaseImage colour{}, alpha{};
  int loaded = 0;  // the images hold a load
  int hasAlpha = 0;
  const char* fileName = nullptr;  // of the last file load
  const void* memData = nullptr;   // of the last memory load
  const void* memAlpha = nullptr;
  int mirror = 0;

  void Free() {
    if (loaded) {
      ReleaseBaseImage(&colour);
      ReleaseBaseImage(&alpha);
    }
    colour = BaseImage{};
    alpha = BaseImage{};
    loaded = hasAlpha = 0;
    fileName = nullptr;
    memData = memAlpha = nullptr;
  }
};

bool SameBytes(const void* a, size_t aSize, const void* b, size_t bSize) {
  if (a == b) return aSize == bSize;
  if (a == nullptr || b == nullptr || aSize != bSize) return false;
  return std::memcmp(a, b, aSize) == 0;
}

}  // namespace

void ReloadAllGraphs() {
  WriteLog("グラフィックを復帰します\n");
  g_reloadLoads = 0;
  HandleKindManager* m = GetHandleKindManager(KindGraph);
  KeptLoad kept;
  const GraphRestoreInfo* lastMem = nullptr;
  if (m != nullptr && m->initialized) {
    for (int i = m->lowIndex; i <= m->highIndex && m->count > 0; ++i) {
      HandleHead* head = m->slots[i];
      if (head == nullptr) continue;
      const GraphRecord* g = reinterpret_cast<const GraphRecord*>(head);
      const GraphRestoreInfo* info = g->restoreInfo;
      if (info == nullptr) continue;
      const int handle = head->handle;
      const BaseImage* colour = nullptr;
      const BaseImage* alpha = nullptr;
      if (info->fileName != nullptr) {
        if (!(kept.loaded && kept.fileName != nullptr && std::strcmp(kept.fileName, info->fileName) == 0 &&
              kept.mirror == info->mirror)) {
          kept.Free();
          ++g_reloadLoads;
          const int r = LoadBaseImagePair(info->fileName, nullptr, 0, 0, nullptr, 0, 0, &kept.colour, &kept.alpha,
                                          info->mirror);
          if (r < 0) {
            kept.Free();
            WriteLogF("ファイル:%s がロードできませんでした", info->fileName);
            continue;
          }
          kept.loaded = 1;
          kept.hasAlpha = r == 0;
          kept.fileName = info->fileName;
          kept.mirror = info->mirror;
        }
        colour = &kept.colour;
        alpha = kept.hasAlpha ? &kept.alpha : nullptr;
      } else if (info->memData != nullptr) {
        const bool same = kept.loaded && kept.memData != nullptr && lastMem != nullptr &&
                          SameBytes(lastMem->memData, lastMem->memSize, info->memData, info->memSize) &&
                          SameBytes(lastMem->memAlpha, lastMem->memAlphaSize, info->memAlpha, info->memAlphaSize) &&
                          kept.mirror == info->mirror;
        if (!same) {
          kept.Free();
          lastMem = nullptr;
          ++g_reloadLoads;
          const int r = LoadBaseImagePair(nullptr, info->memData, info->memSize, 1, info->memAlpha,
                                          info->memAlphaSize, info->memAlpha != nullptr ? 1 : 2, &kept.colour,
                                          &kept.alpha, info->mirror);
          if (r < 0) {
            kept.Free();
            WriteLog("メモリからの画像データのローができませんでした");
            continue;
          }
          kept.loaded = 1;
          kept.hasAlpha = r == 0;
          kept.memData = info->memData;
          kept.memAlpha = info->memAlpha;
          kept.mirror = info->mirror;
          lastMem = info;
        }
        colour = &kept.colour;
        alpha = kept.hasAlpha ? &kept.alpha : nullptr;
      } else {
        colour = info->colour;
        alpha = info->alpha != nullptr && info->alpha->pixels != nullptr ? info->alpha : nullptr;
        if (colour == nullptr) continue;
      }
      TransferImageToGraph(colour, alpha, g->srcX, g->srcY, handle, GraphLoad.transOff ? 0 : 1, 0);
    }
  }
  kept.Free();
  WriteLog("グラフィックの復帰が完了しました\n");
}

int GetReloadLoadCountForTests() { return g_reloadLoads; }
