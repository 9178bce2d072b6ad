// The vector row helpers written once over a lane type V (V::N pixels per
// register), included by the units of each level inside an unnamed namespace.
// A row runs whole registers, then its tail of r pixels in a register whose other
// lanes are 0 and never stored; a register whose pixels all stay as they are is
// not stored.
//
// Weighing by one factor f (0..255) works on 16-bit lanes: d x (256 - f) + y x f
// is at most 255 x 256, so it fits a lane exactly. Two factors K = a x p use the
// high and low halves of the 32-bit products y x K and d x K.
#pragma once

namespace simdrow {

// Copies the bytes (below Cap, the staging buffer's size) of a row's tail to or
// from that buffer without a library call: fixed-size pieces, the last one
// overlapping the one before.
template <size_t K>
[[gnu::always_inline]] inline void CopyPiece(uint8_t* d, const uint8_t* s, size_t at) {
  __builtin_memcpy(d + at, s + at, K);
}
template <size_t Cap>
[[gnu::always_inline]] inline void CopyTail(uint8_t* d, const uint8_t* s, size_t bytes) {
  if constexpr (Cap > 16) {
    if (bytes >= 16) {
      size_t k = 0;
      for (; k + 16 <= bytes; k += 16) CopyPiece<16>(d, s, k);
      if (k < bytes) CopyPiece<16>(d, s, bytes - 16);
      return;
    }
  }
  if (bytes >= 8) {
    CopyPiece<8>(d, s, 0), CopyPiece<8>(d, s, bytes - 8);
  } else if (bytes >= 4) {
    CopyPiece<4>(d, s, 0), CopyPiece<4>(d, s, bytes - 4);
  } else if (bytes >= 2) {
    CopyPiece<2>(d, s, 0), CopyPiece<2>(d, s, bytes - 2);
  } else if (bytes == 1) {
    *d = *s;
  }
}

// A row of n pixels through op(s, d, out), which returns false when out equals d.
template <class V, class Op>
[[gnu::always_inline]] inline void Drive(uint8_t* d, const uint8_t* s, int n, Op op) {
  using R = typename V::R;
  int i = 0;
  for (; i + V::N <= n; i += V::N) {
    R out;
    if (op(V::Load(s + 4 * i), V::Load(d + 4 * i), out)) V::Store(d + 4 * i, out);
  }
  if (i < n) {
    const int r = n - i;
    R out;
    if (op(V::LoadTail(s + 4 * i, r), V::LoadTail(d + 4 * i, r), out)) V::StoreTail(d + 4 * i, out, r);
  }
}

// (d x (256 - f) + y x f) >> 8 on 16-bit lanes.
template <class V>
[[gnu::always_inline]] inline typename V::R Weigh16(typename V::R d, typename V::R y, typename V::R f) {
  const typename V::R inv = V::Sub16(V::Set16(256), f);
  return V::Srl16(V::Add16(V::Mul16(d, inv), V::Mul16(y, f)), 8);
}

// d + floor((y - d) x K / 2^16) on 16-bit lanes, K below 2^16. Small: K below
// 2^15, where the signed high half of (y - d) x K is the floor itself.
template <class V, bool Small = false>
[[gnu::always_inline]] inline typename V::R Weigh16By2(typename V::R d, typename V::R y, typename V::R K) {
  using R = typename V::R;
  if constexpr (Small) return V::Add16(d, V::MulHi16(V::Sub16(y, d), K));
  const R hy = V::MulHiU16(y, K), hd = V::MulHiU16(d, K);
  const R bias = V::Set16(0x8000);
  const R ly = V::Xor(V::Mul16(y, K), bias), ld = V::Xor(V::Mul16(d, K), bias);
  const R borrow = V::CmpGt16(ld, ly);  // -1 where the low half of y x K is below that of d x K
  return V::Add16(V::Sub16(V::Add16(d, hy), hd), borrow);
}

// floor(x / 255) for x up to 65534 on 16-bit lanes: the high half of (x + 1) x 257.
template <class V>
[[gnu::always_inline]] inline typename V::R Div255(typename V::R x) {
  return V::MulHiU16(V::Add16(x, V::Set16(1)), V::Set16(257));
}

// The colour bytes weighed on both 16-bit halves (Kind: 0 by the pixel's alpha,
// 1 by f, 2 by alpha x f over 16 bits, Small where f is 128 or less); the top byte
// comes from d.
template <class V, int Kind, bool Small = false>
[[gnu::always_inline]] inline typename V::R Channels(typename V::R s, typename V::R d, typename V::R f) {
  using R = typename V::R;
  R half[2];
  for (int h = 0; h < 2; ++h) {
    const R s16 = h ? V::Hi16(s) : V::Lo16(s), d16 = h ? V::Hi16(d) : V::Lo16(d);
    if constexpr (Kind == 0) half[h] = Weigh16<V>(d16, s16, V::Broadcast3(s16));
    else if constexpr (Kind == 1) half[h] = Weigh16<V>(d16, s16, f);
    else half[h] = Weigh16By2<V, Small>(d16, s16, V::Mul16(V::Broadcast3(s16), f));
  }
  const R top = V::Set32(0xFF000000u);
  return V::Or(V::AndNot(top, V::Pack16(half[0], half[1])), V::And(top, d));
}
enum : int { kByAlpha = 0, kByFactor = 1, kByAlphaFactor = 2 };

// The packed add of term word t (top byte 0) to d.
template <class V>
[[gnu::always_inline]] inline typename V::R PackedAdd(typename V::R t, typename V::R d) {
  using R = typename V::R;
  const R m = V::Set32(0x00FEFEFFu);
  const R sum = V::Add32(V::And(t, m), V::And(d, m));
  const R k = V::And(sum, V::Set32(0x01010100u));
  return V::Or(V::Or(sum, V::Sub32(k, V::Srl32(k, 8))), V::And(V::Or(t, d), V::Set32(0x00010100u)));
}

template <class V>
struct Rows {
  using R = typename V::R;

  static void CopyKey(uint8_t* d, const uint8_t* s, int n, uint32_t key) {
    const R k = V::Set32(key);
    Drive<V>(d, s, n, [k](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R skip = V::CmpEq32(sv, k);
      if (V::AllSet(skip)) return false;
      out = V::Select(skip, dv, sv);
      return true;
    });
  }

  // The bright colour 0x00RRGGBB on the 16-bit lanes of each pixel's blue, green,
  // red; 0 on its top.
  [[gnu::always_inline]] static R TintFactor(uint32_t bright) { return V::Lo16(V::Set32(bright & 0xFFFFFFu)); }
  // Each colour byte x to floor(x x b / 255) for its byte b of the bright colour; the
  // top byte stays.
  [[gnu::always_inline]] static R TintOf(R sv, R f) {
    const R top = V::Set32(0xFF000000u);
    const R lo = Div255<V>(V::Mul16(V::Lo16(sv), f)), hi = Div255<V>(V::Mul16(V::Hi16(sv), f));
    return V::Or(V::AndNot(top, V::Pack16(lo, hi)), V::And(top, sv));
  }

  static void AlphaOver(uint8_t* d, const uint8_t* s, int n) {
    Drive<V>(d, s, n, [](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R a = V::Srl32(sv, 24);
      const R zero = V::CmpEq32(a, V::Zero()), full = V::CmpEq32(a, V::Set32(255));
      if (V::AllSet(zero)) return false;
      if (V::AllSet(full)) {
        out = sv;
        return true;
      }
      // a = 0 weighs to d itself, so only the opaque pixels need a choice.
      const R mixed = Channels<V, kByAlpha>(sv, dv, sv);
      out = V::Select(full, sv, mixed);
      return true;
    });
  }

  // Tnt: the colours are tinted first (TintOf), once a register has a pixel to draw.
  template <bool Tnt = false>
  static void AlphaBlendT(uint8_t* d, const uint8_t* s, int n, uint32_t bright = 0) {
    const R k = TintFactor(bright);
    Drive<V>(d, s, n, [k](R sv, R dv, R& out) __attribute__((always_inline)) {
      static_cast<void>(k);  // read only when tinting
      if (V::AllSet(V::CmpEq32(V::Srl32(sv, 24), V::Zero()))) return false;
      if constexpr (Tnt) sv = TintOf(sv, k);
      out = Channels<V, kByAlpha>(sv, dv, sv);
      return true;
    });
  }

  static void Lerp(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    const R f = V::Set16(static_cast<uint16_t>(p));
    Drive<V>(d, s, n, [f](R sv, R dv, R& out) __attribute__((always_inline)) {
      out = Channels<V, kByFactor>(sv, dv, f);
      return true;
    });
  }

  static void LerpKey(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t key) {
    const R f = V::Set16(static_cast<uint16_t>(p)), k = V::Set32(key);
    Drive<V>(d, s, n, [f, k](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R skip = V::CmpEq32(sv, k);
      if (V::AllSet(skip)) return false;
      const R mixed = Channels<V, kByFactor>(sv, dv, f);
      out = V::Select(skip, dv, mixed);
      return true;
    });
  }

  // Mode 1 with alpha: a x p over 16 bits; with trans on, a = 255 takes p over 8 bits.
  // A p of 128 or less keeps a x p below 2^15, for the short weighing.
  template <bool Trans, bool Tnt = false>
  static void LerpAlphaT(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright = 0) {
    if (p <= 128) LerpAlphaRow<Trans, Tnt, true>(d, s, n, p, bright);
    else LerpAlphaRow<Trans, Tnt, false>(d, s, n, p, bright);
  }
  template <bool Trans, bool Tnt, bool Small>
  [[gnu::always_inline]] static void LerpAlphaRow(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright) {
    const R f = V::Set16(static_cast<uint16_t>(p)), k = TintFactor(bright);
    Drive<V>(d, s, n, [f, k](R sv, R dv, R& out) __attribute__((always_inline)) {
      static_cast<void>(k);  // read only when tinting
      const R a = V::Srl32(sv, 24);
      if (V::AllSet(V::CmpEq32(a, V::Zero()))) return false;
      if constexpr (Tnt) sv = TintOf(sv, k);
      const R two = Channels<V, kByAlphaFactor, Small>(sv, dv, f);
      if constexpr (Trans) {
        const R full = V::CmpEq32(a, V::Set32(255));
        if (V::AnySet(full)) {
          const R one = Channels<V, kByFactor>(sv, dv, f);
          out = V::Select(full, one, two);
          return true;
        }
      }
      out = two;
      return true;
    });
  }

  // Term of the add: floor(x x p / 255) per colour byte, top byte 0.
  static R TermP(R sv, R f) {
    const R lo = Div255<V>(V::Mul16(V::Lo16(sv), f)), hi = Div255<V>(V::Mul16(V::Hi16(sv), f));
    return V::AndNot(V::Set32(0xFF000000u), V::Pack16(lo, hi));
  }
  // Term with alpha: floor(x x a x p / 2^16).
  static R TermAP(R sv, R f) {
    const R s0 = V::Lo16(sv), s1 = V::Hi16(sv);
    const R lo = V::MulHiU16(s0, V::Mul16(V::Broadcast3(s0), f));
    const R hi = V::MulHiU16(s1, V::Mul16(V::Broadcast3(s1), f));
    return V::AndNot(V::Set32(0xFF000000u), V::Pack16(lo, hi));
  }

  static void Add(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    const R f = V::Set16(static_cast<uint16_t>(p));
    Drive<V>(d, s, n, [f](R sv, R dv, R& out) __attribute__((always_inline)) {
      out = PackedAdd<V>(TermP(sv, f), dv);
      return true;
    });
  }

  static void AddKey(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t key) {
    const R f = V::Set16(static_cast<uint16_t>(p)), k = V::Set32(key);
    Drive<V>(d, s, n, [f, k](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R skip = V::CmpEq32(sv, k);
      if (V::AllSet(skip)) return false;
      out = V::Select(skip, dv, PackedAdd<V>(TermP(sv, f), dv));
      return true;
    });
  }

  // The add's term of source pixels sv of alpha a; with trans on, a 255 takes p alone.
  template <bool Trans, bool Tnt>
  [[gnu::always_inline]] static R AddAlphaTerm(R sv, R a, R f, R k) {
    if constexpr (Tnt) sv = TintOf(sv, k);
    R t = TermAP(sv, f);
    if constexpr (Trans) {
      const R full = V::CmpEq32(a, V::Set32(255));
      if (V::AnySet(full)) t = V::Select(full, TermP(sv, f), t);
    }
    return t;
  }

  template <bool Trans, bool Tnt = false>
  static void AddAlphaT(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright = 0) {
    const R f = V::Set16(static_cast<uint16_t>(p)), k = TintFactor(bright);
    Drive<V>(d, s, n, [f, k](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R a = V::Srl32(sv, 24);
      if constexpr (Trans) {
        const R zero = V::CmpEq32(a, V::Zero());
        if (V::AllSet(zero)) return false;
        out = V::Select(zero, dv, PackedAdd<V>(AddAlphaTerm<true, Tnt>(sv, a, f, k), dv));
      } else {
        out = PackedAdd<V>(AddAlphaTerm<false, Tnt>(sv, a, f, k), dv);
      }
      return true;
    });
  }

  // The terms of addAlpha / addAlphaTrans (and their tinting forms) written once
  // for rows that share their source pixels; with trans on, alpha 0 writes the
  // mark 0xFF000000 (the pixel is kept). AddTerms adds them.
  template <bool Trans, bool Tnt>
  static void AddAlphaTermsT(uint8_t* t, const uint8_t* s, int n, uint32_t p, uint32_t bright) {
    const R f = V::Set16(static_cast<uint16_t>(p)), k = TintFactor(bright);
    auto term = [f, k](R sv) __attribute__((always_inline)) {
      const R a = V::Srl32(sv, 24);
      R out = AddAlphaTerm<Trans, Tnt>(sv, a, f, k);
      if constexpr (Trans) out = V::Or(out, V::And(V::CmpEq32(a, V::Zero()), V::Set32(0xFF000000u)));
      return out;
    };
    int i = 0;
    for (; i + V::N <= n; i += V::N) V::Store(t + 4 * i, term(V::Load(s + 4 * i)));
    if (i < n) V::StoreTail(t + 4 * i, term(V::LoadTail(s + 4 * i, n - i)), n - i);
  }
  static void AddAlphaTerms(uint8_t* t, const uint8_t* s, int n, uint32_t p, uint32_t bright, int form) {
    if (form == 0) AddAlphaTermsT<false, false>(t, s, n, p, bright);
    else if (form == 1) AddAlphaTermsT<true, false>(t, s, n, p, bright);
    else if (form == 2) AddAlphaTermsT<false, true>(t, s, n, p, bright);
    else AddAlphaTermsT<true, true>(t, s, n, p, bright);
  }
  static void AddTerms(uint8_t* d, const uint8_t* t, int n) {
    Drive<V>(d, t, n, [](R tv, R dv, R& out) __attribute__((always_inline)) {
      const R keep = V::CmpEq32(V::Srl32(tv, 24), V::Set32(0xFF));
      if (V::AllSet(keep)) return false;
      out = V::Select(keep, dv, PackedAdd<V>(tv, dv));
      return true;
    });
  }

  static R HalveOf(R sv, R dv) {
    const R m = V::Set32(0x007F7F7Fu);
    return V::Add32(V::And(V::Srl32(sv, 1), m), V::And(V::Srl32(dv, 1), m));
  }
  static void Halve(uint8_t* d, const uint8_t* s, int n) {
    Drive<V>(d, s, n, [](R sv, R dv, R& out) __attribute__((always_inline)) {
      out = HalveOf(sv, dv);
      return true;
    });
  }
  static void HalveKey(uint8_t* d, const uint8_t* s, int n, uint32_t key) {
    const R k = V::Set32(key);
    Drive<V>(d, s, n, [k](R sv, R dv, R& out) __attribute__((always_inline)) {
      const R skip = V::CmpEq32(sv, k);
      if (V::AllSet(skip)) return false;
      out = V::Select(skip, dv, HalveOf(sv, dv));
      return true;
    });
  }

  // Flat colours: the colour stands in for every source pixel.
  static void Fill(uint8_t* d, int n, uint32_t c) {
    const R v = V::Set32(c);
    int i = 0;
    for (; i + V::N <= n; i += V::N) V::Store(d + 4 * i, v);
    if (i < n) V::StoreTail(d + 4 * i, v, n - i);
  }
  // Mode 1 (Add false) or mode 2 (Add true) of a flat colour on one register.
  template <bool AddMode>
  [[gnu::always_inline]] static R Flat(R cv, R dv, R f) {
    if constexpr (AddMode) return PackedAdd<V>(cv, dv);
    else return Channels<V, kByFactor>(cv, dv, f);
  }
  template <bool AddMode>
  static void FlatRow(uint8_t* d, int n, uint32_t c, uint32_t p) {
    const R cv = V::Set32(c), f = V::Set16(static_cast<uint16_t>(p));
    int i = 0;
    for (; i + V::N <= n; i += V::N) V::Store(d + 4 * i, Flat<AddMode>(cv, V::Load(d + 4 * i), f));
    if (i < n) V::StoreTail(d + 4 * i, Flat<AddMode>(cv, V::LoadTail(d + 4 * i, n - i), f), n - i);
  }
  static void FillLerp(uint8_t* d, int n, uint32_t c, uint32_t p) { FlatRow<false>(d, n, c, p); }
  static void FillAdd(uint8_t* d, int n, uint32_t sc) { FlatRow<true>(d, n, sc, 0); }

  // The colours and the alphas of two registers of alpha cells, on 16-bit lanes.
  [[gnu::always_inline]] static R CellColours(R c0, R c1) {
    return V::Packs32(V::Srai32(V::Sll32(c0, 16), 16), V::Srai32(V::Sll32(c1, 16), 16));
  }
  [[gnu::always_inline]] static R CellAlphas(R c0, R c1) {
    return V::Packs32(V::And(V::Srl32(c0, 16), V::Set32(255)), V::And(V::Srl32(c1, 16), V::Set32(255)));
  }

  // 5:6:5: 2N pixels per step from two registers of alpha cells, split into the
  // colours and the alphas on 16-bit lanes; op(s16, a16, dv, out) returns false
  // when out equals dv.
  template <class Op>
  [[gnu::always_inline]] static void Cells16(uint8_t* d, const uint8_t* s, int n, Op op) {
    constexpr int M = 2 * V::N;
    auto run = [&](R c0, R c1, R dv, R& out) __attribute__((always_inline)) {
      return op(CellColours(c0, c1), CellAlphas(c0, c1), dv, out);
    };
    int i = 0;
    for (; i + M <= n; i += M) {
      R out;
      if (run(V::Load(s + 4 * i), V::Load(s + 4 * i + 4 * V::N), V::Load(d + 2 * i), out)) V::Store(d + 2 * i, out);
    }
    if (i < n) {
      const int r = n - i;
      uint8_t cells[8 * V::N] = {}, db[4 * V::N] = {};
      CopyTail<8 * V::N>(cells, s + 4 * i, 4 * static_cast<size_t>(r));
      CopyTail<4 * V::N>(db, d + 2 * i, 2 * static_cast<size_t>(r));
      R out;
      if (run(V::Load(cells), V::Load(cells + 4 * V::N), V::Load(db), out)) {
        V::Store(db, out);
        CopyTail<4 * V::N>(d + 2 * i, db, 2 * static_cast<size_t>(r));
      }
    }
  }
  // The field of a 5:6:5 lane at shift (11, 5 or 0) under its mask.
  [[gnu::always_inline]] static R Field(R v, int shift, uint16_t mask) { return V::And(V::Srl16(v, shift), V::Set16(mask)); }
  [[gnu::always_inline]] static R Pack565(R r, R g, R b) { return V::Or(V::Or(V::Sll16(r, 11), V::Sll16(g, 5)), b); }

  // The bright colour's bytes for the fields of 5:6:5 lanes, and the tint of such
  // lanes: each field x to floor(x x b / 255).
  struct Bright16 {
    R r, g, b;
  };
  [[gnu::always_inline]] static Bright16 BrightOf(uint32_t bright) {
    return {V::Set16(static_cast<uint16_t>((bright >> 16) & 0xFFu)),
            V::Set16(static_cast<uint16_t>((bright >> 8) & 0xFFu)), V::Set16(static_cast<uint16_t>(bright & 0xFFu))};
  }
  [[gnu::always_inline]] static R Tinted(R c, const Bright16& k) {
    return Pack565(Div255<V>(V::Mul16(Field(c, 11, 31), k.r)), Div255<V>(V::Mul16(Field(c, 5, 63), k.g)),
                   Div255<V>(V::Mul16(Field(c, 0, 31), k.b)));
  }

  // Mode 0: each field moves by floor((s - d) x a / 256), which fits a signed lane.
  // Tint: the colour fields are tinted first (Tinted).
  template <bool Trans, bool Tint = false>
  static void AlphaRow16(uint8_t* d, const uint8_t* s, int n, uint32_t bright = 0xFFFFFFu) {
    const Bright16 k = BrightOf(bright);
    Cells16(d, s, n, [k](R s16, R a16, R dv, R& out) __attribute__((always_inline)) {
      static_cast<void>(k);  // read only when tinting
      // An alpha of 0 weighs to d itself, trans on or off.
      if (V::AllSet(V::CmpEq16(a16, V::Zero()))) return false;
      R full;
      if constexpr (Trans) full = V::CmpEq16(a16, V::Set16(255));
      if constexpr (Tint) s16 = Tinted(s16, k);
      if constexpr (Trans) {
        if (V::AllSet(full)) {
          out = s16;
          return true;
        }
      }
      auto field = [&](int shift, uint16_t mask) __attribute__((always_inline)) {
        const R sf = Field(s16, shift, mask), df = Field(dv, shift, mask);
        return V::Sll16(V::Add16(df, V::Srai16(V::Mul16(V::Sub16(sf, df), a16), 8)), shift);
      };
      out = V::Or(V::Or(field(11, 31), field(5, 63)), field(0, 31));
      if constexpr (Trans) out = V::Select(full, s16, out);
      return true;
    });
  }

  // Mode 1: by floor((s - d) x a x p / 2^16); with trans on, a 255 moves by p alone,
  // d + (s - d) x p / 255 truncated toward zero, and a 0 is skipped.
  template <bool Trans, bool Tint = false>
  static void LerpAlpha16(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright = 0xFFFFFFu) {
    if (p <= 128) LerpAlpha16Row<Trans, Tint, true>(d, s, n, p, bright);
    else LerpAlpha16Row<Trans, Tint, false>(d, s, n, p, bright);
  }
  template <bool Trans, bool Tint, bool Small>
  [[gnu::always_inline]] static void LerpAlpha16Row(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright) {
    const R f = V::Set16(static_cast<uint16_t>(p));
    const Bright16 k = BrightOf(bright);
    Cells16(d, s, n, [f, k](R s16, R a16, R dv, R& out) __attribute__((always_inline)) {
      static_cast<void>(k);  // read only when tinting
      // An alpha of 0 weighs to d itself, trans on or off.
      const R zero = V::CmpEq16(a16, V::Zero());
      if (V::AllSet(zero)) return false;
      if constexpr (Tint) s16 = Tinted(s16, k);
      const R K = V::Mul16(a16, f);
      const R full = V::CmpEq16(a16, V::Set16(255));
      const bool anyFull = Trans && V::AnySet(full);
      auto field = [&](int shift, uint16_t mask) __attribute__((always_inline)) {
        const R sf = Field(s16, shift, mask), df = Field(dv, shift, mask);
        R v = Weigh16By2<V, Small>(df, sf, K);
        if (anyFull) {
          const R diff = V::Sub16(sf, df), neg = V::CmpGt16(V::Zero(), diff);
          const R mag = Div255<V>(V::Mul16(V::Sub16(V::Xor(diff, neg), neg), f));
          v = V::Select(full, V::Add16(df, V::Sub16(V::Xor(mag, neg), neg)), v);
        }
        return V::Sll16(v, shift);
      };
      out = V::Or(V::Or(field(11, 31), field(5, 63)), field(0, 31));
      if constexpr (Trans) out = V::Select(zero, dv, out);
      return true;
    });
  }

  // The saturating 5:6:5 add that keeps the low bits of green and red: the carry
  // out of red, lost by the 16-bit lane, comes from the operands' top bits.
  [[gnu::always_inline]] static R AddSat565(R t, R d) {
    const R m = V::Set16(0xF7DF);
    const R tm = V::And(t, m), dm = V::And(d, m);
    const R u = V::Add16(tm, dm);
    const R carry = V::Srai16(V::Or(V::And(tm, dm), V::AndNot(u, V::Or(tm, dm))), 15);
    const R c = V::And(u, V::Set16(0x0820));
    const R r = V::Or(V::Or(u, V::Sub16(c, V::Srl16(c, 5))), V::And(carry, V::Set16(0xF800)));
    return V::Or(r, V::And(V::Or(t, d), V::Set16(0x0820)));
  }

  // Mode 2's term of 5:6:5 colours s16 weighed by a16 (0..256) and f = p: each field
  // to floor(floor(x x a / 256) x p / 255).
  [[gnu::always_inline]] static R AddAlphaTerm16(R s16, R a16, R f) {
    auto term = [&](int shift, uint16_t mask) __attribute__((always_inline)) {
      return Div255<V>(V::Mul16(V::Srl16(V::Mul16(Field(s16, shift, mask), a16), 8), f));
    };
    return Pack565(term(11, 31), term(5, 63), term(0, 31));
  }

  // Mode 2: each field scaled by a (floor(x x a / 256); with trans on a 255 keeps
  // it and a 0 is skipped), then by p through floor(x x p / 255), added saturating.
  template <bool Trans>
  static void AddAlpha16(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    const R f = V::Set16(static_cast<uint16_t>(p));
    Cells16(d, s, n, [f](R s16, R a16, R dv, R& out) __attribute__((always_inline)) {
      if constexpr (Trans) {
        if (V::AllSet(V::CmpEq16(a16, V::Zero()))) return false;
        // A 255 keeps the field: it weighs by 256.
        a16 = V::Sub16(a16, V::CmpEq16(a16, V::Set16(255)));
      }
      // Alpha 0 gives a term of 0, and the saturating add of 0 keeps the pixel.
      out = AddSat565(AddAlphaTerm16(s16, a16, f), dv);
      return true;
    });
  }

  // AddAlpha16's terms written once for rows that share their cells (form 1: trans
  // on), 2 bytes each; AddTerms16 adds them. Alpha 0 gives a term of 0 either way.
  template <bool Trans>
  static void AddAlphaTerms16T(uint8_t* t, const uint8_t* s, int n, uint32_t p) {
    const R f = V::Set16(static_cast<uint16_t>(p));
    auto terms = [f](R c0, R c1) __attribute__((always_inline)) {
      R a16 = CellAlphas(c0, c1);
      if constexpr (Trans) a16 = V::Sub16(a16, V::CmpEq16(a16, V::Set16(255)));
      return AddAlphaTerm16(CellColours(c0, c1), a16, f);
    };
    constexpr int M = 2 * V::N;
    int i = 0;
    for (; i + M <= n; i += M) V::Store(t + 2 * i, terms(V::Load(s + 4 * i), V::Load(s + 4 * i + 4 * V::N)));
    if (i < n) {
      uint8_t cells[8 * V::N] = {}, tb[4 * V::N];
      CopyTail<8 * V::N>(cells, s + 4 * i, 4 * static_cast<size_t>(n - i));
      V::Store(tb, terms(V::Load(cells), V::Load(cells + 4 * V::N)));
      CopyTail<4 * V::N>(t + 2 * i, tb, 2 * static_cast<size_t>(n - i));
    }
  }
  static void AddAlphaTerms16(uint8_t* t, const uint8_t* s, int n, uint32_t p, int form) {
    if (form & 1) AddAlphaTerms16T<true>(t, s, n, p);
    else AddAlphaTerms16T<false>(t, s, n, p);
  }
  static void AddTerms16(uint8_t* d, const uint8_t* t, int n) {
    constexpr int M = 2 * V::N;
    int i = 0;
    for (; i + M <= n; i += M) {
      const R tv = V::Load(t + 2 * i);
      if (!V::AllSet(V::CmpEq16(tv, V::Zero()))) V::Store(d + 2 * i, AddSat565(tv, V::Load(d + 2 * i)));
    }
    if (i < n) {
      uint8_t tb[4 * V::N] = {}, db[4 * V::N] = {};
      const size_t bytes = 2 * static_cast<size_t>(n - i);
      CopyTail<4 * V::N>(tb, t + 2 * i, bytes);
      CopyTail<4 * V::N>(db, d + 2 * i, bytes);
      V::Store(db, AddSat565(V::Load(tb), V::Load(db)));
      CopyTail<4 * V::N>(d + 2 * i, db, bytes);
    }
  }

  // The texels of a walk: out[i] is the pixel at byte (v >> 18) x pitch + 4 x (u >> 18)
  // of base, stepping (u, v) by (du, dv) after each.
  static void Gather(uint32_t* out, const uint8_t* base, int32_t pitch, uint32_t u, uint32_t v, uint32_t du,
                     uint32_t dv, int n) {
    int i = 0;
    if constexpr (V::kGather) {
      // An unturned walk that does not shrink reads at most N neighbouring texels
      // of one row per register: loaded at once and spread by a permutation. Every
      // texel loaded is one a lane reads, and positions must not wrap.
      if (dv == 0 && du <= 1u << 18 && uint64_t{u} + uint64_t{du} * static_cast<uint32_t>(n) <= 0xFFFFFFFFu) {
        const uint8_t* row = base + static_cast<int64_t>(v >> 18) * pitch;
        R uv = V::Add32(V::Set32(u), V::MulLo32(V::Set32(du), V::Lanes()));
        const R us = V::Set32(du * V::N);
        for (; i + V::N <= n; i += V::N) {
          const uint32_t k0 = u >> 18, k1 = (u + du * (V::N - 1)) >> 18;
          const R t = V::LoadTail(row + 4 * k0, static_cast<int>(k1 - k0) + 1);
          V::Store(reinterpret_cast<uint8_t*>(out + i), V::Permute(t, V::Sub32(V::Srl32(uv, 18), V::Set32(k0))));
          uv = V::Add32(uv, us);
          u += du * V::N;
        }
        for (; i < n; ++i, u += du) __builtin_memcpy(out + i, row + 4 * (u >> 18), 4);
        return;
      }
      const R lanes = V::Lanes(), p = V::Set32(static_cast<uint32_t>(pitch));
      R uv = V::Add32(V::Set32(u), V::MulLo32(V::Set32(du), lanes));
      R vv = V::Add32(V::Set32(v), V::MulLo32(V::Set32(dv), lanes));
      const R us = V::Set32(du * V::N), vs = V::Set32(dv * V::N);
      for (; i + V::N <= n; i += V::N) {
        const R off = V::Add32(V::MulLo32(V::Srl32(vv, 18), p), V::Sll32(V::Srl32(uv, 18), 2));
        V::Store(reinterpret_cast<uint8_t*>(out + i), V::Gather(base, off));
        uv = V::Add32(uv, us);
        vv = V::Add32(vv, vs);
      }
      u += du * static_cast<uint32_t>(i);
      v += dv * static_cast<uint32_t>(i);
    }
    for (; i < n; ++i, u += du, v += dv) {
      __builtin_memcpy(out + i, base + static_cast<int64_t>(v >> 18) * pitch + 4 * (u >> 18), 4);
    }
  }

  // The colours of alpha cells, 2N pixels per step.
  static void Narrow16(uint8_t* d, const uint8_t* s, int n) {
    constexpr int M = 2 * V::N;
    int i = 0;
    for (; i + M <= n; i += M) {
      V::Store(d + 2 * i, CellColours(V::Load(s + 4 * i), V::Load(s + 4 * i + 4 * V::N)));
    }
    for (; i < n; ++i) __builtin_memcpy(d + 2 * i, s + 4 * i, 2);
  }

  // The table's forms of the rows, plain and tinting.
  static void AlphaBlendPlain(uint8_t* d, const uint8_t* s, int n) { AlphaBlendT<false>(d, s, n); }
  template <bool Trans>
  static void LerpAlphaPlain(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    LerpAlphaT<Trans>(d, s, n, p);
  }
  template <bool Trans>
  static void AddAlphaPlain(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    AddAlphaT<Trans>(d, s, n, p);
  }
  template <bool Trans>
  static void AlphaRow16Plain(uint8_t* d, const uint8_t* s, int n) {
    AlphaRow16<Trans>(d, s, n);
  }
  template <bool Trans>
  static void AlphaRow16Tint(uint8_t* d, const uint8_t* s, int n, uint32_t bright) {
    AlphaRow16<Trans, true>(d, s, n, bright);
  }
  template <bool Trans>
  static void LerpAlpha16Plain(uint8_t* d, const uint8_t* s, int n, uint32_t p) {
    LerpAlpha16<Trans>(d, s, n, p);
  }
  template <bool Trans>
  static void LerpAlpha16Tint(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright) {
    LerpAlpha16<Trans, true>(d, s, n, p, bright);
  }

  // 5:6:5 flat rows: 2N pixels per register; the tail through a buffer.
  template <class Op>
  [[gnu::always_inline]] static void Row16(uint8_t* d, int n, Op op) {
    constexpr int M = 2 * V::N;
    int i = 0;
    for (; i + M <= n; i += M) V::Store(d + 2 * i, op(V::Load(d + 2 * i)));
    if (i < n) {
      uint8_t db[4 * V::N] = {};
      const size_t bytes = 2 * static_cast<size_t>(n - i);
      CopyTail<4 * V::N>(db, d + 2 * i, bytes);
      V::Store(db, op(V::Load(db)));
      CopyTail<4 * V::N>(d + 2 * i, db, bytes);
    }
  }
  static void Fill16(uint8_t* d, int n, uint32_t c) {
    const R v = V::Set16(static_cast<uint16_t>(c));
    Row16(d, n, [v](R) __attribute__((always_inline)) { return v; });
  }
  static void FillLerp16(uint8_t* d, int n, uint32_t c, uint32_t p) {
    const R cv = V::Set16(static_cast<uint16_t>(c)), f = V::Set16(static_cast<uint16_t>(p));
    Row16(d, n, [cv, f](R dv) __attribute__((always_inline)) {
      auto field = [&](int shift, uint16_t mask) __attribute__((always_inline)) {
        const R sf = Field(cv, shift, mask), df = Field(dv, shift, mask);
        const R diff = V::Sub16(sf, df), neg = V::CmpGt16(V::Zero(), diff);
        const R mag = Div255<V>(V::Mul16(V::Sub16(V::Xor(diff, neg), neg), f));
        return V::Sll16(V::Add16(df, V::Sub16(V::Xor(mag, neg), neg)), shift);
      };
      return V::Or(V::Or(field(11, 31), field(5, 63)), field(0, 31));
    });
  }
  static void FillAdd16(uint8_t* d, int n, uint32_t sc) {
    const R t = V::Set16(static_cast<uint16_t>(sc));
    Row16(d, n, [t](R dv) __attribute__((always_inline)) { return AddSat565(t, dv); });
  }

  // Each row's columns of alpha above 0 as one bit per lane, register by register,
  // without a branch on the pixels; the row four on is asked for meanwhile.
  static void AlphaExtents(int32_t* out, const uint8_t* pixels, int32_t pitch, int w, int h, int alphaByte) {
    const int shift = 8 * alphaByte;
    const R byte = V::Set32(255);
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = pixels + static_cast<int64_t>(y) * pitch;
      if (y + 4 < h) {
        __builtin_prefetch(row + 4 * static_cast<int64_t>(pitch));
        __builtin_prefetch(row + 4 * static_cast<int64_t>(pitch) + 4 * (w - 1));
      }
      int first = w, end = 0;
      auto take = [&](R v, int i) __attribute__((always_inline)) {
        const uint32_t clear = V::Mask32(V::CmpEq32(V::And(V::Srl32(v, shift), byte), V::Zero()));
        const uint32_t set = ~clear & ((1u << V::N) - 1u);
        const int f = set ? i + __builtin_ctz(set | (1u << V::N)) : w;
        const int e = set ? i + 32 - __builtin_clz(set | 1u) : 0;
        first = f < first ? f : first;
        end = e > end ? e : end;
      };
      int i = 0;
      for (; i + V::N <= w; i += V::N) take(V::Load(row + 4 * i), i);
      if (i < w) take(V::LoadTail(row + 4 * i, w - i), i);
      if (first >= end) first = end = 0;
      out[2 * y] = first;
      out[2 * y + 1] = end;
    }
  }

  static constexpr SimdRowOps Table() {
    return SimdRowOps{&CopyKey, &AlphaOver, &AlphaBlendPlain, &Lerp, &LerpKey, &LerpAlphaPlain<true>,
                      &LerpAlphaPlain<false>, &Add, &AddKey, &AddAlphaPlain<true>, &AddAlphaPlain<false>, &Halve,
                      &HalveKey, &Fill, &FillLerp, &FillAdd, &AlphaRow16Plain<true>, &AlphaRow16Plain<false>,
                      &AlphaBlendT<true>, &LerpAlphaT<true, true>, &LerpAlphaT<false, true>, &AddAlphaT<true, true>,
                      &AddAlphaT<false, true>, &LerpAlpha16Plain<true>,
                      &LerpAlpha16Plain<false>, &AddAlpha16<true>, &AddAlpha16<false>, &Gather, &Narrow16,
                      &Fill16, &FillLerp16, &FillAdd16, &AlphaRow16Tint<true>, &AlphaRow16Tint<false>,
                      &LerpAlpha16Tint<true>, &LerpAlpha16Tint<false>, &AddAlphaTerms, &AddTerms,
                      &AddAlphaTerms16, &AddTerms16, &AlphaExtents};
  }
};

}  // namespace simdrow
