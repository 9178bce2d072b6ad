#include "platform/os/os.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

ClockMode InitialMode() {
  const char* v = std::getenv("ZARVO_CLOCK");
  return (v && std::strcmp(v, "virtual") == 0) ? ClockMode::Virtual : ClockMode::Real;
}

// -1 until first use, so that the environment is read after main() has set it up.
std::atomic<int> g_mode{-1};
// The virtual clock starts away from 0 so that "elapsed since" arithmetic is exercised.
std::atomic<uint64_t> g_virtualNs{1000000000ull};
std::atomic<uint64_t> g_virtualStepNs{1000};

bool IsVirtual() {
  int mode = g_mode.load(std::memory_order_relaxed);
  if (mode < 0) {
    int expected = -1;
    g_mode.compare_exchange_strong(expected, static_cast<int>(InitialMode()));
    mode = g_mode.load(std::memory_order_relaxed);
  }
  return mode == static_cast<int>(ClockMode::Virtual);
}

uint64_t ReadNs() {
  if (IsVirtual()) {
    return g_virtualNs.fetch_add(g_virtualStepNs.load(std::memory_order_relaxed)) ;
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

void SetClockMode(ClockMode mode) { g_mode.store(static_cast<int>(mode)); }
ClockMode GetClockMode() { return IsVirtual() ? ClockMode::Virtual : ClockMode::Real; }
void VirtualClockAdvanceUs(uint64_t us) { g_virtualNs.fetch_add(us * 1000ull); }
void SetVirtualClockStepNs(uint64_t ns) { g_virtualStepNs.store(ns); }
void SetVirtualClockNs(uint64_t ns) { g_virtualNs.store(ns); }

DWORD timeGetTime() { return static_cast<DWORD>(ReadNs() / 1000000ull); }

BOOL QueryPerformanceCounter(int64_t* count) {
  if (!count) return 0;
  *count = static_cast<int64_t>(ReadNs());
  return 1;
}

BOOL QueryPerformanceFrequency(int64_t* freq) {
  if (!freq) return 0;
  *freq = 1000000000;
  return 1;
}

void Sleep(DWORD ms) {
  if (IsVirtual()) {
    g_virtualNs.fetch_add(static_cast<uint64_t>(ms) * 1000000ull);
    std::this_thread::yield();
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SwitchToThread() { std::this_thread::yield(); }

void SleepRealMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

uint64_t ThreadCpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// ---- dates ----
namespace {
constexpr int64_t kFileTimeUnixOffset = 116444736000000000ll;  // 1601 -> 1970 in 100 ns

int64_t FileTimeValue(const FILETIME* ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
}
FILETIME MakeFileTime(int64_t v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(v));
  ft.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
  return ft;
}
void TmToSystemTime(const std::tm& tm, int ms, SYSTEMTIME* out) {
  out->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  out->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  out->wDay = static_cast<uint16_t>(tm.tm_mday);
  out->wHour = static_cast<uint16_t>(tm.tm_hour);
  out->wMinute = static_cast<uint16_t>(tm.tm_min);
  out->wSecond = static_cast<uint16_t>(tm.tm_sec);
  out->wMilliseconds = static_cast<uint16_t>(ms);
}
}  // namespace

void GetLocalTime(SYSTEMTIME* out) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  TmToSystemTime(tm, static_cast<int>(ts.tv_nsec / 1000000), out);
}

FILETIME UnixTimeToFileTime(int64_t sec, int64_t nsec) {
  int64_t v = 0;
  if (__builtin_mul_overflow(sec, int64_t{10000000}, &v) || __builtin_add_overflow(v, nsec / 100, &v) ||
      __builtin_add_overflow(v, kFileTimeUnixOffset, &v) || v < 0)
    v = 0;
  return MakeFileTime(v);
}

BOOL FileTimeToLocalFileTime(const FILETIME* in, FILETIME* out) {
  if (!in || !out) return 0;
  *out = FILETIME{};
  const int64_t v = FileTimeValue(in);
  if (v < 0) return 0;
  time_t t = static_cast<time_t>((v - kFileTimeUnixOffset) / 10000000ll);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  int64_t local = 0;
  if (__builtin_add_overflow(v, static_cast<int64_t>(tm.tm_gmtoff) * 10000000ll, &local) || local < 0) return 0;
  *out = MakeFileTime(local);
  return 1;
}

BOOL FileTimeToSystemTime(const FILETIME* in, SYSTEMTIME* out) {
  if (!in || !out) return 0;
  int64_t v = FileTimeValue(in);
  if (v < 0) return 0;
  int64_t units = v - kFileTimeUnixOffset;
  int64_t sec = units / 10000000ll;
  int64_t rem = units % 10000000ll;
  if (rem < 0) {
    rem += 10000000ll;
    sec -= 1;
  }
  time_t t = static_cast<time_t>(sec);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return 0;
  TmToSystemTime(tm, static_cast<int>(rem / 10000), out);
  return 1;
}
