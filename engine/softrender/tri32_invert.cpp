// Triangle loops, 32-bit family: inverted source (mode 10) and multiply blend (mode 11).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri32Pal10 = trik::MakeTriTable<32, true, 10>();
constinit const TriModeTable kTri32Dir10 = trik::MakeTriTable<32, false, 10>();
constinit const TriModeTable kTri32Pal11 = trik::MakeTriTable<32, true, 11>();
constinit const TriModeTable kTri32Dir11 = trik::MakeTriTable<32, false, 11>();
