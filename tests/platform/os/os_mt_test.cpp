#include "platform/os/os.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "wait_support.h"

namespace {

struct Counter {
  std::atomic<int> runs{0};
  OsEvent* done = nullptr;
};

void CountOnce(void* p) {
  auto* c = static_cast<Counter*>(p);
  c->runs++;
  SetOsEvent(c->done);
}

TEST(OsThreads, ParkedThreadRunsOnlyAfterResume) {
  Counter c;
  c.done = CreateOsEvent(true, false);
  OsThread* t = CreateOsThread(CountOnce, &c, true);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(GetOsThreadId(t), 0u);
  EXPECT_EQ(WaitOsEvent(c.done, 30), WAIT_TIMEOUT);
  EXPECT_EQ(c.runs.load(), 0);
  EXPECT_EQ(ResumeOsThread(t), 1);
  EXPECT_EQ(WaitOsEvent(c.done, kWaitBoundMs), WAIT_OBJECT_0) << "the resumed thread's run";
  JoinOsThread(t);
  EXPECT_EQ(c.runs.load(), 1);
  CloseOsEvent(c.done);
}

struct SelfSuspend {
  std::atomic<int> phase{0};
  OsEvent* parked = nullptr;
};

void SuspendThenFinish(void* p) {
  auto* s = static_cast<SelfSuspend*>(p);
  s->phase = 1;
  SetOsEvent(s->parked);
  SuspendCurrentOsThread();
  s->phase = 2;
}

TEST(OsThreads, ResumesAreNotBanked) {
  SelfSuspend s;
  s.parked = CreateOsEvent(true, false);
  OsThread* t = CreateOsThread(SuspendThenFinish, &s, false);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(WaitOsEvent(s.parked, kWaitBoundMs), WAIT_OBJECT_0) << "the thread's start";
  // Wait until the thread has really parked itself.
  int prev = 0;
  WaitUntil("the thread to park itself", [&] { return (prev = ResumeOsThread(t)) != 0; });
  EXPECT_EQ(prev, 1);
  JoinOsThread(t);
  EXPECT_EQ(s.phase.load(), 2);
  CloseOsEvent(s.parked);
}

TEST(OsThreads, ResumeOfARunningThreadReportsZero) {
  Counter c;
  c.done = CreateOsEvent(true, false);
  OsThread* t = CreateOsThread(CountOnce, &c, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ResumeOsThread(t), 0);
  EXPECT_EQ(WaitOsEvent(c.done, kWaitBoundMs), WAIT_OBJECT_0) << "the thread's run";
  EXPECT_TRUE(SetOsThreadPriority(t, -2));
  EXPECT_FALSE(SetOsThreadPriority(t, 7));
  JoinOsThread(t);
  EXPECT_EQ(c.runs.load(), 1);
  CloseOsEvent(c.done);
}

void Nothing(void*) {}

struct PriorityCase {
  int priority;
  int offset;  // niceness from the main thread's
};

constexpr PriorityCase kPriorities[] = {
    {THREAD_PRIORITY_IDLE, 19},  {THREAD_PRIORITY_LOWEST, 10}, {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0}, {THREAD_PRIORITY_ABOVE_NORMAL, -2}, {THREAD_PRIORITY_HIGHEST, -5},
    {THREAD_PRIORITY_TIME_CRITICAL, -10},
};

int Niceness(OsThread* t) { return getpriority(PRIO_PROCESS, static_cast<id_t>(GetOsThreadId(t))); }

// Each priority on a fresh parked thread: how many of them ended where asked
// (lowering always does; raising only with the rights), -1 when a call failed or
// a thread ended somewhere else than asked or where it started.
int ApplyEveryPriority() {
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  int exact = 0;
  for (const PriorityCase& c : kPriorities) {
    OsThread* t = CreateOsThread(Nothing, nullptr, true);
    if (!t) return -1;
    const int before = Niceness(t);
    const int wanted = std::clamp(base + c.offset, -20, 19);
    const bool ok = SetOsThreadPriority(t, c.priority);
    const int after = Niceness(t);
    ResumeOsThread(t);
    JoinOsThread(t);
    if (!ok || (after != wanted && (wanted >= before || after != before))) return -1;
    if (after == wanted) ++exact;
  }
  return exact;
}

// Every Win32 priority the engine uses is taken. Without the rights to raise a
// thread (a child process that gives them up when this one has them), raising
// keeps the niceness it has and still succeeds; other numbers are refused.
TEST(OsThreads, PrioritiesMapToNicenessTheProcessMayHave) {
  const int count = static_cast<int>(std::size(kPriorities));
  const int exact = ApplyEveryPriority();
  ASSERT_GE(exact, 4) << "lowering and the normal priority always take";
  if (geteuid() == 0) {
    EXPECT_EQ(exact, count);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit none{0, 0};
      if (setrlimit(RLIMIT_NICE, &none) != 0 || setuid(65534) != 0) _exit(2);
      _exit(ApplyEveryPriority() == 4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a raise failed or went elsewhere; 2: could not give up the rights";
  }
  OsThread* t = CreateOsThread(Nothing, nullptr, true);
  ASSERT_NE(t, nullptr);
  for (int bad : {-3, 3, 7, 14, 16}) EXPECT_FALSE(SetOsThreadPriority(t, bad)) << bad;
  EXPECT_FALSE(SetOsThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
  ResumeOsThread(t);
  JoinOsThread(t);
}

struct Shared {
  CRITICAL_SECTION cs;
  long total = 0;
};

void AddMany(void* p) {
  auto* s = static_cast<Shared*>(p);
  for (int i = 0; i < 10000; i++) {
    EnterCriticalSection(&s->cs);
    EnterCriticalSection(&s->cs);  // recursive
    s->total++;
    LeaveCriticalSection(&s->cs);
    LeaveCriticalSection(&s->cs);
  }
}

TEST(OsThreads, CriticalSectionIsRecursiveAndExclusive) {
  Shared s;
  InitializeCriticalSection(&s.cs);
  OsThread* a = CreateOsThread(AddMany, &s, false);
  OsThread* b = CreateOsThread(AddMany, &s, false);
  JoinOsThread(a);
  JoinOsThread(b);
  EXPECT_EQ(s.total, 20000);
  DeleteCriticalSection(&s.cs);
}

// Raised when the thread that filled it in has ended: thread-local objects go
// after the thread's own function and the steps that follow it.
struct EndSignal {
  std::atomic<int>* ended = nullptr;
  ~EndSignal() {
    if (ended) ended->store(1);
  }
};
thread_local EndSignal t_end;

struct LetGo {
  std::atomic<OsThread*> self{nullptr};
  OsEvent* finish = nullptr;  // the thread returns once this is set
  std::atomic<int> done{0};
  std::atomic<int> ended{0};
  bool WaitEnded() {
    return WaitUntil("the thread's end", [&] { return ended.load() != 0; });
  }
};

void JoinSelfThenFinish(void* p) {
  auto* s = static_cast<LetGo*>(p);
  t_end.ended = &s->ended;
  JoinOsThread(s->self.load());
  s->done = 1;
}

void FinishWhenTold(void* p) {
  auto* s = static_cast<LetGo*>(p);
  t_end.ended = &s->ended;
  WaitOsEvent(s->finish, INFINITE);
  s->done = 1;
}

// A thread that joins itself, or is let go by its creator, keeps its record
// until it has ended, and the record goes with it.
TEST(OsThreads, JoinedFromItselfTheThreadEndsCleanly) {
  LetGo s;
  OsThread* t = CreateOsThread(JoinSelfThenFinish, &s, true);
  ASSERT_NE(t, nullptr);
  s.self = t;
  ResumeOsThread(t);
  ASSERT_TRUE(s.WaitEnded());
  EXPECT_EQ(s.done.load(), 1);
}

TEST(OsThreads, DetachedThreadTakesItsRecordWithIt) {
  LetGo s;
  s.finish = CreateOsEvent(true, false);
  OsThread* t = CreateOsThread(FinishWhenTold, &s, false);
  ASSERT_NE(t, nullptr);
  DetachOsThread(t);
  SetOsEvent(s.finish);
  ASSERT_TRUE(s.WaitEnded());
  EXPECT_EQ(s.done.load(), 1);
  CloseOsEvent(s.finish);
}

void SetTheEvent(void* p) { SetOsEvent(static_cast<OsEvent*>(p)); }

// The waiter may close the event as soon as its wait returns, while the thread
// that set it is still on its way out of the call.
TEST(OsEvents, ClosedAsSoonAsTheWaitReturns) {
  for (int i = 0; i < 20; ++i) {
    OsEvent* ev = CreateOsEvent(i & 1, false);
    OsThread* t = CreateOsThread(SetTheEvent, ev, false);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitOsEvent(ev, 30000), WAIT_OBJECT_0) << i;
    CloseOsEvent(ev);
    JoinOsThread(t);
  }
}
}  // namespace
