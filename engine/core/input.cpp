// Keyboard and pad input.
#include "core/input.h"

#include <cstring>

#include "core/base.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/sysinfo.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"

const VkKeyRow VkToKeyCodeTable[101] = {
    // letters
    {0x41, 0x1E, 0}, {0x42, 0x30, 0}, {0x43, 0x2E, 0}, {0x44, 0x20, 0}, {0x45, 0x12, 0}, {0x46, 0x21, 0},
    {0x47, 0x22, 0}, {0x48, 0x23, 0}, {0x49, 0x17, 0}, {0x4A, 0x24, 0}, {0x4B, 0x25, 0}, {0x4C, 0x26, 0},
    {0x4D, 0x32, 0}, {0x4E, 0x31, 0}, {0x4F, 0x18, 0}, {0x50, 0x19, 0}, {0x51, 0x10, 0}, {0x52, 0x13, 0},
    {0x53, 0x1F, 0}, {0x54, 0x14, 0}, {0x55, 0x16, 0}, {0x56, 0x2F, 0}, {0x57, 0x11, 0}, {0x58, 0x2D, 0},
    {0x59, 0x15, 0}, {0x5A, 0x2C, 0},
    // digits
    {0x30, 0x0B, 0}, {0x31, 0x02, 0}, {0x32, 0x03, 0}, {0x33, 0x04, 0}, {0x34, 0x05, 0}, {0x35, 0x06, 0},
    {0x36, 0x07, 0}, {0x37, 0x08, 0}, {0x38, 0x09, 0}, {0x39, 0x0A, 0},
    // arrows
    {0x25, 0xCB, 0}, {0x26, 0xC8, 0}, {0x27, 0xCD, 0}, {0x28, 0xD0, 0},
    // punctuation of the Japanese layout
    {0xBB, 0x27, 0}, {0xBA, 0x92, 0}, {0xDB, 0x1A, 0}, {0xDD, 0x1B, 0}, {0xC0, 0x91, 0}, {0xE2, 0x2B, 0},
    {0xBC, 0x33, 0}, {0xDE, 0x90, 0}, {0xBD, 0x0C, 0}, {0xDC, 0x7D, 0}, {0xBE, 0x34, 0}, {0xBF, 0x35, 0},
    // Delete, Escape, Space, Backspace, Tab, Return
    {0x2E, 0xD3, 0}, {0x1B, 0x01, 0}, {0x20, 0x39, 0}, {0x08, 0x0E, 0}, {0x09, 0x0F, 0}, {0x0D, 0x1C, 0},
    // numeric keypad; keypad Enter from the Return key's state
    {0x60, 0x52, 0}, {0x61, 0x4F, 0}, {0x62, 0x50, 0}, {0x63, 0x51, 0}, {0x64, 0x4B, 0}, {0x65, 0x4C, 0},
    {0x66, 0x4D, 0}, {0x67, 0x47, 0}, {0x68, 0x48, 0}, {0x69, 0x49, 0}, {0x6A, 0x37, 0}, {0x6B, 0x4E, 0},
    {0x6D, 0x4A, 0}, {0x6E, 0x53, 0}, {0x6F, 0xB5, 0}, {0x0D, 0x9C, 0},
    // modifiers
    {0xA0, 0x2A, 0}, {0xA1, 0x36, 0}, {0xA2, 0x1D, 0}, {0xA3, 0x9D, 0}, {0xA4, 0x38, 0}, {0xA5, 0xB8, 0},
    // Page Up, Page Down, End, Home, Insert
    {0x21, 0xC9, 0}, {0x22, 0xD1, 0}, {0x23, 0xCF, 0}, {0x24, 0xC7, 0}, {0x2D, 0xD2, 0},
    // Scroll Lock, Caps Lock, Pause
    {0x91, 0x46, 0}, {0x14, 0x3A, 0}, {0x13, 0xC5, 0},
    // F1-F12
    {0x70, 0x3B, 0}, {0x71, 0x3C, 0}, {0x72, 0x3D, 0}, {0x73, 0x3E, 0}, {0x74, 0x3F, 0}, {0x75, 0x40, 0},
    {0x76, 0x41, 0}, {0x77, 0x42, 0}, {0x78, 0x43, 0}, {0x79, 0x44, 0}, {0x7A, 0x57, 0}, {0x7B, 0x58, 0},
    {0xFFFF, 0xFFFF, 0xFFFF},
};

namespace {

constexpr int kPadBits = 32;
constexpr int kKeysPerBit = 4;

// Zeroed by every start-up.
struct InputState {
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

InputState g_in;

// Kept across start-ups.
int g_noDirectInput = 0;
int g_noForceFeedback = 0;
int g_directInputKeyboardOnNewer = 0;
int g_windowsKeyboard = 0;
int32_t g_padKeyMap[PAD_MAX][kPadBits][kKeysPerBit];
int g_padKeyMapFilled = 0;

int g_initRunning = 0;
int g_refreshing = 0;
int g_reacquireCalls = 0;
int g_applyVibrationCalls = 0;

void LogErrorCode(HRESULT hr) {
  char line[64];
  FormatStrN(line, sizeof line, "エラーコード 0x%x\n", static_cast<unsigned>(hr));
  WriteLog(line);
}

void FillDefaultPadKeyMap() {
  for (auto& pad : g_padKeyMap) {
    for (auto& entry : pad) {
      entry[0] = -1;
      entry[1] = -1;
    }
  }
  auto& p1 = g_padKeyMap[0];
  p1[0][0] = 0x50;  // down: Numpad 2, Down
  p1[0][1] = 0xD0;
  p1[1][0] = 0x4B;  // left: Numpad 4, Left
  p1[1][1] = 0xCB;
  p1[2][0] = 0x4D;  // right: Numpad 6, Right
  p1[2][1] = 0xCD;
  p1[3][0] = 0x48;  // up: Numpad 8, Up
  p1[3][1] = 0xC8;
  static const int kButtons[10] = {0x2C, 0x2D, 0x2E, 0x1E, 0x1F, 0x20, 0x10, 0x11, 0x01, 0x39};
  for (int i = 0; i < 10; ++i) p1[4 + i][0] = kButtons[i];
  g_padKeyMapFilled = 1;
}

bool EventSet(OsEvent* ev) { return ev && WaitOsEvent(ev, 0) == WAIT_OBJECT_0; }

// Releases a DirectInput pad's effects, device and event.
void ReleasePadObjects(PadRecord& p) {
  if (p.constantEffect) {
    p.constantEffect->Stop();
    p.constantEffect->Release();
  }
  if (p.sineEffect) {
    p.sineEffect->Stop();
    p.sineEffect->Release();
  }
  if (p.device) {
    p.device->Unacquire();
    p.device->SetEventNotification(nullptr);
    p.device->Release();
  }
  if (p.event) CloseOsEvent(p.event);
  p.constantEffect = nullptr;
  p.sineEffect = nullptr;
  p.device = nullptr;
  p.event = nullptr;
}

void ResetPadRecord(PadRecord& p, int xinputIndex) {
  std::memset(&p, 0, sizeof p);
  p.xinputIndex = xinputIndex;
  p.deadZone = PAD_DEAD_ZONE;
  p.vibrationStrength = 10000;
  p.vibrationLimit = -1;
}

// Tries one DirectInput version; the initialised object or NULL.
IDirectInputA* TryDirectInput(DWORD version, bool newLineOnCreateFailure) {
  IDirectInputA* di = nullptr;
  HRESULT hr = CreateDirectInputObject(version, &di);
  if (FAILED(hr) || !di) {
    WriteLog(newLineOnCreateFailure ? "取得に失敗。\n" : "取得に失敗。");
    LogErrorCode(hr);
    return nullptr;
  }
  WriteLog("成功\n");
  WriteLog("引き続き初期化処理... ");
  if (FAILED(di->Initialize(GetModuleHandleA(nullptr), version))) {
    WriteLog("初期化に失敗。");
    di->Release();
    return nullptr;
  }
  WriteLog("初期化成功\n");
  return di;
}

[[noreturn]] void FailMouse(const char* text) {
  if (g_in.mouse) g_in.mouse->Release();
  g_in.mouse = nullptr;
  ExitOnFatalError(text);
}

[[noreturn]] void FailKeyboard(const char* text) {
  if (g_in.keyboard) g_in.keyboard->Release();
  g_in.keyboard = nullptr;
  ExitOnFatalError(text);
}

void SetUpMouse() {
  WriteLog("マウスデバイスの初期化... ");
  if (FAILED(g_in.directInput->CreateDevice(GUID_SysMouse, &g_in.mouse, nullptr)) || !g_in.mouse)
    FailMouse("マウスデバイスの取得に失敗しました");
  if (FAILED(g_in.mouse->SetDataFormat(&c_dfDIMouse2))) FailMouse("マウスデバイスのデータ形式の設定に失敗しました");
  if (FAILED(g_in.mouse->SetCooperativeLevel(GetMainWindow(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
    FailMouse("マウスデバイスの協調レベルの設定に失敗しました");
  WriteLog("初期化成功\n");
}

// 0, or -1 when the notification cannot be set up.
int SetUpKeyboard() {
  WriteLog("キーボードデバイスの初期化... ");
  if (FAILED(g_in.directInput->CreateDevice(GUID_SysKeyboard, &g_in.keyboard, nullptr)) || !g_in.keyboard)
    FailKeyboard("キーボードデバイスの取得に失敗しました");
  if (FAILED(g_in.keyboard->SetDataFormat(&c_dfDIKeyboard)))
    FailKeyboard("キーボードデバイスのデータ形式の設定に失敗しました");
  if (FAILED(g_in.keyboard->SetCooperativeLevel(GetMainWindow(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
    FailKeyboard("キーボードデバイスの協調レベルの設定に失敗しました");
  DIPROPDWORD buffer;
  std::memset(&buffer, 0, sizeof buffer);
  buffer.diph = DIPROPHEADER{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
  buffer.dwData = 100;
  if (FAILED(g_in.keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph)))
    WriteLog("キーボードのプロパティ設定に失敗しました\n");
  g_in.keyboardEvent = CreateOsEvent(true, false);
  HRESULT hr = g_in.keyboard->SetEventNotification(g_in.keyboardEvent);
  if (hr != DI_OK && hr != DI_POLLEDDEVICE) {
    WriteLog("キーボードイベントのセットアップが失敗しました\n");
    return -1;
  }
  if (FAILED(g_in.keyboard->Acquire()) && FAILED(g_in.keyboard->Acquire()))
    FailKeyboard("キーボードデバイスの取得に失敗しました");
  WriteLog("初期化成功\n");
  g_in.lastKeyboardTime = GetTimeMs();
  return 0;
}

void SetUpMultimediaPads() {
  int count = 0;
  if (IsSysLibLoaded(SYSLIB_WINMM)) {
    JOYCAPSA caps;
    while (count < PAD_MAX && joyGetDevCapsA(static_cast<UINT>(count), &caps, sizeof caps) == JOYERR_NOERROR) {
      PadRecord& p = g_in.pads[count];
      ResetPadRecord(p, -1);
      p.hasZAndR = (caps.wCaps & JOYCAPS_HASZ) && (caps.wCaps & JOYCAPS_HASR) ? 1 : 0;
      ++count;
    }
  }
  g_in.padCount = count;
  char line[64];
  FormatStrN(line, sizeof line, "パッドの数は %d 個です\n", count);
  WriteLog(line);
  g_in.mode = -1;
  WriteLog("入力関連の初期化をしました\n");
}

// Thumb value -32768..32767 to -1000..1000 outside the dead zone d.
LONG ThumbToAxis(int v, int d) {
  if (v <= -32768) return -1000;
  if (v >= 32767) return 1000;
  if (v < -d) return (v + d) * 1000 / (32767 - d);
  if (v > d) return (v - d) * 1000 / (32767 - d);
  return 0;
}

// Multimedia axis value 0..65535 to -1000..1000.
LONG JoyPosToAxis(DWORD pos, uint32_t deadZone) {
  int64_t v = pos;
  if (v == 0) return -1000;
  if (v == 32767) return 0;
  if (v == 65535) return 1000;
  int64_t d = deadZone / 2;
  int64_t l = 32768 - d;
  if (l <= 0) return 0;
  if (v < l) return static_cast<LONG>(-((l - v) * 1000 / l));
  if (v <= 32768 + d) return 0;
  return static_cast<LONG>((v - 32768 - d) * 1000 / l);
}

DWORD DpadToPov(WORD b) {
  int up = (b & XINPUT_GAMEPAD_DPAD_UP) != 0, down = (b & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
  int left = (b & XINPUT_GAMEPAD_DPAD_LEFT) != 0, right = (b & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
  int y = up - down, x = right - left;
  static const int kPov[3][3] = {{22500, 18000, 13500}, {27000, -1, 9000}, {31500, 0, 4500}};
  int pov = kPov[y + 1][x + 1];
  return pov < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(pov);
}

void XInputToJoystick(PadRecord& p) {
  const XINPUT_GAMEPAD& g = p.xinputState.Gamepad;
  DIJOYSTATE& s = p.state;
  std::memset(&s, 0, sizeof s);
  int d = static_cast<int>(static_cast<int64_t>(p.deadZone) * 32767 / 65536);
  if (d > 32766) d = 32766;
  s.lX = ThumbToAxis(g.sThumbLX, d);
  s.lRx = ThumbToAxis(g.sThumbRX, d);
  s.lY = -ThumbToAxis(g.sThumbLY, d);
  s.lRy = -ThumbToAxis(g.sThumbRY, d);
  static const WORD kButtons[10] = {XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X,
                                    XINPUT_GAMEPAD_Y, XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                    XINPUT_GAMEPAD_BACK, XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_LEFT_THUMB,
                                    XINPUT_GAMEPAD_RIGHT_THUMB};
  for (int i = 0; i < 10; ++i) s.rgbButtons[i] = (g.wButtons & kButtons[i]) ? 0x80 : 0;
  s.rgdwPOV[0] = DpadToPov(g.wButtons);
  s.rgdwPOV[1] = s.rgdwPOV[2] = s.rgdwPOV[3] = 0xFFFFFFFFu;
  int t = static_cast<int>(static_cast<int64_t>(p.deadZone) * 255 / 65536);
  if (t > 254) t = 254;
  if (g.bLeftTrigger > t) s.lZ += (g.bLeftTrigger - t) * 1000 / (255 - t);
  if (g.bRightTrigger > t) s.lZ += (t - g.bRightTrigger) * 1000 / (255 - t);
}

int PumpOnce() { return PumpMessagesUnlocked(); }

int DoRefreshKeyboard(int pump) {
  bool windowsKeyboard = g_in.mode == -1 || g_windowsKeyboard || !g_in.keyboard ||
                         (OsVersionCode >= 0x108 && !g_directInputKeyboardOnNewer);
  if (windowsKeyboard) {
    if (GetCurrentThreadId() != GetMainThreadId()) return 0;
    int now = GetTimeMs();
    if (now == g_in.lastKeyboardTime) return 0;
    if (pump && PumpOnce() != 0) return 0;
    BYTE vk[256];
    GetKeyboardState(vk);
    std::memset(g_in.keys, 0, sizeof g_in.keys);
    for (const VkKeyRow* row = VkToKeyCodeTable; row->vk != 0xFFFF; ++row) {
      if (row->vk < 256 && row->keyCode < 256) g_in.keys[row->keyCode] = vk[row->vk];
    }
    g_in.lastKeyboardTime = now;
    return 1;
  }
  int now = GetTimeMs();
  if (now == g_in.lastKeyboardTime && !EventSet(g_in.keyboardEvent)) return 0;
  if (pump && PumpOnce() != 0) return 0;
  if (!g_in.keyboard) return 0;  // input ended inside the pump
  uint8_t keys[256];
  if (FAILED(g_in.keyboard->GetDeviceState(sizeof keys, keys))) {
    g_in.keyboard->Acquire();
    if (FAILED(g_in.keyboard->GetDeviceState(sizeof keys, keys))) return 0;
  }
  std::memcpy(g_in.keys, keys, sizeof keys);
  g_in.lastKeyboardTime = now;
  if (EventSet(g_in.keyboardEvent)) ResetOsEvent(g_in.keyboardEvent);
  g_in.keys[0x36] = (GetKeyState(VK_RSHIFT) & 0x8000) ? 0x80 : 0;
  return 1;
}

int PadIndexOf(int inputType) { return (inputType & ~PAD_INPUT_KEYBOARD) - 1; }

// Waits while the window is inactive and starts input when needed, as the
// queries do: true when the query goes on, else *result is its answer.
bool PrepareQuery(int* result) {
  WaitWhileInactive();
  if (g_in.mode != 0) return true;
  *result = IsWindowClosing() ? 0 : InitInput();
  return false;
}

void StopVibrationAt(int index) {
  PadRecord& p = g_in.pads[index];
  if (!p.vibrationOn) return;
  if (p.xinputIndex < 0 && (!p.device || (!p.constantEffect && !p.sineEffect))) return;
  p.vibrationOn = 0;
  p.vibrationStrength = 10000;
  ApplyPadVibration();
}

WORD MotorSpeed(int64_t v) { return static_cast<WORD>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

}  // namespace

int InitInput() {
  if (g_in.mode != 0 || g_initRunning) return 0;
  std::memset(&g_in, 0, sizeof g_in);
  g_initRunning = 1;

  if (!g_noDirectInput) {
    WriteLog("DirectInput関係初期化処理\n");
    IndentLog();
    WriteLog("XInput DLL の読み込み中... ");
    g_in.xinputModule = LoadInputLibrary("xinput1_3.dll");
    if (!g_in.xinputModule) g_in.xinputModule = LoadInputLibrary("xinput9_1_0.dll");
    if (g_in.xinputModule) {
      WriteLog("成功\n");
      g_in.xinputGetState =
          reinterpret_cast<XInputGetStateFunc>(GetInputProcAddress(g_in.xinputModule, "XInputGetState"));
      g_in.xinputSetState =
          reinterpret_cast<XInputSetStateFunc>(GetInputProcAddress(g_in.xinputModule, "XInputSetState"));
    } else {
      WriteLog("失敗、XInputは使用しません\n ");
    }

    WriteLog("DirectInput7 の取得中... ");
    IDirectInputA* di = TryDirectInput(0x0700, true);
    if (!di) {
      WriteLog("DirectInput8 の取得を試みます...");
      di = TryDirectInput(0x0800, false);
    }
    if (!di) {
      WriteLog("DirectInput を使用しません。\n");
      g_noDirectInput = 1;
      OutdentLog();
      if (g_in.xinputModule) FreeInputLibrary(g_in.xinputModule);
      g_in.xinputModule = nullptr;
      g_in.xinputGetState = nullptr;
      g_in.xinputSetState = nullptr;
    } else {
      g_in.directInput = di;
      g_in.mode = 1;
      PumpOnce();
      SetUpPads();
      SetUpMouse();
      if (!g_windowsKeyboard && SetUpKeyboard() != 0) {
        OutdentLog();
        g_initRunning = 0;
        return -1;
      }
      OutdentLog();
      WriteLog("DirectInput 関連の初期化は正常に終了しました\n");
    }
  }
  if (g_noDirectInput) SetUpMultimediaPads();

  if (!g_padKeyMapFilled) FillDefaultPadKeyMap();
  g_initRunning = 0;
  return 0;
}

int EndInput() {
  if (g_in.mode == -1) {
    WriteLog("入力関連の終了処理... 完了\n");
    g_in.mode = 0;
    return 0;
  }
  if (g_in.mode != 1) return 0;
  WriteLog("DirectInput 関連の終了処理... 完了\n");
  ReleasePads();
  if (g_in.keyboard) {
    g_in.keyboard->Unacquire();
    g_in.keyboard->SetEventNotification(nullptr);
    g_in.keyboard->Release();
  }
  if (g_in.keyboardEvent) CloseOsEvent(g_in.keyboardEvent);
  if (g_in.mouse) {
    g_in.mouse->Unacquire();
    g_in.mouse->Release();
  }
  if (g_in.directInput) g_in.directInput->Release();
  if (g_in.xinputModule) FreeInputLibrary(g_in.xinputModule);
  std::memset(&g_in, 0, sizeof g_in);
  return 0;
}

int CheckKeyDown(int keyCode) {
  AcquireApiLock();
  int result = 0;
  if (PrepareQuery(&result)) {
    RefreshKeyboardState(1);
    result = keyCode >= 0 && keyCode < 256 && (g_in.keys[keyCode] & 0x80) ? 1 : 0;
  }
  ReleaseApiLock();
  return result;
}

int GetPadState(int inputType) {
  AcquireApiLock();
  int result = 0;
  if (!PrepareQuery(&result)) {
    ReleaseApiLock();
    return result;
  }
  const int pad = PadIndexOf(inputType);
  const bool withKeys = (inputType & PAD_INPUT_KEYBOARD) != 0;
  const bool existing = pad >= 0 && pad < g_in.padCount;
  uint32_t bits = 0;
  if (g_in.padCount > 0 && !withKeys && !existing) {
    ReleaseApiLock();
    return 0;
  }
  if (existing) {
    PollPad(pad);
    const DIJOYSTATE& s = g_in.pads[pad].state;
    if (s.lX < 0) bits |= PAD_INPUT_LEFT;
    if (s.lX > 0) bits |= PAD_INPUT_RIGHT;
    if (s.lY < 0) bits |= PAD_INPUT_UP;
    if (s.lY > 0) bits |= PAD_INPUT_DOWN;
    for (int n = 0; n < 24; ++n)
      if (s.rgbButtons[n] & 0x80) bits |= 1u << (4 + n);
  }
  if (withKeys) {
    RefreshKeyboardState(1);
    // A type that names no pad reads through pad 1's row.
    const int row = pad >= 0 && pad < PAD_MAX ? pad : 0;
    for (int b = 0; b < kPadBits; ++b) {
      for (int k = 0; k < kKeysPerBit; ++k) {
        int code = g_padKeyMap[row][b][k];
        if (code > 0 && code < 256 && (g_in.keys[code] & 0x80)) {
          bits |= 1u << b;
          break;
        }
      }
    }
  }
  ReleaseApiLock();
  return static_cast<int>(bits);
}

int SetPadKeyMap(int inputType, uint32_t bits, int key1, int key2, int key3, int key4) {
  const int pad = PadIndexOf(inputType);
  if (pad < 0 || pad >= PAD_MAX) return 0;
  AcquireApiLock();
  for (int b = 0; b < kPadBits; ++b) {
    if (!(bits & (1u << b))) continue;
    g_padKeyMap[pad][b][0] = key1;
    g_padKeyMap[pad][b][1] = key2;
    g_padKeyMap[pad][b][2] = key3;
    g_padKeyMap[pad][b][3] = key4;
  }
  ReleaseApiLock();
  return 0;
}

int RefreshKeyboardState(int pump) {
  if (g_refreshing) return 0;
  g_refreshing = 1;
  int result = DoRefreshKeyboard(pump);
  g_refreshing = 0;
  return result;
}

int PollPad(int padIndex) {
  if (padIndex < 0 || padIndex >= PAD_MAX || padIndex >= g_in.padCount) return -1;
  PadRecord& p = g_in.pads[padIndex];
  const int now = GetTimeMs();

  if (g_in.mode == -1) {
    if (static_cast<uint32_t>(now) == p.lastPollTime) return 0;
    p.lastPollTime = static_cast<uint32_t>(now);
    JOYINFOEX info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    if (!IsSysLibLoaded(SYSLIB_WINMM) || joyGetPosEx(static_cast<UINT>(padIndex), &info) != JOYERR_NOERROR) {
      std::memset(&p.state, 0, sizeof p.state);
      return 0;
    }
    DIJOYSTATE& s = p.state;
    std::memset(&s, 0, sizeof s);
    s.lX = JoyPosToAxis(info.dwXpos, p.deadZone);
    s.lY = JoyPosToAxis(info.dwYpos, p.deadZone);
    if (p.hasZAndR) {
      s.lZ = JoyPosToAxis(info.dwZpos, p.deadZone);
      s.lRz = JoyPosToAxis(info.dwRpos, p.deadZone);
      s.lRx = JoyPosToAxis(info.dwUpos, p.deadZone);
    }
    for (int i = 0; i < 24; ++i) s.rgbButtons[i] = (info.dwButtons >> i) & 1 ? 0x80 : 0;
    return 0;
  }

  if (p.xinputIndex >= 0) {
    if (static_cast<uint32_t>(now) == p.lastPollTime) return 0;
    p.lastPollTime = static_cast<uint32_t>(now);
    XINPUT_STATE st;
    if (!g_in.xinputGetState || g_in.xinputGetState(static_cast<DWORD>(p.xinputIndex), &st) != ERROR_SUCCESS)
      std::memset(&p.xinputState, 0, sizeof p.xinputState);
    else
      p.xinputState = st;
    XInputToJoystick(p);
    return 0;
  }

  if (!p.device) return -1;
  if (static_cast<uint32_t>(now) == p.lastPollTime && !EventSet(p.event)) return 0;
  DIJOYSTATE s;
  p.device->Poll();
  HRESULT hr = p.device->GetDeviceState(sizeof s, &s);
  if (FAILED(hr)) {
    if (PumpOnce() != 0 || !g_in.directInput || !p.device) return -1;
    p.device->Acquire();
    if (PumpOnce() != 0 || !g_in.directInput || !p.device) return -1;
    hr = p.device->GetDeviceState(sizeof s, &s);
  }
  if (SUCCEEDED(hr)) p.state = s;
  if (EventSet(p.event)) ResetOsEvent(p.event);
  p.lastPollTime = static_cast<uint32_t>(now);
  return 0;
}

int SetUpPads() {
  if (!g_in.directInput) return -1;
  ReleasePads();
  WriteLog("ジョイパッドの初期化... \n");
  if (g_in.xinputGetState) {
    for (int i = 0; i < 4 && g_in.padCount < PAD_MAX; ++i) {
      XINPUT_STATE st;
      if (g_in.xinputGetState(static_cast<DWORD>(i), &st) != ERROR_SUCCESS) continue;
      WriteLogF("ジョイパッドナンバー %d は Xbox360 Controller です", g_in.padCount + 1);
      ResetPadRecord(g_in.pads[g_in.padCount], i);
      ++g_in.padCount;
    }
  }
  g_in.directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, AddDirectInputPad, nullptr, DIEDFL_ATTACHEDONLY);
  WriteLog("ジョイパッドの初期化は正常に終了しました\n");
  return 0;
}

BOOL AddDirectInputPad(const DIDEVICEINSTANCEA* instance, void*) {
  if (!instance || !g_in.directInput) return DIENUM_STOP;
  if (g_in.padCount >= PAD_MAX) return DIENUM_STOP;
  PadRecord& p = g_in.pads[g_in.padCount];
  ResetPadRecord(p, -1);

  IDirectInputDeviceA* device = nullptr;
  if (FAILED(g_in.directInput->CreateDevice(instance->guidInstance, &device, nullptr)) || !device) {
    WriteLog("入力装置の取得に失敗しました\n");
    return DIENUM_CONTINUE;
  }
  if (std::strstr(instance->tszInstanceName, "XBOX 360 For Windows")) {
    device->Release();
    return DIENUM_CONTINUE;
  }
  WriteLog("入力装置を見つけました\n");
  StrCopyN(p.instanceName, instance->tszInstanceName, static_cast<int>(sizeof p.instanceName) - 1);
  p.instanceName[sizeof p.instanceName - 1] = 0;
  StrCopyN(p.productName, instance->tszProductName, static_cast<int>(sizeof p.productName) - 1);
  p.productName[sizeof p.productName - 1] = 0;
  WriteLogF("デバイスの登録名:%s", p.instanceName);
  WriteLogF("デバイスの製品登録名:%s", p.productName);

  if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
    device->Release();
    WriteLog("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
    return DIENUM_CONTINUE;
  }
  if (FAILED(device->SetCooperativeLevel(GetMainWindow(), DISCL_EXCLUSIVE | DISCL_BACKGROUND)))
    WriteLog("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");

  static const DWORD kAxes[6] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ};
  for (DWORD axis : kAxes) {
    DIPROPRANGE range;
    range.diph = DIPROPHEADER{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET};
    range.lMin = -1000;
    range.lMax = 1000;
    if (FAILED(device->SetProperty(DIPROP_RANGE, &range.diph))) {
      if (axis == DIJOFS_X) WriteLog("ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n");
      if (axis == DIJOFS_Y) WriteLog("ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n");
    }
  }
  for (DWORD axis : kAxes) {
    DIPROPDWORD dead;
    dead.diph = DIPROPHEADER{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET};
    dead.dwData = 3499;
    if (FAILED(device->SetProperty(DIPROP_DEADZONE, &dead.diph))) {
      if (axis == DIJOFS_X) WriteLog("ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n");
      if (axis == DIJOFS_Y) WriteLog("ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n");
    }
  }
  p.deadZone = PAD_DEAD_ZONE;

  if (!g_noForceFeedback) {
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    DIENVELOPE envelope = {sizeof(DIENVELOPE), 0, 500000, 0, 1000000};
    DIPERIODIC periodic = {DI_FFNOMINALMAX, 0, 0, 1500000};
    DIEFFECT effect;
    std::memset(&effect, 0, sizeof effect);
    effect.dwSize = sizeof effect;
    effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    effect.dwDuration = INFINITE;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = direction;
    effect.lpEnvelope = &envelope;
    effect.cbTypeSpecificParams = sizeof periodic;
    effect.lpvTypeSpecificParams = &periodic;
    if (FAILED(device->CreateEffect(GUID_Sine, &effect, &p.sineEffect, nullptr))) p.sineEffect = nullptr;

    DICONSTANTFORCE constant = {static_cast<LONG>(DI_FFNOMINALMAX)};
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.lpEnvelope = nullptr;
    effect.cbTypeSpecificParams = sizeof constant;
    effect.lpvTypeSpecificParams = &constant;
    if (FAILED(device->CreateEffect(GUID_ConstantForce, &effect, &p.constantEffect, nullptr))) {
      p.constantEffect = nullptr;
      WriteLog("周期的エフェクトの作成に失敗しました。\n");
    }
  }

  p.vibrationOn = 0;
  p.vibrationStrength = 10000;
  p.motor1Applied = 0;
  p.motor2Applied = 0;
  OsEvent* event = CreateOsEvent(true, false);
  HRESULT hr = device->SetEventNotification(event);
  if (hr != DI_OK && hr != DI_POLLEDDEVICE) {
    WriteLog("ジョイパッドイベントのセットアップが失敗しました\n");
    p.device = device;
    p.event = event;
    ReleasePadObjects(p);
    ResetPadRecord(p, -1);
    return DIENUM_CONTINUE;
  }
  device->Acquire();
  p.device = device;
  p.event = event;
  std::memset(&p.state, 0, sizeof p.state);
  ++g_in.padCount;
  WriteLog("ジョイパッドの追加は正常に終了しました\n");
  return g_in.padCount >= PAD_MAX ? DIENUM_STOP : DIENUM_CONTINUE;
}

int ReleasePads() {
  if (!g_in.directInput) return -1;
  for (int i = 0; i < g_in.padCount; ++i) ReleasePadObjects(g_in.pads[i]);
  std::memset(g_in.pads, 0, sizeof g_in.pads);
  g_in.padCount = 0;
  return 0;
}

int ReacquireInputDevices() {
  ++g_reacquireCalls;
  if (!g_in.directInput) return 0;
  const DWORD level = IsWindowActive() ? (DISCL_EXCLUSIVE | DISCL_BACKGROUND) : (DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  for (int i = 0; i < g_in.padCount; ++i) {
    IDirectInputDeviceA* d = g_in.pads[i].device;
    if (!d) continue;
    d->Unacquire();
    d->SetCooperativeLevel(GetMainWindow(), level);
    d->Acquire();
  }
  if (g_in.keyboard) {
    g_in.keyboard->Unacquire();
    g_in.keyboard->Acquire();
  }
  return 0;
}

int ApplyPadVibration() {
  ++g_applyVibrationCalls;
  const bool active = IsWindowActive() != 0;
  for (int i = 0; i < g_in.padCount; ++i) {
    PadRecord& p = g_in.pads[i];
    if (!active) {
      if (p.xinputIndex < 0) {
        if (p.motor1Applied && p.constantEffect) p.constantEffect->Stop();
        if (p.motor2Applied && p.sineEffect) p.sineEffect->Stop();
      } else if ((p.motor1Applied || p.motor2Applied) && g_in.xinputSetState) {
        XINPUT_VIBRATION v = {0, 0};
        g_in.xinputSetState(static_cast<DWORD>(p.xinputIndex), &v);
      }
      p.motor1Applied = 0;
      p.motor2Applied = 0;
      continue;
    }
    const uint32_t m1 = p.vibrationOn ? 1 : 0;
    const uint32_t m2 = p.vibrationOn && p.vibrationStrength > 5000 ? 1 : 0;
    if (p.xinputIndex < 0) {
      if (!p.device) continue;
      if (m1 != p.motor1Applied && p.constantEffect) {
        if (m1) p.constantEffect->Start(1, 0);
        else p.constantEffect->Stop();
      }
      if (m2 != p.motor2Applied && p.sineEffect) {
        if (m2) p.sineEffect->Start(1, 0);
        else p.sineEffect->Stop();
      }
    } else if (m1 != p.motor1Applied || m2 != p.motor2Applied) {
      const int64_t strength = p.vibrationStrength;
      XINPUT_VIBRATION v;
      v.wLeftMotorSpeed = m1 ? (strength >= 5001 ? 65535 : MotorSpeed(strength * 65535 / 5000)) : 0;
      v.wRightMotorSpeed = m2 ? MotorSpeed((strength - 5000) * 65535 / 5000) : 0;
      if (g_in.xinputSetState) g_in.xinputSetState(static_cast<DWORD>(p.xinputIndex), &v);
    }
    p.motor1Applied = m1;
    p.motor2Applied = m2;
  }
  return 0;
}

int UpdatePadVibration() {
  for (int i = 0; i < g_in.padCount; ++i) {
    PadRecord& p = g_in.pads[i];
    if (!p.vibrationOn || (!p.device && p.xinputIndex < 0) || p.vibrationLimit < 0) continue;
    const uint32_t now = static_cast<uint32_t>(GetTimeMs());
    if (now >= p.lastVibrationTime) {
      const int64_t elapsed = static_cast<int64_t>(p.vibrationElapsed) + (now - p.lastVibrationTime);
      p.vibrationElapsed = elapsed > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(elapsed);
    }
    p.lastVibrationTime = now;
    if (p.vibrationElapsed >= p.vibrationLimit) StopVibrationAt(i);
  }
  ApplyPadVibration();
  return 0;
}

int StopPadVibration(int inputType) {
  AcquireApiLock();
  int result = 0;
  if (PrepareQuery(&result)) {
    const int pad = PadIndexOf(inputType);
    if (pad >= 0 && pad < g_in.padCount) StopVibrationAt(pad);
    result = 0;
  }
  ReleaseApiLock();
  return result;
}

int GetInputMode() { return g_in.mode; }
const uint8_t* GetKeyStateTable() { return g_in.keys; }
int GetPadCount() { return g_in.padCount; }

PadRecord* GetPadRecord(int padIndex) {
  if (padIndex < 0 || padIndex >= PAD_MAX) return nullptr;
  return &g_in.pads[padIndex];
}

int GetReacquireCallCount() { return g_reacquireCalls; }
int GetApplyVibrationCallCount() { return g_applyVibrationCalls; }

void ResetInputCallCounts() {
  g_reacquireCalls = 0;
  g_applyVibrationCalls = 0;
}
