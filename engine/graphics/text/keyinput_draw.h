// Drawing a key-input field with the default font: its text from the display
// offset, the selection on its background colour, and the cursor.
#pragma once
#include "core/charinput.h"

constexpr int kKeyInputCursorWidth = 2;

// Colours are 0xRRGGBB. 0, or -1 without a default font or on a failed draw.
int DrawKeyInputField(int x, int y, const KeyInputRecord* record, const KeyInputColors* colors, int cursorVisible);
