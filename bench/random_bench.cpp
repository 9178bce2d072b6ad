// RandomUpTo against the standard library's Mersenne Twister with a uniform
// distribution, drawing the same ranges.
#include <benchmark/benchmark.h>

#include <random>

#include "core/random.h"

static void BM_RandomUpTo(benchmark::State& state) {
  SeedRandom(33557799);
  const int max = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(RandomUpTo(max));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUpTo)->Arg(1)->Arg(359)->Arg(0x7FFFFFFE);

static void BM_StdMt19937Uniform(benchmark::State& state) {
  std::mt19937 gen(33557799u);
  std::uniform_int_distribution<int> dist(0, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(dist(gen));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMt19937Uniform)->Arg(1)->Arg(359)->Arg(0x7FFFFFFE);
