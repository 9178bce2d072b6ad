#include "input_map.h"

#include "zarvo.h"

bool read_pad(InputState* s) {
  const uint32_t pad = static_cast<uint32_t>(GetPadState(1 | PAD_WITH_KEYBOARD));
  uint8_t dirs = 0;
  if (pad & PAD_UP) dirs |= DIR_UP;
  if (pad & PAD_RIGHT) dirs |= DIR_RIGHT;
  if (pad & PAD_DOWN) dirs |= DIR_DOWN;
  if (pad & PAD_LEFT) dirs |= DIR_LEFT;
  s->raw_dirs = dirs;
  s->raw_buttons = static_cast<uint8_t>((pad >> 4) & 0xFF);
  return true;
}

bool map_buttons(InputState* s) {
  s->prev = s->held;
  s->prev_dirs = s->held_dirs;
  uint8_t held = 0;
  for (int b = 0; b < 5; ++b) {
    const int n = s->button_number[b];
    if (n >= 1 && n <= 8 && (s->raw_buttons >> (n - 1) & 1)) held |= static_cast<uint8_t>(1 << b);
  }
  s->held = held;
  s->held_dirs = s->raw_dirs;
  s->pressed = static_cast<uint8_t>(s->held & ~s->prev);
  s->released = static_cast<uint8_t>(s->prev & ~s->held);
  s->pressed_dirs = static_cast<uint8_t>(s->held_dirs & ~s->prev_dirs);
  s->released_dirs = static_cast<uint8_t>(s->prev_dirs & ~s->held_dirs);
  return true;
}
