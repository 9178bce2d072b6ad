// The SIMD level as a benchmark argument: each kernel benchmark runs at every
// level beside its peers in one run, and the context names the processor.
#pragma once
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "softrender/simd_hooks.h"

// Forces the level for one benchmark; false (the benchmark skips) where the
// processor lacks it.
inline bool BenchSimdLevel(benchmark::State& state, int level) {
  if (SetMemImgSimdLevel(level) == level) return true;
  state.SkipWithError((std::string("this processor has no ") + SimdLevelName(level) + " level").c_str());
  return false;
}

inline std::string ProcessorModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "unknown";
}

// Adds the processor model and the highest SIMD level to the benchmark context.
inline const bool kSimdContext = [] {
  benchmark::AddCustomContext("processor", ProcessorModel());
  benchmark::AddCustomContext("simd levels", std::string("scalar..") + SimdLevelName(ProcessorSimdLevel()));
  return true;
}();
