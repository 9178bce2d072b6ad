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

struct CpuIdRegs {
  uint32_t eax, ebx, ecx, edx;
};
// One CPUID leaf; false when there is no instruction or the leaf is beyond the
// processor's maximum for its range.
using CpuIdSource = bool (*)(uint32_t leaf, CpuIdRegs* out);
bool CpuId(uint32_t leaf, CpuIdRegs* out);
// The time-stamp counter (0 where there is none).
using TscSource = uint64_t (*)();
uint64_t ReadTimeStampCounter();
