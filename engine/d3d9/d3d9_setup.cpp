// Display device set-up and teardown: hardware mode through Direct3D 9, or the
// software renderer; the full-screen mode change and the dialog-box mode.
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/sysinfo.h"
#include "core/window.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/display_modes.h"

namespace d3d9layer {

#define S D3D9State

namespace {

bool HalfSize() { return D3D9Screen.halfSizeMode || D3D9Screen.emulate320x240; }

void ReleaseSurface(IDirect3DSurface9*& s) {
  if (s) {
    s->Release();
    s = nullptr;
  }
}

// Step 8: back to the software renderer; DirectDraw and the module stay.
int FallBack() {
  ReleaseSurface(S.sharedZBuffer);
  ReleaseSurface(S.backBuffer);
  BackBufferSurface = nullptr;
  ReleaseD3D9Device();
  D3D9SceneOpen = 0;
  ReleaseDirect3D9();
  S.direct3DEx = nullptr;
  if (!GetWindowModeFlag() && ChangeDisplayModeFullscreen() != 0) return -1;
  MeasureVSyncPeriod();
  return 0;
}

}  // namespace

int SetupDisplayDevice() {
  if (LoadD3D9Dll() != 0) return -1;
  if (CreateDirectDrawObject() != 0) {
    FreeD3D9Dll();
    return -1;
  }
  hardwareMode = 0;
  const int window = GetWindowModeFlag();
  if (D3D9Screen.softwareOnly) {
    if (!window && ChangeDisplayModeFullscreen() != 0) return -1;
    MeasureVSyncPeriod();
    return 0;
  }
  if (!window && OsVersionCode >= OS_VERSION_VISTA && HalfSize() && ChangeDisplayModeFullscreen() != 0)
    return FallBack();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CreateDirect3D9() != 0) return FallBack();
    const int r = InitD3D9Device();
    if (r == 0) break;
    if (r != -2 || attempt == 1) return FallBack();
  }
  if (CreateSharedZBuffer() != 0) return FallBack();
  hardwareMode = 1;
  // The front-end binds these as the screen's render target.
  BackBufferSurface = S.backBuffer;
  SubBackBufferSurface = S.subBackBuffer;
  SetupBuiltinShaders();
  if (UseProgrammableShaders) {
    CreateVertexDeclarations();
    CreateRgbMaxVolumeTexture();
  }
  return 0;
}

int TermDisplayDevice() {
  ReleaseAllModelDeviceObjects();
  ReleaseVertexDeclarations();
  ReleaseBuiltinShaders();
  if (!(hardwareMode && (OsVersionCode < OS_VERSION_VISTA || !HalfSize()))) ChangeDisplaySettingsA(nullptr, 0);
  ReleaseSurface(S.sharedZBuffer);
  ReleaseSurface(S.subBackBuffer);
  ReleaseSurface(S.backBuffer);
  BackBufferSurface = SubBackBufferSurface = nullptr;
  if (S.rgbMaxVolumeTexture) {
    S.rgbMaxVolumeTexture->Release();
    S.rgbMaxVolumeTexture = nullptr;
  }
  ReleaseD3D9Device();
  D3D9SceneOpen = 0;
  ReleaseDirect3D9();
  S.direct3DEx = nullptr;
  ReleaseDirectDrawObject();
  FreeD3D9Dll();
  std::free(S.displayModeList);
  S.displayModeList = nullptr;
  S.displayModeCount = 0;
  return 0;
}

int ChangeDisplayModeFullscreen() {
  D3D9ScreenSettings& scr = D3D9Screen;
  WriteLogF("画面モードの変更処理を開始します %u x %u  %u bit ", static_cast<unsigned>(scr.width),
            static_cast<unsigned>(scr.height), static_cast<unsigned>(scr.colorDepth));
  IndentLog();
  if (scr.colorDepth != 16 && scr.colorDepth != 32) return -1;
  WriteLog("画面解像度を変更します... ");
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmBitsPerPel = static_cast<DWORD>(scr.colorDepth);
  mode.dmPelsWidth = static_cast<DWORD>(scr.width);
  mode.dmPelsHeight = static_cast<DWORD>(scr.height);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  if (scr.refreshRate != 0) {
    mode.dmDisplayFrequency = static_cast<DWORD>(scr.refreshRate);
    mode.dmFields |= DM_DISPLAYFREQUENCY;
  }
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
    WriteLog("成功しました\n");
    return 0;
  }
  mode.dmFields &= ~DM_DISPLAYFREQUENCY;
  mode.dmDisplayFrequency = 0;
  scr.refreshRate = 0;
  if (ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL) {
    WriteLog("成功しました\n");
    return 0;
  }
  if (scr.width == 320 && scr.height == 240) {
    scr.width = 640;
    scr.height = 480;
    scr.halfSizeMode = 1;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    if (ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL) {
      ApplyWindowStyle();
      WriteLog("成功しました\n");
      return 0;
    }
  }
  WriteLog("画面モードの変更に失敗しました\n");
  OutdentLog();
  return -1;
}

int GetDisplayModeList(int* count, DisplayModeInfo** list) { return BuildDisplayModeList(count, list); }

int SetD3D9DialogMode(int flag) {
  S.dialogBoxMode = flag;
  if (hardwareMode && S.device) {
    D3D9DevSetDialogBoxMode(0);
    if (flag) D3D9DevSetDialogBoxMode(1);
  }
  return 0;
}

int GetD3D9DialogMode() { return S.dialogBoxMode; }

void ResetD3D9LayerState() {
  S = D3D9DeviceState{};
  S.vsyncPeriodUs = -1;
  D3D9Caps = D3D9CapsRecord{};
  D3D9Creation = D3D9CreationSettings{};
  D3D9Screen = kDefaultDisplayScreen;
  ScreenDrawFormat = ScreenAlphaTestFormat = DepthFormat = D3DFMT_UNKNOWN;
  for (D3DFORMAT& f : TextureFormatTable) f = D3DFMT_UNKNOWN;
  UseProgrammableShaders = 0;
  D3D9SceneOpen = 0;
  hardwareMode = 0;
  ResetD3D9StateCache();
  WhiteTextureGraph = -1;
}

#undef S

}  // namespace d3d9layer
