// Inside of the character-input module: the state that its parts share (the
// ring and start-up in charinput.cpp, the IME, the key-input fields).
#pragma once
#include <cstdint>

#include "core/charinput.h"

constexpr KeyInputColors kDefaultColors = {0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

struct CharInputState {
  uint8_t ring[CHAR_RING_SIZE];
  int readPos;
  int writePos;
  ImeState ime;
  int inOpenStatusChange;
  KeyInputRecord records[KEY_INPUT_MAX];
  uint32_t checkCounter;
  int blinkStart;
  int blinkVisible;
  int blinkPeriod;
  KeyInputColors colors;
};

extern CharInputState g_ci;
extern Handle g_active;

bool IsLead(uint8_t b);
// Queues text without splitting a double-byte character; line breaks (and any
// other single-byte control code when dropControls is set) are left out.
void QueueText(const char* text, int size, bool dropControls);
void FreeCandidates();
// Cancels the composition, closes and reopens the IME and sets the
// composition back: the IME picks up the window again after activation.
void RefreshIme();
void FreeKeyInputRecord(KeyInputRecord* r);
