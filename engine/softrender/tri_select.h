// The triangle rasteriser's per-call geometry and values, and the choice of its loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "softrender/flat_rules.h"
#include "softrender/loop_table.h"

// One side of the scan: a segment's x (18 fractional bits, stepped modulo 2^32), its
// slope per row and the rows left; a second segment may follow.
struct TriSide {
  uint32_t x;
  int32_t slope;
  int32_t rows;
  bool hasSecond;
  uint32_t x2;
  int32_t slope2;
  int32_t rows2;
};

// The scan of one triangle, clipped to the clip rectangle inside the view.
struct TriScan {
  TriSide left, right;
  int32_t y;      // first row
  int32_t yMid;   // the row the left side's second segment starts on
  int32_t clip[4];
  uint8_t* dst;   // destination pixels (row 0, column 0)
  ptrdiff_t dstPitch;
};

// Textured loops: the pixel values, the scan and the texel stepping.
struct TriCtx : PixelCtx {
  TriScan scan;
  uint32_t u0, v0;        // texel position of the reference vertex, 18 fractional bits
  int32_t xr0, yr0;       // its pixel
  uint32_t ux, uy, vx, vy;
  uint32_t uLimit, vLimit;  // W and H, 18 fractional bits
  const uint8_t* src;
  ptrdiff_t srcPitch;
  const uint8_t* blend;   // blend image pixels or null
  ptrdiff_t blendPitch;
};
using TriModeTable = LoopModeTable<TriCtx>;
using TriLoopFn = TriModeTable::Fn;

// Flat loops: the scan and the colour.
struct FlatTriCtx {
  TriScan scan;
  flatrule::FlatPixelCtx px;
};
using FlatTriLoopFn = void (*)(const FlatTriCtx&);

TriLoopFn SelectTriangleLoop(const LoopKey& key);
int GetTriangleModeLoops(int format, int palette, int mode, TriLoopFn* out, int max);
// Flat loops: destination format, mode and parameter; null when nothing is drawn.
FlatTriLoopFn SelectFlatTriangleLoop(int format, int mode, int param);
int GetFlatTriangleLoops(int format, FlatTriLoopFn* out, int max);

extern const TriModeTable kTri32Pal0, kTri32Pal1, kTri32Pal2, kTri32Pal3, kTri32Pal4, kTri32Pal10, kTri32Pal11;
extern const TriModeTable kTri32Dir0, kTri32Dir1, kTri32Dir2, kTri32Dir3, kTri32Dir4, kTri32Dir10, kTri32Dir11;
extern const TriModeTable kTri16Pal0, kTri16Pal1, kTri16Pal2, kTri16Pal3, kTri16Pal4, kTri16Pal10, kTri16Pal11;
extern const TriModeTable kTri16Dir0, kTri16Dir1, kTri16Dir2, kTri16Dir3, kTri16Dir4, kTri16Dir10, kTri16Dir11;
