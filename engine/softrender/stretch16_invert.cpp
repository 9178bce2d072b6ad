// Stretch loops, 5:6:5 family: inverted source (mode 10) and multiply blend (mode 11).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch16Pal10 = stretchk::MakeStretchTable<16, true, 10>();
constinit const StretchModeTable kStretch16Dir10 = stretchk::MakeStretchTable<16, false, 10>();
constinit const StretchModeTable kStretch16Pal11 = stretchk::MakeStretchTable<16, true, 11>();
constinit const StretchModeTable kStretch16Dir11 = stretchk::MakeStretchTable<16, false, 11>();
