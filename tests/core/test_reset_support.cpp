#include "core/test_reset_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/cpu_hooks.h"
#include "core/handle.h"
#include "core/input_hooks.h"
#include "core/input_internal.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/timer_hooks.h"
#include "core/winstate.h"
#include "d3d9/display.h"
#include "graphics/screen/screen.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

extern char** environ;

namespace {

// The engine's settings from the environment (ZARVO_*), as name and value.
std::vector<std::pair<std::string, std::string>> EngineEnvironment() {
  std::vector<std::pair<std::string, std::string>> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (entry.rfind("ZARVO_", 0) == 0 && eq != std::string::npos)
      vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return vars;
}

// After each test: the ZARVO_* environment, the service tables and the display
// device the program started with (in software mode), the window and screen settings of a program
// that has not started (no quit asked), a running virtual clock, every system library present, an empty
// input script, and the input, handle, log, memory, clock and processor
// settings a fresh process has, so that the next test of the same process does
// not run on what this one left.
class StateReset : public ::testing::EmptyTestEventListener {
 public:
  StateReset() : startup_(Services()), environment_(EngineEnvironment()), display_(GetDisplayDevice()) {}
  void OnTestEnd(const ::testing::TestInfo&) override {
    // The ZARVO_* settings the program started with (untouched when they are).
    if (EngineEnvironment() != environment_) {
      for (const auto& [name, value] : EngineEnvironment()) unsetenv(name.c_str());
      for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
    }
    RegisterGraphicsService(&startup_.graphics);
    RegisterDisplayService(&startup_.display);
    RegisterSoundService(&startup_.sound);
    RegisterMovieService(&startup_.movies);
    RegisterModelService(&startup_.models);
    RegisterScreenLogService(&startup_.screenLog);
    RegisterNetworkService(&startup_.network);
    SetDisplayDevice(display_);
    hardwareMode = 0;  // an engine ended on a device leaves the flag up
    g_win = WindowRunState{};
    ClearQuitMirror();
    g_winSettings = WindowSettings{};
    ScreenState = ScreenStateRec{};
    SetVirtualClockStepNs(1000);  // a test may have stopped the virtual clock
    for (int lib = 0; lib < SYSLIB_COUNT; ++lib) SetSysLibForcedAbsent(lib, 0);
    // The input script outlives its backend: no pads, keys or faults left.
    const uint32_t next = ScriptAddJoystick("", 0, 0, 0, 0);
    for (uint32_t id = 1; id <= next; ++id) ScriptRemovePad(id);
    ScriptReleaseAllKeys();
    for (int f = 0; f < INPUT_FAULT_COUNT; ++f) SetInputFault(f, 0);
    EndInput();  // a start-up that failed may leave input started
    // What the input module keeps across start-ups: the devices it gave up on
    // and the pad key map.
    g_noDirectInput = 0;
    g_noForceFeedback = 0;
    g_directInputKeyboardOnNewer = 0;
    g_windowsKeyboard = 0;
    g_padKeyMapFilled = 0;
    std::memset(g_padKeyMap, 0, sizeof g_padKeyMap);
    ResetInputCallCounts();
    // Handle kinds keep their check counter when they end.
    for (int kind = 1; kind < HANDLE_KIND_COUNT; ++kind) {
      HandleKindManager* m = GetHandleKindManager(kind);
      if (m && !m->initialized) m->checkCounter = 0;
    }
    // The log on, at the left margin; no memory trace.
    SetLogEnabled(1);
    for (int i = 0; i < 256; ++i) OutdentLog();
    SetMemTraceSize(0);
    // The platform's own clocks, pump and processor.
    SetTimerSources(nullptr);
    SetWaitPumpFunc(nullptr);
    SetCpuIdSource(nullptr);
    SetTscSource(nullptr);
    EndComLibrary();  // a start-up that failed may leave COM started
  }

 private:
  const EngineServices startup_;
  const std::vector<std::pair<std::string, std::string>> environment_;
  DisplayDevice* const display_;
};

}  // namespace

void ResetStateAfterEachTest() { ::testing::UnitTest::GetInstance()->listeners().Append(new StateReset); }
