// Rotate loops, 32-bit family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate32Pal0 = rotk::MakeRotateTable<32, true, 0>();
constinit const RotateModeTable kRotate32Dir0 = rotk::MakeRotateTable<32, false, 0>();
constinit const RotateModeTable kRotate32Pal1 = rotk::MakeRotateTable<32, true, 1>();
constinit const RotateModeTable kRotate32Dir1 = rotk::MakeRotateTable<32, false, 1>();
