// StretchBlitMemImg: corner order and mirroring, the hand-over of unscaled draws to
// BlitMemImg, the size bounds of the 16.16 stepping, clipping, the per-call set-up
// and the choice of the loop.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/log.h"
#include "softrender/pixelrules.h"
#include "softrender/softrender.h"
#include "softrender/stretch_select.h"

namespace {

// [family: 0 = 5:6:5, 1 = 32-bit][palette][blend mode]; null: the mode draws nothing.
const LoopTableSet<StretchCtx> kStretchTables = {
    {
        {&kStretch16Dir0, &kStretch16Dir1, &kStretch16Dir2, &kStretch16Dir3, &kStretch16Dir4, nullptr, nullptr,
         nullptr, nullptr, nullptr, &kStretch16Dir10, &kStretch16Dir11},
        {&kStretch16Pal0, &kStretch16Pal1, &kStretch16Pal2, &kStretch16Pal3, &kStretch16Pal4, nullptr, nullptr,
         nullptr, nullptr, nullptr, &kStretch16Pal10, &kStretch16Pal11},
    },
    {
        {&kStretch32Dir0, &kStretch32Dir1, &kStretch32Dir2, &kStretch32Dir3, &kStretch32Dir4, nullptr, nullptr,
         nullptr, nullptr, nullptr, &kStretch32Dir10, &kStretch32Dir11},
        {&kStretch32Pal0, &kStretch32Pal1, &kStretch32Pal2, &kStretch32Pal3, &kStretch32Pal4, nullptr, nullptr,
         nullptr, nullptr, nullptr, &kStretch32Pal10, &kStretch32Pal11},
    },
};

// The stepping multiplies destination distances by 65536 in 32 bits and needs every
// quotient above 0: rectangle sides stay below 32768, source sides at most 65536.
constexpr int64_t kMaxRectSide = 32767;
constexpr int64_t kMaxStretchSourceSide = 65536;

// One axis after clipping: the first source index drawn, its error term and the
// source indices read, from the unclipped start at distance `off`.
struct Axis {
  int64_t skip;   // source pixels passed before the first drawn one
  int32_t error;  // error term of the first drawn pixel, 0 < error <= k
  int64_t last;   // source pixel of the last drawn one, counted like skip
};

Axis StepAxis(int64_t off, int64_t count, int64_t k) {
  Axis a;
  a.skip = pxrule::StretchSource(off, k);
  a.error = static_cast<int32_t>(k - (off * 65536 - a.skip * k));
  a.last = pxrule::StretchSource(off + count - 1, k);
  return a;
}

}  // namespace

ptrdiff_t* StretchColumnScratch(int n) {
  static std::vector<ptrdiff_t> columns;
  if (columns.size() < static_cast<size_t>(n)) columns.resize(static_cast<size_t>(n));
  return columns.data();
}

StretchLoopFn SelectStretchLoop(const LoopKey& key) { return SelectModeLoop(kStretchTables, key); }

int GetStretchModeLoops(int format, int palette, int mode, StretchLoopFn* out, int max) {
  return ListModeLoops(kStretchTables, format, palette, mode, out, max);
}

void StretchBlitMemImg(MEMIMG* dst, const MEMIMG* src, const int rect[4], int trans, const MEMIMG* blendImage) {
  if (!dst || !src || !rect || !dst->body || !src->body) return;
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format) return;
  if (db->paletteFlag || db->alphaFlag) return;

  // Corner order: a swapped pair mirrors its axis.
  int x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  const int xdir = x1 > x2 ? -1 : 1;
  const int ydir = y1 > y2 ? -1 : 1;
  if (xdir < 0) std::swap(x1, x2);
  if (ydir < 0) std::swap(y1, y2);
  const int64_t w = static_cast<int64_t>(x2) - x1;
  const int64_t h = static_cast<int64_t>(y2) - y1;
  if (w == 0 || h == 0) return;
  const int64_t W = src->width, H = src->height;
  if (w == W && h == H && xdir > 0 && ydir > 0) {
    BlitMemImg(dst, src, x1, y1, trans, blendImage);
    return;
  }
  if (W <= 0 || H <= 0) return;
  if (w > kMaxRectSide || h > kMaxRectSide || W > kMaxStretchSourceSide || H > kMaxStretchSourceSide) {
    WriteLogF("拡大縮小描画の矩形( %lld x %lld )か元画像( %lld x %lld )が大きすぎるので描画しません",
              static_cast<long long>(w), static_cast<long long>(h), static_cast<long long>(W),
              static_cast<long long>(H));
    return;
  }

  // Every value of the draw state is read once, here.
  const MemImgDrawStateRec st = MemImgDrawState;
  LoopKey key;
  StretchCtx c;
  ReadKernelState(st, sb, trans, blendImage != nullptr, key, c);
  const StretchLoopFn loop = SelectStretchLoop(key);
  if (!loop) return;

  // Destination pixels per source pixel, 16.16.
  const int64_t kx = pxrule::StretchScale(w, W);
  const int64_t ky = pxrule::StretchScale(h, H);

  // Clip to the draw state's clip rectangle; the destination view bounds it as well.
  int r[4] = {x1, y1, x2, y2};
  ClipRectToRect(r, st.clipRect);
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(r, whole);
  const int64_t n = static_cast<int64_t>(r[2]) - r[0];
  const int64_t m = static_cast<int64_t>(r[3]) - r[1];
  if (n <= 0 || m <= 0) return;
  const Axis ax = StepAxis(static_cast<int64_t>(r[0]) - x1, n, kx);
  const Axis ay = StepAxis(static_cast<int64_t>(r[1]) - y1, m, ky);

  const int sbpp = SourcePixelBytes(sb);
  const int dbpp = db->format == 0 ? 2 : 4;
  if (!sb->colorFormat || sb->colorFormat->bytesPerPixel != sbpp) return;
  if (!db->colorFormat || db->colorFormat->bytesPerPixel != dbpp) return;
  if (key.palette && !sb->palette) return;

  // The first source pixel drawn, counted from the right or the bottom when mirrored.
  const int64_t cs = xdir > 0 ? ax.skip : W - 1 - ax.skip;
  const int64_t rs = ydir > 0 ? ay.skip : H - 1 - ay.skip;
  c.src = src->pixels + rs * sb->pitch + cs * sbpp;
  c.srcStep = xdir * sbpp;
  c.srcRowStep = ydir * static_cast<ptrdiff_t>(sb->pitch);
  c.blend = nullptr;
  c.blendStep = 0;
  c.blendRowStep = 0;
  if (blendImage) {
    const MemImgBody* bb = blendImage->body;
    if (!bb || !blendImage->pixels) return;
    // The blend image is read at the source pixels drawn: it must cover them.
    const int64_t needW = (xdir > 0 ? ax.last : W - 1 - ax.skip) + 1;
    const int64_t needH = (ydir > 0 ? ay.last : H - 1 - ay.skip) + 1;
    if (needW > blendImage->width || needH > blendImage->height) {
      WriteLogF("ブレンドイメージ( %d x %d )が描画範囲( %d x %d )を覆っていないので描画しません", blendImage->width,
                blendImage->height, static_cast<int>(needW), static_cast<int>(needH));
      return;
    }
    c.blend = blendImage->pixels + rs * bb->pitch + cs;
    c.blendStep = xdir;
    c.blendRowStep = ydir * static_cast<ptrdiff_t>(bb->pitch);
  }
  c.dst = dst->pixels + static_cast<ptrdiff_t>(r[1]) * db->pitch + static_cast<ptrdiff_t>(r[0]) * dbpp;
  c.dstPitch = db->pitch;
  c.w = static_cast<int>(n);
  c.h = static_cast<int>(m);
  c.kx = static_cast<int32_t>(kx);
  c.ky = static_cast<int32_t>(ky);
  c.ex0 = ax.error;
  c.ey = ay.error;
  if (key.palette) {
    // The palette copy holds the entries the image records; the loops read the body's.
    int count = sb->paletteCount;
    if (count < 0) count = 0;
    if (count > 256) count = 256;
    std::memcpy(MemImgPaletteScratch, sb->palette, static_cast<size_t>(count) * (sb->format == 0 ? 2 : 4));
  }
  loop(c);
}
