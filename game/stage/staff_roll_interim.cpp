// Interim until the frame drawing brings its own staff roll: a weak definition,
// so the frame drawing's takes its place once it is linked.
#include "game_state.h"
#include "stage/staff_roll.h"

__attribute__((weak)) bool staff_roll_add(int line, const char* text1, const char* text2, const char* text3) {
  if (line < 0 || line >= kStaffLineCount) return false;
  StaffLine& l = G().staff[line];
  l.alive = 1;
  l.x = 30.0;
  l.y = -10.0;
  l.text[0] = text1 ? text1 : "";
  l.text[1] = text2 ? text2 : "";
  l.text[2] = text3 ? text3 : "";
  l.mode = 0;
  return true;
}
