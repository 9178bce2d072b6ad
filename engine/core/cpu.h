// Processor identification (CPUID on x86; nothing elsewhere).
#pragma once
#include <cstdint>

struct CpuIdFeatures {
  bool cpuid = false;  // the identification instruction exists
  bool mmx = false, sse = false, sse2 = false, sse3 = false, amd3dnow = false, amd3dnowExt = false;
  uint32_t featureEdx = 0, featureEcx = 0, extFeatureEdx = 0;
};
CpuIdFeatures QueryCpuFeatures();
bool ProcessorHasMmx();
