// The plain-disk file layer: the file object under every file the engine opens
// (archives included), read directly or through a private file-access thread
// (asynchronous reads, 128 KB read-ahead cache); the plain set's folder and
// search functions; temporary files.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "platform/os/fs.h"

struct DiskFile;

constexpr uint32_t DISK_FILE_CACHE_SIZE = 0x20000;

// A path separator: '/' or '\\'.
inline bool IsPathSep(char c) { return c == '/' || c == '\\'; }

// cacheFlag or asyncFlag starts a file-access thread for the object; reserved is
// not read. NULL on failure.
DiskFile* DiskFileOpen(const char* path, int cacheFlag, int reserved, int asyncFlag);
// Frees the object in every case; 0 when its file closed cleanly, else -1.
int DiskFileClose(DiskFile* file);
int64_t DiskFileTell(DiskFile* file);
// Origin 0 start, 1 current, 2 end; a target past the end is kept. -1 for a
// negative target (nothing changes), else 0; clears the end flag.
int DiskFileSeek(DiskFile* file, int64_t offset, int origin);
// Whole elements read, never past the size taken at open. With the async flag
// the count is returned at once and the data arrives when DiskFileIsIdle says 1.
uint32_t DiskFileRead(void* buffer, uint32_t size, uint32_t count, DiskFile* file);
int DiskFileEof(DiskFile* file);     // -1 after a read found nothing left, else 0
int DiskFileIsIdle(DiskFile* file);  // 1 when no command is running

int DiskSetDir(const char* folder);  // non-zero on success
int DiskGetDir(char* buffer);        // FILE_PATH_MAX bytes; the length, 0 on failure
FindHandle DiskFindFirst(const char* pattern, FindRecord* record);
int DiskFindNext(FindHandle find, FindRecord* record);
int DiskFindClose(FindHandle find);
void FillFindRecord(FindRecord* record, const FsFindData* data);

// A new empty file (name prefix "tmp") in the temporary folder, open for
// writing; its path goes to pathOut (FILE_PATH_MAX bytes) when given. NULL on
// failure, and then nothing is written to pathOut.
FsFile* CreateTempFile(char* pathOut);
