// The software path of a graph draw: what each kind hands to its kernel (target,
// source view, blend image, rectangle, corner order, truncation), the outline's
// four lines, and no drawing without a ready target.
#include <algorithm>

#include "graphics/draw/graph.h"
#include "graphics/draw/soft_dispatch.h"
#include "softrender/blit_reference.h"
#include "softrender/softrender_fixture.h"

namespace soft_dispatch_test {

constexpr int kW = 20, kH = 14;

GraphDraw Draw(DrawKind kind, int x1, int y1, int trans) {
  GraphDraw d{};
  d.kind = kind;
  d.x1 = x1, d.y1 = y1;
  d.trans = trans;
  return d;
}

GraphDraw Quad(const float (&q)[8]) {
  GraphDraw d = Draw(DrawKind::Quad, 0, 0, 0);
  std::copy(q, q + 8, d.quad);
  return d;
}

class SoftDispatchTest : public ::testing::Test {
 protected:
  SoftDispatchTest()
      : target(MEMIMG_FORMAT_XRGB8, kW, kH), source(MEMIMG_FORMAT_XRGB8, 5, 4), blend(MEMIMG_FORMAT_MONO8, 5, 4) {
    ResetDrawState(kW, kH);
    graph.view = *source.Img();  // the dispatch reads the view, w and h
    graph.w = 5;
    graph.h = 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        source.Set(x, y, static_cast<uint32_t>(0x00100000 * (x + 1) | 0x00001000 * (y + 1) | (x * 4 + y)));
        blend.Set(x, y, static_cast<uint32_t>(x * 60));
      }
    to.target = target.View();
  }
  RefDrawState Ref() const {
    RefDrawState st{};
    for (int i = 0; i < 4; ++i) st.clip[i] = MemImgDrawState.clipRect[i];
    st.mode = MemImgDrawState.blendMode;
    st.param = MemImgDrawState.blendParam;
    st.bright = MemImgDrawState.bright;
    st.rampBorder = 128;
    st.rampRange = 255;
    st.mmx = CpuHasMmx();
    return st;
  }
  SentinelTarget target;
  OwnedImage source, blend;
  GraphRecord graph{};
  SoftDrawTarget to{};
};

TEST_F(SoftDispatchTest, BlitsPassTheTargetTheViewAndTheBlendImage) {
  StoreMemImgBlend(1, 200);
  to.blend = blend.Img();
  target.Fill(0x00404040);
  std::vector<uint8_t> expected = target.Snapshot();
  ReferenceBlit(expected, target.ViewOffset(), target.View(), source.Img(), 3, 2, 0, blend.Img(), Ref());
  EXPECT_EQ(DrawGraphInSoftware(to, Draw(DrawKind::Blit, 3, 2, 0), &graph), 0);
  EXPECT_EQ(target.Snapshot(), expected);

  target.Fill(0x00404040);
  expected = target.Snapshot();
  const int rect[4] = {15, 1, 5, 11};  // mirrored left to right, 10 x 10
  ReferenceStretchBlit(expected, target.ViewOffset(), target.View(), source.Img(), rect, 0, blend.Img(), Ref());
  GraphDraw stretch = Draw(DrawKind::Stretch, 15, 1, 0);
  stretch.x2 = 5, stretch.y2 = 11;
  EXPECT_EQ(DrawGraphInSoftware(to, stretch, &graph), 0);
  EXPECT_EQ(target.Snapshot(), expected);
  EXPECT_TRUE(target.BorderIntact());
}

TEST_F(SoftDispatchTest, BoxFillAndOutline) {
  target.Fill(0);
  EXPECT_EQ(PaintBoxInSoftware(to, 1, 1, 4, 3, 0x00AAAAAA), 0);
  EXPECT_EQ(FrameBoxInSoftware(to, 10, 10, 20, 14, 0x00BBBBBB), 0);  // right and bottom exclusive
  // A one-pixel box is four lines of length 0, which the line kernel does not plot.
  EXPECT_EQ(FrameBoxInSoftware(to, 7, 2, 8, 3, 0x00CCCCCC), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t expect = 0;
      if (x >= 1 && x < 4 && y >= 1 && y < 3) expect = 0x00AAAAAA;
      if (x >= 10 && x <= 19 && y >= 10 && y <= 13 && (x == 10 || x == 19 || y == 10 || y == 13)) expect = 0x00BBBBBB;
      ASSERT_EQ(target.Get(x, y), expect) << x << "," << y;
    }
  EXPECT_TRUE(target.BorderIntact());
}

// The quad's corners (top-left, top-right, bottom-right, bottom-left) get the
// texels (0, 0), (w, 0), (w, h), (0, h): two triangles, top-left, top-right,
// bottom-left and top-right, bottom-left, bottom-right. Corners are truncated
// toward zero.
TEST_F(SoftDispatchTest, QuadTrianglesAndTruncatedCorners) {
  target.Fill(0);
  std::vector<uint8_t> expected = target.Snapshot();
  const MemImgVertex v[4] = {{2, 1, 0, 0}, {12, 1, 5, 0}, {2, 9, 0, 4}, {12, 9, 5, 4}};
  ReferenceTriangle(expected, target.ViewOffset(), target.View(), source.Img(), &v[0], 0, nullptr, 0, Ref());
  ReferenceTriangle(expected, target.ViewOffset(), target.View(), source.Img(), &v[1], 0, nullptr, 0, Ref());
  EXPECT_EQ(DrawGraphInSoftware(to, Quad({2, 1, 12, 1, 12, 9, 2, 9}), &graph), 0);
  EXPECT_EQ(target.Snapshot(), expected);

  struct Case {
    float f;
    int i;
  };
  for (const Case c : {Case{-0.7f, 0}, Case{3.9f, 3}, Case{-3.9f, -3}}) {
    target.Fill(0);
    DrawGraphInSoftware(to, Quad({static_cast<float>(c.i), 1, 12, 1, 12, 9, 2, 9}), &graph);
    const std::vector<uint8_t> byInt = target.Snapshot();
    target.Fill(0);
    DrawGraphInSoftware(to, Quad({c.f, 1.2f, 12.9f, 1.0f, 12.0f, 9.0f, 2.5f, 9.99f}), &graph);
    EXPECT_EQ(target.Snapshot(), byInt) << c.f;
  }
}

// A rotated draw hands its whole centre, the angle and scale rounded to float,
// the trans and turn flags and the blend image to the kernel.
TEST_F(SoftDispatchTest, RotatedDrawPassesTheCentreTheFloatsAndTheFlags) {
  struct Case {
    int x, y;
    double scale, angle;
    int trans, turn;
  };
  const Case cases[] = {{9, 6, 1.0, 0.0, 0, 0}, {10, 7, 1.5, 0.7, 1, 0}, {8, 6, 2.0, -2.1, 0, 1}};
  StoreMemImgBlend(1, 160);
  to.blend = blend.Img();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    target.Fill(0x00202020);
    std::vector<uint8_t> expected = target.Snapshot();
    ReferenceRotateBlit(expected, target.ViewOffset(), target.View(), source.Img(), c.x, c.y,
                        static_cast<float>(c.angle), static_cast<float>(c.scale), c.trans, c.turn, blend.Img(), Ref());
    GraphDraw d = Draw(DrawKind::Rotate, c.x, c.y, c.trans);
    d.scale = c.scale, d.angle = c.angle, d.turn = c.turn;
    EXPECT_EQ(DrawGraphInSoftware(to, d, &graph), 0);
    EXPECT_EQ(target.Snapshot(), expected);
    EXPECT_NE(target.Snapshot(), std::vector<uint8_t>(expected.size(), 0x20));
    EXPECT_TRUE(target.BorderIntact());
  }
}

TEST_F(SoftDispatchTest, NothingIsDrawnWithoutAReadyTarget) {
  target.Fill(0);
  const std::vector<uint8_t> before = target.Snapshot();
  GraphDraw stretch = Draw(DrawKind::Stretch, 0, 0, 0);
  stretch.x2 = 5, stretch.y2 = 5;
  GraphDraw rotate = Draw(DrawKind::Rotate, 5, 5, 0);
  rotate.scale = 1.0, rotate.angle = 0.5;
  MEMIMG empty{};
  for (MEMIMG* none : {static_cast<MEMIMG*>(nullptr), &empty}) {
    const SoftDrawTarget nowhere{none, nullptr};
    EXPECT_EQ(DrawGraphInSoftware(nowhere, Draw(DrawKind::Blit, 0, 0, 0), &graph), 0);
    EXPECT_EQ(DrawGraphInSoftware(nowhere, stretch, &graph), 0);
    EXPECT_EQ(DrawGraphInSoftware(nowhere, rotate, &graph), 0);
    EXPECT_EQ(DrawGraphInSoftware(nowhere, Quad({0, 0, 5, 0, 5, 5, 0, 5}), &graph), 0);
    EXPECT_EQ(PaintBoxInSoftware(nowhere, 0, 0, 5, 5, 0xFFFFFF), 0);
    EXPECT_EQ(FrameBoxInSoftware(nowhere, 0, 0, 5, 5, 0xFFFFFF), 0);
  }
  EXPECT_EQ(target.Snapshot(), before);
}

}  // namespace soft_dispatch_test
