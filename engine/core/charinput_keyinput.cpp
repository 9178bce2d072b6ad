// Character input: the key-input fields (kind 9, a table of their own), whose
// editing runs once per message-pump pass.
#include "core/charinput_internal.h"

#include <cstring>

#include "core/base.h"
#include "core/input.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/timer.h"
#include "core/winservice.h"

namespace {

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
  FreeKeyInputRecord(&g_ci.records[index]);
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

void FreeKeyInputRecord(KeyInputRecord* r) {
  if (r->text) TrackedFree(r->text);
  std::memset(r, 0, sizeof *r);
}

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

int DrawKeyInputString(int x, int y, Handle handle) {
  const int index = IndexOf(handle);
  if (index < 0) return -1;
  const int now = GetTimeMs();
  if (now - g_ci.blinkStart >= g_ci.blinkPeriod) {
    g_ci.blinkVisible ^= 1;
    g_ci.blinkStart = now;
  }
  return Services().graphics.DrawKeyInputField(x, y, &g_ci.records[index], &g_ci.colors, g_ci.blinkVisible);
}

int IsKeyInputCursorVisible() { return g_ci.blinkVisible; }
