#include "core/syslib.h"

#include <atomic>

namespace {

struct SysLibRow {
  const char* name;
  int offered;
};

// In SysLib order.
constexpr SysLibRow kTable[SYSLIB_COUNT] = {
    {"winmm.dll", 1},    {"Imm32.dll", 1},  {"ws2_32.dll", 1}, {"ole32.dll", 1},
    {"comctl32.dll", 0}, {"dwmapi.dll", 0}, {"User32.dll", 1}, {"msacm32.dll", 1},
};

// The order of LoadRuntimeDlls and of FreeRuntimeDlls.
constexpr int kLoadOrder[] = {SYSLIB_WS2_32, SYSLIB_IMM32,  SYSLIB_WINMM, SYSLIB_OLE32,
                              SYSLIB_COMCTL32, SYSLIB_DWMAPI, SYSLIB_USER32};
constexpr int kFreeOrder[] = {SYSLIB_DWMAPI, SYSLIB_USER32, SYSLIB_WS2_32, SYSLIB_IMM32,
                              SYSLIB_WINMM,  SYSLIB_OLE32,  SYSLIB_COMCTL32};

std::atomic<int> g_loaded[SYSLIB_COUNT];
std::atomic<int> g_forcedAbsent[SYSLIB_COUNT];

bool ValidLib(int lib) { return lib >= 0 && lib < SYSLIB_COUNT; }

// A library forced absent is masked where it is read, so that clearing the
// switch brings back what was loaded.
void Load(int lib) {
  if (kTable[lib].offered) g_loaded[lib].store(1);
}

}  // namespace

int IsSysLibLoaded(int lib) {
  if (!ValidLib(lib)) return 0;
  return (g_loaded[lib].load() && !g_forcedAbsent[lib].load()) ? 1 : 0;
}

const char* GetSysLibName(int lib) { return ValidLib(lib) ? kTable[lib].name : ""; }

int LoadRuntimeDlls() {
  for (int lib : kLoadOrder) Load(lib);
  return 0;
}

int FreeRuntimeDlls() {
  for (int lib : kFreeOrder) g_loaded[lib].store(0);
  return 0;
}

int LoadAcmDll() {
  if (IsSysLibLoaded(SYSLIB_MSACM32)) return -1;
  if (!kTable[SYSLIB_MSACM32].offered || g_forcedAbsent[SYSLIB_MSACM32].load()) return -1;
  g_loaded[SYSLIB_MSACM32].store(1);
  return 0;
}

int FreeAcmDll() {
  if (!g_loaded[SYSLIB_MSACM32].exchange(0)) return -1;
  return 0;
}

void SetSysLibForcedAbsent(int lib, int absent) {
  if (!ValidLib(lib)) return;
  g_forcedAbsent[lib].store(absent ? 1 : 0);
}
