// The reference model's flat colours: the per-channel rules, rectangles and a line
// walk in closed form.
#include <algorithm>

#include "core/base.h"
#include "softrender/blit_reference.h"
#include "softrender/reference_math.h"

namespace {

using i64 = int64_t;

using refmath::FloorDiv, refmath::Load, refmath::Store;

// Channels: index 0, 1, 2 = blue, green, red; 5:6:5 fields of 5, 6, 5 bits.
struct Chans {
  i64 v[3];
};
Chans Split(int fam, uint32_t x) {
  if (fam == 32) return {{i64(x & 0xFF), i64((x >> 8) & 0xFF), i64((x >> 16) & 0xFF)}};
  return {{i64(x & 31), i64((x >> 5) & 63), i64((x >> 11) & 31)}};
}
uint32_t Join(int fam, const Chans& c, uint32_t top) {
  if (fam == 32) return (top & 0xFF000000u) | uint32_t(c.v[2] << 16) | uint32_t(c.v[1] << 8) | uint32_t(c.v[0]);
  return uint32_t(c.v[2] << 11) | uint32_t(c.v[1] << 5) | uint32_t(c.v[0]);
}
int Bits(int fam, int k) { return fam == 32 ? 8 : (k == 1 ? 6 : 5); }

// Packed add and subtract per channel: the lowest channel exact; the upper ones on
// their bits above bit 0, saturating, bit 0 from the carry (or no-borrow) below and,
// for add, either operand's bit 0. In 5:6:5 the masks miss green's own bit 0: a
// saturated green keeps bit 0 as formed, and subtract leaves it 0. Returns the carry
// out of the top channel (add).
bool PackedAddChans(int fam, const Chans& s, const Chans& d, Chans& o) {
  const i64 max0 = (i64(1) << Bits(fam, 0)) - 1;
  o.v[0] = std::min(max0, s.v[0] + d.v[0]);
  bool carry = s.v[0] + d.v[0] > max0;
  for (int k = 1; k < 3; ++k) {
    const i64 half = s.v[k] / 2 + d.v[k] / 2, top = (i64(1) << (Bits(fam, k) - 1)) - 1;
    const i64 bit0 = (carry || ((s.v[k] | d.v[k]) & 1)) ? 1 : 0;
    const bool green565 = fam == 16 && k == 1;
    o.v[k] = half > top ? (green565 ? 2 * top + bit0 : 2 * top + 1) : 2 * half + bit0;
    carry = half > top;
  }
  return carry;
}
void PackedSubChans(int fam, const Chans& s, const Chans& d, Chans& o) {
  o.v[0] = std::max<i64>(0, d.v[0] - s.v[0]);
  bool borrow = d.v[0] < s.v[0];
  for (int k = 1; k < 3; ++k) {
    const i64 hd = d.v[k] / 2, hs = s.v[k] / 2;
    o.v[k] = hd < hs ? 0 : 2 * (hd - hs) + (borrow || (fam == 16 && k == 1) ? 0 : 1);
    borrow = hd < hs;
  }
}

}  // namespace

RefFlat MakeRefFlat(int format, uint32_t colour, const RefDrawState& st, bool productTint) {
  RefFlat f{format == 0 ? 16 : 32, -1, std::clamp(st.param, 0, 255), 0};
  int mode = st.mode;
  if (!((mode >= 0 && mode <= 4) || mode == 10 || mode == 11)) return f;
  if (mode == 1 && f.p == 255) mode = 0;
  if (f.p == 0 && (mode == 1 || mode == 2 || mode == 3)) return f;
  f.mode = mode;
  const i64 k[3] = {st.bright & 0xFF, (st.bright >> 8) & 0xFF, (st.bright >> 16) & 0xFF};
  const bool white = k[0] == 255 && k[1] == 255 && k[2] == 255;
  if (f.fam == 16) colour &= 0xFFFF;
  Chans c = Split(f.fam, colour);
  for (int i = 0; i < 3; ++i) {
    if (productTint) c.v[i] = c.v[i] * k[i] / 255;
    else if (!white) c.v[i] = c.v[i] * k[i] / 256;
  }
  f.c = Join(f.fam, c, colour);
  return f;
}

uint32_t RefFlatPixel(const RefFlat& f, uint32_t d) {
  if (f.mode == 0) return f.c;
  const Chans c = Split(f.fam, f.c), dd = Split(f.fam, d);
  const i64 p = f.p;
  Chans o{};
  uint32_t top = d;
  if (f.mode == 2 || f.mode == 3) {
    Chans s;
    for (int k = 0; k < 3; ++k) s.v[k] = p * c.v[k] / 255;
    if (f.mode == 2) {
      top = PackedAddChans(f.fam, s, dd, o) ? 0x01000000u : 0;
    } else {
      PackedSubChans(f.fam, s, dd, o);
      top = 0;
    }
    return Join(f.fam, o, top);
  }
  for (int k = 0; k < 3; ++k) {
    const int bits = Bits(f.fam, k);
    const i64 mx = (i64(1) << bits) - 1, dk = dd.v[k];
    if (f.mode == 4) {
      o.v[k] = (dk * c.v[k]) >> bits;
      continue;
    }
    const i64 x = f.mode == 1 ? c.v[k] : f.mode == 10 ? mx - c.v[k] : (dk * c.v[k]) >> bits;
    // 32-bit floors the weighted difference; 5:6:5 truncates it toward zero.
    o.v[k] = f.fam == 32 ? dk + FloorDiv((x - dk) * p, 256) : dk + (x - dk) * p / 255;
  }
  return Join(f.fam, o, top);
}

void ReferencePaintRect(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, const int* rect,
                        uint32_t colour, const RefDrawState& st) {
  const MemImgBody* db = dst->body;
  if (db->paletteFlag || db->alphaFlag || (db->format != 0 && db->format != 1)) return;
  const RefFlat f = MakeRefFlat(db->format, colour, st, false);
  if (f.mode < 0) return;
  i64 x1 = 0, y1 = 0, x2 = dst->width, y2 = dst->height;
  if (rect) {
    x1 = std::min(rect[0], rect[2]), x2 = std::max(rect[0], rect[2]);
    y1 = std::min(rect[1], rect[3]), y2 = std::max(rect[1], rect[3]);
  }
  x1 = std::max<i64>({x1, st.clip[0], 0}), x2 = std::min<i64>({x2, st.clip[2], dst->width});
  y1 = std::max<i64>({y1, st.clip[1], 0}), y2 = std::min<i64>({y2, st.clip[3], dst->height});
  const int bpp = f.fam / 8;
  for (i64 y = y1; y < y2; ++y) {
    for (i64 x = x1; x < x2; ++x) {
      uint8_t* dp = buffer.data() + dstOffset + y * db->pitch + x * bpp;
      Store(dp, bpp, RefFlatPixel(f, Load(dp, bpp)));
    }
  }
}

int ReferencePlotLine(std::vector<uint8_t>& buffer, size_t dstOffset, const MEMIMG* dst, int x1, int y1, int x2,
                      int y2, uint32_t colour, const RefDrawState& st, bool* xMajor) {
  const MemImgBody* db = dst->body;
  if (db->paletteFlag || db->alphaFlag || (db->format != 0 && db->format != 1)) return 0;
  const RefFlat f = MakeRefFlat(db->format, colour, st, false);
  if (f.mode < 0) return 0;
  // The clip rectangle inside the view.
  const i64 cx1 = std::clamp<i64>(st.clip[0], 0, dst->width), cx2 = std::clamp<i64>(st.clip[2], cx1, dst->width);
  const i64 cy1 = std::clamp<i64>(st.clip[1], 0, dst->height), cy2 = std::clamp<i64>(st.clip[3], cy1, dst->height);
  if (cx2 <= cx1 || cy2 <= cy1) return 0;
  if (std::min(y1, y2) >= cy2 || std::min(x1, x2) >= cx2 || std::max(y1, y2) < cy1 || std::max(x1, x2) < cx1) return 0;
  const double xPerY = y1 == y2 ? 0 : (double(x2) - x1) / (double(y2) - y1);
  const double yPerX = x1 == x2 ? 0 : (double(y2) - y1) / (double(x2) - x1);
  const double bx = x1 - xPerY * y1, by = y1 - yPerX * x1;
  auto yAt = [&](i64 x) { return i64(DoubleToInt(by + yPerX * double(x))); };
  auto xAt = [&](i64 y) { return i64(DoubleToInt(double(y) * xPerY + bx)); };
  i64 X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
  if (X1 < cx1) X1 = cx1, Y1 = yAt(cx1);
  else if (X1 >= cx2) X1 = cx2 - 1, Y1 = yAt(cx2 - 1);
  if (X2 < cx1) X2 = cx1 - 1, Y2 = yAt(cx1 - 1);
  else if (X2 >= cx2) X2 = cx2, Y2 = yAt(cx2);
  if (Y1 < cy1) Y1 = cy1, X1 = xAt(cy1);
  else if (Y1 >= cy2) Y1 = cy2 - 1, X1 = xAt(cy2 - 1);
  if (Y2 < cy1) Y2 = cy1 - 1, X2 = xAt(cy1 - 1);
  else if (Y2 >= cy2) Y2 = cy2, X2 = xAt(cy2);
  X1 = std::clamp(X1, cx1, cx2 - 1), Y1 = std::clamp(Y1, cy1, cy2 - 1);
  X2 = std::clamp(X2, cx1 - 1, cx2), Y2 = std::clamp(Y2, cy1 - 1, cy2);
  const i64 spanX = X2 - X1, spanY = Y2 - Y1;
  const i64 lenX = spanX < 0 ? -spanX : spanX, lenY = spanY < 0 ? -spanY : spanY;
  const i64 sx = spanX < 0 ? -1 : 1, sy = spanY < 0 ? -1 : 1;
  const i64 major = std::max(lenX, lenY), minor = std::min(lenX, lenY);
  if (xMajor) *xMajor = lenX >= lenY;
  const int bpp = f.fam / 8;
  // Pixel i of the walk moves floor(i * minor / major) along the minor axis.
  for (i64 i = 0; i < major; ++i) {
    const i64 m = i * minor / major;
    const i64 x = X1 + sx * (lenX >= lenY ? i : m), y = Y1 + sy * (lenX >= lenY ? m : i);
    if (x < 0 || y < 0 || x >= dst->width || y >= dst->height) return -1;  // outside the view: a fault
    uint8_t* dp = buffer.data() + dstOffset + y * db->pitch + x * bpp;
    Store(dp, bpp, RefFlatPixel(f, Load(dp, bpp)));
  }
  return int(major);
}
