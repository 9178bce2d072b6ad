// The triangle rasteriser's row loop, one traversal template for the textured and
// the flat loops, and the textured loops' span walk. Included only by the units that
// instantiate the loops; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>
#include <utility>

#include "softrender/flat_ops.h"
#include "softrender/pixel_ops.h"
#include "softrender/tri_select.h"

namespace trik {

using namespace pxop;

// q: a fixed-point value to a pixel, truncated toward zero.
[[gnu::always_inline]] inline int32_t Q(uint32_t z) { return static_cast<int32_t>(z) / 262144; }

// Runs span(y, x, n, dp) for every row's visible part: n > 0 pixels from column x,
// dp at that pixel. Rows only grow, so the scan ends below the clip rectangle.
template <int Bpp, class Span>
[[gnu::always_inline]] inline void ScanRows(const TriScan& g, Span&& span) {
  TriSide L = g.left, R = g.right;
  int32_t y = g.y;
  const int32_t cx1 = g.clip[0], cy1 = g.clip[1], cx2 = g.clip[2], cy2 = g.clip[3];
  for (;;) {
    if (y >= cy2) return;
    int32_t x = Q(L.x);
    int32_t count = Q(R.x) - x;
    if (x < cx1) {
      count -= cx1 - x;
      x = cx1;
    }
    ++count;
    if (y >= cy1 && x < cx2 && count > 0) {
      const int32_t n = count < cx2 - x ? count : cx2 - x;
      span(y, x, n, g.dst + static_cast<ptrdiff_t>(y) * g.dstPitch + static_cast<ptrdiff_t>(x) * Bpp);
    }
    L.x += static_cast<uint32_t>(L.slope);
    R.x += static_cast<uint32_t>(R.slope);
    --L.rows;
    --R.rows;
    ++y;
    if (L.rows == 0) {
      if (!L.hasSecond) return;
      L.x = L.x2, L.slope = L.slope2, L.rows = L.rows2, L.hasSecond = false;
      y = g.yMid;
    }
    if (R.rows == 0) {
      if (!R.hasSecond) return;
      R.x = R.x2, R.slope = R.slope2, R.rows = R.rows2, R.hasSecond = false;
    }
  }
}

template <LoopCfg C>
void TriLoop(const TriCtx& c) {
  constexpr int dbpp = C.fam == 32 ? 4 : 2;
  ScanRows<dbpp>(c.scan, [&](int32_t y, int32_t x, int32_t n, uint8_t* dp) __attribute__((always_inline)) {
    // The texel position at the span's clipped start, from the reference vertex.
    uint32_t U = c.u0 + static_cast<uint32_t>(y - c.yr0) * c.uy + static_cast<uint32_t>(x - c.xr0) * c.ux;
    uint32_t V = c.v0 + static_cast<uint32_t>(y - c.yr0) * c.vy + static_cast<uint32_t>(x - c.xr0) * c.vx;
    for (int32_t i = 0; i < n; ++i, dp += dbpp, U += c.ux, V += c.vx) {
      if (U >= c.uLimit || V >= c.vLimit) continue;
      const uint32_t tx = U >> 18, ty = V >> 18;
      const uint8_t* srow = c.src + static_cast<ptrdiff_t>(ty) * c.srcPitch;
      uint32_t wgt = 0;
      if constexpr (C.blend) wgt = c.ramp[c.blend[static_cast<ptrdiff_t>(ty) * c.blendPitch + tx]];
      uint32_t s = 0, a = 0;
      if constexpr (C.fam == 32) {
        if (Fetch32<C>(c, srow, static_cast<int>(tx), s)) Pixel32<C>(c, s, wgt, dp);
      } else {
        if (Fetch16<C>(c, srow, static_cast<int>(tx), s, a)) Pixel16<C>(c, s, a, wgt, dp);
      }
    }
  });
}

template <int Fam, bool Pal, int Mode, size_t... I>
constexpr void FillTriLoops(TriModeTable& t, std::index_sequence<I...>) {
  // Index bits, highest first: blend image, white bright, alpha channel, trans.
  ((t.loops[(I >> 3) & 1][(I >> 2) & 1][(I >> 1) & 1][I & 1] =
        &TriLoop<LoopCfg{Fam, Pal, Mode, ((I >> 3) & 1) != 0, ((I >> 2) & 1) != 0, !Pal && ((I >> 1) & 1) != 0,
                         (I & 1) != 0, kNoSpecial, kKernelTriangle}>),
   ...);
}

// No special-value loops: mode 1 at p = 255 borrows mode 0's, the other values run
// the general loops.
template <int Fam, bool Pal, int Mode>
constexpr TriModeTable MakeTriTable() {
  TriModeTable t{};
  FillTriLoops<Fam, Pal, Mode>(t, std::make_index_sequence<16>{});
  return t;
}

// The flat loops run the same rows.
template <int Fam, int Mode>
struct FlatTriLoop {
  static void Run(const FlatTriCtx& c) {
    constexpr int bpp = Fam == 32 ? 4 : 2;
    ScanRows<bpp>(c.scan, [&](int32_t, int32_t, int32_t n, uint8_t* dp) __attribute__((always_inline)) {
      for (int32_t i = 0; i < n; ++i, dp += bpp) flatrule::FlatPixel<Fam, Mode>(c.px, dp);
    });
  }
};

}  // namespace trik
