// The converter's media-graph method over untrusted bytes: the memory reader,
// the MPEG audio decoder, the sample grabber and the null renderer. The first
// byte picks the loop start (in 1152-sample steps); the rest is the stream.
#include "sound_converter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 18)) return 0;
  soundfuzz::Run(data + 1, size - 1, 31 & ~kConvertGraph, 2, int64_t{data[0]} * 1152);
  return 0;
}
