// The dispatchers: what each hands to its kernel (target, source view, blend
// image, rectangle, corner order, truncation), the outline's four lines, and no
// drawing without a ready target.
#include "graphics/draw/graph.h"
#include "softrender/blit_reference.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr int kW = 20, kH = 14;

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : target(MEMIMG_FORMAT_XRGB8, kW, kH), source(MEMIMG_FORMAT_XRGB8, 5, 4), blend(MEMIMG_FORMAT_MONO8, 5, 4) {
    ResetDrawState(kW, kH);
    graph.view = *source.Img();  // the dispatchers read the view, w and h
    graph.w = 5;
    graph.h = 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        source.Set(x, y, static_cast<uint32_t>(0x00100000 * (x + 1) | 0x00001000 * (y + 1) | (x * 4 + y)));
        blend.Set(x, y, static_cast<uint32_t>(x * 60));
      }
    SoftDrawTarget = target.View();
    SoftBlendImage = nullptr;
  }
  ~DispatchTest() override {
    SoftDrawTarget = nullptr;
    SoftBlendImage = nullptr;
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
};

TEST_F(DispatchTest, BlitsPassTheTargetTheViewAndTheBlendImage) {
  StoreMemImgBlend(1, 200);
  SoftBlendImage = blend.Img();
  target.Fill(0x00404040);
  std::vector<uint8_t> expected = target.Snapshot();
  ReferenceBlit(expected, target.ViewOffset(), target.View(), source.Img(), 3, 2, 0, blend.Img(), Ref());
  EXPECT_EQ(BlitGraphToSoftTarget(3, 2, 0, &graph), 0);
  EXPECT_EQ(target.Snapshot(), expected);

  target.Fill(0x00404040);
  expected = target.Snapshot();
  const int rect[4] = {15, 1, 5, 11};  // mirrored left to right, 10 x 10
  ReferenceStretchBlit(expected, target.ViewOffset(), target.View(), source.Img(), rect, 0, blend.Img(), Ref());
  EXPECT_EQ(BlitGraphStretchedToSoftTarget(15, 1, 5, 11, &graph, 0), 0);
  EXPECT_EQ(target.Snapshot(), expected);
  EXPECT_TRUE(target.BorderIntact());
}

TEST_F(DispatchTest, BoxFillAndOutline) {
  target.Fill(0);
  EXPECT_EQ(PaintBoxOnSoftTarget(1, 1, 4, 3, 0x00AAAAAA), 0);
  EXPECT_EQ(FrameBoxOnSoftTarget(10, 10, 20, 14, 0x00BBBBBB), 0);  // right and bottom exclusive
  // A one-pixel box is four lines of length 0, which the line kernel does not plot.
  EXPECT_EQ(FrameBoxOnSoftTarget(7, 2, 8, 3, 0x00CCCCCC), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t expect = 0;
      if (x >= 1 && x < 4 && y >= 1 && y < 3) expect = 0x00AAAAAA;
      if (x >= 10 && x <= 19 && y >= 10 && y <= 13 && (x == 10 || x == 19 || y == 10 || y == 13)) expect = 0x00BBBBBB;
      ASSERT_EQ(target.Get(x, y), expect) << x << "," << y;
    }
  EXPECT_TRUE(target.BorderIntact());
}

// The quad's corners get the texels (0, 0), (w, 0), (0, h), (w, h): two triangles,
// 0-1-2 and 1-2-3. Float corners are truncated toward zero.
TEST_F(DispatchTest, QuadTrianglesAndTruncatedCorners) {
  target.Fill(0);
  std::vector<uint8_t> expected = target.Snapshot();
  const MemImgVertex v[4] = {{2, 1, 0, 0}, {12, 1, 5, 0}, {2, 9, 0, 4}, {12, 9, 5, 4}};
  ReferenceTriangle(expected, target.ViewOffset(), target.View(), source.Img(), &v[0], 0, nullptr, 0, Ref());
  ReferenceTriangle(expected, target.ViewOffset(), target.View(), source.Img(), &v[1], 0, nullptr, 0, Ref());
  EXPECT_EQ(MapGraphQuadToSoftTarget(2, 1, 12, 1, 2, 9, 12, 9, &graph, 0), 0);
  EXPECT_EQ(target.Snapshot(), expected);

  struct Case {
    float f;
    int i;
  };
  for (const Case c : {Case{-0.7f, 0}, Case{3.9f, 3}, Case{-3.9f, -3}}) {
    target.Fill(0);
    MapGraphQuadToSoftTarget(c.i, 1, 12, 1, 2, 9, 12, 9, &graph, 0);
    const std::vector<uint8_t> byInt = target.Snapshot();
    target.Fill(0);
    MapGraphQuadToSoftTargetF(c.f, 1.2f, 12.9f, 1.0f, 2.5f, 9.99f, 12.0f, 9.0f, &graph, 0);
    EXPECT_EQ(target.Snapshot(), byInt) << c.f;
  }
}

// The rotated dispatcher truncates the centre and hands the angle and scale as
// floats, the trans and turn flags and the blend image to the kernel.
TEST_F(DispatchTest, RotatedBlitTruncatesTheCentreAndPassesTheFlags) {
  struct Case {
    float x, y;
    double scale, angle;
    int trans, turn;
  };
  const Case cases[] = {{9.9f, 6.2f, 1.0, 0.0, 0, 0}, {10.0f, 7.0f, 1.5, 0.7, 1, 0}, {8.5f, 6.9f, 2.0, -2.1, 0, 1}};
  StoreMemImgBlend(1, 160);
  SoftBlendImage = blend.Img();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    target.Fill(0x00202020);
    std::vector<uint8_t> expected = target.Snapshot();
    ReferenceRotateBlit(expected, target.ViewOffset(), target.View(), source.Img(), static_cast<int>(c.x),
                        static_cast<int>(c.y), static_cast<float>(c.angle), static_cast<float>(c.scale), c.trans,
                        c.turn, blend.Img(), Ref());
    EXPECT_EQ(BlitGraphRotatedToSoftTarget(c.turn, c.trans, c.x, c.y, c.scale, c.angle, &graph), 0);
    EXPECT_EQ(target.Snapshot(), expected);
    EXPECT_NE(target.Snapshot(), std::vector<uint8_t>(expected.size(), 0x20));
    EXPECT_TRUE(target.BorderIntact());
  }
}

TEST_F(DispatchTest, NothingIsDrawnWithoutAReadyTarget) {
  target.Fill(0);
  const std::vector<uint8_t> before = target.Snapshot();
  SoftDrawTarget = nullptr;
  EXPECT_EQ(BlitGraphToSoftTarget(0, 0, 0, &graph), 0);
  EXPECT_EQ(PaintBoxOnSoftTarget(0, 0, 5, 5, 0xFFFFFF), 0);
  EXPECT_EQ(FrameBoxOnSoftTarget(0, 0, 5, 5, 0xFFFFFF), 0);
  MEMIMG empty{};
  SoftDrawTarget = &empty;
  EXPECT_EQ(BlitGraphStretchedToSoftTarget(0, 0, 5, 5, &graph, 0), 0);
  EXPECT_EQ(MapGraphQuadToSoftTarget(0, 0, 5, 0, 0, 5, 5, 5, &graph, 0), 0);
  EXPECT_EQ(BlitGraphRotatedToSoftTarget(0, 0, 5.0f, 5.0f, 1.0, 0.5, &graph), 0);
  EXPECT_EQ(target.Snapshot(), before);
}

}  // namespace
