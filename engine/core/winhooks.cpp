// INTERIM stand-ins for modules that are not built yet; see winhooks.h.
// Each definition goes when its own module lands.
#include "core/winhooks.h"

#include <cstdio>

namespace {

std::string g_trace;

void Note(const char* name) {
  g_trace += name;
  g_trace += "() ";
}

void Note(const char* name, long arg) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s(%ld) ", name, arg);
  g_trace += buf;
}

}  // namespace

InterimModuleState& InterimState() {
  static InterimModuleState s;
  return s;
}

const std::string& InterimTrace() { return g_trace; }
void ClearInterimTrace() { g_trace.clear(); }

// ---- sound and movies ----
int PauseAllMovies() {
  Note("PauseAllMovies");
  return 0;
}
int ResumeAllMovies() {
  Note("ResumeAllMovies");
  return 0;
}
int CheckMovieModuleReady() {
  Note("CheckMovieModuleReady");
  return 0;
}
void SetSoundHandlesPaused(int flag) { Note("SetSoundHandlesPaused", flag); }
void SetSoftSoundPlayersPaused(int flag) { Note("SetSoftSoundPlayersPaused", flag); }
int RefillAllStreamSounds() { return 0; }
int RefillAllSoftSoundPlayers() { return 0; }
int PollMusicPlayback() { return 0; }
int HandleMciMusicEnd() {
  Note("HandleMciMusicEnd");
  return 0;
}

// ---- graphics ----
int ChangeScreenMode(int w, int h, int bpp, int toWindow, int rate) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "ChangeScreenMode(%d,%d,%d,%d,%d) ", w, h, bpp, toWindow, rate);
  g_trace += buf;
  return InterimState().changeScreenModeResult;
}
int FlipForRedraw() {
  Note("FlipForRedraw");
  return 0;
}
void ReleaseGraphicsDevice() { Note("ReleaseGraphicsDevice"); }
int RestoreAfterDeviceLoss() {
  Note("RestoreAfterDeviceLoss");
  return 0;
}
int HasRestoreCallback() { return InterimState().hasRestoreCallback; }
int CountDisplayModes() { return InterimState().displayModeCount; }
DisplayModeInfo GetDisplayModeEntry(int index) {
  const InterimModuleState& s = InterimState();
  if (index < 0 || index >= s.displayModeCount || index >= 8) return DisplayModeInfo{-1, -1, -1, -1};
  return s.displayModes[index];
}
void SetScreenSizeVars(int w, int h) {
  InterimState().screenWidth = w;
  InterimState().screenHeight = h;
}
void GetScreenSizeVars(int* w, int* h) {
  if (w) *w = InterimState().screenWidth;
  if (h) *h = InterimState().screenHeight;
}
int QueryColorDepth() { return InterimState().colorDepth; }
int Is320x240Emulation() { return InterimState().emulate320x240; }
void Set320x240Emulation(int flag) { InterimState().emulate320x240 = flag; }
int Is320x240EmulationAllowed() { return InterimState().allow320x240; }
int GetHardwareMode() { return InterimState().hardwareMode; }
int IsPresentingFrame() { return InterimState().presenting; }
int GetDrawingTarget() { return InterimState().drawTarget; }
int SetVSyncWait(int flag) {
  Note("SetVSyncWait", flag);
  InterimState().vsyncWait = flag;
  return 0;
}
int IsVSyncWait() { return InterimState().vsyncWait; }
int SetMaskScreenUsed(int on) {
  Note("SetMaskScreenUsed", on);
  InterimState().maskScreenUsed = on;
  return 0;
}
int IsMaskScreenUsed() { return InterimState().maskScreenUsed; }
void* GetDirectDrawObject() { return InterimState().directDrawObject; }
int HasD3D9Device() { return InterimState().hasD3D9Device; }
int IsD3D9DeviceLost() { return InterimState().d3d9DeviceLost; }
void EndD3D9Scene() { Note("EndD3D9Scene"); }
int SetD3D9DialogMode(int flag) {
  InterimState().dialogMode = flag;
  return 0;
}
int GetD3D9DialogMode() { return InterimState().dialogMode; }

// ---- network ----
LRESULT HandleSocketEvent(HWND, UINT, WPARAM, LPARAM) {
  Note("HandleSocketEvent");
  return 0;
}
