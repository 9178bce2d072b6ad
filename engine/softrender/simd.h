// The renderer's SIMD level and the vector row helpers of the loops the frame
// uses. The level never changes a result: every helper writes exactly what the
// scalar loop writes. It is one global, read on first use from ZARVO_SIMD
// (scalar, sse2 or avx2, capped at what the processor has).
#pragma once
#include <cstdint>

enum : int { kSimdScalar = 0, kSimdSse2 = 1, kSimdAvx2 = 2 };

// The level in use; -1 until the first kernel call chooses it.
extern int MemImgSimdLevel;

// The highest level the processor offers.
int ProcessorSimdLevel();
// A level name ("scalar", "sse2", "avx2"); -1 for anything else.
int ParseSimdLevel(const char* name);
const char* SimdLevelName(int level);

// Row helpers on 32-bit pixels. d: n destination pixels; s: n source pixels
// (direct colours, one per destination pixel); no helper reads past n pixels.
struct SimdRowOps {
  // Mode 0: pixels equal to key are skipped, the others copied whole.
  void (*copyKey)(uint8_t* d, const uint8_t* s, int n, uint32_t key);
  // Mode 0, alpha with trans on: a 0 skipped, a 255 copied whole, else weighed by a.
  void (*alphaOver)(uint8_t* d, const uint8_t* s, int n);
  // Mode 0, alpha with trans off: every pixel weighed by a.
  void (*alphaBlend)(uint8_t* d, const uint8_t* s, int n);
  // Mode 1 by p (1..254), without and with the colour key.
  void (*lerp)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*lerpKey)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t key);
  // Mode 1 with alpha: trans on (a 0 skipped, a 255 by p alone), trans off (by a x p).
  void (*lerpAlphaTrans)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*lerpAlpha)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  // Mode 2: the packed add of the source scaled by p (through the product row), or
  // with alpha by a x p / 2^16 (trans on: a 0 skipped, a 255 by p alone).
  void (*add)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*addKey)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t key);
  void (*addAlphaTrans)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*addAlpha)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  // The blit's halving (mode 1, p = 128), without and with the colour key.
  void (*halve)(uint8_t* d, const uint8_t* s, int n);
  void (*halveKey)(uint8_t* d, const uint8_t* s, int n, uint32_t key);
  // Flat colour c: mode 0 stores it, mode 1 moves toward it by p, mode 2 adds the
  // scaled colour sc.
  void (*fill)(uint8_t* d, int n, uint32_t c);
  void (*fillLerp)(uint8_t* d, int n, uint32_t c, uint32_t p);
  void (*fillAdd)(uint8_t* d, int n, uint32_t sc);
  // 5:6:5 mode 0 from alpha cells (colour in bits 0-15, alpha in 16-23), 2-byte
  // destination pixels: trans on (a 0 skipped, a 255 copied) and trans off (by a).
  void (*alphaOver16)(uint8_t* d, const uint8_t* s, int n);
  void (*alphaBlend16)(uint8_t* d, const uint8_t* s, int n);
  // alphaBlend, lerpAlphaTrans, lerpAlpha, addAlphaTrans and addAlpha on source pixels
  // tinted by the bright colour 0x00RRGGBB first: each colour byte x to
  // floor(x x b / 255) for its byte b; the top byte stays.
  void (*alphaBlendTint)(uint8_t* d, const uint8_t* s, int n, uint32_t bright);
  void (*lerpAlphaTransTint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  void (*lerpAlphaTint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  void (*addAlphaTransTint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  void (*addAlphaTint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  // 5:6:5 from alpha cells, modes 1 and 2 by p (1..254 and 1..255), trans on and off,
  // as the scalar loops weigh them.
  void (*lerpAlphaTrans16)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*lerpAlpha16)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*addAlphaTrans16)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  void (*addAlpha16)(uint8_t* d, const uint8_t* s, int n, uint32_t p);
  // The texels of a rotated walk: out[i] = the 4-byte pixel at byte offset
  // (v >> 18) x pitch + 4 x (u >> 18) of base, (u, v) stepping by (du, dv); every
  // offset must lie in 0 .. 2^31 - 4.
  void (*gather)(uint32_t* out, const uint8_t* base, int32_t pitch, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                 int n);
  // 5:6:5 mode 0 from alpha cells copied whole: each cell's colour, 2-byte pixels.
  void (*narrow16)(uint8_t* d, const uint8_t* s, int n);
  // Flat colour c on 5:6:5 pixels: mode 0 stores it, mode 1 moves each field toward
  // it by p x difference / 255 truncated toward zero, mode 2 adds the scaled colour sc.
  void (*fill16)(uint8_t* d, int n, uint32_t c);
  void (*fillLerp16)(uint8_t* d, int n, uint32_t c, uint32_t p);
  void (*fillAdd16)(uint8_t* d, int n, uint32_t sc);
  // alphaOver16, alphaBlend16, lerpAlphaTrans16 and lerpAlpha16 on cells tinted by
  // the bright colour first: each 5:6:5 field x to floor(x x b / 255).
  void (*alphaOver16Tint)(uint8_t* d, const uint8_t* s, int n, uint32_t bright);
  void (*alphaBlend16Tint)(uint8_t* d, const uint8_t* s, int n, uint32_t bright);
  void (*lerpAlphaTrans16Tint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  void (*lerpAlpha16Tint)(uint8_t* d, const uint8_t* s, int n, uint32_t p, uint32_t bright);
  // addAlpha in two steps, for rows that share their source pixels: addAlphaTerms
  // writes the n terms to t (form: 1 trans on, 2 tinted by the bright colour, 3
  // both; with trans on, alpha 0 writes 0xFF000000), addTerms adds them to d, keeping
  // the pixels of 0xFF000000. The two give what the one-step helper gives.
  void (*addAlphaTerms)(uint8_t* t, const uint8_t* s, int n, uint32_t p, uint32_t bright, int form);
  void (*addTerms)(uint8_t* d, const uint8_t* t, int n);
  // addAlpha16 (form 1: addAlphaTrans16) in the same two steps, with 2-byte terms;
  // alpha 0 gives the term 0, which the add keeps the pixel for.
  void (*addAlphaTerms16)(uint8_t* t, const uint8_t* s, int n, uint32_t p, int form);
  void (*addTerms16)(uint8_t* d, const uint8_t* t, int n);
  // The extents of h rows of w 4-byte pixels, pitch bytes apart, whose alpha is byte
  // alphaByte of each: out[2y] is the first column of row y with an alpha above 0,
  // out[2y + 1] one past the last; 0 and 0 for a row of none.
  void (*alphaExtents)(int32_t* out, const uint8_t* pixels, int32_t pitch, int w, int h, int alphaByte);
};

// The helpers of the level in use (chosen on the first call), or null at the
// scalar level, where the loops run their own per-pixel code.
const SimdRowOps* MemImgSimdRows();

// Helper tables of each vector level (null where the level is not built).
extern const SimdRowOps* const kSimdRowsSse2;
extern const SimdRowOps* const kSimdRowsAvx2;
