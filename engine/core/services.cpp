// The service tables and, in one place, the answers of a machine without the
// subsystem behind each of them.
#include "core/services.h"

namespace {

// ---- graphics and screen: software mode, nothing drawn, a 640 x 480 16-bit screen ----
struct NullScreen {
  int width = 640, height = 480, colorDepth = 16;
  int emulate320x240 = 0;
  int drawTarget = -2;
  int vsyncWait = 0;
  int maskScreenUsed = 0;
};
NullScreen g_screen;

constexpr DisplayModeInfo kNullDisplayModes[] = {{640, 480, 16, 60}, {640, 480, 32, 60}};
constexpr int kNullDisplayModeCount = static_cast<int>(sizeof kNullDisplayModes / sizeof kNullDisplayModes[0]);

int Zero() { return 0; }
int MinusOne() { return -1; }
int One() { return 1; }
void Nothing() {}
void NothingWith(int) {}

int NullSetRestoreCallback(void (*)()) { return 0; }
int NullChangeScreenMode(int, int, int, int, int) { return 0; }
int NullCountDisplayModes() { return kNullDisplayModeCount; }
DisplayModeInfo NullGetDisplayModeEntry(int index) {
  if (index < 0 || index >= kNullDisplayModeCount) return DisplayModeInfo{-1, -1, -1, -1};
  return kNullDisplayModes[index];
}
void NullSetScreenSizeVars(int w, int h) {
  g_screen.width = w;
  g_screen.height = h;
}
void NullGetScreenSizeVars(int* w, int* h) {
  if (w) *w = g_screen.width;
  if (h) *h = g_screen.height;
}
int NullQueryColorDepth() { return g_screen.colorDepth; }
int NullIs320x240Emulation() { return g_screen.emulate320x240; }
void NullSet320x240Emulation(int flag) { g_screen.emulate320x240 = flag; }
int NullRepaintFromSavedScreen(HDC) { return -1; }
int NullSetDrawingTarget(int target) {
  g_screen.drawTarget = target;
  return 0;
}
int NullGetDrawingTarget() { return g_screen.drawTarget; }
int NullSetVSyncWait(int flag) {
  g_screen.vsyncWait = flag;
  return 0;
}
int NullIsVSyncWait() { return g_screen.vsyncWait; }
int NullSetMaskScreenUsed(int on) {
  g_screen.maskScreenUsed = on;
  return 0;
}
int NullIsMaskScreenUsed() { return g_screen.maskScreenUsed; }
int NullDrawKeyInputField(int, int, const KeyInputRecord*, const KeyInputColors*, int) { return 0; }

constexpr GraphicsService kNullGraphics = {
    .InitGraphics = Zero,
    .EndGraphics = Zero,
    .SetRestoreCallback = NullSetRestoreCallback,
    .HasRestoreCallback = One,  // the default reload is selected
    .InitBaseImageModule = Zero,
    .EndBaseImageModule = Zero,
    .InitSoftImageKind = Zero,
    .EndSoftImageKind = Zero,
    .DeleteAllSoftImages = Zero,
    .ChangeScreenMode = NullChangeScreenMode,
    .CountDisplayModes = NullCountDisplayModes,
    .GetDisplayModeEntry = NullGetDisplayModeEntry,
    .SetScreenSizeVars = NullSetScreenSizeVars,
    .GetScreenSizeVars = NullGetScreenSizeVars,
    .QueryColorDepth = NullQueryColorDepth,
    .Is320x240Emulation = NullIs320x240Emulation,
    .Set320x240Emulation = NullSet320x240Emulation,
    .Is320x240EmulationAllowed = One,
    .GetHardwareMode = Zero,  // software
    .IsPresentingFrame = Zero,
    .FlipForRedraw = Zero,
    .RepaintFromSavedScreen = NullRepaintFromSavedScreen,
    .ReleaseGraphicsDevice = Nothing,
    .RestoreAfterDeviceLoss = Zero,
    .SetDrawingTarget = NullSetDrawingTarget,
    .GetDrawingTarget = NullGetDrawingTarget,
    .SetVSyncWait = NullSetVSyncWait,
    .IsVSyncWait = NullIsVSyncWait,
    .SetMaskScreenUsed = NullSetMaskScreenUsed,
    .IsMaskScreenUsed = NullIsMaskScreenUsed,
    .DrawKeyInputField = NullDrawKeyInputField,
};

// ---- display device: none ----
int g_dialogMode = 0;

void* NullGetDirectDrawObject() { return nullptr; }
int NullSetD3D9DialogMode(int flag) {
  g_dialogMode = flag;
  return 0;
}
int NullGetD3D9DialogMode() { return g_dialogMode; }

constexpr DisplayService kNullDisplay = {
    .GetDirectDrawObject = NullGetDirectDrawObject,
    .HasD3D9Device = Zero,
    .IsD3D9DeviceLost = Zero,
    .EndD3D9Scene = Nothing,
    .SetD3D9DialogMode = NullSetD3D9DialogMode,
    .GetD3D9DialogMode = NullGetD3D9DialogMode,
};

// ---- sound: no device ----
constexpr SoundService kNullSound = {
    .InitSoundSystem = MinusOne,
    .TermSoundSystem = Zero,
    .StopCurrentMusic = Zero,
    .SetSoundHandlesPaused = NothingWith,
    .SetSoftSoundPlayersPaused = NothingWith,
    .RefillAllStreamSounds = Zero,
    .RefillAllSoftSoundPlayers = Zero,
    .PollMusicPlayback = Zero,
    .HandleMciMusicEnd = Zero,
};

// ---- movies: no movie kind ----
constexpr MovieService kNullMovies = {
    .BuildYuvToRgbTables = Zero,
    .InitMovieModule = Zero,
    .TermMovieModule = Zero,
    .CheckMovieModuleReady = MinusOne,
    .PauseAllMovies = MinusOne,
    .ResumeAllMovies = MinusOne,
};

// ---- models: no model kinds ----
constexpr ModelService kNullModels = {.InitModelHandles = Zero, .TermModelHandles = Zero};

// ---- on-screen log: none ----
constexpr ScreenLogService kNullScreenLog = {.InitScreenLog = Zero, .EndScreenLog = Zero};

// ---- network: not started ----
int NullPumpNetworkMessages(int) { return 0; }
LRESULT NullHandleSocketMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

constexpr NetworkService kNullNetwork = {
    .PumpNetworkMessages = NullPumpNetworkMessages,
    .HandleSocketMessage = NullHandleSocketMessage,
    .EndNetwork = Zero,
};

constinit EngineServices g_services = {kNullGraphics, kNullDisplay,   kNullSound,  kNullMovies,
                                       kNullModels,   kNullScreenLog, kNullNetwork};

// A registered slot, else the null one.
template <typename F>
void Take(F* slot, F given, F fallback) {
  *slot = given ? given : fallback;
}

}  // namespace

const EngineServices& Services() { return g_services; }

#define TAKE(slot) Take(&s.slot, t.slot, n.slot)

void RegisterGraphicsService(const GraphicsService* table) {
  const GraphicsService& n = kNullGraphics;
  const GraphicsService& t = table ? *table : n;
  GraphicsService& s = g_services.graphics;
  TAKE(InitGraphics);
  TAKE(EndGraphics);
  TAKE(SetRestoreCallback);
  TAKE(HasRestoreCallback);
  TAKE(InitBaseImageModule);
  TAKE(EndBaseImageModule);
  TAKE(InitSoftImageKind);
  TAKE(EndSoftImageKind);
  TAKE(DeleteAllSoftImages);
  TAKE(ChangeScreenMode);
  TAKE(CountDisplayModes);
  TAKE(GetDisplayModeEntry);
  TAKE(SetScreenSizeVars);
  TAKE(GetScreenSizeVars);
  TAKE(QueryColorDepth);
  TAKE(Is320x240Emulation);
  TAKE(Set320x240Emulation);
  TAKE(Is320x240EmulationAllowed);
  TAKE(GetHardwareMode);
  TAKE(IsPresentingFrame);
  TAKE(FlipForRedraw);
  TAKE(RepaintFromSavedScreen);
  TAKE(ReleaseGraphicsDevice);
  TAKE(RestoreAfterDeviceLoss);
  TAKE(SetDrawingTarget);
  TAKE(GetDrawingTarget);
  TAKE(SetVSyncWait);
  TAKE(IsVSyncWait);
  TAKE(SetMaskScreenUsed);
  TAKE(IsMaskScreenUsed);
  TAKE(DrawKeyInputField);
}

void RegisterDisplayService(const DisplayService* table) {
  const DisplayService& n = kNullDisplay;
  const DisplayService& t = table ? *table : n;
  DisplayService& s = g_services.display;
  TAKE(GetDirectDrawObject);
  TAKE(HasD3D9Device);
  TAKE(IsD3D9DeviceLost);
  TAKE(EndD3D9Scene);
  TAKE(SetD3D9DialogMode);
  TAKE(GetD3D9DialogMode);
}

void RegisterSoundService(const SoundService* table) {
  const SoundService& n = kNullSound;
  const SoundService& t = table ? *table : n;
  SoundService& s = g_services.sound;
  TAKE(InitSoundSystem);
  TAKE(TermSoundSystem);
  TAKE(StopCurrentMusic);
  TAKE(SetSoundHandlesPaused);
  TAKE(SetSoftSoundPlayersPaused);
  TAKE(RefillAllStreamSounds);
  TAKE(RefillAllSoftSoundPlayers);
  TAKE(PollMusicPlayback);
  TAKE(HandleMciMusicEnd);
}

void RegisterMovieService(const MovieService* table) {
  const MovieService& n = kNullMovies;
  const MovieService& t = table ? *table : n;
  MovieService& s = g_services.movies;
  TAKE(BuildYuvToRgbTables);
  TAKE(InitMovieModule);
  TAKE(TermMovieModule);
  TAKE(CheckMovieModuleReady);
  TAKE(PauseAllMovies);
  TAKE(ResumeAllMovies);
}

void RegisterModelService(const ModelService* table) {
  const ModelService& n = kNullModels;
  const ModelService& t = table ? *table : n;
  ModelService& s = g_services.models;
  TAKE(InitModelHandles);
  TAKE(TermModelHandles);
}

void RegisterScreenLogService(const ScreenLogService* table) {
  const ScreenLogService& n = kNullScreenLog;
  const ScreenLogService& t = table ? *table : n;
  ScreenLogService& s = g_services.screenLog;
  TAKE(InitScreenLog);
  TAKE(EndScreenLog);
}

void RegisterNetworkService(const NetworkService* table) {
  const NetworkService& n = kNullNetwork;
  const NetworkService& t = table ? *table : n;
  NetworkService& s = g_services.network;
  TAKE(PumpNetworkMessages);
  TAKE(HandleSocketMessage);
  TAKE(EndNetwork);
}

#undef TAKE
