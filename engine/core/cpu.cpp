#include "core/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

CpuIdFeatures QueryCpuFeatures() {
  CpuIdFeatures f;
#if defined(__i386__) || defined(__x86_64__)
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    f.cpuid = true;
    f.featureEdx = d;
    f.featureEcx = c;
    f.mmx = (d >> 23) & 1;
    f.sse = (d >> 25) & 1;
    f.sse2 = (d >> 26) & 1;
    f.sse3 = c & 1;
  }
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) {
    f.extFeatureEdx = d;
    f.amd3dnow = (d >> 31) & 1;
    f.amd3dnowExt = (d >> 30) & 1;
  }
#endif
  return f;
}

bool ProcessorHasMmx() {
  static const bool mmx = QueryCpuFeatures().mmx;
  return mmx;
}
