// The window stand-in's common layer: the backend, window classes and windows,
// their geometry, painting, activation, cursor and desktop facts. Its services
// sit beside it: the message queue and timers (window_messages.cpp), clipboard
// and global blocks (window_clipboard.cpp), IME (window_ime.cpp) and the
// single-instance lock (window_instance_lock.cpp).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/window_internal.h"

namespace {

InstanceToken* ModuleToken() {
  static char token;
  return reinterpret_cast<InstanceToken*>(&token);
}

WindowObject g_foreignWindow;  // what FindWindowA returns for another program's window

bool EqualNoCase(const std::string& a, const char* b) {
  if (!b) return false;
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

WindowClassRecord* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : WindowSystem().classes)
    if (EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

void ClientOrigin(const WindowObject* w, int* x, int* y) {
  RECT in = FrameInsets(w->style, w->exStyle);
  *x = w->windowRect.left + in.left;
  *y = w->windowRect.top + in.top;
}

void FixWindowRectFromClient(WindowObject* w) {
  RECT in = FrameInsets(w->style, w->exStyle);
  w->windowRect.right = w->windowRect.left + in.left + w->clientWidth + in.right;
  w->windowRect.bottom = w->windowRect.top + in.top + w->clientHeight + in.bottom;
}

void SetClientFromWindowRect(WindowObject* w) {
  RECT in = FrameInsets(w->style, w->exStyle);
  w->clientWidth = std::max(0, static_cast<int>(w->windowRect.right - w->windowRect.left - in.left - in.right));
  w->clientHeight = std::max(0, static_cast<int>(w->windowRect.bottom - w->windowRect.top - in.top - in.bottom));
}

void UnionInvalid(WindowObject* w, const RECT& r) {
  RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, w->clientWidth),
            std::min<LONG>(r.bottom, w->clientHeight)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  if (!w->needsPaint) {
    w->invalid = c;
    w->needsPaint = true;
    return;
  }
  w->invalid.left = std::min(w->invalid.left, c.left);
  w->invalid.top = std::min(w->invalid.top, c.top);
  w->invalid.right = std::max(w->invalid.right, c.right);
  w->invalid.bottom = std::max(w->invalid.bottom, c.bottom);
}

// Applies a new window rectangle (and the current style) and reports what changed.
void Reshape(WindowObject* w, const RECT& rect, bool send) {
  int oldX, oldY;
  ClientOrigin(w, &oldX, &oldY);
  int oldW = w->clientWidth, oldH = w->clientHeight;
  w->windowRect = rect;
  SetClientFromWindowRect(w);
  CurrentWindowBackend()->ApplyGeometry(w);
  FixWindowRectFromClient(w);
  int x, y;
  ClientOrigin(w, &x, &y);
  bool moved = x != oldX || y != oldY;
  bool resized = w->clientWidth != oldW || w->clientHeight != oldH;
  if (resized) InvalidateWholeClient(w);
  if (!send) return;
  if (moved) SendMessageA(w, WM_MOVE, 0, MAKELPARAM(x, y));
  if (resized && FindWindowObject(w))
    SendMessageA(w, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                 MAKELPARAM(w->clientWidth, w->clientHeight));
}

void DestroyAllWindows() {
  WindowSystemState& s = WindowSystem();
  for (auto& w : s.windows) {
    if (!w->alive) continue;
    w->alive = false;
    ReleaseInstanceLock(w.get());
    if (s.backend) s.backend->DestroyNative(w.get());
  }
  for (auto& w : s.windows) s.graveyard.push_back(std::move(w));
  s.windows.clear();
}

}  // namespace

WindowSystemState& WindowSystem() {
  static WindowSystemState s;
  return s;
}

WindowBackend* CurrentWindowBackend() {
  WindowSystemState& s = WindowSystem();
  if (!s.backend) {
    const char* v = std::getenv("ZARVO_VIDEO");
    SelectWindowBackend(v && *v ? v : "sdl");
  }
  return s.backend.get();
}

WindowObject* FindWindowObject(HWND w) {
  if (!w) return nullptr;
  for (auto& p : WindowSystem().windows)
    if (p.get() == w && p->alive) return p.get();
  return nullptr;
}

LRESULT CallWindowProcOf(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->alive || !w->proc) return 0;
  return w->proc(w, message, wParam, lParam);
}

bool IsMainQueueThread() {
  WindowSystemState& s = WindowSystem();
  DWORD tid = GetCurrentThreadId();
  if (s.ownerThread == 0) s.ownerThread = tid;
  return s.ownerThread == tid;
}

void InvalidateWholeClient(WindowObject* w) {
  w->needsPaint = w->clientWidth > 0 && w->clientHeight > 0;
  w->invalid = {0, 0, w->clientWidth, w->clientHeight};
}

// ---- services for the backends ----
WindowObject* FirstLiveWindow() {
  for (auto& p : WindowSystem().windows)
    if (p->alive) return p.get();
  return nullptr;
}

bool IsLiveWindow(HWND w) { return FindWindowObject(w) != nullptr; }

HWND GetFirstLiveWindow() { return FirstLiveWindow(); }

RECT FrameInsets(DWORD style, DWORD exStyle) {
  RECT r = {0, 0, 0, 0};
  if (IsFullScreenStyle(style, exStyle)) return r;
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if (style & WS_DLGFRAME)
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  int caption = (style & WS_CAPTION) == WS_CAPTION ? 22 : 0;
  int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
  r.left = r.right = r.bottom = frame + edge;
  r.top = frame + caption + edge;
  return r;
}

bool IsFullScreenStyle(DWORD style, DWORD exStyle) {
  return (style & WS_POPUP) && (style & WS_CAPTION) == 0 && (exStyle & WS_EX_TOPMOST);
}

void NotifyClientMoved(WindowObject* w, int clientX, int clientY) {
  if (!FindWindowObject(w)) return;
  int x, y;
  ClientOrigin(w, &x, &y);
  if (x == clientX && y == clientY) return;
  w->windowRect.left += clientX - x;
  w->windowRect.right += clientX - x;
  w->windowRect.top += clientY - y;
  w->windowRect.bottom += clientY - y;
  PostMessageA(w, WM_MOVE, 0, MAKELPARAM(clientX, clientY));
}

void NotifyClientResized(WindowObject* w, int clientWidth, int clientHeight) {
  if (!FindWindowObject(w)) return;
  if (w->clientWidth == clientWidth && w->clientHeight == clientHeight) return;
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  FixWindowRectFromClient(w);
  InvalidateWholeClient(w);
  PostMessageA(w, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
}

void NotifyMinimized(WindowObject* w, bool minimized) {
  if (!FindWindowObject(w) || w->minimized == minimized) return;
  w->minimized = minimized;
  if (!minimized) InvalidateWholeClient(w);
  PostMessageA(w, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
               minimized ? 0 : MAKELPARAM(w->clientWidth, w->clientHeight));
}

// ---- backend ----
int SelectWindowBackend(const char* name) {
  WindowSystemState& s = WindowSystem();
  ShutdownWindowSystem();
  std::unique_ptr<WindowBackend> b;
  if (name && std::strcmp(name, "headless") == 0) {
    b.reset(CreateHeadlessWindowBackend());
    b->Start();
  } else {
    // Without a display the backend stays unstarted: no window can be made,
    // so a program's start ends; only "headless" runs without one.
    b.reset(CreateSdlWindowBackend());
    b->Start();
  }
  s.backend = std::move(b);
  return 0;
}

const char* GetWindowBackendName() { return CurrentWindowBackend()->Name(); }

void ShutdownWindowSystem() {
  WindowSystemState& s = WindowSystem();
  DestroyAllWindows();
  s.classes.clear();
  ResetMessageQueue();
  ResetClipboard();
  s.active = nullptr;
  s.cursorCount = 0;
  ResetIme();
  s.ownerThread = 0;
  if (s.backend) {
    s.backend->Stop();
    s.backend.reset();
  }
}

int GetDesktopColorBits() { return CurrentWindowBackend()->DesktopColorBits(); }

void SetHeadlessDesktop(int width, int height, int colorBits) {
  WindowSystemState& s = WindowSystem();
  s.headlessDesktopW = width;
  s.headlessDesktopH = height;
  s.headlessBits = colorBits;
}

void HeadlessDesktop(int* w, int* h, int* bits);  // headless backend reads these
void HeadlessDesktop(int* w, int* h, int* bits) {
  WindowSystemState& s = WindowSystem();
  if (w) *w = s.headlessDesktopW;
  if (h) *h = s.headlessDesktopH;
  if (bits) *bits = s.headlessBits;
}

// ---- instance, classes, windows ----
HINSTANCE GetModuleHandleA(const char*) { return ModuleToken(); }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || !*wc->lpszClassName) return 0;
  CurrentWindowBackend();
  if (FindClass(wc->lpszClassName)) return 0;
  WindowClassRecord c;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  c.wc.lpszClassName = nullptr;
  WindowSystem().classes.push_back(c);
  return static_cast<ATOM>(0xC000 + WindowSystem().classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  WindowSystemState& s = WindowSystem();
  for (size_t i = 0; i < s.classes.size(); ++i) {
    if (!EqualNoCase(s.classes[i].name, className)) continue;
    for (auto& w : s.windows)
      if (w->alive && EqualNoCase(w->className, className)) return 0;  // still in use
    s.classes.erase(s.classes.begin() + static_cast<long>(i));
    return 1;
  }
  return 0;
}

HICON LoadIconA(HINSTANCE, const char* name) { return const_cast<char*>(name ? name : "icon"); }
HCURSOR LoadCursorA(HINSTANCE, const char* name) { return const_cast<char*>(name ? name : "cursor"); }

void* GetStockObject(int index) {
  static char objects[16];
  if (index < 0 || index >= 16) return nullptr;
  return &objects[index];
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, void*) {
  WindowBackend* be = CurrentWindowBackend();
  WindowClassRecord* c = FindClass(className);
  if (!c) return nullptr;
  IsMainQueueThread();
  auto w = std::make_unique<WindowObject>();
  w->className = c->name;
  w->proc = c->wc.lpfnWndProc;
  w->title = title ? title : "";
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->topLevel = parent == nullptr;
  w->windowRect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  SetClientFromWindowRect(w.get());
  if (!be->CreateNative(w.get())) return nullptr;
  FixWindowRectFromClient(w.get());
  if (w->topLevel && be->UsesInstanceLock()) TakeInstanceLock(w.get());
  WindowObject* raw = w.get();
  WindowSystem().windows.push_back(std::move(w));
  if (CallWindowProcOf(raw, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(raw);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(raw, SW_SHOW);
  return raw;
}

BOOL DestroyWindow(HWND window) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  WindowSystemState& s = WindowSystem();
  if (s.active == w) s.active = nullptr;
  CallWindowProcOf(w, WM_DESTROY, 0, 0);
  w->alive = false;
  ReleaseInstanceLock(w);
  CurrentWindowBackend()->DestroyNative(w);
  DropWindowMessages(w);
  for (size_t i = 0; i < s.windows.size(); ++i) {
    if (s.windows[i].get() == w) {
      s.graveyard.push_back(std::move(s.windows[i]));
      s.windows.erase(s.windows.begin() + static_cast<long>(i));
      break;
    }
  }
  return 1;
}

BOOL IsWindow(HWND window) { return FindWindowObject(window) != nullptr; }

HWND FindWindowA(const char* className, const char* title) {
  WindowBackend* be = CurrentWindowBackend();
  for (auto& w : WindowSystem().windows) {
    if (!w->alive || !w->topLevel) continue;
    if (className && !EqualNoCase(w->className, className)) continue;
    if (title && w->title != title) continue;
    return w.get();
  }
  if (className && be->UsesInstanceLock() && InstanceLockHeldElsewhere(className)) return &g_foreignWindow;
  return nullptr;
}

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  BOOL wasVisible = w->visible;
  WindowSystemState& s = WindowSystem();
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      CurrentWindowBackend()->Show(w, command);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      CurrentWindowBackend()->Show(w, command);
      if (!w->minimized) {
        w->minimized = true;
        SendMessageA(w, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    default:
      w->visible = true;
      CurrentWindowBackend()->Show(w, command);
      if (w->minimized) {
        w->minimized = false;
        SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
      }
      if (!wasVisible) InvalidateWholeClient(w);
      if (!wasVisible && w->topLevel && s.active == nullptr) {
        s.active = w;
        SendMessageA(w, WM_ACTIVATEAPP, 1, 0);
        SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
      }
      break;
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (w->needsPaint && w->visible) SendMessageA(w, WM_PAINT, 0, 0);
  return 1;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  DWORD old;
  if (index == GWL_STYLE) {
    old = w->style | (w->visible ? WS_VISIBLE : 0);
    w->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
    if ((static_cast<DWORD>(value) & WS_VISIBLE) && !w->visible) {
      w->visible = true;
      CurrentWindowBackend()->Show(w, SW_SHOW);
      InvalidateWholeClient(w);
    }
  } else if (index == GWL_EXSTYLE) {
    old = w->exStyle;
    w->exStyle = static_cast<DWORD>(value);
  } else {
    return 0;
  }
  // The frame follows the style only at the next SetWindowPos, as on the real system;
  // keep the client size until then.
  FixWindowRectFromClient(w);
  return static_cast<LONG>(old);
}

LONG GetWindowLongA(HWND window, int index) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0));
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  RECT r = w->windowRect;
  if (!(flags & SWP_NOMOVE)) {
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  Reshape(w, r, true);
  if (!FindWindowObject(w)) return 1;
  if (flags & SWP_SHOWWINDOW) ShowWindow(w, SW_SHOW);
  if (!(flags & SWP_NOZORDER) && insertAfter != HWND_BOTTOM && w->visible) CurrentWindowBackend()->Raise(w);
  return 1;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  Reshape(w, RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)}, true);
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* out) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !out) return 0;
  *out = w->windowRect;
  return 1;
}

BOOL GetClientRect(HWND window, RECT* out) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !out) return 0;
  *out = {0, 0, w->clientWidth, w->clientHeight};
  return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !point) return 0;
  int x, y;
  ClientOrigin(w, &x, &y);
  point->x += x;
  point->y += y;
  return 1;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return 0;
  RECT in = FrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return 1;
}

BOOL SetWindowTextA(HWND window, const char* text) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  w->title = text ? text : "";
  CurrentWindowBackend()->SetTitle(w);
  return 1;
}

int GetWindowTextA(HWND window, char* out, int size) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !out || size <= 0) return 0;
  size_t n = std::min(w->title.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, w->title.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

BOOL BringWindowToTop(HWND window) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (w->visible) CurrentWindowBackend()->Raise(w);
  return 1;
}

HWND SetActiveWindow(HWND window) {
  HWND previous = WindowSystem().active;
  if (WindowObject* w = FindWindowObject(window); w && w->visible && w == previous) CurrentWindowBackend()->Raise(w);
  return previous;
}

HWND GetActiveWindow() { return WindowSystem().active; }
HWND GetForegroundWindow() { return WindowSystem().active; }

BOOL SetForegroundWindow(HWND window) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (w->visible) CurrentWindowBackend()->Raise(w);
  return 1;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  if (processId) *processId = static_cast<DWORD>(getpid());
  return FindWindowObject(window) ? WindowSystem().ownerThread : 0;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return 1; }

int GetSystemMetrics(int index) {
  int w = 0, h = 0;
  CurrentWindowBackend()->DesktopSize(&w, &h);
  if (index == SM_CXSCREEN) return w;
  if (index == SM_CYSCREEN) return h;
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT) {
  WindowSystemState& s = WindowSystem();
  switch (action) {
    case SPI_SETSCREENSAVEACTIVE:
      CurrentWindowBackend()->SetScreenSaverAllowed(param != 0);
      return 1;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (!value) return 0;
      *static_cast<UINT*>(value) = s.foregroundLockTimeout;
      return 1;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      s.foregroundLockTimeout = static_cast<UINT>(reinterpret_cast<uintptr_t>(value));
      return 1;
    default:
      return 0;
  }
}

UINT GetOEMCP() { return 932; }

// ---- painting ----
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !paint) return nullptr;
  paint->hdc = reinterpret_cast<HDC>(w);
  paint->fErase = 0;
  paint->rcPaint = w->needsPaint ? w->invalid : RECT{0, 0, 0, 0};
  w->needsPaint = false;
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) { return FindWindowObject(window) != nullptr; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  if (!rect)
    InvalidateWholeClient(w);
  else
    UnionInvalid(w, *rect);
  return 1;
}

BOOL ValidateRect(HWND window, const RECT*) {
  WindowObject* w = FindWindowObject(window);
  if (!w) return 0;
  w->needsPaint = false;
  return 1;
}

HDC GetDC(HWND window) {
  static char screen;
  if (!window) return &screen;
  return FindWindowObject(window) ? reinterpret_cast<HDC>(window) : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

int FillRect(HDC dc, const RECT* rect, HBRUSH) { return dc && rect ? 1 : 0; }
// ---- cursor ----
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = WindowSystem().cursor;
  WindowSystem().cursor = cursor;
  return old;
}

int ShowCursor(BOOL show) {
  WindowSystemState& s = WindowSystem();
  bool before = s.cursorCount >= 0;
  s.cursorCount += show ? 1 : -1;
  bool after = s.cursorCount >= 0;
  if (before != after) CurrentWindowBackend()->SetCursorVisible(after);
  return s.cursorCount;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return 0;
  return CurrentWindowBackend()->GetCursorPos(point) ? 1 : 0;
}

BOOL SetCursorPos(int x, int y) {
  CurrentWindowBackend()->SetCursorPos(x, y);
  return 1;
}

// ---- desktop composition ----
LONG DwmEnableComposition(UINT) { return 0; }

// ---- stand-in extras ----
void SetApplicationActive(HWND window, BOOL active) {
  WindowSystemState& s = WindowSystem();
  WindowObject* w = FindWindowObject(window);
  if (!w) return;
  if (active) {
    if (s.active == w) return;
    s.active = w;
    SendSystemMessage(w, WM_ACTIVATEAPP, 1, 0);
    SendSystemMessage(w, WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    if (s.active != w) return;
    s.active = nullptr;
    SendSystemMessage(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w->minimized ? 1 : 0), 0);
    SendSystemMessage(w, WM_ACTIVATEAPP, 0, 0);
  }
}

RECT FitClientIntoOutput(int clientWidth, int clientHeight, int outputWidth, int outputHeight, BOOL fullScreen) {
  if (outputWidth <= 0 || outputHeight <= 0) return RECT{0, 0, 0, 0};
  if (clientWidth <= 0 || clientHeight <= 0 || (clientWidth == outputWidth && clientHeight == outputHeight))
    return RECT{0, 0, outputWidth, outputHeight};
  int64_t pw = clientWidth, ph = clientHeight;
  if (fullScreen || clientWidth > outputWidth || clientHeight > outputHeight) {
    pw = outputWidth;
    ph = static_cast<int64_t>(outputWidth) * clientHeight / clientWidth;
    if (ph > outputHeight) {
      ph = outputHeight;
      pw = static_cast<int64_t>(outputHeight) * clientWidth / clientHeight;
    }
  }
  const LONG left = static_cast<LONG>((outputWidth - pw) / 2), top = static_cast<LONG>((outputHeight - ph) / 2);
  return RECT{left, top, left + static_cast<LONG>(pw), top + static_cast<LONG>(ph)};
}

BOOL GetWindowOutputSize(HWND window, int* width, int* height) {
  WindowObject* w = FindWindowObject(window);
  if (!w || !width || !height) return 0;
  *width = *height = 0;
  CurrentWindowBackend()->OutputSize(w, width, height);
  if (*width <= 0 || *height <= 0) {
    *width = w->clientWidth;
    *height = w->clientHeight;
  }
  return 1;
}

BOOL GetWindowPresentRect(HWND window, RECT* out) {
  WindowObject* w = FindWindowObject(window);
  int ow = 0, oh = 0;
  if (!out || !GetWindowOutputSize(window, &ow, &oh)) return 0;
  *out = FitClientIntoOutput(w->clientWidth, w->clientHeight, ow, oh, IsFullScreenStyle(w->style, w->exStyle));
  return 1;
}

BOOL GetDisplayWorkArea(HWND window, RECT* out) {
  if (!out) return 0;
  WindowObject* w = FindWindowObject(window);
  if (window && !w) return 0;
  *out = CurrentWindowBackend()->WorkArea(w);
  return 1;
}

BOOL IsWindowFullScreen(HWND window) {
  WindowObject* w = FindWindowObject(window);
  return w && IsFullScreenStyle(w->style, w->exStyle);
}

void* GetNativeWindow(HWND window) {
  WindowObject* w = FindWindowObject(window);
  return w ? w->native : nullptr;
}
