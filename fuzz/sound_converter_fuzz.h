// Shared road of the converter fuzz targets: open over memory with a disable
// mask, reads of varying sizes with seeks (and a loop start), then a whole
// conversion after a fresh open.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "core/syslib.h"
#include "sound/converter.h"

namespace soundfuzz {

inline void Run(const uint8_t* data, size_t size, int mask, int oggBytes, int64_t loopSample) {
  static const bool acm = [] {
    LoadAcmDll();
    return true;
  }();
  (void)acm;
  MemStream* stream = OpenMemStream(data, size);
  if (!stream) return;
  SoundConverter c;
  if (OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), mask, oggBytes, 0) == 0) {
    SetSoundConverterLoopStart(&c, loopSample);
    std::vector<uint8_t> out(70000);
    int step = 1;
    for (int i = 0; i < 48; ++i) {
      int n = ReadSoundConverter(&c, out.data(), step);
      if (n < 0) break;
      step = step * 7 % 65521 + 1;
      if (i == 8) SeekSoundConverter(&c, 3);
      if (i == 20 || (n == 0 && i < 40)) SeekSoundConverter(&c, loopSample);
    }
    GetSoundConverterLength(&c);
    CloseSoundConverter(&c);
  }
  if (OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), mask, oggBytes, 0) == 0) {
    WAVEFORMATEX f;
    void* pcm = nullptr;
    int bytes = 0;
    // Whole conversions of what claims to be very long are left to the reads above.
    if (GetSoundConverterLength(&c) <= (64 << 20) && ConvertWholeSound(&c, &f, &pcm, &bytes) == 0) TrackedFree(pcm);
    CloseSoundConverter(&c);
  }
  CloseMemStream(stream);
}

}  // namespace soundfuzz
