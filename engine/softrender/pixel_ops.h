// The pixel operations of the textured kernels: fetch, colour key, source alpha,
// bright colour, blend-image weight and the arithmetic of every blend mode, for
// 32-bit and 5:6:5 images. A kernel's traversal template hands each drawn pixel to
// them; the kernel's traits carry the few places where the kernels' rules differ.
// Included only by the units that instantiate loop tables, after the traversal's
// optimisation pragma.
#pragma once
#include <cstdint>
#include <cstring>

#include "softrender/loop_table.h"
#include "softrender/pixelrules.h"
#include "softrender/simd.h"

namespace pxop {

enum : int { kNoSpecial = 0, kSpecialInt = 1, kSpecialMmx = 2 };

// The kernels whose loops run these operations.
enum : int { kKernelBlit = 0, kKernelStretch = 1, kKernelTriangle = 2, kKernelRotate = 3 };

// Where a kernel's pixels depart from the rules every textured kernel shares.
struct KernelTraits {
  bool copiesAlphaTransOff;  // mode 0, white, no blend image: an alpha source with trans off is copied whole
  bool lerp6;                // 5:6:5 mode 1, white, p the only factor: the lerp6 table, not the delta row
  bool drawsAlpha0Black;     // mode 4, trans on: alpha 0 is multiplied in (black), not skipped
};
// The blit keeps rules of its own; the stretched blit and the triangles share the
// others; the rotated blit shares them but multiplies alpha 0 in as the blit does.
constexpr KernelTraits TraitsOf(int kernel) {
  return kernel == kKernelBlit     ? KernelTraits{true, true, true}
         : kernel == kKernelRotate ? KernelTraits{false, false, true}
                                   : KernelTraits{false, false, false};
}

// One inner loop's modifiers.
struct LoopCfg {
  int fam;    // 16 or 32
  bool pal;   // palette source
  int mode;   // 0, 1, 2, 3, 4, 10, 11
  bool blend; // blend image
  bool white; // bright white
  bool alpha; // source alpha channel (never with pal)
  bool trans;
  int special;
  int kernel;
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

template <LoopCfg C, bool UseA>
[[gnu::always_inline]] inline void Apply32(const PixelCtx& c, uint32_t s, uint32_t wgt, uint32_t a, uint8_t* dp) {
  using namespace pxrule;
  constexpr KernelTraits Tr = TraitsOf(C.kernel);
  constexpr int n = int(C.blend) + int(UseA) + int(TakesParam(C.mode));
  if constexpr (C.mode == 0 && !C.blend && C.white && (n == 0 || (Tr.copiesAlphaTransOff && C.alpha && !C.trans))) {
    St32(dp, s);  // whole-word copy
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

// The operation of a skipped pixel.
struct NoPixel {
  [[gnu::always_inline]] void operator()(uint8_t*) const {}
};

// Decides once what a fetched 32-bit source pixel does and hands run() the pixel
// operation it takes: none (alpha 0 skipped), the rule without the alpha factor, or
// with it. A kernel may apply the operation to every pixel the source pixel covers.
template <LoopCfg C, class Run>
[[gnu::always_inline]] inline void WithRule32(const PixelCtx& c, uint32_t s, uint32_t wgt, Run&& run) {
  if constexpr (C.alpha) {
    const uint32_t a = s >> 24;
    if constexpr (C.trans) {
      if constexpr (C.mode != 4 || !TraitsOf(C.kernel).drawsAlpha0Black) {
        if (a == 0) {
          run(NoPixel{});
          return;
        }
      }
      if (a == 255) {
        run([&](uint8_t* dp) __attribute__((always_inline)) { Apply32<C, false>(c, s, wgt, 0, dp); });
        return;
      }
    }
    run([&](uint8_t* dp) __attribute__((always_inline)) { Apply32<C, true>(c, s, wgt, a, dp); });
  } else {
    run([&](uint8_t* dp) __attribute__((always_inline)) { Apply32<C, false>(c, s, wgt, 0, dp); });
  }
}

template <LoopCfg C>
[[gnu::always_inline]] inline void Pixel32(const PixelCtx& c, uint32_t s, uint32_t wgt, uint8_t* dp) {
  WithRule32<C>(c, s, wgt, [dp](auto&& op) __attribute__((always_inline)) { op(dp); });
}

// Fetches source pixel x of a row; false when the colour key skips it.
template <LoopCfg C>
[[gnu::always_inline]] inline bool Fetch32(const PixelCtx& c, const uint8_t* srow, int x, uint32_t& s) {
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


// Special loops: halving (mode 1, p = 128) and full-strength add and subtract
// (modes 2 and 3, p = 255) of the unweighted source. The MMX forms take two pixels
// per 64-bit step; a single pixel sits in the low half.
template <LoopCfg C>
[[gnu::always_inline]] inline uint32_t Special32Int(uint32_t s, uint32_t d) {
  if constexpr (C.mode == 1) return pxrule::Halve(s, d);
  else if constexpr (C.mode == 2) return pxrule::FullPackedAdd(s, d);
  else return pxrule::PackedSub(s, d);
}
template <LoopCfg C>
[[gnu::always_inline]] inline uint64_t Special32Pair(uint64_t s, uint64_t d) {
  if constexpr (C.mode == 1) return pxrule::HalvePair(s, d);
  else if constexpr (C.mode == 2) return pxrule::SatAddBytes(s, d);
  else return pxrule::SatSubBytes(s, d);
}

// ---------------------------------------------------------------------------
// 16-bit 5:6:5 pixels

template <LoopCfg C, int Ch>
[[gnu::always_inline]] inline int32_t Br(const PixelCtx& c, uint32_t v) {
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

template <LoopCfg C, int K>
[[gnu::always_inline]] inline void Apply16(const PixelCtx& c, uint32_t s, uint32_t a, uint32_t wgt, uint8_t* dp) {
  using namespace pxrule;
  constexpr KernelTraits Tr = TraitsOf(C.kernel);
  constexpr bool Wt = K == kWeighted;
  if constexpr (C.mode == 0 && !C.blend && C.white && (!Wt || (Tr.copiesAlphaTransOff && !C.trans))) {
    St16(dp, s);  // plain copy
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
      if constexpr (Tr.lerp6 && !C.blend && K == kNoAlpha && C.white) {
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

// WithRule32 for 5:6:5 pixels.
template <LoopCfg C, class Run>
[[gnu::always_inline]] inline void WithRule16(const PixelCtx& c, uint32_t s, uint32_t a, uint32_t wgt, Run&& run) {
  if constexpr (C.alpha) {
    if constexpr (C.trans) {
      // (Modes 10 and 11 weigh an alpha of 0 to no change: skipping it is the same.)
      if constexpr (C.mode != 4 || !TraitsOf(C.kernel).drawsAlpha0Black) {
        if (a == 0) {
          run(NoPixel{});
          return;
        }
      }
      if (a == 255) {
        run([&](uint8_t* dp) __attribute__((always_inline)) { Apply16<C, kUnweighted>(c, s, a, wgt, dp); });
        return;
      }
    }
    run([&](uint8_t* dp) __attribute__((always_inline)) { Apply16<C, kWeighted>(c, s, a, wgt, dp); });
  } else {
    run([&](uint8_t* dp) __attribute__((always_inline)) { Apply16<C, kNoAlpha>(c, s, 0, wgt, dp); });
  }
}

template <LoopCfg C>
[[gnu::always_inline]] inline void Pixel16(const PixelCtx& c, uint32_t s, uint32_t a, uint32_t wgt, uint8_t* dp) {
  WithRule16<C>(c, s, a, wgt, [dp](auto&& op) __attribute__((always_inline)) { op(dp); });
}

// Fetches the colour (and alpha) of source pixel x; false when the colour key skips it.
template <LoopCfg C>
[[gnu::always_inline]] inline bool Fetch16(const PixelCtx& c, const uint8_t* srow, int x, uint32_t& s, uint32_t& a) {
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

// ---------------------------------------------------------------------------
// Vector rows: the loops the frame uses (direct source, no blend image; 32-bit
// modes 0 and 1, the rotated blit's mode 2 and the blit's halving; 5:6:5 modes 0
// and 1 from alpha cells and the rotated blit's mode 2; under a bright colour the
// alpha-source kinds that tint first) hand whole rows of source pixels to a
// helper of the SIMD level.

enum RowKind : int {
  kRowNone,
  kRowCopy,
  kRowCopyKey,
  kRowAlphaOver,
  kRowAlphaBlend,
  kRowLerp,
  kRowLerpKey,
  kRowLerpAlphaTrans,
  kRowLerpAlpha,
  kRowAdd,
  kRowAddKey,
  kRowAddAlphaTrans,
  kRowAddAlpha,
  kRowHalve,
  kRowHalveKey,
  kRowAlphaOver16,
  kRowNarrow16,
  kRowAlphaBlend16,
  kRowLerpAlphaTrans16,
  kRowLerpAlpha16,
  kRowAddAlphaTrans16,
  kRowAddAlpha16,
};

constexpr int RowKindOf(LoopCfg C) {
  if (C.pal || C.blend || C.kernel == kKernelTriangle) return kRowNone;
  if (C.fam == 16) {
    // 5:6:5 from alpha cells; the blit copies them with trans off. A bright colour
    // tints the cells first (RowOf), except in mode 2, which scales by alpha first.
    if (!C.alpha || C.special != kNoSpecial) return kRowNone;
    if (C.mode == 0) {
      if (C.trans) return kRowAlphaOver16;
      return TraitsOf(C.kernel).copiesAlphaTransOff && C.white ? kRowNarrow16 : kRowAlphaBlend16;
    }
    if (C.mode == 1) return C.trans ? kRowLerpAlphaTrans16 : kRowLerpAlpha16;
    if (C.mode == 2 && C.white && C.kernel == kKernelRotate) return C.trans ? kRowAddAlphaTrans16 : kRowAddAlpha16;
    return kRowNone;
  }
  if (!C.white) {
    // A bright colour tints the source first (RowOf); only the kinds whose every
    // drawn pixel keeps the destination's top byte take the tinted source.
    if (!C.alpha || C.special != kNoSpecial) return kRowNone;
    if (C.mode == 0) return C.trans ? kRowNone : kRowAlphaBlend;
    if (C.mode == 1) return C.trans ? kRowLerpAlphaTrans : kRowLerpAlpha;
    if (C.mode == 2 && C.kernel == kKernelRotate) return C.trans ? kRowAddAlphaTrans : kRowAddAlpha;
    return kRowNone;
  }
  if (C.special != kNoSpecial) {
    if (C.mode != 1 || C.alpha) return kRowNone;
    return C.trans ? kRowHalveKey : kRowHalve;
  }
  if (C.mode == 0) {
    if (!C.alpha) return C.trans ? kRowCopyKey : kRowCopy;
    if (C.trans) return kRowAlphaOver;
    return TraitsOf(C.kernel).copiesAlphaTransOff ? kRowCopy : kRowAlphaBlend;
  }
  if (C.mode == 1) {
    if (!C.alpha) return C.trans ? kRowLerpKey : kRowLerp;
    return C.trans ? kRowLerpAlphaTrans : kRowLerpAlpha;
  }
  if (C.mode == 2 && C.kernel == kKernelRotate) {
    if (!C.alpha) return C.trans ? kRowAddKey : kRowAdd;
    return C.trans ? kRowAddAlphaTrans : kRowAddAlpha;
  }
  return kRowNone;
}

// Bytes per destination pixel of a helper kind.
constexpr int RowDstBytes(int kind) { return kind >= kRowAlphaOver16 ? 2 : 4; }

// n destination pixels at d from the n source pixels at s, by the helper of kind K.
template <int K>
[[gnu::always_inline]] inline void RunRow(const PixelCtx& c, uint8_t* d, const uint8_t* s, int n) {
  const SimdRowOps& o = *c.simd;
  if constexpr (K == kRowCopy) std::memcpy(d, s, static_cast<size_t>(n) * 4);
  else if constexpr (K == kRowCopyKey) o.copyKey(d, s, n, c.transValue);
  else if constexpr (K == kRowAlphaOver) o.alphaOver(d, s, n);
  else if constexpr (K == kRowAlphaBlend) o.alphaBlend(d, s, n);
  else if constexpr (K == kRowLerp) o.lerp(d, s, n, c.param);
  else if constexpr (K == kRowLerpKey) o.lerpKey(d, s, n, c.param, c.transValue);
  else if constexpr (K == kRowLerpAlphaTrans) o.lerpAlphaTrans(d, s, n, c.param);
  else if constexpr (K == kRowLerpAlpha) o.lerpAlpha(d, s, n, c.param);
  else if constexpr (K == kRowAdd) o.add(d, s, n, c.param);
  else if constexpr (K == kRowAddKey) o.addKey(d, s, n, c.param, c.transValue);
  else if constexpr (K == kRowAddAlphaTrans) o.addAlphaTrans(d, s, n, c.param);
  else if constexpr (K == kRowAddAlpha) o.addAlpha(d, s, n, c.param);
  else if constexpr (K == kRowHalve) o.halve(d, s, n);
  else if constexpr (K == kRowHalveKey) o.halveKey(d, s, n, c.transValue);
  else if constexpr (K == kRowAlphaOver16) o.alphaOver16(d, s, n);
  else if constexpr (K == kRowNarrow16) o.narrow16(d, s, n);
  else if constexpr (K == kRowAlphaBlend16) o.alphaBlend16(d, s, n);
  else if constexpr (K == kRowLerpAlphaTrans16) o.lerpAlphaTrans16(d, s, n, c.param);
  else if constexpr (K == kRowLerpAlpha16) o.lerpAlpha16(d, s, n, c.param);
  else if constexpr (K == kRowAddAlphaTrans16) o.addAlphaTrans16(d, s, n, c.param);
  else if constexpr (K == kRowAddAlpha16) o.addAlpha16(d, s, n, c.param);
}

// Source pixels gathered per row before a helper runs.
constexpr int kRowChunk = 128;

// n pixels by the helper of the loop's kind; under a bright colour, by its form that
// tints the source first.
template <LoopCfg C>
[[gnu::always_inline]] inline void RowOf(const PixelCtx& c, uint8_t* d, const uint8_t* s, int n) {
  constexpr int K = RowKindOf(C);
  if constexpr (C.white) {
    RunRow<K>(c, d, s, n);
  } else if constexpr (K == kRowAlphaOver16) {
    c.simd->alphaOver16Tint(d, s, n, c.bright);
  } else if constexpr (K == kRowAlphaBlend16) {
    c.simd->alphaBlend16Tint(d, s, n, c.bright);
  } else if constexpr (K == kRowLerpAlphaTrans16) {
    c.simd->lerpAlphaTrans16Tint(d, s, n, c.param, c.bright);
  } else if constexpr (K == kRowLerpAlpha16) {
    c.simd->lerpAlpha16Tint(d, s, n, c.param, c.bright);
  } else if constexpr (K == kRowAlphaBlend) {
    c.simd->alphaBlendTint(d, s, n, c.bright);
  } else if constexpr (K == kRowLerpAlphaTrans) {
    c.simd->lerpAlphaTransTint(d, s, n, c.param, c.bright);
  } else if constexpr (K == kRowLerpAlpha) {
    c.simd->lerpAlphaTint(d, s, n, c.param, c.bright);
  } else if constexpr (K == kRowAddAlphaTrans) {
    c.simd->addAlphaTransTint(d, s, n, c.param, c.bright);
  } else {
    static_assert(K == kRowAddAlpha, "a bright colour reaches only the helpers that tint");
    c.simd->addAlphaTint(d, s, n, c.param, c.bright);
  }
}

}  // namespace pxop
