// Stand-in for the kernel's file functions. Engine paths are code page 932 byte
// strings with "/" or "\" separators; they become native UTF-8 paths here and
// nowhere else (ASCII passes unchanged).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/os.h"

// Path buffers, NUL included (Linux PATH_MAX), and file-name buffers.
constexpr size_t FS_PATH_MAX = 4096;
constexpr size_t FS_NAME_MAX = 260;

// Engine path -> native path: CP932 to UTF-8, "\" to "/" (a CP932 trail byte
// 0x5C stays part of its character). false when the text is not CP932 or the
// result does not fit outSize bytes.
bool FsToNativePath(const char* enginePath, char* out, size_t outSize);
// Native (UTF-8) -> engine (CP932). false when a character has no CP932 form
// or the result does not fit.
bool FsToEnginePath(const char* nativePath, char* out, size_t outSize);

// A system file (a descriptor); NULL means none.
struct FsFile;
// Existing regular files only, for reading; NULL on failure.
FsFile* FsOpenRead(const char* enginePath);
// A new, empty, uniquely named file in $TMPDIR (else /tmp) whose name starts
// with prefix, open for writing and reading. Its engine path goes to pathOut
// when given; a path that does not fit outSize fails (the file is removed).
FsFile* FsCreateTemp(const char* prefix, char* pathOut, size_t outSize);
// Bytes read at offset (short only at the end of the file), -1 on failure.
int64_t FsRead(FsFile* file, void* buffer, size_t bytes, int64_t offset);
// Writes at the file pointer; bytes written, -1 on failure.
int64_t FsWrite(FsFile* file, const void* data, size_t bytes);
int64_t FsSize(FsFile* file);  // -1 on failure
bool FsClose(FsFile* file);    // false when the system reports an error; the record is freed

// Current folder in engine form: its length, or 0 when it cannot be read or
// does not fit outSize bytes.
size_t FsGetCurrentDir(char* out, size_t outSize);
bool FsSetCurrentDir(const char* enginePath);

// ---- searches ----
constexpr uint32_t FS_ATTR_DIRECTORY = 0x10;
constexpr uint32_t FS_ATTR_NORMAL = 0x80;

struct FsFindData {
  char name[FS_NAME_MAX];  // engine form
  uint32_t attributes;
  uint64_t size;
  FILETIME creation;   // birth time where the file system keeps it, else the modification time
  FILETIME lastWrite;
};

// The pattern's last segment is matched with the Win32 wildcard rules against
// the entries of the folder before it (the current folder when none), "." and
// ".." included. Entries come "." and ".." first, then by name, letters folded.
// Names with no CP932 form are skipped. NULL when nothing matches.
struct FsFind;
FsFind* FsFindFirst(const char* enginePattern, FsFindData* out);
bool FsFindNext(FsFind* find, FsFindData* out);  // false when no entry is left
void FsFindClose(FsFind* find);

// Win32 wildcard test of one name (both CP932): "*" any run, "?" one character
// (trailing "?"s before a "." or the end may match nothing), "*" before a "."
// stops at the name's last ".", a "." before "*", "?" or the end also matches
// the end of the name ("*.*" matches every name, "*." names without a "."). ASCII
// letters match either case; a double-byte character is one character.
bool FsMatchWildcard(const char* pattern, const char* name);
