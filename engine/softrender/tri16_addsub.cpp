// Triangle loops, 5:6:5 family: add (mode 2) and subtract (mode 3).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri16Pal2 = trik::MakeTriTable<16, true, 2>();
constinit const TriModeTable kTri16Dir2 = trik::MakeTriTable<16, false, 2>();
constinit const TriModeTable kTri16Pal3 = trik::MakeTriTable<16, true, 3>();
constinit const TriModeTable kTri16Dir3 = trik::MakeTriTable<16, false, 3>();
