// Inside of the input module: the state that its parts share (start and end in
// input.cpp, the keyboard, the pads and their key map, vibration).
#pragma once
#include <cstdint>

#include "core/input.h"

constexpr int PAD_KEY_BITS = 32;
constexpr int PAD_KEYS_PER_BIT = 4;

// Zeroed by every start-up.
struct InputDeviceState {
  HMODULE xinputModule;
  XInputGetStateFunc xinputGetState;
  XInputSetStateFunc xinputSetState;
  int mode;  // 0 not started, 1 with DirectInput, -1 without
  IDirectInputA* directInput;
  IDirectInputDeviceA* mouse;
  IDirectInputDeviceA* keyboard;
  OsEvent* keyboardEvent;
  int lastKeyboardTime;
  uint8_t keys[256];
  int padCount;
  PadRecord pads[PAD_MAX];
};

extern InputDeviceState g_in;

// Kept across start-ups.
extern int g_noDirectInput;
extern int g_noForceFeedback;
extern int g_directInputKeyboardOnNewer;
extern int g_windowsKeyboard;
extern int32_t g_padKeyMap[PAD_MAX][PAD_KEY_BITS][PAD_KEYS_PER_BIT];
extern int g_padKeyMapFilled;
extern int g_applyVibrationCalls;

bool EventSet(OsEvent* ev);
int PumpOnce();
// Waits while the window is inactive and starts input when needed, as the
// queries do: true when the query goes on, else *result is its answer.
bool PrepareQuery(int* result);
int PadIndexOf(int inputType);

// Start-up steps of the parts.
// 0, or -1 when the notification cannot be set up.
int SetUpKeyboard();
void SetUpMultimediaPads();
void FillDefaultPadKeyMap();
