// WAVE sound data from untrusted bytes. The first byte picks the road:
//   even: the rest goes through the converter over memory: open, reads of
//         varying sizes with seeks, then a whole conversion after a fresh open;
//   odd:  the rest is a file image for LoadSoundFromImage on a started sound
//         system (manual output, no sound thread), maybe given a loop point,
//         then played with refill passes and deleted.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/file.h"
#include "core/handle.h"
#include "core/memory.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/converter.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_internal.h"

namespace {

void Convert(const uint8_t* data, size_t size) {
  MemStream* stream = OpenMemStream(data, size);
  if (!stream) return;
  SoundConverter c;
  if (OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), 0, 2, 0) == 0) {
    std::vector<uint8_t> out(70000);
    int step = 1;
    for (int i = 0; i < 64; ++i) {
      int n = ReadSoundConverter(&c, out.data(), step);
      if (n <= 0) break;
      step = step * 7 % 65521 + 1;
      if (i == 8) SeekSoundConverter(&c, 3);
    }
    CloseSoundConverter(&c);
  }
  if (OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), 0, 2, 0) == 0) {
    WAVEFORMATEX f;
    void* pcm = nullptr;
    int bytes = 0;
    if (ConvertWholeSound(&c, &f, &pcm, &bytes) == 0) TrackedFree(pcm);
    CloseSoundConverter(&c);
  }
  CloseMemStream(stream);
}

void Load(const uint8_t* data, size_t size) {
  static const bool started = [] {
    setenv("ZARVO_AUDIO", "manual", 1);
    SetSoundThreadDisabled(1);
    return InitSoundSystem() == 0;
  }();
  if (!started) return;
  Handle h = CreateHandle(KindSound, -1);
  if (h == -1) return;
  SoundLoadSettings s{0, 0, 2, 0};
  if (LoadSoundFromImage(&s, h, data, static_cast<int>(size), 3, -1, 0) == 0) {
    // A loop point half way turns it into a stream sound; passes refill it.
    if (size & 2) SetSoundLoopStartSample(GetSoundLengthSamples(h) / 2, h);
    PlaySoundHandle(h, 3, 1);
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 4; ++i) {
      DsManualRender(512, &mixed);
      RefillAllStreamSounds();
    }
  }
  DeleteHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  if (data[0] & 1) {
    Load(data + 1, size - 1);
  } else {
    Convert(data + 1, size - 1);
  }
  return 0;
}
