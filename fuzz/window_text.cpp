// Text and composition input from the window through the SDL backend (SDL's
// dummy video driver) into the character ring, the IME state and a key-input
// field. Two bytes lead: field flags (bit 0 Escape cancels, bit 1 single-byte
// only, bit 2 numbers only, bit 3 double-byte only, bit 4 IME on) and the
// field's maximum length (1 to 256). The rest is a script; each op byte is a
// kind (op & 7) and an argument n = op >> 3 (0 to 31):
//   0: typed text, the next n + 1 bytes as SDL hands them over (any bytes);
//   1: a composition string, the next n + 1 bytes, then a byte of cursor (signed);
//   2: the composition ends (empty editing text);
//   3: the IME switched on (n odd) or off;
//   4: a pump pass, which hands the ring to the field;
//   5: an editing key (Enter, Backspace, Escape, arrows, Home, End, Delete) by n;
//   6: reads of the field and the composition into buffers of n + 1 bytes;
//   7: a fresh field with the flags n.
// After every step the field stays within its length with its cursor and
// selection inside the text, reads stay inside their buffers and end on a
// character boundary, and the composition stays terminated within its array.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/charinput.h"
#include "core/log.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winservice.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

bool SetUp() {
  static const bool ready = [] {
    SetLogEnabled(0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZARVO_AUDIO", "null", 0);
    setenv("ZARVO_D3D", "none", 0);
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("sdl");
    SelectInputBackend("scripted");
    SetWindowModeFlag(1);
    SetWindowTitle("zarvo window text fuzz");
    if (InitEngine() != 0 || !GetNativeWindow(GetMainWindow())) return false;
    // The single-instance lock stays held; its file is not left behind.
    char lock[512];
    if (GetInstanceLockPath(GetWindowClassName(), lock, sizeof lock)) unlink(lock);
    return true;
  }();
  return ready;
}

Uint32 WindowId() { return SDL_GetWindowID(static_cast<SDL_Window*>(GetNativeWindow(GetMainWindow()))); }

void PushText(const uint8_t* p, size_t n) {
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  ev.text.windowID = WindowId();
  if (n > sizeof ev.text.text - 1) n = sizeof ev.text.text - 1;
  std::memcpy(ev.text.text, p, n);
  SDL_PushEvent(&ev);
}

void PushEditing(const uint8_t* p, size_t n, int start) {
  SDL_Event ev{};
  ev.type = SDL_TEXTEDITING;
  ev.edit.windowID = WindowId();
  if (n > sizeof ev.edit.text - 1) n = sizeof ev.edit.text - 1;
  if (n) std::memcpy(ev.edit.text, p, n);
  ev.edit.start = start;
  SDL_PushEvent(&ev);
}

void PushKey(SDL_Scancode sc) {
  SDL_Event ev{};
  ev.key.windowID = WindowId();
  ev.key.keysym.scancode = sc;
  ev.type = SDL_KEYDOWN;
  ev.key.state = SDL_PRESSED;
  SDL_PushEvent(&ev);
  ev.type = SDL_KEYUP;
  ev.key.state = SDL_RELEASED;
  SDL_PushEvent(&ev);
}

bool LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The bytes end on a character boundary: no lead byte is left without its trail.
bool WholeCharacters(const char* text, size_t n) {
  size_t i = 0;
  while (i < n) i += LeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
  return i == n;
}

void CheckField(Handle h) {
  const KeyInputRecord* r = GetKeyInputRecord(h);
  if (!r) std::abort();
  if (r->length < 0 || r->length > r->maxLength || r->text[r->length] != 0) std::abort();
  if (r->cursor < 0 || r->cursor > r->length) std::abort();
  if (r->selStart != -1 && (r->selStart < 0 || r->selStart > r->length || r->selEnd < 0 || r->selEnd > r->length))
    std::abort();
}

void CheckIme() {
  const ImeState* s = GetImeState();
  const void* end = std::memchr(s->composition, 0, IME_STRING_SIZE);
  if (!end) std::abort();  // not terminated within its array
  // The cursor is kept from the last composition message when one ends.
  const int chars = CountChars(s->composition, IME_STRING_SIZE);
  if (s->cursor < 0 || (s->composing && s->cursor > chars)) std::abort();
  if (s->clauseCount < 0 || s->clauseCount > IME_CLAUSE_SIZE / 4) std::abort();
  if (s->attributeCount < 0 || s->attributeCount > IME_ATTR_SIZE) std::abort();
}

// Reads into a buffer of size bytes with guard bytes behind it.
void Reads(Handle h, int size) {
  constexpr uint8_t kGuard = 0xA5;
  char buf[64];
  std::memset(buf, kGuard, sizeof buf);
  const int length = GetKeyInputString(buf, size, h);
  const KeyInputRecord* r = GetKeyInputRecord(h);
  if (length != r->length) std::abort();
  const size_t got = std::strlen(buf);
  if (got > static_cast<size_t>(size - 1) || !WholeCharacters(buf, got)) std::abort();
  if (std::memcmp(buf, r->text, got) != 0) std::abort();
  for (int i = size; i < static_cast<int>(sizeof buf); ++i)
    if (static_cast<uint8_t>(buf[i]) != kGuard) std::abort();

  HIMC imc = ImmGetContext(GetMainWindow());
  std::memset(buf, kGuard, sizeof buf);
  const LONG n = ImmGetCompositionStringA(imc, GCS_COMPSTR, buf, static_cast<DWORD>(size));
  if (n < 0 || n > size) std::abort();
  for (int i = size; i < static_cast<int>(sizeof buf); ++i)
    if (static_cast<uint8_t>(buf[i]) != kGuard) std::abort();
  const LONG cursor = ImmGetCompositionStringA(imc, GCS_CURSORPOS, nullptr, 0);
  const LONG whole = ImmGetCompositionStringA(imc, GCS_COMPSTR, nullptr, 0);
  if (cursor < 0 || cursor > whole) std::abort();
  ImmReleaseContext(GetMainWindow(), imc);
}

Handle MakeField(int flags, int maxLength) {
  const Handle h = MakeKeyInput(maxLength, flags & 1, flags >> 1 & 1, flags >> 2 & 1, flags >> 3 & 1);
  if (h == -1) std::abort();
  SetActiveKeyInput(h);
  return h;
}

constexpr SDL_Scancode kKeys[8] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_ESCAPE,
                                   SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,     SDL_SCANCODE_HOME,
                                   SDL_SCANCODE_END,    SDL_SCANCODE_DELETE};

}  // namespace

// The first font made loads the system's fontconfig configuration, and its XML
// parsing leaves a few blocks no pointer reaches; that leak is inside the
// system's libfontconfig, not ours, so the leak checker leaves that library alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || !SetUp()) return 0;
  const int maxLength = data[1] + 1;
  SetImeEnabled(data[0] >> 4 & 1);
  Handle h = MakeField(data[0], maxLength);
  for (size_t i = 2; i < size;) {
    const uint8_t op = data[i++];
    const int n = op >> 3;
    switch (op & 7) {
      case 0:
      case 1: {
        size_t k = static_cast<size_t>(n) + 1;
        if (k > size - i) k = size - i;
        const uint8_t* text = data + i;
        i += k;
        if ((op & 7) == 0) {
          PushText(text, k);
        } else {
          const int cursor = i < size ? static_cast<int8_t>(data[i++]) : 0;
          PushEditing(text, k, cursor);
        }
        break;
      }
      case 2:
        PushEditing(nullptr, 0, 0);
        break;
      case 3:
        SetImeEnabled(n & 1);
        break;
      case 4:
        PumpMessages();
        break;
      case 5:
        PushKey(kKeys[n & 7]);
        break;
      case 6:
        Reads(h, n + 1);
        break;
      default:
        DeleteKeyInput(h);
        h = MakeField(n, maxLength);
        break;
    }
    CheckField(h);
    CheckIme();
  }
  PumpMessages();
  PumpMessages();
  CheckField(h);
  CheckIme();
  Reads(h, 32);

  // Back to a quiet start for the next input: no composition, no queued text.
  SetImeEnabled(1);
  PushEditing(nullptr, 0, 0);
  PumpMessages();
  DeleteKeyInput(h);
  InitCharInput();
  return 0;
}
