#include <algorithm>
#include <cmath>

#include "softrender/blit_reference.h"
#include "softrender/reference_math.h"

namespace {

using i64 = int64_t;

using refmath::FloorDiv, refmath::Load, refmath::Store;

i64 Pow2(int bits) { return i64(1) << bits; }
i64 Prod(i64 k, i64 j) { return FloorDiv(k * j, 255); }

int RampWeight(int border, int range, int b) {
  const i64 step = 65536 / (range + 1);
  const i64 offset = ((step + 256) * border) / 256;
  const i64 v = (256 * i64(b)) / (range + 1) + 256 - offset;
  return int(std::clamp<i64>(v, 0, 255));
}

int SourceBytes(const MemImgBody* b) {
  if (b->paletteFlag) return 1;
  return b->format == 0 ? (b->alphaFlag == 1 ? 4 : 2) : 4;
}

// ---- the whole-word rules, per channel ----------------------------------------

uint32_t Ch(uint32_t v, int c) { return (v >> (8 * c)) & 0xFF; }

// Packed add: blue exact; green and red from their upper seven bits, saturating,
// bit 0 taking the carry of the byte below (and, with low bits, either operand's bit 0);
// the top byte is the carry out of red.
uint32_t RefPackedAdd32(uint32_t u, uint32_t d, bool lowBits) {
  const i64 sumB = i64(Ch(u, 0)) + Ch(d, 0);
  const i64 B = std::min<i64>(255, sumB);
  bool carry = sumB > 255;
  i64 out[3] = {B, 0, 0};
  for (int c = 1; c <= 2; ++c) {
    const i64 half = i64(Ch(u, c) / 2) + Ch(d, c) / 2;
    i64 v = half >= 128 ? 255 : 2 * half + (carry ? 1 : 0);
    if (lowBits && ((Ch(u, c) | Ch(d, c)) & 1)) v |= 1;
    out[c] = v;
    carry = half >= 128;
  }
  return (uint32_t(carry ? 1 : 0) << 24) | uint32_t(out[2] << 16) | uint32_t(out[1] << 8) | uint32_t(out[0]);
}

// Packed subtract d - u: blue exact; green and red from their upper seven bits,
// bit 0 set when the byte below did not borrow; top byte 0.
uint32_t RefPackedSub32(uint32_t u, uint32_t d) {
  const i64 B = std::max<i64>(0, i64(Ch(d, 0)) - Ch(u, 0));
  bool borrow = Ch(d, 0) < Ch(u, 0);
  i64 out[3] = {B, 0, 0};
  for (int c = 1; c <= 2; ++c) {
    const i64 hd = Ch(d, c) / 2, hu = Ch(u, c) / 2;
    out[c] = hd >= hu ? 2 * (hd - hu) + (borrow ? 0 : 1) : 0;
    borrow = hd < hu;
  }
  return uint32_t(out[2] << 16) | uint32_t(out[1] << 8) | uint32_t(out[0]);
}

// ---- 5:6:5 channel helpers -----------------------------------------------------

struct C565 {
  i64 r, g, b;
};
C565 Split(uint32_t v) { return {(v >> 11) & 31, (v >> 5) & 63, v & 31}; }
uint32_t Join(const C565& c) { return uint32_t((c.r << 11) | (c.g << 5) | c.b); }

C565 RefAddSat565(uint32_t t16, uint32_t d16, bool lowBits) {
  const C565 t = Split(t16), d = Split(d16);
  C565 o;
  o.b = std::min<i64>(31, t.b + d.b);
  const bool cb = t.b + d.b > 31;
  const i64 sG = t.g / 2 + d.g / 2;
  o.g = 2 * std::min<i64>(31, sG) + ((cb || (lowBits && ((t.g | d.g) & 1))) ? 1 : 0);
  const bool cg = sG > 31;
  const i64 sR = t.r / 2 + d.r / 2;
  o.r = sR > 15 ? 31 : 2 * sR + ((cg || (lowBits && ((t.r | d.r) & 1))) ? 1 : 0);
  return o;
}

C565 RefSubSat565(uint32_t t16, uint32_t d16) {
  const C565 t = Split(t16), d = Split(d16);
  C565 o;
  o.b = std::max<i64>(0, d.b - t.b);
  o.g = 2 * std::max<i64>(0, d.g / 2 - t.g / 2);
  o.r = d.r / 2 < t.r / 2 ? 0 : 2 * (d.r / 2 - t.r / 2) + (d.g / 2 >= t.g / 2 ? 1 : 0);
  return o;
}

// The pair forms: the first pixel as alone; the second pixel's blue is formed like
// its green and red, taking in bit 0 the first pixel's red overflow (add) or red
// no-borrow (subtract).
void RefAddSat565Pair(uint32_t s1, uint32_t s2, uint32_t d1, uint32_t d2, uint32_t& o1, uint32_t& o2) {
  o1 = Join(RefAddSat565(s1, d1, false));
  const C565 a1 = Split(s1), b1 = Split(d1), a = Split(s2), b = Split(d2);
  const bool redOver = a1.r / 2 + b1.r / 2 > 15;
  C565 o;
  const i64 sB = a.b / 2 + b.b / 2;
  o.b = sB > 15 ? 31 : 2 * sB + (redOver ? 1 : 0);
  const i64 sG = a.g / 2 + b.g / 2;
  o.g = 2 * std::min<i64>(31, sG) + (sB > 15 ? 1 : 0);
  const i64 sR = a.r / 2 + b.r / 2;
  o.r = sR > 15 ? 31 : 2 * sR + (sG > 31 ? 1 : 0);
  o2 = Join(o);
}

void RefSubSat565Pair(uint32_t s1, uint32_t s2, uint32_t d1, uint32_t d2, uint32_t& o1, uint32_t& o2) {
  o1 = Join(RefSubSat565(s1, d1));
  const C565 a1 = Split(s1), b1 = Split(d1), a = Split(s2), b = Split(d2);
  const bool redUnder = b1.r / 2 < a1.r / 2;
  C565 o;
  o.b = b.b / 2 < a.b / 2 ? 0 : 2 * (b.b / 2 - a.b / 2) + (redUnder ? 0 : 1);
  o.g = 2 * std::max<i64>(0, b.g / 2 - a.g / 2);
  o.r = b.r / 2 < a.r / 2 ? 0 : 2 * (b.r / 2 - a.r / 2) + (b.g / 2 >= a.g / 2 ? 1 : 0);
  o2 = Join(o);
}

uint32_t RefHalve565(uint32_t s16, uint32_t d16) {
  const C565 s = Split(s16), d = Split(d16);
  return Join({s.r / 2 + d.r / 2, s.g / 2 + d.g / 2, s.b / 2 + d.b / 2});
}

// ---- the drawing ----------------------------------------------------------------

struct Model {
  bool palette = false, alpha = false, trans = false, blend = false, white = true;
  int mode = 0, p = 255;
  i64 k[3] = {255, 255, 255};  // bright bytes: blue, green, red
  uint32_t transValue = 0;
  bool mmx = false;
  // The blit's own rules; otherwise those of the stretched blit (and the triangles):
  // no halving or full add, an alpha copy weighs by alpha with trans off, 5:6:5
  // mode 1 steps through the delta row, multiply skips alpha 0 under trans on.
  bool blitRules = true;
  // The rotated blit's rules are the stretched blit's, but multiply draws alpha 0
  // black under trans on, as the blit does, and a palette source subtracts at p = 0.
  bool rotateRules = false;

  // 32-bit pixel: returns false when the pixel is skipped.
  bool Pixel32(uint32_t s, uint32_t idx, int wgt, uint32_t& d) const {
    const uint32_t a = s >> 24;
    if (trans) {
      if (palette && idx == transValue) return false;
      if (!palette && !alpha && s == transValue) return false;
      if (alpha && a == 0 && (mode != 4 || !(blitRules || rotateRules))) return false;
    }
    const bool useA = alpha && !(trans && a == 255);
    if (!blend && white && !alpha) {
      if (blitRules && mode == 1 && p == 128) {
        uint32_t r = 0;
        for (int c = 0; c < 3; ++c) r |= (Ch(s, c) / 2 + Ch(d, c) / 2) << (8 * c);
        d = r;
        return true;
      }
      if ((mode == 3 || (blitRules && mode == 2)) && p == 255) {
        if (mmx) {
          uint32_t r = 0;
          for (int c = 0; c < 4; ++c) {
            const i64 v = mode == 2 ? std::min<i64>(255, i64(Ch(s, c)) + Ch(d, c))
                                    : std::max<i64>(0, i64(Ch(d, c)) - Ch(s, c));
            r |= uint32_t(v) << (8 * c);
          }
          d = r;
        } else {
          d = mode == 2 ? RefPackedAdd32(s, d, false) : RefPackedSub32(s, d);
        }
        return true;
      }
    }
    // Whole-word copies: mode 0 without blend image and with a white bright. The
    // blit copies an alpha source with trans off as it is.
    if (mode == 0 && !blend && white && (!alpha || (trans && a == 255) || (blitRules && !trans))) {
      d = s;
      return true;
    }
    i64 x[3];
    for (int c = 0; c < 3; ++c) {
      x[c] = Ch(s, c);
      if (mode == 10) x[c] = 255 - x[c];
      if (!white) x[c] = Prod(k[c], x[c]);
    }
    i64 factors[3];
    int n = 0;
    if (blend) factors[n++] = wgt;
    if (useA) factors[n++] = a;
    if (mode == 1 || mode == 2 || mode == 3 || mode == 10 || mode == 11) factors[n++] = p;
    i64 P = 1;
    for (int i = 0; i < n; ++i) P *= factors[i];
    const uint32_t top = d & 0xFF000000u;
    if (mode == 2 || mode == 3) {
      uint32_t u = 0;
      for (int c = 0; c < 3; ++c) {
        const i64 uc = n == 1 ? Prod(factors[0], x[c]) : FloorDiv(x[c] * P, Pow2(8 * n));
        u |= uint32_t(uc) << (8 * c);
      }
      d = mode == 2 ? RefPackedAdd32(u, d, true) : RefPackedSub32(u, d);
      return true;
    }
    uint32_t r = top;
    for (int c = 0; c < 3; ++c) {
      const i64 dc = Ch(d, c);
      i64 v;
      if (mode == 4) {
        v = FloorDiv(x[c] * P * dc, Pow2(8 * (n + 1)));
      } else {
        const i64 y = mode == 11 ? FloorDiv(x[c] * dc, 256) : x[c];
        v = dc + FloorDiv((y - dc) * P, Pow2(8 * n));
      }
      r |= uint32_t(v) << (8 * c);
    }
    d = r;
    return true;
  }

  // 5:6:5 pixel of the per-pixel loops (not the packed special cases).
  bool Pixel16(uint32_t s16, uint32_t a, uint32_t idx, int wgt, uint32_t& d16) const {
    enum { kNone, kUnweighted, kWeighted } ac = kNone;
    if (trans) {
      if (palette && idx == transValue) return false;
      if (!palette && !alpha && s16 == transValue) return false;
    }
    if (alpha) {
      if (trans && a == 0 && (blitRules ? mode <= 3 : mode != 4 || !rotateRules)) return false;
      ac = trans && a == 255 ? kUnweighted : kWeighted;
    }
    const bool weighted = ac == kWeighted;
    const C565 s = Split(s16), d = Split(d16);
    const i64 sv[3] = {s.r, s.g, s.b}, dv[3] = {d.r, d.g, d.b};
    const int bits[3] = {5, 6, 5};
    const i64 kk[3] = {k[2], k[1], k[0]};  // bright bytes of red, green, blue
    auto br = [&](int c, i64 v) { return white ? v : Prod(kk[c], v); };
    auto L = [](i64 x, i64 dd, i64 K, int kn) { return dd + FloorDiv((x - dd) * K, Pow2(8 * kn)); };
    auto D = [&](i64 x, i64 dd) { return dd + (x - dd) * p / 255; };  // truncating
    i64 out[3];
    if (mode == 0) {
      if (!blend && white && (!weighted || (blitRules && !trans))) {
        d16 = s16;
        return true;
      }
      for (int c = 0; c < 3; ++c) {
        const i64 x = br(c, sv[c]);
        if (!weighted) out[c] = blend ? L(x, dv[c], wgt, 1) : x;
        else out[c] = blend ? L(x, dv[c], i64(a) * wgt, 2) : L(x, dv[c], a, 1);
      }
    } else if (mode == 1) {
      const i64 q = p / 4;
      for (int c = 0; c < 3; ++c) {
        const i64 x = br(c, sv[c]);
        if (ac == kNone && !blend) out[c] = white && blitRules ? (x * q + dv[c] * (63 - q)) / 63 : D(x, dv[c]);
        else if (!weighted) out[c] = blend ? L(x, dv[c], i64(wgt) * p, 2) : D(x, dv[c]);
        else out[c] = blend ? L(x, dv[c], i64(a) * wgt * p, 3) : L(x, dv[c], i64(a) * p, 2);
      }
    } else if (mode == 2 || mode == 3) {
      i64 t[3];
      for (int c = 0; c < 3; ++c) {
        i64 x;
        if (!weighted) x = blend ? FloorDiv(br(c, sv[c]) * wgt, 256) : br(c, sv[c]);
        else x = blend ? FloorDiv(br(c, sv[c]) * a * wgt, 65536) : br(c, FloorDiv(sv[c] * a, 256));
        t[c] = Prod(p, x);
      }
      const uint32_t t16 = Join({t[0], t[1], t[2]});
      d16 = Join(mode == 2 ? RefAddSat565(t16, d16, true) : RefSubSat565(t16, d16));
      return true;
    } else if (mode == 4) {
      i64 K = 1;
      int kn = 0;
      if (blend) K *= wgt, ++kn;
      if (weighted) K *= a, ++kn;
      for (int c = 0; c < 3; ++c) out[c] = FloorDiv(dv[c] * br(c, sv[c]) * K, Pow2(bits[c] + 8 * kn));
    } else {  // 10, 11
      for (int c = 0; c < 3; ++c) {
        const i64 M = Pow2(bits[c]) - 1;
        const i64 x = mode == 10 ? br(c, M - sv[c]) : FloorDiv(br(c, sv[c]) * dv[c], Pow2(bits[c]));
        if (!blend && !weighted) out[c] = D(x, dv[c]);
        else if (!blend) out[c] = L(x, dv[c], i64(a) * p, 2);
        else if (!weighted) out[c] = L(x, dv[c], i64(wgt) * p, 2);
        else out[c] = L(x, dv[c], i64(a) * wgt * p, 3);
      }
      if (mode == 11 && white && !blend && weighted) {
        out[1] = dv[1] + FloorDiv((FloorDiv(sv[1] * dv[1], 2) - 32 * dv[1]) * a * p, Pow2(21));
      }
    }
    d16 = Join({out[0], out[1], out[2]});
    return true;
  }
};


enum Rules { kBlitRules, kStretchRules, kRotateRules };

// The model of one call's modifiers; false when the mode and parameter draw nothing.
bool MakeModel(const MEMIMG* src, int trans, const MEMIMG* blend, const RefDrawState& st, Rules rules, Model& m) {
  const MemImgBody* sb = src->body;
  int mode = st.mode;
  const int p = std::clamp(st.param, 0, 255);
  if (!(mode >= 0 && mode <= 4) && mode != 10 && mode != 11) return false;
  if (mode == 1 && p == 255) mode = 0;
  m.palette = sb->paletteFlag != 0;
  if (p == 0 && (mode == 1 || mode == 2 || (mode == 3 && !(rules == kRotateRules && m.palette)))) return false;
  m.alpha = !m.palette && sb->alphaFlag == 1;
  m.trans = trans != 0;
  m.blend = blend != nullptr;
  m.k[0] = st.bright & 0xFF;
  m.k[1] = (st.bright >> 8) & 0xFF;
  m.k[2] = (st.bright >> 16) & 0xFF;
  m.white = m.k[0] == 255 && m.k[1] == 255 && m.k[2] == 255;
  m.mode = mode;
  m.p = p;
  m.transValue = sb->transValue;
  m.mmx = st.mmx == 1;
  m.blitRules = rules == kBlitRules;
  m.rotateRules = rules == kRotateRules;
  return true;
}

// Source pixel (sx, sy): its colour (4 bytes, or 16 bits for 5:6:5), alpha, index and blend weight.
void SourcePixel(const MEMIMG* src, const MEMIMG* blend, const RefDrawState& st, i64 sx, i64 sy, uint32_t& s,
                 uint32_t& a, uint32_t& idx, int& wgt) {
  const MemImgBody* sb = src->body;
  const bool is16 = sb->format == 0;
  const int sbpp = SourceBytes(sb);
  const uint8_t* sp = src->pixels + sy * sb->pitch + sx * sbpp;
  idx = 0;
  a = 0;
  if (sb->paletteFlag) {
    idx = *sp;
    s = Load(sb->palette + idx * (is16 ? 2 : 4), is16 ? 2 : 4);
  } else {
    const uint32_t cell = Load(sp, sbpp);
    s = is16 && sb->alphaFlag == 1 ? cell & 0xFFFF : cell;
    a = is16 ? (cell >> 16) & 0xFF : cell >> 24;
  }
  wgt = 0;
  if (blend) wgt = RampWeight(st.rampBorder, st.rampRange, blend->pixels[sy * blend->body->pitch + sx]);
}

}  // namespace

void ReferenceBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src, int x,
                   int y, int trans, const MEMIMG* blend, const RefDrawState& st) {
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format || db->paletteFlag || db->alphaFlag) return;
  if (sb->format != 0 && sb->format != 1) return;
  Model m;
  if (!MakeModel(src, trans, blend, st, kBlitRules, m)) return;
  const int mode = m.mode, p = m.p;
  // The drawn rectangle: source area, clip rectangle and destination view together.
  const i64 x1 = std::max<i64>({i64(x), st.clip[0], 0});
  const i64 y1 = std::max<i64>({i64(y), st.clip[1], 0});
  const i64 x2 = std::min<i64>({i64(x) + src->width, st.clip[2], dst->width});
  const i64 y2 = std::min<i64>({i64(y) + src->height, st.clip[3], dst->height});
  if (x2 <= x1 || y2 <= y1) return;
  const i64 skipX = x1 - x, skipY = y1 - y;
  if (blend && (skipX + (x2 - x1) > blend->width || skipY + (y2 - y1) > blend->height)) return;

  const bool is16 = sb->format == 0;
  const int dbpp = is16 ? 2 : 4;
  const bool packed16 = is16 && !m.blend && m.white && !m.alpha &&
                        ((mode == 1 && p == 128) || ((mode == 2 || mode == 3) && p == 255));

  for (i64 row = 0; row < y2 - y1; ++row) {
    const i64 sy = skipY + row;
    uint8_t* drow = buffer.data() + dstOffset + (y1 + row) * db->pitch;
    auto source = [&](i64 col, uint32_t& s, uint32_t& a, uint32_t& idx, int& wgt) {
      SourcePixel(src, blend, st, skipX + col, sy, s, a, idx, wgt);
    };
    if (!packed16) {
      for (i64 col = 0; col < x2 - x1; ++col) {
        uint32_t s, a, idx;
        int wgt;
        source(col, s, a, idx, wgt);
        uint8_t* dp = drow + (x1 + col) * dbpp;
        uint32_t d = Load(dp, dbpp);
        const bool drawn = is16 ? m.Pixel16(s, a, idx, wgt, d) : m.Pixel32(s, idx, wgt, d);
        if (drawn) Store(dp, dbpp, d);
      }
      continue;
    }
    // 5:6:5 packed cases: pairs from the first drawn column of the row.
    auto keyed = [&](uint32_t s, uint32_t idx) { return m.trans && (m.palette ? idx == m.transValue : s == m.transValue); };
    auto single = [&](uint32_t s, uint32_t d) {
      if (mode == 1) return RefHalve565(s, d);
      if (mode == 2) return Join(RefAddSat565(s, d, false));
      return Join(RefSubSat565(s, d));
    };
    for (i64 col = 0; col < x2 - x1; col += 2) {
      uint32_t s0, s1 = 0, a, idx0, idx1 = 0;
      int wgt;
      source(col, s0, a, idx0, wgt);
      const bool hasSecond = col + 1 < x2 - x1;
      if (hasSecond) source(col + 1, s1, a, idx1, wgt);
      const bool draw0 = !keyed(s0, idx0), draw1 = hasSecond && !keyed(s1, idx1);
      uint8_t* dp = drow + (x1 + col) * 2;
      const uint32_t d0 = Load(dp, 2), d1 = hasSecond ? Load(dp + 2, 2) : 0;
      if (draw0 && draw1) {
        uint32_t o0, o1;
        if (mode == 1) o0 = RefHalve565(s0, d0), o1 = RefHalve565(s1, d1);
        else if (mode == 2) RefAddSat565Pair(s0, s1, d0, d1, o0, o1);
        else RefSubSat565Pair(s0, s1, d0, d1, o0, o1);
        Store(dp, 2, o0);
        Store(dp + 2, 2, o1);
      } else if (draw0) {
        Store(dp, 2, single(s0, d0));
      } else if (draw1) {
        Store(dp + 2, 2, single(s1, d1));
      }
    }
  }
}

bool ReferenceStretchBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                          const int rect[4], int trans, const MEMIMG* blend, const RefDrawState& st) {
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format || db->paletteFlag || db->alphaFlag) return false;
  i64 x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  const bool mirrorX = x1 > x2, mirrorY = y1 > y2;
  if (mirrorX) std::swap(x1, x2);
  if (mirrorY) std::swap(y1, y2);
  const i64 w = x2 - x1, h = y2 - y1, W = src->width, H = src->height;
  if (w == 0 || h == 0) return false;
  if (w == W && h == H && !mirrorX && !mirrorY) {
    ReferenceBlit(buffer, dstOffset, dst, src, int(x1), int(y1), trans, blend, st);
    return false;
  }
  if (W < 1 || H < 1 || w >= 32768 || h >= 32768 || W > 65536 || H > 65536) return false;
  if (sb->format != 0 && sb->format != 1) return false;
  Model m;
  if (!MakeModel(src, trans, blend, st, kStretchRules, m)) return false;

  // Closed form: distance t from the unclipped edge shows floor(t * 65536 / k),
  // counted from the far edge when mirrored.
  const i64 kx = FloorDiv(w * 65536, W), ky = FloorDiv(h * 65536, H);
  auto column = [&](i64 X) {
    const i64 c = FloorDiv((X - x1) * 65536, kx);
    return mirrorX ? W - 1 - c : c;
  };
  auto row = [&](i64 Y) {
    const i64 r = FloorDiv((Y - y1) * 65536, ky);
    return mirrorY ? H - 1 - r : r;
  };
  const i64 cx1 = std::max<i64>({x1, st.clip[0], 0}), cx2 = std::min<i64>({x2, st.clip[2], dst->width});
  const i64 cy1 = std::max<i64>({y1, st.clip[1], 0}), cy2 = std::min<i64>({y2, st.clip[3], dst->height});
  if (cx2 <= cx1 || cy2 <= cy1) return false;
  if (blend) {
    i64 maxX = 0, maxY = 0;
    for (i64 X = cx1; X < cx2; ++X) maxX = std::max(maxX, column(X));
    for (i64 Y = cy1; Y < cy2; ++Y) maxY = std::max(maxY, row(Y));
    if (maxX >= blend->width || maxY >= blend->height) return false;
  }
  const bool is16 = sb->format == 0;
  const int dbpp = is16 ? 2 : 4;
  for (i64 Y = cy1; Y < cy2; ++Y) {
    for (i64 X = cx1; X < cx2; ++X) {
      uint32_t s, a, idx;
      int wgt;
      SourcePixel(src, blend, st, column(X), row(Y), s, a, idx, wgt);
      uint8_t* dp = buffer.data() + dstOffset + Y * db->pitch + X * dbpp;
      uint32_t d = Load(dp, dbpp);
      const bool drawn = is16 ? m.Pixel16(s, a, idx, wgt, d) : m.Pixel32(s, idx, wgt, d);
      if (drawn) Store(dp, dbpp, d);
    }
  }
  return true;
}

namespace {

// One edge segment: start x (18 fractional bits), slope per row, rows.
struct RefSegment {
  i64 x, slope, rows;
};
i64 Wrap32(i64 v) { return i64(int32_t(uint32_t(uint64_t(v)))); }
RefSegment MakeSegment(i64 xStart, i64 xEnd, i64 rows) { return {xStart, Wrap32(xEnd - xStart) / rows, rows}; }
// x of the side on row i of the scan: the segment holding the row, stepped in 32 bits.
i64 SideX(const std::vector<RefSegment>& side, i64 i) {
  for (const RefSegment& s : side) {
    if (i < s.rows) return Wrap32(s.x + i * s.slope);
    i -= s.rows;
  }
  return 0;
}

}  // namespace

bool ReferenceTriangle(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                       const MemImgVertex v[3], int trans, const MEMIMG* blend, uint32_t flatColour,
                       const RefDrawState& st) {
  const MemImgBody* db = dst->body;
  if (src && src->body->format != db->format) return false;
  if (db->paletteFlag || db->alphaFlag || (db->format != 0 && db->format != 1)) return false;
  auto inside = [](i64 c) { return c >= -8192 && c <= 8191; };
  for (int i = 0; i < 3; ++i) {
    if (!inside(v[i].x) || !inside(v[i].y) || (src && (!inside(v[i].u) || !inside(v[i].v)))) return false;
  }
  Model m;
  RefFlat flat{};
  if (src) {
    if (src->width > 16383 || src->height > 16383) return false;
    if (blend && (blend->width < src->width || blend->height < src->height)) return false;
    if (!MakeModel(src, trans, blend, st, kStretchRules, m)) return false;
    m.mmx = false;
  } else {
    flat = MakeRefFlat(db->format, flatColour, st, true);
    if (flat.mode < 0) return false;
  }
  const i64 one = 262144;
  i64 X[3], Y[3], U[3], V[3];
  for (int i = 0; i < 3; ++i) X[i] = v[i].x * one + one / 2, Y[i] = v[i].y * one + one / 2, U[i] = v[i].u * one, V[i] = v[i].v * one;
  auto order = [](const i64* key) {
    std::vector<int> idx = {0, 1, 2};
    for (int i = 0; i < 2; ++i) {
      for (int j = i + 1; j < 3; ++j) {
        if (key[idx[i]] > key[idx[j]]) std::swap(idx[i], idx[j]);
      }
    }
    return idx;
  };
  const std::vector<int> a = order(X), b = order(Y);
  const int r = a[0];
  auto d = [&](const i64* c, int k) { return (c[a[k]] - c[r]) / one; };
  const i64 D = d(Y, 1) * d(X, 2) - d(Y, 2) * d(X, 1);
  if (D == 0) return false;
  auto grad = [&](i64 N) { return i64(DoubleToInt(double(N) * 262144.0 / double(D))); };
  const i64 ux = grad(d(Y, 1) * d(U, 2) - d(Y, 2) * d(U, 1)), uy = grad(d(U, 1) * d(X, 2) - d(X, 1) * d(U, 2));
  const i64 vx = grad(d(Y, 1) * d(V, 2) - d(V, 1) * d(Y, 2)), vy = grad(d(V, 1) * d(X, 2) - d(V, 2) * d(X, 1));
  const int t0 = b[0], t1 = b[1], t2 = b[2];
  std::vector<RefSegment> left, right;
  if (Y[t0] == Y[t1]) {
    const int lt = X[t0] <= X[t1] ? t0 : t1, rt = lt == t0 ? t1 : t0;
    left = {MakeSegment(X[lt], X[t2], (Y[t2] - Y[lt]) / one)};
    right = {MakeSegment(X[rt], X[t2], (Y[t2] - Y[rt]) / one)};
  } else if (Y[t1] == Y[t2]) {
    const int lb = X[t1] <= X[t2] ? t1 : t2, rb = lb == t1 ? t2 : t1;
    left = {MakeSegment(X[t0], X[lb], (Y[lb] - Y[t0]) / one)};
    right = {MakeSegment(X[t0], X[rb], (Y[rb] - Y[t0]) / one)};
  } else {
    const i64 h01 = (Y[t1] - Y[t0]) / one, h12 = (Y[t2] - Y[t1]) / one, h02 = (Y[t2] - Y[t0]) / one;
    const double sA = double(X[t1] - X[t0]) / double(h01), sB = double(X[t2] - X[t0]) / double(h02);
    if (sA < sB) {
      left = {MakeSegment(X[t0], X[t1], h01), MakeSegment(X[t1], X[t2], h12)};
      right = {MakeSegment(X[t0], X[t2], h02)};
    } else {
      left = {MakeSegment(X[t0], X[t2], h02)};
      right = {MakeSegment(X[t0], X[t1], h01), MakeSegment(X[t1] + 1, X[t2], h12)};
    }
  }
  // Rows from the top vertex's own row to the row above the bottom vertex's.
  const i64 yTop = FloorDiv(Y[t0], one), rows = (Y[t2] - Y[t0]) / one;
  const i64 xr0 = X[r] / one, yr0 = FloorDiv(Y[r], one);
  const i64 cx1 = std::clamp<i64>(st.clip[0], 0, dst->width), cx2 = std::clamp<i64>(st.clip[2], cx1, dst->width);
  const i64 cy1 = std::clamp<i64>(st.clip[1], 0, dst->height), cy2 = std::clamp<i64>(st.clip[3], cy1, dst->height);
  const bool is16 = db->format == 0;
  const int dbpp = is16 ? 2 : 4;
  const i64 W = src ? src->width : 0, H = src ? src->height : 0;
  bool reached = false;
  for (i64 i = 0; i < rows; ++i) {
    const i64 y = yTop + i;
    if (y < cy1 || y >= cy2) continue;
    const i64 xl = SideX(left, i) / one, xr = SideX(right, i) / one;
    for (i64 x = std::max(xl, cx1); x <= xr && x < cx2; ++x) {
      reached = true;
      uint8_t* dp = buffer.data() + dstOffset + y * db->pitch + x * dbpp;
      uint32_t dv = Load(dp, dbpp);
      if (!src) {
        Store(dp, dbpp, RefFlatPixel(flat, dv));
        continue;
      }
      const uint32_t Ut = uint32_t(uint64_t(U[r] + (y - yr0) * uy + (x - xr0) * ux));
      const uint32_t Vt = uint32_t(uint64_t(V[r] + (y - yr0) * vy + (x - xr0) * vx));
      if (Ut >= uint64_t(W) * one || Vt >= uint64_t(H) * one) continue;
      uint32_t s, al, idx;
      int wgt;
      SourcePixel(src, blend, st, Ut / one, Vt / one, s, al, idx, wgt);
      const bool drawn = is16 ? m.Pixel16(s, al, idx, wgt, dv) : m.Pixel32(s, idx, wgt, dv);
      if (drawn) Store(dp, dbpp, dv);
    }
  }
  return reached;
}

bool ReferenceRotateBlit(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const MEMIMG* src,
                         int cx, int cy, float angle, float scale, int trans, int turn, const MEMIMG* blend,
                         const RefDrawState& st) {
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format || db->paletteFlag || db->alphaFlag) return false;
  if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return false;
  const i64 W = src->width, H = src->height;
  if (W < 1 || H < 1 || W > 16383 || H > 16383) return false;
  if (blend && (blend->width < W || blend->height < H)) return false;
  const i64 one = 262144;

  float sinNeg, cosNeg, sinPos, cosPos;
  SinCosF(-angle, &sinNeg, &cosNeg);
  SinCosF(angle, &sinPos, &cosPos);
  const i64 Sn = FloatToInt(sinNeg * 262144.0f), Cn = FloatToInt(cosNeg * 262144.0f);
  const i64 S = FloatToInt(sinPos * 262144.0f), C = FloatToInt(cosPos * 262144.0f);

  // Corners c0..c3 (top-left, bottom-left, bottom-right, top-right): the centre plus
  // the truncated float sum, as 32-bit integers.
  const float hw = float(float(W) * scale) * 0.5f, hh = float(float(H) * scale) * 0.5f;
  const float A = float(C) * hw, B = float(S) * hw, P = float(C) * hh, Q = float(S) * hh;
  const float xt[4] = {Q - A, -A - Q, A - Q, A + Q}, yt[4] = {-P - B, P - B, P + B, B - P};
  i64 X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    X[i] = Wrap32(i64(cx) * one + FloatToInt(xt[i]));
    Y[i] = Wrap32(i64(cy) * one + FloatToInt(yt[i]));
  }

  if (turn) {
    // The quad c3, c0, c2, c1 in whole pixels, rejected when its widened box misses
    // the clip rectangle, else two triangles of the reference scan.
    const int order[4] = {3, 0, 2, 1};
    MemImgVertex q[4];
    const int texel[4][2] = {{0, 0}, {int(W), 0}, {0, int(H)}, {int(W), int(H)}};
    i64 qx1 = INT64_MAX, qy1 = INT64_MAX, qx2 = INT64_MIN, qy2 = INT64_MIN;
    for (int i = 0; i < 4; ++i) {
      q[i] = {int(X[order[i]] / one), int(Y[order[i]] / one), texel[i][0], texel[i][1]};
      qx1 = std::min<i64>(qx1, q[i].x - 2), qy1 = std::min<i64>(qy1, q[i].y - 2);
      qx2 = std::max<i64>(qx2, q[i].x + 4), qy2 = std::max<i64>(qy2, q[i].y + 4);
    }
    if (std::min<i64>(qx2, st.clip[2]) <= std::max<i64>(qx1, st.clip[0]) ||
        std::min<i64>(qy2, st.clip[3]) <= std::max<i64>(qy1, st.clip[1])) {
      return false;
    }
    const bool first = ReferenceTriangle(buffer, dstOffset, dst, src, &q[0], trans, blend, 0, st);
    const bool second = ReferenceTriangle(buffer, dstOffset, dst, src, &q[1], trans, blend, 0, st);
    return first || second;
  }

  // The box with margins 2 and 4, in the clip rectangle and the view.
  const i64 bx1 = *std::min_element(X, X + 4) / one - 2, bx2 = *std::max_element(X, X + 4) / one + 4;
  const i64 by1 = *std::min_element(Y, Y + 4) / one - 2, by2 = *std::max_element(Y, Y + 4) / one + 4;
  const i64 x1 = std::max<i64>({bx1, st.clip[0], 0}), x2 = std::min<i64>({bx2, st.clip[2], dst->width});
  const i64 y1 = std::max<i64>({by1, st.clip[1], 0}), y2 = std::min<i64>({by2, st.clip[3], dst->height});
  if (x2 <= x1 || y2 <= y1) return false;
  if (sb->format != 0 && sb->format != 1) return false;
  Model m;
  if (!MakeModel(src, trans, blend, st, kRotateRules, m)) return false;
  m.mmx = false;

  // The inverse mapping of a pixel: the 32-bit numerator over the scale in double,
  // rounded to float, truncated.
  auto map = [&](i64 px, i64 py, i64 num1, i64 num2, i64 centre) {
    const i64 ox = Wrap32(px - cx), oy = Wrap32(py - cy);
    const i64 num = Wrap32(ox * num1 + oy * num2);
    return Wrap32(i64(FloatToInt(float(double(num) / double(scale)))) + centre);
  };
  const i64 uStart = map(x1, y1, Cn, -Sn, (W >> 1) * one), vStart = map(x1, y1, Sn, Cn, (H >> 1) * one);
  const i64 uEnd = map(x1, y2, Cn, -Sn, (W >> 1) * one), vEnd = map(x1, y2, Sn, Cn, (H >> 1) * one);
  const i64 uRow = Wrap32(uEnd - uStart) / (y2 - y1), vRow = Wrap32(vEnd - vStart) / (y2 - y1);
  const i64 uStep = FloatToInt(float(C) / scale), vStep = FloatToInt(float(Sn) / scale);

  const bool is16 = sb->format == 0;
  const int dbpp = is16 ? 2 : 4;
  bool reached = false;
  for (i64 j = 0; j < y2 - y1; ++j) {
    for (i64 i = 0; i < x2 - x1; ++i) {
      const uint32_t U = uint32_t(uint64_t(uStart + j * uRow + i * uStep));
      const uint32_t V = uint32_t(uint64_t(vStart + j * vRow + i * vStep));
      if (U >= uint64_t(W) * one || V >= uint64_t(H) * one) continue;
      reached = true;
      uint32_t s, a, idx;
      int wgt;
      SourcePixel(src, blend, st, U / one, V / one, s, a, idx, wgt);
      uint8_t* dp = buffer.data() + dstOffset + (y1 + j) * db->pitch + (x1 + i) * dbpp;
      uint32_t d = Load(dp, dbpp);
      const bool drawn = is16 ? m.Pixel16(s, a, idx, wgt, d) : m.Pixel32(s, idx, wgt, d);
      if (drawn) Store(dp, dbpp, d);
    }
  }
  return reached;
}
