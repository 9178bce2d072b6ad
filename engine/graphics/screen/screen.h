// Screen modes and the graphics lifecycle: the screen description, graphics
// start-up and end, screen-mode changes with their fallbacks, the presentation
// of a finished frame, and the device rebuild with the reloading of every
// graph. Main thread only.
#pragma once
#include "core/services.h"  // DisplayModeInfo
#include "platform/window/window.h"  // RECT

struct ScreenStateRec {
  int screenWidth, screenHeight;  // 0: unset (640 x 480)
  int mainWidth, mainHeight;      // the logical size
  int colorBitDepth;              // 0: unset (16)
  int refreshRate;                // 0: the default
  int emulate320x240;
  int graphicsStarted;
  int presenting;
};
extern ScreenStateRec ScreenState;

// Public.
int SetScreenMode(int w, int h, int bpp, int rate);
int PresentFrame();
int QueryScreenState(int* w, int* h, int* depth);
int QueryMainScreenSize(int* w, int* h);
int QueryColorDepth();
int IsFullScreen();
int CountDisplayModes();
DisplayModeInfo GetDisplayModeEntry(int index);
int HasDisplayMode(int w, int h, int bpp);
int SetRestoreCallback(void (*callback)());
int HasRestoreCallback();
int SetHardwareAllowed(int flag);
int IsHardwareAllowed();
// Hands the screen mode to the display device, sets it up, and takes back the
// depth a window's device chose: SetupDisplayDevice's result.
int SetupDisplayForScreen();

// Internal.
int InitGraphics();
int EndGraphics();
int ChangeScreenMode(int w, int h, int bpp, int toWindow, int rate);
void SetScreenSizeVars(int w, int h);
// The screen size (640 x 480 while unset).
void GetScreenSizeVars(int* w, int* h);
// 1 while a 320 x 240 flag is on: the draw setting or the screen's emulation.
int Flag320();
int PresentFrameCore(const RECT* dest);
int FlipForRedraw();
void ReleaseGraphicsDevice();
int RestoreAfterDeviceLoss();
int ResetGraphicsDevice(int modeChange, int bpp, int w, int h, int rate);
int RestoreGraphics();
void ReloadAllGraphs();
int SetDeviceDialogBoxMode(int flag);
