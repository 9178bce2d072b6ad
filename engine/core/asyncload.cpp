#include "core/asyncload.h"
#include "core/asyncload_hooks.h"

#include <atomic>
#include <cstring>

#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/system.h"
#include "core/timer.h"

namespace {

struct LoaderThread {
  ThreadRecord record;
  int ended;
  int busy;       // running an entry
  int waiting;    // waiting for the main thread to serve its request
  int suspended;
  int suspendTime;  // GetTimeMs of its last suspension
  AsyncLoadEntry* entry;
};

struct AsyncLoadState {
  CRITICAL_SECTION lock;
  AsyncLoadEntry* entries[ASYNC_LOAD_MAX_ENTRIES];
  int entryCount;
  int endIndex;  // one past the highest used slot
  MainThreadRequest* requests[MAIN_THREAD_REQUEST_MAX];
  int requestCount;
  int threadCount;  // loader threads made
  LoaderThread threads[ASYNC_LOAD_THREADS];
  int runningLimit;
  int running;  // loader threads not suspended
  int stop;
};

AsyncLoadState g_async;
std::atomic<int> g_initialized{0};
std::atomic<uint32_t> g_mainThreadId{0};
std::atomic<int> g_asyncLoadFlag{0};
thread_local int t_loaderIndex = -1;

int ElapsedMs(int since, int now) {
  if (since < 0 || now < 0) return 0;
  return (now - since) & 0x7FFFFFFF;
}

void UnlinkEntryLocked(int slot) {
  g_async.entries[slot] = nullptr;
  g_async.entryCount--;
  if (slot == g_async.endIndex - 1) {
    int i = slot - 1;
    while (i >= 0 && !g_async.entries[i]) --i;
    g_async.endIndex = i + 1;
  }
}

// The oldest entry not yet running; on equal times the one in the later slot.
AsyncLoadEntry* PickEntryLocked() {
  AsyncLoadEntry* best = nullptr;
  for (int i = 0; i < g_async.endIndex; ++i) {
    AsyncLoadEntry* e = g_async.entries[i];
    if (!e || e->running) continue;
    if (!best || e->timeAdded <= best->timeAdded) best = e;
  }
  return best;
}

void WakeLoadersLocked(int extra) {
  if (g_async.running >= g_async.runningLimit + extra) return;
  int chosen;
  for (;;) {
    chosen = -1;
    // First a thread whose main-thread request was just served, oldest entry first.
    for (int i = 0; i < g_async.threadCount; ++i) {
      LoaderThread& t = g_async.threads[i];
      if (t.ended || !t.suspended || t.waiting || !t.busy || !t.entry) continue;
      if (chosen < 0 || t.entry->timeAdded < g_async.threads[chosen].entry->timeAdded) chosen = i;
    }
    // Else the one suspended longest.
    if (chosen < 0) {
      for (int i = 0; i < g_async.threadCount; ++i) {
        LoaderThread& t = g_async.threads[i];
        if (t.ended || !t.suspended || t.waiting) continue;
        if (chosen < 0 || t.suspendTime < g_async.threads[chosen].suspendTime) chosen = i;
      }
    }
    if (chosen < 0) return;
    // A thread that marked itself suspended may not have stopped yet; try again.
    if (ResumeThreadOf(&g_async.threads[chosen].record)) break;
    SwitchToThread();
  }
  g_async.threads[chosen].suspended = 0;
  g_async.running++;
}

void SuspendLoaderLocked(LoaderThread& t) {
  t.suspended = 1;
  t.suspendTime = GetTimeMs();
  g_async.running--;
}

void LoaderLoop(ThreadRecord*, void* param) {
  const int self = static_cast<int>(reinterpret_cast<intptr_t>(param));
  t_loaderIndex = self;
  LoaderThread& t = g_async.threads[self];
  EnterLock(&g_async.lock);
  while (!g_async.stop) {
    if (g_async.endIndex != 0) {
      AsyncLoadEntry* e = PickEntryLocked();
      if (e) {
        e->running = 1;
        t.busy = 1;
        t.entry = e;
        LeaveLock(&g_async.lock);
        if (e->func) e->func(e);
        EnterLock(&g_async.lock);
        // Still queued unless someone took it out while it ran.
        if (e->slot >= 0 && e->slot < ASYNC_LOAD_MAX_ENTRIES && g_async.entries[e->slot] == e)
          UnlinkEntryLocked(e->slot);
        TrackedFree(e);
        t.busy = 0;
        t.entry = nullptr;
        continue;
      }
      WakeLoadersLocked(1);
    }
    SuspendLoaderLocked(t);
    LeaveLock(&g_async.lock);
    SuspendSelf();
    EnterLock(&g_async.lock);
  }
  t.ended = 1;
  g_async.running--;
  LeaveLock(&g_async.lock);
}

}  // namespace

int InitAsyncLoad(uint32_t mainThreadId) {
  if (g_initialized.load()) return -1;
  InitLock(&g_async.lock);
  std::memset(g_async.entries, 0, sizeof g_async.entries);
  std::memset(g_async.requests, 0, sizeof g_async.requests);
  std::memset(g_async.threads, 0, sizeof g_async.threads);
  g_async.entryCount = 0;
  g_async.endIndex = 0;
  g_async.requestCount = 0;
  g_async.threadCount = 0;
  g_async.runningLimit = 1;
  g_async.running = 0;
  g_async.stop = 0;
  g_mainThreadId.store(mainThreadId);
  g_initialized.store(1);
  return 0;
}

int EndAsyncLoad() {
  if (!g_initialized.load()) return -1;
  StopAsyncLoadThreads();
  g_initialized.store(0);
  DeleteLock(&g_async.lock);
  return 0;
}

int StartAsyncLoadThreads(int processorCount) {
  if (!g_initialized.load()) return -1;
  EnterLock(&g_async.lock);
  if (g_async.threadCount > 0) {
    LeaveLock(&g_async.lock);
    return -1;
  }
  g_async.stop = 0;
  g_async.running = 0;
  g_async.runningLimit = processorCount - 1 < 1 ? 1 : processorCount - 1;
  for (int i = 0; i < ASYNC_LOAD_THREADS; ++i) {
    LoaderThread& t = g_async.threads[i];
    std::memset(&t, 0, sizeof t);
    // The thread stays suspended until a wake-up resumes it.
    if (CreateThreadOf(&t.record, LoaderLoop, reinterpret_cast<void*>(static_cast<intptr_t>(i))) != 0) {
      LeaveLock(&g_async.lock);
      StopAsyncLoadThreads();
      return -1;
    }
    SetThreadPriorityLevel(&t.record, 0);
    t.suspended = 1;
    t.suspendTime = GetTimeMs();
    g_async.threadCount = i + 1;
  }
  LeaveLock(&g_async.lock);
  Sleep(16);
  return 0;
}

int StopAsyncLoadThreads() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  g_async.stop = 1;
  const int count = g_async.threadCount;
  LeaveLock(&g_async.lock);

  const int self = t_loaderIndex;  // a loader ending the library cannot wait for itself
  for (int i = 0; i < count; ++i) {
    LoaderThread& t = g_async.threads[i];
    if (i == self || !HasThread(&t.record)) continue;
    for (;;) {
      EnterLock(&g_async.lock);
      const int ended = t.ended;
      if (!ended && g_async.running == 0) WakeLoadersLocked(0);
      LeaveLock(&g_async.lock);
      if (ended) break;
      RunMainThreadRequests();
      Sleep(1);
    }
    CloseThread(&t.record);
  }

  EnterLock(&g_async.lock);
  if (self < 0) {
    g_async.threadCount = 0;
    g_async.running = 0;
  }
  LeaveLock(&g_async.lock);
  return 0;
}

AsyncLoadEntry* AllocAsyncLoadEntry(uint32_t argumentSize) {
  const size_t total = sizeof(AsyncLoadEntry) + static_cast<size_t>(argumentSize);
  AsyncLoadEntry* e = static_cast<AsyncLoadEntry*>(TrackedAlloc(total, __FILE__, __LINE__));
  if (!e) {
    WriteLogF("非同期読み込みデータを格納するメモリ領域 %dByte の確保に失敗しました", static_cast<int>(total));
    return nullptr;
  }
  e->slot = -1;
  e->running = 0;
  e->timeAdded = 0;
  e->func = nullptr;
  e->args = reinterpret_cast<uint8_t*>(e + 1);
  e->argSize = argumentSize;
  return e;
}

void FreeAsyncLoadEntry(AsyncLoadEntry* entry) {
  if (!entry) return;
  if (g_initialized.load()) {
    EnterLock(&g_async.lock);
    const bool queued = entry->slot >= 0 && entry->slot < ASYNC_LOAD_MAX_ENTRIES && g_async.entries[entry->slot] == entry;
    LeaveLock(&g_async.lock);
    if (queued) {
      DeleteAsyncLoadEntry(entry->slot, 0);
      return;
    }
  }
  TrackedFree(entry);
}

int PutAsyncArgU32(uint8_t* block, uint32_t* offset, uint32_t value) {
  if (block) std::memcpy(block + *offset, &value, sizeof value);
  *offset += sizeof value;
  return 0;
}

int PutAsyncArgPtr(uint8_t* block, uint32_t* offset, uintptr_t value) {
  if (block) std::memcpy(block + *offset, &value, sizeof value);
  *offset += sizeof value;
  return 0;
}

int PutAsyncArgBlob(uint8_t* block, uint32_t* offset, const void* data, uint32_t size) {
  if (size > 0xFFFFu - 2 || (size && !data)) {
    WriteLogF("非同期読み込みの引数のサイズ %uByte が不正です", size);
    return -1;
  }
  const uint16_t head = static_cast<uint16_t>(size + 2);
  if (block) {
    std::memcpy(block + *offset, &head, sizeof head);
    if (size) std::memcpy(block + *offset + sizeof head, data, size);
  }
  *offset += head;
  return 0;
}

int PutAsyncArgString(uint8_t* block, uint32_t* offset, const char* text) {
  if (!text) {
    const uint16_t head = 2;
    if (block) std::memcpy(block + *offset, &head, sizeof head);
    *offset += head;
    return 0;
  }
  const size_t len = std::strlen(text);
  if (len + 3 > 0xFFFFu) {
    WriteLogF("非同期読み込みの引数の文字列が長すぎます( %uByte )", static_cast<unsigned>(len));
    return -1;
  }
  const uint16_t head = static_cast<uint16_t>(len + 3);
  if (block) {
    std::memcpy(block + *offset, &head, sizeof head);
    std::memcpy(block + *offset + sizeof head, text, len + 1);
  }
  *offset += head;
  return 0;
}

uint32_t GetAsyncArgU32(const uint8_t* block, uint32_t* offset) {
  uint32_t value;
  std::memcpy(&value, block + *offset, sizeof value);
  *offset += sizeof value;
  return value;
}

uintptr_t GetAsyncArgPtr(const uint8_t* block, uint32_t* offset) {
  uintptr_t value;
  std::memcpy(&value, block + *offset, sizeof value);
  *offset += sizeof value;
  return value;
}

const void* GetAsyncArgBlob(const uint8_t* block, uint32_t* offset, uint32_t* size) {
  uint16_t head;
  std::memcpy(&head, block + *offset, sizeof head);
  if (head < 2) head = 2;
  const void* data = block + *offset + sizeof head;
  if (size) *size = head - 2u;
  *offset += head;
  return data;
}

const char* GetAsyncArgString(const uint8_t* block, uint32_t* offset) {
  uint16_t head;
  std::memcpy(&head, block + *offset, sizeof head);
  if (head <= 2) {
    *offset += 2;
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(block + *offset + sizeof head);
  *offset += head;
  return text;
}

int AddAsyncLoadEntry(AsyncLoadEntry* entry) {
  if (!entry || !g_initialized.load()) return -1;
  EnterLock(&g_async.lock);
  if (g_async.entryCount >= ASYNC_LOAD_MAX_ENTRIES) {
    LeaveLock(&g_async.lock);
    ExitOnFatalError("非同期読み込みデータの数が許容量を越えました終了します");
  }
  int slot;
  if (g_async.endIndex < ASYNC_LOAD_MAX_ENTRIES) {
    slot = g_async.endIndex++;
  } else {
    slot = 0;
    while (g_async.entries[slot]) ++slot;
  }
  entry->slot = slot;
  entry->running = 0;
  entry->timeAdded = GetTimeMs();
  g_async.entries[slot] = entry;
  g_async.entryCount++;
  WakeLoadersLocked(0);
  LeaveLock(&g_async.lock);
  return 0;
}

int DeleteAsyncLoadEntry(int slot, int refuseIfRunning) {
  if (!g_initialized.load() || slot < 0 || slot >= ASYNC_LOAD_MAX_ENTRIES) return -1;
  EnterLock(&g_async.lock);
  AsyncLoadEntry* e = g_async.entries[slot];
  if (!e) {
    LeaveLock(&g_async.lock);
    return -1;
  }
  if (e->running && refuseIfRunning) {
    LeaveLock(&g_async.lock);
    return -2;
  }
  UnlinkEntryLocked(slot);
  // A running entry is still in its loader's hands; the loader frees it.
  if (!e->running) TrackedFree(e);
  LeaveLock(&g_async.lock);
  return 0;
}

int GetAsyncLoadCount() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  const int n = g_async.entryCount;
  LeaveLock(&g_async.lock);
  return n;
}

int RunMainThreadRequests() {
  if (!g_initialized.load() || GetCurrentThreadId() != g_mainThreadId.load()) return -1;
  EnterLock(&g_async.lock);
  const int queued = g_async.requestCount;
  if (queued > 0) {
    const int start = GetTimeMs();
    // Serve the requests present now, in order, for at most about 2 ms (at least
    // one). Each runs outside the lock so that loaders are not held up.
    for (int served = 0; served < queued && g_async.requestCount > 0; ++served) {
      if (served > 0 && ElapsedMs(start, GetTimeMs()) > 2) break;
      MainThreadRequest* r = g_async.requests[0];
      g_async.requestCount--;
      std::memmove(&g_async.requests[0], &g_async.requests[1], sizeof(MainThreadRequest*) * g_async.requestCount);
      g_async.requests[g_async.requestCount] = nullptr;
      LeaveLock(&g_async.lock);
      const int result = r->func ? r->func(r) : -1;
      EnterLock(&g_async.lock);
      r->result = result;
      if (r->threadIndex >= 0 && r->threadIndex < g_async.threadCount) g_async.threads[r->threadIndex].waiting = 0;
      WakeLoadersLocked(0);
    }
  }
  if (g_async.entryCount > 0) {
    int wanted = g_async.runningLimit - 1;
    if (wanted == 0) wanted = 1;
    if (wanted > g_async.entryCount) wanted = g_async.entryCount;
    for (int missing = wanted - g_async.running; missing > 0; --missing) WakeLoadersLocked(0);
  }
  LeaveLock(&g_async.lock);
  return 0;
}

int RequestMainThreadCall(MainThreadRequest* request) {
  const int self = t_loaderIndex;
  if (!g_initialized.load() || self < 0)
    ExitOnFatalError("非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました");
  EnterLock(&g_async.lock);
  if (g_async.requestCount >= MAIN_THREAD_REQUEST_MAX) {
    LeaveLock(&g_async.lock);
    ExitOnFatalError("非同期読み込みスレッドからメインスレッドへの処理依頼数が許容量を越えました終了します");
  }
  LoaderThread& t = g_async.threads[self];
  request->result = 0;
  request->threadIndex = self;
  g_async.requests[g_async.requestCount++] = request;
  t.waiting = 1;
  WakeLoadersLocked(1);  // another loader may run meanwhile
  SuspendLoaderLocked(t);
  LeaveLock(&g_async.lock);
  SuspendSelf();
  EnterLock(&g_async.lock);
  const int result = request->result;
  LeaveLock(&g_async.lock);
  return result;
}

int IsAsyncLoadThread() { return t_loaderIndex >= 0 ? 1 : 0; }

int SetAsyncLoadFlag(int flag) {
  g_asyncLoadFlag.store(flag);
  return 0;
}

int GetAsyncLoadFlag() { return g_asyncLoadFlag.load() != 0 ? 1 : 0; }

int GetAsyncLoadThreadCount() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  int n = 0;
  for (int i = 0; i < g_async.threadCount; ++i)
    if (HasThread(&g_async.threads[i].record)) ++n;
  LeaveLock(&g_async.lock);
  return n;
}

int GetAsyncLoadRunningCount() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  const int n = g_async.running;
  LeaveLock(&g_async.lock);
  return n;
}

int GetAsyncLoadRunningLimit() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  const int n = g_async.runningLimit;
  LeaveLock(&g_async.lock);
  return n;
}

int GetMainThreadRequestCount() {
  if (!g_initialized.load()) return 0;
  EnterLock(&g_async.lock);
  const int n = g_async.requestCount;
  LeaveLock(&g_async.lock);
  return n;
}
