// assetgen: draws the game's sprite sheets and synthesises its sounds and music
// into a data folder. Everything is computed, so two runs give the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

// One sheet of the table drawn in memory, cells where the cut table puts them.
Canvas DrawSheet(int sheet_id);

// Mono 16-bit PCM at 44.1 kHz.
using Pcm = std::vector<int16_t>;
// Sound effect by its file name without folder and extension ("at1").
Pcm SynthEffect(const std::string& name);
// Music track of slot `bgm` (BgmId): an intro up to its loop point, then a loud
// marker from the loop-point sample and a loop section of at least 3.5 s.
Pcm SynthTrack(int bgm);
// The title music, about 5 s.
Pcm SynthTitle();

std::vector<uint8_t> WavBytes(const Pcm& pcm);
// Encodes with libmp3lame (mono, CBR, no tag frame); empty on failure.
std::vector<uint8_t> Mp3Bytes(const Pcm& pcm);

// Writes grp/, se/, bgm/ and an empty system/ under `root`; false with a message
// on failure.
bool Generate(const std::string& root, std::string* error);

}  // namespace assetgen
