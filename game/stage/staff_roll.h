// Adding a staff-roll line; the frame drawing moves and draws it.
#pragma once

// Starts staff line `line` (0 to 29) at (30, -10) in mode 0 with the three texts;
// false for another line number.
bool staff_roll_add(int line, const char* text1, const char* text2, const char* text3);
