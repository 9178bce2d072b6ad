// ZVA archives from untrusted bytes. The first byte picks the road:
//   even: the rest is an archive image: OpenArchiveMem, a walk of every folder
//         (searches, "..", entry lookups, entry reads with seeks), then close,
//         which must give the image back exactly as it was;
//   odd:  the rest is an LZ block for DecompressArchiveData and ExpandArchiveLz.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archivedir.h"

namespace {

constexpr uint32_t kMaxUnpacked = 1u << 22;
constexpr int kMaxWalkDepth = 24;
constexpr int kMaxEntries = 4000;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void ReadAll(ArchiveState* st, const std::string& path, int async) {
  ArchiveEntryReader r;
  if (OpenArchiveEntry(&r, st, path.c_str(), async) != 0) return;
  uint8_t buf[512];
  uint64_t total = 0;
  while (total < kMaxUnpacked) {
    const uint32_t n = ReadArchiveEntry(&r, buf, sizeof(buf));
    if (n == 0) break;
    PollArchiveEntryRead(&r);
    total += n;
  }
  SeekArchiveEntry(&r, -7, 2);
  ReadArchiveEntry(&r, buf, sizeof(buf));
  SeekArchiveEntry(&r, 3, 0);
  ReadArchiveEntry(&r, buf, 5);
  TellArchiveEntry(&r);
  ArchiveEntryEof(&r);
  CloseArchiveEntry(&r);
}

void Walk(ArchiveState* st, const std::string& folder, int depth, int* budget) {
  if (depth > kMaxWalkDepth) return;
  const std::string pattern = folder.empty() ? "*" : folder + "\\*";
  FindRecord rec;
  ArchiveFindState* fs = FindArchiveFirst(st, pattern.c_str(), &rec);
  if (!fs) return;
  std::vector<FindRecord> found(1, rec);
  while (--*budget > 0 && FindArchiveNext(fs, &rec) == 0) {
    found.push_back(rec);
    fs->index++;
  }
  FreeArchiveFind(fs);
  for (const FindRecord& r : found) {
    if (std::strcmp(r.name, ".") == 0 || std::strcmp(r.name, "..") == 0) continue;
    const std::string path = folder.empty() ? r.name : folder + "\\" + r.name;
    if (r.directory) {
      if (ChangeArchiveDir(st, path.c_str(), 1, nullptr) == 0) {
        ChangeArchiveDir(st, "..", 1, nullptr);
        ChangeArchiveDir(st, "/", 1, nullptr);
      }
      Walk(st, path, depth + 1, budget);
    } else {
      uint32_t offset = 0, size = 0;
      FindArchiveEntryData(st, path.c_str(), &offset, &size);
      ReadAll(st, path, *budget & 1);
    }
    if (--*budget <= 0) return;
  }
}

void FuzzImage(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return;
  std::vector<uint8_t> image(data, data + size);
  ArchiveState st;
  ClearArchiveState(&st);
  if (OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), nullptr) != 0) {
    if (std::memcmp(image.data(), data, size) != 0) std::abort();  // a refused image stays as given
    return;
  }
  int budget = kMaxEntries;
  Walk(&st, "", 0, &budget);
  FindArchiveEntry("A.PNG\\X", &st);
  GetArchiveImage(&st);
  CloseArchive(&st);
  if (std::memcmp(image.data(), data, size) != 0) std::abort();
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
