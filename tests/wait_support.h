// Waiting in tests for what another thread, a socket, a loader or the pump does:
// on a deadline of the real monotonic clock (the engine's clock may be virtual),
// never on a count of passes, so that a loaded machine only makes it slower.
#pragma once
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// Generous: only a real fault gets there, also on a loaded two-core machine.
constexpr uint32_t kWaitBoundMs = 30000;

// Where a wait was asked for, as std::source_location gives it (which the clang of
// the fuzz and clang builds cannot provide with this standard library).
class WaitSite {
 public:
  static constexpr WaitSite current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return WaitSite(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr int line() const { return line_; }

 private:
  constexpr WaitSite(const char* file, int line) : file_(file), line_(line) {}
  const char* file_;
  int line_;
};

inline uint64_t RealMonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Runs step (a pump pass, a poll; may be empty), then checks done, until done
// holds: true. Between tries it yields, and after the first millisecond it sleeps
// briefly. Past the bound it fails the test, naming what was awaited, and
// returns false.
inline bool WaitUntil(const char* what, const std::function<bool()>& done, const std::function<void()>& step = {},
                      uint32_t boundMs = kWaitBoundMs,
                      WaitSite where = WaitSite::current()) {
  const uint64_t start = RealMonotonicNs();
  const uint64_t bound = static_cast<uint64_t>(boundMs) * 1000000ull;
  for (;;) {
    if (step) step();
    if (done()) return true;
    const uint64_t waited = RealMonotonicNs() - start;
    if (waited >= bound) break;
    if (waited < 1000000ull) {
      std::this_thread::yield();
    } else {
      const timespec pause{0, 50000};
      nanosleep(&pause, nullptr);
    }
  }
  ADD_FAILURE_AT(where.file_name(), where.line())
      << "gave up after " << boundMs << " ms of real time waiting for " << what;
  return false;
}

// A watchdog over a call that might never return (a join, a release), made
// before the call and ended after it. A hung call can be neither joined nor left
// behind safely, so past the bound of real time the watchdog names what hung
// and ends the program with a failure rather than let it stall the suite.
class HangGuard {
 public:
  explicit HangGuard(const char* what, uint32_t boundMs = kWaitBoundMs, WaitSite where = WaitSite::current())
      : watch_([this, what, boundMs, where] {
          const uint64_t start = RealMonotonicNs();
          while (!done_.load()) {
            if (RealMonotonicNs() - start >= static_cast<uint64_t>(boundMs) * 1000000ull) {
              std::fprintf(stderr, "%s:%d: Failure\n%s did not finish within %u ms of real time: ending the program\n",
                           where.file_name(), where.line(), what, static_cast<unsigned>(boundMs));
              std::fflush(stderr);
              std::_Exit(1);
            }
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
          }
        }) {}
  ~HangGuard() {
    done_ = true;
    watch_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread watch_;  // after done_: it reads it from the start
};
