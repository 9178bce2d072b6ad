#include "core/random.h"

#include "core/cpu.h"
#include "zarvo.h"

namespace {

constexpr int N = 624;
constexpr int M = 397;

uint32_t g_mt[N + 1];  // one spare word, as the state advance uses
uint32_t g_out[N];
int g_index = N;
bool g_seeded = false;
bool g_mmx = false;
int g_mmxOverride = -1;

inline uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

inline uint32_t Twist(int i) {
  uint32_t y = (g_mt[i] & 0x80000000u) | (g_mt[(i + 1) % N] & 0x7FFFFFFFu);
  return g_mt[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
}

// The recurrence in place, in index order; the processor's two-word path gives the
// same words, so one loop serves both.
void GenerateBlock() {
  for (int i = 0; i < N; i++) g_mt[i] = Twist(i);
  for (int i = 0; i < N; i++) g_out[i] = Temper(g_mt[i]);
  g_index = 0;
}

}  // namespace

void SeedMersenneTwister(uint32_t seed) {
  uint32_t s = seed;
  for (int i = 0; i < N; i++) {
    g_mt[i] = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    g_mt[i] |= s >> 16;
    s = 69069u * s + 1u;
  }
  g_seeded = true;
  g_mmx = g_mmxOverride >= 0 ? g_mmxOverride != 0 : ProcessorHasMmx();
  GenerateBlock();
}

int SeedRandom(int seed) {
  SeedMersenneTwister(static_cast<uint32_t>(seed));
  return 0;
}

uint32_t NextRandom32() {
  if (g_index >= N) {
    if (!g_seeded) SeedMersenneTwister(4357u);
    GenerateBlock();
  }
  return g_out[g_index++];
}

int RandomUpTo(int max) {
  uint32_t r = NextRandom32();
  int64_t p = static_cast<int64_t>(r) * static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(max) + 1u));
  return static_cast<int>(p >> 32);
}

bool RandomUsedMmx() { return g_mmx; }
void SetRandomMmxOverride(int flag) { g_mmxOverride = flag; }
