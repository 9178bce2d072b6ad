// Test controls of the sound module.
#pragma once

// 1: start-up starts no sound thread, as on a machine with one processor.
void SetSoundThreadDisabled(int flag);
// 1 while a sound thread runs.
int HasSoundThread();
