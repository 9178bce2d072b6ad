// Stretch loops, 32-bit family: multiply (mode 4).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch32Pal4 = stretchk::MakeStretchTable<32, true, 4>();
constinit const StretchModeTable kStretch32Dir4 = stretchk::MakeStretchTable<32, false, 4>();
