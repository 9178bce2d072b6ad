// Loader threads: start and stop, the order of queued loads, main-thread
// requests served by the pump, and deletions racing with running loads.
#include <dirent.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/asyncload.h"
#include "core/asyncload_hooks.h"
#include "core/handle.h"
#include "core/lock.h"
#include "core/syslib.h"
#include "platform/os/os.h"
#include "wait_support.h"

namespace {

// The thread ids listed for the process.
std::set<long> ListTasks() {
  std::set<long> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(std::atol(e->d_name));
    closedir(d);
  }
  return ids;
}

// The threads that exist now but not in a list taken before. A joined thread can
// stay listed for a moment: it only matters while it is new.
int CountNewThreads(const std::set<long>& before) {
  int n = 0;
  for (long id : ListTasks()) n += before.count(id) ? 0 : 1;
  return n;
}

// The threads of the process before a test starts any: a first thread lets helper
// threads of the run time (the thread sanitizer's) start first.
std::set<long> ThreadsBefore() {
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  return ListTasks();
}

// Waits until n threads are new since the list; false (and a failure) past the bound.
bool AwaitNewThreads(const char* what, const std::set<long>& before, int n) {
  return WaitUntil(what, [&] { return CountNewThreads(before) == n; });
}

// A counter that threads raise and others wait on.
struct Signal {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  void Raise() {
    {
      std::lock_guard<std::mutex> lk(m);
      ++count;
    }
    cv.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> lk(m);
    return cv.wait_for(lk, std::chrono::milliseconds(kWaitBoundMs), [&] { return count >= n; });
  }
  int Get() {
    std::lock_guard<std::mutex> lk(m);
    return count;
  }
  void Reset() {
    std::lock_guard<std::mutex> lk(m);
    count = 0;
  }
};

void ResetTestState();

uint32_t IdOf(AsyncLoadEntry* e) {
  uint32_t off = 0;
  return GetAsyncArgU32(e->args, &off);
}

class AsyncThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSysLibs();
    SetClockMode(ClockMode::Virtual);
    ResetTestState();
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(EndAsyncLoad(), 0);
    for (int k = 1; k < HANDLE_KIND_COUNT; ++k) EndHandleKind(k);
    SetVirtualClockStepNs(1000);
  }
  // Pumps like the main loop until the signal reaches n.
  static void PumpUntil(const char* what, Signal& s, int n) {
    WaitUntil(what, [&] { return s.Get() >= n; }, [] { RunMainThreadRequests(); });
  }
  static AsyncLoadEntry* MakeEntry(AsyncLoadFunc fn, uint32_t id, uintptr_t ptr = 0) {
    uint32_t size = 0;
    PutAsyncArgU32(nullptr, &size, id);
    PutAsyncArgPtr(nullptr, &size, ptr);
    AsyncLoadEntry* e = AllocAsyncLoadEntry(size);
    uint32_t off = 0;
    PutAsyncArgU32(e->args, &off, id);
    PutAsyncArgPtr(e->args, &off, ptr);
    e->func = fn;
    return e;
  }
};

struct LimitCase {
  int processors;
  int limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.processors << " processors"; }

class AsyncStartStopTest : public AsyncThreadsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AsyncStartStopTest, ThirtyTwoThreadsStaySuspendedAndAllEnd) {
  const std::set<long> before = ThreadsBefore();
  ASSERT_EQ(StartAsyncLoadThreads(GetParam().processors), 0);
  EXPECT_EQ(GetAsyncLoadThreadCount(), ASYNC_LOAD_THREADS);
  EXPECT_TRUE(AwaitNewThreads("the loader threads", before, ASYNC_LOAD_THREADS));
  EXPECT_EQ(GetAsyncLoadRunningLimit(), GetParam().limit);
  EXPECT_EQ(StartAsyncLoadThreads(GetParam().processors), -1);  // already running

  // Nothing queued: the pump wakes nobody.
  EXPECT_EQ(RunMainThreadRequests(), 0);
  EXPECT_EQ(GetAsyncLoadRunningCount(), 0);
  int otherThread = 0;
  std::thread([&] { otherThread = RunMainThreadRequests(); }).join();
  EXPECT_EQ(otherThread, -1);

  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(GetAsyncLoadThreadCount(), 0);
  EXPECT_TRUE(AwaitNewThreads("the loader threads to end", before, 0));

  // They can be started again, and ending the module stops them.
  ASSERT_EQ(StartAsyncLoadThreads(GetParam().processors), 0);
  EXPECT_TRUE(AwaitNewThreads("the loader threads again", before, ASYNC_LOAD_THREADS));
  EXPECT_EQ(EndAsyncLoad(), 0);
  EXPECT_TRUE(AwaitNewThreads("the loader threads to end again", before, 0));
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, AsyncStartStopTest,
                         ::testing::Values(LimitCase{1, 1}, LimitCase{2, 1}, LimitCase{4, 3}, LimitCase{8, 7}),
                         [](const ::testing::TestParamInfo<LimitCase>& i) {
                           return "Processors" + std::to_string(i.param.processors);
                         });

std::mutex g_orderMutex;
std::vector<uint32_t> g_order;
Signal g_done;
Handle g_loadHandle[4];

void RecordOrder(AsyncLoadEntry* e) {
  const uint32_t id = IdOf(e);
  const Handle h = g_loadHandle[id];
  // The load may use its own pending handle; everybody else is refused it.
  EXPECT_EQ(CheckHandle(KindGraph, h), nullptr);
  EXPECT_NE(CheckHandle(KindGraph, h, 1), nullptr);
  EXPECT_EQ(IsAsyncLoadThread(), 1);
  EXPECT_EQ(e->running, 1);
  {
    std::lock_guard<std::mutex> lk(g_orderMutex);
    g_order.push_back(id);
  }
  DecHandleLoadCount(h);
  g_done.Raise();
}

TEST_F(AsyncThreadsTest, QueuedLoadsRunOldestFirstLaterSlotOnTies) {
  ASSERT_EQ(InitHandleKind(KindGraph, sizeof(HandleHead), 16, nullptr, nullptr, "グラフィック"), 0);
  SetVirtualClockStepNs(0);
  // Added at 10, 5, 5 and 7 ms: entries 2 and 1 tie, the later slot first.
  const int addedAtMs[4] = {10, 5, 5, 7};
  for (uint32_t id = 0; id < 4; ++id) {
    SetVirtualClockNs(static_cast<uint64_t>(1000000 + addedAtMs[id]) * 1000000ull);
    g_loadHandle[id] = CreateHandle(KindGraph, -1);
    AsyncLoadEntry* e = MakeEntry(RecordOrder, id);
    ASSERT_EQ(AddAsyncLoadEntry(e), 0);
    ASSERT_EQ(e->slot, static_cast<int>(id));
    ASSERT_EQ(IncHandleLoadCount(g_loadHandle[id], e->slot), 0);
  }
  SetVirtualClockNs(2000000ull * 1000000ull);
  ASSERT_EQ(StartAsyncLoadThreads(1), 0);  // one at a time
  EXPECT_EQ(GetAsyncLoadCount(), 4);
  PumpUntil("the four loads", g_done, 4);
  EXPECT_EQ(g_order, (std::vector<uint32_t>{2, 1, 3, 0}));
  for (Handle h : g_loadHandle) EXPECT_EQ(IsHandleLoading(h), 0);
  // The table empties once the loader has taken its last entry out.
  WaitUntil("the loader to take its last entry out", [] { return GetAsyncLoadCount() == 0; });
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
}

// Requests sent from loader threads to the main thread.
std::thread::id g_mainThread;
uint64_t g_requestCostUs;
Signal g_requestsDone;
std::mutex g_requestMutex;
std::vector<int> g_requestResults;

int ServeOnMainThread(MainThreadRequest* r) {
  EXPECT_EQ(std::this_thread::get_id(), g_mainThread);
  *reinterpret_cast<uint32_t*>(r->args[1]) = static_cast<uint32_t>(r->args[0]) + 1000;  // out parameter
  VirtualClockAdvanceUs(g_requestCostUs);
  return static_cast<int>(r->args[0]) * 2 + 1;
}

void AskMainThread(AsyncLoadEntry* e) {
  const uint32_t id = IdOf(e);
  uint32_t out = 0;
  MainThreadRequest r{};
  r.func = ServeOnMainThread;
  r.args[0] = id;
  r.args[1] = reinterpret_cast<uintptr_t>(&out);
  const int result = RequestMainThreadCall(&r);
  EXPECT_EQ(out, id + 1000);
  EXPECT_EQ(r.threadIndex >= 0 && r.threadIndex < ASYNC_LOAD_THREADS, true);
  {
    std::lock_guard<std::mutex> lk(g_requestMutex);
    g_requestResults.push_back(result);
  }
  g_requestsDone.Raise();
}

struct SliceCase {
  uint64_t costUs;
  int servedByFirstPump;
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.costUs << " us per request"; }

class AsyncRequestSliceTest : public AsyncThreadsTest, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(AsyncRequestSliceTest, PumpServesRequestsWithinItsSlice) {
  g_mainThread = std::this_thread::get_id();
  g_requestCostUs = GetParam().costUs;
  SetVirtualClockStepNs(0);  // only the requests move the clock
  ASSERT_EQ(StartAsyncLoadThreads(4), 0);
  for (uint32_t id = 0; id < 3; ++id) ASSERT_EQ(AddAsyncLoadEntry(MakeEntry(AskMainThread, id)), 0);
  ASSERT_TRUE(WaitUntil("three requests", [] { return GetMainThreadRequestCount() >= 3; }));

  SetVirtualClockNs(3000000ull * 1000000ull);  // on a millisecond boundary
  ASSERT_EQ(RunMainThreadRequests(), 0);
  EXPECT_EQ(3 - GetMainThreadRequestCount(), GetParam().servedByFirstPump);
  PumpUntil("the three requests to be answered", g_requestsDone, 3);
  std::sort(g_requestResults.begin(), g_requestResults.end());
  EXPECT_EQ(g_requestResults, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
}

// 1.5 ms each: two fit in the 2 ms slice; 10 ms: the first always runs.
INSTANTIATE_TEST_SUITE_P(Slices, AsyncRequestSliceTest,
                         ::testing::Values(SliceCase{1500, 2}, SliceCase{10000, 1}, SliceCase{0, 3}),
                         [](const ::testing::TestParamInfo<SliceCase>& i) {
                           return "Cost" + std::to_string(i.param.costUs) + "us";
                         });

TEST_F(AsyncThreadsTest, StopServesAWaitingLoaderAndEndsEveryThread) {
  g_mainThread = std::this_thread::get_id();
  g_requestCostUs = 0;
  const std::set<long> before = ThreadsBefore();
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);
  ASSERT_EQ(AddAsyncLoadEntry(MakeEntry(AskMainThread, 7)), 0);
  ASSERT_TRUE(WaitUntil("the loader's request", [] { return GetMainThreadRequestCount() >= 1; }));
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(g_requestsDone.Get(), 1);
  EXPECT_EQ(g_requestResults, (std::vector<int>{15}));
  EXPECT_EQ(GetAsyncLoadThreadCount(), 0);
  EXPECT_TRUE(AwaitNewThreads("the loader threads to end", before, 0));
}

// An entry taken out of the queue while it runs stays valid for its loader and
// the loader leaves later entries in the same slot alone.
Signal g_gate;
Signal g_started;
Signal g_finished;
std::mutex g_seenMutex;
std::vector<uint32_t> g_seen;

void BlockOnGate(AsyncLoadEntry* e) {
  g_started.Raise();
  EXPECT_TRUE(g_gate.WaitFor(1));
  {
    std::lock_guard<std::mutex> lk(g_seenMutex);
    g_seen.push_back(IdOf(e));  // reads the entry after its removal
  }
  g_finished.Raise();
}

TEST_F(AsyncThreadsTest, RunningEntryRemovedFromQueue) {
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);  // one loader at a time
  AsyncLoadEntry* first = MakeEntry(BlockOnGate, 11);
  ASSERT_EQ(AddAsyncLoadEntry(first), 0);
  const int slot = first->slot;
  ASSERT_TRUE(g_started.WaitFor(1));

  EXPECT_EQ(DeleteAsyncLoadEntry(slot, 1), -2);
  EXPECT_EQ(GetAsyncLoadCount(), 1);
  EXPECT_EQ(DeleteAsyncLoadEntry(slot, 0), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 0);

  AsyncLoadEntry* second = MakeEntry(BlockOnGate, 22);
  ASSERT_EQ(AddAsyncLoadEntry(second), 0);
  EXPECT_EQ(second->slot, slot);  // the slot is free again
  g_gate.Raise();
  PumpUntil("both gated loads", g_finished, 2);
  std::lock_guard<std::mutex> lk(g_seenMutex);
  EXPECT_EQ(g_seen, (std::vector<uint32_t>{11, 22}));
}

// Two threads delete a handle whose load is running; both wait for the load, and
// the one that comes second must find the handle gone.
int g_deleteCalls;
int CountDelete(HandleHead*) {
  ++g_deleteCalls;
  return 0;
}

Handle g_racedHandle;
int g_userVar;
Signal g_loadStarted;
Signal g_firstDeleterIn;

int ReadUserVarLocked() {
  HandleKindManager* m = GetHandleKindManager(KindSound);
  EnterLock(&m->lock);
  const int v = g_userVar;
  LeaveLock(&m->lock);
  return v;
}

void SlowLoad(AsyncLoadEntry*) {
  g_loadStarted.Raise();
  // Each deleter marks the user variable before it starts waiting.
  WaitUntil("the first deleter", [] { return ReadUserVarLocked() == -1; });
  HandleKindManager* m = GetHandleKindManager(KindSound);
  EnterLock(&m->lock);
  g_userVar = 0;
  LeaveLock(&m->lock);
  g_firstDeleterIn.Raise();
  WaitUntil("the second deleter", [] { return ReadUserVarLocked() == -1; });
  DecHandleLoadCount(g_racedHandle);
}

TEST_F(AsyncThreadsTest, DeleteHandleRevalidatesAfterWaitingForItsLoad) {
  ASSERT_EQ(InitHandleKind(KindSound, sizeof(HandleHead), 8, nullptr, CountDelete, "サウンド"), 0);
  g_racedHandle = CreateHandle(KindSound, -1);
  g_userVar = 1;
  ASSERT_EQ(SetHandleUserVar(g_racedHandle, &g_userVar), 0);
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);
  ASSERT_EQ(IncHandleLoadCount(g_racedHandle, 0), 0);  // the empty queue's first slot
  AsyncLoadEntry* e = MakeEntry(SlowLoad, 0);
  ASSERT_EQ(AddAsyncLoadEntry(e), 0);
  ASSERT_EQ(e->slot, 0);
  ASSERT_TRUE(g_loadStarted.WaitFor(1));

  int results[2] = {99, 99};
  std::thread first([&] { results[0] = DeleteHandle(g_racedHandle); });
  ASSERT_TRUE(g_firstDeleterIn.WaitFor(1));
  std::thread second([&] { results[1] = DeleteHandle(g_racedHandle); });
  first.join();
  second.join();

  EXPECT_EQ(results[0] + results[1], -1) << results[0] << " " << results[1];
  EXPECT_EQ(g_deleteCalls, 1);
  EXPECT_EQ(g_userVar, -1);
  EXPECT_EQ(GetHandleRecord(g_racedHandle), nullptr);
  EXPECT_EQ(GetHandleKindManager(KindSound)->count, 0);
}

void ResetTestState() {
  g_order.clear();
  g_requestResults.clear();
  g_seen.clear();
  for (Signal* s : {&g_done, &g_requestsDone, &g_gate, &g_started, &g_finished, &g_loadStarted, &g_firstDeleterIn})
    s->Reset();
  g_deleteCalls = 0;
}

}  // namespace
