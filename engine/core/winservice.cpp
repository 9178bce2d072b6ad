// Window services: title, always-run, clipboard text, cursor, mouse position,
// desktop composition, and the dormant window extras.
#include "core/winservice.h"

#include <cstring>

#include "core/base.h"
#include "core/memory.h"
#include "core/syslib.h"
#include "core/window.h"
#include "core/services.h"
#include "core/winstate.h"
#include "zarvo.h"

int SetWindowTitle(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > WINDOW_TEXT_MAX - 1) n = WINDOW_TEXT_MAX - 1;
  std::memcpy(g_winSettings.title, text, n);
  g_winSettings.title[n] = 0;
  CutOnCharBoundary(g_winSettings.title, n);
  if (g_win.mainWindow) SetWindowTextA(g_win.mainWindow, g_winSettings.title);
  return 0;
}

int SetAlwaysRun(int flag) {
  g_winSettings.alwaysRun = flag;
  return 0;
}

HWND GetDisplayWindow() { return g_win.mainWindow; }

int GetClipboardText(char* buffer, int bufferSize) {
  if (buffer && bufferSize < 1) return -1;
  if (!OpenClipboard(g_win.mainWindow)) return -1;
  int result = -1;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
      size_t size = GlobalSize(data);
      if (!buffer) {
        result = static_cast<int>(size + 1);
      } else if (const char* text = static_cast<const char*>(GlobalLock(data))) {
        size_t n = 0;
        while (n < size && text[n]) ++n;
        if (n > static_cast<size_t>(bufferSize - 1)) n = static_cast<size_t>(bufferSize - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
        CutOnCharBoundary(buffer, n);
        GlobalUnlock(data);
        result = 0;
      }
    }
  }
  CloseClipboard();
  return result;
}

int SetClipboardText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, n + 1);
  if (!block) return 0;
  std::memcpy(GlobalLock(block), text, n + 1);
  GlobalUnlock(block);
  if (!OpenClipboard(g_win.mainWindow)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
  return 0;
}

int SetCursorShown(int flag) {
  if (flag != -1) g_win.cursorVisibleSetting = flag;
  int shown = g_win.cursorVisibleSetting == 1 ? 1 : 0;
  if (flag != -1 && shown == g_win.cursorShown) return 0;
  if (shown) {
    while (ShowCursor(1) < 0) {
    }
  } else {
    while (ShowCursor(0) >= 0) {
    }
  }
  PostMessageA(g_win.mainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(g_win.mainWindow), 0);
  g_win.cursorShown = shown;
  return 0;
}

int GetMouseInWindow(int* x, int* y) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  int mx = p.x, my = p.y;
  if (g_winSettings.windowMode) {
    double sx, sy;
    GetWindowScale(&sx, &sy);
    mx = DoubleToInt((p.x - g_win.clientRect.left) / sx);
    my = DoubleToInt((p.y - g_win.clientRect.top) / sy);
  }
  if (x) *x = mx;
  if (y) *y = my;
  return 0;
}

int EnableDesktopComposition(int flag) {
  int off = flag ? 0 : 1;
  if (g_win.compositionOff == off) return 0;
  if (IsSysLibLoaded(SYSLIB_DWMAPI)) DwmEnableComposition(static_cast<UINT>(flag));
  g_win.compositionOff = off;
  return 0;
}

int UpdateFullScreenCursor() {
  if (g_winSettings.windowMode) return 0;
  int x, y;
  GetMouseInWindow(&x, &y);
  if (Services().graphics.GetHardwareMode()) {
    if (y > 60) SetCursorShown(g_win.cursorVisibleSetting);
  } else {
    const DisplayService& d = Services().display;
    d.SetD3D9DialogMode(d.GetD3D9DialogMode());
    SetCursorShown(g_win.cursorVisibleSetting);
  }
  return 0;
}

// ---- dormant extras ----
int GetToolBarHeight() { return g_win.extras.toolBarShown ? g_win.extras.toolBarHeight : 0; }

int GetDroppedFileCount() { return g_win.extras.droppedFileCount; }

int GetDroppedFileName(int index, char* out, int size) {
  const WindowExtras& e = g_win.extras;
  if (index < 0 || index >= e.droppedFileCount || !e.droppedFiles[index]) return -1;
  if (!out) return static_cast<int>(std::strlen(e.droppedFiles[index])) + 1;
  if (size < 1) return -1;
  StrCopyN(out, e.droppedFiles[index], size - 1);
  out[size - 1] = 0;
  return 0;
}

int FreeDroppedFiles() {
  WindowExtras& e = g_win.extras;
  for (int i = 0; i < e.droppedFileCount && i < DROPPED_FILE_MAX; ++i) {
    if (e.droppedFiles[i]) TrackedFree(e.droppedFiles[i]);
    e.droppedFiles[i] = nullptr;
  }
  e.droppedFileCount = 0;
  return 0;
}

int GetSelectedMenuItemCount() { return g_win.extras.menu ? g_win.extras.selectedCount : 0; }

int UpdateLayeredWindowOutput() {
  if (!g_win.extras.layeredOutput) return -1;
  return 0;
}
