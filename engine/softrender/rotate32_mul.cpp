// Rotate loops, 32-bit family: multiply (mode 4).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate32Pal4 = rotk::MakeRotateTable<32, true, 4>();
constinit const RotateModeTable kRotate32Dir4 = rotk::MakeRotateTable<32, false, 4>();
