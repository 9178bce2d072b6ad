// Rotate loops, 16-bit family: inverted blend (mode 10) and multiply blend (mode 11).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate16Pal10 = rotk::MakeRotateTable<16, true, 10>();
constinit const RotateModeTable kRotate16Dir10 = rotk::MakeRotateTable<16, false, 10>();
constinit const RotateModeTable kRotate16Pal11 = rotk::MakeRotateTable<16, true, 11>();
constinit const RotateModeTable kRotate16Dir11 = rotk::MakeRotateTable<16, false, 11>();
