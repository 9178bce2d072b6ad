// Waiting in tests for what another thread, a socket, a loader or the pump does:
// on a deadline of the real monotonic clock (the engine's clock may be virtual),
// never on a count of passes, so that a loaded machine only makes it slower.
#pragma once
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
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
