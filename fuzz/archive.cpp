// ZVA archives from untrusted bytes. The first byte picks the road:
//   even: the rest is an archive image: OpenArchiveMem, a walk of every folder
//         (searches, "..", entry lookups, entry reads with seeks), then close,
//         which must give the image back exactly as it was;
//   odd:  the rest is an LZ block for DecompressArchiveData and ExpandArchiveLz.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive_walk.h"
#include "platform/os/bytes.h"

namespace {

using fuzzarc::kMaxUnpacked;

// An empty copy has no data pointer: compare by contents, never through memcmp.
bool Unchanged(const std::vector<uint8_t>& image, const uint8_t* data, size_t size) {
  return image.size() == size && std::equal(image.begin(), image.end(), data);
}

void FuzzImage(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return;
  std::vector<uint8_t> image(data, data + size);
  ArchiveState st;
  ClearArchiveState(&st);
  if (OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), nullptr) != 0) {
    if (!Unchanged(image, data, size)) std::abort();  // a refused image stays as given
    return;
  }
  fuzzarc::WalkArchive(&st);
  CloseArchive(&st);
  if (!Unchanged(image, data, size)) std::abort();
}

void FuzzBlock(const uint8_t* data, size_t size) {
  // An exact-size copy so that any read past the block is caught.
  std::vector<uint8_t> block(data, data + size);
  std::vector<uint8_t> dest;
  if (size >= ZVA_LZ_HEADER_SIZE) {
    const uint32_t unpacked = Le32(block.data()), packed = Le32(block.data() + 4);
    if (unpacked <= kMaxUnpacked) {
      dest.assign(unpacked, 0);
      ExpandArchiveLz(block.data(), static_cast<uint32_t>(size), dest.data(), unpacked);
      // The public entry point trusts the block's own packed size, as its callers do.
      if (packed <= size) {
        DecompressArchiveData(block.data(), nullptr);
        DecompressArchiveData(block.data(), dest.data());
      }
    }
  } else {
    ExpandArchiveLz(block.data(), static_cast<uint32_t>(size), nullptr, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    FuzzBlock(data + 1, size - 1);
  } else {
    FuzzImage(data + 1, size - 1);
  }
  return 0;
}
