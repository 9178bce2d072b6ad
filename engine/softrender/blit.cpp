// BlitMemImg: validation, clipping, the per-call set-up and the choice of the loop.
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "softrender/blit_select.h"
#include "softrender/softrender.h"

namespace {

// [family: 0 = 5:6:5, 1 = 32-bit][palette][blend mode]; null: the mode draws nothing.
const LoopTableSet<BlitCtx> kBlitTables = {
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

}  // namespace

BlitLoopFn SelectBlitLoop(const BlitLoopKey& key) { return SelectModeLoop(kBlitTables, key); }

int GetBlitModeLoops(int format, int palette, int mode, BlitLoopFn* out, int max) {
  return ListModeLoops(kBlitTables, format, palette, mode, out, max);
}

void BlitMemImg(MEMIMG* dst, const MEMIMG* src, int x, int y, int trans, const MEMIMG* blendImage) {
  if (!dst || !src || !dst->body || !src->body) return;
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format) return;
  if (db->paletteFlag || db->alphaFlag) return;

  // Every value of the draw state is read once, here.
  const MemImgDrawStateRec st = MemImgDrawState;
  BlitLoopKey key;
  BlitCtx c;
  ReadKernelState(st, sb, trans, blendImage != nullptr, key, c);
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

  const int sbpp = SourcePixelBytes(sb);
  const int dbpp = db->format == 0 ? 2 : 4;
  if (!sb->colorFormat || sb->colorFormat->bytesPerPixel != sbpp) return;
  if (!db->colorFormat || db->colorFormat->bytesPerPixel != dbpp) return;
  if (key.palette && !sb->palette) return;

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
  if (key.palette) {
    // Keep a copy of the whole palette for the kernels that read it from the scratch.
    std::memcpy(MemImgPaletteScratch, sb->palette, sb->format == 0 ? 256 * 2 : 256 * 4);
  }
  loop(c);
}
