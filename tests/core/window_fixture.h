// Shared set-up of the window tests: the headless backend on a 1920 x 1080
// desktop, the run-time libraries marked loaded, the recording fakes of the
// services above core registered.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/charinput.h"
#include "core/input.h"
#include "core/input_hooks.h"
#include "core/services_support.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/system_hooks.h"
#include "core/window.h"
#include "core/winproc.h"
#include "core/winservice.h"
#include "platform/window/window.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pump tests count virtual milliseconds.
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    LoadSysLibs();
    InstallFakeServices();
  }

  void TearDown() override {
    EndWindow();
    ShutdownWindowSystem();
    SetLibraryStartedForTests(0);  // some cases mark the library started
  }

  // Starts in window mode (or full screen) and lets the start-up messages run.
  void Start(int windowMode = 1, int alwaysRun = 1) {
    SetWindowModeFlag(windowMode);
    SetAlwaysRun(alwaysRun);
    ASSERT_EQ(StartWindow(), 0);
    Drain();
    ClearServiceTrace();
    ResetInputCallCounts();
  }

  static void Drain() {
    for (int i = 0; i < 100 && GetQueuedMessageCount() > 0; ++i) PumpMessagesUnlocked();
    PumpMessagesUnlocked();
    PumpMessagesUnlocked();
  }

  static RECT Client() {
    RECT r{};
    GetClientScreenRect(&r);
    return r;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};
