// Blit loops, 5:6:5 family: add (mode 2) and subtract (mode 3).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit16Pal2 = blitk::MakeModeTable<16, true, 2>();
constinit const BlitModeTable kBlit16Dir2 = blitk::MakeModeTable<16, false, 2>();
constinit const BlitModeTable kBlit16Pal3 = blitk::MakeModeTable<16, true, 3>();
constinit const BlitModeTable kBlit16Dir3 = blitk::MakeModeTable<16, false, 3>();
