#include "core/file.h"

#include <cstring>

#include "core/base.h"
#include "core/diskfile.h"
#include "core/handle.h"
#include "core/log.h"
#include "core/memory.h"
#include "zarvo.h"

namespace {

DiskFile* AsDisk(FileHandle h) { return reinterpret_cast<DiskFile*>(h); }

FileHandle PlainOpen(const char* path, int cacheFlag, int reserved, int asyncFlag) {
  return reinterpret_cast<FileHandle>(DiskFileOpen(path, cacheFlag, reserved, asyncFlag));
}
int PlainClose(FileHandle h) { return DiskFileClose(AsDisk(h)); }
int64_t PlainTell(FileHandle h) { return DiskFileTell(AsDisk(h)); }
int PlainSeek(FileHandle h, int64_t offset, int origin) { return DiskFileSeek(AsDisk(h), offset, origin); }
uint32_t PlainRead(void* buffer, uint32_t size, uint32_t count, FileHandle h) {
  return DiskFileRead(buffer, size, count, AsDisk(h));
}
int PlainEof(FileHandle h) { return DiskFileEof(AsDisk(h)); }
int PlainIsIdle(FileHandle h) { return DiskFileIsIdle(AsDisk(h)); }

constexpr FileFuncTable kPlainSet = {
    PlainOpen, PlainClose, PlainTell,   PlainSeek,     PlainRead,     PlainEof,
    PlainIsIdle, DiskSetDir, DiskGetDir, DiskFindFirst, DiskFindNext, DiskFindClose,
};

// The archive-aware set. The archive layer hands its functions in through
// SetArchiveFileFuncSet; until then the plain set stands in for it.
FileFuncTable g_archiveSet = kPlainSet;
// The installed table starts as the archive-aware set, archive use on.
FileFuncTable g_installed = kPlainSet;
int g_useArchive = 1;

const FileFuncTable& DefaultSet() { return g_useArchive ? g_archiveSet : kPlainSet; }

bool SameTable(const FileFuncTable& a, const FileFuncTable& b) {
  return a.open == b.open && a.close == b.close && a.tell == b.tell && a.seek == b.seek && a.read == b.read &&
         a.eof == b.eof && a.isIdle == b.isIdle && a.setDir == b.setDir && a.getDir == b.getDir &&
         a.findFirst == b.findFirst && a.findNext == b.findNext && a.findClose == b.findClose;
}

// ---- memory stream functions over StreamValue ----
MemStream* AsMem(StreamValue v) { return reinterpret_cast<MemStream*>(v); }
int64_t MemTellSlot(StreamValue v) { return MemStreamTell(AsMem(v)); }
int MemSeekSlot(StreamValue v, int64_t offset, int origin) { return MemStreamSeek(AsMem(v), offset, origin); }
uint32_t MemReadSlot(void* buffer, uint32_t size, uint32_t count, StreamValue v) {
  return MemStreamRead(buffer, size, count, AsMem(v));
}
int MemEofSlot(StreamValue v) { return MemStreamEof(AsMem(v)); }
int MemIsIdleSlot(StreamValue v) { return MemStreamIsIdle(AsMem(v)); }
int MemCloseSlot(StreamValue v) { return CloseMemStream(AsMem(v)); }

constexpr StreamFuncs kFileStreamFuncs = {FileTell, FileSeek, FileRead, FileEof, FileIsIdle, FileClose};
constexpr StreamFuncs kMemStreamFuncs = {MemTellSlot, MemSeekSlot, MemReadSlot,
                                         MemEofSlot,  MemIsIdleSlot, MemCloseSlot};

// ---- file handle kind ----
struct FileHandleRecord {
  HandleHead head;
  FileHandle file;
};

int CreateFileHandleRecord(HandleHead*) { return 0; }

// Whether the last byte of s[0..len) is the second byte of a double-byte character.
bool EndsInDoubleByte(const char* s, size_t len) {
  int charSet = GetCharSet();
  size_t i = 0;
  while (i < len) {
    size_t step = (IsLeadByte(static_cast<uint8_t>(s[i]), charSet) && i + 1 < len) ? 2 : 1;
    if (i + step == len) return step == 2;
    i += step;
  }
  return false;
}

}  // namespace

// ---- the installed table ----
int SetFileFuncs(const FileFuncTable* table) {
  g_installed = table ? *table : DefaultSet();
  return 0;
}

int IsDefaultFileFuncs() { return SameTable(g_installed, DefaultSet()) ? 1 : 0; }

int SetUseArchive(int flag) {
  int on = flag ? 1 : 0;
  if (on == g_useArchive) return 0;
  int wasDefault = IsDefaultFileFuncs();
  g_useArchive = on;
  if (wasDefault) g_installed = DefaultSet();
  return 0;
}

int GetUseArchive() { return g_useArchive; }

FileFuncTable* GetFileFuncTable() { return &g_installed; }

const FileFuncTable* GetPlainFileFuncs() { return &kPlainSet; }

void SetArchiveFileFuncSet(const FileFuncTable* set) {
  int wasDefault = IsDefaultFileFuncs();
  g_archiveSet = set ? *set : kPlainSet;
  if (wasDefault) g_installed = DefaultSet();
}

const FileFuncTable* GetArchiveFileFuncSet() { return &g_archiveSet; }

// ---- entry points ----
FileHandle FileOpen(const char* path, int cacheFlag, int reserved, int asyncFlag) {
  return g_installed.open ? g_installed.open(path, cacheFlag, reserved, asyncFlag) : 0;
}
int FileClose(FileHandle file) { return g_installed.close ? g_installed.close(file) : -1; }
int64_t FileTell(FileHandle file) { return g_installed.tell ? g_installed.tell(file) : -1; }
int FileSeek(FileHandle file, int64_t offset, int origin) {
  return g_installed.seek ? g_installed.seek(file, offset, origin) : -1;
}
uint32_t FileRead(void* buffer, uint32_t size, uint32_t count, FileHandle file) {
  return g_installed.read ? g_installed.read(buffer, size, count, file) : 0;
}
int FileEof(FileHandle file) { return g_installed.eof ? g_installed.eof(file) : -1; }
int FileIsIdle(FileHandle file) { return g_installed.isIdle ? g_installed.isIdle(file) : 1; }
int FileSetDir(const char* folder) { return g_installed.setDir ? g_installed.setDir(folder) : 0; }
int FileGetDir(char* buffer) {
  if (!g_installed.getDir) {
    if (buffer) buffer[0] = 0;
    return 0;
  }
  return g_installed.getDir(buffer);
}

// ---- streams ----
const StreamFuncs* GetFileStreamFuncs() { return &kFileStreamFuncs; }
const StreamFuncs* GetMemStreamFuncs() { return &kMemStreamFuncs; }

MemStream* OpenMemStream(const void* data, size_t size) {
  MemStream* s = static_cast<MemStream*>(TrackedAlloc(sizeof(MemStream), __FILE__, __LINE__));
  if (!s) return nullptr;
  s->data = static_cast<const uint8_t*>(data);
  s->size = data ? size : 0;
  s->position = 0;
  s->eof = 0;
  return s;
}

int CloseMemStream(MemStream* s) {
  if (!s) return -1;
  TrackedFree(s);
  return 0;
}

int64_t MemStreamTell(MemStream* s) { return s ? static_cast<int64_t>(s->position) : -1; }

int MemStreamEof(MemStream* s) { return s ? static_cast<int>(s->eof) : 1; }

int MemStreamIsIdle(MemStream*) { return 1; }

int MemStreamSeek(MemStream* s, int64_t offset, int origin) {
  if (!s) return -1;
  // Sizes of real memory are far below 2^63; the sums cannot overflow.
  int64_t size = static_cast<int64_t>(s->size);
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(s->position) + offset; break;
    case 2: target = size + offset; break;
    default: target = 0; break;
  }
  if (target < 0) target = 0;
  if (target > size) target = size;
  s->position = static_cast<size_t>(target);
  s->eof = 0;
  return 0;
}

uint32_t MemStreamRead(void* buffer, uint32_t size, uint32_t count, MemStream* s) {
  if (!s) return 0;
  if (s->position >= s->size) {
    s->eof = 1;
    return 0;
  }
  if (count == 0 || !buffer) return 0;
  size_t remaining = s->size - s->position;
  uint64_t n = count;
  if (static_cast<uint64_t>(size) * count > remaining) n = remaining / size;
  if (n > 0) {
    size_t bytes = static_cast<size_t>(n * size);
    std::memcpy(buffer, s->data + s->position, bytes);
    s->position += bytes;
    s->eof = 0;
    return static_cast<uint32_t>(n);
  }
  // Fewer bytes than one element are left: they are copied and the stream ends,
  // but no whole element was read.
  std::memcpy(buffer, s->data + s->position, remaining);
  s->position = s->size;
  s->eof = 0;
  return 0;
}

// ---- full paths ----
namespace {

// A bounded output path.
struct PathOut {
  char* buf;
  size_t len;
  bool overflow;

  void Append(const char* s, size_t n) {
    if (overflow || len + n + 1 > FILE_PATH_MAX) {
      overflow = true;
      return;
    }
    std::memcpy(buf + len, s, n);
    len += n;
    buf[len] = 0;
  }
  // Cuts at the last separator; the root (nothing before it) stays.
  void StepBack() {
    int charSet = GetCharSet();
    size_t cut = len;
    for (size_t i = 0; i < len;) {
      if (IsLeadByte(static_cast<uint8_t>(buf[i]), charSet) && i + 1 < len) {
        i += 2;
        continue;
      }
      if (IsPathSep(buf[i])) cut = i;
      i++;
    }
    if (cut < len) {
      len = cut;
      buf[len] = 0;
    }
  }
  void AddSegment(const char* seg, size_t n) {
    Append("/", 1);
    Append(seg, n);
  }
};

}  // namespace

int MakeFullPath(const char* path, char* out, const char* base) {
  if (!out) return -1;
  char cwd[FILE_PATH_MAX];
  if (!base) {
    cwd[0] = 0;
    FileGetDir(cwd);
    cwd[FILE_PATH_MAX - 1] = 0;
    base = cwd;
  }
  PathOut o{out, 0, false};
  out[0] = 0;
  size_t baseLen = std::strlen(base);
  if (!path) {
    o.Append(base, baseLen);
  } else {
    const char* p = path;
    if (IsPathSep(*p)) {
      // From the root: any run of leading separators names it.
      while (IsPathSep(*p)) p++;
    } else {
      if (baseLen > 0 && IsPathSep(base[baseLen - 1]) && !EndsInDoubleByte(base, baseLen)) baseLen--;
      o.Append(base, baseLen);
    }
    int charSet = GetCharSet();
    const char* seg = p;
    while (*p) {
      if (IsLeadByte(static_cast<uint8_t>(*p), charSet) && p[1]) {
        p += 2;
        continue;
      }
      if (!IsPathSep(*p)) {
        p++;
        continue;
      }
      size_t n = static_cast<size_t>(p - seg);
      if (n == 0 || (n == 1 && seg[0] == '.')) {
        // dropped
      } else if (n == 2 && seg[0] == '.' && seg[1] == '.') {
        o.StepBack();
      } else {
        o.AddSegment(seg, n);
      }
      p++;
      seg = p;
    }
    if (p > seg) o.AddSegment(seg, static_cast<size_t>(p - seg));
  }
  if (!o.overflow && o.len == 0) o.Append("/", 1);  // the root
  if (o.overflow) {
    out[0] = 0;
    WriteLog("パスが長すぎます\n");
    return -1;
  }
  return 0;
}

int MakeFullPathCopy(const char* path, char* out, const char* base) { return MakeFullPath(path, out, base); }

// ---- handle kind 17 ----
int InitFileHandleKind() {
  return InitHandleKind(KindFile, static_cast<int>(sizeof(FileHandleRecord)), 32768, CreateFileHandleRecord,
                        DeleteFileHandleRecord, "ファイル");
}

int EndFileHandleKind() { return EndHandleKind(KindFile); }

int DeleteFileHandleRecord(HandleHead* record) {
  if (!record) return 0;
  FileHandleRecord* r = reinterpret_cast<FileHandleRecord*>(record);
  if (r->file != 0) {
    FileClose(r->file);
    r->file = 0;
  }
  return 0;
}
