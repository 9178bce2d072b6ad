// The filter runner on software-mode graphs at 32-bit and 5:6:5 screens:
// checks, clipping, the down-scale fit, the software path's reading and writing
// back, one pass per call, the draw state kept, and failures that leave the
// destination as it was.
#include <cstdarg>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory.h"
#include "graphics/draw/camera.h"
#include "graphics/draw/draw_fixture.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/filter/filter_run_hooks.h"
#include "graphics/filter/filter_test_image.h"

namespace {

using filtertest::Argb;
using filtertest::Img;

int RunFilter(int mode, int src, int blend, int dest, int ratio, int type, int x1, int y1, int x2, int y2, int bx, int by,
        int given, int dx, int dy, ...) {
  va_list args;
  va_start(args, dy);
  const int r = RunGraphFilterOrBlend(mode, src, blend, dest, ratio, type, x1, y1, x2, y2, bx, by, given, dx, dy, args);
  va_end(args);
  return r;
}

class FilterGraphTest : public DrawTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    StartSoftware(64, 48, GetParam());
    ResetFilterKernelCaches();
    SetFilterImageAllocFailure(0);
    SetFilterKernelAllocFailures(0);
  }
  void TearDown() override {
    SetFilterImageAllocFailure(0);
    SetFilterKernelAllocFailures(0);
    DrawTest::TearDown();
  }

  const MemImgBody* Body(int g) { return Graph(g)->view.body; }
  uint32_t Raw(int g, int x, int y) { return ReadPixel(Graph(g)->view, x, y); }
  // A raw pixel as 0xAARRGGBB: 5:6:5 channels widened by c x 255 / (2^bits - 1).
  uint32_t ToArgb(int g, uint32_t raw) {
    const MemImgBody* b = Body(g);
    if (b->format == MEMIMG_FORMAT_565) {
      const uint32_t r = (raw >> 11 & 31) * 255 / 31, gr = (raw >> 5 & 63) * 255 / 63, bl = (raw & 31) * 255 / 31;
      const uint32_t a = b->alphaFlag ? raw >> 16 & 255 : 255;
      return a << 24 | r << 16 | gr << 8 | bl;
    }
    return b->alphaFlag ? raw : 0xFF000000u | (raw & 0xFFFFFF);
  }
  // 0xAARRGGBB as the graph stores it (channels truncated).
  uint32_t FromArgb(int g, uint32_t argb) {
    const MemImgBody* b = Body(g);
    const uint32_t fixed = b->colorFormat->fixedBits;
    if (b->format == MEMIMG_FORMAT_565) {
      const uint32_t v = (argb >> 19 & 31) << 11 | (argb >> 10 & 63) << 5 | (argb >> 3 & 31);
      return b->alphaFlag ? (argb >> 24) << 16 | v | fixed : v;
    }
    return b->alphaFlag ? argb : fixed | (argb & 0xFFFFFF);
  }
  uint32_t Argb(int g, int x, int y) { return ToArgb(g, Raw(g, x, y)); }
  // Random colours, some pure black and white, alpha too where the graph has it.
  void Scramble(int g, unsigned seed) {
    std::mt19937 rng(seed);
    Paint(g, [&](int, int) {
      uint32_t argb = rng();
      if ((argb & 7) == 0) argb &= 0xFF000000u;
      if ((argb & 7) == 1) argb |= 0x00FFFFFFu;
      return FromArgb(g, argb);
    });
  }
  // The pixel bytes, row by row (no row padding).
  std::vector<uint8_t> Bytes(int g) {
    const MEMIMG& v = Graph(g)->view;
    const int row = v.width * PixelBytes(v.body);
    std::vector<uint8_t> out;
    for (int y = 0; y < v.height; y++) out.insert(out.end(), v.pixels + y * v.body->pitch, v.pixels + y * v.body->pitch + row);
    return out;
  }
  // The graph's pixels as a BGRA image (by the widening above).
  Img Picture(int g) {
    const MEMIMG& v = Graph(g)->view;
    Img im(v.width, v.height);
    for (int y = 0; y < v.height; y++)
      for (int x = 0; x < v.width; x++) im.Set(x, y, Argb(g, x, y));
    return im;
  }
  int Made(int w, int h, int alpha = 0) {
    const int g = MakeGraph(w, h, alpha);
    EXPECT_NE(g, -1);
    return g;
  }
};

INSTANTIATE_TEST_SUITE_P(Screens, FilterGraphTest, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& i) { return "Bits" + std::to_string(i.param); });

TEST_P(FilterGraphTest, GraphsTakeTheScreensFormat) {
  const int g = Made(4, 4), a = Made(4, 4, 1);
  const int want = GetParam() == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8;
  EXPECT_EQ(Body(g)->format, want);
  EXPECT_EQ(Body(a)->format, want);
  EXPECT_EQ(Body(a)->alphaFlag, 1);
}

TEST_P(FilterGraphTest, BadArgumentsAndLoadingGraphsFail) {
  const int g = Made(8, 8), other = Made(8, 8), blend = Made(8, 8);
  Scramble(g, 1);
  const std::vector<uint8_t> before = Bytes(g);
  EXPECT_EQ(ApplyGraphFilter(g, 10), -1);
  EXPECT_EQ(ApplyGraphFilter(g, -1), -1);
  EXPECT_EQ(ApplyGraphFilter(-1, GRAPH_FILTER_INVERT), -1);
  EXPECT_EQ(ApplyGraphFilter(kDrawScreenBack, GRAPH_FILTER_INVERT), -1);
  EXPECT_EQ(RunFilter(0, g, -1, g, 0, 5, 4, 0, 4, 8, 0, 0, 0, 0, 0), -1);  // empty source rectangle
  EXPECT_EQ(RunFilter(1, other, blend, g, 255, 17, 0, 0, 8, 8, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(RunFilter(1, other, -1, g, 255, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(RunFilter(2, other, blend, g, 255, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0), -1);
  // A graph still loading, as source, destination or blend graph.
  for (int loading : {g, other, blend}) {
    Graph(loading)->head.asyncLoadCount = 1;
    if (loading == g) {
      EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), -1);
    }
    EXPECT_EQ(RunFilter(1, other, blend, g, 255, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0), -1) << loading;
    Graph(loading)->head.asyncLoadCount = 0;
  }
  EXPECT_EQ(Bytes(g), before);
}

TEST_P(FilterGraphTest, NegativeSourceStartShiftsTheDestination) {
  const int src = Made(10, 6), dest = Made(16, 6);
  Scramble(src, 2);
  Scramble(dest, 3);
  const std::vector<uint8_t> was = Bytes(dest);
  std::vector<uint32_t> destBefore;
  for (int x = 0; x < 16; x++) destBefore.push_back(Raw(dest, x, 2));
  ASSERT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_INVERT, -5, 0, 10, 6, 0, 0, 0, 0, 0), 0);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 16; x++) {
      if (x >= 5 && x < 15) {
        EXPECT_EQ(Raw(dest, x, y), FromArgb(dest, Argb(src, x - 5, y) ^ 0x00FFFFFFu)) << x << "," << y;
      } else if (y == 2) {
        EXPECT_EQ(Raw(dest, x, y), destBefore[x]) << x;
      }
    }
  // A destination start outside the graph draws nothing.
  Scramble(dest, 3);
  for (int at : {16, 100}) EXPECT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_INVERT, 0, 0, 10, 6, 0, 0, 0, at, 0), 0);
  EXPECT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_INVERT, 0, 0, 10, 6, 0, 0, 0, 0, 6), 0);
  EXPECT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_INVERT, 0, 0, 10, 6, 0, 0, 0, -10, 0), 0);
  EXPECT_EQ(Bytes(dest), was);
}

TEST_P(FilterGraphTest, DownScaleFitsTheDestination) {
  // Blocks of 4 x 4 of one colour each: the mean is the colour.
  const int src = Made(40, 8), dest = Made(10, 10);
  std::vector<uint32_t> block(20);
  std::mt19937 rng(4);
  for (uint32_t& c : block) c = FromArgb(src, rng() | 0xFF000000u);
  Paint(src, [&](int x, int y) { return block[(y / 4) * 10 + x / 4]; });
  for (int factor : {4, 3}) {
    Scramble(dest, 5);
    const std::vector<uint8_t> was = Bytes(dest);
    const uint32_t untouched = Raw(dest, 1, 0), below = Raw(dest, 5, 2);
    // 40 / 4 + 2 exceeds 10: the source is cut to (10 - 2) x 4 = 32 columns.
    ASSERT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_DOWN_SCALE, 0, 0, 40, 8, 0, 0, 0, 2, 0, factor), 0);
    for (int by = 0; by < 2; by++)
      for (int bx = 0; bx < 8; bx++)
        EXPECT_EQ(Argb(dest, 2 + bx, by) & 0xFFFFFF, ToArgb(src, block[by * 10 + bx]) & 0xFFFFFF)
            << factor << ": " << bx << "," << by;
    EXPECT_EQ(Raw(dest, 1, 0), untouched);
    EXPECT_EQ(Raw(dest, 5, 2), below);
    (void)was;
  }
  // Under one output pixel: nothing drawn, 0.
  Scramble(dest, 6);
  const std::vector<uint8_t> was = Bytes(dest);
  EXPECT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_DOWN_SCALE, 0, 0, 3, 3, 0, 0, 0, 0, 0, 4), 0);
  EXPECT_EQ(Bytes(dest), was);
}

TEST_P(FilterGraphTest, InvertTwiceRestoresInPlaceAndThroughAnotherGraph) {
  for (int alpha : {0, 1}) {
    const int g = Made(9, 7, alpha), a = Made(9, 7, alpha), b = Made(9, 7, alpha);
    Scramble(g, 7 + alpha);
    const std::vector<uint8_t> original = Bytes(g);
    const uint32_t first = Argb(g, 3, 3);
    ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), 0);
    EXPECT_EQ(Raw(g, 3, 3), FromArgb(g, first ^ 0x00FFFFFFu)) << alpha;  // inverted, alpha kept
    ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), 0);
    EXPECT_EQ(Bytes(g), original) << alpha;
    ASSERT_EQ(RunFilter(0, g, -1, a, 0, GRAPH_FILTER_INVERT, 0, 0, 9, 7, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(RunFilter(0, a, -1, b, 0, GRAPH_FILTER_INVERT, 0, 0, 9, 7, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Bytes(b), original) << alpha;
    EXPECT_EQ(Bytes(g), original) << alpha;
  }
}

TEST_P(FilterGraphTest, OnePassForTwoPassFilters) {
  struct Case {
    const char* what;
    int type;
    int args[4];
    FilterParams params;
  };
  std::vector<Case> cases(2);
  cases[0] = {"Gauss", GRAPH_FILTER_GAUSS, {16, 300}, {}};
  DecodeGaussParams(16, 300, &cases[0].params);
  cases[1] = {"HSB adding a hue", GRAPH_FILTER_HSB, {0, 90, 40, -20}, {}};
  DecodeHsbParams(0, 90, 40, -20, &cases[1].params);
  for (const Case& c : cases) {
    const int g = Made(13, 11);
    Scramble(g, 9);
    const Img in = Picture(g);
    Img want(13, 11);
    Img src = in;
    ASSERT_EQ(RunFilterKernel(c.params, src.View(), want.View()), 0);
    // In place: the software path reads a copy, so neighbours are the originals.
    ASSERT_EQ(ApplyGraphFilter(g, c.type, c.args[0], c.args[1], c.args[2], c.args[3]), 0) << c.what;
    EXPECT_EQ(GetLastFilterRunPasses(), 1) << c.what;
    for (int y = 0; y < 11; y++)
      for (int x = 0; x < 13; x++)
        ASSERT_EQ(Raw(g, x, y), FromArgb(g, want.Get(x, y))) << c.what << " " << x << "," << y;
  }
}

// The draw settings block, the camera's two flags and the renderer's state.
struct DrawStateCopy {
  DrawSettingsRec settings;
  int useZBuffer, lightingOff;
  MemImgDrawStateRec soft;
  static DrawStateCopy Take() {
    DrawStateCopy c;
    std::memcpy(&c.settings, &DrawSettings, sizeof(DrawSettings));
    c.useZBuffer = CameraState.useZBuffer;
    c.lightingOff = CameraState.lightingOff;
    std::memcpy(&c.soft, &MemImgDrawState, sizeof(MemImgDrawState));
    return c;
  }
  bool operator==(const DrawStateCopy& o) const {
    return std::memcmp(&settings, &o.settings, sizeof(settings)) == 0 && useZBuffer == o.useZBuffer &&
           lightingOff == o.lightingOff && std::memcmp(&soft, &o.soft, sizeof(soft)) == 0;
  }
};

TEST_P(FilterGraphTest, CallersDrawSettingsStayAsTheyWere) {
  const int g = Made(8, 8), other = Made(8, 8);
  Scramble(g, 10);
  SetDrawingBlend(2, 77);
  SetDrawingFilter(0);
  SetAlphaTestMode(3, 40);
  SetUseZBuffer(1);
  SetUseLighting(1);
  SetDrawingClip(1, 2, 30, 20);
  const DrawStateCopy before = DrawStateCopy::Take();
  EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_GAUSS, 8, 100), 0);
  EXPECT_TRUE(DrawStateCopy::Take() == before);
  EXPECT_EQ(RunFilter(1, g, other, other, 128, GRAPH_BLEND_SCREEN, 0, 0, 8, 8, 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(DrawStateCopy::Take() == before);
  EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_BRIGHT_CLIP, 3, 100, 0), -1);  // a failing routine
  EXPECT_TRUE(DrawStateCopy::Take() == before);
  SetUseLighting(0);
  const DrawStateCopy unlit = DrawStateCopy::Take();
  EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), 0);
  EXPECT_TRUE(DrawStateCopy::Take() == unlit);
}

TEST_P(FilterGraphTest, FailingRoutinesLeaveTheDestination) {
  const int gradient = Made(4, 1);
  const int dead = Made(4, 1);
  DestroyGraph(dead, 0);
  struct Case {
    const char* what;
    int type;
    int args[3];
    int imageFailure, kernelFailure, gradientLoading;
  };
  const Case cases[] = {
      {"source image", GRAPH_FILTER_INVERT, {}, 1, 0, 0},
      {"destination image", GRAPH_FILTER_INVERT, {}, 2, 0, 0},
      {"bright clip's destination read", GRAPH_FILTER_BRIGHT_CLIP, {2, 128, 0}, 2, 0, 0},
      {"Gauss work image", GRAPH_FILTER_GAUSS, {16, 300}, 0, 1, 0},
      {"bright clip compare mode 3", GRAPH_FILTER_BRIGHT_CLIP, {3, 128, 0}, 0, 0, 0},
      {"gradient image", GRAPH_FILTER_GRADIENT_MAP, {gradient, 0}, 1, 0, 0},
      {"gradient graph deleted", GRAPH_FILTER_GRADIENT_MAP, {dead, 0}, 0, 0, 0},
      {"gradient graph loading", GRAPH_FILTER_GRADIENT_MAP, {gradient, 0}, 0, 0, 1},
  };
  for (int inPlace : {1, 0}) {
    for (const Case& c : cases) {
      const int g = Made(7, 5, 1), dest = Made(7, 5, 1);
      Scramble(g, 11);
      Scramble(dest, 12);
      const int target = inPlace ? g : dest;
      const std::vector<uint8_t> was = Bytes(target);
      const int blocks = TrackedBlockCount();
      SetFilterImageAllocFailure(c.imageFailure);
      SetFilterKernelAllocFailures(c.kernelFailure);
      Graph(gradient)->head.asyncLoadCount = c.gradientLoading;
      const int r = inPlace ? ApplyGraphFilter(g, c.type, c.args[0], c.args[1], c.args[2])
                            : RunFilter(0, g, -1, dest, 0, c.type, 0, 0, 7, 5, 0, 0, 0, 0, 0, c.args[0], c.args[1],
                                  c.args[2]);
      Graph(gradient)->head.asyncLoadCount = 0;
      EXPECT_EQ(r, -1) << c.what << " in place " << inPlace;
      EXPECT_EQ(Bytes(target), was) << c.what << " in place " << inPlace;
      EXPECT_EQ(TrackedBlockCount(), blocks) << c.what;
      SetFilterImageAllocFailure(0);
      SetFilterKernelAllocFailures(0);
      DestroyGraph(g, 0);
      DestroyGraph(dest, 0);
    }
  }
}

TEST_P(FilterGraphTest, BrightClipWithoutFillKeepsTheDestinationsPixels) {
  const int src = Made(4, 1), dest = Made(4, 1);
  const uint32_t colours[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF202020u, 0xFFE0E0E0u};
  Paint(src, [&](int x, int) { return FromArgb(src, colours[x]); });
  Paint(dest, [&](int x, int) { return FromArgb(dest, 0xFF00FF00u + x); });
  const uint32_t keep0 = Raw(dest, 0, 0), keep2 = Raw(dest, 2, 0);
  ASSERT_EQ(RunFilter(0, src, -1, dest, 0, GRAPH_FILTER_BRIGHT_CLIP, 0, 0, 4, 1, 0, 0, 0, 0, 0, 2, 128, 0), 0);
  EXPECT_EQ(Raw(dest, 0, 0), keep0);  // dark: clipped, not written
  EXPECT_EQ(Raw(dest, 2, 0), keep2);
  EXPECT_EQ(Raw(dest, 1, 0), Raw(src, 1, 0));
  EXPECT_EQ(Raw(dest, 3, 0), Raw(src, 3, 0));
}

TEST_P(FilterGraphTest, GradientMapReadsItsGraph) {
  const int g = Made(5, 3), gradient = Made(1, 2);
  Scramble(g, 13);
  const uint32_t colour = FromArgb(gradient, 0xFF3060C0u);
  Paint(gradient, [&](int, int y) { return y == 0 ? colour : FromArgb(gradient, 0xFFFFFFFFu); });
  ASSERT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_GRADIENT_MAP, gradient, 0), 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(Argb(g, x, y), ToArgb(gradient, colour)) << x << "," << y;
}

TEST_P(FilterGraphTest, BlendTypesThroughTheRunner) {
  const int src = Made(6, 4, 1), blend = Made(6, 4, 1), dest = Made(8, 6, 1), small = Made(3, 3, 1);
  Scramble(src, 14);
  Scramble(blend, 15);
  struct Case {
    const char* what;
    int type, ratio;
    int sel[4];
    int fromBlend;
  };
  const Case cases[] = {
      {"normal at ratio 0 is the source", GRAPH_BLEND_NORMAL, 0, {}, 0},
      {"a ratio below 0 counts as 0", GRAPH_BLEND_NORMAL, -300, {}, 0},
      {"selectors 0, 1, 2, 3 give the source", GRAPH_BLEND_RGBA_SELECT_MIX, 255, {0, 1, 2, 3}, 0},
      {"selectors 4, 5, 6, 7 give the blend graph", GRAPH_BLEND_RGBA_SELECT_MIX, 0, {4, 5, 6, 7}, 1},
  };
  for (const Case& c : cases) {
    Scramble(dest, 16);
    const uint32_t outside = Raw(dest, 0, 0);
    ASSERT_EQ(RunFilter(1, src, blend, dest, c.ratio, c.type, 0, 0, 6, 4, 0, 0, 0, 2, 1, c.sel[0], c.sel[1], c.sel[2],
                  c.sel[3]),
              0)
        << c.what;
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 6; x++)
        EXPECT_EQ(Raw(dest, x + 2, y + 1), Raw(c.fromBlend ? blend : src, x, y)) << c.what << " " << x << "," << y;
    EXPECT_EQ(Raw(dest, 0, 0), outside) << c.what;
  }
  // A blend graph smaller than the rectangle cannot be read there.
  const std::vector<uint8_t> was = Bytes(dest);
  EXPECT_EQ(RunFilter(1, src, small, dest, 255, GRAPH_BLEND_NORMAL, 0, 0, 6, 4, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(Bytes(dest), was);
}

// ---------------------------------------------------------------------------
// Reading a graph rectangle

class FilterReadTest : public DrawTest {};

TEST_F(FilterReadTest, EveryMemoryImageLayoutReadsAsArgb) {
  struct Case {
    const char* what;
    int depth, alpha, palette;
    uint32_t raw;       // pixel (1, 0)
    uint32_t entry;     // palette entry of index raw
    uint32_t want;      // 0xAARRGGBB
  };
  const Case cases[] = {
      {"5:6:5 white", 16, 0, 0, 0xFFFF, 0, 0xFFFFFFFFu},
      {"5:6:5 widened", 16, 0, 0, 16u << 11 | 32u << 5 | 1u, 0, 0xFF838108u},
      {"5:6:5 alpha cell", 16, 1, 0, 0xAB0000u | 0xF800u, 0, 0xABFF0000u},
      {"XRGB", 32, 0, 0, 0x00123456u, 0, 0xFF123456u},
      {"ARGB", 32, 1, 0, 0x80123456u, 0, 0x80123456u},
      {"5:6:5 palette", 16, 0, 1, 7, 16u << 11 | 32u << 5 | 1u, 0xFF838108u},
      {"XRGB palette", 32, 0, 1, 9, 0x00A1B2C3u, 0xFFA1B2C3u},
  };
  for (const Case& c : cases) {
    StartSoftware(16, 16, c.depth);
    const int g = AddGraphHandle();
    ASSERT_EQ(SetUpGraph(&settings_, g, 3, 2, 0, c.alpha, c.palette, 0, -1, 0), 0) << c.what;
    MEMIMG& v = Graph(g)->view;
    ASSERT_EQ(v.body->paletteFlag, c.palette) << c.what;
    if (c.palette) SetPaletteEntry(v, static_cast<int>(c.raw), c.entry);
    WritePixel(v, 1, 0, c.raw);
    BaseImage out{};
    const int rect[4] = {1, 0, 3, 2};
    ASSERT_EQ(ReadGraphRectToImage(g, &out, rect), 0) << c.what;
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(GetBaseImagePixelARGB(&out, 0, 0), c.want) << c.what;
    ReleaseBaseImage(&out);
    DestroyGraph(g, 0);
    FreeMemImg(&ScreenMemImg);
  }
}

TEST_F(FilterReadTest, RectanglesOutsideTheGraphAreRefused) {
  StartSoftware(16, 16, 32);
  const int g = AddGraphHandle();
  ASSERT_EQ(SetUpGraph(&settings_, g, 4, 3, 0, 0, 0, 0, -1, 0), 0);
  const int bad[][4] = {{-1, 0, 2, 2}, {0, 0, 5, 3}, {0, 0, 4, 4}, {2, 0, 2, 3}, {0, 2, 4, 1}};
  const int blocks = TrackedBlockCount();
  for (const auto& r : bad) {
    BaseImage out{};
    EXPECT_EQ(ReadGraphRectToImage(g, &out, r), -1) << r[0] << "," << r[1] << "-" << r[2] << "," << r[3];
    EXPECT_EQ(out.pixels, nullptr);
  }
  EXPECT_EQ(TrackedBlockCount(), blocks);
  BaseImage whole{};
  ASSERT_EQ(ReadGraphRectToImage(g, &whole, nullptr), 0);
  EXPECT_EQ(whole.width, 4);
  EXPECT_EQ(whole.height, 3);
  ReleaseBaseImage(&whole);
  BaseImage none{};
  EXPECT_EQ(ReadGraphRectToImage(-1, &none, nullptr), -1);
}

// ---------------------------------------------------------------------------
// Hardware graphs: read back piece by piece through the device

// Hands out, for a locked rectangle, an image whose pixel (i, j) is
// (piece x 40, left + i, top + j) as red, green and blue.
class PieceLockDevice : public RecordingDisplayDevice {
 public:
  int failLock = 0;
  int shortLock = 0;
  BaseImage image{};
  int LockDrawScreenImage(const RECT* rect, BaseImage* out, int target, int readOnly, int piece) override {
    RecordingDisplayDevice::LockDrawScreenImage(rect, out, target, readOnly, piece);
    if (failLock) return -1;
    const int w = rect->right - rect->left - shortLock, h = rect->bottom - rect->top;
    if (CreateBaseImageARGB8(w, h, &image) != 0) return -1;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) SetBaseImagePixel(&image, i, j, piece * 40, rect->left + i, rect->top + j, 255);
    *out = image;
    return 0;
  }
  int UnlockDrawScreenImage() override {
    ReleaseBaseImage(&image);
    return RecordingDisplayDevice::UnlockDrawScreenImage();
  }
};

TEST_F(FilterReadTest, HardwareGraphsAreReadPieceByPiece) {
  PieceLockDevice device;
  device.shadersOn = 0;
  settings_.maxPieceSize = 8;
  StartDevice(&device, 640, 480, 32);
  const int g = MakeGraph(20, 12, 1);
  ASSERT_NE(g, -1);
  const GraphRecord* rec = Graph(g);
  ASSERT_GT(rec->pieceCount, 1);
  const int rect[4] = {3, 2, 19, 11};
  BaseImage out{};
  ASSERT_EQ(ReadGraphRectToImage(g, &out, rect), 0);
  ASSERT_EQ(out.width, 16);
  ASSERT_EQ(out.height, 9);
  for (int y = rect[1]; y < rect[3]; y++)
    for (int x = rect[0]; x < rect[2]; x++) {
      // The piece that shows graph pixel (x, y), and where in its texture.
      const GraphDrawInfo* at = nullptr;
      for (int i = 0; i < rec->pieceCount; i++) {
        const GraphDrawInfo& d = rec->drawInfo[i];
        if (x >= d.dstX && x < d.dstX + d.w && y >= d.dstY && y < d.dstY + d.h) at = &d;
      }
      ASSERT_NE(at, nullptr);
      const uint32_t piece = static_cast<uint32_t>(at->piece - rec->orig->pieces);
      const uint32_t want = 0xFF000000u | piece * 40 << 16 | static_cast<uint32_t>(at->texX + x - at->dstX) << 8 |
                            static_cast<uint32_t>(at->texY + y - at->dstY);
      EXPECT_EQ(GetBaseImagePixelARGB(&out, x - rect[0], y - rect[1]), want) << x << "," << y;
    }
  ReleaseBaseImage(&out);
  EXPECT_EQ(device.Find("LockDrawScreenImage").size(), device.Find("UnlockDrawScreenImage").size());

  // A failed lock, or one that gives less than asked, fails the read.
  for (int fail : {0, 1}) {
    device.failLock = fail;
    device.shortLock = 1 - fail;
    const int blocks = TrackedBlockCount();
    EXPECT_EQ(ReadGraphRectToImage(g, &out, rect), -1) << fail;
    EXPECT_EQ(out.pixels, nullptr);
    EXPECT_EQ(TrackedBlockCount(), blocks);
  }
}

TEST_F(FilterReadTest, ShaderPathIsNotBuiltAndFailsLikeAnUnloadableShader) {
  RecordingDisplayDevice device;
  device.shadersOn = 1;
  StartDevice(&device, 640, 480, 32);
  ASSERT_EQ(ProgrammableShadersOn, 1);
  const int g = MakeGraph(8, 8, 1);
  ASSERT_NE(g, -1);
  EXPECT_EQ(LoadFilterShader("Invert.pso", 0), -1);
  device.Clear();
  EXPECT_EQ(ApplyGraphFilter(g, GRAPH_FILTER_INVERT), -1);
  EXPECT_NE(LogText().find("フィルター用シェーダーの作成に失敗しました Invert.pso"), std::string::npos);
  EXPECT_TRUE(device.Find("LockDrawScreenImage").empty());  // nothing read back
}

}  // namespace
