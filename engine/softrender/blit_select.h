// The blit kernel's per-call set-up and the selection of its inner loop.
#pragma once
#include <cstddef>
#include <cstdint>

// Values prepared once per BlitMemImg call and handed to the selected loop.
struct BlitCtx {
  const uint8_t* src;      // first drawn source pixel
  ptrdiff_t srcPitch;
  uint8_t* dst;            // first drawn destination pixel
  ptrdiff_t dstPitch;
  const uint8_t* blend;    // first blend byte, or null
  ptrdiff_t blendPitch;
  int w, h;                // clipped size
  uint32_t transValue;     // colour key (pixel value or palette index)
  const uint8_t* palette;  // the source body's 256-entry palette
  const uint32_t* prodB;   // product rows of the bright bytes and of the parameter
  const uint32_t* prodG;
  const uint32_t* prodR;
  const uint32_t* prodP;
  const int32_t* delta;    // delta row of the parameter at difference 0
  const uint8_t* lerp;     // lerp level of parameter / 4 (64 x 64 bytes)
  const uint8_t* ramp;     // blend ramp
  uint32_t param;
};

using BlitLoopFn = void (*)(const BlitCtx&);

// The loops of one blend mode of one table, in the order of the modifier tests.
struct BlitModeTable {
  BlitLoopFn loops[2][2][2][2];  // [blend image][white bright][alpha channel][trans]
  int32_t specialParam;          // 0: no special loops; else the parameter that selects them
  BlitLoopFn special[2][2];      // [trans][MMX]
};

// The modifiers of one call, as the selection reads them.
struct BlitLoopKey {
  int format;   // MemImgFormat of the source (and destination)
  int palette;  // source palette flag
  int mode;     // blend mode
  int param;    // blend parameter
  int blend;    // a blend image is given
  int white;    // bright blue, green and red all 255
  int alpha;    // source alpha-channel flag (only 1 counts)
  int trans;    // nonzero: transparency on
  int mmx;      // the MMX flag (only 1 counts)
};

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
