// Rotate loops, 32-bit family: add (mode 2) and subtract (mode 3).
#include "softrender/rotate_loops.h"

constinit const RotateModeTable kRotate32Pal2 = rotk::MakeRotateTable<32, true, 2>();
constinit const RotateModeTable kRotate32Dir2 = rotk::MakeRotateTable<32, false, 2>();
constinit const RotateModeTable kRotate32Pal3 = rotk::MakeRotateTable<32, true, 3>();
constinit const RotateModeTable kRotate32Dir3 = rotk::MakeRotateTable<32, false, 3>();
