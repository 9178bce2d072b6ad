// A slow model of BlitMemImg, StretchBlitMemImg, RasterizeMemImgTriangle and
// RotateBlitMemImg written straight from the pixel rules: one pixel and one channel
// at a time in 64-bit arithmetic, computing every product, ramp weight and packed
// result itself (it reads none of the renderer's tables). The stretched and rotated
// geometries come from the closed forms of their stepping.
#pragma once
#include <cstdint>
#include <vector>

#include "softrender/softrender.h"

struct RefDrawState {
  int clip[4];
  int mode;
  int param;
  uint32_t bright;
  int rampBorder;  // the blend ramp as BuildMemImgBlendRamp(border, range) makes it
  int rampRange;
  int mmx;
};

// Draws like BlitMemImg into `buffer`, a copy of the destination body's whole pixel
// buffer (dst->pixels sits at dstOffset in it).
void ReferenceBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src, int x,
                   int y, int trans, const MEMIMG* blend, const RefDrawState& st);

// Draws like StretchBlitMemImg into `buffer`, as ReferenceBlit does; true when the
// stretching loops (not the hand-over to the blit) visit a pixel.
bool ReferenceStretchBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                          const int rect[4], int trans, const MEMIMG* blend, const RefDrawState& st);

// Flat colours: one pixel at a time, channel by channel, in 64-bit arithmetic.
// `colour` is as the caller passes it; the tint is the shift of rectangles and lines
// (productTint false) or the product of flat triangles.
struct RefFlat {
  int fam;     // 16 or 32
  int mode;    // the mode that runs, or -1 when nothing is drawn
  int p;
  uint32_t c;  // after the bright colour
};
RefFlat MakeRefFlat(int format, uint32_t colour, const RefDrawState& st, bool productTint);
uint32_t RefFlatPixel(const RefFlat& f, uint32_t d);

// Draws like PaintMemImgRect into `buffer` (see ReferenceBlit).
void ReferencePaintRect(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const int* rect,
                        uint32_t colour, const RefDrawState& st);
// Draws like PlotMemImgLine; returns the number of pixels plotted (-1 when the walk
// would leave the view) and whether x is the major axis.
int ReferencePlotLine(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, int x1, int y1, int x2,
                      int y2, uint32_t colour, const RefDrawState& st, bool* xMajor = nullptr);

// Draws like RasterizeMemImgTriangle (src null: the flat colour), row by row and
// pixel by pixel from the closed forms of the edges and the texel position; true
// when a loop reached a pixel of a span.
bool ReferenceTriangle(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                       const MemImgVertex v[3], int trans, const MEMIMG* blend, uint32_t flatColour,
                       const RefDrawState& st);

// Draws like RotateBlitMemImg: the set-up again from its formulas, each pixel's
// texel in closed form (start + row x row step + column x column step, modulo
// 2^32); the mirrored path as a quad of two ReferenceTriangle calls. True when a
// loop reached a pixel whose texel exists, or a triangle reached a pixel.
bool ReferenceRotateBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                         int cx, int cy, float angle, float scale, int trans, int turn, const MEMIMG* blend,
                         const RefDrawState& st);
