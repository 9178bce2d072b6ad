// The BMP loader (plain, RLE8, RLE4 and the 24-bit conversion) over untrusted bytes.
#include "image_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(data, size, LoadBmpImage);
}
