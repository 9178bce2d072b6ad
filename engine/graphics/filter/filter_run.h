// The steps of the filter runner that need no graph: argument checks, clipping,
// reading and decoding the type's arguments, and the pass plan.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "graphics/filter/filter_params.h"

// The filters' pixel-shader handles, -1 until a filter loads its shader; the
// hardware start sets every entry to -1.
constexpr int kFilterShaderHandles = 313;
extern int32_t FilterShaderHandles[kFilterShaderHandles];

// Filter mode and blend mode of the runner.
constexpr int kFilterRunFilter = 0;
constexpr int kFilterRunBlend = 1;

// -1 for a mode other than 0 or 1, a type outside its mode's range (0..9 filters,
// 0..16 blend types) or an empty source rectangle; else 0. Handles are checked
// by the runner.
int CheckFilterRunArgs(int mode, int type, int srcX1, int srcY1, int srcX2, int srcY2);

// The rectangle of one call: source (right and bottom exclusive), blend
// position and destination position.
struct FilterRunRect {
  int32_t srcX1, srcY1, srcX2, srcY2;
  int32_t blendPosX, blendPosY;
  int32_t destX, destY;
};

// Clips r in the runner's order against a srcW x srcH source and a destW x destH
// destination. downScaleFactor is 2, 4 or 8 for the down-scale filter (whose
// result must fit), else 0. Returns 1 with r clipped, or 0 when nothing remains
// (also a down-scale result under one pixel); r is then unspecified.
int ClipFilterRunRect(FilterRunRect* r, int srcW, int srcH, int destW, int destH, int downScaleFactor);

// Reads the type's integer arguments from the list in their order (the bright
// clip's fill colour and alpha only when its fill flag is not 0; blend type 1
// its four selectors) into out; returns how many were read (at most 8).
int ReadFilterArgs(int mode, int type, va_list* args, int32_t out[8]);

// A colour value in the screen's format split into 0..255 channels.
using FilterColorUnpack = void (*)(uint32_t color, int* r, int* g, int* b);

// Decodes a filter's arguments as ReadFilterArgs gave them; the gradient map
// gets its reverse flag only (its gradient image is the runner's). -1 for a type
// outside 0..9 or too few arguments.
int DecodeFilterArgs(int type, const int32_t* args, int count, FilterColorUnpack unpack, FilterParams* out);

// Passes and whether the result needs a copy: the type's pass count (HSB: one
// when it sets the hue; blend types one), one without programmable shaders;
// needsCopy when the type reads its neighbours (Gauss), the positions differ or
// a pass may not read the graph it draws into.
void PlanFilterPasses(int mode, const FilterParams& params, const FilterRunRect& r, int inPlaceOk, int shadersOn,
                      int* passes, int* needsCopy);
