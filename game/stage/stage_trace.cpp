#include "stage_trace.h"

#include "game_state.h"

namespace {
StageSink sink = nullptr;
int32_t frame = 0;
}  // namespace

StageSink stage_set_sink(StageSink s) {
  const StageSink old = sink;
  sink = s;
  return old;
}

void stage_trace_frame(bool first) { frame = first ? 0 : frame + 1; }

void stage_trace(const char* what, std::initializer_list<double> args, int slot) {
  if (!sink) return;
  const StageState& s = G().stage;
  StageEvent e{};
  e.frame = frame;
  e.scene = s.level[2];
  e.counter = s.level_frames[2];
  e.what = what;
  for (double a : args) {
    if (e.argc == static_cast<int32_t>(sizeof e.args / sizeof e.args[0])) break;
    e.args[e.argc++] = a;
  }
  e.slot = slot;
  sink(e);
}
