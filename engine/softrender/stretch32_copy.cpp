// Stretch loops, 32-bit family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch32Pal0 = stretchk::MakeStretchTable<32, true, 0>();
constinit const StretchModeTable kStretch32Dir0 = stretchk::MakeStretchTable<32, false, 0>();
constinit const StretchModeTable kStretch32Pal1 = stretchk::MakeStretchTable<32, true, 1>();
constinit const StretchModeTable kStretch32Dir1 = stretchk::MakeStretchTable<32, false, 1>();
