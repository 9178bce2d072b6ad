// ZVA archives scrambled with a key string, from untrusted bytes: the key comes
// first (a length byte, 0 to 15 from its low four bits, then that many bytes,
// cut at a NUL; empty is the built-in key), the rest is an archive image for
// OpenArchiveMem, walked whole and closed; the image must come back exactly as
// it was given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string key;
  if (!fuzzarc::TakeKey(&data, &size, &key) || size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> image(data, data + size);
  auto unchanged = [&] { return image.size() == size && std::equal(image.begin(), image.end(), data); };
  ArchiveState st;
  ClearArchiveState(&st);
  if (OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), key.c_str()) != 0) {
    if (!unchanged()) std::abort();
    return 0;
  }
  fuzzarc::WalkArchive(&st);
  CloseArchive(&st);
  if (!unchanged()) std::abort();
  return 0;
}
