// Blit loops, 5:6:5 family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit16Pal0 = blitk::MakeModeTable<16, true, 0>();
constinit const BlitModeTable kBlit16Dir0 = blitk::MakeModeTable<16, false, 0>();
constinit const BlitModeTable kBlit16Pal1 = blitk::MakeModeTable<16, true, 1>();
constinit const BlitModeTable kBlit16Dir1 = blitk::MakeModeTable<16, false, 1>();
