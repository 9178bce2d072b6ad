// Which frames the draw calls run on; graphics asks, tests choose
// (core/drawgate_hooks.h). Without a chooser every frame draws.
#pragma once
#include <cstdint>

// True while the frame being drawn is one the draw calls skip.
bool DrawCallsSkipped();
// True while the frame being drawn must sample nearest, whatever is set.
bool DrawFilterForcedNearest();
// Counts a present: the frame after it carries the next number.
void CountFramePresent();
