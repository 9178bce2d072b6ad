// Stretch loops, 32-bit family: inverted source (mode 10) and multiply blend (mode 11).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch32Pal10 = stretchk::MakeStretchTable<32, true, 10>();
constinit const StretchModeTable kStretch32Dir10 = stretchk::MakeStretchTable<32, false, 10>();
constinit const StretchModeTable kStretch32Pal11 = stretchk::MakeStretchTable<32, true, 11>();
constinit const StretchModeTable kStretch32Dir11 = stretchk::MakeStretchTable<32, false, 11>();
