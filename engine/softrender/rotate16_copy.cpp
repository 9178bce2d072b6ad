// Rotate loops, 16-bit family: copy (mode 0) and alpha blend (mode 1).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate16Pal0 = rotk::MakeRotateTable<16, true, 0>();
constinit const RotateModeTable kRotate16Dir0 = rotk::MakeRotateTable<16, false, 0>();
constinit const RotateModeTable kRotate16Pal1 = rotk::MakeRotateTable<16, true, 1>();
constinit const RotateModeTable kRotate16Dir1 = rotk::MakeRotateTable<16, false, 1>();
