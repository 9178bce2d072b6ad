// What the textured kernels share around their inner loops: the per-call values the
// pixel operations read, the shape of a blend mode's loop table and the choice of
// one loop from the call's modifiers.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemImgBody;
struct MemImgDrawStateRec;
struct SimdRowOps;

// Values read once per call that every pixel operation may use.
struct PixelCtx {
  uint32_t transValue;     // colour key (pixel value or palette index)
  const uint8_t* palette;  // the source body's 256-entry palette
  const uint32_t* prodB;   // product rows of the bright bytes and of the parameter
  const uint32_t* prodG;
  const uint32_t* prodR;
  const uint32_t* prodP;
  const int32_t* delta;    // delta row of the parameter at difference 0
  const uint8_t* lerp;     // lerp level of parameter / 4 (64 x 64 bytes)
  const uint8_t* ramp;     // blend ramp
  uint32_t param;
  uint32_t bright;         // the bright colour 0x00RRGGBB
  const SimdRowOps* simd;  // row helpers of the SIMD level, null at the scalar level
};

// The loops of one blend mode of one table, in the order of the modifier tests.
template <class Ctx>
struct LoopModeTable {
  using Fn = void (*)(const Ctx&);
  Fn loops[2][2][2][2];  // [blend image][white bright][alpha channel][trans]
  int32_t specialParam;  // 0: no special loops; else the parameter that selects them
  Fn special[2][2];      // [trans][MMX]
};

// The modifiers of one call, as the selection reads them.
struct LoopKey {
  int format;   // MemImgFormat of the source (and destination)
  int palette;  // source palette flag
  int mode;     // blend mode
  int param;    // blend parameter
  int blend;    // a blend image is given
  int white;    // bright blue, green and red all 255
  int alpha;    // source alpha-channel flag (only 1 counts)
  int trans;    // nonzero: transparency on
  int mmx;      // the MMX flag (only 1 counts)
};

// Reads the draw state for one call drawing from `src`: the loop key and the values
// of the pixel operations (parameter clamped to 0..255).
void ReadKernelState(const MemImgDrawStateRec& st, const MemImgBody* src, int trans, bool blendImage, LoopKey& key,
                     PixelCtx& px);
// Bytes per source pixel as the loops step: 1 (palette), 2 or 4.
int SourcePixelBytes(const MemImgBody* body);

// A kernel's tables: [format 0 or 1][palette][blend mode 0..11]; null: the mode draws nothing.
template <class Ctx>
using LoopTableSet = const LoopModeTable<Ctx>* const[2][2][12];

template <class Ctx>
const LoopModeTable<Ctx>* FindModeTable(const LoopTableSet<Ctx>& tables, int format, int palette, int mode) {
  if (format != 0 && format != 1) return nullptr;
  if (mode < 0 || mode > 11) return nullptr;
  return tables[format][palette ? 1 : 0][mode];
}

// The loop for the modifiers, or null when the call draws nothing. With
// paletteSubtractAtZero a palette source subtracts at parameter 0 too.
template <class Ctx>
typename LoopModeTable<Ctx>::Fn SelectModeLoop(const LoopTableSet<Ctx>& tables, const LoopKey& key,
                                               bool paletteSubtractAtZero = false) {
  int mode = key.mode;
  // a: mode 1 at full strength is drawn by mode 0's loops.
  if (mode == 1 && key.param == 255) mode = 0;
  const LoopModeTable<Ctx>* t = FindModeTable(tables, key.format, key.palette, mode);
  if (!t) return nullptr;
  // b: parameter 0 draws nothing in modes 1, 2 and 3 (a palette source in mode 3
  // too, unless paletteSubtractAtZero).
  if (key.param == 0 && (mode == 1 || mode == 2 || (mode == 3 && !(paletteSubtractAtZero && key.palette)))) {
    return nullptr;
  }
  const int c = key.blend ? 1 : 0;
  const int d = key.white ? 1 : 0;
  const int e = !key.palette && key.alpha == 1 ? 1 : 0;
  const int f = key.trans ? 1 : 0;
  if (t->specialParam != 0 && !c && d && !e && key.param == t->specialParam) {
    return t->special[f][key.mmx == 1 ? 1 : 0];
  }
  return t->loops[c][d][e][f];
}

// The distinct loops of one mode table; returns their number, writing at most max.
template <class Ctx>
int ListModeLoops(const LoopTableSet<Ctx>& tables, int format, int palette, int mode,
                  typename LoopModeTable<Ctx>::Fn* out, int max) {
  using Fn = typename LoopModeTable<Ctx>::Fn;
  const LoopModeTable<Ctx>* t = FindModeTable(tables, format, palette, mode);
  if (!t) return 0;
  Fn all[16 + 4];
  int n = 0;
  auto add = [&](Fn fn) {
    if (!fn) return;
    for (int i = 0; i < n; ++i) {
      if (all[i] == fn) return;
    }
    all[n++] = fn;
  };
  for (int i = 0; i < 16; ++i) add(t->loops[(i >> 3) & 1][(i >> 2) & 1][(i >> 1) & 1][i & 1]);
  for (int i = 0; i < 4; ++i) add(t->special[i >> 1][i & 1]);
  for (int i = 0; i < n && i < max; ++i) out[i] = all[i];
  return n;
}
