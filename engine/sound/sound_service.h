// The sound module's table of the sound service.
#pragma once
#include "core/services.h"

extern const SoundService kSoundServiceTable;
