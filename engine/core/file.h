// The file function table: every file the engine reads goes through twelve
// replaceable functions (the archive-aware set or the plain-disk set), plus the
// stream tables the loaders read through, the memory stream and the full-path
// builder. Paths are code page 932 byte strings; "/" and "\" both separate.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes of a path buffer, NUL included (Linux PATH_MAX). Every buffer that
// receives a path from this module (get-dir, MakeFullPath, CreateTempFile) must
// hold this many bytes; a path that does not fit is refused.
constexpr size_t FILE_PATH_MAX = 4096;
// Bytes of a FindRecord name, NUL included.
constexpr size_t FILE_NAME_MAX = 260;

// Handle of an open file in the installed set; 0 means failure. The plain set
// gives the DiskFile's address, the archive-aware set its slot | 0xF0000000.
using FileHandle = uintptr_t;
// Handle of a search (find-first); -1 means failure.
using FindHandle = intptr_t;

struct FindRecord {
  char name[FILE_NAME_MAX];
  uint32_t directory;  // 1 for a folder
  uint32_t sizeLow;
  uint32_t sizeHigh;
  int creation[6];   // local time: year, month, day, hour, minute, second
  int lastWrite[6];
};

// Slot order is fixed.
struct FileFuncTable {
  FileHandle (*open)(const char* path, int cacheFlag, int reserved, int asyncFlag);  // 0 on failure
  int (*close)(FileHandle file);
  int64_t (*tell)(FileHandle file);
  int (*seek)(FileHandle file, int64_t offset, int origin);  // origin 0 start, 1 current, 2 end; 0 or -1
  uint32_t (*read)(void* buffer, uint32_t size, uint32_t count, FileHandle file);  // whole elements read
  int (*eof)(FileHandle file);     // -1 at the end, else 0
  int (*isIdle)(FileHandle file);  // 1 when no asynchronous read is pending
  int (*setDir)(const char* folder);
  int (*getDir)(char* buffer);  // buffer of FILE_PATH_MAX bytes
  FindHandle (*findFirst)(const char* pattern, FindRecord* record);  // record may be NULL
  int (*findNext)(FindHandle find, FindRecord* record);             // 0 or -1
  int (*findClose)(FindHandle find);                                // 0 or -1
};

// Stream functions in slot order; the stream value is a FileHandle or a MemStream*.
using StreamValue = uintptr_t;
struct StreamFuncs {
  int64_t (*tell)(StreamValue stream);
  int (*seek)(StreamValue stream, int64_t offset, int origin);
  uint32_t (*read)(void* buffer, uint32_t size, uint32_t count, StreamValue stream);
  int (*eof)(StreamValue stream);  // non-zero at the end
  int (*isIdle)(StreamValue stream);
  int (*close)(StreamValue stream);
};

// A read-only view of bytes it does not own; closing frees only the record.
struct MemStream {
  const uint8_t* data;
  size_t size;
  size_t position;
  uint32_t eof;
};

// ---- the installed table ----
// NULL installs the default set (archive-aware while archive use is on, plain
// while it is off); a table is copied, the caller's copy is not kept. 0.
int SetFileFuncs(const FileFuncTable* table);
int IsDefaultFileFuncs();
int SetUseArchive(int flag);
int GetUseArchive();
FileFuncTable* GetFileFuncTable();
// The plain-disk set.
const FileFuncTable* GetPlainFileFuncs();
// The archive layer hands in its set here when it is set up (NULL: the plain set
// stands in again). Where the default set is installed, the new default replaces it.
void SetArchiveFileFuncSet(const FileFuncTable* set);
const FileFuncTable* GetArchiveFileFuncSet();

// ---- entry points through the installed table ----
FileHandle FileOpen(const char* path, int cacheFlag, int reserved, int asyncFlag);
int FileClose(FileHandle file);
int64_t FileTell(FileHandle file);
int FileSeek(FileHandle file, int64_t offset, int origin);
uint32_t FileRead(void* buffer, uint32_t size, uint32_t count, FileHandle file);
int FileEof(FileHandle file);
int FileIsIdle(FileHandle file);
int FileSetDir(const char* folder);
int FileGetDir(char* buffer);  // buffer of FILE_PATH_MAX bytes

// ---- streams ----
const StreamFuncs* GetFileStreamFuncs();
const StreamFuncs* GetMemStreamFuncs();

MemStream* OpenMemStream(const void* data, size_t size);  // NULL when no memory is left
int CloseMemStream(MemStream* stream);
int64_t MemStreamTell(MemStream* stream);
int MemStreamSeek(MemStream* stream, int64_t offset, int origin);
uint32_t MemStreamRead(void* buffer, uint32_t size, uint32_t count, MemStream* stream);
int MemStreamEof(MemStream* stream);  // 1 at the end, else 0
int MemStreamIsIdle(MemStream* stream);

// ---- full paths ----
// Absolute form of path against base (NULL: the installed get-dir folder) into
// out (FILE_PATH_MAX bytes): "." and empty segments dropped, ".." steps back (not
// past the root "/"), separators written as "/". NULL path: the base itself.
// 0, or -1 (out empty, logged) when the result does not fit.
int MakeFullPath(const char* path, char* out, const char* base);
int MakeFullPathCopy(const char* path, char* out, const char* base);

// ---- handle kind 17 (files) ----
// Records are a HandleHead followed by one FileHandle.
struct HandleHead;
int InitFileHandleKind();
int EndFileHandleKind();
int DeleteFileHandleRecord(HandleHead* record);  // closes the record's file; 0
