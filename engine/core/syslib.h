// The system libraries the engine loads at run time rather than importing.
// Here the table says what the platform offers: winmm (the millisecond clock,
// joysticks), Imm32 (text input), ws2_32 (sockets), ole32 (COM start), User32
// (the IME switch), msacm32 (the audio converter, platform/acm, with its own
// load and free); comctl32 and dwmapi are absent. A module tests IsSysLibLoaded before it uses one; nothing is
// loaded before library start-up calls LoadRuntimeDlls.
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
// The library's file name ("winmm.dll", ...); "" for a bad number.
const char* GetSysLibName(int lib);

// Loads every offered library whose handle is still 0 (all but msacm32); 0.
int LoadRuntimeDlls();
// Frees them again (msacm32 is left to FreeAcmDll); 0.
int FreeRuntimeDlls();
// The short names the core tests use.
inline void LoadSysLibs() { LoadRuntimeDlls(); }
inline void FreeSysLibs() { FreeRuntimeDlls(); }

// msacm32 for the sound converter: 0, or -1 when already loaded or when it
// cannot be loaded. FreeAcmDll: 0, or -1 when not loaded.
int LoadAcmDll();
int FreeAcmDll();

// Test switch: a library forced absent reads as not loaded (and msacm32 cannot
// be loaded) until the switch is cleared.
void SetSysLibForcedAbsent(int lib, int absent);
