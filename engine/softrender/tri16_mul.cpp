// Triangle loops, 5:6:5 family: multiply (mode 4).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri16Pal4 = trik::MakeTriTable<16, true, 4>();
constinit const TriModeTable kTri16Dir4 = trik::MakeTriTable<16, false, 4>();
