#include "core/syslib.h"

#include <atomic>

namespace {

std::atomic<int> g_loaded[SYSLIB_COUNT];
std::atomic<int> g_forcedAbsent[SYSLIB_COUNT];

bool ValidLib(int lib) { return lib >= 0 && lib < SYSLIB_COUNT; }

}  // namespace

int IsSysLibLoaded(int lib) {
  if (!ValidLib(lib)) return 0;
  return (g_loaded[lib].load() && !g_forcedAbsent[lib].load()) ? 1 : 0;
}

void LoadSysLibs() {
  static const int kOffered[] = {SYSLIB_WS2_32, SYSLIB_IMM32, SYSLIB_WINMM, SYSLIB_OLE32, SYSLIB_USER32};
  for (int lib : kOffered) g_loaded[lib].store(1);
}

// msacm32 has its own load and free (sound start-up and end).
void FreeSysLibs() {
  for (int i = 0; i < SYSLIB_COUNT; i++) {
    if (i != SYSLIB_MSACM32) g_loaded[i].store(0);
  }
}

void SetSysLibForcedAbsent(int lib, int absent) {
  if (!ValidLib(lib)) return;
  g_forcedAbsent[lib].store(absent ? 1 : 0);
}
