#include "core/sysinfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstring>

#include "core/base.h"
#include "core/cpu.h"
#include "core/log.h"
#include "core/timer.h"
#include "platform/os/os.h"

int MmxUsable = 0;
int OsVersionCode = 0;

int IsVistaOrLater() { return OsVersionCode >= OS_VERSION_VISTA ? 1 : 0; }

namespace {

SystemFacts g_facts;

constexpr const char* kEngineVersion = "3.09e";

// The kernel build count from uname's version ("#1 SMP ..."), else 0.
int KernelBuildNumber(const char* version) {
  const char* p = std::strchr(version, '#');
  if (!p) return 0;
  int n = 0;
  for (++p; *p >= '0' && *p <= '9' && n < 100000000; ++p) n = n * 10 + (*p - '0');
  return n;
}

// "Windows" and the version name (none for a system the version table does not
// know), then the build number and the service text.
void BuildOsText(char* out, size_t size) {
  char service[128] = "";
  int build = 0;
  utsname u;
  if (uname(&u) == 0) {
    FormatStrN(service, sizeof service, "%s %s", u.sysname, u.release);
    build = KernelBuildNumber(u.version);
  }
  FormatStrN(out, size, "%s ( Build %d %s )", "Windows", build, service);
}

void CopyRegs(char* out, uint32_t value) { std::memcpy(out, &value, 4); }

void DetectProcessor(SystemFacts* f) {
  CpuIdRegs r;
  f->cpuLevel = 0;
  if (!CpuId(0, &r)) return;
  f->cpuLevel = 1;
  CopyRegs(f->vendor, r.ebx);
  CopyRegs(f->vendor + 4, r.edx);
  CopyRegs(f->vendor + 8, r.ecx);
  f->vendor[12] = '\0';
  if (CpuId(1, &r)) {
    f->timeStampCounter = (r.edx >> 4) & 1;
    if ((r.edx >> 23) & 1) {
      f->cpuLevel = 3;
      if ((r.edx >> 25) & 1) {
        f->cpuLevel = 4;
        if ((r.edx >> 26) & 1) f->cpuLevel = 5;
      }
    }
  }
  if (CpuId(0x80000000u, &r) && r.eax >= 0x80000004u) {
    for (uint32_t i = 0; i < 3; ++i) {
      if (!CpuId(0x80000002u + i, &r)) break;
      CopyRegs(f->processorName + i * 16, r.eax);
      CopyRegs(f->processorName + i * 16 + 4, r.ebx);
      CopyRegs(f->processorName + i * 16 + 8, r.ecx);
      CopyRegs(f->processorName + i * 16 + 12, r.edx);
    }
  }
  f->processorName[48] = '\0';
  f->mmx = f->cpuLevel >= 3;
  f->sse = f->cpuLevel >= 4;
  f->sse2 = f->cpuLevel >= 5;
}

// Time-stamp counts over 100 ms of the millisecond clock. False without the clock.
// A clock that stops moving (a virtual clock without a step) is driven by 1 ms
// sleeps, and the wait gives up after about a second of them.
bool MeasureClock(uint64_t* counts) {
  const int t0 = GetTimeMs();
  if (t0 < 0) return false;
  const uint64_t c0 = ReadTimeStampCounter();
  int last = t0;
  int spins = 0;
  int sleeps = 0;
  bool stalled = false;
  for (;;) {
    const int now = GetTimeMs();
    if (now < 0) return false;
    if (((now - t0) & 0x7FFFFFFF) >= 100) break;
    if (now != last) {
      last = now;
      spins = 0;
    } else if (!stalled && ++spins >= (1 << 20)) {
      stalled = true;
    }
    if (stalled) {
      if (++sleeps > 1000) return false;
      Sleep(1);
    }
  }
  *counts = ReadTimeStampCounter() - c0;
  return true;
}

}  // namespace

int LogSystemInfo() {
  SystemFacts& f = g_facts;
  char line[512];

  WriteLog("システムの情報を出力します\n");
  IndentLog();
  FormatStrN(line, sizeof line, "ザルヴォ Ver%s\n", kEngineVersion);
  WriteLog(line);

  f.processorCount = GetProcessorCount();
  WriteLogF("論理プロセッサの数 : %d", f.processorCount);

  BuildOsText(f.osText, sizeof f.osText);
  f.osCode = 0;
  WriteLog("ＯＳ  ");
  WriteLogF("%s", f.osText);

  std::memset(f.vendor, 0, sizeof f.vendor);
  std::memset(f.processorName, 0, sizeof f.processorName);
  f.timeStampCounter = 0;
  f.clock = 0;
  f.clockMHz = 0;
  DetectProcessor(&f);

  uint64_t counts;
  if (f.timeStampCounter && MeasureClock(&counts)) {
    f.clockMHz = DoubleToInt(static_cast<double>(counts) / 100000.0);
    f.clock = counts * 10;
    WriteLogF("ＣＰＵ動作速度：大体%.2fGHz", f.clockMHz / 1000.0);
  }

  switch (f.cpuLevel) {
    case 0:
      WriteLog("ＣＰＵＩＤ命令は使えません\n");
      break;
    case 1:
      WriteLog("ＭＭＸは使えません\n");
      break;
    default:
      WriteLog("ＭＭＸ命令を使用します\n");
      if (f.cpuLevel >= 4) WriteLog("ＳＳＥ命令が使用可能です\n");
      if (f.cpuLevel >= 5) WriteLog("ＳＳＥ２命令が使用可能です\n");
      break;
  }

  if (f.cpuLevel > 0) {
    WriteLog("ＣＰＵベンダ：");
    for (int i = 0; i < 3; ++i) {
      char piece[5];
      std::memcpy(piece, f.vendor + i * 4, 4);
      piece[4] = '\0';
      WriteLog(piece);
    }
    WriteLog("\n");
    if (f.processorName[0] != '\0') WriteLogF("ＣＰＵ名：%s", f.processorName);
  }
  OutdentLog();

  MmxUsable = f.mmx;
  OsVersionCode = f.osCode;
  return 0;
}

int LogMemoryInfo() {
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    g_facts.totalPhysMemory = static_cast<uint64_t>(si.totalram) * unit;
    g_facts.freePhysMemory = static_cast<uint64_t>(si.freeram) * unit;
  }
  WriteLogF("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", g_facts.totalPhysMemory / 1048576.0,
            g_facts.freePhysMemory / 1048576.0);
  return 0;
}

int IsMmxAvailable() { return MmxUsable; }

int GetSystemProcessorCount() {
  if (g_facts.processorCount > 0) return g_facts.processorCount;
  return GetProcessorCount();
}

const SystemFacts* GetSystemFacts() { return &g_facts; }
