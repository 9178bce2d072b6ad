// Rotate loops, 16-bit family: multiply (mode 4).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate16Pal4 = rotk::MakeRotateTable<16, true, 4>();
constinit const RotateModeTable kRotate16Dir4 = rotk::MakeRotateTable<16, false, 4>();
