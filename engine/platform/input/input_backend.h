// Inside of the input stand-in: the backend interface that the SDL and
// scripted backends implement.
#pragma once
#include <cstdint>

#include "platform/input/input.h"

constexpr int INPUT_PAD_MAX = 32;
constexpr int INPUT_NAME_MAX = 128;

// An axis turned over within 16 bits (-32768 gives 32767).
inline int16_t InvertAxis(int v) { return static_cast<int16_t>(v <= -32767 ? 32767 : -v); }

struct InputPadInfo {
  uint32_t id;  // stays with the pad while it is attached
  int controller;  // 1: a game controller (an XInput pad)
  char name[INPUT_NAME_MAX];
  int axes, buttons, hats;
  int rumble;
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual const char* Name() const = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // 256 bytes by DirectInput key code, 0x80 for a key that is down.
  virtual void ReadKeyboard(uint8_t keys[256]) = 0;
  // The attached pads in device order; the count.
  virtual int ListPads(InputPadInfo* out, int max) = 0;
  // A game controller's state; false when it is not attached.
  virtual bool ReadController(uint32_t id, XINPUT_GAMEPAD* out) = 0;
  // A joystick's own reading; false when it is not attached.
  virtual bool ReadJoystick(uint32_t id, JoystickReading* out) = 0;
  virtual bool Rumble(uint32_t id, uint16_t low, uint16_t high) = 0;
};

InputBackend* CreateSdlInputBackend();
InputBackend* CreateScriptedInputBackend();

// Sets the notification events of every device (the scripted backend's changes).
void NotifyInputChanged();
