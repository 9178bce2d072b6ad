// The keyboard: DirectInput's keyboard device or the Windows keyboard state,
// read into 256 key states.
#include "core/input_internal.h"

#include <cstring>

#include "core/lock.h"
#include "core/log.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "zarvo.h"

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

int g_refreshing = 0;

[[noreturn]] void FailKeyboard(const char* text) {
  if (g_in.keyboard) g_in.keyboard->Release();
  g_in.keyboard = nullptr;
  ExitOnFatalError(text);
}

int DoRefreshKeyboard(int pump) {
  bool windowsKeyboard = g_in.mode == -1 || g_windowsKeyboard || !g_in.keyboard ||
                         (IsVistaOrLater() && !g_directInputKeyboardOnNewer);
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

}  // namespace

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

int RefreshKeyboardState(int pump) {
  if (g_refreshing) return 0;
  g_refreshing = 1;
  int result = DoRefreshKeyboard(pump);
  g_refreshing = 0;
  return result;
}
