// The window procedure, activation changes and the message pump.
#include "core/winproc.h"

#include "core/asyncload.h"
#include "core/charinput.h"
#include "core/input.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winservice.h"
#include "core/winstate.h"

namespace {

constexpr int kMessagesPerPass = 5;
constexpr int kRepaintIntervalMs = 64;

bool OneProcessor() { return GetSystemProcessorCount() == 1; }

bool InactiveAndWaiting() { return (!g_win.active || g_win.minimised) && !g_winSettings.alwaysRun; }

void PauseMedia() {
  const EngineServices& s = Services();
  s.movies.PauseAllMovies();
  s.sound.SetSoundHandlesPaused(1);
  s.sound.SetSoftSoundPlayersPaused(1);
}

void ResumeMedia() {
  const EngineServices& s = Services();
  s.movies.ResumeAllMovies();
  s.sound.SetSoundHandlesPaused(0);
  s.sound.SetSoftSoundPlayersPaused(0);
}

void RefillSounds() {
  Services().sound.RefillAllStreamSounds();
  Services().sound.RefillAllSoftSoundPlayers();
}

void PostCloseOnce() {
  if (g_win.closing) return;
  g_win.closing = 1;
  PostMessageA(g_win.mainWindow, WM_CLOSE, 0, 0);
}

bool PushActivation(uint32_t wParam, int isActivateApp) {
  if (g_win.ringCount >= ACTIVATION_RING_SIZE) return false;
  g_win.ring[g_win.ringWrite] = ActivationRingEntry{wParam, isActivateApp};
  g_win.ringWrite = (g_win.ringWrite + 1) % ACTIVATION_RING_SIZE;
  ++g_win.ringCount;
  return true;
}

void OnActivate(UINT message, WPARAM wParam) {
  if (!g_win.quit && !g_win.closing) {
    while (GetAsyncLoadCount() > 0) {
      RunMainThreadRequests();
      Sleep(OneProcessor() ? 2 : 0);
    }
  }
  int isApp = message == WM_ACTIVATEAPP;
  if (g_win.pumpDepth > 0 && !g_win.creatingWindow && PushActivation(static_cast<uint32_t>(wParam), isApp)) return;
  HandleActivation(static_cast<uint32_t>(wParam), isApp);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  g_win.handlingPaint = 1;
  const GraphicsService& g = Services().graphics;
  bool done = !g_win.active && g.RepaintFromSavedScreen(dc) == 0;
  if (!done && g_winSettings.windowMode) {
    if (!IsLibraryStarted()) {
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
      int vsync = g.IsVSyncWait();
      bool vsyncChanged = false;
      if (g.GetDrawingTarget() == -2) {
        g.SetVSyncWait(0);
        vsyncChanged = true;
      }
      RECT client = {0, 0, 0, 0};
      GetClientRect(GetDisplayWindow(), &client);
      const RECT& p = ps.rcPaint;
      if (p.left == client.left && p.top == client.top && p.right == client.right && p.bottom == client.bottom) {
        g.FlipForRedraw();
      } else {
        int now = GetTimeMs();
        if (!g_win.repaintPending) {
          g_win.repaintPending = 1;
          g_win.lastRepaintTime = now;
        } else if (now - g_win.lastRepaintTime > kRepaintIntervalMs) {
          g.FlipForRedraw();
          g_win.lastRepaintTime = now;
        }
      }
      if (vsyncChanged) g.SetVSyncWait(vsync);
    }
  }
  EndPaint(window, &ps);
  g_win.handlingPaint = 0;
}

void OnDisplayChange(WPARAM wParam, LPARAM lParam) {
  if (!g_winSettings.windowMode || g_win.modeSwitching) return;
  int newDepth = static_cast<int>(wParam);
  int newW = LOWORD(static_cast<uintptr_t>(lParam)), newH = HIWORD(static_cast<uintptr_t>(lParam));
  const GraphicsService& g = Services().graphics;
  int w, h;
  g.GetScreenSizeVars(&w, &h);
  int depth = g.QueryColorDepth();
  bool differs = newDepth != depth || newW != w || newH != h;
  if (differs && (!g.HasRestoreCallback() || newDepth == 24 || (newDepth == 8 && depth != 8) || newW < w || newH < h)) {
    WriteLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
    WriteLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
    PostCloseOnce();
    return;
  }
  if (differs) {
    Services().movies.CheckMovieModuleReady();
    Services().movies.ResumeAllMovies();
  }
  g_win.displayChanged = 1;
}

void HideCursorAgain() {
  if (g_win.cursorShown) return;
  SetCursor(nullptr);
  while (ShowCursor(0) >= 0) {
  }
}

}  // namespace

int GetPendingActivationCount() { return g_win.ringCount; }

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      WriteLog("ウインドウが破棄されようとしています\n");
      g_win.destroyed = 1;
      PostQuitMessage(0);
      SetQuitFlag();
      WriteLog("ソフトを終了する準備が整いました\n");
      break;
    case WM_MOVE:
      GetWindowRect(window, &g_win.windowRect);
      if (g_winSettings.windowMode && !g_win.modeSwitching) UpdateClientRect(static_cast<int>(lParam));
      break;
    case WM_SIZE:
      GetWindowRect(window, &g_win.windowRect);
      g_win.minimised = wParam == SIZE_MINIMIZED;
      if (wParam != SIZE_MAXIMIZED) FitWindowToClient();
      break;
    case WM_ACTIVATEAPP:
      if (wParam == 0) OnActivate(message, wParam);
      break;
    case WM_ACTIVATE:
      OnActivate(message, wParam);
      break;
    case WM_PAINT:
      OnPaint(window);
      break;
    case WM_CLOSE:
      WriteLog("ウインドウを閉じようとしています\n");
      DestroyWindow(g_win.mainWindow);
      if (g_win.ending == 0) g_win.ending = 4;
      return 0;
    case WM_DISPLAYCHANGE:
      OnDisplayChange(wParam, lParam);
      break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      HideCursorAgain();
      break;
    case WM_NCHITTEST:
      if (!g_winSettings.windowMode && Services().graphics.GetHardwareMode() &&
          static_cast<int16_t>(HIWORD(lParam)) < 8)
        return HTMENU;
      break;
    case WM_KEYDOWN:
      // The editing keys become their codes in the character ring.
      for (int i = 0; CtrlCodeTable[i][0] != 0; ++i) {
        if (wParam == CtrlCodeTable[i][0]) {
          PutCharCode(CtrlCodeTable[i][1]);
          break;
        }
      }
      break;
    case WM_CHAR: {
      if (wParam > 0xFF) break;
      uint8_t c = static_cast<uint8_t>(wParam);
      if (c == '\n') c = CTRL_CODE_CR;
      static const uint8_t kKept[] = {1, CTRL_CODE_COPY, CTRL_CODE_BACK, CTRL_CODE_TAB, CTRL_CODE_CR,
                                      CTRL_CODE_DEL, CTRL_CODE_PASTE, CTRL_CODE_CUT, CTRL_CODE_ESC};
      bool keep = c >= 32;
      for (uint8_t k : kKept) keep = keep || c == k;
      if (keep) PutCharCode(c);
      break;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      return HandleImeMessage(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 1;
      break;
    case WM_MOVING:
      GetWindowRect(window, &g_win.windowRect);
      if (!g_winSettings.windowMode && lParam) *reinterpret_cast<RECT*>(lParam) = g_win.windowRect;
      break;
    case MM_MCINOTIFY:
      Services().sound.HandleMciMusicEnd();
      break;
    case WM_NETWORK_EVENT:
      return Services().network.HandleSocketMessage(window, message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int HandleActivation(uint32_t wParam, int) {
  int active = LOWORD(wParam) != 0;
  if (g_win.creatingWindow) {
    g_win.active = active;
    return 0;
  }
  if (HIWORD(wParam) != 0) active = 0;
  if (active == g_win.active) return 0;
  g_win.active = active;
  bool windowMode = g_winSettings.windowMode != 0;
  const GraphicsService& g = Services().graphics;
  const DisplayService& d = Services().display;

  if (active) {
    if (windowMode && d.HasD3D9Device()) {
      d.EndD3D9Scene();
      if (d.IsD3D9DeviceLost()) g.RestoreAfterDeviceLoss();
    }
    if (!windowMode && IsLibraryStarted()) {
      g.RestoreAfterDeviceLoss();
      g_win.fullScreenPaused = 0;
      ResumeMedia();
    } else if (!g_winSettings.alwaysRun) {
      ResumeMedia();
    }
    ReacquireInputDevices();
    if (IsImeInUse()) RequestImeReopen();
  } else {
    bool asWindowMode = windowMode;
    if (!windowMode) {
      g.ReleaseGraphicsDevice();
      if (IsVistaOrLater() || !g.GetHardwareMode()) {
        ChangeDisplaySettingsA(nullptr, 0);
        ShowWindow(g_win.mainWindow, SW_MINIMIZE);
      }
      if (d.GetDirectDrawObject()) {
        if (g_win.compositionOff) EnableDesktopComposition(1);
        if (!g.HasRestoreCallback()) {
          WriteLog("復元関数が登録されていないため終了します\n");
          PostCloseOnce();
          return -1;
        }
        PauseMedia();
        g_win.fullScreenPaused = 1;
      } else {
        asWindowMode = true;
      }
    }
    if (asWindowMode) {
      if (!g_winSettings.alwaysRun) PauseMedia();
      ReacquireInputDevices();
    }
  }
  ApplyPadVibration();
  return 0;
}

int ShouldWaitWhileInactive() {
  return InactiveAndWaiting() && !Services().graphics.IsPresentingFrame() && !g_win.handlingPaint ? 1 : 0;
}

int WaitWhileInactive() {
  if (!ShouldWaitWhileInactive()) return 0;
  // Inside the pump's own steps the pump returns at once: waiting could never end.
  if (g_win.pumpGuard) return 0;
  if (g_win.quit || !g_win.mainWindow) return 1;
  for (;;) {
    if (PumpMessagesUnlocked() == -1) return -1;
    if (g_win.active && !g_win.minimised) return 0;
  }
}

int PumpMessagesUnlocked() {
  if (g_win.pumpGuard) return 0;
  ++g_win.pumpDepth;
  if (!g_win.mainWindow) {
    --g_win.pumpDepth;
    return g_win.quit ? -1 : 0;
  }
  const bool mainThread = GetCurrentThreadId() == g_win.mainThreadId;
  int handled = 0;
  int cycles = 0;
  int stop = 0;
  for (;;) {
    bool mayLeave = g_win.closing || g_win.ringCount > 0 || g_winSettings.alwaysRun || (g_win.active && !g_win.minimised);
    if (mayLeave && (stop || g_win.quit)) break;
    stop = 1;
    if (InactiveAndWaiting()) {
      Sleep(1);
      if (g_win.repaintPending && GetTimeMs() - g_win.lastRepaintTime > kRepaintIntervalMs) {
        Services().graphics.FlipForRedraw();
        g_win.lastRepaintTime = GetTimeMs();
        g_win.repaintPending = 0;
      }
    }
    bool leave = false;
    for (;;) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
      } else if (!PeekMessageA(&msg, HWND_THREAD_MESSAGES, 0, 0, PM_REMOVE) &&
                 !PeekMessageA(&msg, g_win.mainWindow, 0, 0, PM_REMOVE)) {
        break;
      }
      if (g_winSettings.windowMode && msg.message == WM_ACTIVATEAPP) g_win.active = LOWORD(msg.wParam) != 0;
      if (g_win.quit) {
        leave = true;
        break;
      }
      if (msg.message == WM_QUIT) SetQuitFlag();
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (++handled >= kMessagesPerPass) {
        handled = 0;
        stop = 1;
        break;
      }
      stop = 0;
    }
    if (leave) break;
    if (InactiveAndWaiting()) {
      Services().network.PumpNetworkMessages(1);
      if (OneProcessor()) RefillSounds();
      RunMainThreadRequests();
      Sleep(24);
    }
    if (g_win.quit || !mainThread) break;
    ++cycles;
    if (g_win.ending != 0 && cycles >= 10) break;
  }

  if (mainThread) UpdateFullScreenCursor();
  if (!g_win.closing) {
    while (g_win.ringCount > 0) {
      ActivationRingEntry e = g_win.ring[g_win.ringRead];
      --g_win.ringCount;
      g_win.ringRead = (g_win.ringRead + 1) % ACTIVATION_RING_SIZE;
      HandleActivation(e.wParam, e.isActivateApp);
    }
  }

  if (OneProcessor()) RefillSounds();
  if (!g_win.quit) RunMainThreadRequests();
  Services().sound.PollMusicPlayback();
  RefreshKeyboardState(0);
  UpdatePadVibration();
  Services().network.PumpNetworkMessages(1);
  g_win.pumpGuard = 1;
  ProcessKeyInput();
  g_win.pumpGuard = 0;

  --g_win.pumpDepth;
  return g_win.quit ? -1 : 0;
}
