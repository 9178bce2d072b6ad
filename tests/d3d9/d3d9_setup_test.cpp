// Display set-up and teardown, the full-screen mode change and the dialog-box
// mode on the recording device's profiles; logs compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/services.h"
#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char* const kDirectDrawLines =
    "DirectDraw オブジェクトの取得を行います....  成功\n"
    "引き続き初期化処理... 初期化に成功しました\n";

TEST_F(D3D9LayerTest, HardwareSetUpOnTheDefaultProfileLogsEveryStep) {
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 1);
  EXPECT_EQ(L::HasD3D9Device(), 1);
  EXPECT_EQ(L::HasDirect3D9Ex(), 1);
  const std::string expected = std::string(kDirectDrawLines) +
      "IDirect3D9Ex オブジェクトを取得します.... 成功\n"
      "IDirect3DDevice9Ex オブジェクトを取得します.... ハードウエア頂点演算を使用します\n"
      "成功\n"
      "Driver:zarvo-recording  Description:Zarvo recording device\n"
      "画面のフォーマットは D3DFMT_X8R8G8B8 です\n"
      "Ｚバッファのフォーマットは D3DFMT_D16 です\n"
      "16bit カラーフォーマットは D3DFMT_R5G6B5 です\n"
      "32bit カラーフォーマットは D3DFMT_X8R8G8B8 です\n"
      "アルファ付き 16bit カラーフォーマットは D3DFMT_A4R4G4B4 です\n"
      "アルファ付き 32bit カラーフォーマットは D3DFMT_A8R8G8B8 です\n"
      "アルファテスト用 16bit カラーフォーマットは D3DFMT_A1R5G5B5 です\n"
      "アルファテスト用 32bit カラーフォーマットは D3DFMT_A8R8G8B8 です\n"
      "ＤＸＴ１テクスチャフォーマットはD3DFMT_DXT1 です\n"
      "ＤＸＴ２テクスチャフォーマットはD3DFMT_DXT2 です\n"
      "ＤＸＴ３テクスチャフォーマットはD3DFMT_DXT3 です\n"
      "ＤＸＴ４テクスチャフォーマットはD3DFMT_DXT4 です\n"
      "ＤＸＴ５テクスチャフォーマットはD3DFMT_DXT5 です\n"
      "描画用 16bit カラーフォーマットは D3DFMT_R5G5B5 です\n"
      "描画用 32bit カラーフォーマットは D3DFMT_X8R8G8B8 です\n"
      "描画用アルファ付き 32bit カラーフォーマットは D3DFMT_A8R8G8B8 です\n"
      "使用できる描画用ABGR整数16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用ABGR浮動小数点16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用ABGR浮動小数点32ビット型カラーフォーマットがありませんでした\n"
      "描画用１チャンネル整数8ビット型カラーフォーマットは D3DFMT_A8R8G8B8 です\n"
      "使用できる描画用１チャンネル整数16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用１チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用１チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用２チャンネル整数8ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用２チャンネル整数16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用２チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"
      "使用できる描画用２チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"
      "一度に描画できるプリミティブの最大数:1048575\n"
      "対応している最大頂点インデックス:1048575\n"
      "同時にレンダリングできるバッファの数:1\n"
      "最大テクスチャサイズ　幅:2048 高さ:2048\n"
      "テクスチャステージテンポラリレジスタ：使用可\n"
      "減算合成のハードウェア対応：ネイティブ\n"
      "ハードウェア頂点シェーダーバージョンコード：101\n"
      "エミュレーション頂点シェーダーバージョンコード：101\n"
      "ピクセルシェーダーバージョンコード：104\n"
      "バックバッファロック転送の時間:0nsec  一時的な描画可能バッファを使用した転送の時間:0nsec\n"
      "バックバッファロックを使用しません\n"
      "Ｚバッファを作成します.... 成功\n"
      "プログラマブルシェーダーを使用しません\n";
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(TextureFormatTable[11], D3DFMT_X1R5G5B5);
  EXPECT_EQ(L::ScreenDrawFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(L::ScreenAlphaTestFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(L::DepthFormat, D3DFMT_D16);
  EXPECT_EQ(L::D3D9State.sharedZBufferWidth, 1024);
  EXPECT_EQ(L::D3D9State.sharedZBufferHeight, 512);

  Mark();
  L::TermDisplayDevice();
  EXPECT_EQ(Log(), "Direct3DDevice9 の解放 2\nDirect3D9 DLL の解放 1\n");
  EXPECT_EQ(L::GetDirectDrawObject(), nullptr);
}

struct SetupCase {
  const char* what;
  std::function<void()> arrange;
  int result;
  int hardware;
  std::string excerpt;  // consecutive lines of the log
  bool atEnd;           // ... which end it
};

TEST_F(D3D9LayerTest, SetUpFallsBackOrFailsAndLeavesNothingBehind) {
  const std::string ddraw = kDirectDrawLines;
  const std::vector<SetupCase> cases = {
      {"no Direct3DCreate9Ex", [] { SetD3D9Profile(MakeD3D9Profile(kD3D9NoEx)); }, 0, 1,
       "IDirect3D9Ex オブジェクトを取得します.... IDirect3D9 オブジェクトを取得します.... 成功\n"
       "IDirect3DDevice9 オブジェクトを取得します.... ハードウエア頂点演算を使用します\n",
       false},
      {"Ex device refused twice",
       [] {
         FailD3D9Call("CreateDeviceEx", 1);
         FailD3D9Call("CreateDeviceEx", 2);
       },
       0, 1,
       "IDirect3DDevice9Ex オブジェクトを取得します.... Direct3DDevice9Ex の作成に失敗しました\n"
       "IDirect3D9 オブジェクトを取得します.... 成功\n"
       "IDirect3DDevice9 オブジェクトを取得します.... ハードウエア頂点演算を使用します\n",
       false},
      {"Ex device refused once", [] { FailD3D9Call("CreateDeviceEx", 1); }, 0, 1,
       "IDirect3DDevice9Ex オブジェクトを取得します.... ソフトウエア頂点演算を使用します\n", false},
      {"plain device refused twice",
       [] {
         SetD3D9Profile(MakeD3D9Profile(kD3D9NoEx));
         FailEveryD3D9Call("CreateDevice");
       },
       0, 0,
       "IDirect3DDevice9 オブジェクトを取得します.... Direct3DDevice9 の作成に失敗しました\n", true},
      {"no depth format", [] { SetD3D9Profile(MakeD3D9Profile(kD3D9NoDepthFormat)); }, 0, 0,
       "画面のフォーマットは D3DFMT_X8R8G8B8 です\n"
       "使用できる Zバッファフォーマットが見つかりませんでした\n"
       "Direct3DDevice9 の解放 2\n",
       true},
      {"no 16-bit colour format",
       [] {
         D3D9Profile p = MakeD3D9Profile(kD3D9FixedFunction);
         for (auto& s : p.formats)
           if (s.format == D3DFMT_R5G6B5 || s.format == D3DFMT_X1R5G5B5) s.texture = false;
         SetD3D9Profile(p);
       },
       0, 0,
       "Ｚバッファのフォーマットは D3DFMT_D16 です\n"
       "使用できる 16bit カラーフォーマットが見つかりませんでした\n"
       "Direct3DDevice9 の解放 2\n",
       true},
      {"GetBackBuffer fails", [] { FailD3D9Call("GetBackBuffer", 1); }, 0, 0,
       "ハードウエア頂点演算を使用します\nバックバッファの取得に失敗しました\nDirect3DDevice9 の解放 2\n", true},
      {"GetDeviceCaps fails", [] { FailD3D9Call("GetDeviceCaps@Device", 1); }, 0, 0,
       "ハードウエア頂点演算を使用します\n成功\nデバイスの能力の取得に失敗しました\nDirect3DDevice9 の解放 2\n", true},
      {"GetDesc fails", [] { FailD3D9Call("GetDesc@BackBuffer", 1); }, 0, 0,
       "Description:Zarvo recording device\nバックバッファの情報の取得に失敗しました\nDirect3DDevice9 の解放 2\n",
       true},
      {"shared Z buffer refused", [] { FailD3D9Call("CreateDepthStencilSurface", 1); }, 0, 0,
       "Ｚバッファを作成します.... Ｚバッファの作成に失敗しました\nDirect3DDevice9 の解放 2\n", true},
      {"no device behind d3d9.dll", [] { setenv("ZARVO_D3D", "none", 1); }, 0, 0,
       ddraw + "IDirect3D9Ex オブジェクトを取得します.... IDirect3D9 オブジェクトを取得します.... "
               "IDirect3D9 オブジェクトの取得に失敗しました\n",
       true},
      {"software only", [] { L::D3D9Screen.softwareOnly = 1; }, 0, 0, ddraw, true},
      {"d3d9.dll missing", [] { SetD3D9LibraryRemoved(true); }, -1, 0, "d3d9.dll の読み込みに失敗しました\n", true},
      {"DirectDraw object refused", [] { FailD3D9Call("CreateDirectDraw7", 1, E_FAIL); }, -1, 0,
       "DirectDraw オブジェクトの取得を行います....  オブジェクトの取得に失敗しました\nDirect3D9 DLL の解放 1\n",
       true},
      {"DirectDraw initialisation refused", [] { FailD3D9Call("Initialize@DirectDraw", 1, E_FAIL); }, -1, 0,
       "引き続き初期化処理... DirectDrawオブジェクトの初期化に失敗しました\nDirect3D9 DLL の解放 1\n", true},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    setenv("ZARVO_D3D", "recording", 1);
    SetD3D9LibraryRemoved(false);
    hardwareMode = 7;  // set-up decides it
    c.arrange();
    Mark();
    EXPECT_EQ(L::SetupDisplayDevice(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(hardwareMode, c.hardware);
    }
    EXPECT_EQ(L::HasD3D9Device(), c.hardware);
    const std::string log = Log();
    if (c.atEnd)
      EXPECT_TRUE(EndsWith(log, c.excerpt)) << log;
    else
      EXPECT_NE(log.find(c.excerpt), std::string::npos) << log;
    // A fallback keeps DirectDraw, for the vertical blank; a failure keeps nothing.
    EXPECT_EQ(L::GetDirectDrawObject() != nullptr, c.result == 0);
    L::TermDisplayDevice();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    EXPECT_EQ(L::D3D9State.d3d9Module, nullptr);
  }
}

TEST_F(D3D9LayerTest, AnExDeviceFailureIsRememberedForLaterSetUps) {
  FailD3D9Call("CreateDeviceEx", 1);
  FailD3D9Call("CreateDeviceEx", 2);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(L::D3D9State.noDirect3D9Ex, 1);
  EXPECT_EQ(L::HasDirect3D9Ex(), 0);
  L::TermDisplayDevice();
  Mark();
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(Log().find("IDirect3D9Ex"), std::string::npos);
  EXPECT_EQ(hardwareMode, 1);
}

// The device's presentation parameters and the screen depth, by case.
struct DeviceCase {
  const char* what;
  std::function<void()> arrange;
  std::string createLine;  // the CreateDevice(Ex) call of the log
  int depth;               // screen depth afterwards
};

TEST_F(D3D9LayerTest, PresentationParametersFollowTheWindowModeAndTheDesktop) {
  const std::vector<DeviceCase> cases = {
      {"window on a 32-bit desktop, 16 bits asked", [] { L::D3D9Screen.colorDepth = 16; },
       "CreateDeviceEx(0, 0x20, 640, 480, X8R8G8B8, 3, 1, 0x1, 0, 0x1) = S_OK", 32},
      {"window on a 16-bit desktop", [] { SetD3D9Profile(MakeD3D9Profile(kD3D9Desktop16)); },
       "CreateDeviceEx(0, 0x20, 640, 480, R5G6B5, 3, 1, 0x1, 0, 0x1) = S_OK", 16},
      {"vertical sync off", [] { L::D3D9Screen.vsyncWait = 0; },
       "CreateDeviceEx(0, 0x20, 640, 480, X8R8G8B8, 3, 1, 0x1, 0, 0x80000000) = S_OK", 32},
      {"shader model 2.0: mixed vertex processing", [] { SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2)); },
       "CreateDeviceEx(0, 0x80, 640, 480, X8R8G8B8, 3, 1, 0x1, 0, 0x1) = S_OK", 32},
      {"full screen 16 bits without 5:6:5 modes",
       [] {
         SetWindowModeFlag(0);
         D3D9Profile p = MakeD3D9Profile(kD3D9FixedFunction);
         p.r5g6b5ModeCount = 0;
         SetD3D9Profile(p);
         L::D3D9Screen.colorDepth = 16;
         L::D3D9Screen.refreshRate = 60;
       },
       "CreateDeviceEx(0, 0x20, 640, 480, X1R5G5B5, 3, 0, 0x1, 60, 0x1) = S_OK", 16},
      {"full screen 16 bits", [] {
         SetWindowModeFlag(0);
         L::D3D9Screen.colorDepth = 16;
       },
       "CreateDeviceEx(0, 0x20, 640, 480, R5G6B5, 3, 0, 0x1, 0, 0x1) = S_OK", 16},
      {"full screen at 320 x 240 from Vista on: a window over the changed mode",
       [] {
         SetWindowModeFlag(0);
         OsVersionCode = OS_VERSION_VISTA;
         L::D3D9Screen.halfSizeMode = 1;
       },
       "CreateDeviceEx(0, 0x20, 640, 480, X8R8G8B8, 3, 1, 0x1, 0, 0x1) = S_OK", 32},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    SetWindowModeFlag(1);
    OsVersionCode = 0;
    c.arrange();
    SetD3D9CallLogging(true);
    Mark();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    EXPECT_EQ(hardwareMode, 1);
    const std::vector<std::string> calls = D3D9CallLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.createLine), calls.end());
    EXPECT_EQ(L::D3D9Screen.colorDepth, c.depth);
    const bool dwm = Log().find("Desktop Window Manager を無効にしました\n") != std::string::npos;
    EXPECT_EQ(dwm, !GetWindowModeFlag() && OsVersionCode == 0);
    L::TermDisplayDevice();
  }
}

TEST_F(D3D9LayerTest, AFullScreenDeviceNeedsAListedMode) {
  // 320 x 240 is not listed: no device; the fallback's mode change makes it
  // 640 x 480 with the 320 x 240 flag on, and the engine runs in software.
  SetWindowModeFlag(0);
  L::D3D9Screen.width = 320;
  L::D3D9Screen.height = 240;
  L::D3D9Screen.colorDepth = 16;
  SetD3D9CallLogging(true);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 0);
  EXPECT_EQ(L::D3D9Screen.width, 640);
  EXPECT_EQ(L::D3D9Screen.halfSizeMode, 1);
  const std::vector<std::string> calls = D3D9CallLog();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "CreateDeviceEx(0, 0x20, 320, 240, R5G6B5, 3, 0, 0x1, 0, 0x1) = D3DERR_INVALIDCALL"),
            calls.end());
  EXPECT_TRUE(EndsWith(Log(), "画面モードの変更処理を開始します 320 x 240  16 bit \n\t画面解像度を変更します... 成功しました\n"))
      << Log();
  // A refresh rate the display does not list is refused too.
  L::TermDisplayDevice();
  L::ResetD3D9LayerState();
  L::D3D9Screen.refreshRate = 75;
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(hardwareMode, 0);
  EXPECT_EQ(L::D3D9Screen.refreshRate, 0);  // dropped by the mode change
}

TEST_F(D3D9LayerTest, UnsupportedFullScreenDepthFailsTheSetUp) {
  SetWindowModeFlag(0);
  L::D3D9Screen.colorDepth = 24;
  EXPECT_EQ(L::SetupDisplayDevice(), -1);
  EXPECT_NE(Log().find("非対応のバックバッファービット深度が指定されました\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(Log(), "画面モードの変更処理を開始します 640 x 480  24 bit \n")) << Log();
}

struct ModeCase {
  const char* what;
  int w, h, depth, rate;
  int result;
  int wOut, hOut, rateOut, halfSize;
  std::string log;
};

TEST_F(D3D9LayerTest, FullScreenModeChange) {
  const std::vector<ModeCase> cases = {
      {"listed mode", 800, 600, 16, 0, 0, 800, 600, 0, 0,
       "画面モードの変更処理を開始します 800 x 600  16 bit \n\t画面解像度を変更します... 成功しました\n"},
      {"refused refresh rate is dropped for good", 640, 480, 32, 75, 0, 640, 480, 0, 0,
       "画面モードの変更処理を開始します 640 x 480  32 bit \n\t画面解像度を変更します... 成功しました\n"},
      {"320 x 240 becomes 640 x 480", 320, 240, 16, 0, 0, 640, 480, 0, 1,
       "画面モードの変更処理を開始します 320 x 240  16 bit \n\t画面解像度を変更します... 成功しました\n"},
      {"24 bits: nothing touched", 640, 480, 24, 60, -1, 640, 480, 60, 0,
       "画面モードの変更処理を開始します 640 x 480  24 bit \n"},
      {"unlisted size", 1000, 700, 32, 0, -1, 1000, 700, 0, 0,
       "画面モードの変更処理を開始します 1000 x 700  32 bit \n\t画面解像度を変更します... "
       "画面モードの変更に失敗しました\n"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    L::ResetD3D9LayerState();
    L::D3D9Screen.width = c.w;
    L::D3D9Screen.height = c.h;
    L::D3D9Screen.colorDepth = c.depth;
    L::D3D9Screen.refreshRate = c.rate;
    Mark();
    EXPECT_EQ(L::ChangeDisplayModeFullscreen(), c.result);
    EXPECT_EQ(L::D3D9Screen.width, c.wOut);
    EXPECT_EQ(L::D3D9Screen.height, c.hOut);
    EXPECT_EQ(L::D3D9Screen.refreshRate, c.rateOut);
    EXPECT_EQ(L::D3D9Screen.halfSizeMode, c.halfSize);
    EXPECT_EQ(Log(), c.log);
    // The indent stays raised after success (and after the depth check), as the log shows.
    for (int i = 0; i < 4; ++i) OutdentLog();
  }
}

TEST_F(D3D9LayerTest, DialogModeIsKeptAndSentOnlyToADevice) {
  EXPECT_EQ(L::SetD3D9DialogMode(1), 0);
  EXPECT_EQ(L::GetD3D9DialogMode(), 1);
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  SetD3D9CallLogging(true);
  EXPECT_EQ(L::SetD3D9DialogMode(1), 0);
  EXPECT_EQ(L::SetD3D9DialogMode(0), 0);
  EXPECT_EQ(D3D9CallLog(), (std::vector<std::string>{"SetDialogBoxMode(0) = S_OK", "SetDialogBoxMode(1) = S_OK",
                                                    "SetDialogBoxMode(0) = S_OK"}));
  EXPECT_EQ(L::GetD3D9DialogMode(), 0);
}

TEST_F(D3D9LayerTest, DisplayModeListIsTheFixedList) {
  int count = 0;
  DisplayModeInfo* list = nullptr;
  ASSERT_EQ(L::GetDisplayModeList(&count, &list), 0);
  ASSERT_EQ(count, 6);  // the 1024 x 768 desktop is one of the fixed sizes
  EXPECT_EQ(list[5].width, 1024);
  EXPECT_EQ(list[5].colorBitDepth, 32);
  std::free(list);
}

}  // namespace

// The front-end binds the screen's render target from these two.
TEST_F(D3D9LayerTest, SetUpPublishesTheBackBuffersToTheFrontEnd) {
  ASSERT_EQ(d3d9layer::SetupDisplayDevice(), 0);
  ASSERT_NE(d3d9layer::D3D9State.backBuffer, nullptr);
  EXPECT_EQ(BackBufferSurface, d3d9layer::D3D9State.backBuffer);
  EXPECT_EQ(SubBackBufferSurface, nullptr);
  ASSERT_EQ(d3d9layer::CreateSubBackBuffer(), 0);
  EXPECT_EQ(SubBackBufferSurface, d3d9layer::D3D9State.subBackBuffer);
  FailD3D9Call("CreateRenderTarget", 1);
  EXPECT_EQ(d3d9layer::CreateSubBackBuffer(), -1);
  EXPECT_EQ(SubBackBufferSurface, nullptr);
  ASSERT_EQ(d3d9layer::CreateSubBackBuffer(), 0);
  d3d9layer::TermDisplayDevice();
  EXPECT_EQ(BackBufferSurface, nullptr);
  EXPECT_EQ(SubBackBufferSurface, nullptr);
}
