#include "core/archivefile.h"

#include <atomic>
#include <cstring>

#include "core/base.h"
#include "core/diskfile.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/os/fs.h"
#include "zarvo.h"

namespace {

// The file-table lock: open, close, path lookups, the shared table and the
// lookup cache. A recursive mutex that exists from the start; the set-up flag
// only tells whether it has been "created" (and unreferenced archives freed).
CRITICAL_SECTION g_lock;
std::atomic<int> g_lockReady{0};
std::atomic<int> g_setUp{0};

char g_ext[ARCHIVE_EXT_SIZE];
size_t g_extLen = 0;

SharedArchiveRecord* g_shared[ARCHIVE_SHARED_MAX];
int g_sharedCount = 0;

// The archive found by the last successful walk.
char g_cachePath[FILE_PATH_MAX];     // looked-up form (upper-cased)
char g_cacheOwnPath[FILE_PATH_MAX];  // the path's own case, to open the file by
size_t g_cacheLen = 0;               // length of its folder part; 0 = empty
int g_cacheSlot = -1;

ArchiveFileRecord* g_files[ARCHIVE_OPEN_FILES_MAX];
int g_fileCount = 0;

class Locked {
 public:
  Locked() { EnterCriticalSection(&g_lock); }
  ~Locked() { LeaveCriticalSection(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

void EnsureLock() {
  if (g_lockReady.load()) return;
  Locked hold;
  if (g_lockReady.load()) return;
  InitializeCriticalSection(&g_lock);
  g_lockReady = 1;
  FreeUnreferencedArchives();
}

void UpperAscii(char* s) {
  const int charSet = GetCharSet();
  for (; *s != 0; s++) {
    if (IsLeadByte(static_cast<uint8_t>(*s), charSet) && s[1] != 0) {
      s++;
      continue;
    }
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
}

// Equal but for the case of ASCII letters (double-byte characters compared whole).
bool EqualFolded(const char* a, const char* b) {
  const int charSet = GetCharSet();
  while (*a != 0 && *b != 0) {
    if (IsLeadByte(static_cast<uint8_t>(*a), charSet) && a[1] != 0) {
      if (a[0] != b[0] || a[1] != b[1]) return false;
      a += 2;
      b += 2;
      continue;
    }
    char x = *a++, y = *b++;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return *a == *b;
}

// Start of the last segment of a path (double-byte aware).
size_t LastSegment(const char* path) {
  const int charSet = GetCharSet();
  size_t start = 0;
  for (size_t i = 0; path[i] != 0; i++) {
    if (IsLeadByte(static_cast<uint8_t>(path[i]), charSet) && path[i + 1] != 0) {
      i++;
      continue;
    }
    if (IsPathSep(path[i])) start = i + 1;
  }
  return start;
}

int OpenStateAt(ArchiveState* st, const char* path, int mode, int noWait) {
  ClearArchiveState(st);
  return mode == ARCHIVE_MODE_WHOLE ? OpenArchiveWhole(st, path, nullptr, noWait) : OpenArchiveStream(st, path, nullptr);
}

// Opens the archive file by the path's own case; where the file system keeps a
// name that differs only in case (GRP.hsd for grp/..., grp.HSD, ...) that file.
int OpenArchiveFile(ArchiveState* st, const char* filePath, int mode, int noWait) {
  if (OpenStateAt(st, filePath, mode, noWait) == 0) return 0;
  const size_t cut = LastSegment(filePath);
  const char* wanted = filePath + cut;
  if (*wanted == 0) return -1;
  FsFindData fd;
  FsFind* find = FsFindFirst(filePath, &fd);
  if (!find) return -1;
  int result = -1;
  do {
    if ((fd.attributes & FS_ATTR_DIRECTORY) || std::strcmp(fd.name, wanted) == 0 || !EqualFolded(fd.name, wanted))
      continue;
    char other[FILE_PATH_MAX];
    const size_t nameLen = std::strlen(fd.name);
    if (cut + nameLen >= sizeof(other)) continue;
    std::memcpy(other, filePath, cut);
    std::memcpy(other + cut, fd.name, nameLen + 1);
    if (OpenStateAt(st, other, mode, noWait) == 0) {
      result = 0;
      break;
    }
  } while (FsFindNext(find, &fd));
  FsFindClose(find);
  return result;
}

int OpenSharedAt(int hint, const char* keyPath, const char* filePath, int mode, int noWait) {
  Locked hold;
  if (hint >= 0 && hint < ARCHIVE_SHARED_MAX && g_shared[hint] && std::strcmp(g_shared[hint]->path, keyPath) == 0) {
    g_shared[hint]->refCount++;
    return hint;
  }
  int empty = -1;
  for (int i = 0, seen = 0; i < ARCHIVE_SHARED_MAX && seen < g_sharedCount; i++) {
    if (!g_shared[i]) {
      empty = i;
      continue;
    }
    seen++;
    if (std::strcmp(g_shared[i]->path, keyPath) == 0) {
      g_shared[i]->refCount++;
      return i;
    }
  }
  if (g_sharedCount >= ARCHIVE_SHARED_MAX) {
    FreeUnreferencedArchives();
    if (g_sharedCount >= ARCHIVE_SHARED_MAX) return -1;
  }
  int slot = empty;
  if (slot < 0)
    for (slot = 0; slot < ARCHIVE_SHARED_MAX && g_shared[slot]; slot++) {
    }
  if (slot >= ARCHIVE_SHARED_MAX) return -1;
  if (std::strlen(keyPath) >= sizeof(g_shared[0]->path)) return -1;
  SharedArchiveRecord* rec =
      static_cast<SharedArchiveRecord*>(TrackedCalloc(sizeof(SharedArchiveRecord), __FILE__, __LINE__));
  if (!rec) return -1;
  if (OpenArchiveFile(&rec->archive, filePath, mode, noWait) != 0) {
    TrackedFree(rec);
    return -1;
  }
  rec->refCount = 1;
  StrCopy(rec->path, keyPath);
  g_shared[slot] = rec;
  g_sharedCount++;
  return slot;
}

void DropReference(int slot) {
  Locked hold;
  if (slot >= 0 && slot < ARCHIVE_SHARED_MAX && g_shared[slot] && g_shared[slot]->refCount > 0)
    g_shared[slot]->refCount--;
}

// The absolute path in its own case, and the same upper-cased.
int FullPaths(const char* path, char* own, char* upper) {
  char cwd[FILE_PATH_MAX];
  if (FsGetCurrentDir(cwd, sizeof(cwd)) == 0) {
    // No current folder: absolute paths still resolve.
    if (!path || !IsPathSep(path[0])) return -1;
    StrCopy(cwd, "/");
  }
  if (MakeFullPath(path, own, cwd) != 0) return -1;
  StrCopy(upper, own);
  UpperAscii(upper);
  return 0;
}

ArchiveFileRecord* RecordOf(FileHandle h) {
  if ((h & ~static_cast<uintptr_t>(0x0FFFFFFF)) != ARCHIVE_FILE_TAG) return nullptr;
  const uintptr_t slot = h & 0x0FFFFFFF;
  if (slot >= ARCHIVE_OPEN_FILES_MAX) return nullptr;
  return g_files[slot];
}

ArchiveFindRecord* FindOf(FindHandle h) {
  if (h == -1 || h == 0) return nullptr;
  return reinterpret_cast<ArchiveFindRecord*>(h);
}

const FileFuncTable kArchiveSet = {
    ArchiveFileOpen, ArchiveFileClose, ArchiveFileTell, ArchiveFileSeek,  ArchiveFileRead,  ArchiveFileEof,
    ArchiveFileIsIdle, ArchiveSetDir,  ArchiveGetDir,   ArchiveFindFirst, ArchiveFindNext, ArchiveFindClose,
};

}  // namespace

// ---- archives and paths ----
int SetArchiveExtension(const char* ext) {
  Locked hold;
  const size_t len = ext ? std::strlen(ext) : 0;
  if (len == 0 || len >= ARCHIVE_EXT_SIZE) {
    g_extLen = 0;
    g_ext[0] = 0;
    return 0;
  }
  std::memcpy(g_ext, ext, len + 1);
  g_extLen = len;
  return 0;
}

int MakeArchiveFullPath(const char* path, char* out) {
  char own[FILE_PATH_MAX];
  if (FullPaths(path, own, out) != 0) {
    out[0] = 0;
    return -1;
  }
  return 0;
}

int MapPathToArchive(const char* path, int* slotOut, char* archivePath, char* innerPath) {
  EnsureLock();
  Locked hold;
  char own[FILE_PATH_MAX], full[FILE_PATH_MAX];
  if (FullPaths(path, own, full) != 0) return -1;
  const char* ext = g_extLen ? g_ext : "ZVA";
  const size_t extLen = std::strlen(ext);
  int slot = -1;
  size_t folderLen = 0;

  if (g_cacheLen != 0 && std::strncmp(full, g_cachePath, g_cacheLen) == 0 && IsPathSep(full[g_cacheLen])) {
    slot = OpenSharedAt(g_cacheSlot, g_cachePath, g_cacheOwnPath, ARCHIVE_MODE_STREAM, 0);
    if (slot < 0) return -1;
    g_cacheSlot = slot;
    folderLen = g_cacheLen;
  } else {
    // From the root down: the shortest folder first. The empty segment before
    // the first separator is the root itself.
    const int charSet = GetCharSet();
    size_t i = IsPathSep(full[0]) ? 1 : 0;
    while (full[i] != 0) {
      const size_t start = i;
      while (full[i] != 0 && !IsPathSep(full[i]))
        i += (IsLeadByte(static_cast<uint8_t>(full[i]), charSet) && full[i + 1] != 0) ? 2 : 1;
      if (full[i] == 0 || i == start) return -1;  // the file name, or an empty segment
      if (i + 1 + extLen >= FILE_PATH_MAX) return -1;
      char candidate[FILE_PATH_MAX], candidateOwn[FILE_PATH_MAX];
      std::memcpy(candidate, full, i);
      std::memcpy(candidateOwn, own, i);
      candidate[i] = candidateOwn[i] = '.';
      std::memcpy(candidate + i + 1, ext, extLen + 1);
      std::memcpy(candidateOwn + i + 1, ext, extLen + 1);
      slot = OpenSharedAt(-1, candidate, candidateOwn, ARCHIVE_MODE_STREAM, 0);
      if (slot >= 0) {
        StrCopy(g_cachePath, candidate);
        StrCopy(g_cacheOwnPath, candidateOwn);
        g_cacheLen = i;
        g_cacheSlot = slot;
        folderLen = i;
        break;
      }
      i++;
    }
    if (slot < 0) return -1;
  }
  if (slotOut) *slotOut = slot;
  if (archivePath) StrCopy(archivePath, g_shared[slot]->path);
  if (innerPath) StrCopy(innerPath, full + folderLen + 1);
  return 0;
}

int OpenSharedArchive(int hint, const char* archivePath, int mode, int noWait) {
  EnsureLock();
  return OpenSharedAt(hint, archivePath, archivePath, mode, noWait);
}

void FreeUnreferencedArchives() {
  Locked hold;
  for (int i = 0; i < ARCHIVE_SHARED_MAX && g_sharedCount > 0; i++) {
    SharedArchiveRecord* rec = g_shared[i];
    if (!rec || rec->refCount >= 1) continue;
    CloseArchive(&rec->archive);
    TrackedFree(rec);
    g_shared[i] = nullptr;
    g_sharedCount--;
  }
}

int InitArchives() {
  if (g_setUp.load()) return -1;
  {
    Locked hold;
    InitializeCriticalSection(&g_lock);
    g_lockReady = 1;
    FreeUnreferencedArchives();
    g_setUp = 1;
  }
  SetArchiveFileFuncSet(&kArchiveSet);
  return 0;
}

int EndArchives() {
  if (!g_setUp.load()) return -1;
  Locked hold;
  FreeUnreferencedArchives();
  DeleteCriticalSection(&g_lock);
  g_lockReady = 0;
  g_setUp = 0;
  return 0;
}

const FileFuncTable* GetArchiveFileFuncs() { return &kArchiveSet; }

int GetSharedArchiveCount() {
  Locked hold;
  return g_sharedCount;
}

SharedArchiveRecord* GetSharedArchiveRecord(int slot) {
  Locked hold;
  return slot >= 0 && slot < ARCHIVE_SHARED_MAX ? g_shared[slot] : nullptr;
}

int GetOpenArchiveFileCount() {
  Locked hold;
  return g_fileCount;
}

ArchiveFileRecord* GetArchiveFileRecord(FileHandle file) { return RecordOf(file); }

// ---- slot functions ----
FileHandle ArchiveFileOpen(const char* path, int cacheFlag, int reserved, int asyncFlag) {
  if (!path) return 0;
  EnsureLock();
  Locked hold;
  if (g_fileCount >= ARCHIVE_OPEN_FILES_MAX) {
    WriteLog("同時に開けるファイルの数が限界を超えました\n");
    return 0;
  }
  int slot = 0;
  while (slot < ARCHIVE_OPEN_FILES_MAX && g_files[slot]) slot++;
  if (slot >= ARCHIVE_OPEN_FILES_MAX) return 0;
  ArchiveFileRecord* rec =
      static_cast<ArchiveFileRecord*>(TrackedCalloc(sizeof(ArchiveFileRecord), __FILE__, __LINE__));
  if (!rec) {
    WriteLog("ファイルの情報を格納するメモリの確保に失敗しました\n");
    return 0;
  }
  int archiveSlot = -1;
  char inner[FILE_PATH_MAX];
  if (MapPathToArchive(path, &archiveSlot, nullptr, inner) == 0) {
    // Found archive, missing entry: no plain file is looked for.
    rec->inArchive = 1;
    rec->archiveSlot = archiveSlot;
    if (OpenArchiveEntry(&rec->reader, &g_shared[archiveSlot]->archive, inner, asyncFlag) != 0) {
      DropReference(archiveSlot);
      TrackedFree(rec);
      return 0;
    }
  } else {
    rec->inArchive = 0;
    rec->archiveSlot = -1;
    rec->disk = DiskFileOpen(path, cacheFlag, reserved, asyncFlag);
    if (!rec->disk) {
      TrackedFree(rec);
      return 0;
    }
  }
  g_files[slot] = rec;
  g_fileCount++;
  return static_cast<FileHandle>(slot) | ARCHIVE_FILE_TAG;
}

int ArchiveFileClose(FileHandle file) {
  EnsureLock();
  Locked hold;
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec) return -1;
  if (rec->inArchive) {
    DropReference(rec->archiveSlot);
    CloseArchiveEntry(&rec->reader);
  } else {
    DiskFileClose(rec->disk);
  }
  TrackedFree(rec);
  g_files[file & 0x0FFFFFFF] = nullptr;
  g_fileCount--;
  return 0;
}

int64_t ArchiveFileTell(FileHandle file) {
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec) return -1;
  return rec->inArchive ? TellArchiveEntry(&rec->reader) : DiskFileTell(rec->disk);
}

int ArchiveFileSeek(FileHandle file, int64_t offset, int origin) {
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec) return -1;
  return rec->inArchive ? SeekArchiveEntry(&rec->reader, offset, origin) : DiskFileSeek(rec->disk, offset, origin);
}

uint32_t ArchiveFileRead(void* buffer, uint32_t size, uint32_t count, FileHandle file) {
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec || size == 0) return 0;  // no element is read from a bad handle
  if (!rec->inArchive) return DiskFileRead(buffer, size, count, rec->disk);
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  if (bytes > 0xFFFFFFFFu) bytes = 0xFFFFFFFFu;
  return ReadArchiveEntry(&rec->reader, buffer, static_cast<uint32_t>(bytes)) / size;
}

int ArchiveFileEof(FileHandle file) {
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec) return -1;
  return rec->inArchive ? ArchiveEntryEof(&rec->reader) : DiskFileEof(rec->disk);
}

int ArchiveFileIsIdle(FileHandle file) {
  ArchiveFileRecord* rec = RecordOf(file);
  if (!rec) return -1;
  return rec->inArchive ? PollArchiveEntryRead(&rec->reader) : DiskFileIsIdle(rec->disk);
}

int ArchiveSetDir(const char* folder) {
  if (folder) FsSetCurrentDir(folder);
  return 0;
}

int ArchiveGetDir(char* buffer) {
  if (buffer) FsGetCurrentDir(buffer, FILE_PATH_MAX);
  return 0;
}

FindHandle ArchiveFindFirst(const char* pattern, FindRecord* record) {
  if (!pattern) return -1;
  ArchiveFindRecord* h =
      static_cast<ArchiveFindRecord*>(TrackedCalloc(sizeof(ArchiveFindRecord), __FILE__, __LINE__));
  if (!h) return -1;
  h->archiveSlot = -1;
  h->diskFind = -1;
  EnsureLock();
  // The search walks the archive's current directory, which opens share.
  Locked hold;
  int slot = -1;
  char inner[FILE_PATH_MAX];
  if (MapPathToArchive(pattern, &slot, nullptr, inner) == 0) {
    h->inArchive = 1;
    h->archiveSlot = slot;
    h->archiveFind = FindArchiveFirst(&g_shared[slot]->archive, inner, record);
    if (!h->archiveFind) {
      DropReference(slot);
      TrackedFree(h);
      return -1;
    }
  } else {
    h->diskFind = DiskFindFirst(pattern, record);
    if (h->diskFind == -1) {
      TrackedFree(h);
      return -1;
    }
  }
  return reinterpret_cast<FindHandle>(h);
}

int ArchiveFindNext(FindHandle find, FindRecord* record) {
  ArchiveFindRecord* h = FindOf(find);
  if (!h) return -1;
  if (!h->inArchive) return DiskFindNext(h->diskFind, record);
  if (FindArchiveNext(h->archiveFind, record) != 0) return -1;
  h->archiveFind->index++;
  return 0;
}

int ArchiveFindClose(FindHandle find) {
  ArchiveFindRecord* h = FindOf(find);
  if (!h) return -1;
  if (h->inArchive) {
    FreeArchiveFind(h->archiveFind);
    DropReference(h->archiveSlot);
  } else {
    DiskFindClose(h->diskFind);
  }
  TrackedFree(h);
  return 0;
}
