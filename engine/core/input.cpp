// Keyboard and pad input: start, end, device reacquisition and inspection. The
// keyboard, the pads with their key map, and vibration have sources of their own.
#include "core/input_internal.h"
#include "core/input_hooks.h"

#include <cstring>

#include "core/base.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"

InputDeviceState g_in;

int g_noDirectInput = 0;
int g_noForceFeedback = 0;
int g_directInputKeyboardOnNewer = 0;
int g_windowsKeyboard = 0;
int g_applyVibrationCalls = 0;

namespace {

int g_initRunning = 0;
int g_reacquireCalls = 0;

void LogErrorCode(HRESULT hr) {
  char line[64];
  FormatStrN(line, sizeof line, "エラーコード 0x%x\n", static_cast<unsigned>(hr));
  WriteLog(line);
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

void SetUpMouse() {
  WriteLog("マウスデバイスの初期化... ");
  if (FAILED(g_in.directInput->CreateDevice(GUID_SysMouse, &g_in.mouse, nullptr)) || !g_in.mouse)
    FailMouse("マウスデバイスの取得に失敗しました");
  if (FAILED(g_in.mouse->SetDataFormat(&c_dfDIMouse2))) FailMouse("マウスデバイスのデータ形式の設定に失敗しました");
  if (FAILED(g_in.mouse->SetCooperativeLevel(GetMainWindow(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
    FailMouse("マウスデバイスの協調レベルの設定に失敗しました");
  WriteLog("初期化成功\n");
}

}  // namespace

bool EventSet(OsEvent* ev) { return ev && WaitOsEvent(ev, 0) == WAIT_OBJECT_0; }

int PumpOnce() { return PumpMessagesUnlocked(); }

bool PrepareQuery(int* result) {
  WaitWhileInactive();
  if (g_in.mode != 0) return true;
  *result = IsWindowClosing() ? 0 : InitInput();
  return false;
}

int PadIndexOf(int inputType) { return (inputType & ~PAD_INPUT_KEYBOARD) - 1; }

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
