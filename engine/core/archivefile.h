// The archive-aware file layer: the default set of the file function table. A
// path such as grp/title.png is served from the archive named after one of its
// folders ("grp" + "." + extension) when one exists, else from the plain file.
// Opened archives are shared, reference counted, between the open files.
#pragma once
#include <cstdint>

#include "core/archive.h"
#include "core/archivedir.h"
#include "core/file.h"

constexpr int ARCHIVE_SHARED_MAX = 4096;
constexpr int ARCHIVE_OPEN_FILES_MAX = 32768;
constexpr uintptr_t ARCHIVE_FILE_TAG = 0xF0000000u;  // top four bits of every handle of this set
constexpr int ARCHIVE_EXT_SIZE = 64;
constexpr int ARCHIVE_MODE_STREAM = 0;
constexpr int ARCHIVE_MODE_WHOLE = 1;

struct SharedArchiveRecord {
  int32_t refCount;
  ArchiveState archive;
  char path[FILE_PATH_MAX];  // as looked up: absolute, upper-cased
};

struct ArchiveFileRecord {
  uint32_t inArchive;
  DiskFile* disk;  // plain file
  int32_t archiveSlot;
  ArchiveEntryReader reader;
};

// The find handle of this set.
struct ArchiveFindRecord {
  uint32_t inArchive;
  int32_t archiveSlot;
  ArchiveFindState* archiveFind;
  FindHandle diskFind;
};

// ---- the twelve slot functions ----
FileHandle ArchiveFileOpen(const char* path, int cacheFlag, int reserved, int asyncFlag);
int ArchiveFileClose(FileHandle file);
int64_t ArchiveFileTell(FileHandle file);
int ArchiveFileSeek(FileHandle file, int64_t offset, int origin);
uint32_t ArchiveFileRead(void* buffer, uint32_t size, uint32_t count, FileHandle file);
int ArchiveFileEof(FileHandle file);
int ArchiveFileIsIdle(FileHandle file);
int ArchiveSetDir(const char* folder);
int ArchiveGetDir(char* buffer);  // FILE_PATH_MAX bytes
FindHandle ArchiveFindFirst(const char* pattern, FindRecord* record);
int ArchiveFindNext(FindHandle find, FindRecord* record);
int ArchiveFindClose(FindHandle find);
const FileFuncTable* GetArchiveFileFuncs();

// ---- archives and paths ----
// A non-empty extension shorter than 64 characters (without the dot); anything
// else gives back the default "ZVA". 0.
int SetArchiveExtension(const char* ext);
// The absolute form of path against the process's current folder with ASCII
// letters upper-cased ("/" separators, from the root). out: FILE_PATH_MAX bytes.
int MakeArchiveFullPath(const char* path, char* out);
// Finds the archive that holds path: the slot (holding one more reference for
// the caller), the archive's looked-up path and the path inside it (buffers of
// FILE_PATH_MAX bytes, either may be NULL). -1 when no archive holds it.
int MapPathToArchive(const char* path, int* slot, char* archivePath, char* innerPath);
// The shared record of archivePath with one more reference, opened when needed.
int OpenSharedArchive(int hint, const char* archivePath, int mode, int noWait);
void FreeUnreferencedArchives();
int InitArchives();
int EndArchives();

// ---- state, for the engine's checks and tests ----
int GetSharedArchiveCount();
SharedArchiveRecord* GetSharedArchiveRecord(int slot);
int GetOpenArchiveFileCount();
ArchiveFileRecord* GetArchiveFileRecord(FileHandle file);
