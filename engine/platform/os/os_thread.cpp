#include "platform/os/os.h"

#include <errno.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->m.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->m.unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->m.try_lock() ? 1 : 0; }

// ---- events ----
struct OsEvent {
  std::mutex m;
  std::condition_variable cv;
  bool manual = false;
  bool signalled = false;
};

OsEvent* CreateOsEvent(bool manualReset, bool initialState) {
  OsEvent* ev = new OsEvent;
  ev->manual = manualReset;
  ev->signalled = initialState;
  return ev;
}

void CloseOsEvent(OsEvent* ev) { delete ev; }

void SetOsEvent(OsEvent* ev) {
  if (!ev) return;
  // Notified under the lock: a waiter may close the event once its wait returns.
  std::lock_guard<std::mutex> lk(ev->m);
  ev->signalled = true;
  if (ev->manual) ev->cv.notify_all();
  else ev->cv.notify_one();
}

void ResetOsEvent(OsEvent* ev) {
  if (!ev) return;
  std::lock_guard<std::mutex> lk(ev->m);
  ev->signalled = false;
}

uint32_t WaitOsEvent(OsEvent* ev, uint32_t ms) {
  if (!ev) return WAIT_TIMEOUT;
  std::unique_lock<std::mutex> lk(ev->m);
  auto ready = [ev] { return ev->signalled; };
  bool ok;
  if (ms == INFINITE) {
    ev->cv.wait(lk, ready);
    ok = true;
  } else {
    ok = ev->cv.wait_for(lk, std::chrono::milliseconds(ms), ready);
  }
  if (!ok) {
    lk.unlock();
    if (GetClockMode() == ClockMode::Virtual) VirtualClockAdvanceUs(static_cast<uint64_t>(ms) * 1000ull);
    return WAIT_TIMEOUT;
  }
  if (!ev->manual) ev->signalled = false;
  return WAIT_OBJECT_0;
}

// ---- threads ----
struct OsThread {
  std::thread th;
  OsThreadFunc fn = nullptr;
  void* arg = nullptr;
  std::mutex m;
  std::condition_variable cv;
  int suspendCount = 0;
  std::atomic<uint32_t> tid{0};
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  // The creator's handle and the running thread each hold one; the last to let
  // go frees the record.
  std::atomic<int> holders{2};
};

namespace {
thread_local OsThread* t_self = nullptr;

void LetGoOf(OsThread* t) {
  if (t->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

void ParkWhileSuspended(OsThread* t) {
  std::unique_lock<std::mutex> lk(t->m);
  t->cv.wait(lk, [t] { return t->suspendCount == 0; });
}

void ThreadMain(OsThread* t) {
  t_self = t;
  t->tid.store(GetCurrentThreadId());
  {
    std::lock_guard<std::mutex> lk(t->m);
    t->started.store(true);
  }
  t->cv.notify_all();
  ParkWhileSuspended(t);
  t->fn(t->arg);
  t->finished.store(true);
  t_self = nullptr;
  LetGoOf(t);
}
}  // namespace

OsThread* CreateOsThread(OsThreadFunc fn, void* arg, bool startParked) {
  if (!fn) return nullptr;
  OsThread* t = new OsThread;
  t->fn = fn;
  t->arg = arg;
  t->suspendCount = startParked ? 1 : 0;
  try {
    t->th = std::thread(ThreadMain, t);
  } catch (...) {
    delete t;
    return nullptr;
  }
  // The thread id is known once the thread runs; wait for it so callers can use it.
  std::unique_lock<std::mutex> lk(t->m);
  t->cv.wait(lk, [t] { return t->started.load(); });
  return t;
}

int ResumeOsThread(OsThread* t) {
  if (!t) return -1;
  // Notified under the lock: the resumed thread may end and free its record.
  std::lock_guard<std::mutex> lk(t->m);
  const int prev = t->suspendCount;
  if (t->suspendCount > 0) t->suspendCount--;
  t->cv.notify_all();
  return prev;
}

void SuspendCurrentOsThread() {
  OsThread* t = t_self;
  if (!t) return;
  {
    std::lock_guard<std::mutex> lk(t->m);
    t->suspendCount++;
  }
  ParkWhileSuspended(t);
}

bool SetOsThreadPriority(OsThread* t, int priority) {
  if (!t) return false;
  // Niceness relative to the process's main thread, as Win32 priorities are
  // relative to the process's class.
  int offset;
  switch (priority) {
    case THREAD_PRIORITY_IDLE: offset = 19; break;
    case THREAD_PRIORITY_LOWEST: offset = 10; break;
    case THREAD_PRIORITY_BELOW_NORMAL: offset = 5; break;
    case THREAD_PRIORITY_NORMAL: offset = 0; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: offset = -2; break;
    case THREAD_PRIORITY_HIGHEST: offset = -5; break;
    case THREAD_PRIORITY_TIME_CRITICAL: offset = -10; break;
    default: return false;
  }
  // A thread that has ended keeps its handle, and the call succeeds as a no-op.
  if (t->finished.load()) return true;
  const id_t tid = t->tid.load();
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0) return false;
  const int wanted = std::clamp(base + offset, -20, 19);
  if (setpriority(PRIO_PROCESS, tid, wanted) == 0) return true;
  if (errno == ESRCH) return t->finished.load();
  if (errno != EACCES && errno != EPERM) return false;
  // Going above the niceness it has needs rights (CAP_SYS_NICE or RLIMIT_NICE):
  // without them the thread gets the highest it is allowed, an approximation.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  int allowed = current;
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= 40)
    allowed = std::min(allowed, 20 - static_cast<int>(limit.rlim_cur));
  allowed = std::max(allowed, wanted);
  return allowed == current || setpriority(PRIO_PROCESS, tid, allowed) == 0;
}

uint32_t GetOsThreadId(OsThread* t) { return t ? t->tid.load() : 0; }
bool OsThreadFinished(OsThread* t) { return t && t->finished.load(); }

void JoinOsThread(OsThread* t) {
  if (!t) return;
  if (t->th.joinable()) {
    // From the thread itself there is nothing to wait for: it runs on and
    // frees the record when it ends.
    if (t->th.get_id() == std::this_thread::get_id()) t->th.detach();
    else t->th.join();
  }
  LetGoOf(t);
}

void DetachOsThread(OsThread* t) {
  if (!t) return;
  if (t->th.joinable()) t->th.detach();
  LetGoOf(t);
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

int GetProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int>(n);
}
