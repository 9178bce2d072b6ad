// "d3d9.dll", the DirectDraw object, the Direct3D object and the device; the
// vertical-blank waits; and the later parts of the layer the set-up calls.
#include <cstring>

#include "core/log.h"
#include "core/sysinfo.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winservice.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_state3d.h"

namespace d3d9layer {

D3D9CreationSettings D3D9Creation{};
D3D9ScreenSettings& D3D9Screen = DisplayScreen;
int UseProgrammableShaders = 0;
int D3D9SceneOpen = 0;

#define S D3D9State

int LoadD3D9Dll() {
  S.d3d9Module = LoadD3D9Library("d3d9.dll");
  if (!S.d3d9Module) return WriteLog("d3d9.dll の読み込みに失敗しました\n");
  return 0;
}

int FreeD3D9Dll() {
  if (S.d3d9Module) {
    WriteLog("Direct3D9 DLL の解放 1\n");
    FreeD3D9Library(S.d3d9Module);
    S.d3d9Module = nullptr;
  }
  return 0;
}

int CreateDirectDrawObject() {
  ReleaseDirectDrawObject();
  WriteLog("DirectDraw オブジェクトの取得を行います....  ");
  if (CreateDirectDraw7(&S.directDraw) != S_OK) {
    S.directDraw = nullptr;
    return WriteLog("オブジェクトの取得に失敗しました\n");
  }
  WriteLog("成功\n");
  WriteLog("引き続き初期化処理... ");
  if (S.directDraw->Initialize(nullptr) != S_OK) {
    WriteLog("DirectDrawオブジェクトの初期化に失敗しました\n");
    ReleaseDirectDrawObject();
    return -1;
  }
  WriteLog("初期化に成功しました\n");
  S.directDraw->SetCooperativeLevel(GetMainWindow(),
                                    DDSCL_NORMAL | (D3D9Creation.fpuPreserve ? DDSCL_FPUPRESERVE : 0));
  return 0;
}

int CreateDirect3D9() {
  ReleaseDirect3D9();
  S.direct3DEx = nullptr;
  if (!S.noDirect3D9Ex) {
    WriteLog("IDirect3D9Ex オブジェクトを取得します.... ");
    auto createEx = reinterpret_cast<PFN_Direct3DCreate9Ex>(GetD3D9LibraryProc(S.d3d9Module, "Direct3DCreate9Ex"));
    IDirect3D9Ex* ex = nullptr;
    if (createEx && createEx(D3D_SDK_VERSION, &ex) == S_OK && ex) {
      S.direct3DEx = ex;
      S.direct3D = ex;
    }
  }
  if (!S.direct3D) {
    WriteLog("IDirect3D9 オブジェクトを取得します.... ");
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(GetD3D9LibraryProc(S.d3d9Module, "Direct3DCreate9"));
    if (!create) return WriteLog("Direct3DCreate9 APIのアドレス取得に失敗しました\n");
    S.direct3D = create(D3D_SDK_VERSION);
    if (!S.direct3D) return WriteLog("IDirect3D9 オブジェクトの取得に失敗しました\n");
  }
  WriteLog("成功\n");
  return 0;
}

int SelectMultiSampleType(D3DFORMAT format, int* type, uint32_t* quality, int exact) {
  uint32_t levels[2] = {0, 0};
  const D3DFORMAT formats[2] = {format, D3DFMT_D16};
  for (int k = 0; k < 2; ++k) {
    while (S.direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, formats[k], GetWindowModeFlag(),
                                                  static_cast<D3DMULTISAMPLE_TYPE>(*type), &levels[k]) != D3D_OK) {
      if (exact) {
        *quality = 0;
        return -1;
      }
      if (--*type <= 0) {
        *type = 0;
        *quality = 0;
        return 0;
      }
    }
  }
  const uint32_t fewest = levels[0] < levels[1] ? levels[0] : levels[1];
  if (fewest == 0) {
    *quality = 0;
  } else if (*quality > fewest - 1) {
    *quality = fewest - 1;
  }
  return 0;
}

namespace {

D3DFORMAT FormatForDepth(int depth) {
  if (depth == 16)
    return S.direct3D->GetAdapterModeCount(D3D9Creation.adapterOverride ? D3D9Creation.adapter : 0, D3DFMT_R5G6B5)
               ? D3DFMT_R5G6B5
               : D3DFMT_X1R5G5B5;
  return D3DFMT_X8R8G8B8;
}

}  // namespace

int CreateD3D9Device() {
  D3D9ScreenSettings& scr = D3D9Screen;
  const int multi = D3D9Creation.multiSampleType != 0;
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = static_cast<UINT>(scr.width);
  p.BackBufferHeight = static_cast<UINT>(scr.height);
  p.BackBufferCount = 1;
  p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(D3D9Creation.multiSampleType);
  p.MultiSampleQuality = D3D9Creation.multiSampleQuality;
  p.SwapEffect = multi ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = GetDisplayWindow();
  p.Flags = multi ? 0 : D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.PresentationInterval = scr.vsyncWait ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  D3DDISPLAYMODEEX modeEx{};
  const int halfSize = scr.halfSizeMode || scr.emulate320x240;
  if (GetWindowModeFlag()) {
    D3DDISPLAYMODE desktop{};
    S.direct3D->GetAdapterDisplayMode(0, &desktop);
    p.BackBufferFormat = desktop.Format;
    p.Windowed = 1;
    if (desktop.Format == D3DFMT_X8R8G8B8) {
      scr.colorDepth = 32;
    } else if (desktop.Format == D3DFMT_R5G6B5 || desktop.Format == D3DFMT_X1R5G5B5 ||
               desktop.Format == D3DFMT_A1R5G5B5) {
      scr.colorDepth = 16;
    }
    EnableDesktopComposition(1);
  } else {
    if (scr.colorDepth != 16 && scr.colorDepth != 32)
      return WriteLog("非対応のバックバッファービット深度が指定されました\n");
    p.BackBufferFormat = FormatForDepth(scr.colorDepth);
    if (OsVersionCode >= OS_VERSION_VISTA && halfSize) {
      p.Windowed = 1;
    } else {
      p.Windowed = 0;
      p.FullScreen_RefreshRateInHz = static_cast<UINT>(scr.refreshRate);
      modeEx.Size = sizeof modeEx;
      modeEx.Width = p.BackBufferWidth;
      modeEx.Height = p.BackBufferHeight;
      modeEx.RefreshRate = static_cast<UINT>(scr.refreshRate);
      modeEx.Format = p.BackBufferFormat;
      modeEx.ScanLineOrdering = D3DSCANLINEORDERING_PROGRESSIVE;
      EnableDesktopComposition(0);
      // Our desktop-composition switch is always there.
      WriteLog("Desktop Window Manager を無効にしました\n");
    }
  }

  if (multi) {
    int type = D3D9Creation.multiSampleType;
    uint32_t quality = D3D9Creation.multiSampleQuality;
    SelectMultiSampleType(p.BackBufferFormat, &type, &quality, 0);
    D3D9Creation.multiSampleType = type;
    D3D9Creation.multiSampleQuality = quality;
    p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(type);
    p.MultiSampleQuality = quality;
  } else {
    D3D9Creation.multiSampleQuality = 0;
  }

  const uint32_t extra = (D3D9Creation.multithreaded ? D3DCREATE_MULTITHREADED : 0) |
                         (D3D9Creation.fpuPreserve ? D3DCREATE_FPU_PRESERVE : 0);
  uint32_t first = 0;
  const bool tryFirst = !D3D9Creation.forceSoftwareVertexProcessing;
  D3D9Caps.hardwareVertexProcessing = 0;
  if (tryFirst) {
    D3DCAPS9 caps{};
    S.direct3D->GetDeviceCaps(Adapter(), D3DDEVTYPE_HAL, &caps);
    D3D9Caps.hardwareVertexProcessing =
        (caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200 ? 1 : 0;
    D3D9Caps.adapterVertexShaderVersion = caps.VertexShaderVersion;
    first = (D3D9Caps.hardwareVertexProcessing ? D3DCREATE_MIXED_VERTEXPROCESSING
                                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
            extra;
  }
  const uint32_t retry = D3DCREATE_SOFTWARE_VERTEXPROCESSING | extra;

  if (S.direct3DEx) {
    WriteLog("IDirect3DDevice9Ex オブジェクトを取得します.... ");
    auto create = [&](uint32_t flags) {
      return S.direct3DEx->CreateDeviceEx(Adapter(), D3DDEVTYPE_HAL, GetMainWindow(), flags, &p,
                                          p.Windowed ? nullptr : &modeEx, &S.deviceEx);
    };
    if (tryFirst && create(first) == D3D_OK) {
      WriteLog("ハードウエア頂点演算を使用します\n");
    } else {
      D3D9Caps.hardwareVertexProcessing = 0;
      if (create(retry) != D3D_OK) {
        S.deviceEx = nullptr;
        S.noDirect3D9Ex = 1;
        WriteLog("Direct3DDevice9Ex の作成に失敗しました\n");
        return -2;
      }
      WriteLog("ソフトウエア頂点演算を使用します\n");
    }
    S.device = S.deviceEx;
    S.deviceEx->SetMaximumFrameLatency(1);
  } else {
    WriteLog("IDirect3DDevice9 オブジェクトを取得します.... ");
    auto create = [&](uint32_t flags) {
      return S.direct3D->CreateDevice(Adapter(), D3DDEVTYPE_HAL, GetMainWindow(), flags, &p, &S.device);
    };
    if (tryFirst && create(first) == D3D_OK) {
      WriteLog("ハードウエア頂点演算を使用します\n");
    } else {
      D3D9Caps.hardwareVertexProcessing = 0;
      if (create(retry) != D3D_OK) {
        S.device = nullptr;
        return WriteLog("Direct3DDevice9 の作成に失敗しました\n");
      }
      WriteLog("ソフトウエア頂点演算を使用します\n");
    }
  }

  S.device->SetRenderState(7 /* D3DRS_ZENABLE */, 1 /* D3DZB_TRUE */);
  const D3DCOLOR background = static_cast<D3DCOLOR>(scr.bgRed) << 16 | static_cast<D3DCOLOR>(scr.bgGreen) << 8 |
                              scr.bgBlue;
  for (int i = 0; i < 4; ++i) {
    S.device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    S.device->Present(nullptr, nullptr, GetDisplayWindow(), nullptr);
  }
  S.device->GetSwapChain(0, &S.swapChain);
  return 0;
}

// ---- vertical blank ----

void WaitNextVBlank() {
  if (!S.directDraw) return;
  const int64_t target = S.vsyncPeriodUs >= 0 ? S.vsyncPeriodUs - 3000 : 4000;
  auto elapsed = [] { return static_cast<int64_t>(GetTimeUs() - S.lastVBlankUs); };
  if (elapsed() < target) {
    Sleep(0);
    while (elapsed() < target) Sleep(1);
    S.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    S.lastVBlankUs = GetTimeUs();
  } else {
    S.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    S.lastVBlankUs = GetTimeUs();
    Sleep(0);
  }
}

void MeasureVSyncPeriod() {
  S.vsyncPeriodUs = -1;
  if (!S.directDraw) return;
  S.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  uint64_t prev = GetTimeUs();
  int64_t lastPeriod = 0, sum = 0;
  int run = 0;
  for (int i = 0; i < 60 && run < 10; ++i) {
    S.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    const uint64_t now = GetTimeUs();
    const int64_t period = static_cast<int64_t>(now - prev);
    const int64_t diff = lastPeriod - period;
    if ((diff < 0 ? -diff : diff) < 1000) {
      sum += period;
      ++run;
    } else {
      sum = 0;
      run = 0;
    }
    lastPeriod = period;
    prev = now;
    if (run >= 10) S.vsyncPeriodUs = static_cast<int32_t>(static_cast<uint32_t>(sum)) / run;
    Sleep(5);
  }
  WaitNextVBlank();
}

// ---- later parts ----

int CreateSharedZBuffer() {
  if (!S.device) return -1;
  if (S.sharedZBuffer) {
    S.sharedZBuffer->Release();
    S.sharedZBuffer = nullptr;
  }
  WriteLog("Ｚバッファを作成します.... ");
  auto pow2 = [](int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
  };
  S.sharedZBufferWidth = pow2(D3D9Screen.width);
  S.sharedZBufferHeight = pow2(D3D9Screen.height);
  if (D3D9DevCreateDepthStencilSurface(static_cast<UINT>(S.sharedZBufferWidth),
                                       static_cast<UINT>(S.sharedZBufferHeight), DepthFormat,
                                       static_cast<D3DMULTISAMPLE_TYPE>(D3D9Creation.multiSampleType),
                                       D3D9Creation.multiSampleQuality, 1, &S.sharedZBuffer, nullptr) != D3D_OK) {
    S.sharedZBuffer = nullptr;
    return WriteLog("Ｚバッファの作成に失敗しました\n");
  }
  D3D9DevSetDepthStencilSurface(S.sharedZBuffer);
  D3D9DevClear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  WriteLog("成功\n");
  return 0;
}

int CreateSubBackBuffer() {
  if (!S.device) return -1;
  if (S.subBackBuffer) {
    S.subBackBuffer->Release();
    S.subBackBuffer = nullptr;
    SubBackBufferSurface = nullptr;
  }
  if (D3D9DevCreateRenderTarget(static_cast<UINT>(D3D9Screen.width), static_cast<UINT>(D3D9Screen.height),
                                D3D9Caps.backBufferFormat,
                                static_cast<D3DMULTISAMPLE_TYPE>(D3D9Creation.multiSampleType),
                                D3D9Creation.multiSampleQuality, 0, &S.subBackBuffer, nullptr) != D3D_OK) {
    S.subBackBuffer = nullptr;
    SubBackBufferSurface = nullptr;
    return WriteLog("サブバックバッファの作成に失敗しました\n");
  }
  SubBackBufferSurface = S.subBackBuffer;
  return 0;
}

// A new device has no shader, declaration or FVF set: the next draw sets them.
void ResetCachedShaderState() {
  D3D9SceneCache.vertexShader = nullptr;
  D3D9SceneCache.pixelShader = nullptr;
  D3D9SceneCache.builtinPixelShader = 0;
  D3D9StateCache.vertexDeclaration = nullptr;
  D3D9StateCache.fvf = 0;
}

// 255 is neither flag: the next setting of either source is sent.
void ResetMaterialSourceCache() {
  D3D9SceneCache.diffuseMaterialSource = 255;
  D3D9SceneCache.specularMaterialSource = 255;
  DrawStatesChanged = 1;
}

int GetShaderModelVersion() {
  if (S.device && !UseProgrammableShaders) return 0;
  D3DCAPS9 caps{};
  if (!S.direct3D || D3D9GetDeviceCaps(Adapter(), D3DDEVTYPE_HAL, &caps) != D3D_OK) return 0;
  const uint32_t vs = caps.VertexShaderVersion & 0xFFFF, ps = caps.PixelShaderVersion & 0xFFFF;
  if (vs < 0x200 && ps < 0x200) return 0;
  if (vs < 0x300 || ps < 0x300) return 200;
  return 300;
}

#undef S

}  // namespace d3d9layer
