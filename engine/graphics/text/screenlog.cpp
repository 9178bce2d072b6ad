#include "graphics/text/screenlog.h"

#include <cstring>

#include "core/handle.h"
#include "core/base.h"
#include "d3d9/display.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/text/font.h"
#include "graphics/text/font_draw.h"
#include "graphics/draw/graph.h"
#include "graphics/text/screenlog_hooks.h"

namespace {

struct ScreenLogState {
  char lines[kScreenLogLines][kScreenLogLineBytes];
  int shown;
  int started;
  int drawing;
  int font = -1;
  int fontLost = 1;  // the font's deleted flag
};

ScreenLogState g_log;

// Makes the font when there is none or it was deleted (a device rebuild or a
// font reset deletes every font); -1 when it cannot be made.
int EnsureFont() {
  if (g_log.font >= 0 && !g_log.fontLost && IsFontHandleReady(g_log.font)) return 0;
  g_log.font = -1;
  g_log.fontLost = 1;
  FontCreateSettings settings;
  CopyFontCreateSettings(&settings);
  const int handle = CreateFontHandle(&settings, nullptr, kScreenLogFontSize, 4, FONT_TYPE_EDGE, -1, -1, 0, -1, 0);
  if (handle < 0) return -1;
  g_log.font = handle;
  SetFontDeletedFlag(handle, &g_log.fontLost);
  return 0;
}

}  // namespace

int InitScreenLog() {
  if (GetDirectDrawObject() == nullptr) return -1;
  std::memset(g_log.lines, 0, sizeof g_log.lines);
  g_log.started = 1;
  return 0;
}

int EndScreenLog() {
  if (g_log.font >= 0 && !g_log.fontLost) DeleteHandle(g_log.font);
  g_log.font = -1;
  g_log.fontLost = 1;
  g_log.started = 0;
  return 0;
}

int DrawScreenLog() {
  // A present made while the log draws (a font build may flush) must not draw it again.
  if (g_log.drawing) return 0;
  if (!g_log.started) return 0;
  g_log.drawing = 1;
  int result = EnsureFont();
  if (result == 0) {
    int count = GraphScreen.height / kScreenLogFontSize;
    if (count > kScreenLogLines) count = kScreenLogLines;
    const int white = static_cast<int>(PackScreenColor(255, 255, 255));
    const int black = static_cast<int>(PackScreenColor(0, 0, 0));
    for (int i = 0; i < count && result == 0; ++i)
      if (g_log.lines[i][0] != 0)
        result = DrawFontText(0, i * kScreenLogFontSize, g_log.lines[i], white, g_log.font, black, 0) < 0 ? -1 : 0;
  }
  g_log.drawing = 0;
  return result;
}

int IsScreenLogShown() { return g_log.shown; }

int SetScreenLogLineForTests(int index, const char* text) {
  if (index < 0 || index >= kScreenLogLines) return -1;
  char* line = g_log.lines[index];
  std::strncpy(line, text ? text : "", kScreenLogLineBytes - 1);
  line[kScreenLogLineBytes - 1] = 0;
  CutOnCharBoundary(line, std::strlen(line));
  return 0;
}

void SetScreenLogShownForTests(int shown) { g_log.shown = shown ? 1 : 0; }

int GetScreenLogFontForTests() { return g_log.fontLost ? -1 : g_log.font; }
