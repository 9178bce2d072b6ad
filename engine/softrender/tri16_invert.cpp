// Triangle loops, 5:6:5 family: inverted source (mode 10) and multiply blend (mode 11).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri16Pal10 = trik::MakeTriTable<16, true, 10>();
constinit const TriModeTable kTri16Dir10 = trik::MakeTriTable<16, false, 10>();
constinit const TriModeTable kTri16Pal11 = trik::MakeTriTable<16, true, 11>();
constinit const TriModeTable kTri16Dir11 = trik::MakeTriTable<16, false, 11>();
