// The engine's main window: creation with its styles, window mode and full
// screen, the scale factors and the client rectangle, and its end.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

// Window styles of a style-table row (0..10) for window mode; full screen is
// always WS_POPUP with WS_EX_TOPMOST.
void GetWindowStyleRow(int index, DWORD* style, DWORD* exStyle);

int StartWindow();
int EndWindow();
int ChangeWindowMode(int flag);
int SetWindowModeFlag(int flag);
int SetWindowScale(double x, double y);
double GetWindowScale(double* x, double* y);
int ApplyWindowStyle();
int FitWindowToClient();
int UpdateClientRect(int packed);
int BringWindowToFront(HWND window, int topmost);

HWND GetMainWindow();
int GetWindowModeFlag();
int IsWindowActive();
int IsWindowMinimised();
int GetAlwaysRun();
int IsWindowClosing();
int IsWindowDestroyed();
uint32_t GetMainThreadId();
int GetDesktopInfo(int* width, int* height, int* bitsPerPixel);
// The client rectangle in screen coordinates.
int GetClientScreenRect(RECT* out);
const char* GetWindowTitleSetting();
const char* GetWindowClassName();

// The quit flag and the library-end state kept with the window.
int GetQuitFlag();
void SetQuitFlag();  // the quit flag and its mirror
int GetEndingState();
void SetEndingState(int value);
