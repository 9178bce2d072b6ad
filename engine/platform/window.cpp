// The window stand-in's common layer: classes, windows, the message queue,
// paint and timer messages, activation, cursor count, clipboard blocks.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/window_backend.h"

namespace {

struct ClassRecord {
  std::string name;
  WNDCLASSEXA wc;
};

struct TimerRecord {
  HWND window;
  uintptr_t id;
  UINT period;
  DWORD due;
  TIMERPROC proc;
};

struct ScheduledMessage {
  DWORD due;
  MSG msg;
  bool sent;
};

struct GlobalBlock {
  size_t size;
  unsigned char data[1];
};

struct State {
  std::unique_ptr<WindowBackend> backend;
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::vector<std::unique_ptr<WindowObject>> graveyard;  // dead records stay addressable
  std::deque<MSG> sent;
  std::vector<TimerRecord> timers;
  std::vector<ScheduledMessage> scheduled;
  uintptr_t nextTimerId = 1;
  bool quitPending = false;
  int quitCode = 0;
  HWND active = nullptr;
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  bool clipboardOpen = false;
  HGLOBAL clipboardData = nullptr;  // the block handed out by GetClipboardData
  bool imeEnabled = true;
  std::string imeComposition;
  int imeCursor = 0;
  std::string imeResult;
  bool imeOpen = false;
  UINT foregroundLockTimeout = 200000;
  DWORD ownerThread = 0;
  int headlessDesktopW = 1920, headlessDesktopH = 1080, headlessBits = 32;
};

State& S() {
  static State s;
  return s;
}

// Posted messages may come from any thread.
std::mutex g_postLock;
std::deque<MSG> g_posted;
std::mutex g_blockLock;
std::unordered_set<void*> g_blocks;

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

WindowBackend* Backend() {
  State& s = S();
  if (!s.backend) {
    const char* v = std::getenv("ZARVO_VIDEO");
    SelectWindowBackend(v && *v ? v : "sdl");
  }
  return s.backend.get();
}

WindowObject* Find(HWND w) {
  if (!w) return nullptr;
  for (auto& p : S().windows)
    if (p.get() == w && p->alive) return p.get();
  return nullptr;
}

ClassRecord* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : S().classes)
    if (EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

DWORD Now() { return timeGetTime(); }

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

void InvalidateWhole(WindowObject* w) {
  w->needsPaint = w->clientWidth > 0 && w->clientHeight > 0;
  w->invalid = {0, 0, w->clientWidth, w->clientHeight};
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

LRESULT CallProc(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->alive || !w->proc) return 0;
  return w->proc(w, message, wParam, lParam);
}

// Applies a new window rectangle (and the current style) and reports what changed.
void Reshape(WindowObject* w, const RECT& rect, bool send) {
  int oldX, oldY;
  ClientOrigin(w, &oldX, &oldY);
  int oldW = w->clientWidth, oldH = w->clientHeight;
  w->windowRect = rect;
  SetClientFromWindowRect(w);
  Backend()->ApplyGeometry(w);
  FixWindowRectFromClient(w);
  int x, y;
  ClientOrigin(w, &x, &y);
  bool moved = x != oldX || y != oldY;
  bool resized = w->clientWidth != oldW || w->clientHeight != oldH;
  if (resized) InvalidateWhole(w);
  if (!send) return;
  if (moved) SendMessageA(w, WM_MOVE, 0, MAKELPARAM(x, y));
  if (resized && Find(w))
    SendMessageA(w, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                 MAKELPARAM(w->clientWidth, w->clientHeight));
}

bool FilterMatches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (first != 0 || last != 0) {
    if (m.message < first || m.message > last) return false;
  }
  if (!filter) return true;
  if (filter == HWND_THREAD_MESSAGES) return m.hwnd == nullptr;
  return m.hwnd == filter;
}

void FillMsg(MSG* out, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  out->hwnd = w;
  out->message = message;
  out->wParam = wParam;
  out->lParam = lParam;
  out->time = Now();
  POINT p = {0, 0};
  if (S().backend) S().backend->GetCursorPos(&p);
  out->pt = p;
}

void DeliverScheduled() {
  State& s = S();
  if (s.scheduled.empty()) return;
  DWORD now = Now();
  std::vector<ScheduledMessage> due;
  for (size_t i = 0; i < s.scheduled.size();) {
    if (static_cast<int32_t>(now - s.scheduled[i].due) >= 0) {
      due.push_back(s.scheduled[i]);
      s.scheduled.erase(s.scheduled.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (auto& d : due) {
    if (d.sent) {
      s.sent.push_back(d.msg);
    } else {
      std::lock_guard<std::mutex> g(g_postLock);
      g_posted.push_back(d.msg);
    }
  }
}

void DeliverSent() {
  State& s = S();
  while (!s.sent.empty()) {
    MSG m = s.sent.front();
    s.sent.pop_front();
    if (WindowObject* w = Find(m.hwnd)) CallProc(w, m.message, m.wParam, m.lParam);
  }
}

GlobalBlock* Block(HGLOBAL h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(g_blockLock);
  return g_blocks.count(h) ? static_cast<GlobalBlock*>(h) : nullptr;
}

std::string BlockText(GlobalBlock* b) {
  size_t n = 0;
  while (n < b->size && b->data[n]) ++n;
  return std::string(reinterpret_cast<const char*>(b->data), n);
}

void DropClipboardBlock() {
  State& s = S();
  if (s.clipboardData) {
    GlobalFree(s.clipboardData);
    s.clipboardData = nullptr;
  }
}

uint64_t Fnv1a(const char* text) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);  // class names ignore case
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

int OpenLockFile(const char* className) {
  char path[512];
  if (!GetInstanceLockPath(className, path, sizeof path)) return -1;
  return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void TakeInstanceLock(WindowObject* w) {
  int fd = OpenLockFile(w->className.c_str());
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  w->lockFd = fd;
}

void ReleaseInstanceLock(WindowObject* w) {
  if (w->lockFd < 0) return;
  flock(w->lockFd, LOCK_UN);
  close(w->lockFd);
  w->lockFd = -1;
}

bool InstanceLockHeldElsewhere(const char* className) {
  int fd = OpenLockFile(className);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) flock(fd, LOCK_UN);
  close(fd);
  return held;
}

bool IsMainQueueThread() {
  State& s = S();
  DWORD tid = GetCurrentThreadId();
  if (s.ownerThread == 0) s.ownerThread = tid;
  return s.ownerThread == tid;
}

void DestroyAllWindows() {
  State& s = S();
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

// ---- services for the backends ----
WindowObject* FirstLiveWindow() {
  for (auto& p : S().windows)
    if (p->alive) return p.get();
  return nullptr;
}

bool IsLiveWindow(HWND w) { return Find(w) != nullptr; }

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
  if (!Find(w)) return;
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
  if (!Find(w)) return;
  if (w->clientWidth == clientWidth && w->clientHeight == clientHeight) return;
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  FixWindowRectFromClient(w);
  InvalidateWhole(w);
  PostMessageA(w, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
}

void NotifyMinimized(WindowObject* w, bool minimized) {
  if (!Find(w) || w->minimized == minimized) return;
  w->minimized = minimized;
  if (!minimized) InvalidateWhole(w);
  PostMessageA(w, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
               minimized ? 0 : MAKELPARAM(w->clientWidth, w->clientHeight));
}

void SetImeComposition(const std::string& composition, int cursorChars) {
  // The cursor is kept in bytes of the code-page-932 text, as the IME reports it.
  size_t bytes = 0;
  for (int c = 0; c < cursorChars && bytes < composition.size(); c++) {
    const uint8_t b = static_cast<uint8_t>(composition[bytes]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    bytes += (lead && bytes + 1 < composition.size()) ? 2 : 1;
  }
  S().imeComposition = composition;
  S().imeCursor = static_cast<int>(bytes);
}

void SetImeResult(const std::string& result) { S().imeResult = result; }

bool IsImeEnabledFor(WindowObject*) { return S().imeEnabled; }

// ---- backend ----
int SelectWindowBackend(const char* name) {
  State& s = S();
  ShutdownWindowSystem();
  std::unique_ptr<WindowBackend> b;
  if (name && std::strcmp(name, "headless") == 0) {
    b.reset(CreateHeadlessWindowBackend());
  } else {
    b.reset(CreateSdlWindowBackend());
    if (!b->Start()) {
      std::fprintf(stderr, "zarvo: no display for the SDL window; running headless\n");
      b.reset(CreateHeadlessWindowBackend());
    } else {
      s.backend = std::move(b);
      return 0;
    }
  }
  b->Start();
  s.backend = std::move(b);
  return 0;
}

const char* GetWindowBackendName() { return Backend()->Name(); }

void ShutdownWindowSystem() {
  State& s = S();
  DestroyAllWindows();
  s.classes.clear();
  s.sent.clear();
  s.timers.clear();
  s.scheduled.clear();
  {
    std::lock_guard<std::mutex> g(g_postLock);
    g_posted.clear();
  }
  DropClipboardBlock();
  s.clipboardOpen = false;
  s.quitPending = false;
  s.active = nullptr;
  s.cursorCount = 0;
  s.imeEnabled = true;
  s.imeComposition.clear();
  s.imeResult.clear();
  s.imeCursor = 0;
  s.ownerThread = 0;
  if (s.backend) {
    s.backend->Stop();
    s.backend.reset();
  }
}

int GetDesktopColorBits() { return Backend()->DesktopColorBits(); }

void SetHeadlessDesktop(int width, int height, int colorBits) {
  State& s = S();
  s.headlessDesktopW = width;
  s.headlessDesktopH = height;
  s.headlessBits = colorBits;
}

void HeadlessDesktop(int* w, int* h, int* bits);  // headless backend reads these
void HeadlessDesktop(int* w, int* h, int* bits) {
  State& s = S();
  if (w) *w = s.headlessDesktopW;
  if (h) *h = s.headlessDesktopH;
  if (bits) *bits = s.headlessBits;
}

// ---- instance, classes, windows ----
HINSTANCE GetModuleHandleA(const char*) { return ModuleToken(); }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || !*wc->lpszClassName) return 0;
  Backend();
  if (FindClass(wc->lpszClassName)) return 0;
  ClassRecord c;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  c.wc.lpszClassName = nullptr;
  S().classes.push_back(c);
  return static_cast<ATOM>(0xC000 + S().classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  State& s = S();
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
  WindowBackend* be = Backend();
  ClassRecord* c = FindClass(className);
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
  S().windows.push_back(std::move(w));
  if (CallProc(raw, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(raw);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(raw, SW_SHOW);
  return raw;
}

BOOL DestroyWindow(HWND window) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  State& s = S();
  if (s.active == w) s.active = nullptr;
  CallProc(w, WM_DESTROY, 0, 0);
  w->alive = false;
  ReleaseInstanceLock(w);
  Backend()->DestroyNative(w);
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const TimerRecord& t) { return t.window == w; }),
                 s.timers.end());
  s.sent.erase(std::remove_if(s.sent.begin(), s.sent.end(), [w](const MSG& m) { return m.hwnd == w; }), s.sent.end());
  {
    std::lock_guard<std::mutex> g(g_postLock);
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [w](const MSG& m) { return m.hwnd == w; }),
                   g_posted.end());
  }
  for (size_t i = 0; i < s.windows.size(); ++i) {
    if (s.windows[i].get() == w) {
      s.graveyard.push_back(std::move(s.windows[i]));
      s.windows.erase(s.windows.begin() + static_cast<long>(i));
      break;
    }
  }
  return 1;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr; }

HWND FindWindowA(const char* className, const char* title) {
  WindowBackend* be = Backend();
  for (auto& w : S().windows) {
    if (!w->alive || !w->topLevel) continue;
    if (className && !EqualNoCase(w->className, className)) continue;
    if (title && w->title != title) continue;
    return w.get();
  }
  if (className && be->UsesInstanceLock() && InstanceLockHeldElsewhere(className)) return &g_foreignWindow;
  return nullptr;
}

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  BOOL wasVisible = w->visible;
  State& s = S();
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      Backend()->Show(w, command);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      Backend()->Show(w, command);
      if (!w->minimized) {
        w->minimized = true;
        SendMessageA(w, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    default:
      w->visible = true;
      Backend()->Show(w, command);
      if (w->minimized) {
        w->minimized = false;
        SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
      }
      if (!wasVisible) InvalidateWhole(w);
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
  WindowObject* w = Find(window);
  if (!w) return 0;
  if (w->needsPaint && w->visible) SendMessageA(w, WM_PAINT, 0, 0);
  return 1;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  DWORD old;
  if (index == GWL_STYLE) {
    old = w->style | (w->visible ? WS_VISIBLE : 0);
    w->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
    if ((static_cast<DWORD>(value) & WS_VISIBLE) && !w->visible) {
      w->visible = true;
      Backend()->Show(w, SW_SHOW);
      InvalidateWhole(w);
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
  WindowObject* w = Find(window);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0));
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowObject* w = Find(window);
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
  if (!Find(w)) return 1;
  if (flags & SWP_SHOWWINDOW) ShowWindow(w, SW_SHOW);
  if (!(flags & SWP_NOZORDER) && insertAfter != HWND_BOTTOM && w->visible) Backend()->Raise(w);
  return 1;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  Reshape(w, RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)}, true);
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* out) {
  WindowObject* w = Find(window);
  if (!w || !out) return 0;
  *out = w->windowRect;
  return 1;
}

BOOL GetClientRect(HWND window, RECT* out) {
  WindowObject* w = Find(window);
  if (!w || !out) return 0;
  *out = {0, 0, w->clientWidth, w->clientHeight};
  return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowObject* w = Find(window);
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
  WindowObject* w = Find(window);
  if (!w) return 0;
  w->title = text ? text : "";
  Backend()->SetTitle(w);
  return 1;
}

int GetWindowTextA(HWND window, char* out, int size) {
  WindowObject* w = Find(window);
  if (!w || !out || size <= 0) return 0;
  size_t n = std::min(w->title.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, w->title.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

BOOL BringWindowToTop(HWND window) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  if (w->visible) Backend()->Raise(w);
  return 1;
}

HWND SetActiveWindow(HWND window) {
  HWND previous = S().active;
  if (WindowObject* w = Find(window); w && w->visible && w == previous) Backend()->Raise(w);
  return previous;
}

HWND GetActiveWindow() { return S().active; }
HWND GetForegroundWindow() { return S().active; }

BOOL SetForegroundWindow(HWND window) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  if (w->visible) Backend()->Raise(w);
  return 1;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  if (processId) *processId = static_cast<DWORD>(getpid());
  return Find(window) ? S().ownerThread : 0;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return 1; }

int GetSystemMetrics(int index) {
  int w = 0, h = 0;
  Backend()->DesktopSize(&w, &h);
  if (index == SM_CXSCREEN) return w;
  if (index == SM_CYSCREEN) return h;
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT) {
  State& s = S();
  switch (action) {
    case SPI_SETSCREENSAVEACTIVE:
      Backend()->SetScreenSaverAllowed(param != 0);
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

LONG ChangeDisplaySettingsA(void*, DWORD) { return 0; }
UINT GetOEMCP() { return 932; }

// ---- messages ----
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return 0;
  WindowBackend* be = Backend();
  if (!IsMainQueueThread()) return 0;
  be->PumpEvents();
  DeliverScheduled();
  DeliverSent();
  State& s = S();
  {
    std::lock_guard<std::mutex> g(g_postLock);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if (!FilterMatches(*it, window, first, last)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) g_posted.erase(it);
      return 1;
    }
  }
  if (s.quitPending && (window == nullptr || window == HWND_THREAD_MESSAGES) &&
      ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
    FillMsg(msg, nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
    if (remove & PM_REMOVE) s.quitPending = false;
    return 1;
  }
  if (window != HWND_THREAD_MESSAGES && ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))) {
    for (auto& w : s.windows) {
      if (!w->alive || !w->needsPaint || !w->visible || w->minimized) continue;
      if (window && window != w.get()) continue;
      FillMsg(msg, w.get(), WM_PAINT, 0, 0);
      return 1;  // stays until the window is painted
    }
  }
  if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last)) {
    DWORD now = Now();
    for (auto& t : s.timers) {
      if (static_cast<int32_t>(now - t.due) < 0) continue;
      if (window == HWND_THREAD_MESSAGES ? t.window != nullptr : (window && window != t.window)) continue;
      FillMsg(msg, t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
      if (remove & PM_REMOVE) t.due = now + t.period;
      return 1;
    }
  }
  return 0;
}

BOOL TranslateMessage(const MSG* msg) {
  // The backends queue WM_CHAR themselves (typed text and the control keys).
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a timer that is still set may run its callback.
    bool live = false;
    for (auto& t : S().timers)
      if (t.window == msg->hwnd && t.id == msg->wParam) live = true;
    if (!live) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Now());
    return 0;
  }
  WindowObject* w = Find(msg->hwnd);
  if (!w) return 0;
  return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  m.pt = {0, 0};
  std::lock_guard<std::mutex> g(g_postLock);
  g_posted.push_back(m);
  return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProc(Find(window), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  S().quitPending = true;
  S().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) PostMessageA(window, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(window, SW_MINIMIZE);
      return 0;
    case WM_IME_COMPOSITION:
      // Without an IME-aware window procedure the result arrives as typed characters.
      if (lParam & GCS_RESULTSTR) {
        for (unsigned char c : S().imeResult) PostMessageA(window, WM_CHAR, c, 1);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- painting ----
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowObject* w = Find(window);
  if (!w || !paint) return nullptr;
  paint->hdc = reinterpret_cast<HDC>(w);
  paint->fErase = 0;
  paint->rcPaint = w->needsPaint ? w->invalid : RECT{0, 0, 0, 0};
  w->needsPaint = false;
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) { return Find(window) != nullptr; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  if (!rect)
    InvalidateWhole(w);
  else
    UnionInvalid(w, *rect);
  return 1;
}

BOOL ValidateRect(HWND window, const RECT*) {
  WindowObject* w = Find(window);
  if (!w) return 0;
  w->needsPaint = false;
  return 1;
}

HDC GetDC(HWND window) {
  static char screen;
  if (!window) return &screen;
  return Find(window) ? reinterpret_cast<HDC>(window) : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

int FillRect(HDC dc, const RECT* rect, HBRUSH) { return dc && rect ? 1 : 0; }

// ---- timers ----
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  State& s = S();
  if (window && !Find(window)) return 0;
  if (!window) id = s.nextTimerId++;
  UINT period = std::max<UINT>(elapseMs, 10);
  for (auto& t : s.timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = Now() + period;
      t.proc = proc;
      return id ? id : 1;
    }
  }
  s.timers.push_back(TimerRecord{window, id, period, Now() + period, proc});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, uintptr_t id) {
  State& s = S();
  for (size_t i = 0; i < s.timers.size(); ++i) {
    if (s.timers[i].window == window && s.timers[i].id == id) {
      s.timers.erase(s.timers.begin() + static_cast<long>(i));
      return 1;
    }
  }
  return 0;
}

// ---- cursor ----
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  return old;
}

int ShowCursor(BOOL show) {
  State& s = S();
  bool before = s.cursorCount >= 0;
  s.cursorCount += show ? 1 : -1;
  bool after = s.cursorCount >= 0;
  if (before != after) Backend()->SetCursorVisible(after);
  return s.cursorCount;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return 0;
  return Backend()->GetCursorPos(point) ? 1 : 0;
}

BOOL SetCursorPos(int x, int y) {
  Backend()->SetCursorPos(x, y);
  return 1;
}

// ---- clipboard and global memory ----
BOOL OpenClipboard(HWND) {
  State& s = S();
  Backend();
  if (s.clipboardOpen) return 0;
  s.clipboardOpen = true;
  return 1;
}

BOOL CloseClipboard() {
  State& s = S();
  if (!s.clipboardOpen) return 0;
  s.clipboardOpen = false;
  return 1;
}

BOOL EmptyClipboard() {
  State& s = S();
  if (!s.clipboardOpen) return 0;
  DropClipboardBlock();
  Backend()->SetClipboardText(std::string());
  return 1;
}

BOOL IsClipboardFormatAvailable(UINT format) { return format == CF_TEXT && Backend()->HasClipboardText(); }

HANDLE GetClipboardData(UINT format) {
  State& s = S();
  if (!s.clipboardOpen || format != CF_TEXT || !Backend()->HasClipboardText()) return nullptr;
  std::string text = Backend()->GetClipboardText();
  DropClipboardBlock();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  s.clipboardData = h;
  return h;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  State& s = S();
  GlobalBlock* b = Block(data);
  if (!s.clipboardOpen || format != CF_TEXT || !b) return nullptr;
  Backend()->SetClipboardText(BlockText(b));
  GlobalFree(data);  // the clipboard owns the block from here on
  return data;
}

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > (static_cast<size_t>(1) << 31)) return nullptr;
  size_t total = sizeof(GlobalBlock) + bytes;
  GlobalBlock* b = static_cast<GlobalBlock*>(std::malloc(total));
  if (!b) return nullptr;
  b->size = bytes;
  if (flags & GMEM_ZEROINIT) std::memset(b->data, 0, bytes ? bytes : 1);
  std::lock_guard<std::mutex> g(g_blockLock);
  g_blocks.insert(b);
  return b;
}

void* GlobalLock(HGLOBAL block) {
  GlobalBlock* b = Block(block);
  return b ? b->data : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block) { return Block(block) ? 1 : 0; }

size_t GlobalSize(HGLOBAL block) {
  GlobalBlock* b = Block(block);
  return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  {
    std::lock_guard<std::mutex> g(g_blockLock);
    if (!g_blocks.erase(block)) return block;
  }
  std::free(block);
  return nullptr;
}

// ---- IME ----
BOOL WINNLSEnableIME(HWND window, BOOL enable) {
  State& s = S();
  BOOL old = s.imeEnabled;
  s.imeEnabled = enable != 0;
  if (WindowObject* w = Find(window)) Backend()->SetImeEnabled(w, s.imeEnabled);
  if (!s.imeEnabled) {
    s.imeComposition.clear();
    s.imeCursor = 0;
  }
  return old;
}

HIMC ImmGetContext(HWND window) { return Find(window) ? reinterpret_cast<HIMC>(window) : nullptr; }
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? 1 : 0; }

LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size) {
  State& s = S();
  if (!context) return -1;
  const std::string* text = nullptr;
  if (index == GCS_COMPSTR) text = &s.imeComposition;
  if (index == GCS_RESULTSTR) text = &s.imeResult;
  if (index == GCS_CURSORPOS) return s.imeCursor;
  if (!text) return -1;
  if (!buffer || size == 0) return static_cast<LONG>(text->size());
  size_t n = std::min<size_t>(text->size(), size);
  std::memcpy(buffer, text->data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmGetOpenStatus(HIMC context) { return context && S().imeOpen; }

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  if (!context) return 0;
  S().imeOpen = open != 0;
  return 1;
}

LONG DwmEnableComposition(UINT) { return 0; }

// ---- stand-in extras ----
BOOL SendSystemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Find(window)) return 0;
  MSG m;
  FillMsg(&m, window, message, wParam, lParam);
  S().sent.push_back(m);
  return 1;
}

BOOL ScheduleMessage(DWORD delayMs, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL sent) {
  ScheduledMessage m;
  m.due = Now() + delayMs;
  FillMsg(&m.msg, window, message, wParam, lParam);
  m.sent = sent != 0;
  S().scheduled.push_back(m);
  return 1;
}

int GetQueuedMessageCount() {
  std::lock_guard<std::mutex> g(g_postLock);
  return static_cast<int>(g_posted.size());
}

void SetApplicationActive(HWND window, BOOL active) {
  State& s = S();
  WindowObject* w = Find(window);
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

BOOL GetWindowPresentRect(HWND window, RECT* out) {
  WindowObject* w = Find(window);
  if (!w || !out) return 0;
  if (!IsFullScreenStyle(w->style, w->exStyle) || w->clientWidth <= 0 || w->clientHeight <= 0) {
    *out = {0, 0, w->clientWidth, w->clientHeight};
    return 1;
  }
  int dw = 0, dh = 0;
  Backend()->DesktopSize(&dw, &dh);
  if (dw <= 0 || dh <= 0) {
    *out = {0, 0, w->clientWidth, w->clientHeight};
    return 1;
  }
  // Largest rectangle of the client's shape that fits the desktop, centred.
  int64_t pw = dw, ph = static_cast<int64_t>(dw) * w->clientHeight / w->clientWidth;
  if (ph > dh) {
    ph = dh;
    pw = static_cast<int64_t>(dh) * w->clientWidth / w->clientHeight;
  }
  LONG left = static_cast<LONG>((dw - pw) / 2), top = static_cast<LONG>((dh - ph) / 2);
  *out = {left, top, left + static_cast<LONG>(pw), top + static_cast<LONG>(ph)};
  return 1;
}

BOOL IsWindowFullScreen(HWND window) {
  WindowObject* w = Find(window);
  return w && IsFullScreenStyle(w->style, w->exStyle);
}

void* GetNativeWindow(HWND window) {
  WindowObject* w = Find(window);
  return w ? w->native : nullptr;
}

const char* GetInstanceLockPath(const char* className, char* out, size_t size) {
  if (!className || !out || size == 0) return nullptr;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir || access(dir, W_OK) != 0) {
    dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
  }
  int n = std::snprintf(out, size, "%s/zarvo-%016llx.lock", dir, static_cast<unsigned long long>(Fnv1a(className)));
  if (n < 0 || static_cast<size_t>(n) >= size) return nullptr;
  return out;
}
