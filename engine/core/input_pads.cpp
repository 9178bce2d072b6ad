// Pads: XInput slots, DirectInput game controllers and multimedia joysticks
// read as one joystick state each, and the key map that merges the keyboard.
#include "core/input_internal.h"

#include <cstring>

#include "core/base.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/syslib.h"
#include "core/timer.h"
#include "core/window.h"
#include "zarvo.h"

int32_t g_padKeyMap[PAD_MAX][PAD_KEY_BITS][PAD_KEYS_PER_BIT];
int g_padKeyMapFilled = 0;

namespace {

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

}  // namespace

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
    for (int b = 0; b < PAD_KEY_BITS; ++b) {
      for (int k = 0; k < PAD_KEYS_PER_BIT; ++k) {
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
  for (int b = 0; b < PAD_KEY_BITS; ++b) {
    if (!(bits & (1u << b))) continue;
    g_padKeyMap[pad][b][0] = key1;
    g_padKeyMap[pad][b][1] = key2;
    g_padKeyMap[pad][b][2] = key3;
    g_padKeyMap[pad][b][3] = key4;
  }
  ReleaseApiLock();
  return 0;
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
