#include "core/timer.h"
#include "core/timer_hooks.h"

#include <atomic>

#include "core/base.h"
#include "core/log.h"
#include "core/syslib.h"
#include "core/system.h"
#include "zarvo.h"

namespace {

// winmm's device capabilities; the Linux clocks resolve a millisecond at least.
struct TIMECAPS {
  uint32_t wPeriodMin;
  uint32_t wPeriodMax;
};

uint32_t timeGetDevCaps(TIMECAPS* caps, uint32_t size) {
  if (!caps || size < sizeof(TIMECAPS)) return 1;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return 0;
}
uint32_t timeBeginPeriod(uint32_t) { return 0; }
uint32_t timeEndPeriod(uint32_t) { return 0; }

std::atomic<DWORD (*)()> g_getTime{nullptr};
std::atomic<BOOL (*)(int64_t*)> g_queryCounter{nullptr};
std::atomic<BOOL (*)(int64_t*)> g_queryFrequency{nullptr};
std::atomic<int (*)()> g_pump{nullptr};

std::atomic<int> g_perfInUse{0};
std::atomic<int64_t> g_frequency{0};
std::atomic<uint32_t> g_period{0};
std::atomic<int> g_periodRaised{0};

DWORD ReadMs() {
  DWORD (*fn)() = g_getTime.load();
  return fn ? fn() : timeGetTime();
}

int64_t ReadCounter() {
  BOOL (*fn)(int64_t*) = g_queryCounter.load();
  int64_t count = 0;
  if (fn) fn(&count);
  else QueryPerformanceCounter(&count);
  return count;
}

int64_t ReadFrequency() {
  BOOL (*fn)(int64_t*) = g_queryFrequency.load();
  int64_t freq = 0;
  BOOL ok = fn ? fn(&freq) : QueryPerformanceFrequency(&freq);
  return ok ? freq : 0;
}

int Pump() {
  int (*fn)() = g_pump.load();
  return fn ? fn() : PumpMessages();
}

void DateFromSystemTime(const SYSTEMTIME& st, int out[6]) {
  out[0] = st.wYear;
  out[1] = st.wMonth;
  out[2] = st.wDay;
  out[3] = st.wHour;
  out[4] = st.wMinute;
  out[5] = st.wSecond;
}

}  // namespace

int GetTimeMs() {
  if (!IsSysLibLoaded(SYSLIB_WINMM)) return -1;
  return static_cast<int>(ReadMs() & 0x7FFFFFFFu);
}

uint64_t GetTimeUs() {
  if (g_perfInUse.load()) {
    const uint64_t count = static_cast<uint64_t>(ReadCounter());
    const uint64_t perSecond = 1000000;
    const uint64_t freq = static_cast<uint64_t>(g_frequency.load());
    uint32_t product[4];
    MulU64(&count, &perSecond, product);
    uint64_t us = 0;
    DivU128(product, &freq, &us);
    return us;
  }
  if (!IsSysLibLoaded(SYSLIB_WINMM)) return ~0ull;
  return static_cast<uint64_t>(ReadMs()) * 1000ull;
}

int WaitMilliseconds(int ms) {
  if (ms <= 0) return 0;
  const uint64_t span = static_cast<uint64_t>(ms) * 1000ull;
  const uint64_t target = GetTimeUs() + span;
  if (span > 4000) {
    int quit = Pump();
    while (quit == 0 && GetTimeUs() < target - 4000) {
      Sleep(1);
      quit = Pump();
    }
  }
  // The last 4 ms are spun out for precision.
  while (GetTimeUs() < target) SwitchToThread();
  return 0;
}

int GetLocalDateTime(int out[6]) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  DateFromSystemTime(st, out);
  return 0;
}

void FileTimeToDate(const FILETIME* ft, int out[6]) {
  FILETIME local;
  SYSTEMTIME st{};
  if (!ft || !FileTimeToLocalFileTime(ft, &local) || !FileTimeToSystemTime(&local, &st)) {
    st = SYSTEMTIME{};
  }
  DateFromSystemTime(st, out);
}

void InitPerfCounter() {
  const int64_t freq = ReadFrequency();
  g_frequency.store(freq);
  g_perfInUse.store(freq != 0 ? 1 : 0);
}

void InitTimerPrecision() {
  InitPerfCounter();
  if (!IsSysLibLoaded(SYSLIB_WINMM)) return;  // no millisecond clock to compare with
  TIMECAPS caps{};
  timeGetDevCaps(&caps, sizeof(caps));
  timeBeginPeriod(caps.wPeriodMin);
  g_period.store(caps.wPeriodMin);
  g_periodRaised.store(1);
  if (!g_perfInUse.load()) return;

  WriteLog("タイマーの精度を検査します\n");
  DWORD lastMs = ReadMs();
  int64_t lastCount = ReadCounter();
  const DWORD startMs = ReadMs();
  int msChanges = 0;
  int counterChanges = 0;
  while (msChanges < 60 && counterChanges < 60 && static_cast<DWORD>(ReadMs() - startMs) < 1000) {
    const int64_t count = ReadCounter();
    if (count != lastCount) {
      counterChanges++;
      lastCount = count;
    }
    const DWORD now = ReadMs();
    if (now != lastMs) {
      msChanges++;
      lastMs = now;
    }
  }
  WriteLogF("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", msChanges, counterChanges);
  WriteLog(" ");
  if (msChanges > counterChanges) {
    WriteLogF("Multi Media Timer を使用します Timer 精度 : %d.00 ms", static_cast<int>(caps.wPeriodMin));
    g_perfInUse.store(0);
  } else {
    WriteLogF("パフォーマンスカウンターを使用します タイマー精度 : %lf KHz ",
              static_cast<double>(g_frequency.load()) / 1000.0);
  }
  WriteLog(" ");
}

void EndTimerPrecision() {
  if (g_periodRaised.exchange(0)) timeEndPeriod(g_period.load());
}

int IsPerfCounterInUse() { return g_perfInUse.load(); }

void SetTimerSources(const TimerSources* sources) {
  g_getTime.store(sources ? sources->getTime : nullptr);
  g_queryCounter.store(sources ? sources->queryCounter : nullptr);
  g_queryFrequency.store(sources ? sources->queryFrequency : nullptr);
}

void SetWaitPumpFunc(int (*pump)()) { g_pump.store(pump); }
