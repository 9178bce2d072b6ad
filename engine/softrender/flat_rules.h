// What one flat colour does to one destination pixel in every blend mode, for
// rectangle fills, lines and flat triangles. The rules are constexpr so that the
// worked values are checked at compile time (flat_rules.cpp); the loops of the
// three kernels call them with the per-call colour prepared by MakeFlatColour.
#pragma once
#include <cstdint>

#include "softrender/pixelrules.h"

namespace flatrule {

// The mode a flat draw runs for the blend mode and parameter, or -1 when it draws
// nothing: modes 5 to 9 and above 11, mode 1 at p = 0, modes 2 and 3 at p = 0.
// Mode 1 at p = 255 runs mode 0.
constexpr int EffectiveMode(int mode, int p) {
  if (!((mode >= 0 && mode <= 4) || mode == 10 || mode == 11)) return -1;
  if (mode == 1 && p == 255) return 0;
  if (p == 0 && (mode == 1 || mode == 2 || mode == 3)) return -1;
  return mode;
}

constexpr bool IsWhite(uint32_t bright) { return (bright & 0xFFFFFFu) == 0xFFFFFFu; }

// Rectangles and lines: channel x bright >> 8, only when the bright colour is not white.
constexpr uint32_t TintShift(int fam, uint32_t c, uint32_t bright) {
  if (IsWhite(bright)) return c;
  const uint32_t kb = bright & 0xFFu, kg = (bright >> 8) & 0xFFu, kr = (bright >> 16) & 0xFFu;
  if (fam == 32) {
    return (c & 0xFF000000u) | ((((c >> 16) & 0xFFu) * kr >> 8) << 16) | ((((c >> 8) & 0xFFu) * kg >> 8) << 8) |
           ((c & 0xFFu) * kb >> 8);
  }
  return pxrule::Pack565(pxrule::R5(c) * kr >> 8, pxrule::G6(c) * kg >> 8, pxrule::B5(c) * kb >> 8) |
         (c & 0xFFFF0000u);
}

// Flat triangles: every channel through the product table, white or not.
constexpr uint32_t TintProduct(int fam, uint32_t c, uint32_t bright) {
  using pxrule::Product;
  const uint32_t kb = bright & 0xFFu, kg = (bright >> 8) & 0xFFu, kr = (bright >> 16) & 0xFFu;
  if (fam == 32) {
    return (c & 0xFF000000u) | (Product(kr, (c >> 16) & 0xFFu) << 16) | (Product(kg, (c >> 8) & 0xFFu) << 8) |
           Product(kb, c & 0xFFu);
  }
  return pxrule::Pack565(Product(kr, pxrule::R5(c)), Product(kg, pxrule::G6(c)), Product(kb, pxrule::B5(c))) |
         (c & 0xFFFF0000u);
}

// The colour of one call after the bright colour, with what the modes derive from it.
struct FlatColour {
  uint32_t c;  // the colour (5:6:5: the 16-bit value)
  uint32_t s;  // modes 2 and 3: the colour's channels scaled by the parameter
  uint32_t p;  // blend parameter 0..255
};

constexpr FlatColour MakeFlatColour(int fam, uint32_t tinted, uint32_t p) {
  using pxrule::Product;
  FlatColour f{tinted, 0, p};
  if (fam == 32) {
    f.s = Product(p, tinted & 0xFFu) | (Product(p, (tinted >> 8) & 0xFFu) << 8) |
          (Product(p, (tinted >> 16) & 0xFFu) << 16);
  } else {
    f.c = tinted & 0xFFFFu;
    f.s = pxrule::Pack565(Product(p, pxrule::R5(tinted)), Product(p, pxrule::G6(tinted)), Product(p, pxrule::B5(tinted)));
  }
  return f;
}

// What a flat loop reads: the prepared colour and the parameter's delta row.
struct FlatPixelCtx {
  FlatColour f;
  const int32_t* delta;  // the parameter's delta row at difference 0
};

// ---- 32-bit destination -------------------------------------------------------

// ((x - d) * p + d * 256) >> 8 on one byte, unsigned (the sum is never negative).
[[gnu::always_inline]] constexpr uint32_t Toward(uint32_t x, uint32_t d, uint32_t p) { return ((x - d) * p + d * 256u) >> 8; }

template <int Mode>
[[gnu::always_inline]] constexpr uint32_t Flat32(const FlatColour& f, uint32_t d) {
  using pxrule::Byte;
  using pxrule::Pack3;
  const uint32_t c = f.c;
  if constexpr (Mode == 0) {
    return c;
  } else if constexpr (Mode == 1) {
    return Pack3(d, Toward(Byte(c, 0), Byte(d, 0), f.p), Toward(Byte(c, 1), Byte(d, 1), f.p),
                 Toward(Byte(c, 2), Byte(d, 2), f.p));
  } else if constexpr (Mode == 2) {
    return pxrule::PackedAdd(f.s, d);
  } else if constexpr (Mode == 3) {
    return pxrule::PackedSub(f.s, d);
  } else if constexpr (Mode == 4) {
    return Pack3(d, (Byte(d, 0) * Byte(c, 0)) >> 8, (Byte(d, 1) * Byte(c, 1)) >> 8, (Byte(d, 2) * Byte(c, 2)) >> 8);
  } else if constexpr (Mode == 10) {
    return Pack3(d, Toward(255u - Byte(c, 0), Byte(d, 0), f.p), Toward(255u - Byte(c, 1), Byte(d, 1), f.p),
                 Toward(255u - Byte(c, 2), Byte(d, 2), f.p));
  } else {
    static_assert(Mode == 11);
    uint32_t out = d & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const uint32_t dk = Byte(d, k);
      out |= Toward((dk * Byte(c, k)) >> 8, dk, f.p) << (8 * k);
    }
    return out;
  }
}

// ---- 5:6:5 destination ----------------------------------------------------------

// The delta step of the parameter: p * x / 255 truncated toward zero. The loops read
// the delta row; the compile-time checks compute it.
struct DeltaCalc {
  int32_t p;
  constexpr int32_t operator()(int32_t x) const { return pxrule::Delta(p, x); }
};
struct DeltaRow {
  const int32_t* row;  // the parameter's row at difference 0
  [[gnu::always_inline]] int32_t operator()(int32_t x) const { return row[x]; }
};

template <int Mode, class Delta>
[[gnu::always_inline]] constexpr uint32_t Flat16(const FlatColour& f, uint32_t d, Delta delta) {
  using namespace pxrule;
  const uint32_t c = f.c;
  if constexpr (Mode == 0) {
    return c;
  } else if constexpr (Mode == 2) {
    return AddSat565(f.s, d, true);
  } else if constexpr (Mode == 3) {
    return SubSat565(f.s, d);
  } else if constexpr (Mode == 4) {
    return ((((d & 0x07E0u) * (c & 0x07E0u)) >> 11) & 0x07E0u) | ((((d & 0xF800u) * (c & 0xF800u)) >> 16) & 0xF800u) |
           (((d & 0x001Fu) * (c & 0x001Fu)) >> 5);
  } else {
    const int32_t dR = int32_t(R5(d)), dG = int32_t(G6(d)), dB = int32_t(B5(d));
    int32_t xR, xG, xB;
    if constexpr (Mode == 1) {
      xR = int32_t(R5(c)), xG = int32_t(G6(c)), xB = int32_t(B5(c));
    } else if constexpr (Mode == 10) {
      const uint32_t inv = 0xFFFFu - c;
      xR = int32_t(R5(inv)), xG = int32_t(G6(inv)), xB = int32_t(B5(inv));
    } else {
      static_assert(Mode == 11);
      xR = (dR * int32_t(R5(c))) >> 5, xG = (dG * int32_t(G6(c))) >> 6, xB = (dB * int32_t(B5(c))) >> 5;
    }
    return Pack565(uint32_t(dR + delta(xR - dR)), uint32_t(dG + delta(xG - dG)), uint32_t(dB + delta(xB - dB)));
  }
}

}  // namespace flatrule
