#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The test main sets ZARVO_CLOCK=virtual before any clock is read.
TEST(OsClock, ModeIsReadFromTheEnvironmentOnFirstUse) {
  const char* v = std::getenv("ZARVO_CLOCK");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(GetClockMode(), std::strcmp(v, "virtual") == 0 ? ClockMode::Virtual : ClockMode::Real);
}

TEST(OsClock, VirtualClockMovesOnlyWhenRead) {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  SetVirtualClockNs(5000000000ull);
  EXPECT_EQ(timeGetTime(), 5000u);
  EXPECT_EQ(timeGetTime(), 5000u);
  Sleep(16);
  EXPECT_EQ(timeGetTime(), 5016u);
  VirtualClockAdvanceUs(1500);
  int64_t c = 0, f = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c));
  EXPECT_EQ(c * 1000 / f, 5017);
  SetVirtualClockStepNs(250000);  // each read moves a quarter millisecond
  DWORD a = timeGetTime();
  DWORD b = timeGetTime();
  EXPECT_EQ(b - a, 0u);
  timeGetTime();
  timeGetTime();
  EXPECT_EQ(timeGetTime() - a, 1u);
}

TEST(OsClock, RealClockIsMonotonic) {
  SetClockMode(ClockMode::Real);
  int64_t a, b;
  QueryPerformanceCounter(&a);
  QueryPerformanceCounter(&b);
  EXPECT_GE(b, a);
}

TEST(OsEvents, AutoAndManualReset) {
  SetClockMode(ClockMode::Virtual);
  OsEvent* autoEv = CreateOsEvent(false, true);
  EXPECT_EQ(WaitOsEvent(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitOsEvent(autoEv, 0), WAIT_TIMEOUT);  // consumed
  SetOsEvent(autoEv);
  EXPECT_EQ(WaitOsEvent(autoEv, 10), WAIT_OBJECT_0);
  CloseOsEvent(autoEv);

  OsEvent* manual = CreateOsEvent(true, false);
  DWORD before = timeGetTime();
  EXPECT_EQ(WaitOsEvent(manual, 20), WAIT_TIMEOUT);
  EXPECT_GE(timeGetTime() - before, 20u);  // a time-out advances the virtual clock
  SetOsEvent(manual);
  EXPECT_EQ(WaitOsEvent(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitOsEvent(manual, 0), WAIT_OBJECT_0);  // stays signalled
  ResetOsEvent(manual);
  EXPECT_EQ(WaitOsEvent(manual, 0), WAIT_TIMEOUT);
  CloseOsEvent(manual);
}

TEST(OsCodePage, ConversionsAtThePlatformBoundary) {
  struct Case { int cp; const char* utf8; } cases[] = {
      {932, "\xe3\x82\x82\xe3\x81\x90\xe3\x83\xad"}  /* UTF-8 of a CP932 text */, {936, "\xe4\xb8\xad\xe6\x96\x87"}, {949, "\xed\x95\x9c\xea\xb8\x80"},
      {950, "\xe7\xb9\x81\xe9\xab\x94"}, {65001, "abc"},
  };
  for (const auto& c : cases) {
    std::string native = Utf8ToCodePage(c.cp, c.utf8);
    ASSERT_FALSE(native.empty()) << c.cp;
    EXPECT_EQ(CodePageToUtf8(c.cp, native.c_str()), c.utf8) << c.cp;
  }
  EXPECT_EQ(Utf8ToCodePage(932, "\xe3\x82\x82"), "\x82\xe0");  // も
  EXPECT_EQ(Utf8ToCodePage(1234, "a"), "");
  // A lone lead byte is not valid code page 932.
  char16_t out[4];
  EXPECT_EQ(MultiByteToWideChar(932, "\x82", 1, out, 4), 0);
}

TEST(OsFileTime, ConvertsUnixTimes) {
  FILETIME ft = UnixTimeToFileTime(0, 0);
  EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ull);
  ft = UnixTimeToFileTime(951782400 + 3661, 500000000);  // 2000-02-29 01:01:01.5 UTC
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 2000);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 1);
  EXPECT_EQ(st.wMinute, 1);
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wMilliseconds, 500);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
}

// File times come from files: every 64-bit value converts without overflow, and
// one out of range fails with a zero result.
TEST(OsFileTime, OutOfRangeValuesFailWithAZeroResult) {
  struct Case {
    const char* zone;
    int64_t value;
    bool converts;
    int64_t local;
  };
  constexpr int64_t kHour = 36000000000ll;
  const Case cases[] = {
      {"JST-9", -9223110683352550562ll, false, 0},  // from an archive entry
      {"JST-9", INT64_MIN, false, 0},
      {"UTC0", -1, false, 0},
      {"JST-9", INT64_MAX, false, 0},
      {"EST5", INT64_MAX, true, INT64_MAX - 5 * kHour},
      {"EST5", 0, false, 0},
      {"JST-9", 0, true, 9 * kHour},
      {"UTC0", INT64_MAX, true, INT64_MAX},
  };
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    FILETIME in, out{0xAAAAAAAAu, 0xAAAAAAAAu};
    in.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(c.value));
    in.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(c.value) >> 32);
    EXPECT_EQ(FileTimeToLocalFileTime(&in, &out), c.converts ? 1 : 0) << c.zone << " " << c.value;
    EXPECT_EQ(static_cast<int64_t>(static_cast<uint64_t>(out.dwHighDateTime) << 32 | out.dwLowDateTime), c.local)
        << c.zone << " " << c.value;
    SYSTEMTIME st{};
    EXPECT_EQ(FileTimeToSystemTime(&in, &st), c.value >= 0 ? 1 : 0) << c.value;
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  auto value = [](FILETIME ft) { return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; };
  EXPECT_EQ(value(UnixTimeToFileTime(INT64_MAX / 1000, 0)), 0u);
  EXPECT_EQ(value(UnixTimeToFileTime(INT64_MIN, 0)), 0u);
  EXPECT_EQ(value(UnixTimeToFileTime(-11644473601ll, 0)), 0u);  // before 1601
  EXPECT_EQ(value(UnixTimeToFileTime(-11644473600ll, 0)), 0u);  // 1601-01-01 itself
  EXPECT_EQ(value(UnixTimeToFileTime(-11644473600ll, 100)), 1u);
}

TEST(OsFiles, TempFileAndCurrentFolder) {
  std::string path = MakeTempFile("zvt");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  std::remove(path.c_str());
  std::string cwd = GetCurrentFolder();
  ASSERT_FALSE(cwd.empty());
  ASSERT_TRUE(SetCurrentFolder("/"));
  EXPECT_EQ(GetCurrentFolder(), "/");
  ASSERT_TRUE(SetCurrentFolder(cwd.c_str()));
  EXPECT_FALSE(SetCurrentFolder("/no/such/folder/here"));
}

}  // namespace
