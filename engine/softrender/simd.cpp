#include "softrender/simd.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "softrender/simd_hooks.h"

int MemImgSimdLevel = -1;

namespace {

const SimdRowOps* rowsInUse = nullptr;

int Capped(int level) {
  const int top = ProcessorSimdLevel();
  if (level < kSimdScalar) level = kSimdScalar;
  return level > top ? top : level;
}

void Apply(int level) {
  MemImgSimdLevel = Capped(level);
  rowsInUse = MemImgSimdLevel == kSimdAvx2   ? kSimdRowsAvx2
              : MemImgSimdLevel == kSimdSse2 ? kSimdRowsSse2
                                             : nullptr;
}

void ChooseFromEnvironment() {
  int level = ProcessorSimdLevel();
  if (const char* env = std::getenv("ZARVO_SIMD"); env && *env) {
    const int asked = ParseSimdLevel(env);
    if (asked < 0) WriteLogF("ZARVO_SIMD=%s は使えないので既定の SIMD を使います", env);
    else level = asked;
  }
  Apply(level);
}

}  // namespace

int ProcessorSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
  static const int level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && kSimdRowsAvx2) return int(kSimdAvx2);
    if (__builtin_cpu_supports("sse2") && kSimdRowsSse2) return int(kSimdSse2);
    return int(kSimdScalar);
  }();
  return level;
#else
  return kSimdScalar;
#endif
}

int ParseSimdLevel(const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "scalar") == 0) return kSimdScalar;
  if (std::strcmp(name, "sse2") == 0) return kSimdSse2;
  if (std::strcmp(name, "avx2") == 0) return kSimdAvx2;
  return -1;
}

const char* SimdLevelName(int level) {
  return level == kSimdAvx2 ? "avx2" : level == kSimdSse2 ? "sse2" : "scalar";
}

const SimdRowOps* MemImgSimdRows() {
  if (MemImgSimdLevel < 0) ChooseFromEnvironment();
  return rowsInUse;
}

int SetMemImgSimdLevel(int level) {
  if (level < 0) {
    MemImgSimdLevel = -1;
    rowsInUse = nullptr;
    return -1;
  }
  Apply(level);
  return MemImgSimdLevel;
}
