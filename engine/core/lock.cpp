#include "core/lock.h"
#include "core/lock_hooks.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr int kDefaultWaitSlots = 4096;
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

// One wake-up signal per wait slot; it travels with its waiter when the queue moves.
struct WaitEvent {
  std::condition_variable cv;
  bool signalled = false;
};

struct WaitSlot {
  uint32_t tid;
  WaitEvent* ev;
};

// The guard is constant-initialised, so it exists before any thread can call in;
// the wait table is made under it on first use.
std::mutex g_guard;
int g_depth = 0;
int g_locked = 0;
uint32_t g_owner = kNoOwner;
bool g_made = false;
int g_tableSize = kDefaultWaitSlots;
int g_slotCount = 0;
int g_waitCount = 0;
WaitEvent* g_events = nullptr;
WaitSlot* g_slots = nullptr;
std::atomic<long> g_fullTablePolls{0};

// Under the guard.
void MakeObjects() {
  if (g_made) return;
  g_events = new WaitEvent[g_tableSize];
  g_slots = new WaitSlot[g_tableSize];
  for (int i = 0; i < g_tableSize; i++) g_slots[i] = WaitSlot{0, &g_events[i]};
  g_slotCount = g_tableSize;
  g_waitCount = 0;
  g_made = true;
}

// Under the guard, with nobody waiting.
void FreeObjects() {
  delete[] g_slots;
  delete[] g_events;
  g_slots = nullptr;
  g_events = nullptr;
  g_slotCount = 0;
  g_made = false;
}

}  // namespace

void AcquireApiLock() {
  const uint32_t tid = GetCurrentThreadId();
  std::unique_lock<std::mutex> lk(g_guard);
  MakeObjects();
  for (;;) {
    const int n = g_waitCount;
    if (!g_locked) {
      if (n == 0) break;
      if (g_slots[0].tid == tid) {
        // This thread's turn: leave the queue, its event goes to the first free slot.
        WaitEvent* ev = g_slots[0].ev;
        for (int i = 1; i < n; i++) g_slots[i - 1] = g_slots[i];
        g_slots[n - 1] = WaitSlot{0, ev};
        g_waitCount = n - 1;
        break;
      }
    } else if (g_owner == tid) {
      break;
    }
    if (n < g_slotCount) {
      WaitEvent* ev = g_slots[n].ev;
      g_slots[n].tid = tid;
      g_waitCount = n + 1;
      ev->cv.wait(lk, [ev] { return ev->signalled; });
      ev->signalled = false;
      continue;
    }
    // Every slot is taken: poll until one frees.
    g_fullTablePolls.fetch_add(1);
    lk.unlock();
    Sleep(1);
    lk.lock();
  }
  g_depth++;
  g_locked = 1;
  g_owner = tid;
}

void ReleaseApiLock() {
  std::unique_lock<std::mutex> lk(g_guard);
  if (g_depth <= 0) return;
  bool wake = false;
  if (g_depth == 1) {
    g_locked = 0;
    g_owner = kNoOwner;
    wake = g_waitCount > 0;
  }
  g_depth--;
  if (wake) {
    // Only the head of the queue is woken.
    WaitEvent* ev = g_slots[0].ev;
    ev->signalled = true;
    ev->cv.notify_one();
  }
  lk.unlock();
  if (wake) Sleep(0);
}

void DestroyApiLock() {
  std::lock_guard<std::mutex> lk(g_guard);
  if (!g_made || g_waitCount > 0) return;
  FreeObjects();
}

int GetApiLockWaitCount() {
  std::lock_guard<std::mutex> lk(g_guard);
  return g_waitCount;
}

long GetApiLockFullTablePolls() { return g_fullTablePolls.load(); }

int SetApiLockWaitTableSize(int slots) {
  if (slots < 1) return -1;
  std::lock_guard<std::mutex> lk(g_guard);
  if (g_waitCount > 0) return -1;
  if (g_made) FreeObjects();
  g_tableSize = slots;
  return 0;
}

// ---- threads ----

namespace {

void ThreadTrampoline(void* arg) {
  ThreadRecord* record = static_cast<ThreadRecord*>(arg);
  record->fn(record, record->param);
}

}  // namespace

int CreateThreadOf(ThreadRecord* record, ThreadRecordFunc fn, void* param) {
  if (!record || !fn) return -1;
  record->fn = fn;
  record->param = param;
  record->thread = nullptr;
  record->threadId = 0;
  OsThread* t = CreateOsThread(ThreadTrampoline, record, true);
  if (!t) return -1;
  record->thread = t;
  record->threadId = GetOsThreadId(t);
  return 0;
}

void CloseThread(ThreadRecord* record) {
  if (!record || !record->thread) return;
  OsThread* t = record->thread;
  record->thread = nullptr;
  // Real time: the grace is for a thread that is on its way out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!OsThreadFinished(t) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (OsThreadFinished(t)) JoinOsThread(t);
  else DetachOsThread(t);
}

int HasThread(ThreadRecord* record) { return (record && record->thread) ? 1 : 0; }

void SetThreadPriorityLevel(ThreadRecord* record, int level) {
  if (!record || !record->thread) return;
  static const int kPriority[4] = {-2, -1, 0, 2};
  if (level < 0 || level > 3) return;
  SetOsThreadPriority(record->thread, kPriority[level]);
}

uint32_t GetThreadIdOf(ThreadRecord* record) { return record ? record->threadId : 0; }

void SuspendSelf() { SuspendCurrentOsThread(); }

int ResumeThreadOf(ThreadRecord* record) {
  if (!record || !record->thread) return 0;
  return ResumeOsThread(record->thread) > 0 ? 1 : 0;
}

void SleepMs(uint32_t ms) { Sleep(ms); }

int InitLock(CRITICAL_SECTION* cs) {
  InitializeCriticalSection(cs);
  return 0;
}

int DeleteLock(CRITICAL_SECTION* cs) {
  DeleteCriticalSection(cs);
  return 0;
}

int EnterLock(CRITICAL_SECTION* cs) {
  EnterCriticalSection(cs);
  return 0;
}

int LeaveLock(CRITICAL_SECTION* cs) {
  LeaveCriticalSection(cs);
  return 0;
}
