// The main window's procedure, activation changes and the message pump.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

// One pump call: at most 5 messages per pass while the window is active (or
// always-run is on); while it is inactive the call waits for activation or a
// quit. 0, or -1 once the program is to quit. The public PumpMessages wraps it
// in the public-call lock.
int PumpMessagesUnlocked();
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int HandleActivation(uint32_t wParam, int isActivateApp);
int ShouldWaitWhileInactive();
int WaitWhileInactive();
// Activation changes waiting to be applied after the pump pass.
int GetPendingActivationCount();
