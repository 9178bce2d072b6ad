// Worked values of the pixel rules, checked once at compile time.
#include "softrender/pixelrules.h"

namespace pxrule {
namespace {

// Table entries.
static_assert(Product(255, 255) == 255 && Product(128, 255) == 128 && Product(1, 254) == 0);
static_assert(Delta(255, -255) == -255 && Delta(100, -3) == -1 && Delta(128, -1) == 0 && Delta(128, 2) == 1);
static_assert(Lerp6(0, 63, 10) == 10 && Lerp6(63, 63, 10) == 63 && Lerp6(31, 63, 0) == 31 &&
              Lerp6(32, 20, 40) == 29);
static_assert(BlendRamp(128, 255, 0) == 0 && BlendRamp(128, 255, 77) == 77 && BlendRamp(128, 255, 255) == 255);
static_assert(BlendRamp(0, 0, 0) == 255 && BlendRamp(0, 255, 0) == 255 && BlendRamp(0, 77, 0) == 255);
static_assert(BlendRamp(128, 0, 127) == 0 && BlendRamp(128, 0, 128) == 128 && BlendRamp(128, 0, 129) == 255);
static_assert(BlendRamp(255, 0, 254) == 0 && BlendRamp(255, 0, 255) == 1);
static_assert(BlendRamp(255, 255, 254) == 0 && BlendRamp(255, 255, 255) == 1);
static_assert(BlendRamp(64, 64, 15) == 0 && BlendRamp(64, 64, 16) == 3 && BlendRamp(64, 64, 32) == 66 &&
              BlendRamp(64, 64, 79) == 251 && BlendRamp(64, 64, 80) == 255);

// 32-bit blend rule: full weights stop short of the target.
static_assert(Weigh(0, 255, 255, 1) == 254 && Weigh(0, 255, 255 * 255, 2) == 253 &&
              Weigh(0, 255, 255u * 255u * 255u, 3) == 252);
static_assert(Weigh(7, 200, 1, 0) == 200);
// Mode 1, p = 100: 0x00FF0000 over 0x000000FF gives 0x0063009B.
static_assert(Weigh(0, 255, 100, 1) == 0x63 && Weigh(255, 0, 100, 1) == 0x9B);
static_assert(Weigh1RB(0x000000FFu, 0x00FF0000u, 100) == 0x0063009Bu && Weigh1G(0x1200u, 0xFF00u, 100) == 0x6E00u);
// Mode 1 with alpha 128 and p = 128: 255 over 0 gives 0x3F.
static_assert(Weigh(0, 255, 128 * 128, 2) == 0x3F);
// Mode 10, p = 255, black source over black: 0xFE, and 0x7F with bright 128.
static_assert(Weigh(0, 255, 255, 1) == 0xFE && Weigh(0, Product(128, 255), 255, 1) == 0x7F);
// Mode 11, p = 255, white over 0x80: m = 127 and the result 0x7F.
static_assert(Weigh(0x80, (255 * 0x80) >> 8, 255, 1) == 0x7F);
// Mode 4 without factors: 0x80 times 0x80 is 0x40; a factor of 0 gives black.
static_assert(Multiply(0x80, 0x80, 1, 0) == 0x40 && Multiply(0xFF, 0xFF, 0, 1) == 0);
// Scale rule: the full product of three factors still fits 32 bits.
static_assert(Scale(255, 255 * 255, 2) == 253 && Scale(255, 255u * 255u * 255u, 3) == 252);

// Packed add and subtract.
static_assert(FullPackedAdd(0x00010101u, 0x00010101u) == 0x00000002u);
static_assert(PackedAdd(0x00010101u, 0x00010101u) == 0x00010102u);
static_assert(FullPackedAdd(0x0000FF01u, 0x000002FFu) == 0x0001FFFFu);
static_assert(PackedSub(0x00010101u, 0x80020202u) == 0x00030301u);
static_assert(PackedAdd(Pack3(0, Product(254, 1), Product(254, 1), Product(254, 1)), 0xAB345678u) == 0x00345678u);
static_assert(PackedAdd(Pack3(0, Product(200, 0x40), Product(200, 0x80), Product(200, 0xFF)), 0x00102030u) ==
              0x00D88462u);
static_assert(PackedAdd(0, 0x80808080u) == 0x00808080u && PackedSub(0, 0x80808080u) == 0x00818180u);
static_assert(PackedSub(0xFFFFFFFFu, 0xFFFFFFFFu) == 0x00010100u);

// Special loops: halving, and the saturating byte forms against the integer ones.
static_assert(Halve(0x00010101u, 0x80010101u) == 0);
static_assert(HalvePair(0x8001010100FF00FFull, 0x80010101FF0000FFull) == 0x00000000007F00FEull);
static_assert(SatAddBytes(0x80010101u, 0x80010101u) == 0xFF020202u);
static_assert(FullPackedAdd(0x80010101u, 0x80010101u) == 0x00000002u);
static_assert(SatAddBytes(0x7F80FF01FF00FE01ull, 0x0180FF00FFFF0102ull) == 0x80FFFF01FFFFFF03ull);
static_assert(SatSubBytes(0xFFFFFFFFu, 0xFFFFFFFFu) == 0 && SatSubBytes(0x00FFFFFFu, 0xFFFFFFFFu) == 0xFF000000u);
static_assert(SatSubBytes(0x0180FF00FFFF0102ull, 0x7F80FF01FF00FE01ull) == 0x7E0000010000FD00ull);

// 5:6:5 rules.
static_assert(Mix(31, 0, 255, 1) == 30);                                   // blend weight 255
static_assert(Pack565(Mix(31, 0, 128, 1), Mix(63, 0, 128, 1), Mix(31, 0, 128, 1)) == 0x7BEF);  // alpha 128
static_assert(Pack565(Lerp6(1, 31, 0), Lerp6(1, 63, 0), Lerp6(1, 31, 0)) == 0x0020);  // p = 4
static_assert(Halve565(0x0821, 0x0821) == 0 && Halve565(0xFFFF, 0xFFFF) == 0xF7DE);
static_assert(AddSat565(0x0821, 0x0821, false) == 0x0002 && AddSat565(0x0821, 0x0821, true) == 0x0822);
static_assert(AddSat565Pair(0x0000F800u, 0x0000F800u) == 0x0001F800u);
static_assert(SubSat565(0, 0) == 0x0800);
static_assert(SubSat565Pair(0, 0) == 0x08010800u && SubSat565Pair(0x0000F800u, 0) == 0x08000000u);
static_assert(Pack565(Multiply565(31, 31, 1, 5, 0), Multiply565(63, 63, 1, 6, 0), Multiply565(31, 31, 1, 5, 0)) ==
              0xF7DE);  // multiply
static_assert(Multiply565(31, 31, 0, 5, 1) == 0);  // alpha 0
// Mode 11, p = 128, alpha 255 weighted: 0x03E0 over 0x0460 gives green 26 (white)
// and 25 through the ordinary weighting.
static_assert(MulBlendGreen(31, 35, 255, 128) == 26 && Mix((31 * 35) >> 6, 35, 255 * 128, 2) == 25);

// ---- the stretched blit and the pixel rules it shares with the triangles ----------

// Source columns of destination columns 0, 1, 2, ... (from the left edge, or from the
// right when mirrored).
template <int N>
constexpr bool Columns(int64_t dst, int64_t src, const int (&want)[N]) {
  const int64_t k = StretchScale(dst, src);
  for (int t = 0; t < N; ++t) {
    if (StretchSource(t, k) != want[t]) return false;
  }
  return true;
}
static_assert(Columns(4, 8, {0, 2, 4, 6}) && Columns(8, 32, {0, 4, 8, 12, 16, 20, 24, 28}));
static_assert(Columns(4, 10, {0, 2, 5, 7}) && Columns(7, 3, {0, 0, 0, 1, 1, 2, 2}) &&
              Columns(8, 5, {0, 0, 1, 1, 2, 3, 3, 4}) && Columns(8, 4, {0, 0, 1, 1, 2, 2, 3, 3}));
// At the bounds the last column is still inside the source.
static_assert(StretchSource(32766, StretchScale(32767, 65536)) == 65533 &&
              StretchSource(0, StretchScale(1, 65536)) == 0 && StretchScale(1, 65536) == 1 &&
              StretchSource(32766, StretchScale(32767, 1)) == 0 && StretchScale(32767, 1) == 32767 * 65536LL);

// Copy and alpha, 32-bit: p 128 has no shortcut; three factors; alpha 255 weighed.
static_assert(Weigh(100, 200, 128, 1) == 150 && Weigh(100, 201, 128, 1) == 150);
static_assert(Weigh(0, 255, 255u * 254u * 254u, 3) == 250 && Weigh(0, 255, 255, 1) == 254 &&
              Weigh(255, 0, 255, 1) == 0);
// Copy and alpha, 5:6:5: the delta row truncates toward zero, the weights floor.
static_assert(0 + Delta(128, 31) == 15 && 31 + Delta(128, -31) == 16);
static_assert(Mix(31, 0, 255 * 128, 2) == 15 && Mix(0, 31, 255 * 128, 2) == 15 && Mix(31, 0, 255 * 255 * 254, 3) == 30);
static_assert(Product(128, 31) == 15 && Product(128, 63) == 31);

// Add: blue exact, the fourth byte is red's carry.
static_assert(PackedAdd(0x000000C8u, 0xAB000064u) == 0x000001FFu);
static_assert(PackedAdd(0x00800000u, 0x00800000u) == 0x01FF0000u && PackedAdd(0x00008000u, 0x00008000u) == 0x0001FF00u);
static_assert(Product(128, 200) == 100 && Scale(255, 255 * 255, 2) == 253);
static_assert(AddSat565(0x0010, 0x0010, true) == 0x003F && AddSat565(Pack565(0, 40, 0), Pack565(0, 40, 0), true) == 0x0FC0 &&
              AddSat565(Pack565(0, 41, 0), Pack565(0, 40, 0), true) == 0x0FE0 &&
              AddSat565(Pack565(16, 0, 0), Pack565(16, 0, 0), true) == 0xF800);
// 5:6:5 add: alpha before the bright colour in the row without blend image.
static_assert(Product(128, (63 * 255) >> 8) == 31 && (Product(128, 63) * 255 >> 8) == 30);

// Subtract: packed in green and red, exact bytes under the MMX flag.
static_assert(PackedSub(0x00323232u, 0x00646464u) == 0x00333332u && PackedSub(0x00333333u, 0x00646464u) == 0x00333331u &&
              PackedSub(0x00030303u, 0x00020202u) == 0x00010000u);
static_assert(PackedSub(0, 0x12345678u) == 0x00355778u && PackedSub(0xFFFFFFFFu, 0xFFFFFFFFu) == 0x00010100u);
static_assert(SatSubBytes(0xFFFFFFFFu, 0xFFFFFFFFu) == 0 && SatSubBytes(0x00FFFFFFu, 0xFFFFFFFFu) == 0xFF000000u);
static_assert(SubSat565(0xFFFF, 0xFFFF) == 0x0800 && SubSat565(0, 0xFFFF) == Pack565(31, 62, 31) &&
              SubSat565(Pack565(10, 21, 10), Pack565(20, 40, 20)) == Pack565(11, 20, 10));
static_assert(Scale(255, 255 * 255, 2) == 253 && PackedSub(0x00FDFDFDu, 0xFFFFFFFFu) == 0x00030302u);
// 5:6:5 subtract: the tint after the alpha.
static_assert(Product(200, (3 * 128) >> 8) == 0 && (Product(200, 3) * 128 >> 8) == 1);

// Multiply: shifts, so a full source still takes one step.
static_assert(Multiply(255, 255, 1, 0) == 254 && Multiply(255, 255, 255, 1) == 253 &&
              Multiply(255, 255, 255 * 255, 2) == 252);
static_assert(Multiply565(31, 31, 255, 5, 1) == 29 && Multiply565(63, 63, 255, 6, 1) == 61 &&
              Multiply565(31, 31, 1, 5, 0) == 30 && Multiply565(63, 63, 1, 6, 0) == 62);
static_assert(Multiply565(31, Product(128, 31), 1, 5, 0) == (15 * 31) >> 5);

// Multiply blend: the product is floored by 2^n, then weighed.
static_assert(Weigh(255, (255 * 255) >> 8, 255, 1) == 254 && Weigh(200, (128 * 200) >> 8, 255, 1) == 100);
static_assert(Weigh(200, 0, 1, 1) == 199 && Weigh(1, (255 * 1) >> 8, 1, 1) == 0);
static_assert(Weigh(255, 0, 255 * 255, 2) == 1);
static_assert(63 + Delta(4, -63) == 63 && 63 + Delta(5, -63) == 62);
static_assert(Pack565(Mix(0, 31, 128 * 255, 2), Mix(0, 63, 128 * 255, 2), Mix(0, 31, 128 * 255, 2)) == 0x7BEF);
static_assert(MulBlendGreen(1, 63, 255, 255) == 1 && Mix((1 * 63) >> 6, 63, 255 * 255, 2) == 0);

// Inverted source: 0 over 0 gives 254 in 32-bit images, 0xFFFF through the delta row.
static_assert(Weigh(0, 255 - 0, 255, 1) == 254 && Weigh(0, 255, 255 * 255, 2) == 253);
static_assert(Pack565(0 + Delta(255, 31), 0 + Delta(255, 63), 0 + Delta(255, 31)) == 0xFFFF);
static_assert(Pack565(Mix(31, 0, 255 * 255, 2), Mix(63, 0, 255 * 255, 2), Mix(31, 0, 255 * 255, 2)) ==
              Pack565(30, 62, 30));
static_assert(Delta(1, 63) == 0 && Delta(1, -63) == 0 && Delta(128, 63) == 31 && Delta(128, -63) == -31);

}  // namespace
}  // namespace pxrule
