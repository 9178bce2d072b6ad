// Screen description, graphics start-up and end, screen-mode changes.
#include "graphics/screen/screen.h"

#include <cstdlib>

#include "core/handle.h"
#include "core/log.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/filter/filter_shader.h"
#include "graphics/text/font.h"
#include "graphics/draw/graph.h"
#include "graphics/image/imageload.h"
#include "graphics/draw/mask.h"
#include "graphics/screen/screenimg.h"
#include "types/matrix.h"
#include "softrender/softrender.h"
#include "zarvo.h"

ScreenStateRec ScreenState{};

namespace {

// The handle kinds of the device layer's shaders and buffers: their handles hold
// bare heads.
constexpr int kShaderHandleMax = 4096;
constexpr int kBufferHandleMax = 16384;

DisplayModeInfo* g_modes = nullptr;
int g_modeCount = 0;
bool g_modesRead = false;

void ReadDisplayModes() {
  if (g_modesRead) return;
  g_modesRead = true;
  if (GetDisplayModeList(&g_modeCount, &g_modes) != 0) g_modeCount = 0;
}

// What the graph code and the software renderer read of the screen.
void SyncGraphScreen() {
  GraphScreen.width = ScreenState.screenWidth > 0 ? ScreenState.screenWidth : 640;
  GraphScreen.height = ScreenState.screenHeight > 0 ? ScreenState.screenHeight : 480;
  GraphScreen.colorDepth = ScreenState.colorBitDepth > 0 ? ScreenState.colorBitDepth : 16;
}

void StoreDepthAndRate(int bpp, int rate, int storeFormat) {
  ScreenState.colorBitDepth = bpp;
  ScreenState.refreshRate = rate;
  if (storeFormat) StoreMemImgDefaultFormat(bpp == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8);
  SyncGraphScreen();
}

// Sets the mode's values and starts graphics.
int StartWith(int w, int h, int bpp, int rate) {
  SetScreenSizeVars(w, h);
  StoreDepthAndRate(bpp, rate, 1);
  return InitGraphics();
}

void InitDeviceKinds() {
  const DeviceHandleKindInfo shader = GetDeviceHandleKindInfo(KindShader);
  const DeviceHandleKindInfo vertex = GetDeviceHandleKindInfo(KindVertexBuffer);
  const DeviceHandleKindInfo index = GetDeviceHandleKindInfo(KindIndexBuffer);
  InitHandleKind(KindShader, shader.recordSize, kShaderHandleMax, nullptr, shader.deleteRecord, "シェーダー");
  InitHandleKind(KindVertexBuffer, vertex.recordSize, kBufferHandleMax, nullptr, vertex.deleteRecord, "頂点バッファ");
  InitHandleKind(KindIndexBuffer, index.recordSize, kBufferHandleMax, nullptr, index.deleteRecord,
                 "インデックスバッファ");
}

}  // namespace

// ---------------------------------------------------------------------------
// Screen variables and queries

int Flag320() { return DrawSettings.mode320x240 || ScreenState.emulate320x240 ? 1 : 0; }

void SetScreenSizeVars(int w, int h) {
  ScreenState.screenWidth = w;
  ScreenState.screenHeight = h;
  const int flags = Flag320();
  if (flags && w == 640 && h == 480) {
    ScreenState.mainWidth = 320;
    ScreenState.mainHeight = 240;
  } else if (flags && w == 640) {
    ScreenState.mainWidth = 640;
    ScreenState.mainHeight = h > 0 ? h : 480;
  } else {
    ScreenState.mainWidth = w > 0 ? w : 640;
    ScreenState.mainHeight = h > 0 ? h : 480;
  }
  SetAspectScreenSize(ScreenState.mainWidth, ScreenState.mainHeight);
  SyncGraphScreen();
}

void GetScreenSizeVars(int* w, int* h) {
  if (w) *w = ScreenState.screenWidth > 0 ? ScreenState.screenWidth : 640;
  if (h) *h = ScreenState.screenHeight > 0 ? ScreenState.screenHeight : 480;
}

int QueryScreenState(int* w, int* h, int* depth) {
  if (Flag320()) {
    if (w) *w = 320;
    if (h) *h = 240;
  } else {
    GetScreenSizeVars(w, h);
  }
  if (depth) *depth = QueryColorDepth();
  return 0;
}

int QueryMainScreenSize(int* w, int* h) {
  if (w) *w = ScreenState.mainWidth > 0 ? ScreenState.mainWidth : 640;
  if (h) *h = ScreenState.mainHeight > 0 ? ScreenState.mainHeight : 480;
  return 0;
}

int QueryColorDepth() { return ScreenState.colorBitDepth > 0 ? ScreenState.colorBitDepth : 16; }

int IsFullScreen() { return GetWindowModeFlag() ? 0 : 1; }

int CountDisplayModes() {
  ReadDisplayModes();
  return g_modeCount;
}

DisplayModeInfo GetDisplayModeEntry(int index) {
  ReadDisplayModes();
  if (index < 0 || index >= g_modeCount) return DisplayModeInfo{-1, -1, -1, -1};
  return g_modes[index];
}

int HasDisplayMode(int w, int h, int bpp) {
  ReadDisplayModes();
  for (int i = 0; i < g_modeCount; ++i)
    if (g_modes[i].width == w && g_modes[i].height == h && g_modes[i].colorBitDepth == bpp) return 1;
  return 0;
}

int SetRestoreCallback(void (*callback)()) {
  DrawSettings.restoreCallback = callback != nullptr ? callback : ReloadAllGraphs;
  return 0;
}

int HasRestoreCallback() { return DrawSettings.restoreCallback != nullptr ? 1 : 0; }

int SetHardwareAllowed(int flag) {
  if (IsLibraryStarted()) return -1;
  hardwareRefused = flag ? 0 : 1;
  return 0;
}

int IsHardwareAllowed() { return hardwareRefused ? 0 : 1; }

int SetupDisplayForScreen() {
  DisplayScreenSettings& d = DisplayScreen;
  GetScreenSizeVars(&d.width, &d.height);
  const int depth = QueryColorDepth();
  d.colorDepth = depth;
  d.refreshRate = ScreenState.refreshRate;
  d.emulate320x240 = ScreenState.emulate320x240;
  d.halfSizeMode = DrawSettings.mode320x240;
  d.vsyncWait = IsVSyncWait();
  const int made = SetupDisplayDevice();
  // A refused refresh rate is dropped; a 320 x 240 mode the display lacks is
  // drawn at half size in 640 x 480.
  ScreenState.refreshRate = d.refreshRate;
  if (d.halfSizeMode && !DrawSettings.mode320x240) {
    SetScreenSizeVars(d.width, d.height);
    Set320x240Mode(1);
    SyncGraphScreen();
  }
  // A window's device takes the desktop's depth: the software images follow it.
  if (d.colorDepth != depth && (d.colorDepth == 16 || d.colorDepth == 32)) {
    ScreenState.colorBitDepth = d.colorDepth;
    StoreMemImgDefaultFormat(d.colorDepth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8);
    SyncGraphScreen();
  }
  return made;
}

// ---------------------------------------------------------------------------
// Start-up and end

int InitGraphics() {
  ScreenStateRec& s = ScreenState;
  if (s.graphicsStarted) return 0;
  if (s.screenWidth <= 0 || s.screenHeight <= 0) SetScreenSizeVars(640, 480);
  if (s.colorBitDepth <= 0) {
    s.colorBitDepth = 16;
    StoreMemImgDefaultFormat(MEMIMG_FORMAT_565);
  }
  if (s.screenWidth == 320 && s.screenHeight == 240 && !GetWindowModeFlag()) {
    s.emulate320x240 = 1;
    SetScreenSizeVars(640, 480);
  }
  SyncGraphScreen();

  InitShaderConstManager();
  SelectShaderConstAreas(GetShaderConstManager(), 1);
  if (SetupDisplayForScreen() == -1) {
    EndGraphics();
    return -1;
  }

  InitGraphHandleKind();
  InitDeviceKinds();
  s.graphicsStarted = 1;

  if (hardwareMode) {
    RegisterDeviceFrontEndRecords();
    InitD3D9DrawStates(1);
  } else {
    SetupScreenMemImgs(GraphScreen.width, GraphScreen.height, GraphScreen.colorDepth);
  }

  ResetDrawSettings();
  PrepareMemImgTables();
  ConnectFontToDrawing();
  InitFontKind();
  InitMaskKind();
  ReapplyD3D9States();
  // A pass reads the graph it draws into only once a self-test has shown it works.
  InPlaceFilterOk = 0;
  if (hardwareMode) RunInPlaceFilterSelfTest();
  return 0;
}

int EndGraphics() {
  EndFontKind();
  if (!ScreenState.graphicsStarted) return 0;
  EndMaskKind();
  DeleteAllModels();
  DeleteAllModelBases();
  DeleteAllHandles(KindGraph, nullptr);
  ReleaseAllD3D9MemTextures();
  DeleteAllHandles(KindVertexBuffer, nullptr);
  DeleteAllHandles(KindIndexBuffer, nullptr);
  DeleteAllHandles(KindShader, nullptr);
  DeleteAllLightsButDefault();
  DeleteLightHandle(LightTable.defaultLight);
  LightTable.defaultLight = -1;
  TermDisplayDevice();
  FreeScreenMemImgs();
  FreeBuiltinShaderArchives();
  FreeDrawCallScratch();
  EndHandleKind(KindVertexBuffer);
  EndHandleKind(KindIndexBuffer);
  EndHandleKind(KindShader);
  EndHandleKind(KindGraph);
  ScreenState.graphicsStarted = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Screen-mode changes

int SetScreenMode(int w, int h, int bpp, int rate) {
  if (w < 1 || h < 1 || (bpp != 8 && bpp != 16 && bpp != 32)) return -1;
  // No screen image could be made: refused here rather than by the fatal exit of the start-up.
  if (w > kImageMaxSide || h > kImageMaxSide) {
    WriteLogF("画面サイズ %d x %d は大きすぎます\n", w, h);
    return -1;
  }
  ScreenStateRec& s = ScreenState;
  if (!IsLibraryStarted() && !IsLibraryStarting()) {
    SetScreenSizeVars(w, h);
    StoreDepthAndRate(bpp, rate, 0);
    if (bpp == 32) StoreMemImgDefaultFormat(MEMIMG_FORMAT_XRGB8);
    return 0;
  }
  int oldW, oldH;
  GetScreenSizeVars(&oldW, &oldH);
  const int oldDepth = QueryColorDepth(), oldRate = s.refreshRate;
  ChangeScreenMode(w, h, bpp, 0, rate);

  int nowW, nowH;
  GetScreenSizeVars(&nowW, &nowH);
  const int fullScreen = IsFullScreen();
  // A full-screen 320 x 240 request is in force as its 640 x 480 emulation.
  const bool sized = (nowW == w && nowH == h) ||
                     (w == 320 && h == 240 && s.emulate320x240 && nowW == 640 && nowH == 480);
  if (sized && (fullScreen || (QueryColorDepth() == bpp && s.refreshRate == rate))) return 0;
  const bool unchanged = nowW == oldW && nowH == oldH && QueryColorDepth() == oldDepth && s.refreshRate == oldRate;
  if (unchanged || nowW != 640 || nowH != 480) return -1;
  if (fullScreen) return -2;
  return QueryColorDepth() == 16 && s.refreshRate == 0 ? -2 : -1;
}

int ChangeScreenMode(int w, int h, int bpp, int toWindow, int rate) {
  ScreenStateRec& s = ScreenState;
  FlushVertexBatch(0);
  int curW, curH;
  GetScreenSizeVars(&curW, &curH);
  const int wasEmulated = s.emulate320x240;
  if (w == 320 && h == 240 && !GetWindowModeFlag()) {
    s.emulate320x240 = 1;
    w = 640;
    h = 480;
  } else if (GetWindowModeFlag()) {
    if (toWindow == 1 && s.emulate320x240 && curW == 640 && curH == 480) {
      w = 320;
      h = 240;
    }
    s.emulate320x240 = 0;
  } else if (w != -1 || h != -1) {
    // Full screen keeps the emulation only for a change that keeps the size
    // (the switch from a window, which has just turned it on).
    s.emulate320x240 = 0;
  }
  if (w == -1) w = curW;
  if (h == -1) h = curH;
  const int curDepth = QueryColorDepth(), curRate = s.refreshRate;
  if (bpp == -1) bpp = curDepth;
  if (rate == -1) rate = curRate;
  if (toWindow == 0 && w == curW && h == curH && bpp == curDepth && rate == curRate &&
      s.emulate320x240 == wasEmulated)
    return 0;

  WriteLog("画面モード変更処理を開始します\n");
  IndentLog();
  char face[kFontFaceBytes] = {0};
  int fontSize = -1, fontThick = -1;
  bool fontKept = false;
  if (s.graphicsStarted && GetDefaultFontHandle() != -1)
    fontKept = QueryFontInfo(face, &fontSize, &fontThick, GetDefaultFontHandle()) == 0;
  if (!IsLibraryStarting() && !IsLibraryStarted()) {
    OutdentLog();
    return 0;
  }
  if (!GetWindowModeFlag() && !HasDisplayMode(w, h, bpp)) {
    s.emulate320x240 = wasEmulated;  // nothing changes
    OutdentLog();
    return 0;
  }

  // A screen target survives the change; a graph target goes with its graph.
  const int target = DrawSettings.targets[0];
  if (s.graphicsStarted) EndGraphics();
  if (StartWith(w, h, bpp, rate) != 0) {
    bool started = false;
    if (w == 320 && h == 240) {
      Set320x240Mode(1);
      started = StartWith(640, 480, bpp, rate) == 0;
    }
    if (!started) started = StartWith(curW, curH, curDepth, curRate) == 0;
    if (!started) started = StartWith(640, 480, 16, 0) == 0;
    if (!started) ExitOnFatalError("予期せぬ画面モード変更不能現象が起きました2\n");
  }

  if (GetWindowModeFlag()) ApplyWindowStyle();
  if (fontKept) SetDefaultFontFace(face, fontSize, fontThick);
  OutdentLog();
  WriteLog("画面モード変更処理は正常に終了しました\n");
  PumpMessagesUnlocked();
  SetDrawingTarget(target == kDrawScreenBack || target == kDrawScreenFront ? target : DrawSettings.targets[0]);
  for (int i = 1; i < GetRenderTargetCount(); ++i) SetRenderTargetN(i, -1);
  return 0;
}

int SetDeviceDialogBoxMode(int flag) {
  if (!HasD3D9Device()) return 0;
  EndD3D9Scene();
  D3D9DevSetDialogBoxMode(flag);
  return 0;
}
