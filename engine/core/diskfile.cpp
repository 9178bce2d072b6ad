#include "core/diskfile.h"
#include "core/diskfile_hooks.h"

#include <atomic>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "core/timer.h"

namespace {

enum Command : uint32_t { kCmdOpen = 0, kCmdClose = 1, kCmdRead = 2, kCmdSeek = 3, kCmdExit = 4 };

constexpr uint32_t kIdleTopUpMs = 100;  // cache top-up step while no command comes
constexpr uint32_t kIdleWaitMs = 1000;  // command wait slice without a cache
constexpr uint32_t kDoneWaitMs = 100;   // slice of the user thread's wait for a command's end

std::atomic<DiskFileCacheHook> g_cacheHook{nullptr};

}  // namespace

struct DiskFile {
  FsFile* file;  // direct object
  uint32_t threaded;
  uint32_t cacheFlag;
  uint32_t asyncFlag;
  uint32_t eof;
  int64_t position;
  int64_t size;  // taken at open
  // Shared with the file-access thread. The user thread writes a command only
  // while the done event is set; the thread writes its results before it sets it.
  uint32_t threadId;
  OsThread* thread;
  FsFile* threadFile;
  OsEvent* commandEvent;  // manual reset, created clear
  OsEvent* doneEvent;     // manual reset, created set; set while no command runs
  uint32_t command;
  uint32_t ended;
  uint32_t openFailed;
  uint32_t closeFailed;
  char path[FILE_PATH_MAX];
  void* readDest;
  int64_t readOffset;
  uint64_t readSize;  // bytes wanted; the thread stores the bytes read
  int64_t seekOffset;
  uint8_t* cache;  // DISK_FILE_CACHE_SIZE bytes, touched by the thread only
  int64_t cacheOffset;
  uint32_t cacheFill;
};

namespace {

// Waits until the running command has ended; false when the thread is gone
// without finishing it.
bool WaitDone(DiskFile* f) {
  for (;;) {
    if (WaitOsEvent(f->doneEvent, kDoneWaitMs) == WAIT_OBJECT_0) return true;
    if (OsThreadFinished(f->thread)) return WaitOsEvent(f->doneEvent, 0) == WAIT_OBJECT_0;
  }
}

// Issuing a command: wait for the previous one (WaitDone), store the arguments,
// then SendCommand.
void SendCommand(DiskFile* f, uint32_t command) {
  f->command = command;
  ResetOsEvent(f->doneEvent);
  SetOsEvent(f->commandEvent);
}

bool IssueCommand(DiskFile* f, uint32_t command) {
  if (!WaitDone(f)) return false;
  SendCommand(f, command);
  return true;
}

void RestartCache(DiskFile* f, int64_t offset) {
  f->cacheOffset = offset;
  f->cacheFill = 0;
}

void TopUpCache(DiskFile* f) {
  if (f->cacheFill < DISK_FILE_CACHE_SIZE) {
    int64_t r = FsRead(f->threadFile, f->cache + f->cacheFill, DISK_FILE_CACHE_SIZE - f->cacheFill,
                       f->cacheOffset + f->cacheFill);
    if (r > 0) f->cacheFill += static_cast<uint32_t>(r);
  }
  if (DiskFileCacheHook hook = g_cacheHook.load()) hook(f, f->cacheOffset, f->cacheFill);
}

void ThreadRead(DiskFile* f) {
  uint8_t* dst = static_cast<uint8_t*>(f->readDest);
  int64_t offset = f->readOffset;
  uint64_t want = f->readSize;
  uint64_t got = 0;
  if (f->cache && offset == f->cacheOffset && f->cacheFill > 0) {
    uint32_t n = want < f->cacheFill ? static_cast<uint32_t>(want) : f->cacheFill;
    std::memcpy(dst, f->cache, n);
    dst += n;
    offset += n;
    want -= n;
    got += n;
    f->cacheOffset += n;
    f->cacheFill -= n;
    std::memmove(f->cache, f->cache + n, f->cacheFill);
  }
  if (want > 0) {
    int64_t r = FsRead(f->threadFile, dst, want, offset);
    if (r > 0) got += static_cast<uint64_t>(r);
    if (f->cache) RestartCache(f, offset + (r > 0 ? r : 0));
  }
  f->readSize = got;
}

void RunFileAccessThread(void* arg) {
  DiskFile* f = static_cast<DiskFile*>(arg);
  for (;;) {
    if (WaitOsEvent(f->commandEvent, f->cache ? kIdleTopUpMs : kIdleWaitMs) != WAIT_OBJECT_0) {
      if (f->cache && f->threadFile) TopUpCache(f);
      continue;
    }
    ResetOsEvent(f->commandEvent);
    ResetOsEvent(f->doneEvent);
    switch (f->command) {
      case kCmdOpen:
        f->threadFile = FsOpenRead(f->path);
        if (!f->threadFile) {
          f->openFailed = 1;
          f->ended = 1;
          SetOsEvent(f->doneEvent);
          return;
        }
        if (f->cache) RestartCache(f, 0);
        break;
      case kCmdClose:
        if (f->threadFile) FsClose(f->threadFile);
        f->threadFile = nullptr;
        break;
      case kCmdRead:
        ThreadRead(f);
        break;
      case kCmdSeek:
        if (f->cache) RestartCache(f, f->seekOffset);
        break;
      case kCmdExit:
      default: {
        bool closed = !f->threadFile || FsClose(f->threadFile);
        f->threadFile = nullptr;
        f->closeFailed = closed ? 0 : 1;
        f->ended = 1;
        SetOsEvent(f->doneEvent);
        return;
      }
    }
    SetOsEvent(f->doneEvent);
  }
}

void FreeThreadParts(DiskFile* f) {
  if (f->thread) JoinOsThread(f->thread);
  f->thread = nullptr;
  if (f->cache) TrackedFree(f->cache);
  f->cache = nullptr;
  if (f->commandEvent) CloseOsEvent(f->commandEvent);
  if (f->doneEvent) CloseOsEvent(f->doneEvent);
  f->commandEvent = f->doneEvent = nullptr;
}

bool OpenThreaded(DiskFile* f) {
  FsFile* probe = FsOpenRead(f->path);
  if (!probe) return false;
  f->size = FsSize(probe);
  FsClose(probe);
  if (f->size < 0) return false;
  if (f->cacheFlag) {
    f->cache = static_cast<uint8_t*>(TrackedAlloc(DISK_FILE_CACHE_SIZE, __FILE__, __LINE__));
    if (!f->cache) {
      WriteLog("ファイル読み込みキャッシュ用メモリの確保に失敗しました\n");
      return false;
    }
  }
  f->commandEvent = CreateOsEvent(true, false);
  f->doneEvent = CreateOsEvent(true, true);
  f->thread = f->commandEvent && f->doneEvent ? CreateOsThread(RunFileAccessThread, f, false) : nullptr;
  if (!f->thread) {
    FreeThreadParts(f);
    WriteLog("ファイルアクセス専用スレッドの作成に失敗しました\n");
    return false;
  }
  f->threadId = GetOsThreadId(f->thread);
  SetOsThreadPriority(f->thread, -2);
  if (!IssueCommand(f, kCmdOpen) || !WaitDone(f) || f->openFailed) {
    FreeThreadParts(f);
    WriteLog("ファイルのオープンに失敗しました\n");
    return false;
  }
  return true;
}

}  // namespace

DiskFile* DiskFileOpen(const char* path, int cacheFlag, int /*reserved*/, int asyncFlag) {
  if (!path) return nullptr;
  if (std::strlen(path) >= FILE_PATH_MAX) {
    WriteLog("ファイルパスが長すぎます\n");
    return nullptr;
  }
  DiskFile* f = static_cast<DiskFile*>(TrackedCalloc(sizeof(DiskFile), __FILE__, __LINE__));
  if (!f) return nullptr;
  f->cacheFlag = cacheFlag ? 1 : 0;
  f->asyncFlag = asyncFlag ? 1 : 0;
  f->threaded = (f->cacheFlag || f->asyncFlag) ? 1 : 0;
  std::strcpy(f->path, path);  // length checked above
  bool ok;
  if (f->threaded) {
    ok = OpenThreaded(f);
  } else {
    f->file = FsOpenRead(path);
    ok = f->file != nullptr;
    if (ok) {
      f->size = FsSize(f->file);
      if (f->size < 0) {
        FsClose(f->file);
        ok = false;
      }
    }
  }
  if (!ok) {
    TrackedFree(f);
    return nullptr;
  }
  f->position = 0;
  f->eof = 0;
  return f;
}

int DiskFileClose(DiskFile* f) {
  if (!f) return -1;
  int result = -1;
  if (f->threaded) {
    if (IssueCommand(f, kCmdExit) && WaitDone(f) && !f->closeFailed) result = 0;
    FreeThreadParts(f);
  } else if (f->file) {
    result = FsClose(f->file) ? 0 : -1;
  }
  TrackedFree(f);
  return result;
}

int64_t DiskFileTell(DiskFile* f) { return f ? f->position : -1; }

int DiskFileSeek(DiskFile* f, int64_t offset, int origin) {
  if (!f) return -1;
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = f->position + offset; break;
    case 2: target = f->size + offset; break;
    default: target = 0; break;
  }
  if (target < 0) return -1;
  if (f->threaded) {
    if (!WaitDone(f)) return -1;
    f->seekOffset = target;
    SendCommand(f, kCmdSeek);
  }
  f->position = target;
  f->eof = 0;
  return 0;
}

uint32_t DiskFileRead(void* buffer, uint32_t size, uint32_t count, DiskFile* f) {
  if (!f || size == 0) return 0;
  if (f->position >= f->size) {
    f->eof = 1;
    return 0;
  }
  if (count == 0 || !buffer) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count;
  uint64_t left = static_cast<uint64_t>(f->size - f->position);
  if (want > left) {
    count = static_cast<uint32_t>(left / size);
    if (count == 0) {
      f->eof = 1;
      return 0;
    }
    want = static_cast<uint64_t>(size) * count;
  }
  uint32_t result;
  if (f->threaded) {
    if (!WaitDone(f)) return 0;
    f->readDest = buffer;
    f->readOffset = f->position;
    f->readSize = want;
    SendCommand(f, kCmdRead);
    if (f->asyncFlag) {
      result = count;
    } else {
      result = WaitDone(f) ? static_cast<uint32_t>(f->readSize / size) : 0;
    }
  } else {
    int64_t r = FsRead(f->file, buffer, want, f->position);
    result = r < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(r) / size);
  }
  f->position += static_cast<int64_t>(want);
  return result;
}

int DiskFileEof(DiskFile* f) { return f && f->eof ? -1 : 0; }

int DiskFileIsIdle(DiskFile* f) {
  if (!f) return 0;
  if (!f->threaded) return 1;
  return WaitOsEvent(f->doneEvent, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

int DiskSetDir(const char* folder) { return FsSetCurrentDir(folder) ? 1 : 0; }

int DiskGetDir(char* buffer) { return static_cast<int>(FsGetCurrentDir(buffer, FILE_PATH_MAX)); }

void FillFindRecord(FindRecord* record, const FsFindData* data) {
  static_assert(sizeof(record->name) >= sizeof(data->name), "find names must fit");
  std::memset(record, 0, sizeof(*record));
  std::memcpy(record->name, data->name, sizeof(data->name));
  record->name[sizeof(record->name) - 1] = 0;
  record->directory = (data->attributes & FS_ATTR_DIRECTORY) ? 1 : 0;
  record->sizeLow = static_cast<uint32_t>(data->size);
  record->sizeHigh = static_cast<uint32_t>(data->size >> 32);
  FileTimeToDate(&data->creation, record->creation);
  FileTimeToDate(&data->lastWrite, record->lastWrite);
}

FindHandle DiskFindFirst(const char* pattern, FindRecord* record) {
  if (!pattern || std::strlen(pattern) >= FILE_PATH_MAX) return -1;
  FsFindData data;
  FsFind* find = FsFindFirst(pattern, &data);
  if (!find) return -1;
  if (record) FillFindRecord(record, &data);
  return reinterpret_cast<FindHandle>(find);
}

int DiskFindNext(FindHandle find, FindRecord* record) {
  if (find == -1 || find == 0) return -1;
  FsFindData data;
  if (!FsFindNext(reinterpret_cast<FsFind*>(find), &data)) return -1;
  if (record) FillFindRecord(record, &data);
  return 0;
}

int DiskFindClose(FindHandle find) {
  if (find == -1 || find == 0) return -1;
  FsFindClose(reinterpret_cast<FsFind*>(find));
  return 0;
}

FsFile* CreateTempFile(char* pathOut) { return FsCreateTemp("tmp", pathOut, FILE_PATH_MAX); }

void SetDiskFileCacheHook(DiskFileCacheHook hook) { g_cacheHook.store(hook); }
