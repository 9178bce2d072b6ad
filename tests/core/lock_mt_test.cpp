#include "core/lock.h"
#include "core/lock_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wait_support.h"

namespace {

void WaitForWaiters(int n, WaitSite where = WaitSite::current()) {
  const std::string what = std::to_string(n) + " waiters for the lock";
  WaitUntil(what.c_str(), [n] { return GetApiLockWaitCount() == n; }, {}, kWaitBoundMs, where);
}

// The order in which threads got the lock; written only while holding it.
std::string g_lockOrder;

std::thread Taker(char name, const std::function<void()>& whileHeld = {}) {
  return std::thread([name, whileHeld] {
    AcquireApiLock();
    g_lockOrder += name;
    if (whileHeld) whileHeld();
    ReleaseApiLock();
  });
}

class ApiLock : public ::testing::Test {
 protected:
  void SetUp() override { g_lockOrder.clear(); }
};

TEST_F(ApiLock, HandedOnInArrivalOrder) {
  AcquireApiLock();  // D
  std::thread e;
  std::thread a = Taker('A', [&e] {
    // E arrives after D let go, behind B and C.
    e = Taker('E');
    WaitForWaiters(3);
  });
  WaitForWaiters(1);
  std::thread b = Taker('B');
  WaitForWaiters(2);
  std::thread c = Taker('C');
  WaitForWaiters(3);
  EXPECT_EQ(g_lockOrder, "");
  ReleaseApiLock();
  a.join();
  b.join();
  c.join();
  e.join();
  EXPECT_EQ(g_lockOrder, "ABCE");
  EXPECT_EQ(GetApiLockWaitCount(), 0);
}

TEST_F(ApiLock, OwnerReentersAndOnlyTheLastReleaseFrees) {
  AcquireApiLock();
  AcquireApiLock();
  AcquireApiLock();  // never blocks for the owner
  std::atomic<bool> got{false};
  std::thread t([&got] {
    AcquireApiLock();
    got = true;
    ReleaseApiLock();
  });
  WaitForWaiters(1);
  ReleaseApiLock();
  ReleaseApiLock();
  // Still held once: the waiter is still queued.
  EXPECT_EQ(GetApiLockWaitCount(), 1);
  EXPECT_FALSE(got.load());
  ReleaseApiLock();
  t.join();
  EXPECT_TRUE(got.load());
  // A release too many is ignored.
  ReleaseApiLock();
  AcquireApiLock();
  ReleaseApiLock();
}

TEST_F(ApiLock, FullTablePollsUntilASlotFrees) {
  ASSERT_EQ(SetApiLockWaitTableSize(2), 0);
  AcquireApiLock();
  std::thread a = Taker('A');
  WaitForWaiters(1);
  std::thread b = Taker('B');
  WaitForWaiters(2);
  std::thread c = Taker('C');  // finds no free slot
  WaitUntil("a poll of the full table", [] { return GetApiLockFullTablePolls() > 0; });
  EXPECT_EQ(GetApiLockWaitCount(), 2);
  EXPECT_EQ(SetApiLockWaitTableSize(8), -1);  // not while threads wait
  ReleaseApiLock();
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(g_lockOrder, "ABC");
}

TEST_F(ApiLock, DestroyedAndMadeAgain) {
  AcquireApiLock();
  ReleaseApiLock();
  DestroyApiLock();
  std::thread a = Taker('A');
  a.join();
  AcquireApiLock();
  std::thread b = Taker('B');
  WaitForWaiters(1);
  DestroyApiLock();  // kept while a thread waits
  ReleaseApiLock();
  b.join();
  EXPECT_EQ(g_lockOrder, "AB");
  DestroyApiLock();
}

TEST_F(ApiLock, ManyThreadsOneAtATime) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  int counter = 0;  // guarded by the lock alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; r++) {
        AcquireApiLock();
        AcquireApiLock();
        if (inside.fetch_add(1) != 0) overlaps++;
        counter++;
        inside.fetch_sub(1);
        ReleaseApiLock();
        ReleaseApiLock();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(GetApiLockWaitCount(), 0);
}

// ---- thread wrappers ----

struct RunRecord {
  std::atomic<int> runs{0};
  std::atomic<int> phase{0};
  std::atomic<bool> proceed{false};
  void* seenParam = nullptr;
  uint32_t seenId = 0;
};

void CountRun(ThreadRecord* record, void* param) {
  auto* r = static_cast<RunRecord*>(param);
  r->seenParam = record->param;
  r->seenId = GetCurrentThreadId();
  r->runs++;
}

TEST(ThreadWrappers, RunsOnceAfterTheFirstResume) {
  RunRecord r;
  ThreadRecord rec{};
  ASSERT_EQ(CreateThreadOf(&rec, CountRun, &r), 0);
  EXPECT_EQ(HasThread(&rec), 1);
  EXPECT_NE(GetThreadIdOf(&rec), 0u);
  SetThreadPriorityLevel(&rec, 0);
  EXPECT_EQ(r.runs.load(), 0);  // parked from the start
  EXPECT_EQ(ResumeThreadOf(&rec), 1);
  CloseThread(&rec);  // joins: the function has returned
  EXPECT_EQ(HasThread(&rec), 0);
  EXPECT_EQ(r.runs.load(), 1);
  EXPECT_EQ(r.seenParam, &r);
  EXPECT_EQ(r.seenId, rec.threadId);
  EXPECT_EQ(ResumeThreadOf(&rec), 0);
}

void SuspendAndResume(ThreadRecord*, void* param) {
  auto* r = static_cast<RunRecord*>(param);
  r->runs++;
  WaitUntil("the test to let the thread on", [r] { return r->proceed.load(); });
  r->phase = 1;
  SuspendSelf();
  r->phase = 2;
}

TEST(ThreadWrappers, ResumeOfARunningThreadReportsZero) {
  RunRecord r;
  ThreadRecord rec{};
  ASSERT_EQ(CreateThreadOf(&rec, SuspendAndResume, &r), 0);
  EXPECT_EQ(ResumeThreadOf(&rec), 1);
  WaitUntil("the thread to run", [&r] { return r.runs.load() == 1; });
  EXPECT_EQ(ResumeThreadOf(&rec), 0);  // running: nothing to resume, not banked
  r.proceed = true;
  // Resume until the thread is found suspended, as the loaders do.
  WaitUntil("the thread to suspend itself", [&rec] { return ResumeThreadOf(&rec) != 0; });
  CloseThread(&rec);
  EXPECT_EQ(r.phase.load(), 2);
  EXPECT_EQ(r.runs.load(), 1);
}

TEST(ThreadWrappers, BadRecords) {
  ThreadRecord rec{};
  EXPECT_EQ(CreateThreadOf(&rec, nullptr, nullptr), -1);
  EXPECT_EQ(CreateThreadOf(nullptr, CountRun, nullptr), -1);
  EXPECT_EQ(HasThread(&rec), 0);
  EXPECT_EQ(ResumeThreadOf(&rec), 0);
  CloseThread(&rec);
  SetThreadPriorityLevel(&rec, 2);
}

TEST(ThreadWrappers, CriticalSectionWrappers) {
  CRITICAL_SECTION cs;
  EXPECT_EQ(InitLock(&cs), 0);
  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; i++) {
        EnterLock(&cs);
        EnterLock(&cs);  // re-entrant
        shared++;
        LeaveLock(&cs);
        LeaveLock(&cs);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared, 4000);
  EXPECT_EQ(DeleteLock(&cs), 0);
}

}  // namespace
