// The rotated blit's inner loops: one walk template over the clipped box, handing
// each pixel whose texel exists to the shared pixel operation under the rotate
// traits, specialised per combination of modifiers. Included only by the units
// that instantiate the loop tables; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>
#include <utility>

#include "softrender/pixel_ops.h"
#include "softrender/rotate_select.h"

namespace rotk {

using namespace pxop;

// Every row covers the whole box; a pixel whose texel lies outside the source (a
// negative position fails the unsigned test too) is left as it is. Entered with at
// least one row and one column.
template <LoopCfg C>
void RotateLoop(const RotateCtx& c) {
  constexpr int dbpp = C.fam == 32 ? 4 : 2;
  const RotateBlitWalk& w = c.walk;
  const uint8_t* const* rows = c.srcRows;
  const uint32_t uLimit = w.uLimit, vLimit = w.vLimit;
  const uint32_t uStepX = w.uStepX, vStepX = w.vStepX;
  uint8_t* dp = w.dst;
  uint32_t u = w.u, v = w.v;
  for (int32_t rowsLeft = w.rowsLeft;;) {
    for (int32_t colsLeft = w.cols; colsLeft > 0; --colsLeft, dp += dbpp, u += uStepX, v += vStepX) {
      if (u >= uLimit || v >= vLimit) continue;
      const uint32_t tx = u >> 18, ty = v >> 18;
      const uint8_t* srow = rows[ty];
      uint32_t wgt = 0;
      if constexpr (C.blend) wgt = c.ramp[c.blendRows[ty][tx]];
      uint32_t s = 0, a = 0;
      if constexpr (C.fam == 32) {
        if (Fetch32<C>(c, srow, static_cast<int>(tx), s)) Pixel32<C>(c, s, wgt, dp);
      } else {
        if (Fetch16<C>(c, srow, static_cast<int>(tx), s, a)) Pixel16<C>(c, s, a, wgt, dp);
      }
    }
    if (--rowsLeft <= 0) return;
    u += w.uStepRow;
    v += w.vStepRow;
    dp += w.dstSkip;
  }
}

template <int Fam, bool Pal, int Mode, size_t... I>
constexpr void FillRotateLoops(RotateModeTable& t, std::index_sequence<I...>) {
  // Index bits, highest first: blend image, white bright, alpha channel, trans.
  ((t.loops[(I >> 3) & 1][(I >> 2) & 1][(I >> 1) & 1][I & 1] =
        &RotateLoop<LoopCfg{Fam, Pal, Mode, ((I >> 3) & 1) != 0, ((I >> 2) & 1) != 0, !Pal && ((I >> 1) & 1) != 0,
                            (I & 1) != 0, kNoSpecial, kKernelRotate}>),
   ...);
}

// No special-value loops: mode 1 at p = 255 borrows mode 0's.
template <int Fam, bool Pal, int Mode>
constexpr RotateModeTable MakeRotateTable() {
  RotateModeTable t{};
  FillRotateLoops<Fam, Pal, Mode>(t, std::make_index_sequence<16>{});
  return t;
}

}  // namespace rotk
