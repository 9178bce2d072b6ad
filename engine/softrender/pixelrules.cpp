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

}  // namespace
}  // namespace pxrule
