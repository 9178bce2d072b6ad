// Triangle loops, 32-bit family: add (mode 2) and subtract (mode 3).
#include "softrender/tri_loops.h"

constinit const TriModeTable kTri32Pal2 = trik::MakeTriTable<32, true, 2>();
constinit const TriModeTable kTri32Dir2 = trik::MakeTriTable<32, false, 2>();
constinit const TriModeTable kTri32Pal3 = trik::MakeTriTable<32, true, 3>();
constinit const TriModeTable kTri32Dir3 = trik::MakeTriTable<32, false, 3>();
