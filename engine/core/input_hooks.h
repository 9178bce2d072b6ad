// Test hooks of keyboard and pad input; only tests include this header.
#pragma once

#include "core/input.h"

// 0 not started, 1 started with DirectInput, -1 without it.
int GetInputMode();
int GetPadCount();
// A pad's record (index 0..15), NULL outside; tests may switch vibration on through it.
PadRecord* GetPadRecord(int padIndex);
// Calls of ReacquireInputDevices and ApplyPadVibration since the last reset
// (the window's activation handler makes them).
int GetReacquireCallCount();
int GetApplyVibrationCallCount();
void ResetInputCallCounts();
