// One flat-colour pixel for the loops of rectangles, lines and flat triangles.
// Included only by the units that define those loops; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>

#include "softrender/flat_rules.h"
#include "softrender/pixel_ops.h"

namespace flatrule {

template <int Fam, int Mode>
[[gnu::always_inline]] inline void FlatPixel(const FlatPixelCtx& c, uint8_t* dp) {
  if constexpr (Fam == 32) {
    if constexpr (Mode == 0) pxop::St32(dp, c.f.c);
    else pxop::St32(dp, Flat32<Mode>(c.f, pxop::Ld32(dp)));
  } else {
    if constexpr (Mode == 0) pxop::St16(dp, c.f.c);
    else pxop::St16(dp, Flat16<Mode>(c.f, pxop::Ld16(dp), DeltaRow{c.delta}));
  }
}

// Fills one table entry per blend mode that has a rule; the others stay null.
template <class Fn, template <int, int> class Loop, int Fam>
constexpr void FillModeRow(Fn (&row)[12]) {
  row[0] = &Loop<Fam, 0>::Run;
  row[1] = &Loop<Fam, 1>::Run;
  row[2] = &Loop<Fam, 2>::Run;
  row[3] = &Loop<Fam, 3>::Run;
  row[4] = &Loop<Fam, 4>::Run;
  row[10] = &Loop<Fam, 10>::Run;
  row[11] = &Loop<Fam, 11>::Run;
}

}  // namespace flatrule
