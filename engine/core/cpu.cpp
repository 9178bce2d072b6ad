#include "core/cpu.h"
#include "core/cpu_hooks.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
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

namespace {

bool RealCpuId(uint32_t leaf, CpuIdRegs* out) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned a, b, c, d;
  if (!__get_cpuid(leaf, &a, &b, &c, &d)) return false;
  out->eax = a;
  out->ebx = b;
  out->ecx = c;
  out->edx = d;
  return true;
#else
  (void)leaf;
  (void)out;
  return false;
#endif
}

uint64_t RealTsc() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

std::atomic<CpuIdSource> g_cpuIdSource{nullptr};
std::atomic<TscSource> g_tscSource{nullptr};

}  // namespace

bool CpuId(uint32_t leaf, CpuIdRegs* out) {
  if (!out) return false;
  *out = CpuIdRegs{0, 0, 0, 0};
  CpuIdSource src = g_cpuIdSource.load();
  return src ? src(leaf, out) : RealCpuId(leaf, out);
}

uint64_t ReadTimeStampCounter() {
  TscSource src = g_tscSource.load();
  return src ? src() : RealTsc();
}

void SetCpuIdSource(CpuIdSource source) { g_cpuIdSource.store(source); }
void SetTscSource(TscSource source) { g_tscSource.store(source); }
