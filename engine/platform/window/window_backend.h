// Inside of the window stand-in: the window record and the backend interface
// that the SDL and headless backends implement.
#pragma once
#include <string>

#include "platform/window/window.h"

struct WindowObject {
  std::string className;
  WNDPROC proc = nullptr;
  std::string title;  // code page 932
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT windowRect = {0, 0, 0, 0};  // screen coordinates, frame included
  int clientWidth = 0;
  int clientHeight = 0;
  bool visible = false;
  bool minimized = false;
  bool needsPaint = false;
  RECT invalid = {0, 0, 0, 0};  // client coordinates, valid while needsPaint
  bool alive = true;
  bool topLevel = true;
  void* native = nullptr;  // backend data
  int lockFd = -1;         // instance lock (SDL backend)
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const char* Name() const = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual void DesktopSize(int* width, int* height) = 0;
  virtual int DesktopColorBits() = 0;
  virtual bool CreateNative(WindowObject* w) = 0;
  virtual void DestroyNative(WindowObject* w) = 0;
  // Makes the native window follow the record's style, position and client
  // size. A window manager that grants another client size changes
  // clientWidth/clientHeight of the record.
  virtual void ApplyGeometry(WindowObject* w) = 0;
  // The native window's drawable in pixels.
  virtual void OutputSize(WindowObject* w, int* width, int* height) = 0;
  // The usable area of the display the window is on (w NULL: the primary one).
  virtual RECT WorkArea(WindowObject* w) = 0;
  virtual void Show(WindowObject* w, int command) = 0;
  virtual void Raise(WindowObject* w) = 0;
  virtual void SetTitle(WindowObject* w) = 0;
  // Turns pending native events into messages (main thread).
  virtual void PumpEvents() = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual bool GetCursorPos(POINT* point) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual bool HasClipboardText() = 0;
  virtual std::string GetClipboardText() = 0;  // code page 932
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void SetScreenSaverAllowed(bool allowed) = 0;
  virtual void SetImeEnabled(WindowObject* w, bool enabled) = 0;
  virtual bool UsesInstanceLock() const = 0;
};

WindowBackend* CreateSdlWindowBackend();
WindowBackend* CreateHeadlessWindowBackend();

// Services of the common layer for the backends.
WindowObject* FirstLiveWindow();
bool IsLiveWindow(HWND w);
// Client size or position changed by the window manager: the record is
// updated and WM_SIZE / WM_MOVE are posted.
void NotifyClientMoved(WindowObject* w, int clientX, int clientY);
void NotifyClientResized(WindowObject* w, int clientWidth, int clientHeight);
void NotifyMinimized(WindowObject* w, bool minimized);
// Frame insets of a style: left, top, right, bottom (all >= 0).
RECT FrameInsets(DWORD style, DWORD exStyle);
bool IsFullScreenStyle(DWORD style, DWORD exStyle);
// IME composition kept for ImmGetCompositionStringA.
void SetImeComposition(const std::string& composition, int cursorChars);
void SetImeResult(const std::string& result);
bool IsImeEnabledFor(WindowObject* w);
