// The message pump and the window procedure on the headless backend: messages
// per pass, waiting while inactive, the deferred activation ring, the paint
// throttle, typed characters, closing, display changes and full-screen
// deactivation.
#include <vector>

#include "core/input_hooks.h"
#include "core/sysinfo.h"
#include "core/system_hooks.h"
#include "core/winstate.h"
#include "window_fixture.h"

namespace {

using PumpTest = WindowFixture;

void PostUserMessages(int n) {
  for (int i = 0; i < n; ++i) PostMessageA(GetMainWindow(), WM_USER + i, 0, 0);
}

struct PassCase {
  const char* name;
  int alwaysRun;
  bool inactive;
  int queued;
  std::vector<int> leftAfterEachCall;
};

class PumpPassTest : public WindowFixture, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PumpPassTest, AtMostFiveMessagesPerCall) {
  const PassCase& c = GetParam();
  Start(1, c.alwaysRun);
  if (c.inactive) SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(IsWindowActive(), c.inactive ? 0 : 1);
  PostUserMessages(c.queued);
  for (int left : c.leftAfterEachCall) {
    EXPECT_EQ(PumpMessagesUnlocked(), 0);
    EXPECT_EQ(GetQueuedMessageCount(), left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PumpPassTest,
    ::testing::Values(PassCase{"ActiveTwelve", 0, false, 12, {7, 2, 0, 0}},
                      PassCase{"ActiveAlwaysRunTwelve", 1, false, 12, {7, 2, 0}},
                      PassCase{"InactiveAlwaysRunTwelve", 1, true, 12, {7, 2, 0}},
                      PassCase{"ActiveFive", 0, false, 5, {0, 0}}, PassCase{"ActiveNone", 0, false, 0, {0}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Inactive without always-run: the call takes every message, sleeping 1 ms and
// 24 ms per cycle, and returns only once the window is activated again.
TEST_F(PumpTest, InactiveCallWaitsForActivation) {
  Start(1, 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(IsWindowActive(), 0);
  PostUserMessages(12);
  ScheduleMessage(100, GetMainWindow(), WM_ACTIVATEAPP, 1, 0, 1);
  ScheduleMessage(100, GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0, 1);
  DWORD t0 = timeGetTime();
  EXPECT_EQ(PumpMessagesUnlocked(), 0);
  DWORD elapsed = timeGetTime() - t0;
  EXPECT_EQ(IsWindowActive(), 1);
  EXPECT_EQ(GetQueuedMessageCount(), 0);
  // Cycle k starts at 25k ms; the activation is seen in the cycle at 100 ms and
  // the call ends after that cycle's 24 ms sleep.
  EXPECT_GE(elapsed, 125u);
  EXPECT_LE(elapsed, 127u);
}

TEST_F(PumpTest, InactiveCallEndsOnQuit) {
  Start(1, 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  ScheduleMessage(60, GetMainWindow(), WM_CLOSE, 0, 0, 0);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
  EXPECT_EQ(IsWindowDestroyed(), 1);
}

// Activation changes that arrive during a pass wait in the ring and are applied
// after it, oldest first.
TEST_F(PumpTest, ActivationRingIsAppliedAfterThePassInArrivalOrder) {
  Start(1, 0);
  HWND w = GetMainWindow();
  SendSystemMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
  SendSystemMessage(w, WM_ACTIVATEAPP, 0, 0);
  SendSystemMessage(w, WM_ACTIVATE, WA_ACTIVE, 0);
  SendSystemMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(PumpMessagesUnlocked(), 0);
  EXPECT_EQ(GetPendingActivationCount(), 0);
  EXPECT_EQ(IsWindowActive(), 0);
  const std::string& t = ServiceTrace();
  size_t pause1 = t.find("SetSoundHandlesPaused(1)");
  size_t resume = t.find("SetSoundHandlesPaused(0)");
  size_t pause2 = t.rfind("SetSoundHandlesPaused(1)");
  ASSERT_NE(pause1, std::string::npos);
  ASSERT_NE(resume, std::string::npos);
  EXPECT_LT(pause1, resume);
  EXPECT_LT(resume, pause2);
  EXPECT_EQ(Count(t, "SetSoundHandlesPaused"), 3);
}

TEST_F(PumpTest, ActivationOutsideThePumpIsAppliedAtOnce) {
  Start(1, 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(IsWindowActive(), 0);
  EXPECT_EQ(GetPendingActivationCount(), 0);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused(1)"), 1);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);  // minimised: stays inactive
  EXPECT_EQ(IsWindowActive(), 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(IsWindowActive(), 1);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused(0)"), 1);
}

// With 512 entries queued the next change is applied at once, before the queued ones.
TEST_F(PumpTest, FullActivationRingAppliesTheChangeAtOnce) {
  Start(1, 0);
  HWND w = GetMainWindow();
  for (int i = 0; i < 512; ++i) SendSystemMessage(w, WM_ACTIVATE, WA_ACTIVE, 0);
  SendSystemMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(PumpMessagesUnlocked(), 0);
  const std::string& t = ServiceTrace();
  size_t pause = t.find("SetSoundHandlesPaused(1)");
  size_t resume = t.find("SetSoundHandlesPaused(0)");
  ASSERT_NE(pause, std::string::npos);
  ASSERT_NE(resume, std::string::npos);
  EXPECT_LT(pause, resume);
  EXPECT_EQ(IsWindowActive(), 1);
}

TEST_F(PumpTest, AlwaysRunKeepsMediaPlayingWhenDeactivated) {
  Start(1, 1);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(IsWindowActive(), 0);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused"), 0);
  EXPECT_EQ(GetReacquireCallCount(), 1);
  EXPECT_EQ(GetApplyVibrationCallCount(), 1);
  EXPECT_EQ(ShouldWaitWhileInactive(), 0);
  EXPECT_EQ(WaitWhileInactive(), 0);
}

TEST_F(PumpTest, WaitWhileInactiveRule) {
  Start(1, 0);
  EXPECT_EQ(WaitWhileInactive(), 0);  // active
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(ShouldWaitWhileInactive(), 1);
  FakeServices().presenting = 1;
  EXPECT_EQ(ShouldWaitWhileInactive(), 0);
  FakeServices().presenting = 0;
  ScheduleMessage(30, GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0, 1);
  EXPECT_EQ(WaitWhileInactive(), 0);
  EXPECT_EQ(IsWindowActive(), 1);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  SetQuitFlag();
  EXPECT_EQ(WaitWhileInactive(), 1);
}

// Called from inside the pump's key-input step the pump returns at once, so a
// wait for activation there would never end: it returns without waiting.
TEST_F(PumpTest, NoWaitForActivationInsideThePump) {
  Start(1, 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(ShouldWaitWhileInactive(), 1);
  g_win.pumpGuard = 1;
  EXPECT_EQ(WaitWhileInactive(), 0);
  g_win.pumpGuard = 0;
  EXPECT_EQ(IsWindowActive(), 0);
}

struct PaintStep {
  int advanceMs;
  bool whole;
  int flips;
};

// Partial repaints present at most once per 64 ms; a whole-client paint presents at once.
TEST_F(PumpTest, PaintThrottle) {
  Start(1, 1);
  SetLibraryStartedForTests(1);
  FakeServices().drawTarget = -2;
  FakeServices().vsyncWait = 1;
  const PaintStep steps[] = {
      {0, false, 0},   // first partial paint: only marked
      {30, false, 0},  // 30 ms later
      {40, false, 1},  // 70 ms after the first
      {10, true, 1},   // whole client
      {10, false, 0},  // 10 ms after the last partial present
      {60, false, 1},  // 70 ms after it
  };
  for (const PaintStep& s : steps) {
    VirtualClockAdvanceUs(static_cast<uint64_t>(s.advanceMs) * 1000);
    RECT part = {5, 5, 50, 40};
    InvalidateRect(GetMainWindow(), s.whole ? nullptr : &part, 0);
    ClearServiceTrace();
    PumpMessagesUnlocked();
    EXPECT_EQ(Count(ServiceTrace(), "FlipForRedraw"), s.flips) << "after " << s.advanceMs << " ms";
    // Presenting for a paint does not wait for the vertical blank; the setting comes back.
    const std::string& t = ServiceTrace();
    ASSERT_EQ(Count(t, "SetVSyncWait(0)"), 1);
    ASSERT_EQ(Count(t, "SetVSyncWait(1)"), 1);
    EXPECT_LT(t.find("SetVSyncWait(0)"), t.find("SetVSyncWait(1)"));
  }
}

TEST_F(PumpTest, PaintBeforeLibraryStartPresentsNothing) {
  Start(1, 1);
  InvalidateRect(GetMainWindow(), nullptr, 0);
  PumpMessagesUnlocked();
  EXPECT_EQ(Count(ServiceTrace(), "FlipForRedraw"), 0);
}

struct CharCase {
  const char* name;
  std::vector<std::pair<UINT, WPARAM>> messages;
  std::string expected;
};

class TypedCharTest : public WindowFixture, public ::testing::WithParamInterface<CharCase> {};

TEST_P(TypedCharTest, ReachTheCharacterBuffer) {
  const CharCase& c = GetParam();
  Start(1, 1);
  for (const auto& m : c.messages) PostMessageA(GetMainWindow(), m.first, m.second, 1);
  Drain();
  std::string got;
  char two[2];
  for (int n; (n = GetCharCode(two, 1)) > 0;) got.append(two, static_cast<size_t>(n));
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Chars, TypedCharTest,
    ::testing::Values(
        CharCase{"Plain", {{WM_CHAR, 'a'}, {WM_CHAR, ' '}, {WM_CHAR, '~'}}, "a ~"},
        CharCase{"LineFeedIsCarriageReturn", {{WM_CHAR, 10}, {WM_CHAR, 13}}, "\r\r"},
        CharCase{"KeptControlCodes",
                 {{WM_CHAR, 1}, {WM_CHAR, 3}, {WM_CHAR, 8}, {WM_CHAR, 9}, {WM_CHAR, 16}, {WM_CHAR, 22},
                  {WM_CHAR, 24}, {WM_CHAR, 27}},
                 "\x01\x03\x08\x09\x10\x16\x18\x1b"},
        CharCase{"DroppedControlCodes", {{WM_CHAR, 0}, {WM_CHAR, 2}, {WM_CHAR, 7}, {WM_CHAR, 31}, {WM_CHAR, 0x1FF}},
                 ""},
        CharCase{"DoubleByte", {{WM_CHAR, 0x82}, {WM_CHAR, 0xA0}}, "\x82\xa0"},
        CharCase{"EditingKeys",
                 {{WM_KEYDOWN, VK_DELETE}, {WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_RIGHT}, {WM_KEYDOWN, VK_UP},
                  {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_HOME}, {WM_KEYDOWN, VK_END}, {WM_KEYDOWN, VK_PRIOR},
                  {WM_KEYDOWN, VK_NEXT}, {WM_KEYDOWN, 'A'}},
                 "\x10\x1d\x1c\x1e\x1f\x1a\x19\x17\x15"}),
    [](const ::testing::TestParamInfo<CharCase>& info) { return std::string(info.param.name); });

TEST_F(PumpTest, ClosedWindowMakesEveryLaterCallReturnMinusOne) {
  SetWindowTitle("CloseTest");
  Start(1, 1);
  PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
  EXPECT_EQ(IsWindowDestroyed(), 1);
  EXPECT_EQ(GetQuitFlag(), 1);
  EXPECT_EQ(IsQuitRequested(), 1);
  EXPECT_EQ(GetEndingState(), 4);
  EXPECT_EQ(FindWindowA("CloseTest", nullptr), nullptr);
}

TEST_F(PumpTest, QuitMessageEndsThePump) {
  Start(1, 1);
  PostQuitMessage(0);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
  EXPECT_EQ(GetQuitFlag(), 1);
  EXPECT_EQ(PumpMessagesUnlocked(), -1);
}

TEST_F(PumpTest, EndingLeavesAfterTenCycles) {
  Start(1, 0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  SetEndingState(1);
  DWORD t0 = timeGetTime();
  EXPECT_EQ(PumpMessagesUnlocked(), 0);
  DWORD elapsed = timeGetTime() - t0;
  EXPECT_GE(elapsed, 250u);
  EXPECT_LE(elapsed, 252u);
}

struct DisplayCase {
  const char* name;
  int depth, width, height;
  int restoreCallback;
  bool closes;
  bool resumesMovies;
};

class DisplayChangeTest : public WindowFixture, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayChangeTest, FollowsOrClosesInOrder) {
  const DisplayCase& c = GetParam();
  Start(1, 1);
  FakeServices().hasRestoreCallback = c.restoreCallback;
  SendMessageA(GetMainWindow(), WM_DISPLAYCHANGE, static_cast<WPARAM>(c.depth), MAKELPARAM(c.width, c.height));
  EXPECT_EQ(IsWindowClosing(), c.closes ? 1 : 0);
  EXPECT_EQ(GetQueuedMessageCount(), c.closes ? 1 : 0);
  EXPECT_EQ(Count(ServiceTrace(), "ResumeAllMovies"), c.resumesMovies ? 1 : 0);
  if (c.closes) {
    EXPECT_EQ(PumpMessagesUnlocked(), -1);
    EXPECT_EQ(IsWindowDestroyed(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayChangeTest,
                         ::testing::Values(DisplayCase{"Same", 16, 640, 480, 1, false, false},
                                           DisplayCase{"DeeperUsable", 32, 640, 480, 1, false, true},
                                           DisplayCase{"LargerUsable", 16, 1024, 768, 1, false, true},
                                           DisplayCase{"TwentyFourBits", 24, 640, 480, 1, true, false},
                                           DisplayCase{"EightBits", 8, 640, 480, 1, true, false},
                                           DisplayCase{"Narrower", 16, 600, 480, 1, true, false},
                                           DisplayCase{"NoRestoreFunction", 32, 1024, 768, 0, true, false},
                                           DisplayCase{"SameWithoutRestoreFunction", 16, 640, 480, 0, false,
                                                       false}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PumpTest, FullScreenDeactivationWithoutRestoreFunctionCloses) {
  static int directDraw;
  Start(0, 1);
  SetLibraryStartedForTests(1);
  FakeServices().directDrawObject = &directDraw;
  FakeServices().hasRestoreCallback = 0;
  EXPECT_EQ(HandleActivation(WA_INACTIVE, 0), -1);
  EXPECT_NE(ServiceTrace().find("ReleaseGraphicsDevice"), std::string::npos);
  EXPECT_EQ(IsWindowClosing(), 1);
  EXPECT_EQ(IsWindowMinimised(), 1);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused"), 0);
}

TEST_F(PumpTest, FullScreenDeactivationPausesAndActivationRestores) {
  static int directDraw;
  Start(0, 1);
  SetLibraryStartedForTests(1);
  FakeServices().directDrawObject = &directDraw;
  EXPECT_EQ(HandleActivation(WA_INACTIVE, 0), 0);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused(1)"), 1);
  EXPECT_EQ(Count(ServiceTrace(), "PauseAllMovies"), 1);
  EXPECT_EQ(IsWindowClosing(), 0);
  ClearServiceTrace();
  ResetInputCallCounts();
  EXPECT_EQ(HandleActivation(WA_ACTIVE, 0), 0);
  const std::string& t = ServiceTrace();
  EXPECT_LT(t.find("RestoreAfterDeviceLoss"), t.find("SetSoundHandlesPaused(0)"));
  EXPECT_EQ(GetReacquireCallCount(), 1);
}

TEST_F(PumpTest, FullScreenDeactivationWithoutDirectDrawActsAsWindowMode) {
  Start(0, 0);
  EXPECT_EQ(HandleActivation(WA_INACTIVE, 0), 0);
  EXPECT_EQ(Count(ServiceTrace(), "SetSoundHandlesPaused(1)"), 1);
  EXPECT_EQ(GetReacquireCallCount(), 1);
  EXPECT_EQ(IsWindowClosing(), 0);
}

struct ReleaseCase {
  const char* name;
  int osCode;
  int hardwareMode;
  int minimised;
};

class FullScreenRelease : public PumpTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Losing the focus in full screen gives the display back and minimises the
// window in software mode, and in hardware mode from Vista on.
TEST_P(FullScreenRelease, DeactivationMinimisesInSoftwareModeOrFromVistaOn) {
  const ReleaseCase& c = GetParam();
  Start(0, 1);
  OsVersionCode = c.osCode;
  FakeServices().hardwareMode = c.hardwareMode;
  EXPECT_EQ(HandleActivation(WA_INACTIVE, 0), 0);
  EXPECT_EQ(IsWindowMinimised(), c.minimised);
  EXPECT_EQ(IsWindowClosing(), 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, FullScreenRelease,
                         ::testing::Values(ReleaseCase{"SoftwareBeforeVista", 0x107, 0, 1},
                                           ReleaseCase{"HardwareBeforeVista", 0x107, 1, 0},
                                           ReleaseCase{"HardwareOnVista", OS_VERSION_VISTA, 1, 1},
                                           ReleaseCase{"HardwareLater", 0x200, 1, 1}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PumpTest, SystemCommandsAndHitTests) {
  Start(0, 1);
  HWND w = GetMainWindow();
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(100, 3)), HTCLIENT);  // software mode
  FakeServices().hardwareMode = 1;
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(100, 3)), HTMENU);
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(100, 8)), HTCLIENT);
  // In full screen the window cannot be moved.
  RECT proposed = {50, 50, 690, 530};
  SendMessageA(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(proposed.left, 0);
  EXPECT_EQ(proposed.right, 640);
}

TEST_F(PumpTest, ImeAndSocketAndMciMessagesGoToTheirModules) {
  Start(1, 1);
  HWND w = GetMainWindow();
  SendMessageA(w, WM_IME_STARTCOMPOSITION, 0, 0);
  SendMessageA(w, WM_NETWORK_EVENT, 1, 2);
  SendMessageA(w, MM_MCINOTIFY, 1, 0);
  const std::string& t = ServiceTrace();
  EXPECT_EQ(GetImeState()->composing, 1);
  EXPECT_EQ(Count(t, "HandleSocketMessage"), 1);
  EXPECT_EQ(Count(t, "HandleMciMusicEnd"), 1);
}

}  // namespace
