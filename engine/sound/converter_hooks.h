// Test hooks of the converter.
#pragma once
#include <vorbis/vorbisfile.h>

#include "sound/converter.h"

// Replaces the media-graph method's open (null: the built-in one).
// The opener fills the graph state, the output format and the buffer size.
void SetGraphMethodOpener(int (*open)(SoundConverter* c));
// The stream callbacks the Ogg method gives the Vorbis library.
ov_callbacks GetConverterOggCallbacks();
