// The picture of one frame: play field, side panel with its texts, boss bar,
// pause menu, music caption, staff roll, the full-screen overlays, the fade
// and the notices. Drawing moves the caption and the staff lines.
#pragma once
#include "game_state.h"

bool draw_frame();
void L2_draw_skn();
void L2_draw_oth();
void act_draw_mn(ObjRecord* r);
// Starts staff line `line` (0 to 29) at (30, -10); false for another line number.
bool staff_roll_add(int line, const char* text1, const char* text2, const char* text3);
void staff_roll_draw(StaffLine* line);
