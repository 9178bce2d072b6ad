// Worked values of the flat-colour rules, checked at compile time.
#include "softrender/flat_rules.h"

namespace {

using namespace flatrule;

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
constexpr uint32_t F565(uint32_t r, uint32_t g, uint32_t b) { return pxrule::Pack565(r, g, b); }

template <int Mode>
constexpr uint32_t On32(uint32_t c, uint32_t d, uint32_t p = 255) {
  return Flat32<Mode>(MakeFlatColour(32, c, p), d);
}
template <int Mode>
constexpr uint32_t On16(uint32_t c, uint32_t d, uint32_t p = 255) {
  return Flat16<Mode>(MakeFlatColour(16, c, p), d, DeltaCalc{int32_t(p)});
}

// Add, 32-bit, p = 255: blue exact, green and red on their upper bits with the carry below.
static_assert(On32<2>(Rgb(16, 32, 48), Rgb(64, 48, 32)) == Rgb(80, 80, 80));
static_assert(On32<2>(Rgb(240, 240, 240), Rgb(32, 32, 32)) == (0x01000000u | Rgb(255, 255, 255)));
static_assert(On32<2>(Rgb(1, 1, 1), Rgb(1, 1, 1)) == Rgb(1, 1, 2));
// Subtract, 32-bit, p = 255; the fourth byte becomes 0.
static_assert(On32<3>(Rgb(16, 32, 48), 0xAB000000u | Rgb(64, 48, 32)) == Rgb(49, 16, 0));
static_assert(On32<3>(Rgb(3, 3, 3), Rgb(1, 1, 1)) == 0);
static_assert(On32<3>(Rgb(2, 2, 2), 0x77000000u | Rgb(3, 3, 3)) == Rgb(1, 1, 1));
// Add and subtract, 5:6:5 fields.
static_assert(On16<2>(F565(1, 1, 1), F565(2, 2, 2)) == F565(3, 3, 3));
static_assert(On16<2>(F565(20, 40, 20), F565(20, 40, 20)) == F565(31, 63, 31));
static_assert(On16<2>(F565(0, 1, 31), F565(0, 1, 1)) == F565(0, 1, 31));
// The masks miss green's own bit 0: a saturated green is 62 without a carry from
// blue (red takes its carry), and subtract leaves green's bit 0 clear.
static_assert(On16<2>(F565(0, 40, 0), F565(0, 40, 0)) == F565(1, 62, 0));
static_assert(On16<3>(F565(1, 1, 1), F565(3, 3, 3)) == F565(3, 2, 2));
static_assert(On16<3>(F565(1, 3, 1), F565(3, 3, 3)) == F565(3, 0, 2));
static_assert(On16<3>(F565(3, 3, 3), F565(1, 1, 1)) == 0);
// 32-bit modes 1, 10 and 11 floor; 5:6:5 truncates through the delta step.
static_assert(On32<1>(Rgb(0, 0, 0), Rgb(1, 1, 1), 128) == Rgb(0, 0, 0));
static_assert(On16<1>(F565(0, 0, 0), F565(1, 1, 1), 128) == F565(1, 1, 1));
static_assert(On32<10>(Rgb(255, 255, 255), 0x5A000000u | Rgb(200, 100, 9), 0) == (0x5A000000u | Rgb(200, 100, 9)));
static_assert(On32<11>(Rgb(255, 255, 255), Rgb(200, 100, 9), 0) == Rgb(200, 100, 9));
static_assert(On16<11>(0xFFFF, F565(30, 60, 3), 0) == F565(30, 60, 3));
// Multiply keeps the fourth byte.
static_assert(On32<4>(Rgb(128, 255, 0), 0xC3000000u | Rgb(200, 100, 50)) == (0xC3000000u | Rgb(100, 99, 0)));
static_assert(On16<4>(F565(16, 63, 0), F565(30, 60, 20)) == F565(15, 59, 0));
// Bright colour: rectangles and lines shift and skip white; flat triangles take the product.
static_assert(TintShift(32, 0x80000000u | Rgb(255, 255, 255), Rgb(255, 255, 254)) == (0x80000000u | Rgb(254, 254, 253)));
static_assert(TintShift(32, 0x80123456u, 0x12FFFFFFu) == 0x80123456u);
static_assert(TintShift(32, Rgb(255, 255, 255), Rgb(128, 128, 128)) == Rgb(127, 127, 127));
static_assert(TintProduct(32, Rgb(255, 255, 255), Rgb(128, 128, 128)) == Rgb(128, 128, 128));
static_assert(TintProduct(32, 0x80123456u, 0xFFFFFFu) == 0x80123456u);
static_assert(TintShift(16, F565(31, 63, 31), Rgb(128, 255, 254)) == F565(15, 62, 30));
static_assert(TintProduct(16, F565(31, 63, 31), Rgb(128, 255, 254)) == F565(15, 63, 30));
// Parameter tests.
static_assert(EffectiveMode(1, 255) == 0 && EffectiveMode(1, 0) == -1 && EffectiveMode(2, 0) == -1 &&
              EffectiveMode(3, 0) == -1 && EffectiveMode(10, 0) == 10 && EffectiveMode(11, 0) == 11 &&
              EffectiveMode(4, 0) == 4 && EffectiveMode(5, 128) == -1 && EffectiveMode(12, 128) == -1 &&
              EffectiveMode(-1, 128) == -1);

}  // namespace
