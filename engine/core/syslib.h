// The system libraries the engine loads at run time rather than importing.
// A module tests IsSysLibLoaded before it uses one; nothing is loaded before
// library start-up calls LoadSysLibs.
#pragma once

enum SysLib {
  SYSLIB_WINMM = 0,
  SYSLIB_IMM32,
  SYSLIB_WS2_32,
  SYSLIB_OLE32,
  SYSLIB_COMCTL32,
  SYSLIB_DWMAPI,
  SYSLIB_USER32,
  SYSLIB_MSACM32,
  SYSLIB_COUNT
};

// 1 when the library is loaded (and not forced absent), else 0; 0 for a bad number.
int IsSysLibLoaded(int lib);
// Marks what this platform offers as loaded: winmm, imm32, ws2_32, ole32, user32.
void LoadSysLibs();
void FreeSysLibs();  // all but msacm32
// Test switch: a library forced absent reads as not loaded until the switch is cleared.
void SetSysLibForcedAbsent(int lib, int absent);
