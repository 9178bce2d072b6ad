// The service tables: empty slots and unregistered services answer as a machine
// without the subsystem, and core with no service registered starts, runs its
// window and ends as a machine without graphics, display device and sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/charinput.h"
#include "core/engine_support.h"
#include "core/services.h"
#include "core/services_support.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winservice.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/mask.h"
#include "network/network.h"
#include "platform/window/window.h"

namespace {

int StartsSound() { return 0; }

TEST(ServiceTables, EmptySlotsAndRemovedTablesAnswerAsTheMachineWithout) {
  SoundService sound{};
  sound.InitSoundSystem = StartsSound;
  RegisterSoundService(&sound);
  EXPECT_EQ(Services().sound.InitSoundSystem, &StartsSound);
  ASSERT_NE(Services().sound.TermSoundSystem, nullptr);
  EXPECT_EQ(Services().sound.TermSoundSystem(), 0);
  RegisterSoundService(nullptr);
  EXPECT_EQ(Services().sound.InitSoundSystem(), -1);  // no sound device
}

// The engine's own registration, made when the program starts.
TEST(ServiceTables, ProgramStartRegistersTheModulesThatExist) {
  EXPECT_EQ(Services().network.HandleSocketMessage, &HandleSocketMessage);
  EXPECT_EQ(Services().network.EndNetwork, &EndNetwork);
  EXPECT_EQ(Services().graphics.SetDrawingTarget, &SetDrawingTarget);
  EXPECT_EQ(Services().graphics.GetDrawingTarget, &GetDrawingTarget);
  EXPECT_EQ(Services().graphics.SetVSyncWait, &SetVSyncWait);
  EXPECT_EQ(Services().graphics.IsVSyncWait, &IsVSyncWait);
  EXPECT_EQ(Services().graphics.SetMaskScreenUsed, &SetMaskScreenUsed);
  EXPECT_EQ(Services().graphics.IsMaskScreenUsed, &IsMaskScreenUsed);
}

using NoServices = EngineFixture;

TEST_F(NoServices, CoreStartsAndEndsAsAMachineWithoutGraphicsAndSound) {
  RemoveAllServices();
  SetWindowModeFlag(0);  // the 640 x 480 screen has a display mode: full screen stays
  SetAlwaysRun(1);
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(IsLibraryStarted(), 1);
  EXPECT_EQ(GetWindowModeFlag(), 0);

  const EngineServices& s = Services();
  EXPECT_EQ(s.graphics.GetHardwareMode(), 0);  // software mode
  EXPECT_EQ(s.graphics.GetDrawingTarget(), -4);
  int w = 0, h = 0;
  s.graphics.GetScreenSizeVars(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(s.display.GetDirectDrawObject(), nullptr);
  EXPECT_EQ(s.display.HasD3D9Device(), 0);
  EXPECT_EQ(s.sound.InitSoundSystem(), -1);
  EXPECT_EQ(s.movies.CheckMovieModuleReady(), -1);

  // Losing and regaining the focus in full screen: nothing to restore, nothing closes.
  HWND window = GetMainWindow();
  SetApplicationActive(window, 0);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsWindowActive(), 0);
  SetApplicationActive(window, 1);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsWindowActive(), 1);
  EXPECT_EQ(IsWindowClosing(), 0);

  // A socket notification finds no network; a key-input field draws nothing.
  EXPECT_EQ(SendMessageA(window, WM_NETWORK_EVENT, 5, MAKELPARAM(1, 0)), 0);
  const Handle field = MakeKeyInput(8, 1, 0, 0, 0);
  ASSERT_NE(field, -1);
  EXPECT_EQ(DrawKeyInputString(0, 0, field), 0);

  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(IsLibraryStarted(), 0);
  EXPECT_EQ(PumpMessages(), -1);
  const std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(LinesInOrder(lines, {"ＣＯＭの初期化... 成功しました", "フルスクリーンモード用のウインドウを作成します",
                                   "DirectInput 関連の初期化は正常に終了しました", "文字コードバッファの初期化を行います",
                                   "DirectInput 関連の終了処理... 完了", "ソフトを終了する準備が整いました",
                                   "ＣＯＭを終了... 完了", "Alloc memory dump"}))
      << Log();
  EXPECT_EQ(CountContaining(lines, "\tTotal size:0(0.000kb)  Alloc num:0"), 1);
}

// Every service removed: each slot gives the answer of a machine without it,
// the list's own answer where it has one, else 0.
TEST_F(NoServices, EachSlotAnswersAsTheMachineWithout) {
  RemoveAllServices();
  const EngineServices& s = Services();
  struct Case {
    const char* slot;
    long long (*call)(const EngineServices&);
    long long expected;
  };
  const Case cases[] = {
      {"HasRestoreCallback", [](const EngineServices& e) -> long long { return e.graphics.HasRestoreCallback(); }, 1},
      {"Is320x240EmulationAllowed",
       [](const EngineServices& e) -> long long { return e.graphics.Is320x240EmulationAllowed(); }, 1},
      {"RepaintFromSavedScreen",
       [](const EngineServices& e) -> long long { return e.graphics.RepaintFromSavedScreen(nullptr); }, -1},
      {"CountDisplayModes", [](const EngineServices& e) -> long long { return e.graphics.CountDisplayModes(); }, 2},
      {"QueryColorDepth", [](const EngineServices& e) -> long long { return e.graphics.QueryColorDepth(); }, 16},
      {"InitSoundSystem", [](const EngineServices& e) -> long long { return e.sound.InitSoundSystem(); }, -1},
      {"CheckMovieModuleReady", [](const EngineServices& e) -> long long { return e.movies.CheckMovieModuleReady(); },
       -1},
      {"PauseAllMovies", [](const EngineServices& e) -> long long { return e.movies.PauseAllMovies(); }, -1},
      {"ResumeAllMovies", [](const EngineServices& e) -> long long { return e.movies.ResumeAllMovies(); }, -1},
      {"OpenMovieHandle",
       [](const EngineServices& e) -> long long { return e.movies.OpenMovieHandle(nullptr, "a.ogv", nullptr, nullptr, 0, 0); },
       -1},
      {"GetMovieRecord", [](const EngineServices& e) -> long long { return e.movies.GetMovieRecord(1) != nullptr; }, 0},
      {"SetMovieFrameCallback",
       [](const EngineServices& e) -> long long { return e.movies.SetMovieFrameCallback(1, nullptr, 0); }, -1},
      {"RefreshMovieFrame", [](const EngineServices& e) -> long long { return e.movies.RefreshMovieFrame(1, 0); }, -1},
      {"CopyMovieLoadSettings",
       [](const EngineServices& e) -> long long {
         uint32_t word = 77;
         e.movies.CopyMovieLoadSettings(&word);
         return word;
       },
       0},
      {"ConvertTheoraFrame",
       [](const EngineServices& e) -> long long { return e.movies.ConvertTheoraFrame(nullptr, 1, 1, 0); }, 0},
      {"GetTheoraYuvSurface",
       [](const EngineServices& e) -> long long { return e.movies.GetTheoraYuvSurface(nullptr) != nullptr; }, 0},
      {"MarkMovieSurfaceLost", [](const EngineServices& e) -> long long { return e.movies.MarkMovieSurfaceLost(1); }, -1},
      {"InitGraphics", [](const EngineServices& e) -> long long { return e.graphics.InitGraphics(); }, 0},
      {"ChangeScreenMode",
       [](const EngineServices& e) -> long long { return e.graphics.ChangeScreenMode(800, 600, 32, 1, 0); }, 0},
      {"GetDirectDrawObject",
       [](const EngineServices& e) -> long long { return e.display.GetDirectDrawObject() != nullptr; }, 0},
      {"BuildYuvToRgbTables", [](const EngineServices& e) -> long long { return e.movies.BuildYuvToRgbTables(); }, 0},
      {"InitModelHandles", [](const EngineServices& e) -> long long { return e.models.InitModelHandles(); }, 0},
      {"InitScreenLog", [](const EngineServices& e) -> long long { return e.screenLog.InitScreenLog(); }, 0},
      {"HandleSocketMessage",
       [](const EngineServices& e) -> long long { return e.network.HandleSocketMessage(nullptr, WM_NETWORK_EVENT, 1, 2); },
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(s), c.expected) << c.slot;

  // The display modes: two at 640 x 480, none past them.
  const DisplayModeInfo second = s.graphics.GetDisplayModeEntry(1);
  EXPECT_EQ(second.width, 640);
  EXPECT_EQ(second.colorBitDepth, 32);
  EXPECT_EQ(s.graphics.GetDisplayModeEntry(2).width, -1);
  EXPECT_EQ(s.graphics.GetDisplayModeEntry(-1).width, -1);

  // Settings keep what was set.
  EXPECT_EQ(s.graphics.SetDrawingTarget(-4), 0);
  EXPECT_EQ(s.graphics.GetDrawingTarget(), -4);
  s.graphics.Set320x240Emulation(1);
  EXPECT_EQ(s.graphics.Is320x240Emulation(), 1);
  EXPECT_EQ(s.graphics.SetVSyncWait(1), 0);
  EXPECT_EQ(s.graphics.IsVSyncWait(), 1);
  EXPECT_EQ(s.graphics.SetMaskScreenUsed(1), 0);
  EXPECT_EQ(s.graphics.IsMaskScreenUsed(), 1);
  EXPECT_EQ(s.display.SetD3D9DialogMode(1), 0);
  EXPECT_EQ(s.display.GetD3D9DialogMode(), 1);
  s.graphics.SetScreenSizeVars(320, 240);
  int w = 0, h = 0;
  s.graphics.GetScreenSizeVars(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
}

}  // namespace
