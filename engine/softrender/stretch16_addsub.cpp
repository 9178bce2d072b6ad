// Stretch loops, 5:6:5 family: add (mode 2) and subtract (mode 3).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch16Pal2 = stretchk::MakeStretchTable<16, true, 2>();
constinit const StretchModeTable kStretch16Dir2 = stretchk::MakeStretchTable<16, false, 2>();
constinit const StretchModeTable kStretch16Pal3 = stretchk::MakeStretchTable<16, true, 3>();
constinit const StretchModeTable kStretch16Dir3 = stretchk::MakeStretchTable<16, false, 3>();
