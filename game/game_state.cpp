#include "game_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "game_trace.h"
#include "objects.h"

namespace {
// Several megabytes: static, never on a stack.
GameState state;
}  // namespace

GameState& G() { return state; }

void reset_game() {
  state.~GameState();
  new (&state) GameState();  // zero-initialised
  for (int s = 1; s <= 2; ++s)
    for (int n = 0; n < 3; ++n) state.stage.talk.line(s, n) = "";
  state.stage.fade = 255.0;
  reset_pools();
  trace_clear();
}

bool set_quit_tag(const char* tag) {
  GameState& g = G();
  g.quit_flag = 1;
  std::strncpy(g.exit_tag, tag, sizeof g.exit_tag - 1);
  g.exit_tag[sizeof g.exit_tag - 1] = '\0';
  trace_event("quit", tag);
  return false;
}

void tell_failed_start(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
