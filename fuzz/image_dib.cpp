// CreateBaseImageFromDib on untrusted descriptions. Input: the 40 header bytes
// (little-endian fields), then 2^biBitCount colour entries (at most 256) or three
// masks, then the bits. Like the platform call, the function needs as many bits
// as the description says: shorter inputs are passed over, and the bits are
// copied into a block of exactly that size so that any read past it shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"

namespace {

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 40) return 0;
  DibInfoBlock block;
  std::memset(&block, 0, sizeof(block));
  BITMAPINFOHEADER& h = block.info.bmiHeader;
  h.biSize = Le(data, 4);
  h.biWidth = static_cast<int32_t>(Le(data + 4, 4));
  h.biHeight = static_cast<int32_t>(Le(data + 8, 4));
  h.biPlanes = static_cast<uint16_t>(Le(data + 12, 2));
  h.biBitCount = static_cast<uint16_t>(Le(data + 14, 2));
  h.biCompression = Le(data + 16, 4);
  h.biSizeImage = Le(data + 20, 4);
  h.biClrUsed = Le(data + 32, 4);
  size_t pos = 40;
  const size_t colours = h.biBitCount <= 8 ? (size_t{1} << h.biBitCount) : 3;
  if (size - pos < colours * 4) return 0;
  std::memcpy(block.info.bmiColors, data + pos, colours * 4);
  pos += colours * 4;

  // Bits the description calls for: stride x rows, capped for speed.
  int64_t need = 16;
  const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // Sizes far past any cap get 16 bytes: they must be refused unread.
  if (h.biWidth > 0 && h.biWidth <= (1 << 20) && rows > 0 && rows <= (1 << 20) && h.biBitCount >= 1 &&
      h.biBitCount <= 32)
    need = (static_cast<int64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4 * rows;
  if (need > (int64_t{1} << 22) || static_cast<int64_t>(size - pos) < need) return 0;
  std::vector<uint8_t> bits(data + pos, data + pos + need);

  for (int copy : {0, 1}) {
    BaseImage img{};
    const int result = CreateBaseImageFromDib(&block.info, bits.data(), &img, copy);
    if (result < 0) continue;
    volatile uint8_t sink = 0;
    const int64_t bytes = static_cast<int64_t>(img.pitch) * img.height;
    for (int64_t i = 0; i < bytes; i++) sink = sink ^ img.pixels[i];
    DibInfoBlock back;
    void* dib = nullptr;
    if (ConvertBaseImageToDib(&img, &back.info, &dib, 1, 0) == 1) TrackedFree(dib);
    if (result == 1) ReleaseBaseImage(&img);
  }
  return 0;
}
