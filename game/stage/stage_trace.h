// The stage's trace seam: each action of the stage and each creator call of the
// stage or a boss goes to a sink as (frame, scene, counter, what, arguments,
// slot). The game has no sink; tests set one.
#pragma once
#include <cstdint>
#include <initializer_list>

struct StageEvent {
  int32_t frame;    // frames since the stage's scene 0 ran, that frame being 0
  int32_t scene;    // scene id when the event happened
  int32_t counter;  // scene frame counter, before this frame's increment
  const char* what;
  int32_t argc;
  double args[12];
  int32_t slot;  // pool record the call filled; -1 when none
};

using StageSink = void (*)(const StageEvent&);

// Returns the sink it replaces.
StageSink stage_set_sink(StageSink sink);
// Frame numbering: scene 0's frame starts it at 0; every other frame adds one.
void stage_trace_frame(bool first);
void stage_trace(const char* what, std::initializer_list<double> args = {}, int slot = -1);
