// RotateBlitMemImg: refusals, the turned rectangle's corners, the mirrored path,
// the bounding box, the fixed-point set-up of the inverse mapping, the row tables
// and the choice of the loop. The fixed-point arithmetic is done modulo 2^32, so
// that positions beyond +-8191 pixels wrap as 32-bit integers do, without
// overflowing; the unsigned texel test keeps every read inside the source.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base.h"
#include "core/log.h"
#include "softrender/rotate_select.h"
#include "softrender/softrender.h"

namespace {

// [family: 0 = 5:6:5, 1 = 32-bit][palette][blend mode]; null: the mode draws nothing.
const LoopTableSet<RotateCtx> kRotateTables = {
    {
        {&kRotate16Dir0, &kRotate16Dir1, &kRotate16Dir2, &kRotate16Dir3, &kRotate16Dir4, nullptr, nullptr, nullptr,
         nullptr, nullptr, &kRotate16Dir10, &kRotate16Dir11},
        {&kRotate16Pal0, &kRotate16Pal1, &kRotate16Pal2, &kRotate16Pal3, &kRotate16Pal4, nullptr, nullptr, nullptr,
         nullptr, nullptr, &kRotate16Pal10, &kRotate16Pal11},
    },
    {
        {&kRotate32Dir0, &kRotate32Dir1, &kRotate32Dir2, &kRotate32Dir3, &kRotate32Dir4, nullptr, nullptr, nullptr,
         nullptr, nullptr, &kRotate32Dir10, &kRotate32Dir11},
        {&kRotate32Pal0, &kRotate32Pal1, &kRotate32Pal2, &kRotate32Pal3, &kRotate32Pal4, nullptr, nullptr, nullptr,
         nullptr, nullptr, &kRotate32Pal10, &kRotate32Pal11},
    },
};

// The texel limits w x 2^18 and h x 2^18 must fit in 32 bits.
constexpr int kMaxSourceSide = 16383;
constexpr uint32_t kOne = 262144;

std::vector<const uint8_t*> srcRows;
std::vector<const uint8_t*> blendRows;

// Truncation toward zero of a fixed-point value to whole pixels.
int32_t Whole(uint32_t fixed) { return static_cast<int32_t>(fixed) / static_cast<int32_t>(kOne); }

void FillRows(std::vector<const uint8_t*>& rows, const MEMIMG* img, int count) {
  if (rows.size() < static_cast<size_t>(count)) rows.resize(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) rows[r] = img->pixels + static_cast<ptrdiff_t>(r) * img->body->pitch;
}

}  // namespace

uint8_t RotateBlitPalette[1024];

const uint8_t* const* RotateBlitSrcRows() { return srcRows.data(); }
const uint8_t* const* RotateBlitBlendRows() { return blendRows.data(); }

RotateLoopFn SelectRotateLoop(const LoopKey& key) { return SelectModeLoop(kRotateTables, key, true); }

int GetRotateModeLoops(int format, int palette, int mode, RotateLoopFn* out, int max) {
  return ListModeLoops(kRotateTables, format, palette, mode, out, max);
}

void RotateBlitMemImg(MEMIMG* dst, const MEMIMG* src, int cx, int cy, float angle, float scale, int trans, int turn,
                      const MEMIMG* blendImage) {
  if (!dst || !src || !dst->body || !src->body || !dst->pixels || !src->pixels) return;
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format) return;
  if (db->paletteFlag || db->alphaFlag) return;
  // Scale 0 is an empty rectangle; a non-finite angle or scale has no turned rectangle.
  if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return;
  const int w = src->width, h = src->height;
  if (w <= 0 || h <= 0) return;
  if (w > kMaxSourceSide || h > kMaxSourceSide) {
    WriteLogF("回転描画の元画像( %d x %d )が大きすぎるので描画しません", w, h);
    return;
  }
  if (blendImage) {
    // Any texel may be read, so the blend image must cover the whole source.
    if (!blendImage->body || !blendImage->pixels || blendImage->width < w || blendImage->height < h) {
      WriteLogF("ブレンドイメージ( %d x %d )が描画範囲( %d x %d )を覆っていないので描画しません", blendImage->width,
                blendImage->height, w, h);
      return;
    }
  }

  float sinNeg, cosNeg, sinPos, cosPos;
  SinCosF(-angle, &sinNeg, &cosNeg);
  SinCosF(angle, &sinPos, &cosPos);
  const int32_t Sn = FloatToInt(sinNeg * 262144.0f);
  const int32_t Cn = FloatToInt(cosNeg * 262144.0f);
  const int32_t S = FloatToInt(sinPos * 262144.0f);
  const int32_t C = FloatToInt(cosPos * 262144.0f);

  // Corners: top-left, bottom-left, bottom-right, top-right.
  const float hw = static_cast<float>(w) * scale * 0.5f;
  const float hh = static_cast<float>(h) * scale * 0.5f;
  const float A = static_cast<float>(C) * hw, B = static_cast<float>(S) * hw;
  const float P = static_cast<float>(C) * hh, Q = static_cast<float>(S) * hh;
  const uint32_t X0 = static_cast<uint32_t>(cx) * kOne, Y0 = static_cast<uint32_t>(cy) * kOne;
  auto at = [](uint32_t centre, float term) { return centre + static_cast<uint32_t>(FloatToInt(term)); };
  const uint32_t cxs[4] = {at(X0, Q - A), at(X0, -A - Q), at(X0, A - Q), at(X0, A + Q)};
  const uint32_t cys[4] = {at(Y0, -P - B), at(Y0, P - B), at(Y0, P + B), at(Y0, B - P)};

  if (turn) {
    // The source's top-left goes to the top-right corner: mirrored, then turned.
    const int corners[8] = {Whole(cxs[3]), Whole(cys[3]), Whole(cxs[0]), Whole(cys[0]),
                            Whole(cxs[2]), Whole(cys[2]), Whole(cxs[1]), Whole(cys[1])};
    RasterizeMemImgQuad(dst, src, corners, trans, blendImage);
    return;
  }

  // Every value of the draw state is read once, here.
  const MemImgDrawStateRec st = MemImgDrawState;
  LoopKey key;
  RotateCtx c;
  ReadKernelState(st, sb, trans, blendImage != nullptr, key, c);
  const RotateLoopFn loop = SelectRotateLoop(key);
  if (!loop) return;
  const int sbpp = SourcePixelBytes(sb);
  const int dbpp = db->format == 0 ? 2 : 4;
  if (!sb->colorFormat || sb->colorFormat->bytesPerPixel != sbpp) return;
  if (!db->colorFormat || db->colorFormat->bytesPerPixel != dbpp) return;
  if (key.palette && !sb->palette) return;

  // The bounding box with its margins (2 left and top, 4 right and bottom), clipped;
  // the destination view bounds it as well.
  int32_t minX = static_cast<int32_t>(cxs[0]), maxX = minX, minY = static_cast<int32_t>(cys[0]), maxY = minY;
  for (int i = 1; i < 4; ++i) {
    const int32_t x = static_cast<int32_t>(cxs[i]), y = static_cast<int32_t>(cys[i]);
    minX = x < minX ? x : minX, maxX = x > maxX ? x : maxX;
    minY = y < minY ? y : minY, maxY = y > maxY ? y : maxY;
  }
  int box[4] = {minX / static_cast<int32_t>(kOne) - 2, minY / static_cast<int32_t>(kOne) - 2,
                maxX / static_cast<int32_t>(kOne) + 4, maxY / static_cast<int32_t>(kOne) + 4};
  ClipRectToRect(box, st.clipRect);
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(box, whole);
  const int32_t cols = box[2] - box[0], rows = box[3] - box[1];
  if (cols <= 0 || rows <= 0) return;

  // Inverse mapping of a destination pixel: the 32-bit numerator, exactly as a
  // double, over the scale, rounded to float and truncated.
  const double ds = static_cast<double>(scale);
  auto back = [ds](uint32_t num) {
    return static_cast<uint32_t>(FloatToInt(static_cast<float>(static_cast<double>(static_cast<int32_t>(num)) / ds)));
  };
  const uint32_t uCentre = static_cast<uint32_t>(w >> 1) * kOne, vCentre = static_cast<uint32_t>(h >> 1) * kOne;
  auto mapU = [&](int px, int py) {
    const uint32_t ox = static_cast<uint32_t>(px) - static_cast<uint32_t>(cx);
    const uint32_t oy = static_cast<uint32_t>(py) - static_cast<uint32_t>(cy);
    return back(ox * static_cast<uint32_t>(Cn) - oy * static_cast<uint32_t>(Sn)) + uCentre;
  };
  auto mapV = [&](int px, int py) {
    const uint32_t ox = static_cast<uint32_t>(px) - static_cast<uint32_t>(cx);
    const uint32_t oy = static_cast<uint32_t>(py) - static_cast<uint32_t>(cy);
    return back(ox * static_cast<uint32_t>(Sn) + oy * static_cast<uint32_t>(Cn)) + vCentre;
  };
  RotateBlitWalk& k = c.walk;
  k.uStart = mapU(box[0], box[1]);
  k.vStart = mapV(box[0], box[1]);
  const uint32_t uEnd = mapU(box[0], box[3]), vEnd = mapV(box[0], box[3]);
  k.uStepX = static_cast<uint32_t>(FloatToInt(static_cast<float>(C) / scale));
  k.vStepX = static_cast<uint32_t>(FloatToInt(static_cast<float>(Sn) / scale));
  const int32_t uPerRow = static_cast<int32_t>(uEnd - k.uStart) / rows;
  const int32_t vPerRow = static_cast<int32_t>(vEnd - k.vStart) / rows;
  k.uStepRow = static_cast<uint32_t>(uPerRow) - static_cast<uint32_t>(cols) * k.uStepX;
  k.vStepRow = static_cast<uint32_t>(vPerRow) - static_cast<uint32_t>(cols) * k.vStepX;
  k.u = k.uStart;
  k.v = k.vStart;
  k.cols = cols;
  k.colsLeft = cols;
  k.rowsLeft = rows;
  k.dstPitch = db->pitch;
  k.dstSkip = db->pitch - cols * dbpp;
  k.dst = dst->pixels + static_cast<ptrdiff_t>(box[1]) * db->pitch + static_cast<ptrdiff_t>(box[0]) * dbpp;
  k.dstRowStart = k.dst;
  k.uLimit = static_cast<uint32_t>(w) * kOne;
  k.vLimit = static_cast<uint32_t>(h) * kOne;
  k.transValue = sb->transValue;
  k.srcPalette = sb->palette;
  k.param = static_cast<int32_t>(c.param);
  k.paramRow = c.prodP;
  k.deltaRow = c.delta;
  k.brightRowR = c.prodR;
  k.brightRowG = c.prodG;
  k.brightRowB = c.prodB;

  // Row tables sized to this call's source and blend image.
  FillRows(srcRows, src, h);
  c.srcRows = srcRows.data();
  c.blendRows = nullptr;
  if (blendImage) {
    FillRows(blendRows, blendImage, h);
    c.blendRows = blendRows.data();
  }
  if (key.palette) {
    // The copy holds the entries the image records; the loops read the body's.
    int count = sb->paletteCount;
    if (count < 0) count = 0;
    if (count > 256) count = 256;
    std::memcpy(RotateBlitPalette, sb->palette, static_cast<size_t>(count) * (sb->format == 0 ? 2 : 4));
  }
  loop(c);
}
