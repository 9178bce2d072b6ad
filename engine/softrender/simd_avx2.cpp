// Row helpers on AVX2: eight pixels per register. Every function of this unit
// carries the avx2 target; it runs only where the processor reports AVX2. The
// headers come first so that no shared inline function takes the target.
#include <cstdint>

#include "softrender/simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#define ZARVO_AVX2 [[gnu::always_inline, gnu::target("avx2")]]

namespace {

struct V256 {
  using R = __m256i;
  static constexpr int N = 8;
  ZARVO_AVX2 static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
  ZARVO_AVX2 static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
  // The first r pixels (1..8), the other lanes 0 and never touched; and their store.
  ZARVO_AVX2 static R TailMask(int r) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(r), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  ZARVO_AVX2 static R LoadTail(const uint8_t* p, int r) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), TailMask(r));
  }
  ZARVO_AVX2 static void StoreTail(uint8_t* p, R v, int r) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), TailMask(r), v);
  }
  ZARVO_AVX2 static R Zero() { return _mm256_setzero_si256(); }
  ZARVO_AVX2 static R Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  ZARVO_AVX2 static R Set16(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  ZARVO_AVX2 static R And(R a, R b) { return _mm256_and_si256(a, b); }
  ZARVO_AVX2 static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
  ZARVO_AVX2 static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  ZARVO_AVX2 static R Xor(R a, R b) { return _mm256_xor_si256(a, b); }
  ZARVO_AVX2 static R Add32(R a, R b) { return _mm256_add_epi32(a, b); }
  ZARVO_AVX2 static R Sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
  ZARVO_AVX2 static R Srl32(R a, int k) { return _mm256_srli_epi32(a, k); }
  ZARVO_AVX2 static R CmpEq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
  // Unpack and pack work within each 128-bit half; the pair of them keeps the order.
  ZARVO_AVX2 static R Lo16(R a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  ZARVO_AVX2 static R Hi16(R a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
  ZARVO_AVX2 static R Pack16(R lo, R hi) { return _mm256_packus_epi16(lo, hi); }
  ZARVO_AVX2 static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
  ZARVO_AVX2 static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
  ZARVO_AVX2 static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
  ZARVO_AVX2 static R MulHiU16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  ZARVO_AVX2 static R MulHi16(R a, R b) { return _mm256_mulhi_epi16(a, b); }
  ZARVO_AVX2 static R Srl16(R a, int k) { return _mm256_srli_epi16(a, k); }
  ZARVO_AVX2 static R CmpGt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
  ZARVO_AVX2 static R CmpEq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
  ZARVO_AVX2 static R Sll16(R a, int k) { return _mm256_slli_epi16(a, k); }
  ZARVO_AVX2 static R Srai16(R a, int k) { return _mm256_srai_epi16(a, k); }
  ZARVO_AVX2 static R Sll32(R a, int k) { return _mm256_slli_epi32(a, k); }
  ZARVO_AVX2 static R Srai32(R a, int k) { return _mm256_srai_epi32(a, k); }
  // Signed 32-bit lanes of a, then of b, narrowed to 16 bits in order (the pack
  // works per 128-bit half; the permutation puts the quarters back in order).
  ZARVO_AVX2 static R Packs32(R a, R b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  ZARVO_AVX2 static R Broadcast3(R a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
  ZARVO_AVX2 static bool AllSet(R m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)) == 0xFFFFFFFFu; }
  ZARVO_AVX2 static bool AnySet(R m) { return _mm256_movemask_epi8(m) != 0; }
  // One bit per 32-bit lane, its top bit.
  ZARVO_AVX2 static uint32_t Mask32(R m) { return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(m))); }
  ZARVO_AVX2 static R Select(R m, R a, R b) { return _mm256_blendv_epi8(b, a, m); }
  // The 32-bit words at the byte offsets of the lanes.
  static constexpr bool kGather = true;
  ZARVO_AVX2 static R Gather(const uint8_t* base, R offsets) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
  }
  // Lane i takes lane idx[i] (0..7) of t.
  ZARVO_AVX2 static R Permute(R t, R idx) { return _mm256_permutevar8x32_epi32(t, idx); }
  ZARVO_AVX2 static R MulLo32(R a, R b) { return _mm256_mullo_epi32(a, b); }
  ZARVO_AVX2 static R Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
};

#include "softrender/simd_rows.h"

constexpr SimdRowOps kAvx2 = simdrow::Rows<V256>::Table();

}  // namespace

#pragma GCC pop_options

const SimdRowOps* const kSimdRowsAvx2 = &kAvx2;
#else
const SimdRowOps* const kSimdRowsAvx2 = nullptr;
#endif
