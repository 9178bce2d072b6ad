// Blit loops, 32-bit family: invert blend (mode 10) and multiply blend (mode 11).
#include "softrender/blit_loops.h"

constinit const BlitModeTable kBlit32Pal10 = blitk::MakeModeTable<32, true, 10>();
constinit const BlitModeTable kBlit32Dir10 = blitk::MakeModeTable<32, false, 10>();
constinit const BlitModeTable kBlit32Pal11 = blitk::MakeModeTable<32, true, 11>();
constinit const BlitModeTable kBlit32Dir11 = blitk::MakeModeTable<32, false, 11>();
