#include "core/archivedir.h"

#include <cstring>

#include "core/base.h"
#include "core/diskfile.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timer.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when the path holds a separator outside double-byte characters.
bool HasSeparator(const char* path, int charSet) {
  for (const char* p = path; *p != 0; p++) {
    if (IsLeadByte(static_cast<uint8_t>(*p), charSet) && p[1] != 0) {
      p++;
      continue;
    }
    if (IsSeparator(*p)) return true;
  }
  return false;
}

void UpperAscii(char* s, int charSet) {
  for (; *s != 0; s++) {
    if (IsLeadByte(static_cast<uint8_t>(*s), charSet) && s[1] != 0) {
      s++;
      continue;
    }
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
}

const ZvaFileEntry* FindInDir(ArchiveState* st, const ZvaDirRecord* dir, const ArchiveName* name, bool wantDir) {
  const uint32_t count = ZvaDirCount(dir);
  for (uint32_t i = 0; i < count; i++) {
    const ZvaFileEntry* e = ZvaDirEntry(st, dir, i);
    const bool isDir = (ZvaEntryAttributes(e) & ZVA_ATTR_DIRECTORY) != 0;
    if (isDir == wantDir && ArchiveNamesEqual(name, st, e)) return e;
  }
  return nullptr;
}

// Key position of stored bytes that lie at file offset `offset`, `inEntry`
// bytes into an entry of dataSize bytes.
uint32_t KeyPosition(const ArchiveState* st, uint64_t offset, uint32_t dataSize, uint64_t inEntry) {
  if (st->header.version < 5) return static_cast<uint32_t>(offset % ZVA_KEY_SIZE);
  return static_cast<uint32_t>((dataSize % ZVA_KEY_SIZE + inEntry % ZVA_KEY_SIZE) % ZVA_KEY_SIZE);
}

uint64_t EntryFileOffset(const ArchiveState* st, const ZvaFileEntry* e) {
  return static_cast<uint64_t>(st->header.dataStart) + ZvaEntryDataOffset(e);
}

// Expands the packed bytes read for a reader; on a malformed block the reader
// is marked failed and keeps no data.
int ExpandReaderData(ArchiveEntryReader* r, const uint8_t* block, uint32_t blockSize) {
  const uint32_t size = ZvaEntryDataSize(r->entry);
  if (ExpandArchiveLz(block, blockSize, r->data, size) == 0) return 0;
  WriteLogF("アーカイブ %s の圧縮されたファイルが壊れています\n", r->archive->path);
  TrackedFree(r->data);
  r->data = nullptr;
  r->failed = 1;
  return -1;
}

void WaitPending(ArchiveEntryReader* r) {
  while (r->pending != ARCHIVE_READ_NONE && !PollArchiveEntryRead(r)) Sleep(1);
}

void CopyCaseName(const ArchiveState* st, const ZvaFileEntry* e, char* out, size_t outSize) {
  uint32_t bytes = 0;
  const uint8_t* name = ZvaEntryCaseName(st, e, &bytes);
  size_t n = 0;
  while (n < bytes && n + 1 < outSize && name[n] != 0) n++;
  std::memcpy(out, name, n);
  out[n] = 0;
  CutOnCharBoundary(out, n);
}

void FillRecord(const ArchiveState* st, const ZvaFileEntry* e, const char* pseudo, FindRecord* rec) {
  if (!rec) return;
  std::memset(rec, 0, sizeof(*rec));
  if (pseudo) {
    StrCopyN(rec->name, pseudo, static_cast<int>(sizeof(rec->name)) - 1);
    rec->directory = 1;
    return;
  }
  CopyCaseName(st, e, rec->name, sizeof(rec->name));
  rec->directory = (ZvaEntryAttributes(e) & ZVA_ATTR_DIRECTORY) ? 1 : 0;
  rec->sizeLow = ZvaEntryDataSize(e);
  rec->sizeHigh = 0;
  const FILETIME created = ZvaEntryCreationTime(e);
  const FILETIME written = ZvaEntryWriteTime(e);
  FileTimeToDate(&created, rec->creation);
  FileTimeToDate(&written, rec->lastWrite);
}

}  // namespace

int EnterArchiveDir(ArchiveState* st, const ArchiveName* name) {
  WaitArchiveOpen(st);
  const ZvaFileEntry* e = FindInDir(st, st->currentDir, name, true);
  if (!e) return -1;
  st->currentDir = ZvaDirAt(st, ZvaEntryDataOffset(e));
  return 0;
}

int ChangeArchiveDir(ArchiveState* st, const char* path, int restore, ArchiveName* lastOut) {
  WaitArchiveOpen(st);
  if (std::strcmp(path, ".") == 0) return 0;
  if (std::strcmp(path, "\\") == 0 || std::strcmp(path, "/") == 0) {
    st->currentDir = st->rootDir;
    return 0;
  }
  if (std::strcmp(path, "..") == 0) {
    const uint32_t parent = ZvaDirParent(st->currentDir);
    if (parent == ZVA_NO_PARENT) return -1;
    st->currentDir = ZvaDirAt(st, parent);
    return 0;
  }
  ArchiveName name;
  if (!HasSeparator(path, st->charSet)) {
    NormalizeArchivePath(path, &name, st, nullptr);
    const int result = EnterArchiveDir(st, &name);
    if (lastOut) *lastOut = name;
    return result;
  }
  const ZvaDirRecord* saved = st->currentDir;
  const char* p = path;
  bool handled = false;
  while (*p != 0) {
    if (IsSeparator(*p)) {
      st->currentDir = st->rootDir;
      p++;
      continue;
    }
    int consumed = 0;
    NormalizeArchivePath(p, &name, st, &consumed);
    handled = true;
    if (EnterArchiveDir(st, &name) != 0) {
      if (restore == 1) st->currentDir = saved;
      if (lastOut) *lastOut = name;
      return -1;
    }
    p += consumed;
    if (*p == 0) break;
    p++;  // the separator; one at the very end ends the walk
    if (*p == 0) break;
  }
  if (lastOut && handled) *lastOut = name;
  return 0;
}

const ZvaFileEntry* FindArchiveEntry(const char* path, ArchiveState* st) {
  WaitArchiveOpen(st);
  const ZvaDirRecord* saved = st->currentDir;
  ArchiveName name;
  const ZvaFileEntry* found = nullptr;
  if (!HasSeparator(path, st->charSet)) {
    NormalizeArchivePath(path, &name, st, nullptr);
    found = FindInDir(st, st->currentDir, &name, false);
  } else if (ChangeArchiveDir(st, path, 0, &name) != 0) {
    // The segment that is not a folder names the file.
    found = FindInDir(st, st->currentDir, &name, false);
  }
  st->currentDir = saved;
  return found;
}

int FindArchiveEntryData(ArchiveState* st, const char* path, uint32_t* offset, uint32_t* size) {
  const ZvaFileEntry* e = FindArchiveEntry(path, st);
  if (!e) return -1;
  if (offset) *offset = static_cast<uint32_t>(EntryFileOffset(st, e));
  if (size) *size = ZvaEntryDataSize(e);
  return 0;
}

int OpenArchiveEntry(ArchiveEntryReader* r, ArchiveState* st, const char* path, int async) {
  const ZvaFileEntry* e = FindArchiveEntry(path, st);
  if (!e) return -1;
  std::memset(r, 0, sizeof(*r));
  // An archive in memory is read from its image; only a streamed one needs a file.
  DiskFile* f = nullptr;
  if (!st->inMemory) {
    f = DiskFileOpen(st->path, 0, 1, 0);
    if (!f) return -1;
  }
  r->archive = st;
  r->entry = e;
  r->file = f;
  r->async = async ? 1 : 0;
  if (!ZvaEntryIsPacked(st, e)) return 0;

  const uint32_t size = ZvaEntryDataSize(e);
  const uint32_t packedSize = ZvaEntryPackedSize(st, e);
  r->data = static_cast<uint8_t*>(TrackedAlloc(size ? size : 1, __FILE__, __LINE__));
  if (!r->data) goto fail;
  if (st->inMemory) {
    if (ExpandReaderData(r, st->image + EntryFileOffset(st, e), packedSize) != 0) goto fail;
    return 0;
  }
  r->packed = static_cast<uint8_t*>(TrackedAlloc(packedSize, __FILE__, __LINE__));
  if (!r->packed) goto fail;
  DiskFileSeek(f, static_cast<int64_t>(EntryFileOffset(st, e)), 0);
  if (r->async) {
    if (DiskFileRead(r->packed, packedSize, 1, f) != 1) goto fail;
    r->pending = ARCHIVE_READ_PACKED;
    r->pendingOffset = EntryFileOffset(st, e);
    return 0;
  }
  if (ReadArchiveBytes(KeyPosition(st, EntryFileOffset(st, e), size, 0), r->packed, packedSize, st->key, f) != 0 ||
      ExpandReaderData(r, r->packed, packedSize) != 0)
    goto fail;
  TrackedFree(r->packed);
  r->packed = nullptr;
  return 0;

fail:
  if (r->data) TrackedFree(r->data);
  if (r->packed) TrackedFree(r->packed);
  if (f) DiskFileClose(f);
  std::memset(r, 0, sizeof(*r));
  return -1;
}

int PollArchiveEntryRead(ArchiveEntryReader* r) {
  if (r->pending == ARCHIVE_READ_NONE || !r->async) return 1;
  if (r->file && !DiskFileIsIdle(r->file)) return 0;
  const ArchiveState* st = r->archive;
  const uint32_t size = ZvaEntryDataSize(r->entry);
  if (r->pending == ARCHIVE_READ_PACKED) {
    const uint32_t packedSize = ZvaEntryPackedSize(st, r->entry);
    XorArchiveData(packedSize, r->packed, KeyPosition(st, r->pendingOffset, size, 0), st->key);
    ExpandReaderData(r, r->packed, packedSize);
    TrackedFree(r->packed);
    r->packed = nullptr;
  } else {
    const uint64_t inEntry = r->pendingOffset - EntryFileOffset(st, r->entry);
    XorArchiveData(r->pendingSize, r->pendingDest, KeyPosition(st, r->pendingOffset, size, inEntry), st->key);
  }
  r->pending = ARCHIVE_READ_NONE;
  return 1;
}

uint32_t ReadArchiveEntry(ArchiveEntryReader* r, void* dest, uint32_t bytes) {
  WaitPending(r);
  if (r->failed || r->eof) return 0;
  const ArchiveState* st = r->archive;
  const uint32_t size = ZvaEntryDataSize(r->entry);
  if (r->position >= size) {
    r->eof = 1;
    return 0;
  }
  uint32_t n = size - r->position;
  if (bytes < n) n = bytes;
  if (n == 0) return 0;
  if (r->data) {
    std::memcpy(dest, r->data + r->position, n);
  } else if (st->inMemory) {
    std::memcpy(dest, st->image + EntryFileOffset(st, r->entry) + r->position, n);
  } else {
    const uint64_t offset = EntryFileOffset(st, r->entry) + r->position;
    if (DiskFileTell(r->file) != static_cast<int64_t>(offset)) DiskFileSeek(r->file, static_cast<int64_t>(offset), 0);
    if (r->async) {
      if (DiskFileRead(dest, n, 1, r->file) != 1) return 0;
      r->pending = ARCHIVE_READ_STORED;
      r->pendingDest = static_cast<uint8_t*>(dest);
      r->pendingSize = n;
      r->pendingOffset = offset;
    } else if (ReadArchiveBytes(KeyPosition(st, offset, size, r->position), dest, n, st->key, r->file) != 0) {
      return 0;
    }
  }
  r->position += n;
  r->eof = 0;
  return n;
}

int SeekArchiveEntry(ArchiveEntryReader* r, int64_t offset, int origin) {
  WaitPending(r);
  const int64_t size = ZvaEntryDataSize(r->entry);
  int64_t target;
  switch (origin) {
    case 1: target = static_cast<int64_t>(r->position) + offset; break;
    case 2: target = size + offset; break;
    default: target = offset; break;
  }
  if (target < 0) target = 0;
  if (target > size) target = size;
  r->position = static_cast<uint32_t>(target);
  r->eof = 0;
  return 0;
}

int64_t TellArchiveEntry(ArchiveEntryReader* r) {
  WaitPending(r);
  return r->position;
}

int ArchiveEntryEof(ArchiveEntryReader* r) {
  WaitPending(r);
  return r->eof ? -1 : 0;
}

int CloseArchiveEntry(ArchiveEntryReader* r) {
  WaitPending(r);
  if (r->data) TrackedFree(r->data);
  if (r->packed) TrackedFree(r->packed);
  if (r->file) DiskFileClose(r->file);
  std::memset(r, 0, sizeof(*r));
  return 0;
}

// ---- searches ----
int SplitArchivePath(const ArchiveState* st, const char* path, char* nameOut, size_t nameSize, char* folderOut,
                     size_t folderSize) {
  const char* cut = nullptr;
  for (const char* p = path; *p != 0; p++) {
    if (IsLeadByte(static_cast<uint8_t>(*p), st->charSet) && p[1] != 0) {
      p++;
      continue;
    }
    if (IsSeparator(*p) || *p == ':') cut = p;
  }
  const char* name = cut ? cut + 1 : path;
  const size_t folderLen = cut ? static_cast<size_t>(cut - path) : 0;
  const size_t nameLen = std::strlen(name);
  const bool fits = (!nameOut || nameLen < nameSize) && (!folderOut || folderLen < folderSize);
  if (!fits) {
    if (nameOut && nameSize) nameOut[0] = 0;
    if (folderOut && folderSize) folderOut[0] = 0;
    return -1;
  }
  if (nameOut) std::memcpy(nameOut, name, nameLen + 1);
  if (folderOut) {
    std::memcpy(folderOut, path, folderLen);
    folderOut[folderLen] = 0;
  }
  return 0;
}

int MatchArchiveWildcard(const char* name, const char* pattern, const ArchiveState* st) {
  const char* n = name;
  const char* p = pattern;
  for (;;) {
    if (*p == '*') {
      while (*p == '*') p++;
      if (*p == 0) return 0;
      while (*n != 0 && *n != *p) n++;
      if (*n == 0) return -1;
      continue;
    }
    if (*p == 0) return *n == 0 ? 0 : -1;
    if (*p == '?') {
      if (*n == 0) return -1;
      n++;
      p++;
      continue;
    }
    if (IsLeadByte(static_cast<uint8_t>(*p), st->charSet) && p[1] != 0) {
      if (n[0] != p[0] || n[1] != p[1]) return -1;
      n += 2;
      p += 2;
      continue;
    }
    if (*n != *p) return -1;
    n++;
    p++;
  }
}

ArchiveFindState* FindArchiveFirst(ArchiveState* st, const char* pattern, FindRecord* record) {
  WaitArchiveOpen(st);
  ArchiveFindState* fs = static_cast<ArchiveFindState*>(TrackedCalloc(sizeof(ArchiveFindState), __FILE__, __LINE__));
  if (!fs) return nullptr;
  const size_t len = std::strlen(pattern) + 1;
  char* folder = static_cast<char*>(TrackedAlloc(len, __FILE__, __LINE__));
  if (!folder || SplitArchivePath(st, pattern, fs->pattern, sizeof(fs->pattern), folder, len) != 0) {
    if (folder) TrackedFree(folder);
    TrackedFree(fs);
    return nullptr;
  }
  UpperAscii(fs->pattern, st->charSet);
  UpperAscii(folder, st->charSet);
  fs->archive = st;
  fs->dir = st->currentDir;
  if (folder[0] != 0) {
    const ZvaDirRecord* saved = st->currentDir;
    const int changed = ChangeArchiveDir(st, folder, 1, nullptr);
    fs->dir = st->currentDir;
    st->currentDir = saved;
    if (changed != 0) {
      TrackedFree(folder);
      TrackedFree(fs);
      return nullptr;
    }
  }
  TrackedFree(folder);
  fs->index = 0;
  if (FindArchiveNext(fs, record) != 0) {
    TrackedFree(fs);
    return nullptr;
  }
  fs->index++;
  return fs;
}

int FindArchiveNext(ArchiveFindState* fs, FindRecord* record) {
  ArchiveState* st = fs->archive;
  WaitArchiveOpen(st);
  const uint32_t pseudo = fs->dir == st->rootDir ? 1 : 2;
  const uint64_t total = pseudo + static_cast<uint64_t>(ZvaDirCount(fs->dir));
  for (uint64_t i = fs->index; i < total; i++) {
    if (i < pseudo) {
      const char* name = i == 0 ? "." : "..";
      if (MatchArchiveWildcard(name, fs->pattern, st) != 0) continue;
      FillRecord(st, nullptr, name, record);
      fs->index = static_cast<uint32_t>(i);
      return 0;
    }
    const ZvaFileEntry* e = ZvaDirEntry(st, fs->dir, static_cast<uint32_t>(i - pseudo));
    uint16_t len4 = 0;
    const uint8_t* upper = ZvaEntryUpperName(st, e, &len4, nullptr);
    char name[ZVA_NAME_BYTES + 1];
    size_t n = 0;
    const size_t limit = 4u * len4 < ZVA_NAME_BYTES ? 4u * len4 : ZVA_NAME_BYTES;
    while (n < limit && upper[n] != 0) {
      name[n] = static_cast<char>(upper[n]);
      n++;
    }
    name[n] = 0;
    if (MatchArchiveWildcard(name, fs->pattern, st) != 0) continue;
    FillRecord(st, e, nullptr, record);
    fs->index = static_cast<uint32_t>(i);
    return 0;
  }
  fs->index = static_cast<uint32_t>(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total);
  return -1;
}

void FreeArchiveFind(ArchiveFindState* fs) {
  if (fs) TrackedFree(fs);
}
