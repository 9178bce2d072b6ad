// Rotate loops, 32-bit family: inverted blend (mode 10) and multiply blend (mode 11).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate32Pal10 = rotk::MakeRotateTable<32, true, 10>();
constinit const RotateModeTable kRotate32Dir10 = rotk::MakeRotateTable<32, false, 10>();
constinit const RotateModeTable kRotate32Pal11 = rotk::MakeRotateTable<32, true, 11>();
constinit const RotateModeTable kRotate32Dir11 = rotk::MakeRotateTable<32, false, 11>();
