// Pad 1 with its keyboard keys turned into the game's five buttons and four
// directions, with held, pressed and released bits.
#pragma once
#include <cstdint>

struct InputState {
  int32_t button_number[5];  // attack, slow, bomb, pause, fifth: pad buttons 1 to 8
  uint8_t raw_buttons;       // bit k: pad button k + 1
  uint8_t raw_dirs;          // bit 0 up, 1 right, 2 down, 3 left
  uint8_t held, held_dirs;
  uint8_t prev, prev_dirs;
  uint8_t pressed, pressed_dirs;
  uint8_t released, released_dirs;
};

enum GameButton : uint8_t {
  BTN_ATTACK = 1,
  BTN_SLOW = 2,
  BTN_BOMB = 4,
  BTN_PAUSE = 8,
  BTN_FIFTH = 16,
};
enum GameDir : uint8_t { DIR_UP = 1, DIR_RIGHT = 2, DIR_DOWN = 4, DIR_LEFT = 8 };

bool read_pad(InputState* s);
bool map_buttons(InputState* s);
