// The blit kernel's per-call set-up and the selection of its inner loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/loop_table.h"

// Values prepared once per BlitMemImg call and handed to the selected loop.
struct BlitCtx : PixelCtx {
  const uint8_t* src;      // first drawn source pixel
  ptrdiff_t srcPitch;
  uint8_t* dst;            // first drawn destination pixel
  ptrdiff_t dstPitch;
  const uint8_t* blend;    // first blend byte, or null
  ptrdiff_t blendPitch;
  int w, h;                // clipped size
};

using BlitModeTable = LoopModeTable<BlitCtx>;
using BlitLoopFn = BlitModeTable::Fn;
using BlitLoopKey = LoopKey;

// The loop for the modifiers, or null when the call draws nothing.
BlitLoopFn SelectBlitLoop(const BlitLoopKey& key);
// The distinct loops of one mode table (format 0 or 1; mode 1 without the mode 0
// loops it borrows); returns their number, writing at most max of them.
int GetBlitModeLoops(int format, int palette, int mode, BlitLoopFn* out, int max);

// Tables, defined over several units.
extern const BlitModeTable kBlit32Pal0, kBlit32Pal1, kBlit32Pal2, kBlit32Pal3, kBlit32Pal4, kBlit32Pal10,
    kBlit32Pal11;
extern const BlitModeTable kBlit32Dir0, kBlit32Dir1, kBlit32Dir2, kBlit32Dir3, kBlit32Dir4, kBlit32Dir10,
    kBlit32Dir11;
extern const BlitModeTable kBlit16Pal0, kBlit16Pal1, kBlit16Pal2, kBlit16Pal3, kBlit16Pal4, kBlit16Pal10,
    kBlit16Pal11;
extern const BlitModeTable kBlit16Dir0, kBlit16Dir1, kBlit16Dir2, kBlit16Dir3, kBlit16Dir4, kBlit16Dir10,
    kBlit16Dir11;
