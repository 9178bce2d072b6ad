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
#include "softrender/pixelrules.h"

namespace blitk {

enum : int { kNoSpecial = 0, kSpecialInt = 1, kSpecialMmx = 2 };

struct BlitCfg {
  int fam;    // 16 or 32
  bool pal;   // palette source
  int mode;   // 0, 1, 2, 3, 4, 10, 11
  bool blend; // blend image
  bool white; // bright white
  bool alpha; // source alpha channel (never with pal)
  bool trans;
  int special;
};

// Which alpha rules a 5:6:5 pixel takes.
enum AlphaCase : int { kNoAlpha = 0, kUnweighted = 1, kWeighted = 2 };

[[gnu::always_inline]] inline uint32_t Ld16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
[[gnu::always_inline]] inline uint32_t Ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
[[gnu::always_inline]] inline uint64_t Ld64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
[[gnu::always_inline]] inline void St16(uint8_t* p, uint32_t v) {
  const uint16_t h = static_cast<uint16_t>(v);
  std::memcpy(p, &h, 2);
}
[[gnu::always_inline]] inline void St32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
[[gnu::always_inline]] inline void St64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

constexpr bool TakesParam(int mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 10 || mode == 11; }

// ---------------------------------------------------------------------------
// 32-bit pixels

template <BlitCfg C, bool UseA>
[[gnu::always_inline]] inline void Apply32(const BlitCtx& c, uint32_t s, uint32_t wgt, uint32_t a, uint8_t* dp) {
  using namespace pxrule;
  constexpr int n = int(C.blend) + int(UseA) + int(TakesParam(C.mode));
  if constexpr (C.mode == 0 && !C.blend && C.white && (n == 0 || (C.alpha && !C.trans))) {
    St32(dp, s);  // whole-word copy (an alpha source with trans off ignores its alpha)
    return;
  } else {
    uint32_t P = 1;
    if constexpr (C.blend) P *= wgt;
    if constexpr (UseA) P *= a;
    if constexpr (TakesParam(C.mode)) P *= c.param;
    const uint32_t d = Ld32(dp);
    uint32_t x0 = s & 0xFFu, x1 = (s >> 8) & 0xFFu, x2 = (s >> 16) & 0xFFu;
    if constexpr (C.mode == 10) {
      x0 = 255 - x0;
      x1 = 255 - x1;
      x2 = 255 - x2;
    }
    if constexpr (!C.white) {
      x0 = c.prodB[x0];
      x1 = c.prodG[x1];
      x2 = c.prodR[x2];
    }
    if constexpr (C.mode == 2 || C.mode == 3) {
      uint32_t u0, u1, u2;
      if constexpr (n == 1) {
        u0 = c.prodP[x0];
        u1 = c.prodP[x1];
        u2 = c.prodP[x2];
      } else {
        u0 = Scale(x0, P, n);
        u1 = Scale(x1, P, n);
        u2 = Scale(x2, P, n);
      }
      const uint32_t u = (u2 << 16) | (u1 << 8) | u0;
      St32(dp, C.mode == 2 ? PackedAdd(u, d) : PackedSub(u, d));
    } else if constexpr (C.mode == 4) {
      St32(dp, Pack3(d, Multiply(x0, Byte(d, 0), P, n), Multiply(x1, Byte(d, 1), P, n), Multiply(x2, Byte(d, 2), P, n)));
    } else {
      uint32_t y0 = x0, y1 = x1, y2 = x2;
      if constexpr (C.mode == 11) {
        y0 = (x0 * Byte(d, 0)) >> 8;
        y1 = (x1 * Byte(d, 1)) >> 8;
        y2 = (x2 * Byte(d, 2)) >> 8;
      }
      if constexpr (n == 0) {
        St32(dp, Pack3(d, y0, y1, y2));
      } else if constexpr (n == 1) {
        const uint32_t y = (y2 << 16) | (y1 << 8) | y0;
        St32(dp, (d & 0xFF000000u) | Weigh1RB(d, y, P) | Weigh1G(d, y, P));
      } else {
        St32(dp, Pack3(d, Weigh(Byte(d, 0), y0, P, n), Weigh(Byte(d, 1), y1, P, n), Weigh(Byte(d, 2), y2, P, n)));
      }
    }
  }
}

template <BlitCfg C>
[[gnu::always_inline]] inline void Pixel32(const BlitCtx& c, uint32_t s, uint32_t wgt, uint8_t* dp) {
  if constexpr (C.alpha) {
    const uint32_t a = s >> 24;
    if constexpr (C.trans) {
      if constexpr (C.mode != 4) {
        if (a == 0) return;
      }
      if (a == 255) {
        Apply32<C, false>(c, s, wgt, 0, dp);
        return;
      }
    }
    Apply32<C, true>(c, s, wgt, a, dp);
  } else {
    Apply32<C, false>(c, s, wgt, 0, dp);
  }
}

// Fetches source pixel x of a row; false when the colour key skips it.
template <BlitCfg C>
[[gnu::always_inline]] inline bool Fetch32(const BlitCtx& c, const uint8_t* srow, int x, uint32_t& s) {
  if constexpr (C.pal) {
    const uint32_t idx = srow[x];
    if constexpr (C.trans) {
      if (idx == c.transValue) return false;
    }
    s = Ld32(c.palette + 4 * idx);
  } else {
    s = Ld32(srow + 4 * x);
    if constexpr (C.trans && !C.alpha) {
      if (s == c.transValue) return false;
    }
  }
  return true;
}

template <BlitCfg C>
void Rows32(const BlitCtx& c) {
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const uint8_t* brow = c.blend;
  const int w = c.w;
  for (int y = 0; y < c.h; ++y) {
    if constexpr (C.mode == 0 && !C.pal && !C.blend && C.white && !C.trans) {
      std::memcpy(drow, srow, static_cast<size_t>(w) * 4);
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

// Special loops: halving (mode 1, p = 128) and full-strength add and subtract
// (modes 2 and 3, p = 255). The MMX forms take two pixels per 64-bit step.
template <BlitCfg C>
[[gnu::always_inline]] inline uint32_t Special32Int(uint32_t s, uint32_t d) {
  if constexpr (C.mode == 1) return pxrule::Halve(s, d);
  else if constexpr (C.mode == 2) return pxrule::FullPackedAdd(s, d);
  else return pxrule::PackedSub(s, d);
}
template <BlitCfg C>
[[gnu::always_inline]] inline uint64_t Special32Pair(uint64_t s, uint64_t d) {
  if constexpr (C.mode == 1) return pxrule::HalvePair(s, d);
  else if constexpr (C.mode == 2) return pxrule::SatAddBytes(s, d);
  else return pxrule::SatSubBytes(s, d);
}

template <BlitCfg C>
void Special32(const BlitCtx& c) {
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
// 16-bit 5:6:5 pixels

template <BlitCfg C, int Ch>
[[gnu::always_inline]] inline int32_t Br(const BlitCtx& c, uint32_t v) {
  if constexpr (C.white) {
    return int32_t(v);
  } else if constexpr (Ch == 0) {
    return int32_t(c.prodR[v]);
  } else if constexpr (Ch == 1) {
    return int32_t(c.prodG[v]);
  } else {
    return int32_t(c.prodB[v]);
  }
}

template <BlitCfg C, int K>
[[gnu::always_inline]] inline void Apply16(const BlitCtx& c, uint32_t s, uint32_t a, uint32_t wgt, uint8_t* dp) {
  using namespace pxrule;
  constexpr bool Wt = K == kWeighted;
  if constexpr (C.mode == 0 && !C.blend && C.white && (!Wt || !C.trans)) {
    St16(dp, s);  // plain copy (an alpha source with trans off ignores its alpha)
    return;
  } else {
    const uint32_t d = Ld16(dp);
    const int32_t sR = int32_t(R5(s)), sG = int32_t(G6(s)), sB = int32_t(B5(s));
    const int32_t dR = int32_t(R5(d)), dG = int32_t(G6(d)), dB = int32_t(B5(d));
    const int32_t w = int32_t(wgt), al = int32_t(a), p = int32_t(c.param);
    int32_t nR, nG, nB;
    if constexpr (C.mode == 0) {
      const int32_t xR = Br<C, 0>(c, sR), xG = Br<C, 1>(c, sG), xB = Br<C, 2>(c, sB);
      if constexpr (!Wt && !C.blend) {
        nR = xR, nG = xG, nB = xB;
      } else {
        constexpr int k = int(C.blend) + int(Wt);
        int32_t Kw = 1;
        if constexpr (C.blend) Kw *= w;
        if constexpr (Wt) Kw *= al;
        nR = Mix(xR, dR, Kw, k), nG = Mix(xG, dG, Kw, k), nB = Mix(xB, dB, Kw, k);
      }
    } else if constexpr (C.mode == 1) {
      const int32_t xR = Br<C, 0>(c, sR), xG = Br<C, 1>(c, sG), xB = Br<C, 2>(c, sB);
      if constexpr (!C.blend && K == kNoAlpha && C.white) {
        nR = c.lerp[xR * 64 + dR], nG = c.lerp[xG * 64 + dG], nB = c.lerp[xB * 64 + dB];
      } else if constexpr (!C.blend && !Wt) {
        nR = dR + c.delta[xR - dR], nG = dG + c.delta[xG - dG], nB = dB + c.delta[xB - dB];
      } else {
        constexpr int k = int(C.blend) + int(Wt) + 1;
        int32_t Kw = p;
        if constexpr (C.blend) Kw *= w;
        if constexpr (Wt) Kw *= al;
        nR = Mix(xR, dR, Kw, k), nG = Mix(xG, dG, Kw, k), nB = Mix(xB, dB, Kw, k);
      }
    } else if constexpr (C.mode == 2 || C.mode == 3) {
      uint32_t xR, xG, xB;
      if constexpr (!Wt && !C.blend) {
        xR = Br<C, 0>(c, sR), xG = Br<C, 1>(c, sG), xB = Br<C, 2>(c, sB);
      } else if constexpr (!Wt) {
        xR = (Br<C, 0>(c, sR) * w) >> 8, xG = (Br<C, 1>(c, sG) * w) >> 8, xB = (Br<C, 2>(c, sB) * w) >> 8;
      } else if constexpr (!C.blend) {
        xR = Br<C, 0>(c, (sR * al) >> 8), xG = Br<C, 1>(c, (sG * al) >> 8), xB = Br<C, 2>(c, (sB * al) >> 8);
      } else {
        xR = (Br<C, 0>(c, sR) * al * w) >> 16, xG = (Br<C, 1>(c, sG) * al * w) >> 16,
        xB = (Br<C, 2>(c, sB) * al * w) >> 16;
      }
      const uint32_t t = Pack565(c.prodP[xR], c.prodP[xG], c.prodP[xB]);
      St16(dp, C.mode == 2 ? AddSat565(t, d, true) : SubSat565(t, d));
      return;
    } else if constexpr (C.mode == 4) {
      constexpr int k = int(C.blend) + int(Wt);
      int32_t Kw = 1;
      if constexpr (C.blend) Kw *= w;
      if constexpr (Wt) Kw *= al;
      nR = Multiply565(dR, Br<C, 0>(c, sR), Kw, 5, k);
      nG = Multiply565(dG, Br<C, 1>(c, sG), Kw, 6, k);
      nB = Multiply565(dB, Br<C, 2>(c, sB), Kw, 5, k);
    } else {  // 10 and 11
      int32_t xR, xG, xB;
      if constexpr (C.mode == 10) {
        xR = Br<C, 0>(c, 31 - sR), xG = Br<C, 1>(c, 63 - sG), xB = Br<C, 2>(c, 31 - sB);
      } else {
        xR = (Br<C, 0>(c, sR) * dR) >> 5, xG = (Br<C, 1>(c, sG) * dG) >> 6, xB = (Br<C, 2>(c, sB) * dB) >> 5;
      }
      if constexpr (!C.blend && !Wt) {
        nR = dR + c.delta[xR - dR], nG = dG + c.delta[xG - dG], nB = dB + c.delta[xB - dB];
      } else {
        constexpr int k = int(C.blend) + int(Wt) + 1;
        int32_t Kw = p;
        if constexpr (C.blend) Kw *= w;
        if constexpr (Wt) Kw *= al;
        nR = Mix(xR, dR, Kw, k), nG = Mix(xG, dG, Kw, k), nB = Mix(xB, dB, Kw, k);
        if constexpr (C.mode == 11 && C.white && !C.blend && Wt) nG = MulBlendGreen(sG, dG, al, p);
      }
    }
    St16(dp, Pack565(uint32_t(nR), uint32_t(nG), uint32_t(nB)));
  }
}

template <BlitCfg C>
[[gnu::always_inline]] inline void Pixel16(const BlitCtx& c, uint32_t s, uint32_t a, uint32_t wgt, uint8_t* dp) {
  if constexpr (C.alpha) {
    if constexpr (C.trans) {
      if constexpr (C.mode <= 3) {
        if (a == 0) return;
      }
      if (a == 255) {
        Apply16<C, kUnweighted>(c, s, a, wgt, dp);
        return;
      }
    }
    Apply16<C, kWeighted>(c, s, a, wgt, dp);
  } else {
    Apply16<C, kNoAlpha>(c, s, 0, wgt, dp);
  }
}

// Fetches the colour (and alpha) of source pixel x; false when the colour key skips it.
template <BlitCfg C>
[[gnu::always_inline]] inline bool Fetch16(const BlitCtx& c, const uint8_t* srow, int x, uint32_t& s, uint32_t& a) {
  if constexpr (C.pal) {
    const uint32_t idx = srow[x];
    if constexpr (C.trans) {
      if (idx == c.transValue) return false;
    }
    s = Ld16(c.palette + 2 * idx);
  } else if constexpr (C.alpha) {
    const uint32_t cell = Ld32(srow + 4 * x);
    s = cell & 0xFFFFu;
    a = (cell >> 16) & 0xFFu;
  } else {
    s = Ld16(srow + 2 * x);
    if constexpr (C.trans) {
      if (s == c.transValue) return false;
    }
  }
  return true;
}

template <BlitCfg C>
void Rows16(const BlitCtx& c) {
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
                          (I & 1) != 0, kNoSpecial}>),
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
    t.special[0][0] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, false, kSpecialInt}>;
    t.special[1][0] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, true, kSpecialInt}>;
    if constexpr (mmxSplit) {
      t.special[0][1] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, false, kSpecialMmx}>;
      t.special[1][1] = &BlitLoop<BlitCfg{Fam, Pal, Mode, false, true, false, true, kSpecialMmx}>;
    } else {
      t.special[0][1] = t.special[0][0];
      t.special[1][1] = t.special[1][0];
    }
  }
  return t;
}

}  // namespace blitk
