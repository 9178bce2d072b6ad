// The services of the modules above core, as core sees them: one table of entry
// points per service (graphics and screen, display device, sound, movies,
// models, the on-screen log, the network messages of the pump). A module
// registers its table before library start-up, as a driver registers with its
// front-end, and core calls it only through Services(). The slots carry the
// owning module's public names. A service that nobody registered, and any slot
// left empty in a registered table, answers as a machine without that
// subsystem: software mode without a display device, no sound, no movies, no
// models, no on-screen log, no network.
#pragma once
#include <cstdint>

#include "core/charinput.h"
#include "platform/window/window.h"

struct DisplayModeInfo {
  int width, height, colorBitDepth, refreshRate;
};

// Graphics and screen: start-up and end, the screen mode and its variables,
// presentation, device loss and the draw settings that the window code reads.
struct GraphicsService {
  int (*InitGraphics)();
  int (*EndGraphics)();
  int (*SetRestoreCallback)(void (*callback)());  // NULL selects the default reload
  int (*HasRestoreCallback)();
  int (*InitBaseImageModule)();
  int (*EndBaseImageModule)();
  int (*InitSoftImageKind)();
  int (*EndSoftImageKind)();
  int (*DeleteAllSoftImages)();
  int (*ChangeScreenMode)(int w, int h, int bpp, int toWindow, int rate);
  int (*CountDisplayModes)();
  DisplayModeInfo (*GetDisplayModeEntry)(int index);
  void (*SetScreenSizeVars)(int w, int h);
  void (*GetScreenSizeVars)(int* w, int* h);
  int (*QueryColorDepth)();
  int (*Is320x240Emulation)();
  void (*Set320x240Emulation)(int flag);
  int (*Is320x240EmulationAllowed)();
  int (*GetHardwareMode)();  // 1 display device, 0 software renderer
  int (*IsPresentingFrame)();
  int (*FlipForRedraw)();
  // Repaint from a picture of the screen kept in a base image: 0, or -1 when none is kept.
  int (*RepaintFromSavedScreen)(HDC dc);
  void (*ReleaseGraphicsDevice)();
  int (*RestoreAfterDeviceLoss)();
  int (*SetDrawingTarget)(int target);  // -2 back screen, -4 front screen
  int (*GetDrawingTarget)();
  int (*SetVSyncWait)(int flag);
  int (*IsVSyncWait)();
  int (*SetMaskScreenUsed)(int on);
  int (*IsMaskScreenUsed)();
  // Draws a key-input field with its cursor (visible or not) in the given colours.
  int (*DrawKeyInputField)(int x, int y, const KeyInputRecord* record, const KeyInputColors* colors,
                           int cursorVisible);
};

// The display device (Direct3D 9 and DirectDraw).
struct DisplayService {
  void* (*GetDirectDrawObject)();
  int (*HasD3D9Device)();
  int (*IsD3D9DeviceLost)();
  void (*EndD3D9Scene)();
  int (*SetD3D9DialogMode)(int flag);
  int (*GetD3D9DialogMode)();
};

struct SoundService {
  int (*InitSoundSystem)();  // -1: no sound, and the system runs silent
  int (*TermSoundSystem)();
  int (*StopCurrentMusic)();
  void (*SetSoundHandlesPaused)(int flag);
  void (*SetSoftSoundPlayersPaused)(int flag);
  int (*RefillAllStreamSounds)();
  int (*RefillAllSoftSoundPlayers)();
  int (*PollMusicPlayback)();
  int (*HandleMciMusicEnd)();
};

struct MovieService {
  int (*BuildYuvToRgbTables)();
  int (*InitMovieModule)();
  int (*TermMovieModule)();
  int (*CheckMovieModuleReady)();  // 0 set up, else -1
  int (*PauseAllMovies)();
  int (*ResumeAllMovies)();
};

// The model handle kinds of the display device layer.
struct ModelService {
  int (*InitModelHandles)();
  int (*TermModelHandles)();
};

struct ScreenLogService {
  int (*InitScreenLog)();
  int (*EndScreenLog)();
};

// The window message that carries socket notifications to the network service.
constexpr UINT WM_NETWORK_EVENT = 0x0505;

// The network messages of the pump.
struct NetworkService {
  int (*PumpNetworkMessages)(int deleteClosed);
  LRESULT (*HandleSocketMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int (*EndNetwork)();
};

struct EngineServices {
  GraphicsService graphics;
  DisplayService display;
  SoundService sound;
  MovieService movies;
  ModelService models;
  ScreenLogService screenLog;
  NetworkService network;
};

// The tables in force; every slot is set.
const EngineServices& Services();

// Copies the table (NULL: none); its empty slots take the machine-without answers.
// Registration belongs before library start-up, on one thread.
void RegisterGraphicsService(const GraphicsService* table);
void RegisterDisplayService(const DisplayService* table);
void RegisterSoundService(const SoundService* table);
void RegisterMovieService(const MovieService* table);
void RegisterModelService(const ModelService* table);
void RegisterScreenLogService(const ScreenLogService* table);
void RegisterNetworkService(const NetworkService* table);
