// Stream sounds played from a file on disk: untrusted WAVE or Ogg Vorbis bytes
// written to a temporary file, then opened as a stream sound on a started sound
// system (manual output, no sound thread) and played with refills, loops and
// seeks. Two bytes lead:
//   byte 0: bits 0-1 the source type (0: decoded whole, 2: file bytes in memory,
//           3: read from the open file; 1 also reads from the file), bit 2 8-bit
//           Ogg output, bit 3 a loop start half way, bits 4-5 extra sources
//           of the same file (0 to 2), bit 6 loops of each source, bit 7 play
//           once instead of looping;
//   byte 1: the script of the play: bits 0-2 refill passes per step (1 to 8),
//           bits 3-4 render sizes, bits 5-7 the position set between steps.
// The rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/handle.h"
#include "fuzz_files.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_internal.h"
#include "vorbisfile_leak.h"

namespace {

bool Started() {
  static const bool started = [] {
    setenv("ZARVO_AUDIO", "manual", 1);
    SetSoundThreadDisabled(1);
    return InitSoundSystem() == 0;
  }();
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18) || !Started()) return 0;
  const uint8_t how = data[0];
  const uint8_t script = data[1];
  const std::string path = fuzzfiles::TempFolder::Get().Write("stream.snd", data + 2, size - 2);
  if (path.empty()) return 0;

  int type = how & 3;
  if (type == 1) type = 3;
  SoundLoadSettings s{type, 0, (how & 4) ? 1 : 2, 0};
  const int loops = how >> 6 & 1;
  const Handle h = CreateHandle(KindSound, -1);
  if (h == -1) return 0;
  if (AddStreamSoundFile(&s, path.c_str(), loops, h, type, -1, 0) == 0) {
    const int extra = how >> 4 & 3;
    for (int i = 0; i < extra; ++i) AddStreamSoundFile(&s, path.c_str(), loops, h, type, -1, 0);
    PrimeStreamSound(h, 0);
    if (how & 8) SetSoundLoopStartSample(GetSoundLengthSamples(h) / 2, h);
    PlaySoundHandle(h, (how & 0x80) ? 1 : 3, 1);
    const int passes = (script & 7) + 1;
    const int frames = 256 << (script >> 3 & 3);
    std::vector<uint8_t> mixed;
    for (int step = 0; step < 6; ++step) {
      for (int i = 0; i < passes; ++i) {
        DsManualRender(frames, &mixed);
        RefillAllStreamSounds();
      }
      GetSoundPosition(h);
      GetSoundTimeMs(h);
      CheckSoundPlaying(h);
      if (step == 2) {
        // A seek: to the start, a few bytes in, half way, near or past the end.
        const int64_t length = GetSoundLengthSamples(h);
        const int64_t at[8] = {0, 3, 1000, length / 2, length - 1, length, length + 4096, -1};
        const int64_t bytes = at[script >> 5] * 4;
        SetSoundPosition(bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes), h);
        PlaySoundHandle(h, (how & 0x80) ? 1 : 3, 0);
      }
    }
    StopSoundHandle(h);
    // Played again from the start once stopped.
    PlaySoundHandle(h, 1, 1);
    DsManualRender(frames, &mixed);
    RefillAllStreamSounds();
  }
  DeleteHandle(h);
  return 0;
}
