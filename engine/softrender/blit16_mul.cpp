// Blit loops, 5:6:5 family: multiply (mode 4).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit16Pal4 = blitk::MakeModeTable<16, true, 4>();
constinit const BlitModeTable kBlit16Dir4 = blitk::MakeModeTable<16, false, 4>();
