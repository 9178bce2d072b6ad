// Character ring, IME state and key-input handles.
#include "core/charinput.h"

#include <cstring>

#include "core/base.h"
#include "core/input.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sysinfo.h"
#include "core/syslib.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"
#include "core/winservice.h"

const uint8_t CtrlCodeTable[10][2] = {
    {VK_DELETE, CTRL_CODE_DEL}, {VK_LEFT, CTRL_CODE_LEFT}, {VK_RIGHT, CTRL_CODE_RIGHT},
    {VK_UP, CTRL_CODE_UP},      {VK_DOWN, CTRL_CODE_DOWN}, {VK_HOME, CTRL_CODE_HOME},
    {VK_END, CTRL_CODE_END},    {VK_PRIOR, CTRL_CODE_PAGE_UP}, {VK_NEXT, CTRL_CODE_PAGE_DOWN},
    {0, 0}};

namespace {

// IME notification and request numbers the window system does not name yet.
constexpr WPARAM kImnSetCandidatePos = 0x0009;
constexpr DWORD kNiCompositionStr = 0x0015;
constexpr DWORD kCpsCancel = 0x0004;
constexpr DWORD kScsSetStr = 0x0009;

constexpr int kBlinkPeriodMs = 500;
// The open-status change lets the IME's own messages run for this long.
constexpr uint64_t kOpenStatusSettleUs = 2000;
// ... but never for more pump passes than this (a clock that stands still).
constexpr int kOpenStatusSettleMaxPasses = 256;

// INTERIM: the colours of key-input drawing (0xRRGGBB), kept here until the
// draw settings and fonts exist; the drawing converts them to screen pixels.
struct KeyInputColors {
  int text, cursor, selectedText, selectionBack, imeText, imeCursor, imeClauseLine;
};
constexpr KeyInputColors kDefaultColors = {0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

struct CharInputState {
  uint8_t ring[CHAR_RING_SIZE];
  int readPos;
  int writePos;
  ImeState ime;
  int inOpenStatusChange;
  KeyInputRecord records[KEY_INPUT_MAX];
  uint32_t checkCounter;
  int blinkStart;
  int blinkVisible;
  int blinkPeriod;
  KeyInputColors colors;
};

CharInputState g_ci = {};
Handle g_active = -1;

DWORD NoCandidateList(HIMC, DWORD, void*, DWORD) { return 0; }
BOOL NoNotify(HIMC, DWORD, DWORD, DWORD) { return 0; }
BOOL NoSetCompositionString(HIMC, DWORD, const void*, DWORD, const void*, DWORD) { return 0; }

const ImeFuncs kDefaultImeFuncs = {ImmGetCompositionStringA, NoCandidateList, ImmGetOpenStatus,
                                   ImmSetOpenStatus,         NoNotify,        NoSetCompositionString};
ImeFuncs g_imm = kDefaultImeFuncs;

int CharSet() { return GetCharSet(); }

bool IsLead(uint8_t b) { return IsLeadByte(b, CharSet()) != 0; }

int RingFree() { return (g_ci.readPos - g_ci.writePos - 1 + CHAR_RING_SIZE) % CHAR_RING_SIZE; }

// Queues text without splitting a double-byte character; line breaks (and any
// other single-byte control code when dropControls is set) are left out.
void QueueText(const char* text, int size, bool dropControls) {
  for (int i = 0; i < size && text[i] != 0;) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (IsLead(b)) {
      if (i + 1 >= size || text[i + 1] == 0) break;  // a lead byte without its trail
      if (RingFree() >= 2) {
        PutCharCode(b);
        PutCharCode(static_cast<uint8_t>(text[i + 1]));
      }
      i += 2;
      continue;
    }
    ++i;
    if (b == '\r' || b == '\n') continue;
    if (dropControls && b < 0x20) continue;
    PutCharCode(b);
  }
}

void FreeCandidates() {
  if (g_ci.ime.candidates) TrackedFree(g_ci.ime.candidates);
  g_ci.ime.candidates = nullptr;
  g_ci.ime.candidateSize = 0;
}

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

// ---- key-input records ----

int IndexOf(Handle handle) {
  if (handle < 0) return -1;
  const uint32_t h = static_cast<uint32_t>(handle);
  if ((h & HANDLE_KIND_MASK) != KEY_INPUT_KIND_BITS) return -1;
  const int index = static_cast<int>(h & HANDLE_INDEX_MASK);
  if (index >= KEY_INPUT_MAX) return -1;
  const KeyInputRecord& r = g_ci.records[index];
  if (!r.inUse || (r.check << HANDLE_CHECK_SHIFT) != (h & HANDLE_CHECK_MASK)) return -1;
  return index;
}

void FreeRecord(KeyInputRecord* r) {
  if (r->text) TrackedFree(r->text);
  std::memset(r, 0, sizeof *r);
}

bool HasSelection(const KeyInputRecord* r) { return r->selStart != -1 && r->selStart != r->selEnd; }

void ClearSelection(KeyInputRecord* r) {
  r->selStart = -1;
  r->selEnd = -1;
}

void ClampDisplayOffset(KeyInputRecord* r) {
  if (r->displayOffset > r->length) r->displayOffset = r->length;
  if (r->displayOffset < 0) r->displayOffset = 0;
}

// Size of the character that starts at pos (1 or 2).
int CharSizeAt(const KeyInputRecord* r, int pos) {
  return IsLead(static_cast<uint8_t>(r->text[pos])) && pos + 1 < r->length ? 2 : 1;
}

// Start of the character that ends at pos.
int PrevCharStart(const KeyInputRecord* r, int pos) {
  int i = 0, last = 0;
  while (i < pos) {
    last = i;
    i += CharSizeAt(r, i);
  }
  return last;
}

void RemoveBytes(KeyInputRecord* r, int at, int size) {
  std::memmove(r->text + at, r->text + at + size, static_cast<size_t>(r->length - at - size + 1));
  r->length -= size;
  ClampDisplayOffset(r);
}

void CopySelection(const KeyInputRecord* r) {
  if (!HasSelection(r)) return;
  const int a = r->selStart < r->selEnd ? r->selStart : r->selEnd;
  const int b = r->selStart < r->selEnd ? r->selEnd : r->selStart;
  char* copy = static_cast<char*>(TrackedAlloc(static_cast<size_t>(b - a + 1), __FILE__, __LINE__));
  if (!copy) return;
  std::memcpy(copy, r->text + a, static_cast<size_t>(b - a));
  copy[b - a] = 0;
  SetClipboardText(copy);
  TrackedFree(copy);
}

void PasteClipboard() {
  const int size = GetClipboardText(nullptr, 0);
  if (size <= 0) return;
  char* text = static_cast<char*>(TrackedAlloc(static_cast<size_t>(size), __FILE__, __LINE__));
  if (!text) return;
  // Control codes in the pasted text would act as editing keys (a paste code
  // pasting again for ever): only characters are queued.
  if (GetClipboardText(text, size) == 0) QueueText(text, size, true);
  TrackedFree(text);
}

// Shift as the key table has it. The pump refreshed the table just before;
// CheckKeyDown would wait for activation here, inside the pump's guard, where
// no pump can bring it.
bool ShiftDown() {
  RefreshKeyboardState(0);
  const uint8_t* keys = GetKeyStateTable();
  return (keys[DIK_LSHIFT] & 0x80) || (keys[DIK_RSHIFT] & 0x80);
}

void MoveCursor(KeyInputRecord* r, int to) {
  const int from = r->cursor;
  if (ShiftDown()) {
    if (r->selStart == -1) r->selStart = from;
    r->selEnd = to;
  } else {
    ClearSelection(r);
  }
  r->cursor = to;
}

bool AcceptsChar(const KeyInputRecord* r, const char* c, int size) {
  if (r->numbersOnly) {
    if (size != 1) return false;
    const char ch = c[0];
    if (ch >= '0' && ch <= '9') return true;
    if (ch == '-') return r->cursor == 0;
    if (ch == '.') return std::memchr(r->text, '.', static_cast<size_t>(r->length)) == nullptr;
    return false;
  }
  if (r->singleByteOnly && size == 2) return false;
  if (r->doubleByteOnly && size == 1) return false;
  return true;
}

void InsertChar(KeyInputRecord* r, const char* c, int size) {
  if (HasSelection(r)) DeleteSelection(r);
  ClearSelection(r);
  if (!AcceptsChar(r, c, size)) return;
  // A character longer than the whole field never fits: refused.
  if (size > r->maxLength) return;
  while (r->length + size > r->maxLength) {
    RemoveBytes(r, PrevCharStart(r, r->length), r->length - PrevCharStart(r, r->length));
    if (r->cursor > r->length) r->cursor = r->length;
  }
  std::memmove(r->text + r->cursor + size, r->text + r->cursor, static_cast<size_t>(r->length - r->cursor + 1));
  std::memcpy(r->text + r->cursor, c, static_cast<size_t>(size));
  r->cursor += size;
  r->length += size;
}

void EditOne(KeyInputRecord* r, Handle handle, const char* c, int size) {
  const uint8_t code = size == 1 ? static_cast<uint8_t>(c[0]) : 0;
  switch (size == 1 ? code : -1) {
    case CTRL_CODE_COPY:
      CopySelection(r);
      return;
    case CTRL_CODE_CUT:
      CopySelection(r);
      if (HasSelection(r)) DeleteSelection(r);
      return;
    case CTRL_CODE_DEL:
      if (HasSelection(r)) {
        if (ShiftDown()) CopySelection(r);
        DeleteSelection(r);
      } else {
        ClearSelection(r);
        if (r->cursor < r->length) RemoveBytes(r, r->cursor, CharSizeAt(r, r->cursor));
      }
      return;
    case CTRL_CODE_BACK:
      if (HasSelection(r)) {
        DeleteSelection(r);
      } else {
        ClearSelection(r);
        if (r->cursor > 0) {
          const int at = PrevCharStart(r, r->cursor);
          RemoveBytes(r, at, r->cursor - at);
          r->cursor = at;
        }
      }
      return;
    case CTRL_CODE_PASTE:
      PasteClipboard();
      return;
    case CTRL_CODE_CR:
      r->ended = 1;
      if (g_active == handle) g_active = -1;
      return;
    case CTRL_CODE_ESC:
      if (r->escapeCancels) {
        r->cancelled = 1;
        r->ended = 1;
        if (g_active == handle) g_active = -1;
      }
      return;
    case CTRL_CODE_LEFT:
      MoveCursor(r, r->cursor > 0 ? PrevCharStart(r, r->cursor) : 0);
      return;
    case CTRL_CODE_RIGHT:
      MoveCursor(r, r->cursor < r->length ? r->cursor + CharSizeAt(r, r->cursor) : r->length);
      return;
    case CTRL_CODE_HOME:
      MoveCursor(r, 0);
      return;
    case CTRL_CODE_END:
      MoveCursor(r, r->length);
      return;
    case CTRL_CODE_TAB:
    case CTRL_CODE_UP:
    case CTRL_CODE_DOWN:
      return;
    default:
      InsertChar(r, c, size);
      return;
  }
}

// Deletes without the public-call lock.
int DeleteRecord(Handle handle) {
  const int index = IndexOf(handle);
  if (index < 0) return -1;
  FreeRecord(&g_ci.records[index]);
  if (g_active == handle) g_active = -1;
  bool any = false;
  for (const KeyInputRecord& r : g_ci.records) any = any || r.inUse;
  if (!any) SetImeEnabled(0);
  return 0;
}

Handle HandleOf(int index) {
  return static_cast<Handle>(KEY_INPUT_KIND_BITS | (g_ci.records[index].check << HANDLE_CHECK_SHIFT) |
                             static_cast<uint32_t>(index));
}

}  // namespace

int InitCharInput() {
  WriteLog("文字コードバッファの初期化を行います... ");
  for (KeyInputRecord& r : g_ci.records)
    if (r.inUse) FreeRecord(&r);
  FreeCandidates();
  const uint32_t check = g_ci.checkCounter;
  std::memset(&g_ci, 0, sizeof g_ci);
  g_ci.checkCounter = check;
  g_ci.colors = kDefaultColors;
  g_active = -1;
  g_ci.blinkPeriod = kBlinkPeriodMs;
  g_ci.blinkVisible = 1;
  WriteLog("完了しました\n");
  return 0;
}

// ---- the character ring ----

int PutCharCode(uint8_t code) {
  const int next = (g_ci.writePos + 1) % CHAR_RING_SIZE;
  if (next == g_ci.readPos) return -1;
  g_ci.ring[g_ci.writePos] = code;
  g_ci.writePos = next;
  return 0;
}

int GetCharCode(char out[2], int consume) {
  if (g_ci.readPos == g_ci.writePos) return 0;
  int pos = g_ci.readPos;
  const uint8_t first = g_ci.ring[pos];
  pos = (pos + 1) % CHAR_RING_SIZE;
  int n = 1;
  if (!IsControlCharCode(first) && IsLead(first)) {
    if (pos == g_ci.writePos) return 0;
    out[1] = static_cast<char>(g_ci.ring[pos]);
    pos = (pos + 1) % CHAR_RING_SIZE;
    n = 2;
  }
  out[0] = static_cast<char>(first);
  if (consume) g_ci.readPos = pos;
  return n;
}

int IsControlCharCode(uint8_t code) {
  for (int i = 0; CtrlCodeTable[i][0] != 0; ++i)
    if (CtrlCodeTable[i][1] == code) return 1;
  return 0;
}

int CountChars(const char* text, int bytes) {
  if (!text) return 0;
  int count = 0;
  for (int i = 0; i < bytes && text[i] != 0;) {
    ++count;
    if (!IsLead(static_cast<uint8_t>(text[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= bytes || text[i + 1] == 0) break;
    i += 2;
  }
  return count;
}

int GetCharRingCount() { return (g_ci.writePos - g_ci.readPos + CHAR_RING_SIZE) % CHAR_RING_SIZE; }

// ---- IME ----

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
  const bool vistaOrLater = OsVersionCode >= 0x108;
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

// ---- key-input handles ----

int ProcessKeyInput() {
  if (g_ci.ime.refreshStep != 0) RefreshIme();
  const Handle handle = g_active;
  if (handle == -1) return 0;
  const int index = IndexOf(handle);
  if (index < 0) return -1;
  KeyInputRecord* r = &g_ci.records[index];
  char c[2];
  while (!r->ended) {
    const int n = GetCharCode(c, 1);
    if (n == 0) break;
    RestartCursorBlink();
    EditOne(r, handle, c, n);
  }
  return 0;
}

int RestartCursorBlink() {
  g_ci.blinkStart = GetTimeMs();
  g_ci.blinkVisible = 1;
  return 0;
}

Handle MakeKeyInput(int maxLength, int escapeCancels, int singleByteOnly, int numbersOnly, int doubleByteOnly) {
  if (maxLength <= 0) {
    WriteLogF("キー入力ハンドルの最大文字数 %d が不正です", maxLength);
    return -1;
  }
  AcquireApiLock();
  int index = -1;
  for (int i = 0; i < KEY_INPUT_MAX && index < 0; ++i)
    if (!g_ci.records[i].inUse) index = i;
  if (index < 0) {
    ReleaseApiLock();
    WriteLogF("キー入力ハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません", KEY_INPUT_MAX);
    return -1;
  }
  char* text = static_cast<char*>(TrackedCalloc(static_cast<size_t>(maxLength) + 1, __FILE__, __LINE__));
  if (!text) {
    ReleaseApiLock();
    WriteLogF("キー入力ハンドルのデータを格納するメモリ領域の確保に失敗しました( 確保しようとしたサイズ %lld バイト )",
              static_cast<long long>(maxLength) + 1);
    return -1;
  }
  g_ci.checkCounter = g_ci.checkCounter + 1 >= 1023 ? 0 : g_ci.checkCounter + 1;
  KeyInputRecord& r = g_ci.records[index];
  std::memset(&r, 0, sizeof r);
  r.inUse = 1;
  r.check = g_ci.checkCounter;
  r.maxLength = maxLength;
  r.selStart = -1;
  r.selEnd = -1;
  r.text = text;
  r.escapeCancels = escapeCancels ? 1 : 0;
  r.singleByteOnly = singleByteOnly ? 1 : 0;
  r.numbersOnly = numbersOnly ? 1 : 0;
  r.doubleByteOnly = doubleByteOnly ? 1 : 0;
  const Handle handle = HandleOf(index);
  ReleaseApiLock();
  return handle;
}

int DeleteKeyInput(Handle handle) {
  AcquireApiLock();
  const int result = DeleteRecord(handle);
  ReleaseApiLock();
  return result;
}

int DeleteAllKeyInputs() {
  for (int i = 0; i < KEY_INPUT_MAX; ++i)
    if (g_ci.records[i].inUse) DeleteRecord(HandleOf(i));
  g_active = -1;
  // The window is gone: no IME will need the candidates again.
  FreeCandidates();
  return 0;
}

int SetActiveKeyInput(Handle handle) {
  AcquireApiLock();
  int result = 0;
  if (handle == -1) {
    g_active = -1;
  } else if (const int index = IndexOf(handle); index < 0) {
    result = -1;
  } else {
    KeyInputRecord& r = g_ci.records[index];
    r.ended = 0;
    r.cancelled = 0;
    g_active = handle;
    if (!r.singleByteOnly && !r.numbersOnly) SetImeEnabled(1);
    RestartCursorBlink();
  }
  ReleaseApiLock();
  return result;
}

Handle GetActiveKeyInput() { return g_active; }

int CheckKeyInputEnded(Handle handle) {
  AcquireApiLock();
  const int index = IndexOf(handle);
  int result = -1;
  if (index >= 0) {
    const KeyInputRecord& r = g_ci.records[index];
    result = r.cancelled ? 2 : r.ended ? 1 : 0;
  }
  ReleaseApiLock();
  return result;
}

int GetKeyInputString(char* buffer, int bufferSize, Handle handle) {
  AcquireApiLock();
  const int index = IndexOf(handle);
  if (index < 0 || !buffer || bufferSize < 1) {
    ReleaseApiLock();
    return -1;
  }
  const KeyInputRecord& r = g_ci.records[index];
  const int n = r.length < bufferSize - 1 ? r.length : bufferSize - 1;
  std::memcpy(buffer, r.text, static_cast<size_t>(n));
  buffer[n] = 0;
  CutOnCharBoundary(buffer, static_cast<size_t>(n));
  const int length = r.length;
  ReleaseApiLock();
  return length;
}

int GetKeyInputCursorPosition(Handle handle) {
  AcquireApiLock();
  const int index = IndexOf(handle);
  const int cursor = index < 0 ? -1 : g_ci.records[index].cursor;
  ReleaseApiLock();
  return cursor;
}

KeyInputRecord* GetKeyInputRecord(Handle handle) {
  const int index = IndexOf(handle);
  return index < 0 ? nullptr : &g_ci.records[index];
}

void DeleteSelection(KeyInputRecord* r) {
  if (!r) return;
  if (r->selStart != -1) {
    int a = r->selStart < r->selEnd ? r->selStart : r->selEnd;
    int b = r->selStart < r->selEnd ? r->selEnd : r->selStart;
    if (a < 0) a = 0;
    if (b > r->length) b = r->length;
    if (b > a) RemoveBytes(r, a, b - a);
    r->cursor = a;
  }
  ClearSelection(r);
  ClampDisplayOffset(r);
}

int DrawKeyInputString(int, int, Handle handle) {
  if (IndexOf(handle) < 0) return -1;
  const int now = GetTimeMs();
  if (now - g_ci.blinkStart >= g_ci.blinkPeriod) {
    g_ci.blinkVisible ^= 1;
    g_ci.blinkStart = now;
  }
  return 0;
}

int IsKeyInputCursorVisible() { return g_ci.blinkVisible; }
