// The engine's one global Mersenne Twister (MT19937, 1998 seeding).
#pragma once
#include <cstdint>

void SeedMersenneTwister(uint32_t seed);
int SeedRandom(int seed);
uint32_t NextRandom32();
// 0..max inclusive: the high 32 bits of r x (max + 1).
int RandomUpTo(int max);

// The processor's MMX flag as taken at the last seeding (the two-word path gives
// the same results; kept for the start-up report).
bool RandomUsedMmx();
// Test switch: forces the MMX flag taken at seeding (-1 = ask the processor).
void SetRandomMmxOverride(int flag);
