// System information report: the lines for fake processors, the clock-rate
// measurement and its bounds, the OS line and the memory report.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cpu.h"
#include "core/cpu_hooks.h"
#include "core/log_support.h"
#include "core/syslib.h"
#include "core/sysinfo.h"
#include "platform/os/os.h"

namespace {

constexpr uint32_t kTsc = 1u << 4, kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;

struct FakeCpu {
  bool cpuid;
  uint32_t features;  // leaf 1, EDX
  const char* vendor;  // 12 characters
  const char* brand;   // NULL: no brand-string leaves
} g_cpu;

bool FakeCpuId(uint32_t leaf, CpuIdRegs* r) {
  if (!g_cpu.cpuid) return false;
  char brand[48] = {};
  if (g_cpu.brand) std::memcpy(brand, g_cpu.brand, std::min(sizeof brand, std::strlen(g_cpu.brand)));
  switch (leaf) {
    case 0:
      r->eax = 1;
      std::memcpy(&r->ebx, g_cpu.vendor, 4);
      std::memcpy(&r->edx, g_cpu.vendor + 4, 4);
      std::memcpy(&r->ecx, g_cpu.vendor + 8, 4);
      return true;
    case 1:
      r->edx = g_cpu.features;
      return true;
    case 0x80000000u:
      r->eax = g_cpu.brand ? 0x80000004u : 0x80000000u;
      return true;
    case 0x80000002u:
    case 0x80000003u:
    case 0x80000004u:
      if (!g_cpu.brand) return false;
      std::memcpy(r, brand + (leaf - 0x80000002u) * 16, 16);
      return true;
    default:
      return false;
  }
}

// 2.5 GHz against the millisecond clock.
uint64_t FakeTsc() { return static_cast<uint64_t>(timeGetTime()) * 2500000ull; }

class SysInfoTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    // The facts of a process that has not asked yet: a report without CPUID
    // keeps the processor fields as they are.
    *const_cast<SystemFacts*>(GetSystemFacts()) = SystemFacts{};
    MmxUsable = 0;
    g_cpu = FakeCpu{true, kTsc | kMmx | kSse, "FakeCpuMaker", "Fake Processor 1.0"};
    SetCpuIdSource(FakeCpuId);
    SetTscSource(FakeTsc);
  }
  void TearDown() override {
    SetCpuIdSource(nullptr);
    SetTscSource(nullptr);
    SetSysLibForcedAbsent(SYSLIB_WINMM, 0);
    LogFileTest::TearDown();
  }
  std::string Report() const { return StripTimeStamps(LogText()); }
};

std::string ExpectedOsLine() {
  utsname u;
  EXPECT_EQ(uname(&u), 0);
  int build = 0;
  if (const char* p = std::strchr(u.version, '#')) build = std::atoi(p + 1);
  char line[512];
  std::snprintf(line, sizeof line, "\tＯＳ  Windows ( Build %d %s %s )\r\n", build, u.sysname, u.release);
  return line;
}

TEST_F(SysInfoTest, MmxAndSseWithoutSse2) {
  ASSERT_EQ(LogSystemInfo(), 0);
  const std::string expected = std::string("システムの情報を出力します\r\n") +
                               "\tザルヴォ Ver3.09e\r\n" +
                               "\t論理プロセッサの数 : " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + "\r\n" +
                               ExpectedOsLine() +
                               "\tＣＰＵ動作速度：大体2.50GHz\r\n"
                               "\tＭＭＸ命令を使用します\r\n"
                               "\tＳＳＥ命令が使用可能です\r\n"
                               "\tＣＰＵベンダ：FakeCpuMaker\r\n"
                               "\tＣＰＵ名：Fake Processor 1.0\r\n";
  EXPECT_EQ(Report(), expected);

  const SystemFacts* f = GetSystemFacts();
  EXPECT_EQ(f->cpuLevel, 4);
  EXPECT_EQ(f->mmx, 1);
  EXPECT_EQ(f->sse, 1);
  EXPECT_EQ(f->sse2, 0);
  EXPECT_EQ(f->clockMHz, 2500);
  EXPECT_EQ(f->clock, 2500000000ull);
  EXPECT_STREQ(f->vendor, "FakeCpuMaker");
  EXPECT_STREQ(f->processorName, "Fake Processor 1.0");
  EXPECT_EQ(MmxUsable, 1);
  EXPECT_EQ(IsMmxAvailable(), 1);
  EXPECT_EQ(OsVersionCode, 0);
  EXPECT_EQ(f->osCode, 0);
  EXPECT_EQ(GetSystemProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

struct LevelCase {
  const char* name;
  bool cpuid;
  uint32_t features;
  const char* levelLines;
  int mmx, sse, sse2;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class SysInfoLevelTest : public SysInfoTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SysInfoLevelTest, FeatureLines) {
  const LevelCase& c = GetParam();
  g_cpu.cpuid = c.cpuid;
  g_cpu.features = c.features;
  g_cpu.brand = nullptr;
  ASSERT_EQ(LogSystemInfo(), 0);
  const std::string report = Report();
  // From the feature lines to the end of the report.
  const size_t at = report.find(ExpectedOsLine());
  ASSERT_NE(at, std::string::npos);
  const std::string tail = report.substr(at + ExpectedOsLine().size());
  std::string expected = c.levelLines;
  if (c.cpuid) expected += "\tＣＰＵベンダ：FakeCpuMaker\r\n";
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(MmxUsable, c.mmx);
  const SystemFacts* f = GetSystemFacts();
  EXPECT_EQ(f->mmx, c.mmx);
  EXPECT_EQ(f->sse, c.sse);
  EXPECT_EQ(f->sse2, c.sse2);
  EXPECT_EQ(f->processorName[0], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SysInfoLevelTest,
    ::testing::Values(
        LevelCase{"NoCpuId", false, 0, "\tＣＰＵＩＤ命令は使えません\r\n", 0, 0, 0},
        LevelCase{"NoMmx", true, 0, "\tＭＭＸは使えません\r\n", 0, 0, 0},
        // SSE counts only after MMX was found.
        LevelCase{"SseWithoutMmx", true, kSse | kSse2, "\tＭＭＸは使えません\r\n", 0, 0, 0},
        LevelCase{"MmxOnly", true, kMmx | kSse2, "\tＭＭＸ命令を使用します\r\n", 1, 0, 0},
        LevelCase{"Sse2", true, kMmx | kSse | kSse2,
                  "\tＭＭＸ命令を使用します\r\n\tＳＳＥ命令が使用可能です\r\n\tＳＳＥ２命令が使用可能です\r\n", 1, 1,
                  1}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

TEST_F(SysInfoTest, NoTimeStampCounterMeansNoClockLine) {
  g_cpu.features = kMmx | kSse;
  ASSERT_EQ(LogSystemInfo(), 0);
  EXPECT_EQ(Report().find("ＣＰＵ動作速度"), std::string::npos);
  EXPECT_EQ(GetSystemFacts()->clock, 0u);
  EXPECT_EQ(GetSystemFacts()->timeStampCounter, 0);
}

TEST_F(SysInfoTest, ClockMeasurementEndsWithoutTheMillisecondClock) {
  SetSysLibForcedAbsent(SYSLIB_WINMM, 1);  // GetTimeMs gives -1
  ASSERT_EQ(LogSystemInfo(), 0);
  EXPECT_EQ(GetSystemFacts()->timeStampCounter, 1);
  EXPECT_EQ(GetSystemFacts()->clock, 0u);
  EXPECT_EQ(GetSystemFacts()->clockMHz, 0);
  EXPECT_EQ(MmxUsable, 1);
}

TEST_F(SysInfoTest, ClockMeasurementUnderAMovingVirtualClock) {
  SetVirtualClockStepNs(1000);  // the clock moves by itself on every read
  ASSERT_EQ(LogSystemInfo(), 0);
  // 100 ms of reads at 1 us each, give or take the last millisecond.
  EXPECT_GE(GetSystemFacts()->clockMHz, 2500);
  EXPECT_LE(GetSystemFacts()->clockMHz, 2525);
}

TEST_F(SysInfoTest, RealProcessor) {
  SetCpuIdSource(nullptr);
  SetTscSource(nullptr);
  ASSERT_EQ(LogSystemInfo(), 0);
  const CpuIdFeatures real = QueryCpuFeatures();
  EXPECT_EQ(MmxUsable, real.mmx ? 1 : 0);
  EXPECT_EQ(MmxUsable, ProcessorHasMmx() ? 1 : 0);
  EXPECT_EQ(GetSystemFacts()->sse2, real.sse2 ? 1 : 0);
  if (real.cpuid) {
    EXPECT_NE(Report().find("ＣＰＵベンダ："), std::string::npos);
  }
}

TEST_F(SysInfoTest, MemoryReport) {
  ASSERT_EQ(LogMemoryInfo(), 0);
  const SystemFacts* f = GetSystemFacts();
  EXPECT_GT(f->totalPhysMemory, 0u);
  EXPECT_LE(f->freePhysMemory, f->totalPhysMemory);
  char line[256];
  std::snprintf(line, sizeof line, "メモリ総量:%.2fMB  空きメモリ領域:%.2fMB \r\n", f->totalPhysMemory / 1048576.0,
                f->freePhysMemory / 1048576.0);
  EXPECT_EQ(Report(), line);
}

}  // namespace
