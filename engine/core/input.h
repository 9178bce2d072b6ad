// Keyboard and pad input: 256 key states in DirectInput key-code order, and up
// to 16 pads (XInput, DirectInput or multimedia joysticks) read as one joystick
// state each, with keyboard keys mapped onto pad bits.
#pragma once
#include <cstdint>

#include "platform/input/input.h"

constexpr int PAD_MAX = 16;
// Added to a pad number: merge the keyboard through the pad-to-key map.
constexpr int PAD_INPUT_KEYBOARD = 0x1000;
// Pad state bits; button n is bit 4 + n.
constexpr int PAD_INPUT_DOWN = 0x1;
constexpr int PAD_INPUT_LEFT = 0x2;
constexpr int PAD_INPUT_RIGHT = 0x4;
constexpr int PAD_INPUT_UP = 0x8;
// The default pad dead zone, out of 65536 (35 %).
constexpr uint32_t PAD_DEAD_ZONE = 22937;

struct PadRecord {
  int32_t xinputIndex;  // -1: a DirectInput or multimedia pad
  XINPUT_STATE xinputState;
  IDirectInputDeviceA* device;
  IDirectInputEffect* constantEffect;
  IDirectInputEffect* sineEffect;
  OsEvent* event;
  DIJOYSTATE state;
  uint32_t hasZAndR;  // multimedia pads
  uint32_t lastPollTime;
  uint32_t vibrationOn;
  int32_t vibrationStrength;  // 0..10000
  int32_t vibrationLimit;     // ms, -1 none
  int32_t vibrationElapsed;
  uint32_t lastVibrationTime;
  uint32_t motor1Applied;
  uint32_t motor2Applied;
  char instanceName[260];
  char productName[260];
  uint32_t deadZone;  // out of 65536
};

// Virtual key -> DirectInput key code for the Windows keyboard state; 100 rows
// and a closing row of 0xFFFF.
struct VkKeyRow {
  uint16_t vk;
  uint16_t keyCode;
  uint16_t flag;
};
extern const VkKeyRow VkToKeyCodeTable[101];

int InitInput();
int EndInput();
// 1 while the key is down, else 0 (also for a code outside 0..255).
int CheckKeyDown(int keyCode);
// inputType: pad number 1..16, optionally | PAD_INPUT_KEYBOARD.
int GetPadState(int inputType);
int SetPadKeyMap(int inputType, uint32_t bits, int key1, int key2, int key3, int key4);
int RefreshKeyboardState(int pump);
int PollPad(int padIndex);
int SetUpPads();
BOOL AddDirectInputPad(const DIDEVICEINSTANCEA* instance, void* context);
int ReleasePads();
int ReacquireInputDevices();
int ApplyPadVibration();
int UpdatePadVibration();
int StopPadVibration(int inputType);
const uint8_t* GetKeyStateTable();
