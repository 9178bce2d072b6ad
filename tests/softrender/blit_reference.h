// A slow model of BlitMemImg and StretchBlitMemImg written straight from the pixel
// rules: one pixel and one channel at a time in 64-bit arithmetic, computing every
// product, ramp weight and packed result itself (it reads none of the renderer's
// tables). The stretched geometry comes from the closed form of its stepping.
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
