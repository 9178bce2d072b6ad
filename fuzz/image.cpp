// Image files from untrusted bytes through the load front end over memory: the
// dispatcher and every loader. The first byte picks the options (bit 0 DIB
// output, bit 1 mirroring); an accepted image is then read whole, turned, and
// converted to a DIB. The loaders get the executions: images over
// kMaxProcessedPixels are only loaded plainly and read, as the processing after
// the load costs a large image seconds and tells nothing more.
#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"

namespace {

constexpr int64_t kMaxProcessedPixels = int64_t{1} << 20;

void ReadAll(const uint8_t* p, int64_t bytes) {
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < bytes; i++) sink = sink ^ p[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int toDib = data[0] & 1;
  const int mirror = (data[0] >> 1) & 1;
  BaseImage img{};
  if (LoadBaseImage(nullptr, data + 1, size - 1, 1, 0, 0, &img, nullptr, nullptr) != 0) return 0;
  ReadAll(img.pixels, GetBaseImageDataSize(&img));
  const bool small = static_cast<int64_t>(img.width) * img.height <= kMaxProcessedPixels;
  ReleaseBaseImage(&img);
  if (!small) return 0;
  BITMAPINFO* info = nullptr;
  void* bits = nullptr;
  if (LoadBaseImage(nullptr, data + 1, size - 1, 1, toDib, mirror, &img, &info, &bits) != 0) return 0;
  if (toDib) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int64_t stride = (static_cast<int64_t>(h.biWidth) * h.biBitCount / 8 + 3) & ~int64_t{3};
    ReadAll(static_cast<const uint8_t*>(bits), stride * -static_cast<int64_t>(h.biHeight));
    TrackedFree(bits);
    TrackedFree(info);
    return 0;
  }
  ReadAll(img.pixels, GetBaseImageDataSize(&img));
  DibInfoBlock block;
  void* dib = nullptr;
  const int converted = ConvertBaseImageToDib(&img, &block.info, &dib, 0, data[0] >> 2 & 1);
  if (converted == 1) TrackedFree(dib);
  RotateBaseImage180(&img);
  ReleaseBaseImage(&img);
  return 0;
}
