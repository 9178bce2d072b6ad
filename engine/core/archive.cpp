#include "core/archive.h"

#include <cstring>
#include <vector>

#include "core/base.h"
#include "core/diskfile.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/os/bytes.h"

namespace {

FILETIME FileTimeAt(const uint8_t* p) {
  FILETIME ft;
  ft.dwLowDateTime = Le32(p);
  ft.dwHighDateTime = Le32(p + 4);
  return ft;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

void LogBadArchive(const char* path) {
  WriteLogF("アーカイブファイル %s の形式が正しくありません\n", path && path[0] ? path : "(メモリ)");
}

// Table extents inside the header block and the checks made on opening.
struct TableLayout {
  uint32_t entrySize;
  uint32_t nameSize, fileSize, dirSize;
};

uint32_t TableEnd(uint32_t start, uint32_t a, uint32_t b, uint32_t blockSize) {
  uint32_t end = blockSize;
  if (a > start && a < end) end = a;
  if (b > start && b < end) end = b;
  return end;
}

int HeaderSizeOf(int version) { return version >= 4 ? static_cast<int>(ZVA_HEADER_SIZE) : static_cast<int>(ZVA_HEADER_SIZE_OLD); }

void ParseHeader(const uint8_t* h, ZvaHeader* out) {
  out->magic = Le16(h);
  out->version = Le16(h + 2);
  out->headerBlockSize = Le32(h + 4);
  out->dataStart = Le32(h + 8);
  out->headerBlockOffset = Le32(h + 12);
  out->fileTableOffset = Le32(h + 16);
  out->dirTableOffset = Le32(h + 20);
  out->codePage = out->version >= 4 ? Le32(h + 24) : 0;
}

// Checks the header block (unscrambled) of an archive of archiveSize bytes: the
// tables inside the block, every directory reached from the root once and no
// deeper than ZVA_MAX_DIR_DEPTH, entry ranges inside the file table, names inside
// the name table, stored data inside the archive.
int CheckArchiveTables(const ZvaHeader& h, const uint8_t* block, uint64_t archiveSize, TableLayout* out) {
  const uint32_t blockSize = h.headerBlockSize;
  if (static_cast<uint64_t>(h.headerBlockOffset) + blockSize > archiveSize) return -1;
  if (h.fileTableOffset > blockSize || h.dirTableOffset > blockSize) return -1;
  if (h.dataStart > archiveSize) return -1;
  TableLayout t;
  t.entrySize = h.version >= 2 ? ZVA_ENTRY_SIZE : ZVA_ENTRY_SIZE_V1;
  t.nameSize = TableEnd(0, h.fileTableOffset, h.dirTableOffset, blockSize);
  t.fileSize = TableEnd(h.fileTableOffset, 0, h.dirTableOffset, blockSize) - h.fileTableOffset;
  t.dirSize = TableEnd(h.dirTableOffset, 0, h.fileTableOffset, blockSize) - h.dirTableOffset;
  if (t.dirSize < ZVA_DIR_RECORD_SIZE) return -1;
  const uint64_t blockEnd = static_cast<uint64_t>(h.headerBlockOffset) + blockSize;
  const uint8_t* names = block;
  const uint8_t* files = block + h.fileTableOffset;
  const uint8_t* dirs = block + h.dirTableOffset;

  std::vector<uint8_t> seen(t.dirSize, 0);
  struct Pending {
    uint32_t offset;
    int depth;
  };
  std::vector<Pending> stack;
  std::vector<uint32_t> visited;
  stack.push_back({0, 0});
  seen[0] = 1;
  const uint64_t entryLimit = t.fileSize / t.entrySize;
  uint64_t entriesSeen = 0;
  while (!stack.empty()) {
    Pending cur = stack.back();
    stack.pop_back();
    visited.push_back(cur.offset);
    const uint8_t* rec = dirs + cur.offset;
    const uint32_t count = Le32(rec + 8), first = Le32(rec + 12);
    if (first > t.fileSize || count > (t.fileSize - first) / t.entrySize) return -1;
    entriesSeen += count;
    if (entriesSeen > entryLimit) return -1;  // directories sharing entries
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t* e = files + first + static_cast<uint64_t>(i) * t.entrySize;
      const uint32_t nameOffset = Le32(e);
      if (t.nameSize < 4 || nameOffset > t.nameSize - 4) return -1;
      const uint32_t len4 = Le16(names + nameOffset);
      if (static_cast<uint64_t>(nameOffset) + 4 + 8ull * len4 > t.nameSize) return -1;
      const uint32_t attributes = Le32(e + 4);
      const uint32_t dataOffset = Le32(e + 32);
      const uint32_t dataSize = Le32(e + 36);
      if (attributes & ZVA_ATTR_DIRECTORY) {
        if (dataOffset > t.dirSize - ZVA_DIR_RECORD_SIZE) return -1;
        if (seen[dataOffset]) return -1;  // a cycle, or a directory reached twice
        if (cur.depth + 1 > ZVA_MAX_DIR_DEPTH) return -1;
        seen[dataOffset] = 1;
        stack.push_back({dataOffset, cur.depth + 1});
        continue;
      }
      uint32_t stored = dataSize;
      if (h.version >= 2) {
        const uint32_t packed = Le32(e + 40);
        if (packed != ZVA_STORED) {
          if (packed < ZVA_LZ_HEADER_SIZE) return -1;
          if (dataSize / ZVA_LZ_MAX_RATIO > packed - ZVA_LZ_HEADER_SIZE) return -1;
          stored = packed;
        }
      }
      if (stored > 0) {
        // Inside the archive and clear of the header block (version 5 images
        // unscramble file data in place, under the tables already checked).
        const uint64_t start = static_cast<uint64_t>(h.dataStart) + dataOffset, end = start + stored;
        if (end > archiveSize) return -1;
        if (start < blockEnd && end > h.headerBlockOffset) return -1;
      }
    }
  }
  // ".." may only lead to a directory of the tree.
  for (uint32_t off : visited) {
    const uint32_t parent = Le32(dirs + off + 4);
    if (parent != ZVA_NO_PARENT && (parent >= t.dirSize || !seen[parent])) return -1;
  }
  *out = t;
  return 0;
}

void SetTables(ArchiveState* st, uint8_t* block, const TableLayout& t) {
  st->headerBlock = block;
  st->nameTable = block;
  st->fileTable = block + st->header.fileTableOffset;
  st->dirTable = block + st->header.dirTableOffset;
  st->rootDir = reinterpret_cast<const ZvaDirRecord*>(st->dirTable);
  st->currentDir = st->rootDir;
  st->entrySize = t.entrySize;
  st->nameTableSize = t.nameSize;
  st->fileTableSize = t.fileSize;
  st->dirTableSize = t.dirSize;
}

int DecodeDir(ArchiveState* st, const ZvaDirRecord* dir, int depth) {
  if (depth > ZVA_MAX_DIR_DEPTH) return 0;
  const uint32_t count = ZvaDirCount(dir);
  for (uint32_t i = 0; i < count; i++) {
    const ZvaFileEntry* e = ZvaDirEntry(st, dir, i);
    if (ZvaEntryAttributes(e) & ZVA_ATTR_DIRECTORY) {
      DecodeDir(st, ZvaDirAt(st, ZvaEntryDataOffset(e)), depth + 1);
      continue;
    }
    const uint32_t size = ZvaEntryDataSize(e);
    if (size == 0) continue;
    XorArchiveData(ZvaEntryStoredSize(st, e), st->image + st->header.dataStart + ZvaEntryDataOffset(e), size, st->key);
  }
  return 0;
}

// Reads the header (with the retry key when the made key gives no magic), the
// header block, and checks the tables: the common start of the streamed and the
// whole-file opens. The file object stays open in st->file.
int OpenArchiveHead(ArchiveState* st, const char* path, const char* keyString) {
  if (!IsArchiveClosed(st)) return -1;
  std::memset(&st->header, 0, sizeof(st->header));
  if (!path || StrLength(path) >= sizeof(st->path)) return -1;
  DiskFile* f = DiskFileOpen(path, 0, 1, 0);
  if (!f) return -1;
  StrCopy(st->path, path);
  MakeArchiveKey(keyString, st->key);

  uint8_t head[ZVA_HEADER_SIZE] = {};
  if (ReadArchiveBytes(0, head, 8, st->key, f) != 0 || Le16(head) != ZVA_MAGIC) {
    MakeArchiveRetryKey(st->key);
    DiskFileSeek(f, 0, 0);
    if (ReadArchiveBytes(0, head, 8, st->key, f) != 0 || Le16(head) != ZVA_MAGIC) {
      DiskFileClose(f);
      return -1;
    }
  }
  const int version = Le16(head + 2);
  if (version > ZVA_MAX_VERSION) {
    DiskFileClose(f);
    return -1;
  }
  const uint32_t rest = static_cast<uint32_t>(HeaderSizeOf(version)) - 8;
  if (ReadArchiveBytes(8, head + 8, rest, st->key, f) != 0) {
    LogBadArchive(path);
    DiskFileClose(f);
    return -1;
  }
  ParseHeader(head, &st->header);
  st->charSet = ArchiveCharSetOf(st->header.codePage);
  DiskFileSeek(f, 0, 2);
  const int64_t fileSize = DiskFileTell(f);
  if (fileSize < 0 || static_cast<uint64_t>(st->header.headerBlockOffset) + st->header.headerBlockSize >
                          static_cast<uint64_t>(fileSize)) {
    LogBadArchive(path);
    DiskFileClose(f);
    return -1;
  }
  uint8_t* block = static_cast<uint8_t*>(TrackedAlloc(st->header.headerBlockSize, __FILE__, __LINE__));
  if (!block) {
    DiskFileClose(f);
    return -1;
  }
  DiskFileSeek(f, st->header.headerBlockOffset, 0);
  const uint32_t keyPos = version >= 5 ? 0 : st->header.headerBlockOffset;
  TableLayout t;
  if (ReadArchiveBytes(keyPos, block, st->header.headerBlockSize, st->key, f) != 0 ||
      CheckArchiveTables(st->header, block, static_cast<uint64_t>(fileSize), &t) != 0) {
    LogBadArchive(path);
    TrackedFree(block);
    DiskFileClose(f);
    return -1;
  }
  SetTables(st, block, t);
  st->archiveSize = static_cast<uint64_t>(fileSize);
  st->file = f;
  st->inMemory = 0;
  st->callerImage = 0;
  return 0;
}

void FreeHeadAndZero(ArchiveState* st) {
  if (st->file) DiskFileClose(st->file);
  if (st->pendingFile) DiskFileClose(st->pendingFile);
  if (st->headerBlock && !st->callerImage) TrackedFree(st->headerBlock);
  if (st->image && !st->callerImage) TrackedFree(st->image);
  ClearArchiveState(st);
}

}  // namespace

// ---- field access ----
uint32_t ZvaEntryNameOffset(const ZvaFileEntry* e) { return Le32(e->bytes); }
uint32_t ZvaEntryAttributes(const ZvaFileEntry* e) { return Le32(e->bytes + 4); }
FILETIME ZvaEntryCreationTime(const ZvaFileEntry* e) { return FileTimeAt(e->bytes + 8); }
FILETIME ZvaEntryAccessTime(const ZvaFileEntry* e) { return FileTimeAt(e->bytes + 16); }
FILETIME ZvaEntryWriteTime(const ZvaFileEntry* e) { return FileTimeAt(e->bytes + 24); }
uint32_t ZvaEntryDataOffset(const ZvaFileEntry* e) { return Le32(e->bytes + 32); }
uint32_t ZvaEntryDataSize(const ZvaFileEntry* e) { return Le32(e->bytes + 36); }
uint32_t ZvaEntryPackedSize(const ArchiveState* st, const ZvaFileEntry* e) {
  if (st->header.version < 2) return ZVA_STORED;
  return Le32(Bytes(e) + 40);
}
int ZvaEntryIsPacked(const ArchiveState* st, const ZvaFileEntry* e) {
  return ZvaEntryPackedSize(st, e) != ZVA_STORED ? 1 : 0;
}
uint32_t ZvaEntryStoredSize(const ArchiveState* st, const ZvaFileEntry* e) {
  const uint32_t packed = ZvaEntryPackedSize(st, e);
  return packed != ZVA_STORED ? packed : ZvaEntryDataSize(e);
}
uint32_t ZvaDirParent(const ZvaDirRecord* d) { return Le32(d->bytes + 4); }
uint32_t ZvaDirCount(const ZvaDirRecord* d) { return Le32(d->bytes + 8); }
uint32_t ZvaDirFirst(const ZvaDirRecord* d) { return Le32(d->bytes + 12); }
const ZvaFileEntry* ZvaDirEntry(const ArchiveState* st, const ZvaDirRecord* d, uint32_t index) {
  return reinterpret_cast<const ZvaFileEntry*>(st->fileTable + ZvaDirFirst(d) +
                                               static_cast<uint64_t>(index) * st->entrySize);
}
const ZvaDirRecord* ZvaDirAt(const ArchiveState* st, uint32_t offset) {
  return reinterpret_cast<const ZvaDirRecord*>(st->dirTable + offset);
}
const uint8_t* ZvaEntryUpperName(const ArchiveState* st, const ZvaFileEntry* e, uint16_t* length4, uint16_t* sum) {
  const uint8_t* n = st->nameTable + ZvaEntryNameOffset(e);
  if (length4) *length4 = Le16(n);
  if (sum) *sum = Le16(n + 2);
  return n + 4;
}
const uint8_t* ZvaEntryCaseName(const ArchiveState* st, const ZvaFileEntry* e, uint32_t* bytes) {
  const uint8_t* n = st->nameTable + ZvaEntryNameOffset(e);
  const uint32_t len = 4u * Le16(n);
  if (bytes) *bytes = len;
  return n + 4 + len;
}

// ---- names ----
int NormalizeArchivePath(const char* segment, ArchiveName* out, const ArchiveState* st, int* consumed) {
  return NormalizeArchiveName(segment, out, st->charSet, consumed);
}

int ArchiveNamesEqual(const ArchiveName* name, const ArchiveState* st, const ZvaFileEntry* e) {
  uint16_t len4 = 0, sum = 0;
  const uint8_t* upper = ZvaEntryUpperName(st, e, &len4, &sum);
  if (len4 != name->length || sum != name->sum) return 0;
  if (len4 > ZVA_NAME_BYTES / 4) return 0;
  return std::memcmp(upper, name->name, 4u * len4) == 0 ? 1 : 0;
}

// ---- key and scramble ----
int ReadArchiveBytes(int64_t position, void* dest, uint32_t size, const uint8_t key[ZVA_KEY_SIZE], DiskFile* file) {
  if (size == 0) return 0;
  if (position < 0) position = DiskFileTell(file);
  const uint32_t got = DiskFileRead(dest, size, 1, file);
  while (!DiskFileIsIdle(file)) Sleep(1);
  if (got != 1) return -1;
  XorArchiveData(size, dest, static_cast<uint32_t>(position), key);
  return 0;
}

// ---- LZ ----
uint32_t DecompressArchiveData(const void* block, void* dest) {
  const uint8_t* b = Bytes(block);
  const uint32_t unpacked = Le32(b), packed = Le32(b + 4);
  if (packed < ZVA_LZ_HEADER_SIZE || unpacked == ZVA_LZ_BAD) {
    WriteLog("圧縮データの形式が正しくありません\n");
    return ZVA_LZ_BAD;
  }
  if (!dest) return unpacked;
  return ExpandArchiveLz(block, packed, dest, unpacked) == 0 ? unpacked : ZVA_LZ_BAD;
}

int ExpandArchiveLz(const void* block, uint32_t blockSize, void* dest, uint32_t destSize) {
  const uint8_t* b = Bytes(block);
  if (blockSize < ZVA_LZ_HEADER_SIZE) goto bad;
  {
    const uint32_t unpacked = Le32(b), packed = Le32(b + 4);
    const uint8_t esc = b[8];
    if (packed < ZVA_LZ_HEADER_SIZE || packed > blockSize || unpacked != destSize) goto bad;
    const uint8_t* in = b + ZVA_LZ_HEADER_SIZE;
    const uint8_t* const end = b + packed;
    uint8_t* const start = static_cast<uint8_t*>(dest);
    uint8_t* out = start;
    uint8_t* const outEnd = start + unpacked;
    while (in < end) {
      if (*in != esc) {
        // A run of literals up to the next escape byte.
        const void* hit = std::memchr(in, esc, static_cast<size_t>(end - in));
        const size_t run = static_cast<size_t>((hit ? static_cast<const uint8_t*>(hit) : end) - in);
        if (run > static_cast<size_t>(outEnd - out)) goto bad;
        std::memcpy(out, in, run);
        out += run;
        in += run;
        continue;
      }
      if (++in == end) goto bad;
      uint32_t c = *in++;
      if (c == esc) {
        if (out == outEnd) goto bad;
        *out++ = esc;
        continue;
      }
      if (c > esc) c--;
      uint32_t length = c >> 3;
      if (c & 4) {
        if (in == end) goto bad;
        length |= static_cast<uint32_t>(*in++) << 5;
      }
      length += 4;
      const uint32_t code = c & 3;
      if (code == 3) goto bad;
      if (static_cast<uint32_t>(end - in) < code + 1) goto bad;
      uint32_t distance = in[0];
      if (code >= 1) distance |= static_cast<uint32_t>(in[1]) << 8;
      if (code >= 2) distance |= static_cast<uint32_t>(in[2]) << 16;
      in += code + 1;
      const size_t back = static_cast<size_t>(distance) + 1;
      if (back > static_cast<size_t>(out - start)) goto bad;
      if (length > static_cast<size_t>(outEnd - out)) goto bad;
      const uint8_t* src = out - back;
      if (back >= length) {
        std::memcpy(out, src, length);
      } else if (back == 1) {
        std::memset(out, *src, length);
      } else {
        for (uint32_t i = 0; i < length; i++) out[i] = src[i];
      }
      out += length;
    }
    if (out != outEnd) goto bad;
    return 0;
  }
bad:
  WriteLog("圧縮データの形式が正しくありません\n");
  return -1;
}

// ---- opening and closing ----
int ClearArchiveState(ArchiveState* st) {
  std::memset(st, 0, sizeof(*st));
  return 0;
}

int IsArchiveClosed(const ArchiveState* st) { return !st->file && !st->image ? 1 : 0; }

int OpenArchiveStream(ArchiveState* st, const char* path, const char* keyString) {
  return OpenArchiveHead(st, path, keyString);
}

int OpenArchiveWhole(ArchiveState* st, const char* path, const char* keyString, int noWait) {
  if (OpenArchiveHead(st, path, keyString) != 0) return -1;
  DiskFile* f = st->file;
  st->file = nullptr;
  if (st->archiveSize > 0xFFFFFFFFull) {
    st->pendingFile = f;
    FreeHeadAndZero(st);
    return -1;
  }
  const uint32_t size = static_cast<uint32_t>(st->archiveSize);
  uint8_t* image = static_cast<uint8_t*>(TrackedAlloc(size ? size : 1, __FILE__, __LINE__));
  if (!image) {
    st->pendingFile = f;
    FreeHeadAndZero(st);
    return -1;
  }
  DiskFileSeek(f, 0, 0);
  if (size > 0 && DiskFileRead(image, size, 1, f) != 1) {
    while (!DiskFileIsIdle(f)) Sleep(1);
    TrackedFree(image);
    LogBadArchive(st->path);
    st->pendingFile = f;
    FreeHeadAndZero(st);
    return -1;
  }
  st->image = image;
  st->imageSize = size;
  st->inMemory = 1;
  st->callerImage = 0;
  st->readPending = 1;
  st->pendingFile = f;
  if (!noWait) WaitArchiveOpen(st);
  return 0;
}

int OpenArchiveMem(ArchiveState* st, void* image, uint32_t imageSize, const char* keyString) {
  if (!IsArchiveClosed(st)) return -1;
  if (!image || imageSize < 8) return -1;
  uint8_t* img = static_cast<uint8_t*>(image);
  uint8_t key[ZVA_KEY_SIZE];
  MakeArchiveKey(keyString, key);
  uint8_t head[ZVA_HEADER_SIZE] = {};
  std::memcpy(head, img, 8);
  XorArchiveData(8, head, 0, key);
  if (Le16(head) != ZVA_MAGIC) {
    MakeArchiveRetryKey(key);
    std::memcpy(head, img, 8);
    XorArchiveData(8, head, 0, key);
    if (Le16(head) != ZVA_MAGIC) return -1;
  }
  const int version = Le16(head + 2);
  if (version > ZVA_MAX_VERSION) return -1;
  const uint32_t headSize = static_cast<uint32_t>(HeaderSizeOf(version));
  if (imageSize < headSize) {
    LogBadArchive(nullptr);
    return -1;
  }
  // The header bytes have the same key positions in every version.
  std::memcpy(head, img, headSize);
  XorArchiveData(headSize, head, 0, key);
  ZvaHeader h;
  ParseHeader(head, &h);
  if (static_cast<uint64_t>(h.headerBlockOffset) + h.headerBlockSize > imageSize) {
    LogBadArchive(nullptr);
    return -1;
  }
  // The tables are checked on a copy so that a refused image stays untouched.
  uint8_t* copy = static_cast<uint8_t*>(TrackedAlloc(h.headerBlockSize ? h.headerBlockSize : 1, __FILE__, __LINE__));
  if (!copy) return -1;
  std::memcpy(copy, img + h.headerBlockOffset, h.headerBlockSize);
  XorArchiveData(h.headerBlockSize, copy, version >= 5 ? 0 : h.headerBlockOffset, key);
  TableLayout t;
  const int checked = CheckArchiveTables(h, copy, imageSize, &t);
  TrackedFree(copy);
  if (checked != 0) {
    LogBadArchive(nullptr);
    return -1;
  }

  ClearArchiveState(st);
  st->header = h;
  st->charSet = ArchiveCharSetOf(h.codePage);
  std::memcpy(st->key, key, ZVA_KEY_SIZE);
  if (version < 5) {
    XorArchiveData(imageSize, img, 0, key);
  } else {
    XorArchiveData(h.headerBlockSize, img + h.headerBlockOffset, 0, key);
  }
  SetTables(st, img + h.headerBlockOffset, t);
  st->image = img;
  st->imageSize = imageSize;
  st->archiveSize = imageSize;
  st->inMemory = 1;
  st->callerImage = 1;
  if (version >= 5) DecodeArchiveFiles(st, st->rootDir);
  return 0;
}

int FinishArchiveAsyncOpen(ArchiveState* st) {
  if (!st->readPending) return 1;
  if (st->pendingFile && !DiskFileIsIdle(st->pendingFile)) return 0;
  if (st->pendingFile) DiskFileClose(st->pendingFile);
  st->pendingFile = nullptr;
  st->readPending = 0;
  if (st->header.version < 5) {
    XorArchiveData(st->imageSize, st->image, 0, st->key);
  } else {
    DecodeArchiveFiles(st, st->rootDir);
  }
  return 1;
}

void WaitArchiveOpen(ArchiveState* st) {
  while (st->readPending && !FinishArchiveAsyncOpen(st)) Sleep(0);
}

int DecodeArchiveFiles(ArchiveState* st, const ZvaDirRecord* dir) {
  if (!st->inMemory || !st->image) return -1;
  if (st->header.version < 5) return 0;
  return DecodeDir(st, dir, 0);
}

uint8_t* GetArchiveImage(ArchiveState* st) {
  WaitArchiveOpen(st);
  return st->inMemory ? st->image : nullptr;
}

int CloseArchive(ArchiveState* st) {
  if (IsArchiveClosed(st)) return 0;
  WaitArchiveOpen(st);
  if (st->callerImage && st->image) {
    if (st->header.version < 5) {
      XorArchiveData(st->imageSize, st->image, 0, st->key);
    } else {
      DecodeArchiveFiles(st, st->rootDir);
      XorArchiveData(st->header.headerBlockSize, st->headerBlock, 0, st->key);
    }
  }
  FreeHeadAndZero(st);
  return 0;
}

int CloseArchiveMem(ArchiveState* st) {
  CloseArchive(st);
  ClearArchiveState(st);
  return 0;
}
