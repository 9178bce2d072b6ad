// Pasted clipboard text from untrusted bytes through a key-input field. Three
// bytes lead: field flags (bit 0 Escape cancels, bit 1 single-byte only, bit 2
// numbers only, bit 3 double-byte only, bit 4 Shift held), the field's maximum
// length (1 to 256), and a count k; then k typed codes (a paste code is added
// when there is none), and the rest is the clipboard's text block as another
// program may leave it (any bytes, no NUL needed). After the edit the field
// must stay within its length with its cursor and selection inside the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/charinput.h"
#include "core/log.h"
#include "core/system.h"
#include "core/window.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

bool SetUp() {
  static const bool ready = [] {
    SetLogEnabled(0);
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    SetWindowModeFlag(1);
    return InitEngine() == 0;
  }();
  return ready;
}

void SetClipboardBlock(const uint8_t* data, size_t size) {
  HWND window = GetMainWindow();
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block) {
    if (size) std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || !SetUp()) return 0;
  const uint8_t flags = data[0];
  const int maxLength = data[1] + 1;
  size_t typed = data[2];
  data += 3;
  size -= 3;
  if (typed > size) typed = size;
  SetClipboardBlock(data + typed, size - typed);

  const Handle h = MakeKeyInput(maxLength, flags & 1, flags >> 1 & 1, flags >> 2 & 1, flags >> 3 & 1);
  if (h == -1) std::abort();
  SetActiveKeyInput(h);
  ScriptKey(DIK_LSHIFT, flags >> 4 & 1);
  bool pasted = false;
  for (size_t i = 0; i < typed; i++) {
    PutCharCode(data[i]);
    pasted = pasted || data[i] == CTRL_CODE_PASTE;
  }
  if (!pasted) PutCharCode(CTRL_CODE_PASTE);
  ProcessKeyInput();
  ProcessKeyInput();

  const KeyInputRecord* r = GetKeyInputRecord(h);
  if (!r) std::abort();
  if (r->length < 0 || r->length > r->maxLength || r->text[r->length] != 0) std::abort();
  if (r->cursor < 0 || r->cursor > r->length) std::abort();
  if (r->selStart != -1 && (r->selStart < 0 || r->selStart > r->length || r->selEnd < 0 || r->selEnd > r->length))
    std::abort();
  char text[260];
  const int length = GetKeyInputString(text, sizeof text, h);
  if (length != r->length) std::abort();

  ScriptKey(DIK_LSHIFT, 0);
  DeleteKeyInput(h);
  InitCharInput();  // an empty ring (a lone lead byte included) for the next input
  return 0;
}
