// The system information report written at library start-up, and the machine
// facts other modules read from it.
#pragma once
#include <cstdint>

struct SystemFacts {
  int processorCount;
  char osText[256];
  int osCode;
  int cpuLevel;  // 0 no CPUID, 1 CPUID, 3 MMX, 4 SSE, 5 SSE2
  int mmx, sse, sse2;
  int timeStampCounter;
  uint64_t clock;  // time-stamp counts per second
  int clockMHz;
  char vendor[13];
  char processorName[49];
  uint64_t totalPhysMemory;
  uint64_t freePhysMemory;
};

// 1 when the processor offers MMX; set by LogSystemInfo.
extern int MmxUsable;
// 0 for a system the version table does not know (this one); set by LogSystemInfo.
extern int OsVersionCode;
// The code of Windows Vista. From it on the keyboard is read from the Windows
// keyboard state, full screen gives the display back on deactivation, and the
// IME counts as open while it composes.
constexpr int OS_VERSION_VISTA = 0x108;
// 1 when OsVersionCode is OS_VERSION_VISTA or a later system, else 0.
int IsVistaOrLater();

int LogSystemInfo();
// The memory report of window start-up.
int LogMemoryInfo();
int IsMmxAvailable();
int GetSystemProcessorCount();  // after LogSystemInfo; at least 1
const SystemFacts* GetSystemFacts();
