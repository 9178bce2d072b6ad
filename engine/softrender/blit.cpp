// BlitMemImg: validation, clipping, the per-call set-up and the choice of the loop.
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "softrender/blit_select.h"
#include "softrender/softrender.h"

namespace {

// [family: 0 = 5:6:5, 1 = 32-bit][palette][blend mode]; null: the mode draws nothing.
const BlitModeTable* const kBlitTables[2][2][12] = {
    {
        {&kBlit16Dir0, &kBlit16Dir1, &kBlit16Dir2, &kBlit16Dir3, &kBlit16Dir4, nullptr, nullptr, nullptr, nullptr,
         nullptr, &kBlit16Dir10, &kBlit16Dir11},
        {&kBlit16Pal0, &kBlit16Pal1, &kBlit16Pal2, &kBlit16Pal3, &kBlit16Pal4, nullptr, nullptr, nullptr, nullptr,
         nullptr, &kBlit16Pal10, &kBlit16Pal11},
    },
    {
        {&kBlit32Dir0, &kBlit32Dir1, &kBlit32Dir2, &kBlit32Dir3, &kBlit32Dir4, nullptr, nullptr, nullptr, nullptr,
         nullptr, &kBlit32Dir10, &kBlit32Dir11},
        {&kBlit32Pal0, &kBlit32Pal1, &kBlit32Pal2, &kBlit32Pal3, &kBlit32Pal4, nullptr, nullptr, nullptr, nullptr,
         nullptr, &kBlit32Pal10, &kBlit32Pal11},
    },
};

const BlitModeTable* FindTable(int format, int palette, int mode) {
  if (format != 0 && format != 1) return nullptr;
  if (mode < 0 || mode > 11) return nullptr;
  return kBlitTables[format][palette ? 1 : 0][mode];
}

int ClampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// Bytes per pixel that the loops step by.
int SourceBytes(const MemImgBody* b) {
  if (b->paletteFlag) return 1;
  return b->format == 0 && b->alphaFlag == 1 ? 4 : b->format == 0 ? 2 : 4;
}

}  // namespace

BlitLoopFn SelectBlitLoop(const BlitLoopKey& key) {
  int mode = key.mode;
  // a: mode 1 at full strength is drawn by mode 0's loops.
  if (mode == 1 && key.param == 255) mode = 0;
  const BlitModeTable* t = FindTable(key.format, key.palette, mode);
  if (!t) return nullptr;
  // b: parameter 0 draws nothing in modes 1, 2 and 3 (a palette source in mode 3 too).
  if (key.param == 0 && (mode == 1 || mode == 2 || mode == 3)) return nullptr;
  const int c = key.blend ? 1 : 0;
  const int d = key.white ? 1 : 0;
  const int e = !key.palette && key.alpha == 1 ? 1 : 0;
  const int f = key.trans ? 1 : 0;
  if (t->specialParam != 0 && !c && d && !e && key.param == t->specialParam) {
    return t->special[f][key.mmx == 1 ? 1 : 0];
  }
  return t->loops[c][d][e][f];
}

int GetBlitModeLoops(int format, int palette, int mode, BlitLoopFn* out, int max) {
  const BlitModeTable* t = FindTable(format, palette, mode);
  if (!t) return 0;
  BlitLoopFn all[16 + 4];
  int n = 0;
  auto add = [&](BlitLoopFn fn) {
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

void BlitMemImg(MEMIMG* dst, const MEMIMG* src, int x, int y, int trans, const MEMIMG* blendImage) {
  if (!dst || !src || !dst->body || !src->body) return;
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format) return;
  if (db->paletteFlag || db->alphaFlag) return;

  // Every value of the draw state is read once, here.
  const MemImgDrawStateRec st = MemImgDrawState;
  int param = st.blendParam;
  if (param < 0) param = 0;
  if (param > 255) param = 255;
  const uint32_t brightB = st.bright & 0xFFu, brightG = (st.bright >> 8) & 0xFFu, brightR = (st.bright >> 16) & 0xFFu;
  const bool white = brightB == 255 && brightG == 255 && brightR == 255;

  BlitLoopKey key;
  key.format = sb->format;
  key.palette = sb->paletteFlag ? 1 : 0;
  key.mode = st.blendMode;
  key.param = param;
  key.blend = blendImage ? 1 : 0;
  key.white = white ? 1 : 0;
  key.alpha = sb->alphaFlag;
  key.trans = trans;
  key.mmx = CpuHasMmx();
  const BlitLoopFn loop = SelectBlitLoop(key);
  if (!loop) return;

  // Clip to the draw state's clip rectangle; the destination view bounds it as well.
  int r[4] = {x, y, ClampToInt(static_cast<int64_t>(x) + src->width), ClampToInt(static_cast<int64_t>(y) + src->height)};
  ClipRectToRect(r, st.clipRect);
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(r, whole);
  const int w = r[2] - r[0];
  const int h = r[3] - r[1];
  if (w <= 0 || h <= 0) return;
  const int64_t skipX = static_cast<int64_t>(r[0]) - x;
  const int64_t skipY = static_cast<int64_t>(r[1]) - y;

  const int sbpp = SourceBytes(sb);
  const int dbpp = db->format == 0 ? 2 : 4;
  if (!sb->colorFormat || sb->colorFormat->bytesPerPixel != sbpp) return;
  if (!db->colorFormat || db->colorFormat->bytesPerPixel != dbpp) return;
  if (key.palette && !sb->palette) return;

  BlitCtx c;
  c.src = src->pixels + skipY * sb->pitch + skipX * sbpp;
  c.srcPitch = sb->pitch;
  c.dst = dst->pixels + static_cast<ptrdiff_t>(r[1]) * db->pitch + static_cast<ptrdiff_t>(r[0]) * dbpp;
  c.dstPitch = db->pitch;
  c.blend = nullptr;
  c.blendPitch = 0;
  if (blendImage) {
    const MemImgBody* bb = blendImage->body;
    if (!bb || !blendImage->pixels) return;
    // The blend image is read at the drawn source positions: it must cover them.
    if (skipX + w > blendImage->width || skipY + h > blendImage->height) {
      WriteLogF("ブレンドイメージ( %d x %d )が描画範囲( %d x %d )を覆っていないので描画しません", blendImage->width,
                blendImage->height, static_cast<int>(skipX + w), static_cast<int>(skipY + h));
      return;
    }
    c.blend = blendImage->pixels + skipY * bb->pitch + skipX;
    c.blendPitch = bb->pitch;
  }
  c.w = w;
  c.h = h;
  c.transValue = sb->transValue;
  c.palette = sb->palette;
  if (key.palette) {
    // Keep a copy of the whole palette for the kernels that read it from the scratch.
    std::memcpy(MemImgPaletteScratch, sb->palette, sb->format == 0 ? 256 * 2 : 256 * 4);
  }
  c.prodB = MemImgProductTable[brightB];
  c.prodG = MemImgProductTable[brightG];
  c.prodR = MemImgProductTable[brightR];
  c.prodP = MemImgProductTable[param];
  c.delta = MemImgDeltaRow(param);
  c.lerp = &MemImgLerp6Table[param / 4][0][0];
  c.ramp = MemImgBlendRamp;
  c.param = static_cast<uint32_t>(param);
  loop(c);
}
