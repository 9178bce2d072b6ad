// Stretch loops, 5:6:5 family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch16Pal0 = stretchk::MakeStretchTable<16, true, 0>();
constinit const StretchModeTable kStretch16Dir0 = stretchk::MakeStretchTable<16, false, 0>();
constinit const StretchModeTable kStretch16Pal1 = stretchk::MakeStretchTable<16, true, 1>();
constinit const StretchModeTable kStretch16Dir1 = stretchk::MakeStretchTable<16, false, 1>();
