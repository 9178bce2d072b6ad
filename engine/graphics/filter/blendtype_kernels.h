// Software blend-type kernels: the blend pixels laid over the source pixels.
#pragma once

#include "graphics/filter/filter_params.h"

// Source, blend and destination of one size; 0, or -1 for a bad type or image.
// Where the rules write nothing (types 14 and 15 where the source alpha and the
// weighted blend alpha are both 0; a channel selector outside 0..7) the kernels
// write zero bytes: the destination starts zeroed.
int BlendBasicPixels(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst,
                     const BlendParams& p);
int BlendRgbaMixPixels(const FilterPixels& src, const FilterPixels& blend, const FilterPixels& dst,
                       const BlendParams& p);
int RunBlendKernel(const BlendParams& p, const FilterPixels& src, const FilterPixels& blend,
                   const FilterPixels& dst);
