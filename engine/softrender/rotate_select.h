// The rotated blit's walk state, its row tables and the choice of its inner loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/loop_table.h"

// Where a loop starts and how it steps. Positions are 18-bit fixed point; they and
// their steps are kept unsigned so that every addition wraps modulo 2^32.
struct RotateBlitWalk {
  uint8_t* dst;          // the clipped box's top-left pixel
  uint8_t* dstRowStart;
  int32_t dstPitch;
  int32_t dstSkip;       // dstPitch - cols x destination bytes per pixel
  uint32_t u, v;         // source position of the pixel at dst
  uint32_t uStart, vStart;
  uint32_t uStepX, vStepX;
  uint32_t uStepRow, vStepRow;  // after a row's last step, to the next row's first pixel
  int32_t cols;
  int32_t colsLeft;
  int32_t rowsLeft;
  uint32_t uLimit, vLimit;  // w and h x 2^18: a texel exists below both, compared unsigned
  uint32_t transValue;
  const uint8_t* srcPalette;
  int32_t param;
  const uint32_t* paramRow;
  const int32_t* deltaRow;
  const uint32_t* brightRowR;
  const uint32_t* brightRowG;
  const uint32_t* brightRowB;
};

// Values handed to the selected loop: the pixel values, the walk and the rows of
// this call's source and blend image.
struct RotateCtx : PixelCtx {
  RotateBlitWalk walk;
  const uint8_t* const* srcRows;    // h entries
  const uint8_t* const* blendRows;  // h entries, or null without a blend image
  // Unturned walks of an alpha source whose alpha 0 draws nothing: per source row,
  // the first column with alpha above 0 and the column after the last (both 0 for
  // none), so that a span covers only them. Null otherwise.
  const int32_t* extents;
  // The source's top-left pixel and pitch for a vector gather of its texels; pitch
  // 0 when an offset could pass 2^31 (then the row table serves).
  const uint8_t* srcBase;
  int32_t gatherPitch;
};

using RotateModeTable = LoopModeTable<RotateCtx>;
using RotateLoopFn = RotateModeTable::Fn;

// The rows of the last call: as many entries as its source has rows (the tables
// grow to the tallest source drawn); the palette copy of a palette source.
const uint8_t* const* RotateBlitSrcRows();
const uint8_t* const* RotateBlitBlendRows();
extern uint8_t RotateBlitPalette[1024];

// One call's geometry: the sine and cosine terms (x 2^18), the corners of the turned
// rectangle (fixed point), the bounding box clipped to `clip` and, when that box is
// not empty, the stepping from its top-left pixel.
struct RotateGeometry {
  int32_t S, C, Sn, Cn;
  uint32_t cornerX[4], cornerY[4];  // top-left, bottom-left, bottom-right, top-right
  int box[4];                       // x1, y1, x2, y2; x2 and y2 exclusive
  uint32_t uStart, vStart, uStepX, vStepX, uStepRow, vStepRow;
};
// False (nothing drawn) for a scale of 0 or a non-finite angle or scale.
bool ComputeRotateGeometry(int w, int h, int cx, int cy, float angle, float scale, const int clip[4],
                           RotateGeometry& g);

// The columns [lo, hi) of a walk's row starting at position (u, v) whose texel
// exists; lo and hi come in as the span of the row above (empty for none). False
// when the row must test its pixels one by one: its positions wrap, or a limit
// above 2^31 lets a wrapped negative position pass.
bool RotateRowSpan(const RotateBlitWalk& w, uint32_t u, uint32_t v, int32_t& lo, int32_t& hi);
// The n texels of an unturned row from position (u, v): the source row itself when
// unscaled, else gathered into a scratch row that the next call may reuse.
const uint8_t* RotateRowTexels(const RotateCtx& c, uint32_t u, uint32_t v, int32_t n);
// The add terms of n texels (the helpers' addAlphaTerms, or addAlphaTerms16 for
// family 16, of the given form) in a scratch row of their own.
const uint8_t* RotateRowTerms(const RotateCtx& c, const uint8_t* texels, int32_t n, int fam, int form);
// The 32-bit add terms of every texel of the walk's source region, for a walk that
// enlarges: made once per draw, rows 4 x (uLimit >> 18) bytes apart.
const uint8_t* RotateRegionTerms(const RotateCtx& c, int form);
// Adds the n terms a walk's span reads from the region's terms, from position (u, v)
// stepping (du, dv), to the 32-bit pixels from dp.
void RotateTermSpan(const RotateCtx& c, const uint8_t* terms, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                    uint8_t* dp, int32_t n);
// Narrows the span [lo, hi) of an unturned row starting at (u, v) to the columns
// whose texel lies within its source row's extent; false when none does.
bool TrimRotateSpan(const RotateBlitWalk& w, const int32_t* extents, uint32_t u, uint32_t v, int32_t& lo,
                    int32_t& hi);

// The loop for the modifiers, or null when the call draws nothing.
RotateLoopFn SelectRotateLoop(const LoopKey& key);
// The distinct loops of one mode table (format 0 or 1); returns their number,
// writing at most max of them.
int GetRotateModeLoops(int format, int palette, int mode, RotateLoopFn* out, int max);

// Tables, defined over several units.
extern const RotateModeTable kRotate32Pal0, kRotate32Pal1, kRotate32Pal2, kRotate32Pal3, kRotate32Pal4,
    kRotate32Pal10, kRotate32Pal11;
extern const RotateModeTable kRotate32Dir0, kRotate32Dir1, kRotate32Dir2, kRotate32Dir3, kRotate32Dir4,
    kRotate32Dir10, kRotate32Dir11;
extern const RotateModeTable kRotate16Pal0, kRotate16Pal1, kRotate16Pal2, kRotate16Pal3, kRotate16Pal4,
    kRotate16Pal10, kRotate16Pal11;
extern const RotateModeTable kRotate16Dir0, kRotate16Dir1, kRotate16Dir2, kRotate16Dir3, kRotate16Dir4,
    kRotate16Dir10, kRotate16Dir11;
