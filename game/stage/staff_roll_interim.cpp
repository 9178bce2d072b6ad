// Interim until the frame drawing brings its own staff roll.
#include "stage/staff_roll.h"

void staff_roll_add(StaffLine* line, const char* text1, const char* text2, const char* text3) {
  line->alive = 1;
  line->x = 30.0;
  line->y = -10.0;
  line->text[0] = text1;
  line->text[1] = text2;
  line->text[2] = text3;
  line->mode = 0;
}
