// INTERIM: sound start-up and end with their final names and signatures; the
// sound module replaces them. Until then there is no sound device.
#pragma once

int InitSoundSystem();  // -1: no sound
int TermSoundSystem();  // 0
int StopCurrentMusic();  // 0
