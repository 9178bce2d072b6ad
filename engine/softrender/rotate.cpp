// RotateBlitMemImg: refusals, the turned rectangle's corners, the mirrored path,
// the bounding box, the fixed-point set-up of the inverse mapping, the row tables
// and the choice of the loop. The fixed-point arithmetic is done modulo 2^32, so
// that positions beyond +-8191 pixels wrap as 32-bit integers do, without
// overflowing; the unsigned texel test keeps every read inside the source.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base.h"
#include "core/log.h"
#include "softrender/rotate_select.h"
#include "softrender/simd.h"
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

// A row table and the image it was last filled for: its entries depend only on
// the pixel pointer, the pitch and the count, so a repeated draw keeps them.
struct RowTable {
  std::vector<const uint8_t*> rows;
  const uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  int count = 0;
};
RowTable srcRows;
RowTable blendRows;
RowTable boxRows;
std::vector<uint32_t> texelRow;
std::vector<uint32_t> termRow;
std::vector<uint32_t> regionTerms;
std::vector<int32_t> extentTable;

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How many rows ahead a scan of source rows asks for their memory.
constexpr int kAheadRows = 4;

// The extents of every row of an alpha source (alpha in byte `alphaByte` of its
// 4-byte pixels): by the level's helper, or from each end, passing over the
// columns of alpha 0.
const int32_t* FillExtents(const MEMIMG* src, int alphaByte, const SimdRowOps* simd) {
  const int w = src->width, h = src->height;
  const uint64_t pairMask = 0x000000FF000000FFull << (8 * alphaByte);
  if (extentTable.size() < 2 * static_cast<size_t>(h)) extentTable.resize(2 * static_cast<size_t>(h));
  const ptrdiff_t pitch = src->body->pitch;
  if (simd) {
    simd->alphaExtents(extentTable.data(), src->pixels, static_cast<int32_t>(pitch), w, h, alphaByte);
    return extentTable.data();
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = src->pixels + static_cast<ptrdiff_t>(y) * pitch;
    const uint8_t* a = row + alphaByte;
    // The ends of a row a few rows on are asked for now: the scan's branches
    // keep the processor from reaching them by itself.
    if (y + kAheadRows < h) {
      __builtin_prefetch(row + kAheadRows * pitch);
      __builtin_prefetch(row + kAheadRows * pitch + 4 * (w - 1));
    }
    // Pixel pairs whose alphas are both 0 are passed over a pair at a time.
    int first = 0, end = w;
    while (first + 1 < w && (Load64(row + 4 * first) & pairMask) == 0) first += 2;
    while (first < w && a[4 * first] == 0) ++first;
    while (end - 2 > first && (Load64(row + 4 * (end - 2)) & pairMask) == 0) end -= 2;
    while (end > first && a[4 * (end - 1)] == 0) --end;
    if (first == end) first = end = 0;
    extentTable[2 * y] = first;
    extentTable[2 * y + 1] = end;
  }
  return extentTable.data();
}

// Truncation toward zero of a fixed-point value to whole pixels.
int32_t Whole(uint32_t fixed) { return static_cast<int32_t>(fixed) / static_cast<int32_t>(kOne); }

void FillRows(RowTable& t, const uint8_t* first, int32_t pitch, int count) {
  if (t.pixels == first && t.pitch == pitch && t.count >= count) return;
  if (t.rows.size() < static_cast<size_t>(count)) t.rows.resize(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) t.rows[r] = first + static_cast<ptrdiff_t>(r) * pitch;
  t.pixels = first;
  t.pitch = pitch;
  t.count = count;
}
void FillRows(RowTable& t, const MEMIMG* img, int count) { FillRows(t, img->pixels, img->body->pitch, count); }

// The box [x0, x1) x [y0, y1) of the texels with alpha above 0, from the extents;
// false when there are none.
bool AlphaBox(const int32_t* e, int h, int box[4]) {
  box[0] = INT_MAX, box[1] = -1, box[2] = 0, box[3] = 0;
  for (int y = 0; y < h; ++y) {
    if (e[2 * y] == e[2 * y + 1]) continue;
    box[0] = e[2 * y] < box[0] ? e[2 * y] : box[0];
    box[2] = e[2 * y + 1] > box[2] ? e[2 * y + 1] : box[2];
    if (box[1] < 0) box[1] = y;
    box[3] = y + 1;
  }
  return box[1] >= 0;
}

// Whether the positions u0 + i x du of a row, read as signed numbers, go straight
// from u0 within the 32-bit range, with a limit of at most 2^31: then a negative
// position always fails and the columns below the limit are one interval.
bool Straight(uint32_t u0, uint32_t du, uint32_t limit, int32_t cols) {
  const int64_t last = int64_t{static_cast<int32_t>(u0)} + int64_t{static_cast<int32_t>(du)} * (cols - 1);
  return last >= INT32_MIN && last <= INT32_MAX && limit <= (uint32_t{1} << 31);
}

// The columns [lo, hi) of a straight row whose position lies below limit.
void AxisSpan(uint32_t u0, uint32_t du, uint32_t limit, int32_t cols, int32_t& lo, int32_t& hi) {
  const int64_t a = static_cast<int32_t>(u0), d = static_cast<int32_t>(du), L = limit;
  // 0 <= a + d x i < L for first <= i < end. Every quotient below has a
  // numerator and a divisor in 0 .. 2^32 - 1: 32-bit unsigned divisions.
  auto div = [](int64_t n, int64_t k) {
    return static_cast<int64_t>(static_cast<uint32_t>(n) / static_cast<uint32_t>(k));
  };
  int64_t first = 0, end = cols;
  if (d == 0) {
    if (a < 0 || a >= L) end = 0;
  } else if (d > 0) {
    if (a < 0) first = div(-a + d - 1, d);
    end = a < L ? div(L - 1 - a, d) + 1 : 0;
  } else {
    if (a >= L) first = div(a - L - d, -d);
    end = a >= 0 ? div(a, -d) + 1 : 0;
  }
  lo = static_cast<int32_t>(first < cols ? first : cols);
  hi = static_cast<int32_t>(end < cols ? end : cols);
}

}  // namespace

uint8_t RotateBlitPalette[1024];

bool RotateRowSpan(const RotateBlitWalk& w, uint32_t u, uint32_t v, int32_t& lo, int32_t& hi) {
  const int32_t cols = w.cols;
  const uint32_t du = w.uStepX, dv = w.vStepX, uLimit = w.uLimit, vLimit = w.vLimit;
  if (!Straight(u, du, uLimit, cols) || !Straight(v, dv, vLimit, cols)) {
    lo = hi = 0;
    return false;
  }
  // A row that does not move along an axis lies wholly outside it or not at all.
  if ((dv == 0 && v >= vLimit) || (du == 0 && u >= uLimit)) {
    lo = hi = 0;
    return true;
  }
  // The walk's own test of column i.
  auto inside = [=](int32_t i) {
    const uint32_t k = static_cast<uint32_t>(i);
    return u + k * du < uLimit && v + k * dv < vLimit;
  };
  // The span of the row above usually overlaps this one: from a column inside
  // both, its ends move a step or two, found by the test itself.
  int32_t a = lo, b = hi;
  if (a < b) {
    const int32_t mid = a + (b - a) / 2;
    if (inside(mid)) {
      while (a > 0 && inside(a - 1)) --a;
      while (!inside(a)) ++a;
      while (b < cols && inside(b)) ++b;
      while (!inside(b - 1)) --b;
      lo = a, hi = b;
      return true;
    }
  }
  int32_t ulo, uhi, vlo, vhi;
  AxisSpan(u, du, uLimit, cols, ulo, uhi);
  AxisSpan(v, dv, vLimit, cols, vlo, vhi);
  lo = ulo > vlo ? ulo : vlo;
  hi = uhi < vhi ? uhi : vhi;
  if (hi < lo) hi = lo;
  return true;
}

const uint8_t* RotateRowTexels(const RotateCtx& c, uint32_t u, uint32_t v, int32_t n) {
  const uint8_t* srow = c.srcRows[v >> 18];
  const uint32_t du = c.walk.uStepX;
  if (du == kOne) return srow + 4 * (u >> 18);
  if (texelRow.size() < static_cast<size_t>(n)) texelRow.resize(static_cast<size_t>(n));
  uint32_t* out = texelRow.data();
  if (c.gatherPitch) {
    c.simd->gather(out, c.srcBase, c.gatherPitch, u, v, du, 0, n);
  } else {
    for (int32_t i = 0; i < n; ++i, u += du) std::memcpy(out + i, srow + 4 * (u >> 18), 4);
  }
  return reinterpret_cast<const uint8_t*>(out);
}

const uint8_t* RotateRowTerms(const RotateCtx& c, const uint8_t* texels, int32_t n, int fam, int form) {
  if (termRow.size() < static_cast<size_t>(n)) termRow.resize(static_cast<size_t>(n));
  uint8_t* out = reinterpret_cast<uint8_t*>(termRow.data());
  if (fam == 32) c.simd->addAlphaTerms(out, texels, n, c.param, c.bright, form);
  else c.simd->addAlphaTerms16(out, texels, n, c.param, form);
  return out;
}

const uint8_t* RotateRegionTerms(const RotateCtx& c, int form) {
  const size_t w = c.walk.uLimit / kOne, h = c.walk.vLimit / kOne;
  if (regionTerms.size() < w * h) regionTerms.resize(w * h);
  uint8_t* out = reinterpret_cast<uint8_t*>(regionTerms.data());
  for (size_t y = 0; y < h; ++y) {
    c.simd->addAlphaTerms(out + 4 * w * y, c.srcRows[y], static_cast<int>(w), c.param, c.bright, form);
  }
  return out;
}

void RotateTermSpan(const RotateCtx& c, const uint8_t* terms, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                    uint8_t* dp, int32_t n) {
  const int32_t pitch = static_cast<int32_t>(4 * (c.walk.uLimit / kOne));
  constexpr int kChunk = 128;
  uint32_t buf[kChunk];
  while (n > 0) {
    const int m = n < kChunk ? n : kChunk;
    c.simd->gather(buf, terms, pitch, u, v, du, dv, m);
    c.simd->addTerms(dp, reinterpret_cast<const uint8_t*>(buf), m);
    u += du * static_cast<uint32_t>(m);
    v += dv * static_cast<uint32_t>(m);
    dp += 4 * m;
    n -= m;
  }
}

bool TrimRotateSpan(const RotateBlitWalk& w, const int32_t* extents, uint32_t u, uint32_t v, int32_t& lo,
                    int32_t& hi) {
  const int32_t* e = extents + 2 * (v >> 18);
  if (e[0] == e[1]) return false;
  // The row's positions from column lo run straight inside [0, uLimit).
  const int64_t p0 = static_cast<uint32_t>(u + static_cast<uint32_t>(lo) * w.uStepX);
  const int64_t d = static_cast<int32_t>(w.uStepX);
  const int64_t first = int64_t{e[0]} * kOne, end = int64_t{e[1]} * kOne, n = hi - lo;
  // Every quotient has a numerator of 0 or more and a divisor above 0; most fit
  // a 32-bit division.
  auto quot = [](int64_t num, int64_t k) {
    if (((num | k) >> 32) == 0) return static_cast<int64_t>(static_cast<uint32_t>(num) / static_cast<uint32_t>(k));
    return num / k;
  };
  int64_t from = 0, to = n;  // columns lo + from .. lo + to - 1 have first <= position < end
  if (d > 0) {
    from = p0 >= first ? 0 : quot(first - p0 + d - 1, d);
    to = p0 >= end ? 0 : quot(end - p0 + d - 1, d);
  } else if (d < 0) {
    from = p0 < end ? 0 : quot(p0 - end, -d) + 1;
    to = p0 < first ? 0 : quot(p0 - first, -d) + 1;
  } else if (p0 < first || p0 >= end) {
    return false;
  }
  if (to > n) to = n;
  if (from >= to) return false;
  hi = lo + static_cast<int32_t>(to);
  lo += static_cast<int32_t>(from);
  return true;
}

const uint8_t* const* RotateBlitSrcRows() { return srcRows.rows.data(); }
const uint8_t* const* RotateBlitBlendRows() { return blendRows.rows.data(); }

RotateLoopFn SelectRotateLoop(const LoopKey& key) { return SelectModeLoop(kRotateTables, key, true); }

int GetRotateModeLoops(int format, int palette, int mode, RotateLoopFn* out, int max) {
  return ListModeLoops(kRotateTables, format, palette, mode, out, max);
}

bool ComputeRotateGeometry(int w, int h, int cx, int cy, float angle, float scale, const int clip[4],
                           RotateGeometry& g) {
  // Scale 0 is an empty rectangle; a non-finite angle or scale has no turned rectangle.
  if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0.0f) return false;
  float sinNeg, cosNeg, sinPos, cosPos;
  if (angle == 0.0f) {
    // The sine of a zero is that zero and its cosine 1: most draws are unturned.
    sinPos = angle, sinNeg = -angle, cosPos = cosNeg = 1.0f;
  } else {
    SinCosF(-angle, &sinNeg, &cosNeg);
    SinCosF(angle, &sinPos, &cosPos);
  }
  g.Sn = FloatToInt(sinNeg * 262144.0f);
  g.Cn = FloatToInt(cosNeg * 262144.0f);
  g.S = FloatToInt(sinPos * 262144.0f);
  g.C = FloatToInt(cosPos * 262144.0f);

  // Corners: every product and sum rounded to float, the sum truncated.
  const float hw = static_cast<float>(w) * scale * 0.5f;
  const float hh = static_cast<float>(h) * scale * 0.5f;
  const float A = static_cast<float>(g.C) * hw, B = static_cast<float>(g.S) * hw;
  const float P = static_cast<float>(g.C) * hh, Q = static_cast<float>(g.S) * hh;
  const uint32_t X0 = static_cast<uint32_t>(cx) * kOne, Y0 = static_cast<uint32_t>(cy) * kOne;
  auto at = [](uint32_t centre, float term) { return centre + static_cast<uint32_t>(FloatToInt(term)); };
  const float xTerms[4] = {Q - A, -A - Q, A - Q, A + Q};
  const float yTerms[4] = {-P - B, P - B, P + B, B - P};
  for (int i = 0; i < 4; ++i) {
    g.cornerX[i] = at(X0, xTerms[i]);
    g.cornerY[i] = at(Y0, yTerms[i]);
  }

  // The bounding box with its margins (2 left and top, 4 right and bottom), clipped.
  int32_t minX = static_cast<int32_t>(g.cornerX[0]), maxX = minX;
  int32_t minY = static_cast<int32_t>(g.cornerY[0]), maxY = minY;
  for (int i = 1; i < 4; ++i) {
    const int32_t x = static_cast<int32_t>(g.cornerX[i]), y = static_cast<int32_t>(g.cornerY[i]);
    minX = x < minX ? x : minX, maxX = x > maxX ? x : maxX;
    minY = y < minY ? y : minY, maxY = y > maxY ? y : maxY;
  }
  g.box[0] = Whole(static_cast<uint32_t>(minX)) - 2;
  g.box[1] = Whole(static_cast<uint32_t>(minY)) - 2;
  g.box[2] = Whole(static_cast<uint32_t>(maxX)) + 4;
  g.box[3] = Whole(static_cast<uint32_t>(maxY)) + 4;
  ClipRectToRect(g.box, clip);
  const int32_t cols = g.box[2] - g.box[0], rows = g.box[3] - g.box[1];
  g.uStart = g.vStart = g.uStepX = g.vStepX = g.uStepRow = g.vStepRow = 0;
  if (cols <= 0 || rows <= 0) return true;

  // Inverse mapping of a destination pixel: the 32-bit numerator, exactly as a
  // double, over the scale, rounded to float and truncated.
  const double ds = static_cast<double>(scale);
  auto back = [ds](uint32_t num) {
    return static_cast<uint32_t>(FloatToInt(static_cast<float>(static_cast<double>(static_cast<int32_t>(num)) / ds)));
  };
  const uint32_t uCentre = static_cast<uint32_t>(w >> 1) * kOne, vCentre = static_cast<uint32_t>(h >> 1) * kOne;
  const uint32_t Cn = static_cast<uint32_t>(g.Cn), Sn = static_cast<uint32_t>(g.Sn);
  auto map = [&](int px, int py, uint32_t& u, uint32_t& v) {
    const uint32_t ox = static_cast<uint32_t>(px) - static_cast<uint32_t>(cx);
    const uint32_t oy = static_cast<uint32_t>(py) - static_cast<uint32_t>(cy);
    u = back(ox * Cn - oy * Sn) + uCentre;
    v = back(ox * Sn + oy * Cn) + vCentre;
  };
  uint32_t uEnd, vEnd;
  map(g.box[0], g.box[1], g.uStart, g.vStart);
  map(g.box[0], g.box[3], uEnd, vEnd);
  g.uStepX = static_cast<uint32_t>(FloatToInt(static_cast<float>(g.C) / scale));
  g.vStepX = static_cast<uint32_t>(FloatToInt(static_cast<float>(g.Sn) / scale));
  const int32_t uPerRow = static_cast<int32_t>(uEnd - g.uStart) / rows;
  const int32_t vPerRow = static_cast<int32_t>(vEnd - g.vStart) / rows;
  g.uStepRow = static_cast<uint32_t>(uPerRow) - static_cast<uint32_t>(cols) * g.uStepX;
  g.vStepRow = static_cast<uint32_t>(vPerRow) - static_cast<uint32_t>(cols) * g.vStepX;
  return true;
}

void RotateBlitMemImg(MEMIMG* dst, const MEMIMG* src, int cx, int cy, float angle, float scale, int trans, int turn,
                      const MEMIMG* blendImage) {
  if (!dst || !src || !dst->body || !src->body || !dst->pixels || !src->pixels) return;
  const MemImgBody* db = dst->body;
  const MemImgBody* sb = src->body;
  if (sb->format != db->format) return;
  if (db->paletteFlag || db->alphaFlag) return;
  const int w = src->width, h = src->height;
  if (w <= 0 || h <= 0) return;

  // Every value of the draw state is read once, here; the view bounds the clip.
  const MemImgDrawStateRec st = MemImgDrawState;
  int clip[4] = {st.clipRect[0], st.clipRect[1], st.clipRect[2], st.clipRect[3]};
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(clip, whole);
  // Scale 0 and a non-finite angle or scale are refused here, before any log line.
  RotateGeometry g;
  if (!ComputeRotateGeometry(w, h, cx, cy, angle, scale, clip, g)) return;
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

  if (turn) {
    // The source's top-left goes to the top-right corner: mirrored, then turned.
    const int corners[8] = {Whole(g.cornerX[3]), Whole(g.cornerY[3]), Whole(g.cornerX[0]), Whole(g.cornerY[0]),
                            Whole(g.cornerX[2]), Whole(g.cornerY[2]), Whole(g.cornerX[1]), Whole(g.cornerY[1])};
    RasterizeMemImgQuad(dst, src, corners, trans, blendImage);
    return;
  }
  const int32_t cols = g.box[2] - g.box[0], rows = g.box[3] - g.box[1];
  if (cols <= 0 || rows <= 0) return;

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

  RotateBlitWalk& k = c.walk;
  k.uStart = g.uStart;
  k.vStart = g.vStart;
  k.uStepX = g.uStepX;
  k.vStepX = g.vStepX;
  k.uStepRow = g.uStepRow;
  k.vStepRow = g.vStepRow;
  k.u = k.uStart;
  k.v = k.vStart;
  k.cols = cols;
  k.colsLeft = cols;
  k.rowsLeft = rows;
  k.dstPitch = db->pitch;
  k.dstSkip = db->pitch - cols * dbpp;
  k.dst = dst->pixels + static_cast<ptrdiff_t>(g.box[1]) * db->pitch + static_cast<ptrdiff_t>(g.box[0]) * dbpp;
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
  c.srcRows = srcRows.rows.data();
  c.blendRows = nullptr;
  // An enlarging unturned walk of an alpha source whose alpha 0 draws nothing
  // covers only each row's extent; a small draw is not worth the pass over it.
  c.extents = nullptr;
  c.srcBase = src->pixels;
  c.gatherPitch = 0;
  if (sb->pitch > 0 && int64_t{h - 1} * sb->pitch + int64_t{w} * 4 <= INT32_MAX) c.gatherPitch = sb->pitch;
  const bool alphaZeroDrawsNothing = key.alpha == 1 && !key.palette && key.trans && key.mode != 4;
  if (alphaZeroDrawsNothing && g.vStepX == 0 && std::fabs(scale) > 1.0f) {
    c.extents = FillExtents(src, db->format == 1 ? 3 : 2, c.simd);
  } else if (alphaZeroDrawsNothing && !blendImage && std::fabs(scale) > 1.0f) {
    // A turned enlarging walk reads only the box of the texels with alpha above 0:
    // it moves by whole texels into the box, whose limits then fail exactly the
    // positions outside it (unsigned, a position left of or above the box wraps
    // past the limit).
    int box[4];
    if (!AlphaBox(FillExtents(src, db->format == 1 ? 3 : 2, c.simd), h, box)) return;
    if (box[0] > 0 || box[1] > 0 || box[2] < w || box[3] < h) {
      const uint8_t* first = src->pixels + static_cast<ptrdiff_t>(box[1]) * sb->pitch + box[0] * sbpp;
      k.u -= static_cast<uint32_t>(box[0]) * kOne;
      k.v -= static_cast<uint32_t>(box[1]) * kOne;
      k.uLimit = static_cast<uint32_t>(box[2] - box[0]) * kOne;
      k.vLimit = static_cast<uint32_t>(box[3] - box[1]) * kOne;
      k.uStart = k.u, k.vStart = k.v;
      FillRows(boxRows, first, sb->pitch, box[3] - box[1]);
      c.srcRows = boxRows.rows.data();
      c.srcBase = first;
    }
  }
  if (blendImage) {
    FillRows(blendRows, blendImage, h);
    c.blendRows = blendRows.rows.data();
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
