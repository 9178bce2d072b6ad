// Blit loops, 32-bit family: add (mode 2) and subtract (mode 3).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit32Pal2 = blitk::MakeModeTable<32, true, 2>();
constinit const BlitModeTable kBlit32Dir2 = blitk::MakeModeTable<32, false, 2>();
constinit const BlitModeTable kBlit32Pal3 = blitk::MakeModeTable<32, true, 3>();
constinit const BlitModeTable kBlit32Dir3 = blitk::MakeModeTable<32, false, 3>();
