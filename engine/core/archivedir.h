// Inside one opened ZVA archive: the directory walk, entry lookup by path,
// reading an entry as a file, and wildcard searches of a directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/archive.h"
#include "core/file.h"

struct ArchiveEntryReader {
  ArchiveState* archive;
  const ZvaFileEntry* entry;
  uint8_t* data;    // expanded copy of a packed entry
  uint8_t* packed;  // packed bytes while an asynchronous read is under way
  DiskFile* file;   // own file object on the archive's path (streamed archives)
  uint32_t eof;
  uint32_t position;
  uint32_t async;
  uint32_t pending;  // 0 none, 1 packed data, 2 stored data
  uint64_t pendingOffset;
  uint8_t* pendingDest;
  uint32_t pendingSize;
  uint32_t failed;  // the packed data turned out malformed: reads give nothing
};

constexpr uint32_t ARCHIVE_READ_NONE = 0;
constexpr uint32_t ARCHIVE_READ_PACKED = 1;
constexpr uint32_t ARCHIVE_READ_STORED = 2;

struct ArchiveFindState {
  ArchiveState* archive;
  char pattern[FILE_NAME_MAX];  // upper-cased name part
  const ZvaDirRecord* dir;
  uint32_t index;  // next entry to test ("." and ".." come first)
};

int EnterArchiveDir(ArchiveState* st, const ArchiveName* name);
// "." stays, "\" or "/" goes to the root, ".." to the parent; otherwise the
// segments are entered from the left (an empty segment before a separator goes
// to the root). On failure the current directory goes back when restore is 1.
// The last segment handled (on failure: the one not found) goes to lastOut.
int ChangeArchiveDir(ArchiveState* st, const char* path, int restore, ArchiveName* lastOut);
// The entry of a file (never of a folder); a segment that is not a folder is
// taken as the file's name. The current directory is restored.
const ZvaFileEntry* FindArchiveEntry(const char* path, ArchiveState* st);
// Offset of the entry's stored bytes in the archive file or image, and its data size.
int FindArchiveEntryData(ArchiveState* st, const char* path, uint32_t* offset, uint32_t* size);

int OpenArchiveEntry(ArchiveEntryReader* reader, ArchiveState* st, const char* path, int async);
uint32_t ReadArchiveEntry(ArchiveEntryReader* reader, void* dest, uint32_t bytes);
int SeekArchiveEntry(ArchiveEntryReader* reader, int64_t offset, int origin);
int64_t TellArchiveEntry(ArchiveEntryReader* reader);
int ArchiveEntryEof(ArchiveEntryReader* reader);  // -1 at the end, else 0
int PollArchiveEntryRead(ArchiveEntryReader* reader);
int CloseArchiveEntry(ArchiveEntryReader* reader);

// A search state (free it with FreeArchiveFind) or NULL when nothing matches.
ArchiveFindState* FindArchiveFirst(ArchiveState* st, const char* pattern, FindRecord* record);
// Leaves the index at the match; the caller steps it on.
int FindArchiveNext(ArchiveFindState* find, FindRecord* record);
void FreeArchiveFind(ArchiveFindState* find);
// Splits at the last "\", "/" or ":" (double-byte characters skipped whole).
// -1 when a part does not fit its buffer (both left empty).
int SplitArchivePath(const ArchiveState* st, const char* path, char* nameOut, size_t nameSize, char* folderOut,
                     size_t folderSize);
// 0 on a match, else -1.
int MatchArchiveWildcard(const char* name, const char* pattern, const ArchiveState* st);
