// Rotate loops, 16-bit family: add (mode 2) and subtract (mode 3).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate16Pal2 = rotk::MakeRotateTable<16, true, 2>();
constinit const RotateModeTable kRotate16Dir2 = rotk::MakeRotateTable<16, false, 2>();
constinit const RotateModeTable kRotate16Pal3 = rotk::MakeRotateTable<16, true, 3>();
constinit const RotateModeTable kRotate16Dir3 = rotk::MakeRotateTable<16, false, 3>();
