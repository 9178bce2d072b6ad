// The software kernels' pixel rules as small constexpr functions. The tables of
// the renderer are filled from the entry rules; the blit loops combine the others.
// Worked values are checked at compile time in pixelrules.cpp. The rules are
// always inlined so that the loops stay flat in every build configuration.
#pragma once
#include <cstdint>

namespace pxrule {

// ---- table entries --------------------------------------------------------

// floor(k * j / 255)
[[gnu::always_inline]] constexpr uint32_t Product(uint32_t k, uint32_t j) { return k * j / 255u; }
// k * d / 255, truncated toward zero
[[gnu::always_inline]] constexpr int32_t Delta(int32_t k, int32_t d) { return k * d / 255; }
// floor((s * level + d * (63 - level)) / 63)
[[gnu::always_inline]] constexpr uint8_t Lerp6(int level, int s, int d) {
  return static_cast<uint8_t>((s * level + d * (63 - level)) / 63);
}
// Weight of blend-image byte k for a border and a range (each 0..255).
[[gnu::always_inline]] constexpr uint8_t BlendRamp(int border, int range, int k) {
  const int step = 65536 / (range + 1);
  const int offset = ((step + 256) * border) / 256;
  const int value = (256 * k) / (range + 1) + 256 - offset;
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// ---- 32-bit pixels (bytes blue, green, red, top) ---------------------------

[[gnu::always_inline]] constexpr uint32_t Byte(uint32_t v, int i) { return (v >> (8 * i)) & 0xFFu; }
[[gnu::always_inline]] constexpr uint32_t Pack3(uint32_t top, uint32_t b, uint32_t g, uint32_t r) {
  return (top & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// Moves d toward y by the product P of n byte factors: floor((d * (2^8n - P) + y * P) / 2^8n).
// n = 0 (P = 1) gives y.
[[gnu::always_inline]] constexpr uint32_t Weigh(uint32_t d, uint32_t y, uint32_t P, int n) {
  return (d * ((1u << (8 * n)) - P) + y * P) >> (8 * n);
}
// The same for one factor on the blue and red bytes of two words at once.
[[gnu::always_inline]] constexpr uint32_t Weigh1RB(uint32_t d, uint32_t y, uint32_t f) {
  // d * (256 - f) + y * f per byte as d * 256 + (y - d) * f: each lane's sum lies in
  // 0..65280, so one multiply serves both lanes exactly (modulo 2^32 in between).
  const uint32_t dl = d & 0x00FF00FFu;
  return ((((y & 0x00FF00FFu) - dl) * f + (dl << 8)) >> 8) & 0x00FF00FFu;
}
[[gnu::always_inline]] constexpr uint32_t Weigh1G(uint32_t d, uint32_t y, uint32_t f) {
  const uint32_t dl = d & 0x0000FF00u;
  return ((((y & 0x0000FF00u) - dl) * f + (dl << 8)) >> 8) & 0x0000FF00u;
}

// Scale rule of add and subtract for two or three factors: floor(x * P / 2^8n)
// (a single factor goes through its product row instead).
[[gnu::always_inline]] constexpr uint32_t Scale(uint32_t x, uint32_t P, int n) { return (x * P) >> (8 * n); }
// Multiply: floor(x * P * d / 2^(8(n+1))); without factors floor(x * d / 256).
[[gnu::always_inline]] constexpr uint32_t Multiply(uint32_t x, uint32_t d, uint32_t P, int n) {
  return static_cast<uint32_t>((uint64_t(x) * P * d) >> (8 * (n + 1)));
}

// u + d on the three colour bytes; green and red lose bit 0 of their operands,
// take the carry of the byte below in it and saturate; the top byte is the carry out of red.
[[gnu::always_inline]] constexpr uint32_t FullPackedAdd(uint32_t u, uint32_t d) {
  const uint32_t t = (u & 0x00FEFEFFu) + (d & 0x00FEFEFFu);
  const uint32_t k = t & 0x01010100u;
  return t | (k - (k >> 8));
}
// FullPackedAdd that also keeps bit 0 of green and red when set in either operand.
[[gnu::always_inline]] constexpr uint32_t PackedAdd(uint32_t u, uint32_t d) { return FullPackedAdd(u, d) | ((u | d) & 0x00010100u); }
// d - u on the three colour bytes, saturating at 0; top byte 0.
[[gnu::always_inline]] constexpr uint32_t PackedSub(uint32_t u, uint32_t d) {
  const uint32_t t = (d | 0x01010100u) - (u & 0x00FEFEFFu);
  const uint32_t k = t & 0x01010100u;
  return t & (k - (k >> 8));
}
// floor(s/2) + floor(d/2) per colour byte; top byte 0.
[[gnu::always_inline]] constexpr uint32_t Halve(uint32_t s, uint32_t d) {
  return ((s >> 1) & 0x007F7F7Fu) + ((d >> 1) & 0x007F7F7Fu);
}
// Two pixels in one 64-bit word: one shift, the mask in both halves, the halves added apart.
[[gnu::always_inline]] constexpr uint64_t HalvePair(uint64_t s, uint64_t d) {
  const uint64_t hs = (s >> 1) & 0x007F7F7F007F7F7Full;
  const uint64_t hd = (d >> 1) & 0x007F7F7F007F7F7Full;
  const uint32_t lo = static_cast<uint32_t>(hs) + static_cast<uint32_t>(hd);
  const uint32_t hi = static_cast<uint32_t>(hs >> 32) + static_cast<uint32_t>(hd >> 32);
  return (static_cast<uint64_t>(hi) << 32) | lo;
}
// min(255, s + d) on every byte, top byte included.
[[gnu::always_inline]] constexpr uint64_t SatAddBytes(uint64_t s, uint64_t d) {
  constexpr uint64_t H = 0x8080808080808080ull;
  const uint64_t low = (s & ~H) + (d & ~H);
  const uint64_t sum = low ^ ((s ^ d) & H);
  const uint64_t carry = ((s & d) | ((s | d) & ~sum)) & H;
  return sum | ((carry >> 7) * 0xFFu);
}
// max(0, d - s) on every byte, top byte included.
[[gnu::always_inline]] constexpr uint64_t SatSubBytes(uint64_t s, uint64_t d) {
  constexpr uint64_t H = 0x8080808080808080ull;
  const uint64_t diff = ((d | H) - (s & ~H)) ^ ((d ^ ~s) & H);
  const uint64_t borrow = ((~d & s) | (~(d ^ s) & diff)) & H;
  return diff & ~((borrow >> 7) * 0xFFu);
}

// ---- stretched stepping --------------------------------------------------------

// Destination pixels per source pixel, 16.16, for n destination pixels showing
// m source pixels (n below 32768, m 1..65536).
[[gnu::always_inline]] constexpr int64_t StretchScale(int64_t n, int64_t m) { return n * 65536 / m; }
// The source pixel shown t destination pixels from the unclipped edge, counted from
// that edge: what the error-term stepping reaches.
[[gnu::always_inline]] constexpr int64_t StretchSource(int64_t t, int64_t k) { return t * 65536 / k; }

// ---- 16-bit 5:6:5 pixels ------------------------------------------------------

[[gnu::always_inline]] constexpr uint32_t R5(uint32_t c) { return (c >> 11) & 31u; }
[[gnu::always_inline]] constexpr uint32_t G6(uint32_t c) { return (c >> 5) & 63u; }
[[gnu::always_inline]] constexpr uint32_t B5(uint32_t c) { return c & 31u; }
[[gnu::always_inline]] constexpr uint32_t Pack565(uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; }

// d + floor((x - d) * K / 2^8k) for a product K of k byte weights.
[[gnu::always_inline]] constexpr int32_t Mix(int32_t x, int32_t d, int32_t K, int k) { return d + (((x - d) * K) >> (8 * k)); }
// Multiply on a channel of `bits` bits: floor(d * x * K / 2^(bits + 8k)).
[[gnu::always_inline]] constexpr int32_t Multiply565(int32_t d, int32_t x, int32_t K, int bits, int k) {
  return (d * x * K) >> (bits + 8 * k);
}
// floor(x/2) + floor(d/2) per channel; works on one pixel or on a pair.
[[gnu::always_inline]] constexpr uint32_t Halve565(uint32_t x, uint32_t d) {
  return ((x >> 1) & 0x7BEF7BEFu) + ((d >> 1) & 0x7BEF7BEFu);
}
// Saturating add; green and red drop bit 0 and take the carry from below in it.
// lowBits also keeps bit 0 of green and red when set in either operand.
[[gnu::always_inline]] constexpr uint32_t AddSat565(uint32_t t, uint32_t d, bool lowBits) {
  const uint32_t u = (t & 0xF7DEF7DFu) + (d & 0xF7DEF7DFu);
  const uint32_t c = u & 0x08210820u;
  uint32_t r = u | (c - (c >> 5));
  if (lowBits) r |= (t | d) & 0x0820u;
  return r & 0xFFFFu;
}
// Saturating subtract d - t; green's bit 0 ends 0, red's bit 0 is 1 when green did not borrow.
[[gnu::always_inline]] constexpr uint32_t SubSat565(uint32_t t, uint32_t d) {
  const uint32_t v = (d | 0x08210820u) - (t & 0xF7DEF7DFu);
  const uint32_t c = v & 0x08210820u;
  return (v & (c - (c >> 5))) & 0xFFFFu;
}
// AddSat565 (without low bits) on a pair, first pixel in the low half: the carry out
// of the first pixel's red lands in the second pixel's blue.
[[gnu::always_inline]] constexpr uint32_t AddSat565Pair(uint32_t S, uint32_t D) {
  const uint64_t wide = static_cast<uint64_t>(S & 0xF7DEF7DFu) + (D & 0xF7DEF7DFu);
  const uint32_t u = static_cast<uint32_t>(wide);
  const uint32_t k = static_cast<uint32_t>(wide >> 32);
  const uint32_t c = u & 0x08210820u;
  return u | (c - ((c >> 5) | (k << 27)));
}
// SubSat565 on a pair: the borrow of the first pixel's red reaches the second's blue.
[[gnu::always_inline]] constexpr uint32_t SubSat565Pair(uint32_t S, uint32_t D) {
  const uint32_t a = D | 0x08210820u;
  const uint32_t b = S & 0xF7DEF7DFu;
  const uint32_t v = a - b;
  const uint32_t c = v & 0x08210820u;
  const uint32_t m = a < b ? c - (c >> 5) : (c - (c >> 5)) | 0xF8000000u;
  return v & m;
}
// Mode 11, white bright, no blend image, weighted alpha: green keeps five more bits
// of the product: d + floor((floor(s*d/2) - 32*d) * a * p / 2^21).
[[gnu::always_inline]] constexpr int32_t MulBlendGreen(int32_t s, int32_t d, int32_t a, int32_t p) {
  return d + ((((s * d) >> 1) - 32 * d) * a * p >> 21);
}

}  // namespace pxrule
