// The main window: start, end, styles, window mode, scale and client rectangle.
#include "core/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/asyncload.h"
#include "core/base.h"
#include "core/charinput.h"
#include "core/file.h"
#include "core/log.h"
#include "core/random.h"
#include "core/sysinfo.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/services.h"
#include "core/winproc.h"
#include "core/winservice.h"
#include "core/winstate.h"
#include "zarvo.h"

WindowSettings g_winSettings;
WindowRunState g_win;

namespace {

struct StyleRow {
  DWORD style;
  DWORD exStyle;
};

constexpr StyleRow kStyleTable[11] = {
    {0x80CA0000, 0x00000300}, {0x80080000, 0x00000300}, {0x80080000, 0x00000000}, {0x80CA0000, 0x00000080},
    {0x80080000, 0x00000080}, {0x80C80000, 0x00000100}, {0x80CA0000, 0x00000300}, {0x80CB0000, 0x00000300},
    {0x81CB0000, 0x00000300}, {0x80CA0000, 0x00000100}, {0x81CB0000, 0x00000100},
};

const char kDefaultClassName[] = "D123987X";
const char kDefaultTitle[] = "Zarvo";

StyleRow CurrentRow() {
  int i = g_winSettings.styleIndex;
  if (i < 0 || i > 10) i = 0;
  return kStyleTable[i];
}

DWORD WindowModeStyle() { return CurrentRow().style | (g_winSettings.visibleStyle ? WS_VISIBLE : 0); }

// The screen size the client area is made from: 640 x 480 under the 320 x 240 emulation.
void ClientBaseSize(int* w, int* h) {
  Services().graphics.GetScreenSizeVars(w, h);
  if (Services().graphics.Is320x240Emulation()) {
    *w = 640;
    *h = 480;
  }
}

void ScaledClientSize(int* w, int* h) {
  int sw, sh;
  ClientBaseSize(&sw, &sh);
  double sx, sy;
  GetWindowScale(&sx, &sy);
  *w = DoubleToInt(sw * sx);
  *h = DoubleToInt(sh * sy);
}

// The usable area of the display the window is on (NULL: the primary one).
RECT DisplayArea(HWND window) {
  RECT area = {0, 0, g_win.desktopWidth, g_win.desktopHeight};
  RECT work;
  if (GetDisplayWorkArea(window, &work) && work.right > work.left && work.bottom > work.top) area = work;
  return area;
}

// A scaled client larger than the area: the scale factors drop, keeping their
// ratio, to the largest whose client fits (not below 1), said in the log.
void FitScaleToArea(const RECT& area) {
  int sw, sh;
  ClientBaseSize(&sw, &sh);
  const double sx = g_winSettings.scaleX > 0 ? g_winSettings.scaleX : 1.0;
  const double sy = g_winSettings.scaleY > 0 ? g_winSettings.scaleY : 1.0;
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (sw <= 0 || sh <= 0 || aw <= 0 || ah <= 0) return;
  if (DoubleToInt(sw * sx) <= aw && DoubleToInt(sh * sy) <= ah) return;
  const double ratio = sy / sx;
  const double fit = std::min(static_cast<double>(aw) / sw, static_cast<double>(ah) / (sh * ratio));
  const double fx = std::min(sx, std::max(fit, 1.0)), fy = std::min(sy, std::max(fit * ratio, 1.0));
  if (fx == sx && fy == sy) return;
  char line[200];
  std::snprintf(line, sizeof line,
                "Window scale %g x %g makes a client larger than the display's usable area (%d x %d): %g x %g\n", sx,
                sy, aw, ah, fx, fy);
  WriteLogNotice(line);
  g_winSettings.scaleX = fx;
  g_winSettings.scaleY = fy;
}

// Keeps a client of width x height at (*x, *y) inside the area: one that fits
// stays wholly inside, a larger one starts at the area's left or top edge.
void KeepInsideArea(const RECT& area, int width, int height, int* x, int* y) {
  auto keep = [](int at, int size, int low, int high) {
    if (at < low || size >= high - low) return low;
    return at + size > high ? high - size : at;
  };
  *x = keep(*x, width, area.left, area.right);
  *y = keep(*y, height, area.top, area.bottom);
}

// The first window opens with its client centred on the display, kept inside it;
// the window rectangle of that client for the row's style.
RECT CentredWindowRect(const RECT& area, int clientW, int clientH, const StyleRow& row) {
  int x = area.left + (area.right - area.left - clientW) / 2;
  int y = area.top + (area.bottom - area.top - clientH) / 2;
  KeepInsideArea(area, clientW, clientH, &x, &y);
  RECT r = {x, y, x + clientW, y + clientH};
  AdjustWindowRectEx(&r, row.style, 0, row.exStyle);
  return r;
}

void ReadClientScreenRect() {
  RECT c;
  if (!GetClientRect(g_win.mainWindow, &c)) return;
  POINT tl = {c.left, c.top}, br = {c.right, c.bottom};
  ClientToScreen(g_win.mainWindow, &tl);
  ClientToScreen(g_win.mainWindow, &br);
  g_win.clientRect = {tl.x, tl.y, br.x, br.y};
}

int Fail() {
  SetQuitFlag();
  return -1;
}

}  // namespace

void GetWindowStyleRow(int index, DWORD* style, DWORD* exStyle) {
  if (index < 0 || index > 10) index = 0;
  if (style) *style = kStyleTable[index].style;
  if (exStyle) *exStyle = kStyleTable[index].exStyle;
}

// ---- run state ----
HWND GetMainWindow() { return g_win.mainWindow; }
int GetWindowModeFlag() { return g_winSettings.windowMode; }
int IsWindowActive() { return g_win.active; }
int IsWindowMinimised() { return g_win.minimised; }
int GetAlwaysRun() { return g_winSettings.alwaysRun; }
int IsWindowClosing() { return g_win.closing; }
int IsWindowDestroyed() { return g_win.destroyed; }
uint32_t GetMainThreadId() { return g_win.mainThreadId; }
const char* GetWindowTitleSetting() { return g_winSettings.title; }
const char* GetWindowClassName() { return g_winSettings.className; }

int GetClientScreenRect(RECT* out) {
  if (!out) return -1;
  *out = g_win.clientRect;
  return 0;
}

int GetQuitFlag() { return g_win.quit; }

void SetQuitFlag() {
  g_win.quit = 1;
  SetQuitMirror();
}

int GetEndingState() { return g_win.ending; }
void SetEndingState(int value) { g_win.ending = value; }

int GetDesktopInfo(int* width, int* height, int* bitsPerPixel) {
  if (g_win.mainWindow) {
    if (width) *width = g_win.desktopWidth;
    if (height) *height = g_win.desktopHeight;
    if (bitsPerPixel) *bitsPerPixel = g_win.desktopBits;
    return 0;
  }
  if (width) *width = GetSystemMetrics(SM_CXSCREEN);
  if (height) *height = GetSystemMetrics(SM_CYSCREEN);
  if (bitsPerPixel) *bitsPerPixel = GetDesktopColorBits();
  return 0;
}

// ---- start and end ----
int StartWindow() {
  g_win = WindowRunState{};
  g_win.instance = GetModuleHandleA(nullptr);
  g_win.mainThreadId = GetCurrentThreadId();

  InitAsyncLoad(g_win.mainThreadId);
  InitFileHandleKind();

  if (!g_winSettings.className[0]) {
    const char* name = g_winSettings.title[0] ? g_winSettings.title : kDefaultClassName;
    StrCopyN(g_winSettings.className, name, WINDOW_TEXT_MAX - 1);
    g_winSettings.className[WINDOW_TEXT_MAX - 1] = 0;
  }

  LogMemoryInfo();

  g_win.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  g_win.desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  g_win.desktopBits = GetDesktopColorBits();
  int baseW, baseH;
  ClientBaseSize(&baseW, &baseH);

  InitPerfCounter();
  InitTimerPrecision();
  SeedRandom(GetTimeMs());
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_SENDWININICHANGE);

  if (GetCharSet() == 0) {
    switch (GetOEMCP()) {
      case 932: SetCharSet(CHARSET_SHIFTJIS); SetCodePage(932); break;
      case 936: SetCharSet(CHARSET_GB2312); SetCodePage(936); break;
      case 949: SetCharSet(CHARSET_HANGEUL); SetCodePage(949); break;
      case 950: SetCharSet(CHARSET_BIG5); SetCodePage(950); break;
      default: SetCharSet(CHARSET_SHIFTJIS); SetCodePage(0); break;
    }
  }

  WriteLog("ソフトの二重起動検査... ");
  if (FindWindowA(g_winSettings.className, nullptr)) {
    const char* said = "二重起動されています、ソフトを終了します\n";
    WriteLog(said);
    // A program that ends at once says why where it was started, too: the log
    // may be off.
    std::fputs(CodePageToUtf8(932, said).c_str(), stderr);
    std::fflush(stderr);
    return Fail();
  }
  WriteLog("二重起動はされていませんでした\n");

  g_win.creatingWindow = 1;
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = g_win.instance;
  wc.hIcon = LoadIconA(g_win.instance, MAKEINTRESOURCEA(32512));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = g_winSettings.className;
  WriteLog("ウインドウクラスを登録します... ");
  if (RegisterClassExA(&wc)) {
    g_win.classRegistered = 1;
    WriteLog("登録に成功しました\n");
  } else {
    SetQuitFlag();
  }

  if (!g_winSettings.title[0]) StrCopy(g_winSettings.title, kDefaultTitle);

  HWND window;
  if (g_winSettings.windowMode) {
    WriteLog("ウインドウモード起動用のウインドウを作成します\n");
    g_win.cursorVisibleSetting = 1;
    const RECT area = DisplayArea(nullptr);
    FitScaleToArea(area);
    int cw, ch;
    ScaledClientSize(&cw, &ch);
    StyleRow row = CurrentRow();
    const RECT r = CentredWindowRect(area, cw, ch, row);
    window = CreateWindowExA(row.exStyle, g_winSettings.className, g_winSettings.title, WindowModeStyle(), r.left,
                             r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, g_win.instance, nullptr);
  } else {
    WriteLog("フルスクリーンモード用のウインドウを作成します\n");
    g_win.cursorVisibleSetting = 0;
    window = CreateWindowExA(WS_EX_TOPMOST, g_winSettings.className, g_winSettings.title, WS_POPUP, 0, 0, baseW,
                             baseH, nullptr, nullptr, g_win.instance, nullptr);
  }
  if (!window) {
    g_win.creatingWindow = 0;
    SetQuitFlag();
    WriteLog("ウインドウの作成に失敗しました\n");
    return -1;
  }
  g_win.mainWindow = window;
  GetWindowRect(window, &g_win.windowRect);
  WriteLog("ウインドウの作成に成功しました\n");
  WriteLog("ウインドウを表示します\n");
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  g_win.closing = 0;
  g_win.destroyed = 0;
  g_win.active = 1;

  if (!g_winSettings.windowMode) {
    WriteLog("カーソルを不可視にしました\n");
    SetCursor(nullptr);
  }

  WriteLog("ＩＭＥを無効にしました\n");
  if (!IsImeInUse() && IsSysLibLoaded(SYSLIB_USER32)) WINNLSEnableIME(window, 0);

  if (g_winSettings.windowMode) ReadClientScreenRect();
  else
    g_win.clientRect = {0, 0, baseW, baseH};

  SetCursorShown(g_win.cursorVisibleSetting);
  g_win.ending = 0;

  BringWindowToTop(window);
  FitWindowToClient();
  g_win.creatingWindow = 0;

  if (StartAsyncLoadThreads(GetSystemProcessorCount()) < 0) {
    WriteLog("非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n");
    return Fail();
  }
  return 0;
}

int EndWindow() {
  HWND window = g_win.mainWindow;
  if (!window || g_win.windowEnded) return 0;
  g_win.windowEnded = 1;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDWININICHANGE);
  if (IsSysLibLoaded(SYSLIB_USER32)) WINNLSEnableIME(window, 1);
  g_win.cursorVisibleSetting = 1;
  if (!g_win.cursorShown) {
    while (ShowCursor(1) < 0) {
    }
    PostMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 0);
    g_win.cursorShown = 1;
  }
  if (!g_win.closing) {
    g_win.closing = 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  // Until the window is gone; a window that vanished without WM_DESTROY ends it too.
  while (!g_win.destroyed && IsWindow(window)) {
    if (PumpMessagesUnlocked() != 0) break;
  }
  if (UnregisterClassA(g_winSettings.className, g_win.instance)) g_win.classRegistered = 0;
  DeleteAllKeyInputs();
  FreeDroppedFiles();
  StopAsyncLoadThreads();
  EndFileHandleKind();
  EndAsyncLoad();
  EndTimerPrecision();
  return 0;
}

// ---- mode and scale ----
int ChangeWindowMode(int flag) {
  WriteLog("ChangeWindowMode実行 \n");
  if (flag == g_winSettings.windowMode) return 0;
  const GraphicsService& g = Services().graphics;
  if (!flag && g_win.mainWindow) {
    int w, h;
    g.GetScreenSizeVars(&w, &h);
    bool listed = false;
    for (int i = 0, n = g.CountDisplayModes(); i < n && !listed; ++i) {
      DisplayModeInfo m = g.GetDisplayModeEntry(i);
      listed = m.width == w && m.height == h;
    }
    bool is320 = w == 320 && h == 240;
    if (!listed && !(is320 && g.Is320x240EmulationAllowed())) return -1;
    if (is320) {
      g.Set320x240Emulation(1);
      g.SetScreenSizeVars(640, 480);
    }
  }
  g_winSettings.visibleStyle = 1;
  g_win.displayChanged = 0;
  SetWindowModeFlag(flag);
  if (!g_win.mainWindow) return 0;
  g_win.modeSwitching = 1;
  ApplyWindowStyle();
  int result = g.ChangeScreenMode(-1, -1, -1, 1, -1);
  g_win.modeSwitching = 0;
  return result;
}

int SetWindowModeFlag(int flag) {
  g_winSettings.windowMode = flag;
  WriteLog(flag ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
  return 0;
}

int SetWindowScale(double x, double y) {
  if (y <= 0) y = x;
  if (x == g_winSettings.scaleX && y == g_winSettings.scaleY) return 0;
  g_winSettings.scaleX = x > 0 ? x : 1.0;
  g_winSettings.scaleY = y > 0 ? y : 1.0;
  if (g_winSettings.windowMode) ApplyWindowStyle();
  return 0;
}

double GetWindowScale(double* x, double* y) {
  if (g_winSettings.scaleX <= 0) g_winSettings.scaleX = 1.0;
  if (g_winSettings.scaleY <= 0) g_winSettings.scaleY = 1.0;
  if (!g_winSettings.windowMode) {
    if (x) *x = 1.0;
    if (y) *y = 1.0;
    return 1.0;
  }
  if (x) *x = g_winSettings.scaleX;
  if (y) *y = g_winSettings.scaleY;
  return g_winSettings.scaleX;
}

int ApplyWindowStyle() {
  HWND window = g_win.mainWindow;
  if (!window) return 0;
  if (g_winSettings.windowMode) {
    WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
    StyleRow row = CurrentRow();
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(row.exStyle));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WindowModeStyle()));
    const RECT area = DisplayArea(window);
    FitScaleToArea(area);
    int cw, ch;
    ScaledClientSize(&cw, &ch);
    RECT r = {0, 0, cw, ch};
    AdjustWindowRectEx(&r, row.style, 0, row.exStyle);
    int ww = r.right - r.left, wh = r.bottom - r.top;
    int left = r.left + (g_win.desktopWidth - ww) / 2;
    int top = r.top + (g_win.desktopHeight - wh) / 2;
    if (g_win.creatingWindow) {
      // Still the first opening: centred on its display as at creation.
      const RECT c = CentredWindowRect(area, cw, ch, row);
      left = c.left;
      top = c.top;
    }
    SetWindowPos(window, HWND_NOTOPMOST, left, top, ww, wh, 0);
    SetWindowPos(window, HWND_TOP, left, top, ww, wh, 0);
    ReadClientScreenRect();
    // The client stays inside the display's usable area: one left of or above it
    // starts at its edge, one that fits does not reach past its right or bottom.
    int x = g_win.clientRect.left, y = g_win.clientRect.top;
    KeepInsideArea(area, g_win.clientRect.right - g_win.clientRect.left,
                   g_win.clientRect.bottom - g_win.clientRect.top, &x, &y);
    if (x != g_win.clientRect.left || y != g_win.clientRect.top) {
      const int dx = x - g_win.clientRect.left, dy = y - g_win.clientRect.top;
      left += dx;
      top += dy;
      g_win.clientRect = {g_win.clientRect.left + dx, g_win.clientRect.top + dy, g_win.clientRect.right + dx,
                          g_win.clientRect.bottom + dy};
      SetWindowPos(window, HWND_TOP, left, top, ww, wh, 0);
    }
    GetWindowRect(window, &g_win.windowRect);
    SetCursorShown(1);
    WriteLog("完了\n");
  } else {
    WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
    int w, h;
    ClientBaseSize(&w, &h);
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOPMOST));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    g_win.clientRect = {0, 0, w, h};
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, w, h, SWP_NOREDRAW);
    GetWindowRect(window, &g_win.windowRect);
    SetCursorShown(0);
    WriteLog("完了\n");
  }
  SetActiveWindow(window);
  PostMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 0);
  return 0;
}

int FitWindowToClient() {
  HWND window = g_win.mainWindow;
  int wantW, wantH;
  ScaledClientSize(&wantW, &wantH);
  RECT wr, cr;
  if (!window || !GetWindowRect(window, &wr) || !GetClientRect(window, &cr)) return 0;
  int cw = cr.right - cr.left, ch = cr.bottom - cr.top;
  bool ask = true;
  if (cw != wantW || ch != wantH) {
    // A window manager that already refused this size answers the same again:
    // asking once more would only start another round of WM_SIZE.
    if (g_win.fitGuardSet && g_win.fitWantedW == wantW && g_win.fitWantedH == wantH && g_win.fitRefusedW == cw &&
        g_win.fitRefusedH == ch) {
      ask = false;
    } else {
      g_win.fitGuardSet = 1;
      g_win.fitWantedW = wantW;
      g_win.fitWantedH = wantH;
      g_win.fitRefusedW = cw;
      g_win.fitRefusedH = ch;
    }
  }
  if (ask) {
    int right = wr.right - cw + wantW;
    int bottom = wr.bottom - ch + wantH;
    MoveWindow(window, wr.left, wr.top, right - wr.left, bottom - wr.top, 1);
  }
  if (g_winSettings.windowMode && !g_winSettings.visibleStyle) {
    g_winSettings.visibleStyle = 1;
    ApplyWindowStyle();
  }
  return 0;
}

int UpdateClientRect(int packed) {
  int x = static_cast<int16_t>(packed & 0xFFFF);
  int y = static_cast<int16_t>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF);
  RECT c = {0, 0, 0, 0};
  GetClientRect(g_win.mainWindow, &c);
  g_win.clientRect = {x, y, x + c.right - c.left, y + c.bottom - c.top};
  const GraphicsService& g = Services().graphics;
  if (g.GetDrawingTarget() == -4) {
    int used = g.IsMaskScreenUsed();
    g.SetMaskScreenUsed(0);
    g.SetMaskScreenUsed(used);
  }
  return 0;
}

int BringWindowToFront(HWND window, int topmost) {
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
  AttachThreadInput(windowThread, foregroundThread, 1);
  UINT timeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  int result = SetForegroundWindow(window);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
  result = AttachThreadInput(windowThread, foregroundThread, 0);
  if (topmost == 1)
    result = SetWindowPos(g_win.mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
  return result;
}
