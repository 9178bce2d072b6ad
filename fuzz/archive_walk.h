// Shared body of the archive fuzz targets: a walk of every folder of an opened
// archive (searches, "..", entry lookups, entry reads with seeks), bounded in
// entries, depth and bytes read.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archivedir.h"

namespace fuzzarc {

constexpr uint32_t kMaxUnpacked = 1u << 22;
constexpr int kMaxWalkDepth = 24;
constexpr int kMaxEntries = 4000;

inline void ReadAll(ArchiveState* st, const std::string& path, int async) {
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

inline void Walk(ArchiveState* st, const std::string& folder, int depth, int* budget) {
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

// The whole walk of an opened archive, a lookup of a path through a file, and
// the image.
inline void WalkArchive(ArchiveState* st) {
  int budget = kMaxEntries;
  Walk(st, "", 0, &budget);
  FindArchiveEntry("A.PNG\\X", st);
  GetArchiveImage(st);
}

// A key string taken from the front of the input: a length byte (0 to 15, from
// its low four bits) and that many bytes, cut at a NUL. False when the input is
// shorter.
inline bool TakeKey(const uint8_t** data, size_t* size, std::string* key) {
  if (*size < 1) return false;
  const size_t n = (*data)[0] & 15;
  if (*size < 1 + n) return false;
  key->assign(reinterpret_cast<const char*>(*data + 1), n);
  key->resize(std::strlen(key->c_str()));
  *data += 1 + n;
  *size -= 1 + n;
  return true;
}

}  // namespace fuzzarc
