// Blit loops, 32-bit family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit32Pal0 = blitk::MakeModeTable<32, true, 0>();
constinit const BlitModeTable kBlit32Dir0 = blitk::MakeModeTable<32, false, 0>();
constinit const BlitModeTable kBlit32Pal1 = blitk::MakeModeTable<32, true, 1>();
constinit const BlitModeTable kBlit32Dir1 = blitk::MakeModeTable<32, false, 1>();
