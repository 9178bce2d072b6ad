#include "core/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/log.h"
#include "core/log_support.h"
#include "core/syslib.h"
#include "core/timer_hooks.h"
#include "platform/os/os.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;

BOOL NoFrequency(int64_t*) { return 0; }

// As before start-up: no system library loaded, the performance counter not in use.
class TimerClocks : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeSysLibs();
    const TimerSources none{nullptr, nullptr, NoFrequency};
    SetTimerSources(&none);
    InitPerfCounter();
    SetTimerSources(nullptr);
  }
};

TEST_F(TimerClocks, NothingWithoutWinmm) {
  SetClockMode(ClockMode::Virtual);
  EXPECT_EQ(GetTimeMs(), -1);
  EXPECT_EQ(GetTimeUs(), ~0ull);  // millisecond mode
  LoadSysLibs();
  EXPECT_GE(GetTimeMs(), 0);
  SetSysLibForcedAbsent(SYSLIB_WINMM, 1);
  EXPECT_EQ(GetTimeMs(), -1);
}

TEST_F(TimerClocks, MillisecondsNeverNegative) {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  LoadSysLibs();
  struct Case {
    uint64_t ms;
    int expected;
  };
  for (const Case& c : {Case{5, 5}, Case{0x7FFFFFFFull, 0x7FFFFFFF}, Case{0x80000005ull, 5},
                        Case{0xFFFFFFFFull, 0x7FFFFFFF}, Case{0x100000003ull, 3}}) {
    SetVirtualClockNs(c.ms * kNsPerMs);
    EXPECT_EQ(GetTimeMs(), c.expected) << c.ms;
    // The millisecond mode of the microsecond clock keeps winmm's full 32 bits.
    EXPECT_EQ(GetTimeUs(), (c.ms & 0xFFFFFFFFull) * 1000) << c.ms;
  }
}

BOOL HugeCounter(int64_t* count) {
  *count = INT64_MAX;
  return 1;
}
BOOL GigaFrequency(int64_t* freq) {
  *freq = 1000000000;
  return 1;
}
BOOL OddFrequency(int64_t* freq) {
  *freq = 3579545;
  return 1;
}

TEST_F(TimerClocks, MicrosecondsFromTheCounter) {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  LoadSysLibs();
  InitPerfCounter();
  ASSERT_EQ(IsPerfCounterInUse(), 1);
  SetVirtualClockNs(123456789000ull);
  EXPECT_EQ(GetTimeUs(), 123456789ull);
  // count x 1000000 does not fit in 64 bits; the result does.
  TimerSources huge{nullptr, HugeCounter, GigaFrequency};
  SetTimerSources(&huge);
  InitPerfCounter();
  EXPECT_EQ(GetTimeUs(), static_cast<uint64_t>(INT64_MAX) / 1000);
  TimerSources odd{nullptr, HugeCounter, OddFrequency};
  SetTimerSources(&odd);
  InitPerfCounter();
  const unsigned __int128 exact = static_cast<unsigned __int128>(INT64_MAX) * 1000000 / 3579545;
  EXPECT_EQ(GetTimeUs(), static_cast<uint64_t>(exact));
  SetTimerSources(nullptr);
}

// ---- waits ----

int g_pumps = 0;
int g_pumpResult = 0;
int CountingPump() {
  g_pumps++;
  return g_pumpResult;
}

class TimerWait : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockMode(ClockMode::Virtual);
    SetVirtualClockStepNs(1000);
    LoadSysLibs();
    InitPerfCounter();
    SetWaitPumpFunc(CountingPump);
    g_pumps = 0;
    g_pumpResult = 0;
  }
};

struct WaitCase {
  int ms;
  int quit;
  int pumps;
};

class TimerWaitCases : public TimerWait, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(TimerWaitCases, EndsAtTheTarget) {
  const WaitCase& c = GetParam();
  g_pumpResult = c.quit;
  const uint64_t start = GetTimeUs();
  EXPECT_EQ(WaitMilliseconds(c.ms), 0);
  const uint64_t end = GetTimeUs();
  EXPECT_EQ(g_pumps, c.pumps);
  if (c.ms > 0) {
    EXPECT_GE(end, start + static_cast<uint64_t>(c.ms) * 1000);
    EXPECT_LE(end, start + static_cast<uint64_t>(c.ms) * 1000 + 10);  // one clock step per read
  } else {
    EXPECT_LE(end, start + 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerWaitCases,
    ::testing::Values(WaitCase{3, 0, 0},    // spins only
                      WaitCase{4, 0, 0},    // 4 ms are still spun
                      WaitCase{10, 0, 7},   // pump, six 1 ms sleeps with a pump each, then spin
                      WaitCase{150, 0, 147},
                      WaitCase{10, -1, 1},  // a quit stops the pumping, not the wait
                      WaitCase{0, 0, 0}, WaitCase{-5, 0, 0}, WaitCase{INT32_MIN, 0, 0}));

TEST_F(TimerWait, NegativeWaitReturnsAtOnceEarlyOnTheClock) {
  // Close to the clock's origin a negative span must not wrap into a huge target.
  SetVirtualClockNs(2000);
  EXPECT_EQ(WaitMilliseconds(-1000), 0);
  EXPECT_EQ(g_pumps, 0);
}

// ---- timer precision test ----

using TimerPrecision = LogFileTest;

TEST_F(TimerPrecision, CounterChosenUnderTheVirtualClock) {
  // Every read moves the virtual clock by 1 us: the counter changes on every read,
  // the millisecond clock not once before the counter has changed 60 times.
  SetVirtualClockStepNs(1000);
  InitTimerPrecision();
  EXPECT_EQ(IsPerfCounterInUse(), 1);
  EXPECT_EQ(LogText(),
            "0:タイマーの精度を検査します\r\n"
            "0:精度結果 更新回数 マルチメディアタイマー：0  パフォーマンスカウンター：60\r\n"
            "0: パフォーマンスカウンターを使用します タイマー精度 : 1000000.000000 KHz \r\n"
            "0: ");
  EndTimerPrecision();
}

// Scripted clocks: the millisecond clock moves by msStep per read, the counter
// changes on every counterEvery-th read.
uint32_t g_msStep = 1;
int g_counterEvery = 1;
DWORD g_msNow = 0;
int64_t g_counterReads = 0;
DWORD ScriptedMs() { return g_msNow += g_msStep; }
BOOL ScriptedCounter(int64_t* count) {
  *count = g_counterReads++ / g_counterEvery;
  return 1;
}
BOOL NoCounter(int64_t* freq) {
  *freq = 0;
  return 1;
}

struct PrecisionCase {
  const char* name;
  uint32_t msStep;
  int counterEvery;
  const char* counts;  // the logged change counts
  int counterKept;
};

class TimerPrecisionCases : public LogFileTest, public ::testing::WithParamInterface<PrecisionCase> {};

TEST_P(TimerPrecisionCases, Selection) {
  const PrecisionCase& c = GetParam();
  g_msStep = c.msStep;
  g_counterEvery = c.counterEvery;
  TimerSources sources{ScriptedMs, ScriptedCounter, GigaFrequency};
  SetTimerSources(&sources);
  ASSERT_EQ(StartLog(), 0);
  InitTimerPrecision();
  EXPECT_EQ(IsPerfCounterInUse(), c.counterKept);
  const std::string choice = c.counterKept ? " パフォーマンスカウンターを使用します タイマー精度 : 1000000.000000 KHz \r\n"
                                           : " Multi Media Timer を使用します Timer 精度 : 1.00 ms\r\n";
  EXPECT_EQ(StripTimeStamps(LogText()), std::string("タイマーの精度を検査します\r\n精度結果 更新回数 ") + c.counts +
                                            "\r\n" + choice + " ");
  if (!c.counterKept) {
    const uint64_t now = GetTimeUs();
    EXPECT_EQ(now, static_cast<uint64_t>(g_msNow) * 1000);
  }
  SetTimerSources(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerPrecisionCases,
    ::testing::Values(
        PrecisionCase{"MillisecondClockFiner", 1, 2, "マルチメディアタイマー：60  パフォーマンスカウンター：30", 0},
        PrecisionCase{"EqualCountsKeepTheCounter", 1, 1, "マルチメディアタイマー：60  パフォーマンスカウンター：60", 1},
        // Two reads per round at 100 ms each: the 1000 ms bound ends the test first.
        PrecisionCase{"OneSecondBound", 100, 1000000, "マルチメディアタイマー：5  パフォーマンスカウンター：0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerPrecision, NoCounterNoTest) {
  TimerSources sources{nullptr, nullptr, NoCounter};
  SetTimerSources(&sources);
  InitTimerPrecision();
  EXPECT_EQ(IsPerfCounterInUse(), 0);
  EXPECT_EQ(LogText(), "");
  SetVirtualClockNs(77 * kNsPerMs);
  EXPECT_EQ(GetTimeUs(), 77000u);
  SetTimerSources(nullptr);
}

// ---- dates ----

TEST(TimerDates, FileTimeToLocalDate) {
  setenv("TZ", "UTC", 1);
  tzset();
  int out[6] = {-1, -1, -1, -1, -1, -1};
  const FILETIME ft = UnixTimeToFileTime(951782400 + 3723, 0);  // 2000-02-29 01:02:03
  FileTimeToDate(&ft, out);
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 29);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[4], 2);
  EXPECT_EQ(out[5], 3);
  FileTimeToDate(nullptr, out);
  for (int v : out) EXPECT_EQ(v, 0);

  EXPECT_EQ(GetLocalDateTime(out), 0);
  EXPECT_GE(out[0], 2020);
  EXPECT_TRUE(out[1] >= 1 && out[1] <= 12);
  EXPECT_TRUE(out[2] >= 1 && out[2] <= 31);
}

}  // namespace
