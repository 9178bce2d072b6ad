// RasterizeMemImgTriangle: refusals and limits, fixed point, vertex order, area and
// texel gradients, the edges, and the choice of a textured or flat loop.
#include "softrender/tri_loops.h"

#include <cstring>

#include "core/base.h"
#include "core/log.h"
#include "softrender/softrender.h"

namespace {

// [family: 0 = 5:6:5, 1 = 32-bit][palette][blend mode]; null: the mode draws nothing.
const LoopTableSet<TriCtx> kTriTables = {
    {
        {&kTri16Dir0, &kTri16Dir1, &kTri16Dir2, &kTri16Dir3, &kTri16Dir4, nullptr, nullptr, nullptr, nullptr, nullptr,
         &kTri16Dir10, &kTri16Dir11},
        {&kTri16Pal0, &kTri16Pal1, &kTri16Pal2, &kTri16Pal3, &kTri16Pal4, nullptr, nullptr, nullptr, nullptr, nullptr,
         &kTri16Pal10, &kTri16Pal11},
    },
    {
        {&kTri32Dir0, &kTri32Dir1, &kTri32Dir2, &kTri32Dir3, &kTri32Dir4, nullptr, nullptr, nullptr, nullptr, nullptr,
         &kTri32Dir10, &kTri32Dir11},
        {&kTri32Pal0, &kTri32Pal1, &kTri32Pal2, &kTri32Pal3, &kTri32Pal4, nullptr, nullptr, nullptr, nullptr, nullptr,
         &kTri32Pal10, &kTri32Pal11},
    },
};

// [format 0 or 1][blend mode]; null: the mode draws nothing.
struct FlatTriTables {
  FlatTriLoopFn t[2][12];
};
constexpr FlatTriTables MakeFlatTriTables() {
  FlatTriTables f{};
  flatrule::FillModeRow<FlatTriLoopFn, trik::FlatTriLoop, 16>(f.t[0]);
  flatrule::FillModeRow<FlatTriLoopFn, trik::FlatTriLoop, 32>(f.t[1]);
  return f;
}
constinit const FlatTriTables kFlatTri = MakeFlatTriTables();

// The 18-bit fixed point holds coordinates of -8192..8191 and sources below 16384.
constexpr int32_t kMinCoord = -8192, kMaxCoord = 8191, kMaxSourceSide = 16383;
constexpr int64_t kOne = 262144;

bool InLimits(int32_t v) { return v >= kMinCoord && v <= kMaxCoord; }

// The vertex's own row: floor(Y / 2^18).
int32_t RowOf(int32_t Y) { return static_cast<int32_t>((static_cast<int64_t>(Y) - (Y < 0 ? kOne - 1 : 0)) / kOne); }
// q of an exact difference.
int32_t Q64(int64_t z) { return static_cast<int32_t>(z / kOne); }
// A slope: the 32-bit x difference (wrapping) divided by the rows, toward zero.
int32_t Slope(int32_t xEnd, int32_t xStart, int32_t rows) {
  return static_cast<int32_t>(static_cast<uint32_t>(xEnd) - static_cast<uint32_t>(xStart)) / rows;
}

struct Fixed {
  int32_t X, Y, U, V;
};

// Exchange sort of three indices by a key; equal keys stay in place.
template <class Key>
void Order(int (&idx)[3], Key key) {
  for (int i = 0; i < 2; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (key(idx[i]) > key(idx[j])) {
        const int t = idx[i];
        idx[i] = idx[j];
        idx[j] = t;
      }
    }
  }
}

void OneSegment(TriSide& s, int32_t xStart, int32_t xEnd, int32_t rows) {
  s = TriSide{};
  s.x = static_cast<uint32_t>(xStart);
  s.rows = rows;
  s.slope = Slope(xEnd, xStart, rows);
}

}  // namespace

TriLoopFn SelectTriangleLoop(const LoopKey& key) { return SelectModeLoop(kTriTables, key); }

int GetTriangleModeLoops(int format, int palette, int mode, TriLoopFn* out, int max) {
  return ListModeLoops(kTriTables, format, palette, mode, out, max);
}

FlatTriLoopFn SelectFlatTriangleLoop(int format, int mode, int param) {
  if (format != 0 && format != 1) return nullptr;
  const int m = flatrule::EffectiveMode(mode, param < 0 ? 0 : param > 255 ? 255 : param);
  return m < 0 ? nullptr : kFlatTri.t[format][m];
}

int GetFlatTriangleLoops(int format, FlatTriLoopFn* out, int max) {
  if (format != 0 && format != 1) return 0;
  int n = 0;
  for (FlatTriLoopFn fn : kFlatTri.t[format]) {
    if (fn && n < max) out[n] = fn;
    if (fn) ++n;
  }
  return n;
}

void RasterizeMemImgTriangle(MEMIMG* dst, const MEMIMG* src, const MemImgVertex vertices[3], int trans,
                             const MEMIMG* blendImage, uint32_t flatColour) {
  if (!dst || !dst->body || !dst->pixels || !vertices) return;
  const MemImgBody* db = dst->body;
  if (src && (!src->body || src->body->format != db->format)) return;
  if (db->paletteFlag || db->alphaFlag) return;

  // The fixed point's limits; texels only matter with a source.
  for (int i = 0; i < 3; ++i) {
    const MemImgVertex& v = vertices[i];
    if (!InLimits(v.x) || !InLimits(v.y) || (src && (!InLimits(v.u) || !InLimits(v.v)))) {
      WriteLogF("三角形の座標( %d, %d, %d, %d )が範囲( -8192 .. 8191 )の外にあるので描画しません", v.x, v.y, v.u, v.v);
      return;
    }
  }
  if (src && (src->width > kMaxSourceSide || src->height > kMaxSourceSide)) {
    WriteLogF("三角形の元画像( %d x %d )が大きすぎるので描画しません", src->width, src->height);
    return;
  }

  Fixed f[3];
  for (int i = 0; i < 3; ++i) {
    f[i].X = vertices[i].x * static_cast<int32_t>(kOne) + static_cast<int32_t>(kOne / 2);
    f[i].Y = vertices[i].y * static_cast<int32_t>(kOne) + static_cast<int32_t>(kOne / 2);
    f[i].U = vertices[i].u * static_cast<int32_t>(kOne);
    f[i].V = vertices[i].v * static_cast<int32_t>(kOne);
  }
  int a[3] = {0, 1, 2}, b[3] = {0, 1, 2};
  Order(a, [&](int i) { return f[i].X; });
  Order(b, [&](int i) { return f[i].Y; });

  // Area and gradients relative to a0.
  const Fixed& r = f[a[0]];
  int32_t dx[3], dy[3], du[3], dv[3];
  for (int k = 1; k < 3; ++k) {
    const Fixed& p = f[a[k]];
    dx[k] = Q64(int64_t(p.X) - r.X), dy[k] = Q64(int64_t(p.Y) - r.Y);
    du[k] = Q64(int64_t(p.U) - r.U), dv[k] = Q64(int64_t(p.V) - r.V);
  }
  const int32_t D = dy[1] * dx[2] - dy[2] * dx[1];
  if (D == 0) return;
  auto gradient = [D](int32_t N) { return static_cast<uint32_t>(DoubleToInt(double(N) * double(kOne) / double(D))); };
  const uint32_t ux = gradient(dy[1] * du[2] - dy[2] * du[1]);
  const uint32_t uy = gradient(du[1] * dx[2] - dx[1] * du[2]);
  const uint32_t vx = gradient(dy[1] * dv[2] - dv[1] * dy[2]);
  const uint32_t vy = gradient(dv[1] * dx[2] - dv[2] * dx[1]);

  // Edges from the Y order.
  const Fixed &t0 = f[b[0]], &t1 = f[b[1]], &t2 = f[b[2]];
  TriScan g{};
  g.y = RowOf(t0.Y);
  g.yMid = RowOf(t1.Y);
  if (t0.Y == t1.Y) {
    const bool leftFirst = t0.X <= t1.X;
    const Fixed& lt = leftFirst ? t0 : t1;
    const Fixed& rt = leftFirst ? t1 : t0;
    OneSegment(g.left, lt.X, t2.X, Q64(int64_t(t2.Y) - lt.Y));
    OneSegment(g.right, rt.X, t2.X, Q64(int64_t(t2.Y) - rt.Y));
  } else if (t1.Y == t2.Y) {
    const bool leftFirst = t1.X <= t2.X;
    const Fixed& lb = leftFirst ? t1 : t2;
    const Fixed& rb = leftFirst ? t2 : t1;
    OneSegment(g.left, t0.X, lb.X, Q64(int64_t(lb.Y) - t0.Y));
    OneSegment(g.right, t0.X, rb.X, Q64(int64_t(rb.Y) - t0.Y));
  } else {
    const int32_t h01 = Q64(int64_t(t1.Y) - t0.Y), h12 = Q64(int64_t(t2.Y) - t1.Y), h02 = Q64(int64_t(t2.Y) - t0.Y);
    const double sA = (double(t1.X) - t0.X) / ((double(t1.Y) - t0.Y) / double(kOne));
    const double sB = (double(t2.X) - t0.X) / ((double(t2.Y) - t0.Y) / double(kOne));
    TriSide& twoSided = sA < sB ? g.left : g.right;
    TriSide& longEdge = sA < sB ? g.right : g.left;
    OneSegment(longEdge, t0.X, t2.X, h02);
    OneSegment(twoSided, t0.X, t1.X, h01);
    // On the right the second segment starts one unit right of the middle vertex.
    const int32_t x1 = sA < sB ? t1.X : static_cast<int32_t>(static_cast<uint32_t>(t1.X) + 1u);
    twoSided.hasSecond = true;
    twoSided.x2 = static_cast<uint32_t>(x1);
    twoSided.rows2 = h12;
    twoSided.slope2 = Slope(t2.X, x1, h12);
  }

  // Every value of the draw state is read once, here; the view bounds the clip.
  const MemImgDrawStateRec st = MemImgDrawState;
  int clip[4] = {st.clipRect[0], st.clipRect[1], st.clipRect[2], st.clipRect[3]};
  const int whole[4] = {0, 0, dst->width, dst->height};
  ClipRectToRect(clip, whole);
  if (clip[2] <= clip[0] || clip[3] <= clip[1]) return;
  std::memcpy(g.clip, clip, sizeof(clip));
  g.dst = dst->pixels;
  g.dstPitch = db->pitch;

  const int dbpp = db->format == 0 ? 2 : 4;
  if (!db->colorFormat || db->colorFormat->bytesPerPixel != dbpp) return;

  if (!src) {
    if (db->format != 0 && db->format != 1) return;
    const int p = st.blendParam < 0 ? 0 : st.blendParam > 255 ? 255 : st.blendParam;
    const FlatTriLoopFn loop = SelectFlatTriangleLoop(db->format, st.blendMode, p);
    if (!loop) return;
    FlatTriCtx c;
    c.scan = g;
    const int fam = db->format == 1 ? 32 : 16;
    c.px.f = flatrule::MakeFlatColour(fam, flatrule::TintProduct(fam, flatColour, st.bright), uint32_t(p));
    c.px.delta = MemImgDeltaRow(p);
    loop(c);
    return;
  }

  const MemImgBody* sb = src->body;
  LoopKey key;
  TriCtx c;
  ReadKernelState(st, sb, trans, blendImage != nullptr, key, c);
  key.mmx = 0;
  const TriLoopFn loop = SelectTriangleLoop(key);
  if (!loop) return;
  const int sbpp = SourcePixelBytes(sb);
  if (!sb->colorFormat || sb->colorFormat->bytesPerPixel != sbpp || !src->pixels) return;
  if (key.palette && !sb->palette) return;
  if (src->width <= 0 || src->height <= 0) return;
  c.blend = nullptr;
  c.blendPitch = 0;
  if (blendImage) {
    // The blend image is read at the texels: it must cover the whole source.
    if (!blendImage->body || !blendImage->pixels || blendImage->width < src->width ||
        blendImage->height < src->height) {
      WriteLogF("ブレンドイメージ( %d x %d )が元画像( %d x %d )より小さいので描画しません", blendImage->width,
                blendImage->height, src->width, src->height);
      return;
    }
    c.blend = blendImage->pixels;
    c.blendPitch = blendImage->body->pitch;
  }
  c.scan = g;
  c.u0 = static_cast<uint32_t>(r.U);
  c.v0 = static_cast<uint32_t>(r.V);
  c.xr0 = static_cast<int32_t>(r.X / static_cast<int32_t>(kOne));
  c.yr0 = RowOf(r.Y);
  c.ux = ux, c.uy = uy, c.vx = vx, c.vy = vy;
  c.uLimit = static_cast<uint32_t>(src->width) * static_cast<uint32_t>(kOne);
  c.vLimit = static_cast<uint32_t>(src->height) * static_cast<uint32_t>(kOne);
  c.src = src->pixels;
  c.srcPitch = sb->pitch;
  loop(c);
}
