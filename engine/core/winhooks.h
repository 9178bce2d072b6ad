// INTERIM: what the window module calls in modules that are not built yet
// (sound and movies, graphics and the device layer, masks, the network
// window's messages); library state, input, character input and the network
// poll come from their own modules. Each keeps the name and meaning that its
// own module will have; when that module lands it takes over the name and the
// stand-in below goes. The stand-ins do nothing but note their calls in a
// trace and answer from a small state block that tests can set.
#pragma once
#include <cstdint>
#include <string>

#include "core/charinput.h"  // the window module reaches character input through here
#include "core/input.h"
#include "core/system.h"
#include "platform/window/window.h"

// ---- sound and movies ----
int PauseAllMovies();
int ResumeAllMovies();
int CheckMovieModuleReady();
void SetSoundHandlesPaused(int flag);
void SetSoftSoundPlayersPaused(int flag);
int RefillAllStreamSounds();
int RefillAllSoftSoundPlayers();
int PollMusicPlayback();
int HandleMciMusicEnd();

// ---- graphics, screen modes and the device layer ----
struct DisplayModeInfo {
  int width, height, colorBitDepth, refreshRate;
};
int ChangeScreenMode(int w, int h, int bpp, int toWindow, int rate);
int FlipForRedraw();
void ReleaseGraphicsDevice();
int RestoreAfterDeviceLoss();
int HasRestoreCallback();
int CountDisplayModes();
DisplayModeInfo GetDisplayModeEntry(int index);
void SetScreenSizeVars(int w, int h);
void GetScreenSizeVars(int* w, int* h);
int QueryColorDepth();
int Is320x240Emulation();
void Set320x240Emulation(int flag);
int Is320x240EmulationAllowed();
int GetHardwareMode();
int IsPresentingFrame();
int GetDrawingTarget();
int SetVSyncWait(int flag);
int IsVSyncWait();
int SetMaskScreenUsed(int on);
int IsMaskScreenUsed();
void* GetDirectDrawObject();
int HasD3D9Device();
int IsD3D9DeviceLost();
void EndD3D9Scene();
int SetD3D9DialogMode(int flag);
int GetD3D9DialogMode();

// ---- network ----
LRESULT HandleSocketEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the stand-ins' state and trace (tests) ----
struct InterimModuleState {
  int screenWidth = 640, screenHeight = 480, colorDepth = 16;
  int emulate320x240 = 0, allow320x240 = 1;
  int hardwareMode = 0;
  int hasRestoreCallback = 1;
  int presenting = 0;
  int drawTarget = -2;
  int vsyncWait = 0;
  int maskScreenUsed = 0;
  void* directDrawObject = nullptr;
  int hasD3D9Device = 0, d3d9DeviceLost = 0;
  int dialogMode = 0;
  int changeScreenModeResult = 0;
  int displayModeCount = 2;
  DisplayModeInfo displayModes[8] = {{640, 480, 16, 60}, {640, 480, 32, 60}};
};
InterimModuleState& InterimState();
// Calls noted as "Name(arg) " in order; the per-pass calls of the pump
// (music poll, keyboard refresh, pad vibration, network, key input, requests)
// are left out to keep the trace readable.
const std::string& InterimTrace();
void ClearInterimTrace();
