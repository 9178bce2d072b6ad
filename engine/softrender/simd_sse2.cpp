// Row helpers on SSE2, the x86-64 baseline: four pixels per register.
#include <cstdint>

#include "softrender/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

struct V128 {
  using R = __m128i;
  static constexpr int N = 4;
  [[gnu::always_inline]] static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
  [[gnu::always_inline]] static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
  // The first r pixels (1..3), the other lanes 0; and their store.
  [[gnu::always_inline]] static R LoadTail(const uint8_t* p, int r) {
    uint32_t w0, w2;
    if (r == 1) {
      __builtin_memcpy(&w0, p, 4);
      return _mm_cvtsi32_si128(static_cast<int>(w0));
    }
    const R lo = _mm_loadl_epi64(reinterpret_cast<const R*>(p));
    if (r == 2) return lo;
    __builtin_memcpy(&w2, p + 8, 4);
    return _mm_unpacklo_epi64(lo, _mm_cvtsi32_si128(static_cast<int>(w2)));
  }
  [[gnu::always_inline]] static void StoreTail(uint8_t* p, R v, int r) {
    if (r == 1) {
      const uint32_t w0 = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
      __builtin_memcpy(p, &w0, 4);
      return;
    }
    _mm_storel_epi64(reinterpret_cast<R*>(p), v);
    if (r == 3) {
      const uint32_t w2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
      __builtin_memcpy(p + 8, &w2, 4);
    }
  }
  [[gnu::always_inline]] static R Zero() { return _mm_setzero_si128(); }
  [[gnu::always_inline]] static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  [[gnu::always_inline]] static R Set16(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
  [[gnu::always_inline]] static R And(R a, R b) { return _mm_and_si128(a, b); }
  [[gnu::always_inline]] static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
  [[gnu::always_inline]] static R Or(R a, R b) { return _mm_or_si128(a, b); }
  [[gnu::always_inline]] static R Xor(R a, R b) { return _mm_xor_si128(a, b); }
  [[gnu::always_inline]] static R Add32(R a, R b) { return _mm_add_epi32(a, b); }
  [[gnu::always_inline]] static R Sub32(R a, R b) { return _mm_sub_epi32(a, b); }
  [[gnu::always_inline]] static R Srl32(R a, int k) { return _mm_srli_epi32(a, k); }
  [[gnu::always_inline]] static R CmpEq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
  [[gnu::always_inline]] static R Lo16(R a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  [[gnu::always_inline]] static R Hi16(R a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
  [[gnu::always_inline]] static R Pack16(R lo, R hi) { return _mm_packus_epi16(lo, hi); }
  [[gnu::always_inline]] static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
  [[gnu::always_inline]] static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
  [[gnu::always_inline]] static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
  [[gnu::always_inline]] static R MulHiU16(R a, R b) { return _mm_mulhi_epu16(a, b); }
  [[gnu::always_inline]] static R MulHi16(R a, R b) { return _mm_mulhi_epi16(a, b); }
  [[gnu::always_inline]] static R Srl16(R a, int k) { return _mm_srli_epi16(a, k); }
  [[gnu::always_inline]] static R CmpGt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
  [[gnu::always_inline]] static R CmpEq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
  [[gnu::always_inline]] static R Sll16(R a, int k) { return _mm_slli_epi16(a, k); }
  [[gnu::always_inline]] static R Srai16(R a, int k) { return _mm_srai_epi16(a, k); }
  [[gnu::always_inline]] static R Sll32(R a, int k) { return _mm_slli_epi32(a, k); }
  [[gnu::always_inline]] static R Srai32(R a, int k) { return _mm_srai_epi32(a, k); }
  // Signed 32-bit lanes of a, then of b, narrowed to 16 bits in order.
  [[gnu::always_inline]] static R Packs32(R a, R b) { return _mm_packs_epi32(a, b); }
  [[gnu::always_inline]] static R Broadcast3(R a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
  [[gnu::always_inline]] static bool AllSet(R m) { return _mm_movemask_epi8(m) == 0xFFFF; }
  [[gnu::always_inline]] static bool AnySet(R m) { return _mm_movemask_epi8(m) != 0; }
  // One bit per 32-bit lane, its top bit.
  [[gnu::always_inline]] static uint32_t Mask32(R m) {
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(m)));
  }
  [[gnu::always_inline]] static R Select(R m, R a, R b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static constexpr bool kGather = false;  // texels are fetched one by one
};

#include "softrender/simd_rows.h"

// floor(x / 255) as the lanes compute it, for every product of two bytes.
constexpr bool Div255Exact() {
  for (uint32_t x = 0; x <= 255u * 255u; ++x) {
    if (((x + 1 + (x >> 8)) >> 8) != x / 255) return false;
  }
  return true;
}
static_assert(Div255Exact());

constexpr SimdRowOps kSse2 = simdrow::Rows<V128>::Table();

}  // namespace

const SimdRowOps* const kSimdRowsSse2 = &kSse2;
#else
const SimdRowOps* const kSimdRowsSse2 = nullptr;
#endif
