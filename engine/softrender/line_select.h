// The line drawer's per-call values and the choice of its walking loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/flat_rules.h"

struct LineCtx {
  flatrule::FlatPixelCtx px;
  uint8_t* dst;       // the start pixel
  ptrdiff_t stepX;    // bytes to the next pixel in x (negative leftward)
  ptrdiff_t stepY;    // bytes to the next row (negative upward)
  int32_t lenX, lenY; // pixels along each axis, the major one drawn
};
using LineLoopFn = void (*)(const LineCtx&);

// The loop for a destination format, mode, parameter and major axis (x when
// xMajor), or null when the line draws nothing.
LineLoopFn SelectLineLoop(int format, int mode, int param, bool xMajor);
// The distinct loops of a format (14); returns their number, writing at most max.
int GetLineLoops(int format, LineLoopFn* out, int max);
