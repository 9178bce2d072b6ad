// The software road, pixel for pixel on a sentinel-bordered screen image: the
// draw settings reach the renderer, draws land on the right target, and the
// calls that clear and copy targets. Expected pictures come from hand-worked
// values and from the renderer's slow reference model.
#include "core/drawgate.h"
#include "core/drawgate_hooks.h"
#include "graphics/draw/draw_fixture.h"
#include "graphics/text/font_frontend.h"
#include "graphics/draw/graphload.h"
#include "softrender/blit_reference.h"

namespace {

constexpr int kW = 24, kH = 16;

class SoftRoadTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    StartSoftware(kW, kH, 32);
  }
  void Pattern() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        screen_->Set(x, y, static_cast<uint32_t>((x * 10) << 16 | (y * 15) << 8 | (x * 3 + y * 5)));
  }
  // The reference model under the current draw settings.
  static RefDrawState Ref() {
    const DrawSettingsRec& s = DrawSettings;
    RefDrawState st{};
    for (int i = 0; i < 4; ++i) st.clip[i] = s.clip[i];
    st.mode = s.blendMode;
    st.param = s.blendParam;
    st.bright = MemImgDrawState.bright;
    st.rampBorder = 128;
    st.rampRange = 255;
    st.mmx = CpuHasMmx();
    return st;
  }
  std::vector<uint8_t> RefBlit(int handle, int x, int y, int trans) {
    std::vector<uint8_t> buffer = screen_->Snapshot();
    ReferenceBlit(buffer, screen_->ViewOffset(), screen_->View(), &Graph(handle)->view, x, y, trans, nullptr, Ref());
    return buffer;
  }
  int Sprite(int alpha = 0) {
    const int g = MakeGraph(6, 5, alpha);
    EXPECT_NE(g, -1);
    // Without alpha the fourth byte holds the format's fixed bits, as converted
    // pixels do (the transparent value has them too).
    const uint32_t fixed = alpha ? 0 : Graph(g)->view.body->colorFormat->fixedBits;
    Paint(g, [alpha, fixed](int x, int y) {
      const uint32_t a = alpha ? static_cast<uint32_t>(x * 51) << 24 : fixed;
      return x == 0 && y == 0 ? a : a | static_cast<uint32_t>((200 - x * 20) << 16 | (y * 50) << 8 | (x * 40 + 5));
    });
    return g;
  }
};

TEST_F(SoftRoadTest, BlitGraphWithColourKeyAndWithAlpha) {
  Pattern();
  const int keyed = Sprite();
  const uint32_t under = Screen(3, 2);
  ASSERT_EQ(BlitGraph(3, 2, keyed, 1), 0);
  EXPECT_EQ(Screen(3, 2), under);  // black is the transparent colour
  EXPECT_EQ(Screen(4, 2) & 0xFFFFFF, 0x00B40000u | 0 << 8 | 45);
  EXPECT_EQ(Screen(8, 6) & 0xFFFFFF, 0x00640000u | 200 << 8 | 205);
  ASSERT_EQ(BlitGraph(3, 2, keyed, 0), 0);
  EXPECT_EQ(Screen(3, 2) & 0xFFFFFF, 0u);
  EXPECT_TRUE(screen_->BorderIntact());

  Pattern();
  const int alpha = Sprite(1);
  const std::vector<uint8_t> expected = RefBlit(alpha, 10, 9, 1);
  const uint32_t before = Screen(10, 10);
  ASSERT_EQ(BlitGraph(10, 9, alpha, 1), 0);
  EXPECT_EQ(screen_->Snapshot(), expected);
  EXPECT_EQ(Screen(10, 10), before);                     // alpha 0
  EXPECT_EQ(Screen(15, 10) & 0xFFFFFF, 0x00640000u | 50 << 8 | 205);  // alpha 255
  EXPECT_TRUE(screen_->BorderIntact());
}

// Each blend mode at the parameters 0, 128 and 255, against the reference model,
// with the unambiguous results checked by hand.
TEST_F(SoftRoadTest, BlendModesAtThreeParameters) {
  const int g = Sprite();
  for (int mode : {0, 1, 2, 3}) {
    for (int param : {0, 128, 255}) {
      Pattern();
      ASSERT_EQ(SetDrawingBlend(mode, param), 0);
      const uint32_t d = Screen(8, 7), s = 0x00640000u | 100 << 8 | 205;  // sprite pixel (5, 2)
      const std::vector<uint8_t> expected = RefBlit(g, 3, 5, 0);
      ASSERT_EQ(BlitGraph(3, 5, g, 0), 0);
      EXPECT_EQ(screen_->Snapshot(), expected) << "mode " << mode << " param " << param;
      const uint32_t got = Screen(8, 7) & 0xFFFFFF;
      auto channel = [](uint32_t v, int shift) { return static_cast<int>(v >> shift & 0xFF); };
      for (int shift : {0, 8, 16}) {
        const int dc = channel(d, shift), sc = channel(s, shift), gc = channel(got, shift);
        if (mode == 0) {
          EXPECT_EQ(gc, sc);
        }
        if (mode != 0 && param == 0) {
          EXPECT_EQ(gc, dc) << mode;
        }
        // The packed add and subtract are exact on blue (green and red keep seven bits).
        if (mode == 2 && param == 255 && shift == 0) {
          EXPECT_EQ(gc, std::min(255, dc + sc));
        }
        if (mode == 3 && param == 255 && shift == 0) {
          EXPECT_EQ(gc, std::max(0, dc - sc));
        }
      }
    }
  }
  EXPECT_TRUE(screen_->BorderIntact());
}

TEST_F(SoftRoadTest, BrightnessAndClipReachTheRenderer) {
  const int g = Sprite();
  Pattern();
  SetDrawingBrightness(128, 64, 255);
  std::vector<uint8_t> expected = RefBlit(g, 2, 2, 0);
  ASSERT_EQ(BlitGraph(2, 2, g, 0), 0);
  EXPECT_EQ(screen_->Snapshot(), expected);
  EXPECT_EQ(Screen(3, 2) & 0xFFFFFF, static_cast<uint32_t>(180 * 128 / 255) << 16 | 0 << 8 | 45);

  SetDrawingBrightness(255, 255, 255);
  Pattern();
  ASSERT_EQ(SetDrawingClip(4, 3, 7, 5), 0);
  const std::vector<uint8_t> before = screen_->Snapshot();
  expected = RefBlit(g, 2, 2, 0);
  ASSERT_EQ(BlitGraph(2, 2, g, 0), 0);
  EXPECT_EQ(screen_->Snapshot(), expected);
  EXPECT_NE(expected, before);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x < 4 || x >= 7 || y < 3 || y >= 5) {
        ASSERT_EQ(Screen(x, y), ReadPixel(ScreenMemImg, x, y));
      }
  EXPECT_EQ(Screen(3, 3), static_cast<uint32_t>((3 * 10) << 16 | (3 * 15) << 8 | (3 * 3 + 3 * 5)));
}

TEST_F(SoftRoadTest, PartDrawTouchesOnlyThePart) {
  const int g = Sprite();
  Pattern();
  const std::vector<uint8_t> before = screen_->Snapshot();
  ASSERT_EQ(BlitGraphPart(10, 4, 2, 1, 3, 2, g, 0, 0), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inPart = x >= 10 && x < 13 && y >= 4 && y < 6;
      if (inPart) {
        EXPECT_EQ(Screen(x, y), ReadPixel(Graph(g)->view, x - 8, y - 3)) << x << "," << y;
      }
    }
  EXPECT_EQ(Screen(9, 4), 0x005A3C00u | (9 * 3 + 4 * 5));
  EXPECT_EQ(Screen(13, 5), static_cast<uint32_t>(130 << 16 | 75 << 8 | (13 * 3 + 25)));
  EXPECT_EQ(DrawSettings.clip[2], kW);
}

TEST_F(SoftRoadTest, RectanglesFilledAndOutlined) {
  ASSERT_EQ(DrawRectangle(2, 3, 7, 6, 0x00ABCDEF, 1), 0);
  ASSERT_EQ(DrawRectangle(10, 4, 14, 8, 0x00123456, 0), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool filled = x >= 2 && x < 7 && y >= 3 && y < 6;
      const bool edge = x >= 10 && x <= 13 && y >= 4 && y <= 7 && (x == 10 || x == 13 || y == 4 || y == 7);
      ASSERT_EQ(Screen(x, y), filled ? 0x00ABCDEFu : edge ? 0x00123456u : 0u) << x << "," << y;
    }
  EXPECT_TRUE(screen_->BorderIntact());
}

uint64_t g_chosenFrame = 0;
bool IsChosenFrame(uint64_t number) { return number == g_chosenFrame; }

// With the test hooks: the draw calls and clears do nothing but on the chosen
// frame (the settings still change), and the filter set there is nearest.
TEST_F(SoftRoadTest, DrawsOnlyOnChosenFramesAndNearestThere) {
  Pattern();
  const std::vector<uint8_t> before = screen_->Snapshot();
  g_chosenFrame = DrawnFrameNumber() + 1;
  SetDrawnFrames(IsChosenFrame);
  SetNearestFrames(IsChosenFrame);
  ASSERT_EQ(DrawRectangle(2, 3, 7, 6, 0x00ABCDEF, 1), 0);
  ASSERT_EQ(BlitGraph(1, 1, Sprite(), 0), 0);
  ASSERT_EQ(ClearDrawingTarget(nullptr), 0);
  ASSERT_EQ(SetDrawingBlend(1, 128), 0);
  ASSERT_EQ(SetDrawingFilter(1), 0);
  EXPECT_EQ(screen_->Snapshot(), before);
  EXPECT_EQ(DrawSettings.blendMode, 1);
  EXPECT_EQ(GetDrawingFilter(), 1);
  ASSERT_EQ(SetDrawingBlend(0, 255), 0);

  CountFramePresent();
  ASSERT_EQ(DrawRectangle(2, 3, 7, 6, 0x00ABCDEF, 1), 0);
  EXPECT_EQ(Screen(2, 3), 0x00ABCDEFu);
  ASSERT_EQ(SetDrawingFilter(2), 0);
  EXPECT_EQ(GetDrawingFilter(), 0);

  CountFramePresent();
  ASSERT_EQ(SetDrawingFilter(1), 0);
  EXPECT_EQ(GetDrawingFilter(), 1);
  SetDrawnFrames(nullptr);
  SetNearestFrames(nullptr);
  ASSERT_EQ(DrawRectangle(10, 4, 14, 8, 0x00123456, 1), 0);
  EXPECT_EQ(Screen(10, 4), 0x00123456u);
  EXPECT_TRUE(screen_->BorderIntact());
}

TEST_F(SoftRoadTest, ClearWholeTargetOrRectangle) {
  Pattern();
  // Black in the screen's format (with its fixed bits).
  const uint32_t black = MatchColorValue(ScreenMemImg.body->colorFormat, 0, 0, 0, 0);
  const int part[4] = {2, 3, 5, 4};
  ASSERT_EQ(ClearDrawingTarget(part), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 2 && x < 5 && y == 3;
      if (inside) {
        ASSERT_EQ(Screen(x, y), black);
      }
      if (!inside && x > 0) {
        ASSERT_NE(Screen(x, y), black) << x << "," << y;
      }
    }
  const int negative[4] = {-1, 0, 10, 10};
  ASSERT_EQ(ClearDrawingTarget(negative), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Screen(x, y), black);
  EXPECT_TRUE(screen_->BorderIntact());

  // On a graph target only the graph is cleared.
  Pattern();
  const int g = Sprite();
  ASSERT_EQ(SetDrawingTarget(g), 0);
  ASSERT_EQ(ClearDrawingTarget(nullptr), 0);
  EXPECT_EQ(ReadPixel(Graph(g)->view, 5, 4), black);
  EXPECT_NE(Screen(5, 4), black);
}

TEST_F(SoftRoadTest, CopyTargetToGraph) {
  Pattern();
  const int g = MakeGraph(4, 3);
  ASSERT_EQ(CopyTargetToGraph(5, 6, 9, 9, g, 0), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadPixel(Graph(g)->view, x, y), Screen(5 + x, 6 + y)) << x << "," << y;
  EXPECT_EQ(CopyTargetToGraph(5, 6, 10, 9, g, 0), -1);        // not the graph's size
  EXPECT_EQ(CopyTargetToGraph(kW - 3, 0, kW + 1, 3, g, 0), -1);  // outside the target
  EXPECT_EQ(CopyTargetToGraph(-1, 0, 3, 3, g, 0), -1);
  EXPECT_EQ(CopyTargetToGraph(0, 0, 4, 3, 987654, 0), -1);

  // From a graph target into another graph.
  const int src = Sprite();
  ASSERT_EQ(SetDrawingTarget(src), 0);
  ASSERT_EQ(CopyTargetToGraph(1, 1, 5, 4, g, 0), 0);
  EXPECT_EQ(ReadPixel(Graph(g)->view, 3, 2), ReadPixel(Graph(src)->view, 4, 3));
}

// A draw into a graph target lands in the graph; drawn onto the screen it shows.
TEST_F(SoftRoadTest, DrawIntoAGraphTargetThenOntoTheScreen) {
  const int canvas = MakeGraph(8, 8);
  ASSERT_EQ(SetDrawingTarget(canvas), 0);
  ASSERT_EQ(DrawRectangle(-5, -5, 50, 50, 0x00FF00FF, 1), 0);  // clipped to the graph
  ASSERT_EQ(SetDrawingTarget(-2), 0);
  EXPECT_EQ(Screen(0, 0), 0u);
  ASSERT_EQ(BlitGraph(16, 8, canvas, 0), 0);
  EXPECT_EQ(Screen(16, 8), 0x00FF00FFu);
  EXPECT_EQ(Screen(23, 15), 0x00FF00FFu);
  EXPECT_EQ(Screen(15, 8), 0u);
  EXPECT_TRUE(screen_->BorderIntact());
}

// The quad's corners come top-left, top-right, bottom-right, bottom-left: each
// quarter of the graph lands in its own quarter of the quad.
TEST_F(SoftRoadTest, QuadCornerOrder) {
  const int g = MakeGraph(8, 8);
  Paint(g, [](int x, int y) { return x < 4 ? (y < 4 ? 0x00110000u : 0x00330000u) : (y < 4 ? 0x00220000u : 0x00440000u); });
  ASSERT_EQ(DrawGraphQuadF(4.9f, 2.5f, 12.0f, 2.0f, 12.0f, 10.0f, 4.0f, 10.0f, g, 0), 0);
  EXPECT_EQ(Screen(5, 3), 0x00110000u);
  EXPECT_EQ(Screen(10, 3), 0x00220000u);
  EXPECT_EQ(Screen(5, 8), 0x00330000u);
  EXPECT_EQ(Screen(10, 8), 0x00440000u);
  EXPECT_TRUE(screen_->BorderIntact());
}

// A rotated draw reaches the kernel with its centre whole, its angle and scale
// rounded to float, and its trans and turn flags in their places.
TEST_F(SoftRoadTest, RotatedDrawMatchesTheReferenceModel) {
  struct Case {
    int x, y;
    double scale, angle;
    int trans, turn;
  };
  const Case cases[] = {{11, 7, 1.0, 0.1, 1, 0}, {-1, 9, 2.5, -0.7, 0, 0}, {15, 4, 1.3, 2.2, 1, 1}};
  const int g = Sprite(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Pattern();
    std::vector<uint8_t> expected = screen_->Snapshot();
    ReferenceRotateBlit(expected, screen_->ViewOffset(), screen_->View(), &Graph(g)->view, c.x, c.y,
                        static_cast<float>(c.angle), static_cast<float>(c.scale), c.trans, c.turn, nullptr, Ref());
    ASSERT_EQ(BlitGraphRotated(c.x, c.y, c.scale, c.angle, g, c.trans, c.turn), 0);
    EXPECT_EQ(screen_->Snapshot(), expected);
    EXPECT_TRUE(screen_->BorderIntact());
  }
}

TEST_F(SoftRoadTest, VertexArraysDrawNothingInSoftware) {
  const int g = Sprite();
  Vertex2D v[3] = {};
  EXPECT_EQ(DrawVertexArray2D(v, 3, 4, g, 0), 0);
  EXPECT_EQ(DrawVertexArray2D(v, 3, 4, -5, 0), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Screen(x, y), 0u);
}

}  // namespace

namespace {

// A temporary cut graph drawn stretched and deleted again.
TEST_F(SoftRoadTest, PartStretchedDrawsACutOfTheGraph) {
  const int g = Sprite();
  const int handles = GetHandleKindManager(KindGraph)->count;
  ASSERT_EQ(DrawGraphPartStretchedF(4.0f, 4.0f, 10.9f, 8.0f, 2, 1, 3, 2, g, 0), 0);
  EXPECT_EQ(GetHandleKindManager(KindGraph)->count, handles);
  EXPECT_EQ(Screen(4, 4), ReadPixel(Graph(g)->view, 2, 1));
  EXPECT_EQ(Screen(9, 7), ReadPixel(Graph(g)->view, 4, 2));
  EXPECT_EQ(Screen(10, 7), 0u);
  EXPECT_EQ(DrawGraphPartStretchedF(0, 0, 4, 4, 6, 0, 2, 2, g, 0), -1);  // nothing to cut there
}

// A software graph is filled with the colour packed for the screen.
TEST_F(SoftRoadTest, FillGraph) {
  const int g = MakeGraph(5, 3);
  EXPECT_EQ(FillGraph(g, 300, 16, -4, 255, 0), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ReadPixel(Graph(g)->view, x, y), PackScreenColor(255, 16, 0));
  EXPECT_EQ(FillGraph(987654, 0, 0, 0, 0, 0), -1);
}

}  // namespace

namespace {

// The font code reads and changes the draw settings through its seams once they
// are connected.
TEST_F(SoftRoadTest, FontSeamsReachTheDrawSettings) {
  ConnectFontToDrawing();
  SetDrawingBlend(1, 77);
  SetDrawingBrightness(10, 20, 30);
  SetDrawingClip(1, 2, 20, 10);
  FontDrawSettings s{};
  FontDrawCallsInUse.getSettings(&s);
  EXPECT_EQ(s.blendMode, 1);
  EXPECT_EQ(s.blendParam, 77);
  EXPECT_EQ(s.bright[0], 10);
  EXPECT_EQ(s.bright[2], 30);
  EXPECT_EQ(s.area[1], 2);
  EXPECT_EQ(s.area[2], 20);
  const int area[4] = {3, 3, 4, 4};
  FontDrawCallsInUse.setDrawArea(area);
  EXPECT_EQ(MemImgDrawState.clipRect[0], 3);
  FontDrawCallsInUse.setDrawBright(255, 255, 255);
  EXPECT_EQ(MemImgDrawState.bright, 0xFFFFFFu);
  EXPECT_EQ(FontDrawCallsInUse.packScreenColor(255, 0, 0), PackScreenColor(255, 0, 0));
  SetDrawingBlend(0, 255);
  const int g = Sprite();
  FontDrawCallsInUse.setDrawArea(s.area);
  EXPECT_EQ(FontDrawCallsInUse.blitGraphPart(2, 2, 1, 1, 2, 2, g, 0, 0), 0);
  EXPECT_EQ(Screen(2, 2), ReadPixel(Graph(g)->view, 1, 1));
  EXPECT_EQ(Screen(4, 2), 0u);
  GraphCreateSettings c{};
  FontFrontEndCalls.graphCreateSettings(&c);
  GraphCreateSettings loadSide{};
  SnapshotGraphCreateSettings(&loadSide);
  EXPECT_EQ(c.alphaTest, loadSide.alphaTest);
  ResetFontFrontEnd();
}

}  // namespace
