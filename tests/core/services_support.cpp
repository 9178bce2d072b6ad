#include "core/services_support.h"

#include <cstdio>

#include "core/system.h"

namespace services_support {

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

FakeServiceState& S() { return FakeServices(); }

// ---- graphics and screen ----
int InitGraphics() {
  Note("InitGraphics");
  FakeGraphicsState& g = FakeGraphics();
  ++g.initCount;
  if (g.initResult < 0) return g.initResult;
  S().hardwareMode = 0;  // software mode: no device
  g.started = 1;
  return 0;
}
int EndGraphics() {
  Note("EndGraphics");
  FakeGraphicsState& g = FakeGraphics();
  ++g.endCount;
  if (g.fatalInEnd) ExitOnFatalError("グラフィックスの終了処理で回復できないエラーが起きました");
  g.started = 0;
  return 0;
}
int SetRestoreCallback(void (*)()) {
  S().hasRestoreCallback = 1;
  return 0;
}
int HasRestoreCallback() { return S().hasRestoreCallback; }
int InitBaseImageModule() { return 0; }
int EndBaseImageModule() { return 0; }
int InitSoftImageKind() {
  FakeGraphicsState& g = FakeGraphics();
  if (g.softImageKind) return -1;
  g.softImageKind = 1;
  return 0;
}
int EndSoftImageKind() {
  FakeGraphicsState& g = FakeGraphics();
  if (!g.softImageKind) return -1;
  g.softImageKind = 0;
  return 0;
}
int DeleteAllSoftImages() {
  Note("DeleteAllSoftImages");
  return 0;
}
int ChangeScreenMode(int w, int h, int bpp, int toWindow, int rate) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "ChangeScreenMode(%d,%d,%d,%d,%d) ", w, h, bpp, toWindow, rate);
  g_trace += buf;
  return S().changeScreenModeResult;
}
int CountDisplayModes() { return S().displayModeCount; }
DisplayModeInfo GetDisplayModeEntry(int index) {
  if (index < 0 || index >= S().displayModeCount || index >= 8) return DisplayModeInfo{-1, -1, -1, -1};
  return S().displayModes[index];
}
void SetScreenSizeVars(int w, int h) {
  S().screenWidth = w;
  S().screenHeight = h;
}
void GetScreenSizeVars(int* w, int* h) {
  if (w) *w = S().screenWidth;
  if (h) *h = S().screenHeight;
}
int QueryColorDepth() { return S().colorDepth; }
int Is320x240Emulation() { return S().emulate320x240; }
void Set320x240Emulation(int flag) { S().emulate320x240 = flag; }
int Is320x240EmulationAllowed() { return S().allow320x240; }
int GetHardwareMode() { return S().hardwareMode; }
int IsPresentingFrame() { return S().presenting; }
int FlipForRedraw() {
  Note("FlipForRedraw");
  return 0;
}
int RepaintFromSavedScreen(HDC) { return -1; }
void ReleaseGraphicsDevice() { Note("ReleaseGraphicsDevice"); }
int RestoreAfterDeviceLoss() {
  Note("RestoreAfterDeviceLoss");
  return 0;
}
int SetDrawingTarget(int target) {
  Note("SetDrawingTarget", target);
  S().drawTarget = target;
  return 0;
}
int GetDrawingTarget() { return S().drawTarget; }
int SetVSyncWait(int flag) {
  Note("SetVSyncWait", flag);
  S().vsyncWait = flag;
  return 0;
}
int IsVSyncWait() { return S().vsyncWait; }
int SetMaskScreenUsed(int on) {
  Note("SetMaskScreenUsed", on);
  S().maskScreenUsed = on;
  return 0;
}
int IsMaskScreenUsed() { return S().maskScreenUsed; }
int DrawKeyInputField(int, int, const KeyInputRecord*, const KeyInputColors*, int) { return 0; }
int GetGraphTextureView(int, int, GraphTextureView*) { return -1; }
int ConvertPixelRect(const ConvertPixelRectArgs*) { return -1; }
int HalveImage(const ColorFormat*, uint8_t*, int, const uint8_t*, int, int, int) { return -1; }
int GetDepthGraphHandle() { return -1; }
int LoadGraphFromMemImage(const void*, size_t, uint32_t) { return -1; }
int GetGraphDrawView(const GraphRecord*, int, GraphDrawView*) { return -1; }
int LoadBaseImageFromMem(const void*, size_t, BaseImage*) { return -1; }
int CreateBaseImage(int, int, const ColorFormat*, BaseImage*) { return -1; }
int ReleaseBaseImage(BaseImage*) { return 0; }
int StretchBaseImage(const BaseImage*, BaseImage*) { return -1; }
int RotateBaseImage180(BaseImage*) { return -1; }
int ReloadGraphFromMemImage(int, const void*, size_t) { return -1; }
int LoadGraphFromBaseImages(int, BaseImage*, BaseImage*) { return -1; }

// ---- display device ----
void* GetDirectDrawObject() { return S().directDrawObject; }
int HasD3D9Device() { return S().hasD3D9Device; }
int IsD3D9DeviceLost() { return S().d3d9DeviceLost; }
void EndD3D9Scene() { Note("EndD3D9Scene"); }
int SetD3D9DialogMode(int flag) {
  S().dialogMode = flag;
  return 0;
}
int GetD3D9DialogMode() { return S().dialogMode; }

// ---- sound ----
int InitSoundSystem() { return -1; }
int TermSoundSystem() { return 0; }
int StopCurrentMusic() { return 0; }
void SetSoundHandlesPaused(int flag) { Note("SetSoundHandlesPaused", flag); }
void SetSoftSoundPlayersPaused(int flag) { Note("SetSoftSoundPlayersPaused", flag); }
int RefillAllStreamSounds() { return 0; }
int RefillAllSoftSoundPlayers() { return 0; }
int PollMusicPlayback() { return 0; }
int HandleMciMusicEnd() {
  Note("HandleMciMusicEnd");
  return 0;
}

// ---- movies ----
int BuildYuvToRgbTables() { return 0; }
int InitMovieModule() {
  if (S().movieModule) return -1;
  S().movieModule = 1;
  return 0;
}
int TermMovieModule() {
  if (!S().movieModule) return -1;
  S().movieModule = 0;
  return 0;
}
int CheckMovieModuleReady() {
  Note("CheckMovieModuleReady");
  return 0;
}
int PauseAllMovies() {
  Note("PauseAllMovies");
  return 0;
}
int ResumeAllMovies() {
  Note("ResumeAllMovies");
  return 0;
}
int OpenMovieHandle(const uint32_t*, const char*, int*, int*, int, int) { return -1; }
MovieView* GetMovieRecord(int) { return nullptr; }
int SetMovieFrameCallback(int, MovieFrameCallback, int) { return -1; }
int RefreshMovieFrame(int, int) { return -1; }
void CopyMovieLoadSettings(uint32_t* out) { *out = 0; }
int ConvertTheoraFrame(TheoraPlayer*, int, int, int) { return 0; }
void* GetTheoraYuvSurface(TheoraPlayer*) { return nullptr; }
int MarkMovieSurfaceLost(int) {
  Note("MarkMovieSurfaceLost");
  return -1;
}

// ---- models, on-screen log ----
int InitModelHandles() { return 0; }
int TermModelHandles() { return 0; }
int InitScreenLog() {
  Note("InitScreenLog");
  return 0;
}
int EndScreenLog() {
  Note("EndScreenLog");
  return 0;
}

// ---- network ----
int PumpNetworkMessages(int) { return 0; }
LRESULT HandleSocketMessage(HWND, UINT, WPARAM, LPARAM) {
  Note("HandleSocketMessage");
  return 0;
}
int EndNetwork() {
  Note("EndNetwork");
  return 0;
}

// Each slot takes the fake of its name.
#define FAKE_SLOT(ret, name, params, ...) .name = name,
#define FAKE_TABLE(Table, member, SLOTS) const Table kFake##Table = {SLOTS(FAKE_SLOT)};
ZARVO_SERVICES(FAKE_TABLE)
#undef FAKE_TABLE
#undef FAKE_SLOT

}  // namespace services_support

FakeServiceState& FakeServices() {
  static FakeServiceState s;
  return s;
}

FakeGraphicsState& FakeGraphics() {
  static FakeGraphicsState g;
  return g;
}

const std::string& ServiceTrace() { return services_support::g_trace; }
void ClearServiceTrace() { services_support::g_trace.clear(); }

void InstallFakeServices() {
  FakeServices() = FakeServiceState{};
  FakeGraphics() = FakeGraphicsState{};
  ClearServiceTrace();
#define REGISTER_FAKE(Table, member, SLOTS) Register##Table(&services_support::kFake##Table);
  ZARVO_SERVICES(REGISTER_FAKE)
#undef REGISTER_FAKE
}

void RemoveAllServices() {
#define REGISTER_NONE(Table, member, SLOTS) Register##Table(nullptr);
  ZARVO_SERVICES(REGISTER_NONE)
#undef REGISTER_NONE
}
