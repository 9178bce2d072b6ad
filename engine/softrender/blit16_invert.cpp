// Blit loops, 5:6:5 family: invert blend (mode 10) and multiply blend (mode 11).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit16Pal10 = blitk::MakeModeTable<16, true, 10>();
constinit const BlitModeTable kBlit16Dir10 = blitk::MakeModeTable<16, false, 10>();
constinit const BlitModeTable kBlit16Pal11 = blitk::MakeModeTable<16, true, 11>();
constinit const BlitModeTable kBlit16Dir11 = blitk::MakeModeTable<16, false, 11>();
