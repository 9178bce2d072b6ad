// Library start-up and shutdown: the order of modules in the log, two start-ups
// in one process, the refusals (24-bit colour, a second instance), the
// full-screen fallback, COM, failed start-ups and the run-time library table.
#include <ostream>
#include <string>
#include <vector>

#include "core/asyncload.h"
#include "core/asyncload_hooks.h"
#include "core/engine_support.h"
#include "core/log.h"
#include "core/services_support.h"
#include "core/system.h"
#include "core/syslib.h"
#include "core/window.h"
#include "core/winservice.h"
#include "sound/sound_support.h"
#include "platform/input/input.h"
#include "platform/window/window.h"

namespace {

using EngineStart = EngineFixture;

// The start-up and end lines, module by module, of a window-mode start.
const std::vector<std::string> kModuleOrder = {
    "システムの情報を出力します",
    "ＣＯＭの初期化... 成功しました",
    "ソフトの二重起動検査... 二重起動はされていませんでした",
    "ウインドウクラスを登録します... 登録に成功しました",
    "ウインドウモード起動用のウインドウを作成します",
    "ウインドウの作成に成功しました",
    "ＩＭＥを無効にしました",
    "DirectInput関係初期化処理",
    "DirectInput 関連の初期化は正常に終了しました",
    "DirectSound の初期化を行います",
    "DirectSound インターフェースの取得を行います....  成功",
    "DirectSound デバイスを列挙します",
    "DirectSound の初期化は正常に終了しました",
    "DirectInput 関連の終了処理... 完了",
    "DirectSound の終了処理は正常に終了しました",
    "ウインドウを閉じようとしています",
    "ソフトを終了する準備が整いました",
    "ＣＯＭを終了... 完了",
    "Alloc memory dump",
};

const std::vector<std::string> kInputBlock = {
    "DirectInput関係初期化処理",
    "\tXInput DLL の読み込み中... 成功",
    "\tDirectInput7 の取得中... 成功",
    "\t引き続き初期化処理... 初期化成功",
    "\tジョイパッドの初期化... ",
    "\tジョイパッドの初期化は正常に終了しました",
    "\tマウスデバイスの初期化... 初期化成功",
    "\tキーボードデバイスの初期化... 初期化成功",
    "DirectInput 関連の初期化は正常に終了しました",
};

// Numbers (times, sizes, speeds) vary between runs.
std::string MaskDigits(std::string text) {
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '#';
  return text;
}

TEST_F(EngineStart, TwoStartUpsLogTheModulesInOrderAndAlike) {
  RegisterRealSoundService();
  std::string logs[2];
  for (std::string& log : logs) {
    ASSERT_EQ(InitEngine(), 0);
    EXPECT_EQ(IsLibraryStarted(), 1);
    EXPECT_EQ(IsLibraryStarting(), 0);
    EXPECT_NE(GetMainWindow(), nullptr);
    EXPECT_EQ(GetAsyncLoadThreadCount(), ASYNC_LOAD_THREADS);
    EXPECT_EQ(FakeServices().drawTarget, -4);  // the front screen when start-up ends
    EXPECT_EQ(PumpMessages(), 0);
    ASSERT_EQ(EndEngine(), 0);
    EXPECT_EQ(IsLibraryStarted(), 0);
    EXPECT_EQ(GetAsyncLoadThreadCount(), 0);
    EXPECT_EQ(PumpMessages(), -1);  // the window is gone
    log = Log();
    std::vector<std::string> lines = SplitLines(log);
    EXPECT_TRUE(LinesInOrder(lines, kModuleOrder)) << log;
    EXPECT_GE(FindBlock(lines, kInputBlock), 0) << log;
    // The log ends with the allocation dump, and nothing is left allocated.
    ASSERT_GE(lines.size(), 4u);
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Alloc memory dump", "\tTotal size:0(0.000kb)  Alloc num:0", ""}));
  }
  // Beyond numbers the two differ in one line: the first window start applies
  // the window-mode style once to make the window visible.
  const std::string styleLine = "ウインドウスタイルをウインドウモード用に変更します... 完了\r\n";
  size_t at = logs[0].find(styleLine);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(logs[1].find(styleLine), std::string::npos);
  EXPECT_EQ(MaskDigits(logs[0].erase(at, styleLine.size())), MaskDigits(logs[1]));
}

TEST_F(EngineStart, SecondInitEngineDoesNothing) {
  ASSERT_EQ(InitEngine(), 0);
  const std::string before = Log();
  HWND window = GetMainWindow();
  EXPECT_EQ(InitEngine(), 0);
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(GetMainWindow(), window);
}

TEST_F(EngineStart, EndEngineWithoutStartDoesNothing) {
  EXPECT_EQ(EndEngine(), 0);
  EXPECT_EQ(IsLibraryStarted(), 0);
  EXPECT_EQ(GetMainWindow(), nullptr);
}

struct DepthCase {
  const char* name;
  int windowMode;
  int desktopBits;
  int requestedDepth;
  bool refused;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class EngineDepth : public EngineFixture, public ::testing::WithParamInterface<DepthCase> {};

// A 24-bit desktop is refused in window mode only; a requested depth of 24 always.
TEST_P(EngineDepth, TwentyFourBitColourIsRefusedBeforeTheWindow) {
  const DepthCase& c = GetParam();
  SetWindowModeFlag(c.windowMode);
  SetHeadlessDesktop(1920, 1080, c.desktopBits);
  FakeServices().colorDepth = c.requestedDepth;
  const int result = InitEngine();
  std::vector<std::string> lines = LogLines();
  if (c.refused) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(IsLibraryStarted(), 0);
    EXPECT_EQ(IsLibraryStarting(), 0);
    EXPECT_EQ(GetMainWindow(), nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ザルヴォは２４ビットカラーモードに対応していません");
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CountContaining(lines, "２４ビット"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineDepth,
                         ::testing::Values(DepthCase{"WindowOn24BitDesktop", 1, 24, 16, true},
                                           DepthCase{"FullScreenOn24BitDesktop", 0, 24, 16, false},
                                           DepthCase{"Requested24InFullScreen", 0, 32, 24, true},
                                           DepthCase{"Requested24InWindow", 1, 32, 24, true},
                                           DepthCase{"WindowOn32BitDesktop", 1, 32, 32, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST_F(EngineStart, SecondInstanceOfTheWindowClassIsRefused) {
  const char* title = "もぐロッカ Ver1.20b";
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = title;
  ASSERT_NE(RegisterClassExA(&wc), 0);
  ASSERT_NE(CreateWindowExA(0, title, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  SetWindowTitle(title);
  EXPECT_EQ(InitEngine(), -1);
  EXPECT_EQ(IsLibraryStarted(), 0);
  EXPECT_EQ(IsLibraryStarting(), 0);
  EXPECT_EQ(IsQuitRequested(), 1);
  EXPECT_EQ(GetAsyncLoadThreadCount(), 0);
  EXPECT_EQ(CountContaining(LogLines(), "二重起動されています、ソフトを終了します"), 1);
}

struct FullScreenCase {
  const char* name;
  int w, h;
  int windowMode;  // after start-up
  int emulation;
  int screenW, screenH;
};

void PrintTo(const FullScreenCase& c, std::ostream* os) { *os << c.name; }

class EngineFullScreen : public EngineFixture, public ::testing::WithParamInterface<FullScreenCase> {};

// The display modes listed are 640 x 480 at 16 and 32 bits.
TEST_P(EngineFullScreen, ScreenSizeWithoutDisplayModeStartsInWindowMode) {
  const FullScreenCase& c = GetParam();
  SetWindowModeFlag(0);
  const GraphicsService& g = Services().graphics;
  g.SetScreenSizeVars(c.w, c.h);
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(GetWindowModeFlag(), c.windowMode);
  EXPECT_EQ(g.Is320x240Emulation(), c.emulation);
  int w = 0, h = 0;
  g.GetScreenSizeVars(&w, &h);
  EXPECT_EQ(w, c.screenW);
  EXPECT_EQ(h, c.screenH);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineFullScreen,
                         ::testing::Values(FullScreenCase{"Listed640x480", 640, 480, 0, 0, 640, 480},
                                           FullScreenCase{"Unlisted800x600", 800, 600, 1, 0, 800, 600},
                                           FullScreenCase{"Emulated320x240", 320, 240, 0, 1, 640, 480}),
                         [](const ::testing::TestParamInfo<FullScreenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(EngineStart, WithoutOle32ComFailsAndStartUpGoesOn) {
  SetSysLibForcedAbsent(SYSLIB_OLE32, 1);
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(EndComLibrary(), -1);  // never started
  EndEngine();
  SetSysLibForcedAbsent(SYSLIB_OLE32, 0);
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, "ＣＯＭの初期化... ＣＯＭの初期化に失敗しました"), 1);
  EXPECT_EQ(CountContaining(lines, "ＣＯＭを終了"), 0);
}

TEST_F(EngineStart, ComStartsOnceAndEndsOnce) {
  LoadRuntimeDlls();
  EXPECT_EQ(InitComLibrary(), 0);
  EXPECT_EQ(InitComLibrary(), -1);
  EXPECT_EQ(EndComLibrary(), 0);
  EXPECT_EQ(EndComLibrary(), -1);
}

struct FailCase {
  const char* name;
  int graphicsResult;
  int keyboardFault;
  const char* logged;  // "" for nothing particular
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class EngineFailure : public EngineFixture, public ::testing::WithParamInterface<FailCase> {};

// A step after the window fails: the library does not count as started, and
// the loader threads that the window start made are stopped.
TEST_P(EngineFailure, FailedStartUpStopsTheLoaderThreads) {
  const FailCase& c = GetParam();
  FakeGraphics().initResult = c.graphicsResult;
  SetInputFault(INPUT_FAULT_KEYBOARD_EVENT, c.keyboardFault);
  EXPECT_EQ(InitEngine(), -1);
  SetInputFault(INPUT_FAULT_KEYBOARD_EVENT, 0);
  EXPECT_EQ(IsLibraryStarted(), 0);
  EXPECT_EQ(IsLibraryStarting(), 0);
  EXPECT_EQ(GetAsyncLoadThreadCount(), 0);
  EXPECT_NE(GetMainWindow(), nullptr);  // the modules started before stay
  if (*c.logged) {
    EXPECT_EQ(CountContaining(LogLines(), c.logged), 1);
  }
  EXPECT_EQ(EndEngine(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineFailure,
                         ::testing::Values(FailCase{"Graphics", -1, 0, ""},
                                           FailCase{"KeyboardNotification", 0, 1,
                                                    "キーボードイベントのセットアップが失敗しました"}),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(SysLibTable, WhatThePlatformOffers) {
  LoadRuntimeDlls();
  struct Row {
    int lib;
    const char* name;
    int loaded;
  };
  const Row rows[] = {{SYSLIB_WINMM, "winmm.dll", 1},   {SYSLIB_IMM32, "Imm32.dll", 1},
                      {SYSLIB_WS2_32, "ws2_32.dll", 1}, {SYSLIB_OLE32, "ole32.dll", 1},
                      {SYSLIB_COMCTL32, "comctl32.dll", 0}, {SYSLIB_DWMAPI, "dwmapi.dll", 0},
                      {SYSLIB_USER32, "User32.dll", 1}, {SYSLIB_MSACM32, "msacm32.dll", 0}};
  for (const Row& r : rows) {
    EXPECT_STREQ(GetSysLibName(r.lib), r.name);
    EXPECT_EQ(IsSysLibLoaded(r.lib), r.loaded) << r.name;
    SetSysLibForcedAbsent(r.lib, 1);
    EXPECT_EQ(IsSysLibLoaded(r.lib), 0) << r.name;
    SetSysLibForcedAbsent(r.lib, 0);
    EXPECT_EQ(IsSysLibLoaded(r.lib), r.loaded) << r.name;
  }
  EXPECT_EQ(IsSysLibLoaded(-1), 0);
  EXPECT_EQ(IsSysLibLoaded(SYSLIB_COUNT), 0);
  // The audio converter's library has its own load and free.
  EXPECT_EQ(FreeAcmDll(), -1);
  EXPECT_EQ(LoadAcmDll(), 0);
  EXPECT_EQ(IsSysLibLoaded(SYSLIB_MSACM32), 1);
  EXPECT_EQ(LoadAcmDll(), -1);
  SetSysLibForcedAbsent(SYSLIB_MSACM32, 1);
  EXPECT_EQ(IsSysLibLoaded(SYSLIB_MSACM32), 0);
  SetSysLibForcedAbsent(SYSLIB_MSACM32, 0);
  EXPECT_EQ(FreeAcmDll(), 0);
  EXPECT_EQ(IsSysLibLoaded(SYSLIB_MSACM32), 0);
  FreeRuntimeDlls();
  EXPECT_EQ(IsSysLibLoaded(SYSLIB_WINMM), 0);
}

}  // namespace
