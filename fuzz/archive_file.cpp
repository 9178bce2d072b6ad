// ZVA archives opened from a file of untrusted bytes. The first byte picks the
// road (low two bits), the rest is the archive file:
//   0: OpenArchiveStream, entries read from the file;
//   1: OpenArchiveWhole, waited for;
//   2: OpenArchiveWhole without waiting, its end polled;
//   3: the archive file layer: <folder>/FZ/... served from <folder>/FZ.ZVA through
//      ArchiveFindFirst/Next and ArchiveFileOpen, read, seek, tell, eof and idle.
// Roads 0 to 2 with bit 2 set take a key string before the archive (a length
// byte, 0 to 15 from its low four bits, then that many bytes).
#include <cstdint>
#include <cstring>
#include <string>

#include "archive_walk.h"
#include "core/archivefile.h"
#include "fuzz_files.h"

namespace {

// Names that could step out of the archive's folder are not followed: "." and
// "..", any "/", and a backslash outside double-byte characters.
bool SafeName(const char* name) {
  if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  if (std::strchr(name, '/')) return false;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(name); *p; p++) {
    if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
      if (*++p == 0) break;
      continue;
    }
    if (*p == '\\') return false;
  }
  return true;
}

void ReadFile(const std::string& path, int async) {
  const FileHandle h = ArchiveFileOpen(path.c_str(), 0, 0, async);
  if (!h) return;
  uint8_t buf[512];
  uint64_t total = 0;
  while (total < fuzzarc::kMaxUnpacked) {
    const uint32_t n = ArchiveFileRead(buf, 1, sizeof(buf), h);
    ArchiveFileIsIdle(h);
    if (n == 0) break;
    total += n;
  }
  ArchiveFileEof(h);
  ArchiveFileSeek(h, -5, 2);
  ArchiveFileRead(buf, 4, 2, h);
  ArchiveFileSeek(h, 1, 1);
  ArchiveFileTell(h);
  ArchiveFileSeek(h, 2, 0);
  ArchiveFileRead(buf, 3, 1, h);
  ArchiveFileClose(h);
}

void WalkFiles(const std::string& folder, int depth, int* budget) {
  if (depth > fuzzarc::kMaxWalkDepth) return;
  FindRecord rec;
  const FindHandle find = ArchiveFindFirst((folder + "/*").c_str(), &rec);
  if (find == -1) return;
  std::vector<FindRecord> found(1, rec);
  while (--*budget > 0 && ArchiveFindNext(find, &rec) == 0) found.push_back(rec);
  ArchiveFindClose(find);
  for (const FindRecord& r : found) {
    if (!SafeName(r.name)) continue;
    const std::string path = folder + "/" + r.name;
    if (r.directory)
      WalkFiles(path, depth + 1, budget);
    else
      ReadFile(path, *budget & 1);
    if (--*budget <= 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int road = data[0] & 3;
  const bool keyed = road != 3 && (data[0] & 4);
  data++;
  size--;
  std::string key;
  if (keyed && !fuzzarc::TakeKey(&data, &size, &key)) return 0;
  const std::string file = fuzzfiles::TempFolder::Get().Write("FZ.ZVA", data, size);
  if (file.empty()) return 0;

  if (road == 3) {
    int budget = fuzzarc::kMaxEntries;
    WalkFiles(fuzzfiles::TempFolder::Get().path() + "/FZ", 0, &budget);
    FreeUnreferencedArchives();
    return 0;
  }
  ArchiveState st;
  ClearArchiveState(&st);
  const char* keyString = keyed ? key.c_str() : nullptr;
  const int opened = road == 0 ? OpenArchiveStream(&st, file.c_str(), keyString)
                               : OpenArchiveWhole(&st, file.c_str(), keyString, road == 2);
  if (opened != 0) return 0;
  if (road == 2) FinishArchiveAsyncOpen(&st);
  fuzzarc::WalkArchive(&st);
  CloseArchive(&st);
  return 0;
}
