// The modules above core register their service tables with core when the
// program starts, before anything can start the library: every program that
// links the engine gets this object (see CMakeLists.txt). A module that is not
// listed here, or a slot it leaves empty, answers as a machine without it.
#include "core/services.h"
#include "graphics/baseimage.h"
#include "network/network.h"
#include "sound/sound.h"

namespace {

void RegisterEngineServices() {
  GraphicsService graphics{};
  graphics.InitBaseImageModule = InitBaseImageModule;
  graphics.EndBaseImageModule = EndBaseImageModule;
  RegisterGraphicsService(&graphics);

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

  NetworkService network{};
  network.PumpNetworkMessages = PumpNetworkMessages;
  network.HandleSocketMessage = HandleSocketMessage;
  network.EndNetwork = EndNetwork;
  RegisterNetworkService(&network);
}

const bool g_registered = (RegisterEngineServices(), true);

}  // namespace
