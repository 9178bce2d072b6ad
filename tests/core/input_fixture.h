// The input tests' fixture: the engine started with scripted input, a clock that
// moves only when a test ticks it, and input faults cleared after each case.
#pragma once
#include "core/engine_support.h"
#include "core/system.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

class InputTest : public EngineFixture {
 protected:
  void TearDown() override {
    EngineFixture::TearDown();
    for (int f = 0; f < INPUT_FAULT_COUNT; ++f) SetInputFault(f, 0);
  }

  // Starts the engine, then stops the clock: a pad is read again only on a new tick.
  void Start() {
    ASSERT_EQ(InitEngine(), 0);
    SetVirtualClockStepNs(0);
  }
  static void Tick() { VirtualClockAdvanceUs(1000); }

  static void WithoutDirectInput() {
    SetInputFault(INPUT_FAULT_DINPUT7, 1);
    SetInputFault(INPUT_FAULT_DINPUT8, 1);
  }
};
