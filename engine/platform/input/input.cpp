// The input stand-in's common layer: DirectInput objects and devices, XInput
// slots, multimedia joysticks and the Windows keyboard state over a backend.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/input/input_backend.h"

const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ConstantForce = {0x13541C20, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Sine = {0x13541C23, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};

const DIDATAFORMAT c_dfDIKeyboard = {1, 256};
const DIDATAFORMAT c_dfDIMouse2 = {2, sizeof(DIMOUSESTATE2)};
const DIDATAFORMAT c_dfDIJoystick = {3, sizeof(DIJOYSTATE)};

namespace {

// Pad instances are GUIDs of this family with the pad's id in Data1.
constexpr uint16_t kPadGuidTag = 0x5A56;
const char kXInputInstanceName[] = "Controller (XBOX 360 For Windows)";

class DeviceBase;

struct MotorState {
  uint32_t id;
  int low, high;  // effects playing
};

struct State {
  std::unique_ptr<InputBackend> backend;
  int faults[INPUT_FAULT_COUNT] = {};
  std::vector<DeviceBase*> devices;
  uint32_t xinputSlot[4] = {};  // pad ids; 0 free
  XINPUT_GAMEPAD xinputLast[4] = {};
  DWORD xinputPacket[4] = {};
  std::vector<MotorState> motors;
};

State& S() {
  static State s;
  return s;
}

InputBackend* Backend() {
  State& s = S();
  if (!s.backend) {
    const char* v = std::getenv("ZARVO_INPUT");
    if (v && *v) SelectInputBackend(v);
    else SelectInputBackend(std::strcmp(GetWindowBackendName(), "sdl") == 0 ? "sdl" : "scripted");
  }
  return s.backend.get();
}

bool FindPad(uint32_t id, InputPadInfo* out) {
  InputPadInfo pads[INPUT_PAD_MAX];
  int n = Backend()->ListPads(pads, INPUT_PAD_MAX);
  for (int i = 0; i < n; ++i) {
    if (pads[i].id == id) {
      if (out) *out = pads[i];
      return true;
    }
  }
  return false;
}

void CopyName(char* dst, size_t size, const char* src) {
  size_t n = 0;
  while (src && src[n] && n + 1 < size) ++n;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// How a game controller looks as a joystick: X, Y, triggers on Z, Rx, Ry;
// buttons A, B, X, Y, LB, RB, Back, Start, LS, RS; the D-pad as the hat.
int ControllerPov(WORD b) {
  int up = (b & XINPUT_GAMEPAD_DPAD_UP) != 0, down = (b & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
  int left = (b & XINPUT_GAMEPAD_DPAD_LEFT) != 0, right = (b & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
  int y = up - down, x = right - left;  // opposite directions cancel
  static const int kPov[3][3] = {{22500, 18000, 13500}, {27000, -1, 9000}, {31500, 0, 4500}};
  return kPov[y + 1][x + 1];
}

void ControllerAsJoystick(const XINPUT_GAMEPAD& g, JoystickReading* r) {
  std::memset(r, 0, sizeof *r);
  r->axes[0] = g.sThumbLX;
  r->axes[1] = InvertAxis(g.sThumbLY);
  r->axes[2] = (static_cast<int>(g.bLeftTrigger) - static_cast<int>(g.bRightTrigger)) * 32767 / 255;
  r->axes[3] = g.sThumbRX;
  r->axes[4] = InvertAxis(g.sThumbRY);
  static const WORD kButtons[10] = {XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X,
                                    XINPUT_GAMEPAD_Y, XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                    XINPUT_GAMEPAD_BACK, XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_LEFT_THUMB,
                                    XINPUT_GAMEPAD_RIGHT_THUMB};
  for (int i = 0; i < 10; ++i)
    if (g.wButtons & kButtons[i]) r->buttons |= 1u << i;
  r->pov = ControllerPov(g.wButtons);
}

bool ReadPadAsJoystick(const InputPadInfo& pad, JoystickReading* r) {
  if (pad.controller) {
    XINPUT_GAMEPAD g;
    if (!Backend()->ReadController(pad.id, &g)) return false;
    ControllerAsJoystick(g, r);
    return true;
  }
  return Backend()->ReadJoystick(pad.id, r);
}

MotorState& Motor(uint32_t id) {
  for (auto& m : S().motors)
    if (m.id == id) return m;
  S().motors.push_back(MotorState{id, 0, 0});
  return S().motors.back();
}

void SendMotors(uint32_t id) {
  MotorState& m = Motor(id);
  Backend()->Rumble(id, m.low ? 0xFFFF : 0, m.high ? 0xFFFF : 0);
}

// ---- DirectInput devices ----

class DeviceBase : public IDirectInputDeviceA {
 public:
  explicit DeviceBase(int kind) : kind_(kind) { S().devices.push_back(this); }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (!format || format->kind != kind_) return DIERR_INVALIDPARAM;
    if (acquired_) return DIERR_INVALIDPARAM;
    format_ = format;
    return DI_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    bool exclusive = (flags & DISCL_EXCLUSIVE) != 0, shared = (flags & DISCL_NONEXCLUSIVE) != 0;
    bool fore = (flags & DISCL_FOREGROUND) != 0, back = (flags & DISCL_BACKGROUND) != 0;
    if (exclusive == shared || fore == back) return DIERR_INVALIDPARAM;
    return DI_OK;
  }
  HRESULT SetProperty(DIPROPID prop, const DIPROPHEADER* header) override {
    if (!header) return DIERR_INVALIDPARAM;
    if (prop == DIPROP_BUFFERSIZE && kind_ != 3) return DI_OK;
    return DIERR_UNSUPPORTED;
  }
  HRESULT Acquire() override {
    if (!format_) return DIERR_INVALIDPARAM;
    if (!Present()) return DIERR_INPUTLOST;
    acquired_ = true;
    return DI_OK;
  }
  HRESULT Unacquire() override {
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data || !format_ || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!Read(data)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    return DI_OK;
  }
  HRESULT Poll() override { return acquired_ ? DI_NOEFFECT : DIERR_NOTACQUIRED; }
  HRESULT SetEventNotification(OsEvent* event) override {
    if (acquired_) return DIERR_INVALIDPARAM;
    if (event && kind_ == 1 && S().faults[INPUT_FAULT_KEYBOARD_EVENT]) return E_FAIL;
    event_ = event;
    return DI_OK;
  }
  HRESULT CreateEffect(const GUID&, const DIEFFECT*, IDirectInputEffect**, void*) override {
    return DIERR_UNSUPPORTED;
  }
  uint32_t Release() override {
    if (--refs_ > 0) return static_cast<uint32_t>(refs_);
    auto& d = S().devices;
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i] == this) {
        d.erase(d.begin() + static_cast<long>(i));
        break;
      }
    delete this;
    return 0;
  }

  void Notify() {
    if (event_) SetOsEvent(event_);
  }

 protected:
  virtual bool Present() { return true; }
  virtual bool Read(void* data) = 0;
  int kind_;
  const DIDATAFORMAT* format_ = nullptr;
  bool acquired_ = false;
  OsEvent* event_ = nullptr;
  int refs_ = 1;
};

class KeyboardDevice final : public DeviceBase {
 public:
  KeyboardDevice() : DeviceBase(1) {}

 protected:
  bool Read(void* data) override {
    Backend()->ReadKeyboard(static_cast<uint8_t*>(data));
    return true;
  }
};

class MouseDevice final : public DeviceBase {
 public:
  MouseDevice() : DeviceBase(2) {}

 protected:
  bool Read(void* data) override {
    std::memset(data, 0, sizeof(DIMOUSESTATE2));
    return true;
  }
};

class PadEffect final : public IDirectInputEffect {
 public:
  PadEffect(uint32_t id, bool strong) : id_(id), strong_(strong) {}
  HRESULT Start(DWORD, DWORD) override { return Set(1); }
  HRESULT Stop() override { return Set(0); }
  uint32_t Release() override {
    if (playing_) Set(0);
    delete this;
    return 0;
  }

 private:
  HRESULT Set(int on) {
    if (!FindPad(id_, nullptr)) return DIERR_INPUTLOST;
    playing_ = on != 0;
    MotorState& m = Motor(id_);
    (strong_ ? m.low : m.high) = on;
    SendMotors(id_);
    return DI_OK;
  }
  uint32_t id_;
  bool strong_;
  bool playing_ = false;
};

class JoystickDevice final : public DeviceBase {
 public:
  explicit JoystickDevice(uint32_t id) : DeviceBase(3), id_(id) {
    for (int i = 0; i < 8; ++i) {
      min_[i] = 0;
      max_[i] = 65535;
      deadZone_[i] = 0;
    }
  }

  HRESULT SetProperty(DIPROPID prop, const DIPROPHEADER* header) override {
    if (!header) return DIERR_INVALIDPARAM;
    int first = 0, last = 7;
    if (header->dwHow == DIPH_BYOFFSET) {
      if (header->dwObj % 4 != 0 || header->dwObj / 4 > 7) return DIERR_INVALIDPARAM;
      first = last = static_cast<int>(header->dwObj / 4);
    } else if (header->dwHow != DIPH_DEVICE) {
      return DIERR_INVALIDPARAM;
    }
    if (prop == DIPROP_RANGE) {
      const DIPROPRANGE* r = reinterpret_cast<const DIPROPRANGE*>(header);
      if (header->dwSize < sizeof(DIPROPRANGE) || r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
      for (int i = first; i <= last; ++i) {
        min_[i] = r->lMin;
        max_[i] = r->lMax;
      }
      return DI_OK;
    }
    if (prop == DIPROP_DEADZONE) {
      const DIPROPDWORD* d = reinterpret_cast<const DIPROPDWORD*>(header);
      if (header->dwSize < sizeof(DIPROPDWORD) || d->dwData > 10000) return DIERR_INVALIDPARAM;
      for (int i = first; i <= last; ++i) deadZone_[i] = static_cast<int>(d->dwData);
      return DI_OK;
    }
    if (prop == DIPROP_BUFFERSIZE) return DI_OK;
    return DIERR_UNSUPPORTED;
  }

  HRESULT CreateEffect(const GUID& kind, const DIEFFECT* effect, IDirectInputEffect** out, void*) override {
    if (!out || !effect) return DIERR_INVALIDPARAM;
    *out = nullptr;
    InputPadInfo pad;
    if (!FindPad(id_, &pad)) return DIERR_INPUTLOST;
    if (!pad.rumble) return DIERR_UNSUPPORTED;
    if (!(kind == GUID_ConstantForce) && !(kind == GUID_Sine)) return DIERR_UNSUPPORTED;
    *out = new PadEffect(id_, kind == GUID_ConstantForce);
    return DI_OK;
  }

 protected:
  bool Present() override { return FindPad(id_, nullptr); }

  bool Read(void* data) override {
    InputPadInfo pad;
    JoystickReading r;
    if (!FindPad(id_, &pad) || !ReadPadAsJoystick(pad, &r)) return false;
    DIJOYSTATE s;
    std::memset(&s, 0, sizeof s);
    LONG* axes[8] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
    for (int i = 0; i < 8; ++i) *axes[i] = Scale(i, r.axes[i]);
    s.rgdwPOV[0] = r.pov < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(r.pov);
    s.rgdwPOV[1] = s.rgdwPOV[2] = s.rgdwPOV[3] = 0xFFFFFFFFu;
    for (int i = 0; i < 32; ++i) s.rgbButtons[i] = (r.buttons >> i) & 1 ? 0x80 : 0;
    std::memcpy(data, &s, sizeof s);
    return true;
  }

 private:
  // A raw value -32768..32767 into the axis range; within the dead zone the
  // centre, outside it the rest of the travel stretched over the half range.
  LONG Scale(int axis, int32_t raw) const {
    int64_t v = raw < -32767 ? -32767 : raw > 32767 ? 32767 : raw;
    int64_t lo = min_[axis], hi = max_[axis];
    int64_t centre = lo + (hi - lo) / 2;
    int64_t dz = static_cast<int64_t>(deadZone_[axis]) * 32767 / 10000;
    int64_t mag = v < 0 ? -v : v;
    if (mag <= dz) return static_cast<LONG>(centre);
    int64_t span = 32767 - dz;
    if (v > 0) return static_cast<LONG>(centre + (mag - dz) * (hi - centre) / span);
    return static_cast<LONG>(centre - (mag - dz) * (centre - lo) / span);
  }

  uint32_t id_;
  LONG min_[8], max_[8];
  int deadZone_[8];
};

class DirectInputObject final : public IDirectInputA {
 public:
  explicit DirectInputObject(DWORD version) : version_(version) {}

  HRESULT Initialize(HINSTANCE, DWORD version) override {
    if (version != version_) return DIERR_INVALIDPARAM;
    initialized_ = true;
    return DI_OK;
  }

  HRESULT CreateDevice(const GUID& guid, IDirectInputDeviceA** out, void*) override {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (!initialized_) return DIERR_NOTINITIALIZED;
    if (guid == GUID_SysKeyboard) {
      *out = new KeyboardDevice();
      return DI_OK;
    }
    if (guid == GUID_SysMouse) {
      *out = new MouseDevice();
      return DI_OK;
    }
    if (guid.Data2 == kPadGuidTag && FindPad(guid.Data1, nullptr)) {
      *out = new JoystickDevice(guid.Data1);
      return DI_OK;
    }
    return DIERR_DEVICENOTREG;
  }

  HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD) override {
    if (!callback) return DIERR_INVALIDPARAM;
    if (!initialized_) return DIERR_NOTINITIALIZED;
    if (devClass != DI8DEVCLASS_GAMECTRL) return DI_OK;
    InputPadInfo pads[INPUT_PAD_MAX];
    int n = Backend()->ListPads(pads, INPUT_PAD_MAX);
    for (int i = 0; i < n; ++i) {
      DIDEVICEINSTANCEA inst;
      std::memset(&inst, 0, sizeof inst);
      inst.dwSize = sizeof inst;
      inst.guidInstance = GUID{pads[i].id, kPadGuidTag, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
      inst.guidProduct = GUID{pads[i].id, kPadGuidTag, 1, {0, 0, 0, 0, 0, 0, 0, 2}};
      inst.dwDevType = 0x0214;  // joystick
      const char* instanceName = pads[i].controller ? kXInputInstanceName : pads[i].name;
      CopyName(inst.tszInstanceName, sizeof inst.tszInstanceName, instanceName);
      CopyName(inst.tszProductName, sizeof inst.tszProductName, pads[i].name);
      if (callback(&inst, context) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  uint32_t Release() override {
    if (--refs_ > 0) return static_cast<uint32_t>(refs_);
    delete this;
    return 0;
  }

 private:
  DWORD version_;
  bool initialized_ = false;
  int refs_ = 1;
};

// ---- XInput slots ----

void SyncXInputSlots() {
  State& s = S();
  InputPadInfo pads[INPUT_PAD_MAX];
  int n = Backend()->ListPads(pads, INPUT_PAD_MAX);
  for (int slot = 0; slot < 4; ++slot) {
    bool found = false;
    for (int i = 0; i < n && !found; ++i) found = pads[i].id == s.xinputSlot[slot] && pads[i].controller;
    if (!found) s.xinputSlot[slot] = 0;
  }
  for (int i = 0; i < n; ++i) {
    if (!pads[i].controller) continue;
    bool placed = false;
    for (int slot = 0; slot < 4 && !placed; ++slot) placed = s.xinputSlot[slot] == pads[i].id;
    for (int slot = 0; slot < 4 && !placed; ++slot) {
      if (s.xinputSlot[slot] == 0) {
        s.xinputSlot[slot] = pads[i].id;
        s.xinputPacket[slot] = 0;
        std::memset(&s.xinputLast[slot], 0, sizeof s.xinputLast[slot]);
        placed = true;
      }
    }
  }
}

// The known XInput libraries; their handles are these tokens.
char g_xinput13, g_xinput910;

// Our keyboard layout for the Windows keyboard state: DirectInput key code to
// virtual key (Japanese layout; keypad Enter reads as Return).
const uint8_t kDikToVk[][2] = {
    {0x1E, 'A'},  {0x30, 'B'},  {0x2E, 'C'},  {0x20, 'D'},  {0x12, 'E'},  {0x21, 'F'},  {0x22, 'G'},  {0x23, 'H'},
    {0x17, 'I'},  {0x24, 'J'},  {0x25, 'K'},  {0x26, 'L'},  {0x32, 'M'},  {0x31, 'N'},  {0x18, 'O'},  {0x19, 'P'},
    {0x10, 'Q'},  {0x13, 'R'},  {0x1F, 'S'},  {0x14, 'T'},  {0x16, 'U'},  {0x2F, 'V'},  {0x11, 'W'},  {0x2D, 'X'},
    {0x15, 'Y'},  {0x2C, 'Z'},  {0x0B, '0'},  {0x02, '1'},  {0x03, '2'},  {0x04, '3'},  {0x05, '4'},  {0x06, '5'},
    {0x07, '6'},  {0x08, '7'},  {0x09, '8'},  {0x0A, '9'},  {0xCB, 0x25}, {0xC8, 0x26}, {0xCD, 0x27}, {0xD0, 0x28},
    {0x27, 0xBB}, {0x92, 0xBA}, {0x1A, 0xDB}, {0x1B, 0xDD}, {0x91, 0xC0}, {0x2B, 0xE2}, {0x33, 0xBC}, {0x90, 0xDE},
    {0x0C, 0xBD}, {0x7D, 0xDC}, {0x34, 0xBE}, {0x35, 0xBF}, {0xD3, 0x2E}, {0x01, 0x1B}, {0x39, 0x20}, {0x0E, 0x08},
    {0x0F, 0x09}, {0x1C, 0x0D}, {0x9C, 0x0D}, {0x52, 0x60}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x4B, 0x64},
    {0x4C, 0x65}, {0x4D, 0x66}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x37, 0x6A}, {0x4E, 0x6B}, {0x4A, 0x6D},
    {0x53, 0x6E}, {0xB5, 0x6F}, {0x2A, 0xA0}, {0x36, 0xA1}, {0x1D, 0xA2}, {0x9D, 0xA3}, {0x38, 0xA4}, {0xB8, 0xA5},
    {0xC9, 0x21}, {0xD1, 0x22}, {0xCF, 0x23}, {0xC7, 0x24}, {0xD2, 0x2D}, {0x46, 0x91}, {0x3A, 0x14}, {0xC5, 0x13},
    {0x45, 0x90}, {0x3B, 0x70}, {0x3C, 0x71}, {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74}, {0x40, 0x75}, {0x41, 0x76},
    {0x42, 0x77}, {0x43, 0x78}, {0x44, 0x79}, {0x57, 0x7A}, {0x58, 0x7B},
};

}  // namespace

// ---- services for the backends ----
void NotifyInputChanged() {
  for (DeviceBase* d : S().devices) d->Notify();
}

// ---- DirectInput ----
HRESULT CreateDirectInputObject(DWORD version, IDirectInputA** out) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  State& s = S();
  Backend();
  if ((version == 0x0700 && s.faults[INPUT_FAULT_DINPUT7]) || (version == 0x0800 && s.faults[INPUT_FAULT_DINPUT8]))
    return DIERR_DEVICENOTREG;
  if (version != 0x0700 && version != 0x0800) return DIERR_DEVICENOTREG;
  *out = new DirectInputObject(version);
  return DI_OK;
}

// ---- XInput ----
HMODULE LoadInputLibrary(const char* name) {
  if (!name || S().faults[INPUT_FAULT_XINPUT]) return nullptr;
  if (std::strcmp(name, "xinput1_3.dll") == 0) return &g_xinput13;
  if (std::strcmp(name, "xinput9_1_0.dll") == 0) return &g_xinput910;
  return nullptr;
}

void* GetInputProcAddress(HMODULE module, const char* name) {
  if ((module != &g_xinput13 && module != &g_xinput910) || !name) return nullptr;
  if (std::strcmp(name, "XInputGetState") == 0) return reinterpret_cast<void*>(&XInputGetState);
  if (std::strcmp(name, "XInputSetState") == 0) return reinterpret_cast<void*>(&XInputSetState);
  return nullptr;
}

BOOL FreeInputLibrary(HMODULE module) { return module == &g_xinput13 || module == &g_xinput910; }

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
  if (userIndex > 3 || !state) return ERROR_DEVICE_NOT_CONNECTED;
  SyncXInputSlots();
  State& s = S();
  uint32_t id = s.xinputSlot[userIndex];
  XINPUT_GAMEPAD g;
  if (!id || !Backend()->ReadController(id, &g)) return ERROR_DEVICE_NOT_CONNECTED;
  if (std::memcmp(&g, &s.xinputLast[userIndex], sizeof g) != 0) {
    s.xinputLast[userIndex] = g;
    ++s.xinputPacket[userIndex];
  }
  state->dwPacketNumber = s.xinputPacket[userIndex];
  state->Gamepad = g;
  return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
  if (userIndex > 3 || !vibration) return ERROR_DEVICE_NOT_CONNECTED;
  SyncXInputSlots();
  uint32_t id = S().xinputSlot[userIndex];
  if (!id) return ERROR_DEVICE_NOT_CONNECTED;
  Backend()->Rumble(id, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed);
  return ERROR_SUCCESS;
}

// ---- multimedia joysticks ----
namespace {

bool PadByIndex(UINT id, InputPadInfo* out) {
  InputPadInfo pads[INPUT_PAD_MAX];
  int n = Backend()->ListPads(pads, INPUT_PAD_MAX);
  if (id >= static_cast<UINT>(n)) return false;
  *out = pads[id];
  return true;
}

DWORD JoyPos(int32_t raw) {
  int64_t v = static_cast<int64_t>(raw) + 32768;
  return static_cast<DWORD>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

}  // namespace

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
  if (!caps || size < sizeof(JOYCAPSA)) return JOYERR_PARMS;
  InputPadInfo pad;
  if (!PadByIndex(id, &pad)) return JOYERR_PARMS;
  std::memset(caps, 0, sizeof *caps);
  CopyName(caps->szPname, sizeof caps->szPname, pad.name);
  int axes = pad.controller ? 5 : (pad.axes > 6 ? 6 : pad.axes);
  caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = 65535;
  caps->wNumButtons = static_cast<UINT>(pad.controller ? 10 : (pad.buttons > 32 ? 32 : pad.buttons));
  caps->wMaxButtons = 32;
  caps->wMaxAxes = 6;
  caps->wNumAxes = static_cast<UINT>(axes);
  if (axes > 2) caps->wCaps |= JOYCAPS_HASZ;
  if (axes > 3) caps->wCaps |= JOYCAPS_HASR;
  if (axes > 4) caps->wCaps |= JOYCAPS_HASU;
  if (axes > 5) caps->wCaps |= JOYCAPS_HASV;
  if (pad.controller || pad.hats > 0) caps->wCaps |= JOYCAPS_HASPOV;
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info) {
  if (!info || info->dwSize < sizeof(JOYINFOEX)) return JOYERR_PARMS;
  InputPadInfo pad;
  if (!PadByIndex(id, &pad)) return JOYERR_PARMS;
  JoystickReading r;
  if (!ReadPadAsJoystick(pad, &r)) return JOYERR_UNPLUGGED;
  // X, Y, Z, then R (Ry of a controller, else the fourth axis), U, V.
  int rAxis = pad.controller ? 4 : 3, uAxis = pad.controller ? 3 : 4;
  info->dwXpos = JoyPos(r.axes[0]);
  info->dwYpos = JoyPos(r.axes[1]);
  info->dwZpos = JoyPos(r.axes[2]);
  info->dwRpos = JoyPos(r.axes[rAxis]);
  info->dwUpos = JoyPos(r.axes[uAxis]);
  info->dwVpos = JoyPos(pad.controller ? 0 : r.axes[5]);
  info->dwButtons = r.buttons;
  int pressed = 0;
  for (int i = 0; i < 32; ++i) pressed += (r.buttons >> i) & 1;
  info->dwButtonNumber = static_cast<DWORD>(pressed);
  info->dwPOV = r.pov < 0 ? 0xFFFF : static_cast<DWORD>(r.pov);
  return JOYERR_NOERROR;
}

// ---- keyboard state ----
BOOL GetKeyboardState(BYTE state[256]) {
  if (!state) return 0;
  uint8_t keys[256];
  Backend()->ReadKeyboard(keys);
  std::memset(state, 0, 256);
  for (const auto& row : kDikToVk)
    if (keys[row[0]] & 0x80) state[row[1]] |= 0x80;
  if ((state[0xA0] | state[0xA1]) & 0x80) state[VK_SHIFT] = 0x80;
  if ((state[0xA2] | state[0xA3]) & 0x80) state[VK_CONTROL] = 0x80;
  if ((state[0xA4] | state[0xA5]) & 0x80) state[VK_MENU] = 0x80;
  return 1;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  BYTE state[256];
  GetKeyboardState(state);
  return (state[virtualKey] & 0x80) ? static_cast<SHORT>(-32768) : 0;
}

// ---- extras ----
int SelectInputBackend(const char* name) {
  State& s = S();
  ShutdownInputSystem();
  std::unique_ptr<InputBackend> b;
  if (name && std::strcmp(name, "sdl") == 0) {
    b.reset(CreateSdlInputBackend());
    if (!b->Start()) b.reset();
  }
  if (!b) {
    b.reset(CreateScriptedInputBackend());
    b->Start();
  }
  s.backend = std::move(b);
  return 0;
}

const char* GetInputBackendName() { return Backend()->Name(); }

void ShutdownInputSystem() {
  State& s = S();
  if (s.backend) s.backend->Stop();
  s.backend.reset();
  for (int i = 0; i < 4; ++i) s.xinputSlot[i] = 0;
  s.motors.clear();
}

void SetInputFault(int fault, int on) {
  if (fault < 0 || fault >= INPUT_FAULT_COUNT) return;
  S().faults[fault] = on ? 1 : 0;
}
