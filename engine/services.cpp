// The modules above core register their service tables with core when the
// program starts, before anything can start the library: every program that
// links the engine gets this object (see CMakeLists.txt). A module that is not
// listed here, or a slot it leaves empty, answers as a machine without it.
#include "core/services.h"
#include "d3d9/display.h"
#include "graphics/image/baseimage.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/text/keyinput_draw.h"
#include "graphics/draw/mask.h"
#include "graphics/screen/screen.h"
#include "graphics/text/screenlog.h"
#include "network/network.h"
#include "sound/sound.h"

namespace {

int CurrentHardwareMode() { return hardwareMode; }

void RegisterEngineServices() {
  GraphicsService graphics{};
  graphics.InitGraphics = InitGraphics;
  graphics.EndGraphics = EndGraphics;
  graphics.SetRestoreCallback = SetRestoreCallback;
  graphics.HasRestoreCallback = HasRestoreCallback;
  graphics.ChangeScreenMode = ChangeScreenMode;
  graphics.CountDisplayModes = CountDisplayModes;
  graphics.GetDisplayModeEntry = GetDisplayModeEntry;
  graphics.SetScreenSizeVars = SetScreenSizeVars;
  graphics.GetScreenSizeVars = GetScreenSizeVars;
  graphics.QueryColorDepth = QueryColorDepth;
  graphics.Is320x240Emulation = [] { return ScreenState.emulate320x240; };
  graphics.Set320x240Emulation = [](int flag) { ScreenState.emulate320x240 = flag; };
  graphics.IsPresentingFrame = [] { return ScreenState.presenting; };
  graphics.FlipForRedraw = FlipForRedraw;
  graphics.ReleaseGraphicsDevice = ReleaseGraphicsDevice;
  graphics.RestoreAfterDeviceLoss = RestoreAfterDeviceLoss;
  graphics.InitBaseImageModule = InitBaseImageModule;
  graphics.EndBaseImageModule = EndBaseImageModule;
  graphics.InitSoftImageKind = InitSoftImageKind;
  graphics.EndSoftImageKind = EndSoftImageKind;
  graphics.DeleteAllSoftImages = DeleteAllSoftImages;
  graphics.GetHardwareMode = CurrentHardwareMode;
  graphics.SetDrawingTarget = SetDrawingTarget;
  graphics.GetDrawingTarget = GetDrawingTarget;
  graphics.SetVSyncWait = SetVSyncWait;
  graphics.IsVSyncWait = IsVSyncWait;
  graphics.SetMaskScreenUsed = SetMaskScreenUsed;
  graphics.IsMaskScreenUsed = IsMaskScreenUsed;
  graphics.DrawKeyInputField = DrawKeyInputField;
  RegisterGraphicsService(&graphics);

  DisplayService display{};
  display.GetDirectDrawObject = GetDirectDrawObject;
  display.HasD3D9Device = HasD3D9Device;
  display.IsD3D9DeviceLost = IsD3D9DeviceLost;
  display.EndD3D9Scene = EndD3D9Scene;
  display.SetD3D9DialogMode = SetD3D9DialogMode;
  display.GetD3D9DialogMode = GetD3D9DialogMode;
  RegisterDisplayService(&display);

  SoundService sound{};
  sound.InitSoundSystem = InitSoundSystem;
  sound.TermSoundSystem = TermSoundSystem;
  sound.StopCurrentMusic = StopCurrentMusic;
  sound.SetSoundHandlesPaused = SetSoundHandlesPaused;
  sound.SetSoftSoundPlayersPaused = [](int flag) { SetSoftSoundPlayersPaused(flag); };
  sound.RefillAllStreamSounds = RefillAllStreamSounds;
  sound.RefillAllSoftSoundPlayers = RefillAllSoftSoundPlayers;
  sound.PollMusicPlayback = PollMusicPlayback;
  sound.HandleMciMusicEnd = HandleMciMusicEnd;
  RegisterSoundService(&sound);

  ScreenLogService screenLog{};
  screenLog.InitScreenLog = InitScreenLog;
  screenLog.EndScreenLog = EndScreenLog;
  RegisterScreenLogService(&screenLog);

  NetworkService network{};
  network.PumpNetworkMessages = PumpNetworkMessages;
  network.HandleSocketMessage = HandleSocketMessage;
  network.EndNetwork = EndNetwork;
  RegisterNetworkService(&network);
}

const bool g_registered = (RegisterEngineServices(), true);

}  // namespace
