// ZVA archives: the layout as the reader sees it, name normalisation, LZ
// expansion, the scramble and its key, and opening one archive streamed from its
// file, read whole into memory, or over an image the caller holds.
//
// Every number is little-endian and read field by field. An archive is checked
// when it is opened (tables inside the header block, names inside the name
// table, entry ranges inside the file table, data inside the data area, a
// directory tree without cycles); everything that reads it afterwards relies on
// that check.
#pragma once
#include <cstdint>

#include "platform/os/os.h"

struct DiskFile;

constexpr uint16_t ZVA_MAGIC = 0x565A;  // "ZV"
constexpr int ZVA_MAX_VERSION = 5;
constexpr uint32_t ZVA_HEADER_SIZE_OLD = 24;  // before version 4
constexpr uint32_t ZVA_HEADER_SIZE = 28;      // version 4 and later (code page)
constexpr uint32_t ZVA_ENTRY_SIZE_V1 = 40;
constexpr uint32_t ZVA_ENTRY_SIZE = 44;  // version 2 and later (packed size)
constexpr uint32_t ZVA_DIR_RECORD_SIZE = 16;
constexpr uint32_t ZVA_STORED = 0xFFFFFFFFu;  // packed size of an entry stored as is
constexpr uint32_t ZVA_NO_PARENT = 0xFFFFFFFFu;
constexpr uint32_t ZVA_ATTR_DIRECTORY = 0x10;
constexpr uint32_t ZVA_LZ_HEADER_SIZE = 9;
constexpr uint32_t ZVA_LZ_BAD = 0xFFFFFFFFu;  // DecompressArchiveData: malformed block
constexpr uint32_t ZVA_LZ_MAX_RATIO = 2049;   // most bytes one packed byte can give
constexpr int ZVA_KEY_SIZE = 12;
constexpr int ZVA_MAX_DIR_DEPTH = 256;  // deeper trees are refused
constexpr int ZVA_NAME_BYTES = 1024;    // longest name a lookup can hold (padding included)
constexpr int ZVA_PATH_SIZE = 4096;  // Linux paths

// The header as read (code page 0 before version 4).
struct ZvaHeader {
  uint16_t magic;
  uint16_t version;
  uint32_t headerBlockSize;
  uint32_t dataStart;
  uint32_t headerBlockOffset;
  uint32_t fileTableOffset;  // from the start of the header block
  uint32_t dirTableOffset;   // from the start of the header block
  uint32_t codePage;
};

// File entries and directory records stay where they lie in the header block;
// these byte views are read through the accessors below.
struct ZvaFileEntry {
  uint8_t bytes[ZVA_ENTRY_SIZE_V1];  // 4 more (packed size) from version 2
};
struct ZvaDirRecord {
  uint8_t bytes[ZVA_DIR_RECORD_SIZE];
};

// One path segment as lookups compare it: upper-cased, NUL padded to a multiple
// of 4 bytes, its byte sum and its length in 4-byte units. A segment too long to
// hold gets a length above ZVA_NAME_BYTES / 4 and matches nothing.
struct ArchiveName {
  uint8_t name[ZVA_NAME_BYTES];
  uint16_t sum;
  uint16_t length;
};

struct ArchiveState {
  ZvaHeader header;
  int32_t charSet;
  DiskFile* file;        // streamed archive
  uint8_t* image;        // archive in memory
  uint8_t* headerBlock;  // name table, file table, directory table
  const uint8_t* fileTable;
  const ZvaDirRecord* rootDir;
  const uint8_t* nameTable;
  const ZvaDirRecord* currentDir;
  char path[ZVA_PATH_SIZE];
  uint8_t key[ZVA_KEY_SIZE];
  uint32_t inMemory;
  uint32_t callerImage;
  uint32_t imageSize;
  uint32_t readPending;  // whole-file read not finished
  DiskFile* pendingFile;
  // Extents taken when the archive was checked.
  const uint8_t* dirTable;
  uint32_t entrySize;
  uint32_t nameTableSize;
  uint32_t fileTableSize;
  uint32_t dirTableSize;
  uint64_t archiveSize;  // file or image size
};

// ---- field access ----
uint32_t ZvaEntryNameOffset(const ZvaFileEntry* e);
uint32_t ZvaEntryAttributes(const ZvaFileEntry* e);
FILETIME ZvaEntryCreationTime(const ZvaFileEntry* e);
FILETIME ZvaEntryAccessTime(const ZvaFileEntry* e);
FILETIME ZvaEntryWriteTime(const ZvaFileEntry* e);
uint32_t ZvaEntryDataOffset(const ZvaFileEntry* e);
uint32_t ZvaEntryDataSize(const ZvaFileEntry* e);
// ZVA_STORED for every entry of a version 1 archive.
uint32_t ZvaEntryPackedSize(const ArchiveState* st, const ZvaFileEntry* e);
int ZvaEntryIsPacked(const ArchiveState* st, const ZvaFileEntry* e);
// Bytes the entry occupies in the data area.
uint32_t ZvaEntryStoredSize(const ArchiveState* st, const ZvaFileEntry* e);
uint32_t ZvaDirParent(const ZvaDirRecord* d);
uint32_t ZvaDirCount(const ZvaDirRecord* d);
uint32_t ZvaDirFirst(const ZvaDirRecord* d);
const ZvaFileEntry* ZvaDirEntry(const ArchiveState* st, const ZvaDirRecord* d, uint32_t index);
const ZvaDirRecord* ZvaDirAt(const ArchiveState* st, uint32_t offset);
// The upper-cased name of an entry's name entry (4 x length bytes), and the one
// with its case kept.
const uint8_t* ZvaEntryUpperName(const ArchiveState* st, const ZvaFileEntry* e, uint16_t* length4, uint16_t* sum);
const uint8_t* ZvaEntryCaseName(const ArchiveState* st, const ZvaFileEntry* e, uint32_t* bytes);

// ---- names ----
// Code page to character-set index of the names: 932 -> 1, 949 -> 2, 950 -> 3,
// 936 -> 4, anything else 0 (lead bytes as in Shift-JIS).
int ArchiveCharSetOf(uint32_t codePage);
// One segment (up to "\", "/" or the end) into a lookup name; consumed bytes out.
int NormalizeArchiveName(const char* segment, ArchiveName* out, int charSet, int* consumed);
int NormalizeArchivePath(const char* segment, ArchiveName* out, const ArchiveState* st, int* consumed);
int ArchiveNamesEqual(const ArchiveName* name, const ArchiveState* st, const ZvaFileEntry* e);

// ---- key and scramble ----
void MakeArchiveKey(const char* keyString, uint8_t key[ZVA_KEY_SIZE]);
// The fixed key tried when the made key does not give the magic.
void MakeArchiveRetryKey(uint8_t key[ZVA_KEY_SIZE]);
// data[i] ^= key[(position + i) mod 12].
void XorArchiveData(uint32_t size, void* data, uint32_t position, const uint8_t key[ZVA_KEY_SIZE]);
// Reads size bytes at the file object's position as one element and unscrambles
// them from key position `position` (-1: the file position before the read).
// 0, or -1 when the file does not hold the bytes.
int ReadArchiveBytes(int64_t position, void* dest, uint32_t size, const uint8_t key[ZVA_KEY_SIZE], DiskFile* file);

// ---- LZ blocks: u32 unpacked size, u32 packed size (header included), u8 escape ----
// Without a destination the unpacked size; with one, the block expanded into it
// (it must hold the unpacked size) and the unpacked size, or ZVA_LZ_BAD for a
// malformed block (nothing is read outside the block's own packed size).
uint32_t DecompressArchiveData(const void* block, void* dest);
// Expands a block of at most blockSize bytes into dest of destSize bytes. The
// block must fit, its unpacked size must equal destSize, and its tokens must give
// exactly that many bytes. 0, or -1 (logged) for a malformed block.
int ExpandArchiveLz(const void* block, uint32_t blockSize, void* dest, uint32_t destSize);

// ---- opening and closing ----
int ClearArchiveState(ArchiveState* st);
int IsArchiveClosed(const ArchiveState* st);
int OpenArchiveStream(ArchiveState* st, const char* path, const char* keyString);
int OpenArchiveWhole(ArchiveState* st, const char* path, const char* keyString, int noWait);
// A refused image is left exactly as it was given.
int OpenArchiveMem(ArchiveState* st, void* image, uint32_t imageSize, const char* keyString);
int FinishArchiveAsyncOpen(ArchiveState* st);
// Waits until a pending whole-file read has finished.
void WaitArchiveOpen(ArchiveState* st);
int DecodeArchiveFiles(ArchiveState* st, const ZvaDirRecord* dir);
uint8_t* GetArchiveImage(ArchiveState* st);
int CloseArchive(ArchiveState* st);
int CloseArchiveMem(ArchiveState* st);
