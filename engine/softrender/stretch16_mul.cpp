// Stretch loops, 5:6:5 family: multiply (mode 4).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch16Pal4 = stretchk::MakeStretchTable<16, true, 4>();
constinit const StretchModeTable kStretch16Dir4 = stretchk::MakeStretchTable<16, false, 4>();
