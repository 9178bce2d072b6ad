// The Ogg Vorbis opener and method from untrusted bytes. Bit 0 of the first
// byte picks 8-bit output, the rest of it the loop start.
#include "sound_converter_fuzz.h"
#include "vorbisfile_leak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  soundfuzz::Run(data + 1, size - 1, 31 & ~kConvertOgg, (data[0] & 1) ? 1 : 2, int64_t{data[0] >> 1} * 512);
  return 0;
}
