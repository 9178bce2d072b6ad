// The stretched blit's per-call set-up and the selection of its inner loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/loop_table.h"

// Values prepared once per StretchBlitMemImg call and handed to the selected loop.
// Steps are negative along a mirrored axis.
struct StretchCtx : PixelCtx {
  const uint8_t* src;      // source pixel of the first drawn pixel
  ptrdiff_t srcStep;       // to the next source column
  ptrdiff_t srcRowStep;    // to the next source row
  const uint8_t* blend;    // blend byte of that source pixel, or null
  ptrdiff_t blendStep;
  ptrdiff_t blendRowStep;
  uint8_t* dst;            // first drawn destination pixel
  ptrdiff_t dstPitch;
  int w, h;                // clipped size in destination pixels
  int32_t kx, ky;          // destination pixels per source pixel, 16.16
  int32_t ex0, ey;         // error terms of the first drawn column and row
};

// Scratch for the vector rows: the byte offset from a row's first source pixel to
// the source pixel of each destination column, room for n columns.
ptrdiff_t* StretchColumnScratch(int n);

using StretchModeTable = LoopModeTable<StretchCtx>;
using StretchLoopFn = StretchModeTable::Fn;

// The loop for the modifiers, or null when the call draws nothing.
StretchLoopFn SelectStretchLoop(const LoopKey& key);
// The distinct loops of one mode table (format 0 or 1; mode 1 without the mode 0
// loops it borrows); returns their number, writing at most max of them.
int GetStretchModeLoops(int format, int palette, int mode, StretchLoopFn* out, int max);

// Tables, defined over several units.
extern const StretchModeTable kStretch32Pal0, kStretch32Pal1, kStretch32Pal2, kStretch32Pal3, kStretch32Pal4,
    kStretch32Pal10, kStretch32Pal11;
extern const StretchModeTable kStretch32Dir0, kStretch32Dir1, kStretch32Dir2, kStretch32Dir3, kStretch32Dir4,
    kStretch32Dir10, kStretch32Dir11;
extern const StretchModeTable kStretch16Pal0, kStretch16Pal1, kStretch16Pal2, kStretch16Pal3, kStretch16Pal4,
    kStretch16Pal10, kStretch16Pal11;
extern const StretchModeTable kStretch16Dir0, kStretch16Dir1, kStretch16Dir2, kStretch16Dir3, kStretch16Dir4,
    kStretch16Dir10, kStretch16Dir11;
