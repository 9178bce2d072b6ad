#include "sound/sound_service.h"

#include "sound/sound.h"

constinit const SoundService kSoundServiceTable = {
    .InitSoundSystem = InitSoundSystem,
    .TermSoundSystem = TermSoundSystem,
    .StopCurrentMusic = StopCurrentMusic,
    .SetSoundHandlesPaused = SetSoundHandlesPaused,
    .SetSoftSoundPlayersPaused = [](int flag) { SetSoftSoundPlayersPaused(flag); },
    .RefillAllStreamSounds = RefillAllStreamSounds,
    .RefillAllSoftSoundPlayers = RefillAllSoftSoundPlayers,
    .PollMusicPlayback = PollMusicPlayback,
    .HandleMciMusicEnd = HandleMciMusicEnd,
};
