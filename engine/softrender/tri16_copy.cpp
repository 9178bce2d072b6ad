// Triangle loops, 5:6:5 family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri16Pal0 = trik::MakeTriTable<16, true, 0>();
constinit const TriModeTable kTri16Dir0 = trik::MakeTriTable<16, false, 0>();
constinit const TriModeTable kTri16Pal1 = trik::MakeTriTable<16, true, 1>();
constinit const TriModeTable kTri16Dir1 = trik::MakeTriTable<16, false, 1>();
