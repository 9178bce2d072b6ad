// Triangle loops, 32-bit family: multiply (mode 4).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri32Pal4 = trik::MakeTriTable<32, true, 4>();
constinit const TriModeTable kTri32Dir4 = trik::MakeTriTable<32, false, 4>();
