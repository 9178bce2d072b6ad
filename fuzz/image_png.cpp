// The PNG loader over untrusted bytes.
#include "image_loader_fuzz.h"
#include "graphics/image/pngjpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(data, size, LoadPngImage);
}
