// Library start-up, shutdown and the fatal exit.
#include "core/system.h"
#include "core/system_hooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "core/archivefile.h"
#include "core/asyncload.h"
#include "core/base.h"
#include "core/charinput.h"
#include "core/file.h"
#include "core/input.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/sysinfo.h"
#include "core/syslib.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"
#include "platform/os/com.h"
#include "zarvo.h"

namespace {

std::atomic<int> g_started{0};
std::atomic<int> g_starting{0};
std::atomic<int> g_quitMirror{0};
std::atomic<uint32_t> g_mainThread{0};
std::atomic<int> g_inLibraryEnd{0};
std::atomic<int> g_fatalExit{0};
char g_startFolder[FILE_PATH_MAX];
int g_comStarted = 0;

// The library does not count as started yet, so library end would do nothing:
// the modules started so far stay as they are.
int FailStartUp() {
  // The window start made the loader threads; they would outlive a failed start.
  StopAsyncLoadThreads();
  g_starting.store(0);
  return -1;
}

// Full screen needs a display mode of the screen size; without one the program
// starts in window mode (a 320 x 240 screen may be emulated at 640 x 480).
void CheckFullScreenMode() {
  if (GetWindowModeFlag()) return;
  const GraphicsService& g = Services().graphics;
  int w = 0, h = 0;
  g.GetScreenSizeVars(&w, &h);
  bool listed = false;
  for (int i = 0, n = g.CountDisplayModes(); i < n && !listed; ++i) {
    DisplayModeInfo m = g.GetDisplayModeEntry(i);
    listed = m.width == w && m.height == h;
  }
  const bool is320 = w == 320 && h == 240;
  if (!listed && !(is320 && g.Is320x240EmulationAllowed())) ChangeWindowMode(1);
  if (is320 && !GetWindowModeFlag()) {
    g.Set320x240Emulation(1);
    g.SetScreenSizeVars(640, 480);
  }
}

}  // namespace

int IsQuitRequested() { return g_quitMirror.load(); }
void SetQuitMirror() { g_quitMirror.store(1); }
void ClearQuitMirror() { g_quitMirror.store(0); }
int IsLibraryStarted() { return g_started.load(); }
int IsLibraryStarting() { return g_starting.load(); }
const char* GetStartFolder() { return g_startFolder; }
void SetLibraryStartedForTests(int flag) { g_started.store(flag ? 1 : 0); }

int InitEngine() {
  if (g_started.load()) return 0;
  AcquireApiLock();
  g_mainThread.store(GetCurrentThreadId());
  const int result = InitEngineUnlocked();
  ReleaseApiLock();
  return result;
}

int EndEngine() {
  if (!g_started.load()) return 0;
  AcquireApiLock();
  EndEngineUnlocked();
  ReleaseApiLock();
  DestroyApiLock();
  return 0;
}

int PumpMessages() {
  AcquireApiLock();
  const int result = PumpMessagesUnlocked();
  ReleaseApiLock();
  return result;
}

int InitEngineUnlocked() {
  if (g_started.load()) return 0;
  g_starting.store(1);
  const EngineServices& s = Services();

  ClearQuitMirror();
  LoadRuntimeDlls();
  CheckFullScreenMode();
  s.movies.BuildYuvToRgbTables();

  InitArchives();
  SetFileFuncs(nullptr);
  if (FileGetDir(g_startFolder) != 0) g_startFolder[0] = 0;
  if (GetLogFolder()[0] == 0) SetLogFolder(g_startFolder);
  StartLog();

  if ((GetDesktopColorBits() == 24 && GetWindowModeFlag() == 1) || s.graphics.QueryColorDepth() == 24) {
    WriteLog("ザルヴォは２４ビットカラーモードに対応していません\n");
    g_starting.store(0);
    return -1;
  }

  InitPerfCounter();
  LogSystemInfo();
  s.graphics.SetRestoreCallback(nullptr);
  InitComLibrary();

  if (StartWindow() != 0) return FailStartUp();
  if (InitInput() != 0) return FailStartUp();

  // Without them the system runs silent.
  LoadAcmDll();
  s.sound.InitSoundSystem();

  s.graphics.InitBaseImageModule();
  s.graphics.InitSoftImageKind();
  s.movies.InitMovieModule();
  if (s.graphics.InitGraphics() < 0) return FailStartUp();

  InitCharInput();

  g_started.store(1);
  if (!GetWindowModeFlag()) BringWindowToFront(GetMainWindow(), 1);

  s.screenLog.InitScreenLog();
  s.graphics.SetDrawingTarget(-2);
  s.graphics.SetDrawingTarget(-4);

  s.models.InitModelHandles();
  g_starting.store(0);
  return 0;
}

int EndEngineUnlocked() {
  if (!g_started.load()) return 0;
  g_inLibraryEnd.store(1);
  SetEndingState(1);

  const EngineServices& s = Services();
  s.graphics.DeleteAllSoftImages();
  s.screenLog.EndScreenLog();
  s.network.EndNetwork();
  s.sound.StopCurrentMusic();
  s.models.TermModelHandles();
  s.graphics.EndGraphics();
  s.graphics.EndBaseImageModule();
  s.graphics.EndSoftImageKind();
  s.movies.TermMovieModule();
  EndInput();
  s.sound.TermSoundSystem();
  FreeAcmDll();
  EndWindow();
  EndComLibrary();

  g_started.store(0);

  // A window that is gone brings no more messages.
  while (PumpMessagesUnlocked() == 0 && !GetQuitFlag() && !IsWindowDestroyed() && IsWindow(GetMainWindow())) {
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  UnregisterClassA(GetWindowClassName(), instance);
  HWND window = GetMainWindow();
  while (window && FindWindowA(GetWindowClassName(), nullptr) == window) {
    DestroyWindow(window);
    Sleep(100);
  }

  FileSetDir(g_startFolder);
  EndArchives();
  DumpMemBlocks();
  FreeRuntimeDlls();
  g_inLibraryEnd.store(0);
  return 0;
}

[[noreturn]] void ExitOnFatalError(const char* text) {
  WriteLog(text ? text : "");
  WriteLog("\n");
  const uint32_t mainThread = g_mainThread.load();
  const bool onMainThread = mainThread == 0 || mainThread == GetCurrentThreadId();
  // Library end belongs to the main thread, which may hold the lock and state
  // that this thread cannot stop; and it never runs inside itself.
  if (!onMainThread || g_inLibraryEnd.load() || g_fatalExit.exchange(1)) {
    DumpMemBlocks();
    std::_Exit(-1);
  }
  EndEngineUnlocked();
  DestroyApiLock();
  std::_Exit(-1);
}

void FatalErrorF(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatStrNV(text, sizeof text, format ? format : "", args);
  va_end(args);
  ExitOnFatalError(text);
}

int InitComLibrary() {
  if (g_comStarted) return -1;
  WriteLog("ＣＯＭの初期化... ");
  // Without ole32 the start fails like a refused one.
  const HRESULT hr = IsSysLibLoaded(SYSLIB_OLE32) ? CoInitializeEx(nullptr, COINIT_MULTITHREADED) : E_FAIL;
  if (SUCCEEDED(hr)) {
    WriteLog("成功しました\n");
    g_comStarted = 1;
    return 0;
  }
  WriteLog("ＣＯＭの初期化に失敗しました\n");
  return -1;
}

int EndComLibrary() {
  if (!g_comStarted) return -1;
  CoUninitialize();
  WriteLog("ＣＯＭを終了... 完了\n");
  g_comStarted = 0;
  return 0;
}
