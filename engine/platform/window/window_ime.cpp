// The window stand-in's IME: whether composition is on for the window, the
// composition and result strings the backend reports, and the open status.
#include <algorithm>
#include <cstring>

#include "platform/window/window_internal.h"

namespace {

struct WindowImeState {
  bool enabled = true;
  std::string composition;
  int cursor = 0;  // bytes of the composition
  std::string result;
  bool open = false;
};

WindowImeState& I() {
  static WindowImeState s;
  return s;
}

}  // namespace

void ResetIme() {
  WindowImeState& s = I();
  s.enabled = true;
  s.composition.clear();
  s.result.clear();
  s.cursor = 0;
}

const std::string& ImeResultText() { return I().result; }

void SetImeComposition(const std::string& composition, int cursorChars) {
  // The cursor is kept in bytes of the code-page-932 text, as the IME reports it.
  size_t bytes = 0;
  for (int c = 0; c < cursorChars && bytes < composition.size(); c++) {
    const uint8_t b = static_cast<uint8_t>(composition[bytes]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    bytes += (lead && bytes + 1 < composition.size()) ? 2 : 1;
  }
  I().composition = composition;
  I().cursor = static_cast<int>(bytes);
}

void SetImeResult(const std::string& result) { I().result = result; }

bool IsImeEnabledFor(WindowObject*) { return I().enabled; }

BOOL WINNLSEnableIME(HWND window, BOOL enable) {
  WindowImeState& s = I();
  BOOL old = s.enabled;
  s.enabled = enable != 0;
  if (WindowObject* w = FindWindowObject(window)) CurrentWindowBackend()->SetImeEnabled(w, s.enabled);
  if (!s.enabled) {
    s.composition.clear();
    s.cursor = 0;
  }
  return old;
}

HIMC ImmGetContext(HWND window) { return FindWindowObject(window) ? reinterpret_cast<HIMC>(window) : nullptr; }
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? 1 : 0; }

LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size) {
  WindowImeState& s = I();
  if (!context) return -1;
  const std::string* text = nullptr;
  if (index == GCS_COMPSTR) text = &s.composition;
  if (index == GCS_RESULTSTR) text = &s.result;
  if (index == GCS_CURSORPOS) return s.cursor;
  if (!text) return -1;
  if (!buffer || size == 0) return static_cast<LONG>(text->size());
  size_t n = std::min<size_t>(text->size(), size);
  std::memcpy(buffer, text->data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmGetOpenStatus(HIMC context) { return context && I().open; }

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  if (!context) return 0;
  I().open = open != 0;
  return 1;
}
