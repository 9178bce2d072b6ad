#include "core/test_reset_support.h"

#include <gtest/gtest.h>

#include "core/services.h"
#include "core/syslib.h"
#include "core/winstate.h"
#include "graphics/screen/screen.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace {

// After each test: the service tables the program started with, the window and
// screen settings of a program that has not started, a running virtual clock,
// every system library present and an empty input script, so that the next test of the same process does not run on what this one left.
class StateReset : public ::testing::EmptyTestEventListener {
 public:
  StateReset() : startup_(Services()) {}
  void OnTestEnd(const ::testing::TestInfo&) override {
    RegisterGraphicsService(&startup_.graphics);
    RegisterDisplayService(&startup_.display);
    RegisterSoundService(&startup_.sound);
    RegisterMovieService(&startup_.movies);
    RegisterModelService(&startup_.models);
    RegisterScreenLogService(&startup_.screenLog);
    RegisterNetworkService(&startup_.network);
    g_win = WindowRunState{};
    g_winSettings = WindowSettings{};
    ScreenState = ScreenStateRec{};
    SetVirtualClockStepNs(1000);  // a test may have stopped the virtual clock
    for (int lib = 0; lib < SYSLIB_COUNT; ++lib) SetSysLibForcedAbsent(lib, 0);
    // The input script outlives its backend: no pads, keys or faults left.
    const uint32_t next = ScriptAddJoystick("", 0, 0, 0, 0);
    for (uint32_t id = 1; id <= next; ++id) ScriptRemovePad(id);
    ScriptReleaseAllKeys();
    for (int f = 0; f < INPUT_FAULT_COUNT; ++f) SetInputFault(f, 0);
  }

 private:
  const EngineServices startup_;
};

}  // namespace

void ResetStateAfterEachTest() { ::testing::UnitTest::GetInstance()->listeners().Append(new StateReset); }
