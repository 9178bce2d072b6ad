// INTERIM stand-ins for sound start-up and end; see sound_init.h.
#include "sound/sound_init.h"

int InitSoundSystem() { return -1; }
int TermSoundSystem() { return 0; }
int StopCurrentMusic() { return 0; }
