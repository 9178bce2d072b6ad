// Character input: the IME state of the main window (composition, clauses,
// attributes, candidate list, open status) from its IME messages.
#include "core/charinput_internal.h"

#include "core/base.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sysinfo.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"

namespace {

// IME notification and request numbers the window system does not name yet.
constexpr WPARAM kImnSetCandidatePos = 0x0009;
constexpr DWORD kNiCompositionStr = 0x0015;
constexpr DWORD kCpsCancel = 0x0004;
constexpr DWORD kScsSetStr = 0x0009;

// The open-status change lets the IME's own messages run for this long.
constexpr uint64_t kOpenStatusSettleUs = 2000;
// ... but never for more pump passes than this (a clock that stands still).
constexpr int kOpenStatusSettleMaxPasses = 256;

DWORD NoCandidateList(HIMC, DWORD, void*, DWORD) { return 0; }

BOOL NoNotify(HIMC, DWORD, DWORD, DWORD) { return 0; }

BOOL NoSetCompositionString(HIMC, DWORD, const void*, DWORD, const void*, DWORD) { return 0; }

const ImeFuncs kDefaultImeFuncs = {ImmGetCompositionStringA, NoCandidateList, ImmGetOpenStatus,
                                   ImmSetOpenStatus,         NoNotify,        NoSetCompositionString};

ImeFuncs g_imm = kDefaultImeFuncs;

void ClearComposition() {
  g_ci.ime.composition[0] = 0;
  g_ci.ime.composing = 0;
}

HIMC ImeContext(HWND window) {
  if (!IsSysLibLoaded(SYSLIB_IMM32) || !window) return nullptr;
  return ImmGetContext(window);
}

void ReadComposition(HIMC imc) {
  LONG n = g_imm.getCompositionString(imc, GCS_COMPSTR, g_ci.ime.composition, IME_STRING_SIZE - 1);
  if (n < 0) n = 0;
  if (n > IME_STRING_SIZE - 1) n = IME_STRING_SIZE - 1;
  g_ci.ime.composition[n] = 0;
  CutOnCharBoundary(g_ci.ime.composition, static_cast<size_t>(n));
}

void OnComposition(HWND window, LPARAM lParam) {
  HIMC imc = ImeContext(window);
  if (!imc) return;
  ImeState& ime = g_ci.ime;
  if (lParam & GCS_COMPSTR) ReadComposition(imc);
  if (lParam & GCS_RESULTSTR) {
    char result[CHAR_RING_SIZE];
    LONG n = g_imm.getCompositionString(imc, GCS_RESULTSTR, result, CHAR_RING_SIZE - 1);
    if (n < 0) n = 0;
    if (n > CHAR_RING_SIZE - 1) n = CHAR_RING_SIZE - 1;
    result[n] = 0;
    QueueText(result, static_cast<int>(n), false);
    ReadComposition(imc);
  }
  LONG cursorBytes = g_imm.getCompositionString(imc, GCS_CURSORPOS, nullptr, 0);
  ime.cursor = cursorBytes > 0 ? CountChars(ime.composition, static_cast<int>(cursorBytes)) : 0;
  LONG n = g_imm.getCompositionString(imc, GCS_COMPCLAUSE, ime.clauses, IME_CLAUSE_SIZE);
  ime.clauseCount = n > 0 ? static_cast<int>(n > IME_CLAUSE_SIZE ? IME_CLAUSE_SIZE : n) / 4 : 0;
  n = g_imm.getCompositionString(imc, GCS_COMPATTR, ime.attributes, IME_ATTR_SIZE);
  ime.attributeCount = n > 0 ? static_cast<int>(n > IME_ATTR_SIZE ? IME_ATTR_SIZE : n) : 0;
  ImmReleaseContext(window, imc);
}

void ReadCandidates(HWND window) {
  HIMC imc = ImeContext(window);
  if (!imc) return;
  FreeCandidates();
  const DWORD size = g_imm.getCandidateList(imc, 0, nullptr, 0);
  char text[160];
  if (size == 0) {
    FormatStrN(text, sizeof text, "漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(imc)));
    WriteLog(text);
    ImmReleaseContext(window, imc);
    return;
  }
  uint8_t* list = static_cast<uint8_t*>(TrackedAlloc(size, __FILE__, __LINE__));
  if (!list) {
    ImmReleaseContext(window, imc);
    FatalErrorF("漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d バイト )",
                static_cast<int>(size));
  }
  if (g_imm.getCandidateList(imc, 0, list, size) == 0) {
    TrackedFree(list);
    FormatStrN(text, sizeof text, "漢字変換候補の取得に失敗しました  BufSize:%d\n", static_cast<int>(size));
    WriteLog(text);
  } else {
    g_ci.ime.candidates = list;
    g_ci.ime.candidateSize = static_cast<int>(size);
  }
  ImmReleaseContext(window, imc);
}

void OnOpenStatusChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_ci.inOpenStatusChange) return;
  g_ci.inOpenStatusChange = 1;
  DefWindowProcA(window, message, wParam, lParam);
  const uint64_t start = GetTimeUs();
  for (int pass = 0; pass < kOpenStatusSettleMaxPasses; ++pass) {
    if (PumpMessagesUnlocked() != 0) break;
    const uint64_t now = GetTimeUs();
    if (now == ~uint64_t{0} || now - start >= kOpenStatusSettleUs) break;
  }
  if (HIMC imc = ImeContext(window)) {
    g_ci.ime.openStatus = g_imm.getOpenStatus(imc) ? 1 : 0;
    ImmReleaseContext(window, imc);
  }
  g_ci.inOpenStatusChange = 0;
}

}  // namespace

void FreeCandidates() {
  if (g_ci.ime.candidates) TrackedFree(g_ci.ime.candidates);
  g_ci.ime.candidates = nullptr;
  g_ci.ime.candidateSize = 0;
}

// Cancels the composition, closes and reopens the IME and sets the
// composition back: the IME picks up the window again after activation.
void RefreshIme() {
  g_ci.ime.refreshStep = 0;
  HWND window = GetMainWindow();
  HIMC imc = ImeContext(window);
  if (!imc) return;
  char saved[IME_STRING_SIZE];
  LONG n = g_imm.getCompositionString(imc, GCS_COMPSTR, saved, IME_STRING_SIZE - 1);
  if (n < 0) n = 0;
  if (n > IME_STRING_SIZE - 1) n = IME_STRING_SIZE - 1;
  saved[n] = 0;
  g_imm.notify(imc, kNiCompositionStr, kCpsCancel, 0);
  g_imm.setOpenStatus(imc, 0);
  g_imm.setOpenStatus(imc, 1);
  g_imm.setOpenStatus(imc, 1);
  g_imm.setCompositionString(imc, kScsSetStr, saved, static_cast<DWORD>(n), nullptr, 0);
  ImmReleaseContext(window, imc);
}

int SetImeEnabled(int flag) {
  flag = flag ? 1 : 0;
  if (flag == g_ci.ime.enabled) return 0;
  g_ci.ime.enabled = flag;
  HWND window = GetMainWindow();
  if (window && IsSysLibLoaded(SYSLIB_USER32)) WINNLSEnableIME(window, flag);
  if (!flag) {
    FreeCandidates();
    ClearComposition();
  }
  return 0;
}

LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  RestartCursorBlink();
  const bool vistaOrLater = IsVistaOrLater() != 0;
  switch (message) {
    case WM_IME_COMPOSITION:
      OnComposition(window, lParam);
      return 0;
    case WM_IME_STARTCOMPOSITION:
      g_ci.ime.cursor = 0;
      g_ci.ime.composing = 1;
      if (vistaOrLater) g_ci.ime.openStatus = 1;
      return 0;
    case WM_IME_ENDCOMPOSITION:
      ClearComposition();
      if (vistaOrLater) g_ci.ime.openStatus = 0;
      return 0;
    case WM_IME_SETCONTEXT:
      return DefWindowProcA(window, message, wParam, 0);
    case WM_IME_NOTIFY:
      switch (wParam) {
        case IMN_OPENCANDIDATE:
        case IMN_CHANGECANDIDATE:
        case kImnSetCandidatePos:
          ReadCandidates(window);
          return 0;
        case IMN_CLOSECANDIDATE:
          FreeCandidates();
          return 0;
        case IMN_SETOPENSTATUS:
          OnOpenStatusChange(window, message, wParam, lParam);
          return 0;
        default:
          return DefWindowProcA(window, message, wParam, lParam);
      }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int IsImeInUse() { return g_ci.ime.enabled; }

int RequestImeReopen() {
  if (g_ci.ime.enabled && g_ci.ime.openStatus) g_ci.ime.refreshStep = 1;
  return 0;
}

const ImeState* GetImeState() { return &g_ci.ime; }

void SetImeFuncs(const ImeFuncs* funcs) { g_imm = funcs ? *funcs : kDefaultImeFuncs; }
