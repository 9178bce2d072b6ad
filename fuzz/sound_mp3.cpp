// The MPEG frame scan and the MP3 method from untrusted bytes. The first byte
// picks the loop start (in 1152-sample steps) that the pre-roll stream decodes
// toward; the rest is the file.
#include "sound_converter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  soundfuzz::Run(data + 1, size - 1, 31 & ~kConvertMp3, 2, int64_t{data[0]} * 1152);
  return 0;
}
