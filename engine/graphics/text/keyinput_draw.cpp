#include "graphics/text/keyinput_draw.h"

#include <string>

#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/text/font.h"
#include "graphics/text/font_draw.h"

namespace {

uint32_t ScreenColor(int rgb) { return PackScreenColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Width of the first bytes of text in the font; -1 on failure.
int Measure(const char* text, int bytes, int font) {
  if (bytes <= 0) return 0;
  int size[2] = {0, 0};
  return DrawTextFromCache(0, 0, 0, text, 0, nullptr, nullptr, font, 0, bytes, 0, size) < 0 ? -1 : size[0];
}

}  // namespace

int DrawKeyInputField(int x, int y, const KeyInputRecord* r, const KeyInputColors* colors, int cursorVisible) {
  if (DrawSettings.drawingOff) return 0;
  const int font = GetDefaultFontHandle();
  const FontRecord* f = GetFontRecord(font);
  if (r == nullptr || colors == nullptr || r->text == nullptr || f == nullptr) return -1;
  const int length = Clamp(r->length, 0, r->maxLength);
  const int offset = Clamp(r->displayOffset, 0, length);
  int selA = length, selB = length;
  if (r->selStart != -1 && r->selStart != r->selEnd) {
    selA = Clamp(r->selStart < r->selEnd ? r->selStart : r->selEnd, offset, length);
    selB = Clamp(r->selStart < r->selEnd ? r->selEnd : r->selStart, offset, length);
  }
  // The shown text in three runs: before, inside and after the selection.
  const int bounds[4] = {offset, selA, selB, length};
  const int runColors[3] = {colors->text, colors->selectedText, colors->text};
  int pen = x;
  for (int run = 0; run < 3; ++run) {
    const int a = bounds[run], b = bounds[run + 1];
    if (b <= a) continue;
    const std::string part(r->text + a, static_cast<size_t>(b - a));
    const int w = Measure(part.c_str(), b - a, font);
    if (w < 0) return -1;
    if (run == 1) DrawRectangle(pen, y, pen + w, y + f->fontHeight, ScreenColor(colors->selectionBack), 1);
    if (DrawFontText(pen, y, part.c_str(), static_cast<int>(ScreenColor(runColors[run])), font, 0, 0) < 0) return -1;
    pen += w;
  }
  if (cursorVisible && r->cursor >= offset && r->cursor <= length) {
    const int cx = x + Measure(r->text + offset, r->cursor - offset, font);
    if (cx < x) return -1;
    DrawRectangle(cx, y, cx + kKeyInputCursorWidth, y + f->fontHeight, ScreenColor(colors->cursor), 1);
  }
  return 0;
}
