// RotateBlitMemImg's geometry (placement, turn direction, negative scale, the box
// and its margins), the mirrored path through RasterizeMemImgQuad and the quad's
// rejection, and the bounds it keeps: tall sources, far-off positions, scale 0 and
// non-finite values, small blend images, refused formats and modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "softrender/blit_reference.h"
#include "softrender/rotate_select.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr uint32_t kEmpty = 0xEEEE;
constexpr float kQuarter = 1.5707964f;
constexpr float kHalf = 3.1415927f;

struct Kind {
  int format, palette, alpha;
  const char* name;
};
const Kind kKinds[] = {{1, 0, 0, "32-bit direct"}, {1, 1, 0, "32-bit palette"}, {1, 0, 1, "32-bit alpha"},
                       {0, 0, 0, "5:6:5 direct"},  {0, 1, 0, "5:6:5 palette"},  {0, 0, 1, "5:6:5 alpha"}};

// Source pixel (x, y) of a coded image names its own coordinates.
uint32_t Code(int x, int y) { return static_cast<uint32_t>(y << 6 | x); }
// What a copy of Code(x, y) leaves in the destination (alpha sources are opaque).
uint32_t Drawn(const Kind& k, int x, int y) { return k.format == 1 && k.alpha ? 0xFF000000u | Code(x, y) : Code(x, y); }

std::unique_ptr<OwnedImage> CodedSource(const Kind& k, int w, int h) {
  auto img = std::make_unique<OwnedImage>(k.format, w, h, k.palette, k.alpha);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (k.palette) {
        SetPaletteEntry(*img->Img(), (y * w + x) & 255, Code(x, y));
        img->Set(x, y, static_cast<uint32_t>((y * w + x) & 255));
      } else if (k.alpha) {
        img->Set(x, y, k.format == 1 ? 0xFF000000u | Code(x, y) : (255u << 16) | Code(x, y));
      } else {
        img->Set(x, y, Code(x, y));
      }
    }
  }
  return img;
}

// A copy (alpha sources with trans on, so that opaque pixels are copied) onto a
// target filled with kEmpty.
void DrawCoded(const Kind& k, SentinelTarget& t, OwnedImage& src, int cx, int cy, float angle, float scale,
               int turn = 0) {
  ResetDrawState(t.View()->width, t.View()->height);
  t.Fill(kEmpty);
  RotateBlitMemImg(t.View(), src.Img(), cx, cy, angle, scale, k.alpha, turn, nullptr);
  EXPECT_TRUE(t.BorderIntact()) << k.name;
}

// Checks every pixel of the target: texel(i, j) of pixel (cx + i, cy + j) gives the
// texel it shows, or false when it stays empty.
template <class Texel>
void ExpectPicture(const Kind& k, SentinelTarget& t, int cx, int cy, Texel texel, const char* what) {
  for (int y = 0; y < t.View()->height; ++y) {
    for (int x = 0; x < t.View()->width; ++x) {
      int tx = 0, ty = 0;
      if (texel(x - cx, y - cy, tx, ty)) {
        EXPECT_EQ(t.Get(x, y), Drawn(k, tx, ty)) << what << ", " << k.name << " at " << x << "," << y;
      } else {
        EXPECT_EQ(t.Get(x, y), kEmpty) << what << ", " << k.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(RotateGeometry, AngleZeroScaleOnePlacesTheCentre) {
  struct Size {
    int w, h;
  } sizes[] = {{4, 4}, {5, 3}, {1, 1}, {6, 1}, {2, 7}};
  for (const Size& s : sizes) {
    const int cx = 10, cy = 9;
    const int clip[4] = {0, 0, 24, 20};
    RotateGeometry g;
    ASSERT_TRUE(ComputeRotateGeometry(s.w, s.h, cx, cy, 0.0f, 1.0f, clip, g));
    EXPECT_EQ(g.uStepX, 262144u);
    EXPECT_EQ(g.vStepX, 0u);
    EXPECT_EQ(g.uStepRow, static_cast<uint32_t>(-262144 * (g.box[2] - g.box[0])));
    EXPECT_EQ(g.vStepRow, 262144u);
    // The box reaches 2 pixels further left and up, 4 further right and down.
    const int left = cx * 262144 - s.w * 131072, top = cy * 262144 - s.h * 131072;
    const int right = cx * 262144 + s.w * 131072, bottom = cy * 262144 + s.h * 131072;
    EXPECT_EQ(g.box[0], left / 262144 - 2) << s.w << "x" << s.h;
    EXPECT_EQ(g.box[1], top / 262144 - 2);
    EXPECT_EQ(g.box[2], right / 262144 + 4);
    EXPECT_EQ(g.box[3], bottom / 262144 + 4);
    for (const Kind& k : kKinds) {
      auto src = CodedSource(k, s.w, s.h);
      SentinelTarget t(k.format, 24, 20);
      DrawCoded(k, t, *src, cx, cy, 0.0f, 1.0f);
      // An even width covers cx - w/2 .. cx + w/2 - 1; the margins stay as they were.
      ExpectPicture(k, t, cx, cy, [&](int i, int j, int& tx, int& ty) {
        tx = (s.w >> 1) + i, ty = (s.h >> 1) + j;
        return tx >= 0 && tx < s.w && ty >= 0 && ty < s.h;
      }, "angle 0");
    }
  }
}

// A positive angle turns clockwise on screen (y points down): at a quarter turn the
// source's top row is the right column, read downwards, and C is 0.
TEST(RotateGeometry, QuarterTurnIsClockwise) {
  const int clip[4] = {0, 0, 20, 20};
  RotateGeometry g;
  ASSERT_TRUE(ComputeRotateGeometry(4, 2, 10, 10, kQuarter, 1.0f, clip, g));
  EXPECT_EQ(g.C, 0);
  EXPECT_EQ(g.S, 262144);
  EXPECT_EQ(g.Cn, 0);
  EXPECT_EQ(g.Sn, -262144);
  EXPECT_EQ(g.uStepX, 0u);
  ASSERT_TRUE(ComputeRotateGeometry(4, 2, 10, 10, 0.5f, 1.0f, clip, g));
  EXPECT_GT(static_cast<int32_t>(g.cornerY[3]), static_cast<int32_t>(g.cornerY[0])) << "top-right below top-left";
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 4, 2);
    SentinelTarget t(k.format, 20, 20);
    DrawCoded(k, t, *src, 10, 10, kQuarter, 1.0f);
    ExpectPicture(k, t, 10, 10, [](int i, int j, int& tx, int& ty) {
      tx = 2 + j, ty = 1 - i;
      return tx >= 0 && tx < 4 && ty >= 0 && ty < 2;
    }, "quarter turn");
  }
}

// A negative scale changes the sign of the corners and of the inverse mapping: a
// further half turn.
TEST(RotateGeometry, NegativeScaleAddsAHalfTurn) {
  const int clip[4] = {0, 0, 20, 20};
  RotateGeometry neg, half;
  ASSERT_TRUE(ComputeRotateGeometry(4, 3, 9, 8, 0.0f, -1.0f, clip, neg));
  ASSERT_TRUE(ComputeRotateGeometry(4, 3, 9, 8, kHalf, 1.0f, clip, half));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(neg.cornerX[i], half.cornerX[i]);
    EXPECT_EQ(neg.cornerY[i], half.cornerY[i]);
  }
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 4, 3);
    SentinelTarget a(k.format, 20, 20), b(k.format, 20, 20);
    DrawCoded(k, a, *src, 9, 8, 0.0f, -1.0f);
    DrawCoded(k, b, *src, 9, 8, kHalf, 1.0f);
    EXPECT_EQ(a.Snapshot(), b.Snapshot()) << k.name;
    ExpectPicture(k, a, 9, 8, [](int i, int j, int& tx, int& ty) {
      tx = 2 - i, ty = 1 - j;
      return tx >= 0 && tx < 4 && ty >= 0 && ty < 3;
    }, "scale -1");
  }
}

// Mirrored at angle 0: the quad c3, c0, c2, c1 through the triangle rasteriser puts
// texel (0, 0) at the top right and reverses every row. The rasteriser's pixel
// centres put the picture one column right of the unmirrored one: the columns
// cx - w/2 + 1 .. cx + w/2.
TEST(RotateMirrored, AngleZeroIsReversedThroughTwoTriangles) {
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 4, 2);
    SentinelTarget t(k.format, 20, 16);
    DrawCoded(k, t, *src, 10, 8, 0.0f, 1.0f, 1);
    ExpectPicture(k, t, 10, 8, [](int i, int j, int& tx, int& ty) {
      tx = 2 - i, ty = 1 + j;
      return tx >= 0 && tx < 4 && ty >= 0 && ty < 2;
    }, "mirrored");
    // The same two triangles drawn directly.
    SentinelTarget u(k.format, 20, 16);
    u.Fill(kEmpty);
    const MemImgVertex v[4] = {{12, 7, 0, 0}, {8, 7, 4, 0}, {12, 9, 0, 2}, {8, 9, 4, 2}};
    RasterizeMemImgTriangle(u.View(), src->Img(), &v[0], k.alpha, nullptr, 0);
    RasterizeMemImgTriangle(u.View(), src->Img(), &v[1], k.alpha, nullptr, 0);
    EXPECT_EQ(t.Snapshot(), u.Snapshot()) << k.name;
  }
}

// The mirrored path keeps the triangle rasteriser's rules: a palette source at
// parameter 0 subtracts in the rotate loops, but not through the triangles.
TEST(RotateMirrored, KeepsTheTriangleRules) {
  const Kind k = kKinds[1];
  auto src = CodedSource(k, 4, 2);
  for (int turn : {0, 1}) {
    SentinelTarget t(k.format, 12, 8);
    ResetDrawState(12, 8);
    t.Fill(0xAB404040);
    StoreMemImgBlend(3, 0);
    RotateBlitMemImg(t.View(), src->Img(), 6, 4, 0.0f, 1.0f, 0, turn, nullptr);
    EXPECT_EQ(t.Get(6, 4), turn ? 0xAB404040u : 0x00414140u) << "turn " << turn;
  }
}

// The quad draws the source onto corners top-left, top-right, bottom-left,
// bottom-right unmirrored.
TEST(RotateQuad, CornersInSourceOrderDrawUnmirrored) {
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 4, 2);
    SentinelTarget t(k.format, 12, 8);
    ResetDrawState(12, 8);
    t.Fill(kEmpty);
    const int corners[8] = {3, 2, 7, 2, 3, 4, 7, 4};
    RasterizeMemImgQuad(t.View(), src->Img(), corners, k.alpha, nullptr);
    EXPECT_TRUE(t.BorderIntact());
    ExpectPicture(k, t, 3, 2, [](int i, int j, int& tx, int& ty) {
      tx = i, ty = j;
      return tx >= 0 && tx < 4 && ty >= 0 && ty < 2;
    }, "quad");
  }
}

// The quad calls the rasteriser only when its box, widened by 2 left and top and 4
// right and bottom, meets the clip rectangle; each call with a too small blend image
// logs the rasteriser's refusal, which counts the calls.
TEST(RotateQuad, RejectionMargins) {
  const Kind k = kKinds[0];
  auto src = CodedSource(k, 4, 4);
  OwnedImage small(2, 2, 2);
  struct Case {
    int x0, x1, y0, y1;  // the figure's columns and rows (an axis-aligned rectangle)
    bool called;
  } cases[] = {
      {2, 6, 12, 16, false},   // every x <= left - 4
      {3, 7, 12, 16, true},    // right-most x = left - 3
      {22, 26, 12, 16, false}, // every x >= right + 2
      {21, 25, 12, 16, true},
      {12, 16, 2, 6, false},   // every y <= top - 4
      {12, 16, 3, 7, true},
      {12, 16, 22, 26, false}, // every y >= bottom + 2
      {12, 16, 21, 25, true},
  };
  for (const Case& c : cases) {
    LogCapture log;
    SentinelTarget t(k.format, 30, 30);
    ResetDrawState(30, 30);
    const int clip[4] = {10, 10, 20, 20};
    StoreMemImgClipRect(clip);
    const int corners[8] = {c.x0, c.y0, c.x1, c.y0, c.x0, c.y1, c.x1, c.y1};
    RasterizeMemImgQuad(t.View(), src->Img(), corners, 0, small.Img());
    EXPECT_EQ(log.Count("ブレンドイメージ( 2 x 2 )が元画像( 4 x 4 )より小さいので描画しません"), c.called ? 2 : 0)
        << c.x0 << "," << c.y0;
  }
}

// Fault: the row tables once held 4096 rows; they follow the source now.
TEST(RotateBounds, TallSourceDrawsEveryRow) {
  const Kind k = kKinds[0];
  auto src = CodedSource(k, 1, 5000);
  SentinelTarget t(1, 3, 5000);
  DrawCoded(k, t, *src, 1, 2500, 0.0f, 1.0f);
  for (int y = 0; y < 5000; ++y) {
    ASSERT_EQ(t.Get(1, y), Code(0, y) & 0xFFFFFFFFu) << "row " << y;
    ASSERT_EQ(t.Get(0, y), kEmpty);
  }
}

// Fault: beyond +-8191 pixels the fixed point wraps; it does so without overflow,
// as the reference's 32-bit arithmetic does, and reads no texel outside the source
// (the sanitizer build checks both).
TEST(RotateBounds, FarOffPositionsWrapWithoutOverflow) {
  struct Case {
    int cx, cy;
    float angle, scale;
    int dW;
  } cases[] = {
      {2000000000, 5, 0.0f, 1e-6f, 40},   {INT32_MIN, INT32_MIN, 0.3f, 1e-7f, 40}, {INT32_MAX, -7, -2.0f, 3e-5f, 40},
      {8191, 8191, 0.0f, 1e-3f, 40},      {20, 15, 1.0f, 1e-6f, 40},              {-8193, 10, 2.5f, 0.01f, 40},
      {20, 15, 0.7f, 3.0e4f, 40},         {8500, 1, 0.0f, 1.0f, 9000},            {8190, 1, 0.2f, 2.0f, 9000},
  };
  for (const Kind& k : kKinds) {
    for (const Case& c : cases) {
      for (int turn : {0, 1}) {
        std::mt19937 rng(77);
        OwnedImage src(k.format, 9, 7, k.palette, k.alpha);
        for (int y = 0; y < 7; ++y) {
          for (int x = 0; x < 9; ++x) src.Set(x, y, k.palette ? rng() % 4 : rng());
        }
        for (int i = 0; i < 4 && k.palette; ++i) SetPaletteEntry(*src.Img(), i, rng());
        SentinelTarget t(k.format, c.dW, 3);
        ResetDrawState(c.dW, 3);
        t.Fill(kEmpty);
        RefDrawState st{{0, 0, c.dW, 3}, 0, 255, 0xFFFFFF, 128, 255, 0};
        std::vector<uint8_t> expected = t.Snapshot();
        ReferenceRotateBlit(expected, t.ViewOffset(), t.View(), src.Img(), c.cx, c.cy, c.angle, c.scale, 0, turn,
                            nullptr, st);
        RotateBlitMemImg(t.View(), src.Img(), c.cx, c.cy, c.angle, c.scale, 0, turn, nullptr);
        EXPECT_TRUE(t.Snapshot() == expected) << k.name << " centre " << c.cx << "," << c.cy << " turn " << turn;
        EXPECT_TRUE(t.BorderIntact());
      }
    }
  }
}

// Decision: scale 0 (an empty rectangle), or a non-finite angle or scale, draws nothing.
TEST(RotateBounds, ZeroAndNonFiniteDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float angle, scale;
  } cases[] = {{0.5f, 0.0f}, {0.5f, -0.0f}, {0.5f, nan}, {0.5f, inf}, {0.5f, -inf}, {nan, 1.0f}, {inf, 1.0f},
               {-inf, 2.0f}};
  const int clip[4] = {0, 0, 12, 12};
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 5, 4);
    for (const auto& c : cases) {
      RotateGeometry g;
      EXPECT_FALSE(ComputeRotateGeometry(5, 4, 6, 6, c.angle, c.scale, clip, g));
      for (int turn : {0, 1}) {
        SentinelTarget t(k.format, 12, 12);
        DrawCoded(k, t, *src, 6, 6, c.angle, c.scale, turn);
        const std::vector<uint8_t> drawn = t.Snapshot();
        t.Fill(kEmpty);
        EXPECT_TRUE(drawn == t.Snapshot()) << k.name << " angle " << c.angle << " scale " << c.scale;
      }
    }
  }
}

// Decision: any texel may be read, so a blend image smaller than the source view
// refuses the draw with the blit's log line, on both paths.
TEST(RotateBounds, SmallBlendImageRefusesTheDraw) {
  OwnedImage src(1, 4, 3);
  src.Fill(0x00FFFFFF);
  OwnedImage narrow(2, 3, 3), shallow(2, 4, 2), exact(2, 4, 3);
  narrow.Fill(255), shallow.Fill(255), exact.Fill(255);
  const struct {
    const MEMIMG* blend;
    bool drawn;
  } cases[] = {{narrow.Img(), false}, {shallow.Img(), false}, {exact.Img(), true}};
  LogCapture log;
  for (const auto& c : cases) {
    for (int turn : {0, 1}) {
      SentinelTarget t(1, 10, 10);
      ResetDrawState(10, 10);
      t.Fill(0);
      RotateBlitMemImg(t.View(), src.Img(), 5, 5, 0.0f, 1.0f, 0, turn, c.blend);
      EXPECT_EQ(t.Get(5, 5) != 0, c.drawn) << "turn " << turn;
      EXPECT_TRUE(t.BorderIntact());
    }
  }
  EXPECT_EQ(log.Count("ブレンドイメージ( 3 x 3 )が描画範囲( 4 x 3 )を覆っていないので描画しません"), 2) << log.Text();
  EXPECT_EQ(log.Count("ブレンドイメージ( 4 x 2 )が描画範囲( 4 x 3 )を覆っていないので描画しません"), 2) << log.Text();
  EXPECT_EQ(log.Count("より小さいので描画しません"), 0) << log.Text();
}

// Decision: the texel limits must fit in 32 bits, so sources above 16383 pixels a
// side are refused with a log line.
TEST(RotateBounds, HugeSourceIsRefused) {
  LogCapture log;
  OwnedImage wide(1, 16384, 1), fits(1, 16383, 1);
  wide.Fill(0x00FFFFFF), fits.Fill(0x00FFFFFF);
  SentinelTarget t(1, 4, 4);
  ResetDrawState(4, 4);
  t.Fill(0);
  // Scaled down so that the half extent stays inside the fixed point's range.
  RotateBlitMemImg(t.View(), wide.Img(), 2, 2, 0.0f, 0.25f, 0, 0, nullptr);
  EXPECT_EQ(t.Get(2, 2), 0u);
  EXPECT_EQ(log.Count("回転描画の元画像( 16384 x 1 )が大きすぎるので描画しません"), 1) << log.Text();
  RotateBlitMemImg(t.View(), fits.Img(), 2, 2, 0.0f, 0.25f, 0, 0, nullptr);
  EXPECT_EQ(t.Get(2, 2), 0x00FFFFFFu);
  EXPECT_TRUE(t.BorderIntact());
}

TEST(RotateBounds, RefusedFormatsAndModesDrawNothing) {
  OwnedImage src32(1, 3, 3), src16(0, 3, 3), mono(2, 3, 3);
  src32.Fill(0x00FFFFFF), src16.Fill(0xFFFF), mono.Fill(0xFF);
  OwnedImage palDst(1, 8, 8, 1), alphaDst(1, 8, 8, 0, 1), monoDst(2, 8, 8);
  struct Case {
    MEMIMG* dst;
    const MEMIMG* src;
  } cases[] = {{palDst.Img(), src32.Img()}, {alphaDst.Img(), src32.Img()}, {monoDst.Img(), mono.Img()}};
  ResetDrawState(8, 8);
  for (const Case& c : cases) {
    const std::vector<uint8_t> before(c.dst->pixels, c.dst->pixels + c.dst->body->pitch * 8);
    RotateBlitMemImg(c.dst, c.src, 4, 4, 0.0f, 1.0f, 0, 0, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), c.dst->pixels));
  }
  SentinelTarget t(1, 8, 8);
  t.Fill(0);
  RotateBlitMemImg(t.View(), src16.Img(), 4, 4, 0.0f, 1.0f, 0, 0, nullptr);
  EXPECT_EQ(t.Get(4, 4), 0u) << "formats differ";
  for (int mode : {5, 6, 7, 8, 9, 12, -1}) {
    StoreMemImgBlend(mode, 128);
    RotateBlitMemImg(t.View(), src32.Img(), 4, 4, 0.0f, 1.0f, 0, 0, nullptr);
    EXPECT_EQ(t.Get(4, 4), 0u) << "mode " << mode;
  }
  StoreMemImgBlend(0, 128);
  RotateBlitMemImg(t.View(), src32.Img(), 4, 4, 0.0f, 1.0f, 0, 0, nullptr);
  EXPECT_EQ(t.Get(4, 4), 0x00FFFFFFu);
  EXPECT_TRUE(t.BorderIntact());
}

// Decision: every palette loop, the plain copy included, reads the body's 256-entry
// palette, whatever the entry count and whatever an earlier draw left in the copy.
TEST(RotateSelect, PaletteLoopsReadTheBodysPalette) {
  for (int format : {0, 1}) {
    const uint32_t mask = format ? 0xFFFFFFFFu : 0xFFFFu;
    OwnedImage earlier(format, 2, 2, 1), later(format, 2, 2, 1);
    for (int i = 0; i < 256; ++i) {
      SetPaletteEntry(*earlier.Img(), i, 0x11111111u & mask);
      SetPaletteEntry(*later.Img(), i, (0x01020304u * i) & mask);
    }
    earlier.Img()->body->paletteCount = 256;
    later.Img()->body->paletteCount = 1;
    later.Fill(7);
    for (uint32_t bright : {0xFFFFFFu, 0xFFFFFEu}) {
      SentinelTarget t(format, 6, 6);
      ResetDrawState(6, 6);
      StoreMemImgBrightness(bright);
      RotateBlitMemImg(t.View(), earlier.Img(), 3, 3, 0.0f, 1.0f, 0, 0, nullptr);
      RotateBlitMemImg(t.View(), later.Img(), 3, 3, 0.0f, 1.0f, 0, 0, nullptr);
      const uint32_t entry = (0x01020304u * 7) & mask;
      // A bright blue byte of 254 scales blue by 254 / 255.
      const uint32_t want = bright == 0xFFFFFFu ? entry
                            : format ? (t.Get(3, 3) & 0xFF000000u) | (entry & 0x00FFFF00u) | ((entry & 0xFF) * 254 / 255)
                                     : (entry & 0xFFE0u) | ((entry & 31) * 254 / 255);
      EXPECT_EQ(t.Get(3, 3), want) << "format " << format << " bright " << std::hex << bright;
      EXPECT_TRUE(t.BorderIntact());
    }
  }
}

// One loop per combination in both families; mode 1 at p 255 borrows mode 0's.
TEST(RotateSelect, LoopsPerTable) {
  for (int format : {0, 1}) {
    for (int palette : {0, 1}) {
      for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
        RotateLoopFn loops[32];
        EXPECT_EQ(GetRotateModeLoops(format, palette, mode, loops, 32), palette ? 8 : 16);
      }
      for (int mode : {5, 6, 7, 8, 9, 12, -1}) EXPECT_EQ(GetRotateModeLoops(format, palette, mode, nullptr, 0), 0);
      auto key = [&](int mode, int param) {
        return SelectRotateLoop(LoopKey{format, palette, mode, param, 0, 1, 0, 0, 1});
      };
      EXPECT_EQ(key(1, 255), key(0, 3));
      EXPECT_EQ(key(1, 128), key(1, 127)) << "no special loops";
      EXPECT_EQ(key(2, 255), key(2, 254));
      EXPECT_EQ(key(3, 255), key(3, 254));
      EXPECT_EQ(key(1, 0), nullptr);
      EXPECT_EQ(key(2, 0), nullptr);
      EXPECT_EQ(key(3, 0) != nullptr, palette == 1);
    }
  }
}

}  // namespace
