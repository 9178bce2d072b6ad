// Stretch loops, 32-bit family: add (mode 2) and subtract (mode 3).
#include "softrender/stretch_loops.h"

constinit const StretchModeTable kStretch32Pal2 = stretchk::MakeStretchTable<32, true, 2>();
constinit const StretchModeTable kStretch32Dir2 = stretchk::MakeStretchTable<32, false, 2>();
constinit const StretchModeTable kStretch32Pal3 = stretchk::MakeStretchTable<32, true, 3>();
constinit const StretchModeTable kStretch32Dir3 = stretchk::MakeStretchTable<32, false, 3>();
