// The blit kernel's inner loops: one traversal template per family, specialised
// per combination of modifiers so that a loop tests nothing but the pixel.
// Included only by the units that instantiate the loop tables; include it first.
#pragma once
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include <cstdint>
#include <cstring>
#include <utility>

#include "softrender/blit_select.h"
#include "softrender/pixel_ops.h"

namespace blitk {

using namespace pxop;
using BlitCfg = LoopCfg;

// ---------------------------------------------------------------------------
// 32-bit rows

// Whole rows through the SIMD level's helper; false at the scalar level.
template <BlitCfg C>
[[gnu::always_inline]] inline bool VectorRows(const BlitCtx& c) {
  constexpr int K = RowKindOf(C);
  if constexpr (K == kRowNone || K == kRowCopy) {
    return false;
  } else {
    if (!c.simd) return false;
    const uint8_t* srow = c.src;
    uint8_t* drow = c.dst;
    for (int y = 0; y < c.h; ++y, srow += c.srcPitch, drow += c.dstPitch) RowOf<C>(c, drow, srow, c.w);
    return true;
  }
}

template <BlitCfg C>
void Rows32(const BlitCtx& c) {
  if (VectorRows<C>(c)) return;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const uint8_t* brow = c.blend;
  const int w = c.w;
  for (int y = 0; y < c.h; ++y) {
    if constexpr (C.mode == 0 && !C.pal && !C.blend && C.white && !C.trans) {
      std::memcpy(drow, srow, static_cast<size_t>(w) * 4);
    } else if constexpr (RowKindOf(C) == kRowAlphaOver) {
      // Pixel pairs whose alphas are both 0 or both 255 are skipped or copied whole.
      int x = 0;
      for (; x + 1 < w; x += 2) {
        const uint64_t pair = Ld64(srow + 4 * x), alphas = pair & 0xFF000000FF000000ull;
        if (alphas == 0) continue;
        if (alphas == 0xFF000000FF000000ull) {
          St64(drow + 4 * x, pair);
          continue;
        }
        Pixel32<C>(c, static_cast<uint32_t>(pair), 0, drow + 4 * x);
        Pixel32<C>(c, static_cast<uint32_t>(pair >> 32), 0, drow + 4 * x + 4);
      }
      if (x < w) Pixel32<C>(c, Ld32(srow + 4 * x), 0, drow + 4 * x);
    } else {
      for (int x = 0; x < w; ++x) {
        uint32_t s;
        if (!Fetch32<C>(c, srow, x, s)) continue;
        uint32_t wgt = 0;
        if constexpr (C.blend) wgt = c.ramp[brow[x]];
        Pixel32<C>(c, s, wgt, drow + 4 * x);
      }
    }
    srow += c.srcPitch;
    drow += c.dstPitch;
    if constexpr (C.blend) brow += c.blendPitch;
  }
}

// Special loops; the MMX forms take two pixels per step.
template <BlitCfg C>
void Special32(const BlitCtx& c) {
  if (VectorRows<C>(c)) return;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const int w = c.w;
  for (int y = 0; y < c.h; ++y) {
    if constexpr (C.special == kSpecialInt) {
      for (int x = 0; x < w; ++x) {
        uint32_t s;
        if (!Fetch32<C>(c, srow, x, s)) continue;
        uint8_t* dp = drow + 4 * x;
        St32(dp, Special32Int<C>(s, Ld32(dp)));
      }
    } else {
      int x = 0;
      for (; x + 1 < w; x += 2) {
        uint32_t s0 = 0, s1 = 0;
        const bool draw0 = Fetch32<C>(c, srow, x, s0);
        const bool draw1 = Fetch32<C>(c, srow, x + 1, s1);
        uint8_t* dp = drow + 4 * x;
        if (draw0 && draw1) {
          St64(dp, Special32Pair<C>(s0 | (uint64_t(s1) << 32), Ld64(dp)));
        } else if (draw0) {
          St32(dp, uint32_t(Special32Pair<C>(s0, Ld32(dp))));
        } else if (draw1) {
          St32(dp + 4, uint32_t(Special32Pair<C>(s1, Ld32(dp + 4))));
        }
      }
      if (x < w) {
        uint32_t s;
        if (Fetch32<C>(c, srow, x, s)) {
          uint8_t* dp = drow + 4 * x;
          St32(dp, uint32_t(Special32Pair<C>(s, Ld32(dp))));
        }
      }
    }
    srow += c.srcPitch;
    drow += c.dstPitch;
  }
}

// ---------------------------------------------------------------------------
// 5:6:5 rows

template <BlitCfg C>
void Rows16(const BlitCtx& c) {
  if (VectorRows<C>(c)) return;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const uint8_t* brow = c.blend;
  const int w = c.w;
  for (int y = 0; y < c.h; ++y) {
    if constexpr (C.mode == 0 && !C.pal && !C.alpha && !C.blend && C.white && !C.trans) {
      std::memcpy(drow, srow, static_cast<size_t>(w) * 2);
    } else {
      for (int x = 0; x < w; ++x) {
        uint32_t s = 0, a = 0;
        if (!Fetch16<C>(c, srow, x, s, a)) continue;
        uint32_t wgt = 0;
        if constexpr (C.blend) wgt = c.ramp[brow[x]];
        Pixel16<C>(c, s, a, wgt, drow + 2 * x);
      }
    }
    srow += c.srcPitch;
    drow += c.dstPitch;
    if constexpr (C.blend) brow += c.blendPitch;
  }
}

// Packed special loops, taking pixel pairs from the first pixel of each clipped row.
template <BlitCfg C>
void Special16(const BlitCtx& c) {
  using namespace pxrule;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const int w = c.w;
  for (int y = 0; y < c.h; ++y) {
    int x = 0;
    for (; x + 1 < w; x += 2) {
      uint32_t s0 = 0, s1 = 0, a = 0;
      const bool draw0 = Fetch16<C>(c, srow, x, s0, a);
      const bool draw1 = Fetch16<C>(c, srow, x + 1, s1, a);
      uint8_t* dp = drow + 2 * x;
      if (draw0 && draw1) {
        const uint32_t S = s0 | (s1 << 16), D = Ld32(dp);
        uint32_t r;
        if constexpr (C.mode == 1) r = Halve565(S, D);
        else if constexpr (C.mode == 2) r = AddSat565Pair(S, D);
        else r = SubSat565Pair(S, D);
        St32(dp, r);
      } else if (draw0 || draw1) {
        uint8_t* p = draw0 ? dp : dp + 2;
        const uint32_t s = draw0 ? s0 : s1, d = Ld16(p);
        if constexpr (C.mode == 1) St16(p, Halve565(s, d));
        else if constexpr (C.mode == 2) St16(p, AddSat565(s, d, false));
        else St16(p, SubSat565(s, d));
      }
    }
    if (x < w) {
      uint32_t s = 0, a = 0;
      if (Fetch16<C>(c, srow, x, s, a)) {
        uint8_t* p = drow + 2 * x;
        const uint32_t d = Ld16(p);
        if constexpr (C.mode == 1) St16(p, Halve565(s, d));
        else if constexpr (C.mode == 2) St16(p, AddSat565(s, d, false));
        else St16(p, SubSat565(s, d));
      }
    }
    srow += c.srcPitch;
    drow += c.dstPitch;
  }
}

// ---------------------------------------------------------------------------
// One loop and the tables

template <BlitCfg C>
void BlitLoop(const BlitCtx& c) {
  if constexpr (C.fam == 32) {
    if constexpr (C.special != kNoSpecial) Special32<C>(c);
    else Rows32<C>(c);
  } else {
    if constexpr (C.special != kNoSpecial) Special16<C>(c);
    else Rows16<C>(c);
  }
}

constexpr int SpecialParamOf(int mode) { return mode == 1 ? 128 : (mode == 2 || mode == 3) ? 255 : 0; }

template <int Fam, bool Pal, int Mode, size_t... I>
constexpr void FillModeLoops(BlitModeTable& t, std::index_sequence<I...>) {
  // Index bits, highest first: blend image, white bright, alpha channel, trans.
  ((t.loops[(I >> 3) & 1][(I >> 2) & 1][(I >> 1) & 1][I & 1] =
        &BlitLoop<BlitCfg{Fam, Pal, Mode, ((I >> 3) & 1) != 0, ((I >> 2) & 1) != 0, !Pal && ((I >> 1) & 1) != 0,
                          (I & 1) != 0, kNoSpecial, kKernelBlit}>),
   ...);
}

template <int Fam, bool Pal, int Mode>
constexpr BlitModeTable MakeModeTable() {
  BlitModeTable t{};
  FillModeLoops<Fam, Pal, Mode>(t, std::make_index_sequence<16>{});
  constexpr int sp = SpecialParamOf(Mode);
  t.specialParam = sp;
  if constexpr (sp != 0) {
    // The 32-bit family has MMX loops for palette modes 2 and 3 and direct modes 1, 2 and 3.
    constexpr bool mmxSplit = Fam == 32 && (Mode == 2 || Mode == 3 || (Mode == 1 && !Pal));
    t.special[0][0] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, false, kSpecialInt, kKernelBlit}>;
    t.special[1][0] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, true, kSpecialInt, kKernelBlit}>;
    if constexpr (mmxSplit) {
      t.special[0][1] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, false, kSpecialMmx, kKernelBlit}>;
      t.special[1][1] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, true, kSpecialMmx, kKernelBlit}>;
    } else {
      t.special[0][1] = t.special[0][0];
      t.special[1][1] = t.special[1][0];
    }
  }
  return t;
}

}  // namespace blitk
