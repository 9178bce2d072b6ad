// Blit loops, 32-bit family: multiply (mode 4).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit32Pal4 = blitk::MakeModeTable<32, true, 4>();
constinit const BlitModeTable kBlit32Dir4 = blitk::MakeModeTable<32, false, 4>();
