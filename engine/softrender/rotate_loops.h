// The rotated blit's inner loops: one walk template over the clipped box, handing
// each pixel whose texel exists to the shared pixel operation under the rotate
// traits, specialised per combination of modifiers. Included only by the units
// that instantiate the loop tables; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "softrender/pixel_ops.h"
#include "softrender/rotate_select.h"

namespace rotk {

using namespace pxop;

// One pixel of the walk whose texel exists.
template <LoopCfg C>
[[gnu::always_inline]] inline void TexelPixel(const RotateCtx& c, uint32_t u, uint32_t v, uint8_t* dp) {
  const uint32_t tx = u >> 18, ty = v >> 18;
  const uint8_t* srow = c.srcRows[ty];
  uint32_t wgt = 0;
  if constexpr (C.blend) wgt = c.ramp[c.blendRows[ty][tx]];
  uint32_t s = 0, a = 0;
  if constexpr (C.fam == 32) {
    if (Fetch32<C>(c, srow, static_cast<int>(tx), s)) Pixel32<C>(c, s, wgt, dp);
  } else {
    if (Fetch16<C>(c, srow, static_cast<int>(tx), s, a)) Pixel16<C>(c, s, a, wgt, dp);
  }
}

// The pixels [0, n) of a span, every one with a texel. One copy of the pixel
// operation per loop, also for the pixels of wrapping rows.
template <LoopCfg C>
[[gnu::noinline]] void Span(const RotateCtx& c, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint8_t* dp,
                            int32_t n) {
  constexpr int dbpp = C.fam == 32 ? 4 : 2;
  constexpr int K = RowKindOf(C);
  if constexpr (K != kRowNone) {
    if (c.simd) {
      const uint8_t* const* rows = c.srcRows;
      const uint8_t* srow = nullptr;
      if (dv == 0) {
        // An unturned row reads one source row; unscaled, its texels are the row's own.
        srow = rows[v >> 18];
        if (du == 1u << 18) {
          RowOf<C>(c, dp, srow + 4 * (u >> 18), n);
          return;
        }
      }
      uint32_t buf[kRowChunk];
      while (n > 0) {
        const int m = n < kRowChunk ? n : kRowChunk;
        if (c.gatherPitch) {
          c.simd->gather(buf, c.srcBase, c.gatherPitch, u, v, du, dv, m);
          u += du * static_cast<uint32_t>(m);
          v += dv * static_cast<uint32_t>(m);
        } else if (srow) {
          for (int i = 0; i < m; ++i, u += du) buf[i] = Ld32(srow + 4 * (u >> 18));
        } else {
          for (int i = 0; i < m; ++i, u += du, v += dv) buf[i] = Ld32(rows[v >> 18] + 4 * (u >> 18));
        }
        RowOf<C>(c, dp, reinterpret_cast<const uint8_t*>(buf), m);
        dp += RowDstBytes(K) * m;
        n -= m;
      }
      return;
    }
  }
  for (; n > 0; --n, dp += dbpp, u += du, v += dv) TexelPixel<C>(c, u, v, dp);
}

// Each row draws the span of columns whose texel exists, found from the row's
// first position and the steps; the other pixels of the box stay as they are (a
// negative position fails the unsigned test too). Entered with at least one row
// and one column.
template <LoopCfg C>
void RotateLoop(const RotateCtx& c) {
  constexpr int dbpp = C.fam == 32 ? 4 : 2;
  const RotateBlitWalk& w = c.walk;
  const uint32_t uLimit = w.uLimit, vLimit = w.vLimit;
  const uint32_t uStepX = w.uStepX, vStepX = w.vStepX;
  const int32_t cols = w.cols;
  const uint32_t uRow = static_cast<uint32_t>(cols) * uStepX + w.uStepRow;
  const uint32_t vRow = static_cast<uint32_t>(cols) * vStepX + w.vStepRow;
  const ptrdiff_t dRow = static_cast<ptrdiff_t>(cols) * dbpp + w.dstSkip;
  uint8_t* drow = w.dst;
  uint32_t u = w.u, v = w.v;
  int32_t lo = 0, hi = 0;
  // An unturned walk whose rows all start at the same position: every row inside
  // the source has the same span, and the rows of one texel row the same trimmed
  // span and texels, found once.
  const bool sameRows = vStepX == 0 && uRow == 0;
  bool spanKnown = false, knownStraight = false, some = false;
  int32_t knownLo = 0, knownHi = 0, a = 0, b = 0;
  uint32_t lastTy = ~0u;
  const uint8_t* texels = nullptr;
  // Mode 2 from alpha adds a term that depends on the texel alone: where a texel
  // row serves several rows (enlarged by 4/3 or more), its terms are made once.
  constexpr int kKind = RowKindOf(C);
  constexpr bool kAddsTerms = kKind == kRowAddAlphaTrans || kKind == kRowAddAlpha || kKind == kRowAddAlphaTrans16 ||
                              kKind == kRowAddAlpha16;
  constexpr int kForm = (C.trans ? 1 : 0) | (C.white ? 0 : 2);
  const bool termsPay =
      kAddsTerms && sameRows && c.simd && std::llabs(static_cast<int32_t>(vRow)) <= 3 * (int64_t{1} << 18) / 4;
  const uint8_t* terms = nullptr;
  // Any other 32-bit walk that enlarges by 4/3 or more adds the terms of its whole
  // source region, made once, when the region is no larger than the clipped box.
  const int64_t stepU = static_cast<int32_t>(uStepX), stepV = static_cast<int32_t>(vStepX);
  const int64_t regionArea = int64_t{uLimit >> 18} * (vLimit >> 18);
  const bool regionTermsPay = kAddsTerms && C.fam == 32 && !sameRows && c.simd &&
                              stepU * stepU + stepV * stepV <= 9 * (int64_t{1} << 32) &&
                              regionArea <= int64_t{cols} * w.rowsLeft && regionArea <= int64_t{1} << 20;
  for (int32_t rowsLeft = w.rowsLeft; rowsLeft > 0; --rowsLeft, u += uRow, v += vRow, drow += dRow) {
    // The next row's screen line is asked for at the column where the last row
    // began (0 before the first row): a row of a small draw is done before the
    // processor would reach the next by itself.
    if (rowsLeft > 1) __builtin_prefetch(drow + dRow + static_cast<ptrdiff_t>(lo) * dbpp, 1);
    bool straight;
    if (sameRows && spanKnown && v < vLimit) {
      straight = knownStraight, lo = knownLo, hi = knownHi;
    } else {
      straight = RotateRowSpan(w, u, v, lo, hi);
      if (sameRows && v < vLimit) spanKnown = true, knownStraight = straight, knownLo = lo, knownHi = hi;
    }
    if (straight) {
      if (lo >= hi) continue;
      if (!sameRows) {
        a = lo, b = hi;
        if (regionTermsPay) {
          if (!terms) terms = RotateRegionTerms(c, kForm);
          RotateTermSpan(c, terms, u + static_cast<uint32_t>(a) * uStepX, v + static_cast<uint32_t>(a) * vStepX, uStepX,
                         vStepX, drow + static_cast<ptrdiff_t>(a) * dbpp, b - a);
        } else if (!c.extents || TrimRotateSpan(w, c.extents, u, v, a, b)) {
          Span<C>(c, u + static_cast<uint32_t>(a) * uStepX, v + static_cast<uint32_t>(a) * vStepX, uStepX, vStepX,
                  drow + static_cast<ptrdiff_t>(a) * dbpp, b - a);
        }
        continue;
      }
      if (const uint32_t ty = v >> 18; ty != lastTy) {
        lastTy = ty, a = lo, b = hi, texels = nullptr, terms = nullptr;
        some = !c.extents || TrimRotateSpan(w, c.extents, u, v, a, b);
      }
      if (!some) continue;
      const uint32_t ua = u + static_cast<uint32_t>(a) * uStepX;
      if constexpr (kAddsTerms) {
        if (termsPay) {
          if (!terms) terms = RotateRowTerms(c, RotateRowTexels(c, ua, v, b - a), b - a, C.fam, kForm);
          uint8_t* const dp = drow + static_cast<ptrdiff_t>(a) * dbpp;
          if constexpr (C.fam == 32) c.simd->addTerms(dp, terms, b - a);
          else c.simd->addTerms16(dp, terms, b - a);
          continue;
        }
      }
      if constexpr (kKind != kRowNone) {
        if (c.simd) {
          if (!texels) texels = RotateRowTexels(c, ua, v, b - a);
          RowOf<C>(c, drow + static_cast<ptrdiff_t>(a) * dbpp, texels, b - a);
          continue;
        }
      }
      Span<C>(c, ua, v, uStepX, 0, drow + static_cast<ptrdiff_t>(a) * dbpp, b - a);
      continue;
    }
    uint8_t* dp = drow;
    uint32_t pu = u, pv = v;
    for (int32_t i = 0; i < cols; ++i, dp += dbpp, pu += uStepX, pv += vStepX) {
      if (pu < uLimit && pv < vLimit) Span<C>(c, pu, pv, 0, 0, dp, 1);
    }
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
