// The stretched blit's inner loops: one traversal template stepping source and
// blend image with 16.16 error terms (mirrored by negative steps), specialised per
// combination of modifiers. Included only by the units that instantiate the loop
// tables; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>
#include <utility>

#include "softrender/pixel_ops.h"
#include "softrender/stretch_select.h"

namespace stretchk {

using namespace pxop;

// One destination row. Each source pixel is fetched and its rule chosen once, then
// applied to every destination pixel it covers: after a pixel the error term drops
// by one pixel, and the source advances while it is not above 0.
template <LoopCfg C>
[[gnu::always_inline]] inline void Row(const StretchCtx& c, const uint8_t* sp, const uint8_t* bp, uint8_t* dp) {
  constexpr int dbpp = C.fam == 32 ? 4 : 2;
  uint8_t* const end = dp + static_cast<ptrdiff_t>(c.w) * dbpp;
  int32_t e = c.ex0;
  bool done = false;
  // Applies op to the destination pixels of the current source pixel.
  auto cover = [&](auto&& op) __attribute__((always_inline)) {
    for (;;) {
      op(dp);
      dp += dbpp;
      if (dp == end) {
        done = true;
        return;
      }
      e -= 65536;
      if (e <= 0) return;
    }
  };
  for (;;) {
    uint32_t s = 0, a = 0;
    bool drawn;
    if constexpr (C.fam == 32) drawn = Fetch32<C>(c, sp, 0, s);
    else drawn = Fetch16<C>(c, sp, 0, s, a);
    uint32_t wgt = 0;
    if constexpr (C.blend) wgt = c.ramp[*bp];
    if (!drawn) {
      cover(NoPixel{});
    } else if constexpr (C.special == kSpecialMmx) {
      cover([s](uint8_t* p) __attribute__((always_inline)) { St32(p, static_cast<uint32_t>(Special32Pair<C>(s, Ld32(p)))); });
    } else if constexpr (C.special == kSpecialInt && C.fam == 32) {
      cover([s](uint8_t* p) __attribute__((always_inline)) { St32(p, Special32Int<C>(s, Ld32(p))); });
    } else if constexpr (C.special == kSpecialInt) {
      cover([s](uint8_t* p) __attribute__((always_inline)) { St16(p, pxrule::SubSat565(s, Ld16(p))); });
    } else if constexpr (C.fam == 32) {
      WithRule32<C>(c, s, wgt, cover);
    } else {
      WithRule16<C>(c, s, a, wgt, cover);
    }
    if (done) return;
    do {
      e += c.kx;
      sp += c.srcStep;
      if constexpr (C.blend) bp += c.blendStep;
    } while (e <= 0);
  }
}

// One destination row through the SIMD level's helper: the source pixel of every
// column, from the offsets the stepping gives every row alike, then whole chunks.
template <LoopCfg C>
[[gnu::always_inline]] inline void VectorRow(const StretchCtx& c, const ptrdiff_t* columns, const uint8_t* srow,
                                             uint8_t* dp) {
  constexpr int K = RowKindOf(C);
  uint32_t buf[kRowChunk];
  for (int x = 0; x < c.w;) {
    const int n = c.w - x < kRowChunk ? c.w - x : kRowChunk;
    for (int i = 0; i < n; ++i) buf[i] = Ld32(srow + columns[x + i]);
    RowOf<C>(c, dp, reinterpret_cast<const uint8_t*>(buf), n);
    dp += RowDstBytes(K) * n;
    x += n;
  }
}

// The row stepping of Row, once per call: the source offset of each column.
inline const ptrdiff_t* ColumnOffsets(const StretchCtx& c) {
  ptrdiff_t* columns = StretchColumnScratch(c.w);
  ptrdiff_t off = 0;
  int32_t e = c.ex0;
  for (int i = 0;;) {
    columns[i] = off;
    if (++i == c.w) break;
    e -= 65536;
    while (e <= 0) {
      e += c.kx;
      off += c.srcStep;
    }
  }
  return columns;
}

// The destination rows, each with its source row (and blend row when Blend):
// after a row the error term drops by one row, and the source advances while it
// is not above 0.
template <bool Blend, typename RowFn>
[[gnu::always_inline]] inline void ForEachRow(const StretchCtx& c, RowFn&& row) {
  const uint8_t* srow = c.src;
  const uint8_t* brow = c.blend;
  uint8_t* drow = c.dst;
  int32_t ey = c.ey;
  for (int y = 0;;) {
    row(srow, brow, drow);
    if (++y == c.h) return;
    drow += c.dstPitch;
    ey -= 65536;
    while (ey <= 0) {
      ey += c.ky;
      srow += c.srcRowStep;
      if constexpr (Blend) brow += c.blendRowStep;
    }
  }
}

template <LoopCfg C>
void StretchLoop(const StretchCtx& c) {
  if constexpr (RowKindOf(C) != kRowNone) {
    if (c.simd) {
      const ptrdiff_t* columns = ColumnOffsets(c);
      ForEachRow<false>(c, [&](const uint8_t* srow, const uint8_t*, uint8_t* drow) __attribute__((always_inline)) {
        VectorRow<C>(c, columns, srow, drow);
      });
      return;
    }
  }
  ForEachRow<C.blend>(c, [&](const uint8_t* srow, const uint8_t* brow, uint8_t* drow) __attribute__((always_inline)) {
    Row<C>(c, srow, brow, drow);
  });
}

template <int Fam, bool Pal, int Mode, size_t... I>
constexpr void FillStretchLoops(StretchModeTable& t, std::index_sequence<I...>) {
  // Index bits, highest first: blend image, white bright, alpha channel, trans.
  ((t.loops[(I >> 3) & 1][(I >> 2) & 1][(I >> 1) & 1][I & 1] =
        &StretchLoop<LoopCfg{Fam, Pal, Mode, ((I >> 3) & 1) != 0, ((I >> 2) & 1) != 0, !Pal && ((I >> 1) & 1) != 0,
                             (I & 1) != 0, kNoSpecial, kKernelStretch}>),
   ...);
}

template <int Fam, bool Pal, int Mode>
constexpr StretchModeTable MakeStretchTable() {
  StretchModeTable t{};
  FillStretchLoops<Fam, Pal, Mode>(t, std::make_index_sequence<16>{});
  if constexpr (Mode == 3) {
    // Subtract at p = 255 takes the source as stored; 32-bit images subtract every
    // byte exactly under the MMX flag.
    t.specialParam = 255;
    t.special[0][0] = &StretchLoop<LoopCfg{Fam, Pal, 3, false, true, false, false, kSpecialInt, kKernelStretch}>;
    t.special[1][0] = &StretchLoop<LoopCfg{Fam, Pal, 3, false, true, false, true, kSpecialInt, kKernelStretch}>;
    if constexpr (Fam == 32) {
      t.special[0][1] = &StretchLoop<LoopCfg{Fam, Pal, 3, false, true, false, false, kSpecialMmx, kKernelStretch}>;
      t.special[1][1] = &StretchLoop<LoopCfg{Fam, Pal, 3, false, true, false, true, kSpecialMmx, kKernelStretch}>;
    } else {
      t.special[0][1] = t.special[0][0];
      t.special[1][1] = t.special[1][0];
    }
  }
  return t;
}

}  // namespace stretchk
