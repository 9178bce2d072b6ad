// WAVE through the compression manager from untrusted bytes: a RIFF WAVE file
// whose format chunk picks the decoder (seeds: MS ADPCM, IMA ADPCM, A-law,
// mu-law, extensible PCM). The first byte picks the loop start.
#include "sound_converter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  soundfuzz::Run(data + 1, size - 1, 31 & ~kConvertWaveAcm, 2, int64_t{data[0]} * 300);
  return 0;
}
