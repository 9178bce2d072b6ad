// The rectangle fill's per-call values and the choice of its loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/flat_rules.h"

struct SimdRowOps;

struct FillCtx {
  flatrule::FlatPixelCtx px;
  uint8_t* dst;  // top-left pixel of the clipped rectangle
  ptrdiff_t pitch;
  int w, h;
  const SimdRowOps* simd;  // row helpers of the SIMD level, null at the scalar level
};
using FillLoopFn = void (*)(const FillCtx&);

// The loop for a destination format and the draw state's mode and parameter, or
// null when the fill draws nothing.
FillLoopFn SelectFillLoop(int format, int mode, int param);
// The distinct loops of a format (7); returns their number, writing at most max.
int GetFillLoops(int format, FillLoopFn* out, int max);
