// SDL2 input backend: the keyboard from SDL's key state (kept up to date by the
// window's event pump), game controllers as XInput pads, other joysticks as
// DirectInput pads, rumble for vibration.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/input/input_backend.h"

int SdlScancodeToDik(int scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 0x02 + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return 0x3B + (scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // The punctuation keys by their place on the Japanese layout, as the window's
  // key messages name them.
  switch (scancode) {
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x90;        // "^"
    case SDL_SCANCODE_LEFTBRACKET: return 0x91;   // "@"
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1A;  // "["
    case SDL_SCANCODE_BACKSLASH: return 0x1B;     // "]"
    case SDL_SCANCODE_NONUSHASH: return 0x1B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;     // ";"
    case SDL_SCANCODE_APOSTROPHE: return 0x92;    // ":"
    case SDL_SCANCODE_GRAVE: return 0x94;         // half-width / full-width
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_INTERNATIONAL1: return 0x2B;  // "\" "_"
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x2B;
    case SDL_SCANCODE_INTERNATIONAL3: return 0x7D;  // yen
    case SDL_SCANCODE_INTERNATIONAL2: return 0x70;  // kana
    case SDL_SCANCODE_INTERNATIONAL4: return 0x79;  // convert
    case SDL_SCANCODE_INTERNATIONAL5: return 0x7B;  // no convert
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_F13: return 0x64;
    case SDL_SCANCODE_F14: return 0x65;
    case SDL_SCANCODE_F15: return 0x66;
    case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_INSERT: return 0xD2;
    case SDL_SCANCODE_HOME: return 0xC7;
    case SDL_SCANCODE_PAGEUP: return 0xC9;
    case SDL_SCANCODE_DELETE: return 0xD3;
    case SDL_SCANCODE_END: return 0xCF;
    case SDL_SCANCODE_PAGEDOWN: return 0xD1;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_DOWN: return 0xD0;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_ENTER: return 0x9C;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_KP_EQUALS: return 0x8D;
    case SDL_SCANCODE_KP_COMMA: return 0xB3;
    case SDL_SCANCODE_APPLICATION: return 0xDD;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0xDB;
    case SDL_SCANCODE_RCTRL: return 0x9D;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return 0xB8;
    case SDL_SCANCODE_RGUI: return 0xDC;
    default: return 0;
  }
}

namespace {

// SDL clamps a rumble to this long; the motors are sent again on every change.
constexpr Uint32 kRumbleMs = 0xFFFF;

// A pad's id is its SDL instance id + 1 (0 means none).
struct OpenPad {
  SDL_JoystickID id;
  SDL_GameController* controller;  // NULL for a plain joystick
  SDL_Joystick* joystick;
  bool seen;
};

class SdlInputBackend final : public InputBackend {
 public:
  const char* Name() const override { return "sdl"; }

  bool Start() override {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    started_ = true;
    return true;
  }

  void Stop() override {
    if (!started_) return;
    for (auto& p : pads_) Close(p);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
  }

  void ReadKeyboard(uint8_t keys[256]) override {
    std::memset(keys, 0, 256);
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    if (!state) return;
    for (int sc = 0; sc < n; ++sc) {
      if (!state[sc]) continue;
      int dik = SdlScancodeToDik(sc);
      if (dik > 0 && dik < 256) keys[dik] = 0x80;
    }
  }

  int ListPads(InputPadInfo* out, int max) override {
    if (!started_) return 0;
    SDL_JoystickUpdate();
    for (auto& p : pads_) p.seen = false;
    int count = 0;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      OpenPad* p = Open(i);
      if (!p) continue;
      p->seen = true;
      if (count >= max) continue;
      InputPadInfo& info = out[count++];
      std::memset(&info, 0, sizeof info);
      info.id = static_cast<uint32_t>(p->id) + 1;
      info.controller = p->controller != nullptr;
      const char* name = p->controller ? SDL_GameControllerName(p->controller) : SDL_JoystickName(p->joystick);
      std::snprintf(info.name, sizeof info.name, "%s", name ? name : "Joystick");
      info.axes = SDL_JoystickNumAxes(p->joystick);
      info.buttons = SDL_JoystickNumButtons(p->joystick);
      info.hats = SDL_JoystickNumHats(p->joystick);
      info.rumble = SDL_JoystickHasRumble(p->joystick) == SDL_TRUE;
    }
    for (size_t i = 0; i < pads_.size();) {
      if (pads_[i].seen) {
        ++i;
        continue;
      }
      Close(pads_[i]);
      pads_.erase(pads_.begin() + static_cast<long>(i));
    }
    return count;
  }

  bool ReadController(uint32_t id, XINPUT_GAMEPAD* out) override {
    OpenPad* p = Find(id);
    if (!p || !p->controller || !SDL_GameControllerGetAttached(p->controller)) return false;
    SDL_GameController* gc = p->controller;
    std::memset(out, 0, sizeof *out);
    out->sThumbLX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
    out->sThumbLY = InvertAxis(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
    out->sThumbRX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
    out->sThumbRY = InvertAxis(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
    out->bLeftTrigger = Trigger(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->bRightTrigger = Trigger(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    static const struct {
      SDL_GameControllerButton button;
      WORD bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    for (const auto& b : kButtons)
      if (SDL_GameControllerGetButton(gc, b.button)) out->wButtons |= b.bit;
    return true;
  }

  bool ReadJoystick(uint32_t id, JoystickReading* out) override {
    OpenPad* p = Find(id);
    if (!p || !SDL_JoystickGetAttached(p->joystick)) return false;
    SDL_Joystick* j = p->joystick;
    std::memset(out, 0, sizeof *out);
    int axes = SDL_JoystickNumAxes(j);
    for (int i = 0; i < axes && i < 8; ++i) out->axes[i] = SDL_JoystickGetAxis(j, i);
    int buttons = SDL_JoystickNumButtons(j);
    for (int i = 0; i < buttons && i < 32; ++i)
      if (SDL_JoystickGetButton(j, i)) out->buttons |= 1u << i;
    out->pov = SDL_JoystickNumHats(j) > 0 ? HatToPov(SDL_JoystickGetHat(j, 0)) : -1;
    return true;
  }

  bool Rumble(uint32_t id, uint16_t low, uint16_t high) override {
    OpenPad* p = Find(id);
    if (!p) return false;
    if (p->controller) return SDL_GameControllerRumble(p->controller, low, high, kRumbleMs) == 0;
    return SDL_JoystickRumble(p->joystick, low, high, kRumbleMs) == 0;
  }

 private:
  static BYTE Trigger(int v) { return static_cast<BYTE>(v <= 0 ? 0 : v >= 32767 ? 255 : v * 255 / 32767); }

  static int HatToPov(Uint8 hat) {
    switch (hat) {
      case SDL_HAT_UP: return 0;
      case SDL_HAT_RIGHTUP: return 4500;
      case SDL_HAT_RIGHT: return 9000;
      case SDL_HAT_RIGHTDOWN: return 13500;
      case SDL_HAT_DOWN: return 18000;
      case SDL_HAT_LEFTDOWN: return 22500;
      case SDL_HAT_LEFT: return 27000;
      case SDL_HAT_LEFTUP: return 31500;
      default: return -1;
    }
  }

  OpenPad* Find(uint32_t id) {
    for (auto& p : pads_)
      if (static_cast<uint32_t>(p.id) + 1 == id) return &p;
    return nullptr;
  }

  OpenPad* Open(int index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0) return nullptr;
    if (OpenPad* p = Find(static_cast<uint32_t>(id) + 1)) return p;
    OpenPad p{id, nullptr, nullptr, false};
    if (SDL_IsGameController(index)) {
      p.controller = SDL_GameControllerOpen(index);
      if (p.controller) p.joystick = SDL_GameControllerGetJoystick(p.controller);
    }
    if (!p.joystick) p.joystick = SDL_JoystickOpen(index);
    if (!p.joystick) return nullptr;
    pads_.push_back(p);
    return &pads_.back();
  }

  static void Close(OpenPad& p) {
    if (p.controller) SDL_GameControllerClose(p.controller);
    else if (p.joystick) SDL_JoystickClose(p.joystick);
    p.controller = nullptr;
    p.joystick = nullptr;
  }

  bool started_ = false;
  std::vector<OpenPad> pads_;
};

}  // namespace

InputBackend* CreateSdlInputBackend() { return new SdlInputBackend(); }
