// Stand-in for the window system the engine talks to: window classes and
// windows, the thread's message queue (posted, system-sent, paint, timer and
// quit messages), cursor, clipboard, IME composition and desktop facts.
// Backends: SDL2 (a real window) and headless (no display; windows exist with
// their size and the application is always active). All window calls belong
// on the main thread; PostMessageA may be called from any thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/os.h"

using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;

struct WindowObject;
using HWND = WindowObject*;
struct InstanceToken;
using HINSTANCE = InstanceToken*;
using HANDLE = void*;
using HGLOBAL = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HDC = void*;
using HMENU = void*;
using HIMC = void*;

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};


constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<int32_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                                   ((static_cast<uint32_t>(hi) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>((static_cast<uint32_t>(lo) & 0xFFFF) | ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}

// ---- messages (Win32 numbers) ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT MM_MCINOTIFY = 0x03B9;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTMENU = 5;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_STYLE = -16;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline const HWND HWND_TOP = reinterpret_cast<HWND>(static_cast<intptr_t>(0));
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
// PeekMessageA's window filter for messages posted to the thread (no window).
inline const HWND HWND_THREAD_MESSAGES = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
inline const char* MAKEINTRESOURCEA(uintptr_t id) { return reinterpret_cast<const char*>(id); }
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t{32512});
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(uintptr_t{32512});

constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
constexpr UINT SPIF_SENDWININICHANGE = 0x0002;

constexpr UINT CF_TEXT = 1;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// IME composition string indexes and notifications.
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_COMPCLAUSE = 0x0020;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;

// ---- virtual-key codes ----
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;
constexpr UINT VK_OEM_102 = 0xE2;

// ---- instance, classes, windows ----
HINSTANCE GetModuleHandleA(const char* name);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
void* GetStockObject(int index);

// Sends WM_CREATE; a WS_VISIBLE window is shown at once (see ShowWindow).
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, kills the window's timers and drops its queued messages;
// the handle is dead afterwards.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// A live window of the class (and title, when given) in this process; with the
// SDL backend also a running program that holds the class's instance lock (a
// foreign window: not NULL, but no window of this process).
HWND FindWindowA(const char* className, const char* title);
// Showing a hidden top-level window activates it: WM_ACTIVATEAPP(1) and
// WM_ACTIVATE(WA_ACTIVE) are sent at once, and the whole client area needs a paint.
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);  // sends WM_PAINT when part of the window needs one
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);
// Geometry changes send WM_MOVE (client top-left in screen coordinates) and
// WM_SIZE (client size) when the client area moved or changed size.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, RECT* out);
BOOL GetClientRect(HWND window, RECT* out);
BOOL ClientToScreen(HWND window, POINT* point);
// Our frame metrics: caption 22, fixed frame 3 (dialog frame) or 1 (border),
// sizing frame 4, client edge 2; a popup without caption has none.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL SetWindowTextA(HWND window, const char* text);  // code-page-932 text
int GetWindowTextA(HWND window, char* out, int size);
BOOL BringWindowToTop(HWND window);
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
BOOL AttachThreadInput(DWORD attach, DWORD to, BOOL flag);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni);
// Display modes: a fixed list (640 x 480, 800 x 600, 1024 x 768 and the
// desktop size when it is none of them; 16 and 32 bits; the desktop's refresh
// rate). Full screen is a scaled desktop window, so a change switches nothing:
// it succeeds when the list holds the mode (a rate of 0 or a listed rate).
struct DEVMODEA {
  char dmDeviceName[32];
  uint16_t dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra;
  DWORD dmFields;
  int32_t dmPosition[4];
  int16_t dmColor, dmDuplex, dmYResolution, dmTTOption, dmCollate;
  char dmFormName[32];
  uint16_t dmLogPixels;
  DWORD dmBitsPerPel, dmPelsWidth, dmPelsHeight, dmDisplayFlags, dmDisplayFrequency;
  DWORD dmICMMethod, dmICMIntent, dmMediaType, dmDitherType, dmReserved1, dmReserved2;
  DWORD dmPanningWidth, dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA is 156 bytes");
constexpr DWORD DM_BITSPERPEL = 0x40000;
constexpr DWORD DM_PELSWIDTH = 0x80000;
constexpr DWORD DM_PELSHEIGHT = 0x100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x400000;
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD CDS_FULLSCREEN = 0x4;
constexpr DWORD CDS_TEST = 0x2;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_BADMODE = -2;
// Mode index of the list, or ENUM_CURRENT_SETTINGS for the desktop; 0 past the end.
BOOL EnumDisplaySettingsA(const char* device, DWORD index, DEVMODEA* mode);
// NULL restores the registry mode (nothing to do).
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
UINT GetOEMCP();

// ---- messages ----
// Delivers pending system-sent messages to their window procedures first; then
// takes, in this order, a posted message, WM_QUIT, WM_PAINT of a window that
// needs painting, and WM_TIMER of a due timer. The window filter is NULL (any),
// HWND_THREAD_MESSAGES (posted without a window) or one window.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure, or the TIMERPROC that a WM_TIMER carries.
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- painting ----
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);  // takes and validates the area to paint
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);  // NULL rect: whole client
BOOL ValidateRect(HWND window, const RECT* rect);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- timers (served from PeekMessageA on the main thread) ----
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND window, uintptr_t id);

// ---- cursor ----
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);  // the new display count; the cursor shows while it is 0 or more
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// ---- clipboard and global memory (CF_TEXT is code-page-932 text with its NUL) ----
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
HANDLE GetClipboardData(UINT format);  // owned by the clipboard
HANDLE SetClipboardData(UINT format, HANDLE data);  // the clipboard takes the block
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

// ---- IME ----
// Enables or disables composition for the window; typed characters arrive as
// WM_CHAR either way.
BOOL WINNLSEnableIME(HWND window, BOOL enable);
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// GCS_COMPSTR, GCS_RESULTSTR: bytes (buffer NULL or size 0: the size needed);
// GCS_CURSORPOS: the cursor in bytes of the composition. Negative for other indexes.
LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);

// ---- desktop composition (nothing to switch here) ----
LONG DwmEnableComposition(UINT enable);

// ---- stand-in extras ----
// Backend: "sdl" or "headless". Chosen on first use from ZARVO_VIDEO (default
// sdl). When SDL's video finds no display, one line on standard error says so
// and no window can be made. Selecting again ends every window.
int SelectWindowBackend(const char* name);
const char* GetWindowBackendName();
// Ends the backend and forgets every window, class, message and timer.
void ShutdownWindowSystem();
// The desktop's colour depth: bytes per pixel x 8.
int GetDesktopColorBits();
// The desktop's refresh rate in Hz; 60 headless or when the display does not say.
int GetDesktopRefreshRate();
// A message sent by the system (activation, focus): delivered to the window
// procedure by the next PeekMessageA, before any posted message, and never
// returned by it.
BOOL SendSystemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posted or system-sent when the clock (timeGetTime) reaches now + delayMs.
BOOL ScheduleMessage(DWORD delayMs, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL sent);
// Posted messages waiting in the queue (thread messages included, WM_QUIT not).
int GetQueuedMessageCount();
// The application gained or lost the focus: activation messages are sent
// (deactivation WM_ACTIVATE then WM_ACTIVATEAPP, activation the reverse).
void SetApplicationActive(HWND window, BOOL active);
// Where a client picture goes in an output (a drawable of outputWidth x
// outputHeight pixels): the whole output when it has the client's size; in window
// mode the client 1:1 and centred when the output is larger both ways; otherwise
// (full screen, or an output smaller than the client) the largest centred
// rectangle of the client's shape. Black bars fill the rest.
RECT FitClientIntoOutput(int clientWidth, int clientHeight, int outputWidth, int outputHeight, BOOL fullScreen);
// The size in pixels that the window's drawable really has: what the system gave
// the native window (a full-screen window: usually the desktop); headless the
// stand-in size (SetHeadlessOutputSize) or else the client size.
BOOL GetWindowOutputSize(HWND window, int* width, int* height);
// FitClientIntoOutput of the window's client in its output.
BOOL GetWindowPresentRect(HWND window, RECT* out);
// The usable area (without panels) of the display that the window is on, or of
// the primary display for NULL, in screen coordinates. Headless: the desktop.
BOOL GetDisplayWorkArea(HWND window, RECT* out);
BOOL IsWindowFullScreen(HWND window);
void* GetNativeWindow(HWND window);  // SDL_Window* or NULL
// The first window made that still lives (the game's own), or NULL.
HWND GetFirstLiveWindow();
// Instance lock file of a window class (SDL backend).
const char* GetInstanceLockPath(const char* className, char* out, size_t size);
// Headless knobs: desktop size and depth; the largest client size the
// "window manager" grants (0 = any); the output size of every window (0 = its
// client size), as a real system reports its drawable.
void SetHeadlessDesktop(int width, int height, int colorBits);
void SetHeadlessClientLimit(int maxWidth, int maxHeight);
void SetHeadlessOutputSize(int width, int height);
