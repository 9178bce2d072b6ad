// Shared by the filter kernel sources.
#pragma once
#include <cstdint>

#include "graphics/filter/filter_params.h"

// Y x 4096 from the weights 0.299, 0.587, 0.114 x 4096, truncated.
inline int32_t Luma4096(const uint8_t* bgra) { return 1224 * bgra[2] + 2404 * bgra[1] + 466 * bgra[0]; }

inline uint8_t* FilterRow(const FilterPixels& p, int y) {
  return p.pixels + static_cast<intptr_t>(y) * p.pitch;
}

// The image holds w x h pixels (any size of 0 pixels is fine without memory).
bool FilterPixelsHold(const FilterPixels& p, int w, int h);
// Consumes one injected failure; true when the allocation must fail.
bool FilterKernelAllocFails();

void ResetGaussWeightCache();
void ResetLevelTableCache();
