// Triangle loops, 32-bit family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri32Pal0 = trik::MakeTriTable<32, true, 0>();
constinit const TriModeTable kTri32Dir0 = trik::MakeTriTable<32, false, 0>();
constinit const TriModeTable kTri32Pal1 = trik::MakeTriTable<32, true, 1>();
constinit const TriModeTable kTri32Dir1 = trik::MakeTriTable<32, false, 1>();
