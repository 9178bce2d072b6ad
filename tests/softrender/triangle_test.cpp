// RasterizeMemImgTriangle: coverage in every vertex order, the texel bounds, clipped
// spans, rows above the image, the pinned differences of the flat path, and the
// refusals of coordinates, sources and blend images the fixed point cannot carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "softrender/softrender_fixture.h"
#include "softrender/tri_select.h"

namespace {

using Tri = std::array<MemImgVertex, 3>;

// The six vertex orders of a triangle.
std::vector<Tri> Orders(Tri t) {
  std::vector<Tri> out;
  int idx[3] = {0, 1, 2};
  do {
    out.push_back({t[idx[0]], t[idx[1]], t[idx[2]]});
  } while (std::next_permutation(idx, idx + 3));
  return out;
}

// Draws in mode 2 at p = 255 adding 1 (flat) on a cleared target, so every pixel
// shows how often it was drawn.
std::vector<uint32_t> Counts(const Tri& t, int w, int h, const int* clip = nullptr) {
  ResetDrawState(w, h);
  if (clip) StoreMemImgClipRect(clip);
  StoreMemImgBlend(2, 255);
  SentinelTarget target(1, w, h);
  target.Fill(0);
  RasterizeMemImgTriangle(target.View(), nullptr, t.data(), 0, nullptr, 1);
  EXPECT_TRUE(target.BorderIntact());
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(target.Get(x, y));
  }
  return out;
}

// A source whose pixel (x, y) is 0x00YYXX01 (never 0), over a target of zeros: a
// drawn pixel shows its texel; 0 is left unchanged.
struct Textured {
  OwnedImage src;
  SentinelTarget target;
  Textured(int sw, int sh, int w, int h) : src(1, sw, sh), target(1, w, h) {
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) src.Set(x, y, (uint32_t(y) << 16) | (uint32_t(x) << 8) | 1u);
    }
    target.Fill(0);
  }
  void Draw(const Tri& t) { RasterizeMemImgTriangle(target.View(), src.Img(), t.data(), 0, nullptr, 0); }
  // The texel column shown at (x, y), or -1 when unchanged.
  int Column(int x, int y) const { return target.Get(x, y) ? int((target.Get(x, y) >> 8) & 0xFF) : -1; }
  int Row(int x, int y) const { return target.Get(x, y) ? int((target.Get(x, y) >> 16) & 0xFF) : -1; }
};

TEST(RasterizeMemImgTriangle, RightTriangleCoversSixtyFivePixelsInEveryOrder) {
  const Tri t = {{{0, 0, 0, 0}, {10, 0, 10, 0}, {0, 10, 0, 10}}};
  for (const Tri& o : Orders(t)) {
    const std::vector<uint32_t> c = Counts(o, 12, 12);
    int total = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool covered = y <= 9 && x <= 10 - y;
        EXPECT_EQ(c[y * 12 + x], covered ? 1u : 0u) << x << "," << y;
        total += int(c[y * 12 + x]);
      }
    }
    EXPECT_EQ(total, 65);
    // The textured path covers the same pixels (the source holds every texel).
    ResetDrawState(12, 12);
    Textured tx(11, 11, 12, 12);
    tx.Draw(o);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(tx.Column(x, y) >= 0, c[y * 12 + x] != 0) << x << "," << y;
        if (tx.Column(x, y) >= 0) {
          EXPECT_EQ(tx.Column(x, y), x);
          EXPECT_EQ(tx.Row(x, y), y);
        }
      }
    }
  }
}

// Flat coverage is the same in every vertex order, for general shapes too.
TEST(RasterizeMemImgTriangle, FlatCoverageIgnoresVertexOrder) {
  const Tri shapes[] = {
      {{{1, 0, 0, 0}, {9, 3, 0, 0}, {4, 11, 0, 0}}},   // middle vertex right
      {{{8, 0, 0, 0}, {0, 5, 0, 0}, {6, 11, 0, 0}}},   // middle vertex left
      {{{2, 1, 0, 0}, {11, 1, 0, 0}, {5, 9, 0, 0}}},   // flat top
      {{{6, 0, 0, 0}, {0, 10, 0, 0}, {11, 10, 0, 0}}}, // flat bottom
  };
  for (const Tri& s : shapes) {
    const std::vector<uint32_t> first = Counts(s, 12, 12);
    EXPECT_NE(std::count(first.begin(), first.end(), 1u), 0);
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](uint32_t v) { return v > 1; }), 0);
    for (const Tri& o : Orders(s)) {
      EXPECT_EQ(Counts(o, 12, 12), first);
      // The textured path covers the same pixels, each showing its own position.
      Tri mapped = o;
      for (auto& v : mapped) v.u = v.x, v.v = v.y;
      ResetDrawState(12, 12);
      Textured tx(13, 13, 12, 12);
      tx.Draw(mapped);
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
          EXPECT_EQ(tx.Column(x, y) >= 0, first[y * 12 + x] != 0) << x << "," << y;
          if (tx.Column(x, y) >= 0) {
            EXPECT_TRUE(tx.Column(x, y) == x && tx.Row(x, y) == y) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(RasterizeMemImgTriangle, DegenerateTrianglesDrawNothing) {
  const Tri cases[] = {
      {{{0, 0, 0, 0}, {3, 3, 0, 0}, {6, 6, 0, 0}}},
      {{{2, 2, 0, 0}, {2, 2, 0, 0}, {7, 1, 0, 0}}},
      {{{4, 4, 0, 0}, {4, 4, 0, 0}, {4, 4, 0, 0}}},
      {{{1, 5, 0, 0}, {9, 5, 0, 0}, {4, 5, 0, 0}}},
  };
  for (const Tri& t : cases) {
    for (const Tri& o : Orders(t)) {
      const std::vector<uint32_t> c = Counts(o, 10, 10);
      EXPECT_EQ(std::count(c.begin(), c.end(), 0u), 100);
    }
  }
}

// Texels at or beyond the width and below 0 are skipped; a clipped span shows its own texel.
TEST(RasterizeMemImgTriangle, TexelBoundsAndClippedSpans) {
  ResetDrawState(12, 12);
  {
    Textured tx(10, 10, 12, 12);
    tx.Draw({{{0, 0, 0, 0}, {10, 0, 10, 0}, {0, 10, 0, 10}}});
    EXPECT_EQ(tx.Column(10, 0), -1) << "texel column W";
    EXPECT_EQ(tx.Column(9, 0), 9);
    EXPECT_EQ(tx.Column(9, 1), 9);
  }
  {
    Textured tx(10, 10, 12, 12);
    tx.Draw({{{0, 0, -3, -2}, {10, 0, 7, -2}, {0, 10, -3, 8}}});
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(tx.Column(x, 5), -1) << "negative texel at " << x;
    EXPECT_EQ(tx.Column(3, 5), 0);
    EXPECT_EQ(tx.Column(4, 1), -1) << "negative texel row";
    EXPECT_EQ(tx.Row(4, 2), 0);
    EXPECT_TRUE(tx.target.BorderIntact());
  }
  {
    const int clip[4] = {3, 0, 12, 12};
    StoreMemImgClipRect(clip);
    Textured tx(11, 11, 12, 12);
    tx.Draw({{{0, 0, 0, 0}, {10, 0, 10, 0}, {0, 10, 0, 10}}});
    for (int y = 0; y <= 7; ++y) {
      EXPECT_EQ(tx.Column(2, y), -1);
      EXPECT_EQ(tx.Column(3, y), 3) << "row " << y;
    }
  }
}

// Decision: rows above 0 start at the vertex's own row, so every row is drawn once.
TEST(RasterizeMemImgTriangle, TrianglesAboveRowZeroDrawEachRowOnce) {
  const Tri shapes[] = {
      {{{8, -3, 0, 0}, {0, 2, 0, 0}, {6, 9, 0, 0}}},    // middle vertex left
      {{{1, -3, 0, 0}, {9, 2, 0, 0}, {4, 9, 0, 0}}},    // middle vertex right
      {{{1, -6, 0, 0}, {9, -2, 0, 0}, {4, 5, 0, 0}}},   // middle vertex above the image
      {{{0, -4, 0, 0}, {10, -4, 0, 0}, {5, 6, 0, 0}}},  // flat top above the image
  };
  for (const Tri& s : shapes) {
    for (const Tri& o : Orders(s)) {
      const std::vector<uint32_t> c = Counts(o, 12, 12);
      EXPECT_EQ(std::count_if(c.begin(), c.end(), [](uint32_t v) { return v > 1; }), 0);
      // Moved down by 10 rows, the rows inside match.
      Tri down = o;
      for (auto& v : down) v.y += 10;
      const std::vector<uint32_t> d = Counts(down, 12, 24);
      for (int y = 0; y < 12 && y + 10 < 24; ++y) {
        for (int x = 0; x < 12; ++x) {
          if (y + 10 < 24) {
            EXPECT_EQ(c[y * 12 + x], d[(y + 10) * 12 + x]) << x << "," << y;
          }
        }
      }
    }
  }
}

// Flat triangles take the bright colour through the product table, even when white;
// rectangles shift (127), triangles give 128.
TEST(RasterizeMemImgTriangle, FlatBrightGoesThroughTheProductTable) {
  ResetDrawState(4, 4);
  StoreMemImgBrightness(0x808080);
  SentinelTarget t(1, 4, 4);
  t.Fill(0);
  const Tri tri = {{{0, 0, 0, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}}};
  RasterizeMemImgTriangle(t.View(), nullptr, tri.data(), 0, nullptr, 0xAAFFFFFFu);
  EXPECT_EQ(t.Get(0, 0), 0xAA808080u);
  const int rect[4] = {3, 3, 4, 4};
  PaintMemImgRect(t.View(), rect, 0xAAFFFFFFu);
  EXPECT_EQ(t.Get(3, 3), 0xAA7F7F7Fu);
}

// A quad drawn as two triangles blends its shared diagonal twice.
TEST(RasterizeMemImgTriangle, QuadDiagonalIsBlendedTwice) {
  const Tri first = {{{0, 0, 0, 0}, {8, 0, 0, 0}, {0, 8, 0, 0}}};
  const Tri second = {{{8, 0, 0, 0}, {0, 8, 0, 0}, {8, 8, 0, 0}}};
  const std::vector<uint32_t> a = Counts(first, 10, 10), b = Counts(second, 10, 10);
  int twice = 0;
  for (size_t i = 0; i < a.size(); ++i) twice += a[i] && b[i] ? 1 : 0;
  EXPECT_GE(twice, 7);
}

// Faults mended: coordinates and sources beyond the 18-bit fixed point, and blend
// images smaller than the source, refuse the draw with a log line.
TEST(RasterizeMemImgTriangle, RefusesWhatTheFixedPointCannotCarry) {
  LogCapture log;
  ResetDrawState(8, 8);
  OwnedImage small(1, 4, 4), wide(1, 16384, 1), narrowBlend(2, 3, 4);
  small.Fill(0x00FFFFFF);
  wide.Fill(0x00FFFFFF);
  narrowBlend.Fill(255);
  SentinelTarget t(1, 8, 8);
  t.Fill(0);
  const std::vector<uint8_t> before = t.Snapshot();
  const Tri inside = {{{0, 0, 0, 0}, {7, 0, 4, 0}, {0, 7, 0, 4}}};
  const Tri cases[] = {
      {{{0, 0, 0, 0}, {8192, 0, 4, 0}, {0, 7, 0, 4}}},
      {{{0, -8193, 0, 0}, {7, 0, 4, 0}, {0, 7, 0, 4}}},
      {{{0, 0, 0, 0}, {7, 0, 8192, 0}, {0, 7, 0, 4}}},
      {{{0, 0, 0, -8193}, {7, 0, 4, 0}, {0, 7, 0, 4}}},
  };
  for (const Tri& c : cases) {
    RasterizeMemImgTriangle(t.View(), small.Img(), c.data(), 0, nullptr, 0);
    EXPECT_EQ(t.Snapshot(), before);
  }
  RasterizeMemImgTriangle(t.View(), wide.Img(), inside.data(), 0, nullptr, 0);
  RasterizeMemImgTriangle(t.View(), small.Img(), inside.data(), 0, narrowBlend.Img(), 0);
  EXPECT_EQ(t.Snapshot(), before);
  EXPECT_EQ(log.Count("の外にあるので描画しません"), 4) << log.Text();
  EXPECT_EQ(log.Count("三角形の元画像( 16384 x 1 )が大きすぎるので描画しません"), 1) << log.Text();
  EXPECT_EQ(log.Count("ブレンドイメージ( 3 x 4 )が元画像( 4 x 4 )より小さいので描画しません"), 1) << log.Text();
  // Coordinates at the limits draw inside the view (edges whose x difference passes
  // 2^31 fixed-point units wrap, as the stepping is 32-bit).
  const Tri extreme = {{{-8192, -8192, -8192, -8192}, {8191, -8192, 8191, 0}, {-8192, 8191, 0, 8191}}};
  RasterizeMemImgTriangle(t.View(), small.Img(), extreme.data(), 0, nullptr, 0);
  RasterizeMemImgTriangle(t.View(), nullptr, extreme.data(), 0, nullptr, 0x123456);
  EXPECT_TRUE(t.BorderIntact());
  const Tri tall = {{{-4000, -8192, 0, 0}, {4000, -8192, 0, 0}, {0, 8191, 0, 0}}};
  RasterizeMemImgTriangle(t.View(), nullptr, tall.data(), 0, nullptr, 0x123456);
  EXPECT_EQ(t.Get(0, 0), 0x123456u);
  EXPECT_EQ(t.Get(7, 7), 0x123456u);
  EXPECT_TRUE(t.BorderIntact());
}

TEST(RasterizeMemImgTriangle, RefusedModesAndDestinations) {
  const Tri tri = {{{0, 0, 0, 0}, {6, 0, 3, 0}, {0, 6, 0, 3}}};
  OwnedImage src(1, 4, 4);
  src.Fill(0x00808080);
  for (const auto& mp : {std::pair{1, 0}, {2, 0}, {3, 0}, {5, 128}, {9, 128}, {12, 128}}) {
    ResetDrawState(8, 8);
    StoreMemImgBlend(mp.first, mp.second);
    SentinelTarget t(1, 8, 8);
    const std::vector<uint8_t> before = t.Snapshot();
    RasterizeMemImgTriangle(t.View(), src.Img(), tri.data(), 0, nullptr, 0);
    RasterizeMemImgTriangle(t.View(), nullptr, tri.data(), 0, nullptr, 0xFFFFFF);
    EXPECT_EQ(t.Snapshot(), before) << "mode " << mp.first << " p " << mp.second;
  }
  ResetDrawState(8, 8);
  OwnedImage pal(1, 8, 8, 1), alpha(1, 8, 8, 0, 1), other(0, 4, 4);
  for (OwnedImage* d : {&pal, &alpha}) {
    d->Fill(5);
    RasterizeMemImgTriangle(d->Img(), nullptr, tri.data(), 0, nullptr, 0xFFFFFF);
    EXPECT_EQ(d->Get(1, 1), 5u);
  }
  SentinelTarget t(1, 8, 8);
  const std::vector<uint8_t> before = t.Snapshot();
  RasterizeMemImgTriangle(t.View(), other.Img(), tri.data(), 0, nullptr, 0);  // formats differ
  EXPECT_EQ(t.Snapshot(), before);
}

TEST(RasterizeMemImgTriangle, LoopInventory) {
  int textured = 0, flat = 0;
  for (int format : {0, 1}) {
    for (int palette : {0, 1}) {
      for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
        TriLoopFn loops[32];
        textured += GetTriangleModeLoops(format, palette, mode, loops, 32);
      }
    }
    FlatTriLoopFn f[16];
    flat += GetFlatTriangleLoops(format, f, 16);
  }
  EXPECT_EQ(textured, 336);
  EXPECT_EQ(flat, 14);
}

}  // namespace

namespace {

// The triangles share the stretched blit's rules: multiply skips alpha 0 under trans,
// and a palette source in mode 3 at p = 0 draws nothing.
TEST(RasterizeMemImgTriangle, SharesTheStretchRules) {
  const Tri tri = {{{0, 0, 0, 0}, {4, 0, 2, 0}, {0, 4, 0, 2}}};
  ResetDrawState(4, 4);
  StoreMemImgBlend(4, 255);
  OwnedImage alphaSrc(1, 2, 2, 0, 1);
  alphaSrc.Fill(0x00000000u);  // alpha 0, black
  SentinelTarget t(1, 4, 4);
  t.Fill(0x00808080u);
  RasterizeMemImgTriangle(t.View(), alphaSrc.Img(), tri.data(), 1, nullptr, 0);
  EXPECT_EQ(t.Get(0, 0), 0x00808080u) << "alpha 0 under trans is skipped";
  RasterizeMemImgTriangle(t.View(), alphaSrc.Img(), tri.data(), 0, nullptr, 0);
  EXPECT_EQ(t.Get(0, 0), 0u) << "trans off: alpha 0 multiplies to black";
  t.Fill(0x00808080u);

  OwnedImage palSrc(1, 2, 2, 1);
  SetPaletteEntry(*palSrc.Img(), 0, 0x00FFFFFFu);
  palSrc.Fill(0);
  StoreMemImgBlend(3, 0);
  RasterizeMemImgTriangle(t.View(), palSrc.Img(), tri.data(), 0, nullptr, 0);
  EXPECT_EQ(t.Get(0, 0), 0x00808080u);
  StoreMemImgBlend(3, 255);
  RasterizeMemImgTriangle(t.View(), palSrc.Img(), tri.data(), 0, nullptr, 0);
  EXPECT_EQ(t.Get(0, 0), 0u);
  EXPECT_TRUE(t.BorderIntact());
}

}  // namespace
