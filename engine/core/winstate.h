// The window module's state, shared by the window, window-procedure and
// window-service sources. Settings survive StartWindow; the run state is reset by it.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

constexpr int ACTIVATION_RING_SIZE = 512;
constexpr int WINDOW_TEXT_MAX = 256;
constexpr int MENU_ITEM_MAX = 256;
constexpr int MENU_SELECTION_MAX = 64;
constexpr int DROPPED_FILE_MAX = 1000;
constexpr int CLICK_LOG_SIZE = 32;

struct WindowSettings {
  int windowMode;  // 1 window mode, 0 full screen
  int alwaysRun;
  char title[WINDOW_TEXT_MAX];
  char className[WINDOW_TEXT_MAX];
  double scaleX, scaleY;  // 0 or less reads as 1.0
  int visibleStyle;       // adds WS_VISIBLE to the window-mode style
  int styleIndex;         // row of the style table
};

struct ActivationRingEntry {
  uint32_t wParam;
  int isActivateApp;
};

struct MenuItemRecord {
  HMENU menu;
  int position;
  int id;
  char name[129];
};

struct MouseClickRecord {
  int button, x, y;
};

// Menus, tool bar, dropped files, click log and layered output: kept, never set
// up in this system.
struct WindowExtras {
  HMENU menu;
  MenuItemRecord* menuItems;  // tracked memory when built
  int menuItemCount;
  int selectedIds[MENU_SELECTION_MAX];
  int selectedCount;
  int toolBarShown;
  int toolBarHeight;
  char* droppedFiles[DROPPED_FILE_MAX];  // tracked memory
  int droppedFileCount;
  MouseClickRecord clicks[CLICK_LOG_SIZE];
  int clickCount;
  int layeredOutput;
};

struct WindowRunState {
  HINSTANCE instance;
  HWND mainWindow;
  uint32_t mainThreadId;
  RECT windowRect;
  RECT clientRect;  // screen coordinates
  int desktopWidth, desktopHeight, desktopBits;
  int modeSwitching;
  int displayChanged;
  int cursorVisibleSetting;  // 1 shown
  int cursorShown;           // what the engine last did
  int classRegistered;
  int windowEnded;  // EndWindow has run
  // run-state flags of the pump
  int active;
  int minimised;
  int closing;
  int destroyed;
  int quit;
  int ending;
  int pumpDepth;  // pump calls in progress: the IME's wait pumps inside the pump
  int creatingWindow;
  int pumpGuard;
  int handlingPaint;
  int repaintPending;
  int lastRepaintTime;
  int fullScreenPaused;
  int compositionOff;
  ActivationRingEntry ring[ACTIVATION_RING_SIZE];
  int ringCount, ringRead, ringWrite;
  // A client size that the window manager refused for a wanted size: not asked again.
  int fitGuardSet;
  int fitWantedW, fitWantedH;
  int fitRefusedW, fitRefusedH;
  WindowExtras extras;
};

extern WindowSettings g_winSettings;
extern WindowRunState g_win;
