// Adding a staff-roll line; the frame drawing moves and draws it.
#pragma once
#include "game_state.h"

// The line comes alive at (30, -10) in mode 0 with the three texts.
void staff_roll_add(StaffLine* line, const char* text1, const char* text2, const char* text3);
