// The services of the modules above core, as core sees them: one table of entry
// points per service (graphics and screen, display device, sound, movies,
// models, the on-screen log, the network messages of the pump). A module
// registers its table before library start-up, as a driver registers with its
// front-end, and core calls it only through Services(). The slots carry the
// owning module's public names. A service that nobody registered, and any slot
// left empty in a registered table, answers as a machine without that
// subsystem: software mode without a display device, no sound, no movies, no
// models, no on-screen log, no network.
//
// Each service is one list of slots, X(return type, name, (parameters)[, null
// answer]), from which the table, its null table and the fill of empty slots are
// made. A slot without a null answer returns 0 (a null pointer, nothing); a null
// answer is MinusOne, One or a function of core/services.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/charinput.h"
#include "platform/window/window.h"
#include "core/movie_view.h"

struct GraphTextureView;
struct GraphRecord;
struct GraphDrawView;
struct ConvertPixelRectArgs;
struct ColorFormat;
struct BaseImage;

struct DisplayModeInfo {
  int width, height, colorBitDepth, refreshRate;
};

// Graphics and screen: start-up and end, the screen mode and its variables,
// presentation, device loss and the draw settings that the window code reads.
#define ZARVO_GRAPHICS_SLOTS(X)                                                                      \
  X(int, InitGraphics, ())                                                                           \
  X(int, EndGraphics, ())                                                                            \
  X(int, SetRestoreCallback, (void (*callback)())) /* NULL selects the default reload */             \
  X(int, HasRestoreCallback, (), One)              /* the default reload is selected */              \
  X(int, InitBaseImageModule, ())                                                                    \
  X(int, EndBaseImageModule, ())                                                                     \
  X(int, InitSoftImageKind, ())                                                                      \
  X(int, EndSoftImageKind, ())                                                                       \
  X(int, DeleteAllSoftImages, ())                                                                    \
  X(int, ChangeScreenMode, (int w, int h, int bpp, int toWindow, int rate))                          \
  X(int, CountDisplayModes, (), NullCountDisplayModes)                                               \
  X(DisplayModeInfo, GetDisplayModeEntry, (int index), NullGetDisplayModeEntry)                      \
  X(void, SetScreenSizeVars, (int w, int h), NullSetScreenSizeVars)                                  \
  X(void, GetScreenSizeVars, (int* w, int* h), NullGetScreenSizeVars)                                \
  X(int, QueryColorDepth, (), NullQueryColorDepth)                                                   \
  X(int, Is320x240Emulation, (), NullIs320x240Emulation)                                             \
  X(void, Set320x240Emulation, (int flag), NullSet320x240Emulation)                                  \
  X(int, Is320x240EmulationAllowed, (), One)                                                         \
  X(int, GetHardwareMode, ()) /* 1 display device, 0 software renderer */                            \
  X(int, IsPresentingFrame, ())                                                                      \
  X(int, FlipForRedraw, ())                                                                          \
  /* Repaint from a picture of the screen kept in a base image: 0, or -1 when none is kept. */       \
  X(int, RepaintFromSavedScreen, (HDC dc), MinusOne)                                                 \
  X(void, ReleaseGraphicsDevice, ())                                                                 \
  X(int, RestoreAfterDeviceLoss, ())                                                                 \
  X(int, SetDrawingTarget, (int target), NullSetDrawingTarget) /* -2 back screen, -4 front screen */ \
  X(int, GetDrawingTarget, (), NullGetDrawingTarget)                                                 \
  X(int, SetVSyncWait, (int flag), NullSetVSyncWait)                                                 \
  X(int, IsVSyncWait, (), NullIsVSyncWait)                                                           \
  X(int, SetMaskScreenUsed, (int on), NullSetMaskScreenUsed)                                         \
  X(int, IsMaskScreenUsed, (), NullIsMaskScreenUsed)                                                 \
  /* Draws a key-input field with its cursor (visible or not) in the given colours. */               \
  X(int, DrawKeyInputField,                                                                          \
    (int x, int y, const KeyInputRecord* record, const KeyInputColors* colors, int cursorVisible)) \
  /* What the display device reads of a graph; allowLoading 0 refuses one with a load pending. */   \
  X(int, GetGraphTextureView, (int handle, int allowLoading, GraphTextureView* out), MinusOne)       \
  X(int, ConvertPixelRect, (const ConvertPixelRectArgs* args), MinusOne)                             \
  X(int, HalveImage,                                                                                 \
    (const ColorFormat* format, uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int w, int h), \
    MinusOne)                                                                                        \
  X(int, GetDepthGraphHandle, (), MinusOne) /* the user depth graph; negative: none */                \
  /* A new graph from an image file in memory, loaded at once: its handle, or -1. */               \
  X(int, LoadGraphFromMemImage, (const void* data, size_t size, uint32_t transColor), MinusOne)    \
  /* What the device's graph draws read of a graph (piece -1: no piece). */                         \
  X(int, GetGraphDrawView, (const GraphRecord* graph, int piece, GraphDrawView* out), MinusOne)    \
  /* Base images for the model textures: an image file in memory, a new image, the whole source */ \
  /* stretched smoothly over the whole destination, a half turn. 0 / -1. */                         \
  X(int, LoadBaseImageFromMem, (const void* data, size_t size, BaseImage* out), MinusOne)          \
  X(int, CreateBaseImage, (int w, int h, const ColorFormat* format, BaseImage* out), MinusOne)     \
  X(int, ReleaseBaseImage, (BaseImage* image))                                                    \
  X(int, StretchBaseImage, (const BaseImage* src, BaseImage* dst), MinusOne)                       \
  X(int, RotateBaseImage180, (BaseImage* image), MinusOne)                                        \
  /* Graphs loaded now without colour-key transparency: an image file in memory into an existing */ \
  /* graph (0 / -1), and base images into a new graph (handle -1) or an existing one; the graph's */ \
  /* handle, or -1. The images stay the caller's. */                                                \
  X(int, ReloadGraphFromMemImage, (int handle, const void* data, size_t size), MinusOne)           \
  X(int, LoadGraphFromBaseImages, (int handle, BaseImage* colour, BaseImage* alpha), MinusOne)

// The display device (Direct3D 9 and DirectDraw).
#define ZARVO_DISPLAY_SLOTS(X)                                 \
  X(void*, GetDirectDrawObject, ())                            \
  X(int, HasD3D9Device, ())                                    \
  X(int, IsD3D9DeviceLost, ())                                 \
  X(void, EndD3D9Scene, ())                                    \
  X(int, SetD3D9DialogMode, (int flag), NullSetD3D9DialogMode) \
  X(int, GetD3D9DialogMode, (), NullGetD3D9DialogMode)

#define ZARVO_SOUND_SLOTS(X)                                                           \
  X(int, InitSoundSystem, (), MinusOne) /* -1: no sound, and the system runs silent */ \
  X(int, TermSoundSystem, ())                                                          \
  X(int, StopCurrentMusic, ())                                                         \
  X(void, SetSoundHandlesPaused, (int flag))                                           \
  X(void, SetSoftSoundPlayersPaused, (int flag))                                       \
  X(int, RefillAllStreamSounds, ())                                                    \
  X(int, RefillAllSoftSoundPlayers, ())                                                \
  X(int, PollMusicPlayback, ())                                                        \
  X(int, HandleMciMusicEnd, ())

// Movies; the graphics front-end and the display device reach the module only
// through the slots from OpenMovieHandle on.
#define ZARVO_MOVIE_SLOTS(X)                                                                            \
  X(int, BuildYuvToRgbTables, ())                                                                       \
  X(int, InitMovieModule, ())                                                                           \
  X(int, TermMovieModule, ())                                                                           \
  X(int, CheckMovieModuleReady, (), MinusOne) /* 0 set up, else -1 */                                   \
  X(int, PauseAllMovies, (), MinusOne)                                                                  \
  X(int, ResumeAllMovies, (), MinusOne)                                                                 \
  X(int, OpenMovieHandle, (const uint32_t* settings, const char* file, int* w, int* h, int option, int async), \
    MinusOne)                                                                                           \
  X(MovieView*, GetMovieRecord, (int handle))                                                           \
  X(int, SetMovieFrameCallback, (int handle, MovieFrameCallback callback, int user), MinusOne)          \
  X(int, RefreshMovieFrame, (int handle, int reserved), MinusOne)                                       \
  X(void, CopyMovieLoadSettings, (uint32_t* out), NullCopyMovieLoadSettings) /* setting word 0 */       \
  X(int, ConvertTheoraFrame, (TheoraPlayer* player, int toImage, int toSurface, int async))             \
  X(void*, GetTheoraYuvSurface, (TheoraPlayer* player))                                                 \
  X(int, MarkMovieSurfaceLost, (int handle), MinusOne)

// The model handle kinds of the display device layer.
#define ZARVO_MODEL_SLOTS(X)   \
  X(int, InitModelHandles, ()) \
  X(int, TermModelHandles, ())

#define ZARVO_SCREEN_LOG_SLOTS(X) \
  X(int, InitScreenLog, ())       \
  X(int, EndScreenLog, ())

// The window message that carries socket notifications to the network service.
constexpr UINT WM_NETWORK_EVENT = 0x0505;

// The network messages of the pump.
#define ZARVO_NETWORK_SLOTS(X)                                                               \
  X(int, PumpNetworkMessages, (int deleteClosed))                                            \
  X(LRESULT, HandleSocketMessage, (HWND window, UINT message, WPARAM wParam, LPARAM lParam)) \
  X(int, EndNetwork, ())

// The services: X(table type, member of EngineServices, slot list).
#define ZARVO_SERVICES(X)                                \
  X(GraphicsService, graphics, ZARVO_GRAPHICS_SLOTS)     \
  X(DisplayService, display, ZARVO_DISPLAY_SLOTS)        \
  X(SoundService, sound, ZARVO_SOUND_SLOTS)              \
  X(MovieService, movies, ZARVO_MOVIE_SLOTS)             \
  X(ModelService, models, ZARVO_MODEL_SLOTS)             \
  X(ScreenLogService, screenLog, ZARVO_SCREEN_LOG_SLOTS) \
  X(NetworkService, network, ZARVO_NETWORK_SLOTS)

#define ZARVO_SERVICE_SLOT(ret, name, params, ...) ret(*name) params;
#define ZARVO_SERVICE_TABLE(Table, member, SLOTS) \
  struct Table {                                  \
    SLOTS(ZARVO_SERVICE_SLOT)                     \
  };
ZARVO_SERVICES(ZARVO_SERVICE_TABLE)
#undef ZARVO_SERVICE_TABLE
#undef ZARVO_SERVICE_SLOT

struct EngineServices {
#define ZARVO_SERVICE_MEMBER(Table, member, SLOTS) Table member;
  ZARVO_SERVICES(ZARVO_SERVICE_MEMBER)
#undef ZARVO_SERVICE_MEMBER
};

// The tables in force; every slot is set.
const EngineServices& Services();

// RegisterGraphicsService, RegisterDisplayService, RegisterSoundService,
// RegisterMovieService, RegisterModelService, RegisterScreenLogService and
// RegisterNetworkService copy a table (NULL: none); its empty slots take the
// machine-without answers. Registration belongs before library start-up, on one
// thread.
#define ZARVO_SERVICE_REGISTER(Table, member, SLOTS) void Register##Table(const Table* table);
ZARVO_SERVICES(ZARVO_SERVICE_REGISTER)
#undef ZARVO_SERVICE_REGISTER
