// Test controls of the sound module.
#pragma once
#include <cstdint>

// 1: start-up starts no sound thread, as on a machine with one processor.
void SetSoundThreadDisabled(int flag);
// 1 while a sound thread runs.
int HasSoundThread();
// Passes of RefillAllStreamSounds ended so far.
uint64_t GetStreamRefillPasses();
