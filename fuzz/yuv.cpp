// The YUV frame converters over untrusted frames and sizes. Five bytes lead:
//   0: the layout (YV12, NV12, NV11, YUY2, UYVY, YVYU; value mod 6);
//   1, 2: frame width and height (0 to 255); bit 7 of byte 4 makes the width negative;
//   3: the row stride: 0 (no gaps), else the layout's minimum plus it as a signed byte;
//   4: the output image: width and height each the frame's -1 to +2 (bits 0-1, 2-3),
//      pitch 4 x width -3 to +6 (bits 4-5), bit 6 three bytes per pixel.
// The rest is the frame. Only the frame's own pixels of the output may change,
// nothing at all when the converter refuses, and a written pixel is opaque.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/image/yuv.h"

namespace {

using Converter = int (*)(const uint8_t*, size_t, int, int, int, BaseImage*);
constexpr Converter kConverters[] = {ConvertYV12ToBGRA, ConvertNV12ToBGRA, ConvertNV11ToBGRA,
                                     ConvertYUY2ToBGRA, ConvertUYVYToBGRA, ConvertYVYUToBGRA};
constexpr uint8_t kSentinel = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int layout = data[0] % 6;
  const bool packed = layout >= 3;
  int w = data[1];
  const int h = data[2];
  if (data[4] & 0x80) w = -w;
  const int stride = data[3] == 0 ? 0 : (packed ? 2 * w : w) + static_cast<int8_t>(data[3]);

  const int ow = w + (data[4] & 3) - 1;
  const int oh = h + (data[4] >> 2 & 3) - 1;
  const int pitch = 4 * ow + 3 * (data[4] >> 4 & 3) - 3;
  const int bpp = data[4] & 0x40 ? 3 : 4;
  const size_t bytes = ow > 0 && oh > 0 && pitch > 0 ? static_cast<size_t>(oh) * pitch : 0;
  std::vector<uint8_t> pixels(bytes, kSentinel);
  BaseImage out{};
  out.format.bytesPerPixel = static_cast<uint8_t>(bpp);
  out.format.bitDepth = static_cast<uint8_t>(8 * bpp);
  out.width = ow;
  out.height = oh;
  out.pitch = pitch;
  out.pixels = bytes ? pixels.data() : nullptr;

  const int result = kConverters[layout](data + 5, size - 5, w, h, stride, &out);
  if (result != 0 && result != -1) std::abort();
  for (size_t i = 0; i < bytes; i++) {
    if (pixels[i] == kSentinel) continue;
    const int64_t y = static_cast<int64_t>(i / pitch), x = static_cast<int64_t>(i % pitch) / 4;
    if (result != 0) std::abort();                      // a refusal wrote
    if (x >= w || y >= h || i % pitch >= 4u * ow) std::abort();  // written outside the frame
  }
  if (result == 0 && bytes)
    for (int y = 0; y < h && y < oh; y++)
      for (int x = 0; x < w && 4 * x + 3 < pitch; x++) {
        const uint8_t* p = pixels.data() + static_cast<size_t>(y) * pitch + 4 * x;
        const bool written = p[0] != kSentinel || p[1] != kSentinel || p[2] != kSentinel || p[3] != kSentinel;
        if (written && p[3] != 255) std::abort();
      }
  return 0;
}
