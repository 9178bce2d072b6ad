// Writes filter-run-sheet.png into the build folder: every filter and blend type
// run through the runner on software-mode graphs, for a person to look at. Each
// cell is drawn over a checkerboard so that alpha shows. Row 1: 32-bit graphs,
// row 2: 5:6:5 graphs (with alpha cells), each: the picture, mono, Gauss,
// down-scale x2, bright clip (less, red fill), HSB adding 120 degrees, invert,
// level, two colour, gradient map, premultiplied alpha. Rows 3 and 4: blend
// types 0..16 on 32-bit graphs at ratio 255 (type 1 with selectors 2, 1, 0, 7),
// the blend picture last.
// The same sheet made on the GL device's shader path, filter-run-sheet-gl.png,
// is opt-in: --gtest_also_run_disabled_tests --gtest_filter='*SheetGL*'.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <functional>

#include "d3d9/d3d9_layer.h"
#include "graphics/draw/draw_fixture.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/image/imageload_support.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/d3d9/gl_support.h"
#include "zarvo.h"

namespace {

constexpr int kCell = 64, kGap = 4, kColumns = 11, kRows = 4;

int RunBlend(int src, int blend, int dest, int type, ...) {
  va_list args;
  va_start(args, type);
  const int r = RunGraphFilterOrBlend(1, src, blend, dest, 255, type, 0, 0, kCell, kCell, 0, 0, 0, 0, 0, args);
  va_end(args);
  return r;
}

// The sheet, on graphs that makeGraph(w, h) gives (alpha graphs of the mode).
struct SheetMaker {
  std::function<int(int, int)> makeGraph;
  int w = kColumns * (kCell + kGap) + kGap, h = kRows * (kCell + kGap) + kGap;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 40);

  // A new alpha graph holding f(x, y) = 0xAARRGGBB.
  template <typename F>
  int Load(int gw, int gh, F f) {
    const int g = makeGraph(gw, gh);
    EXPECT_NE(g, -1);
    BaseImage img{};
    EXPECT_EQ(CreateBaseImageARGB8(gw, gh, &img), 0);
    for (int y = 0; y < gh; y++)
      for (int x = 0; x < gw; x++) {
        const uint32_t c = f(x, y);
        SetBaseImagePixel(&img, x, y, c >> 16 & 255, c >> 8 & 255, c & 255, c >> 24);
      }
    const int rect[4] = {0, 0, gw, gh};
    EXPECT_EQ(TransferImageToGraphCore(g, rect, 0, 0, &img, nullptr, 0, 0, 0), 0);
    ReleaseBaseImage(&img);
    return g;
  }
  int Picture() {
    return Load(kCell, kCell, [](int x, int y) {
      const double hue = 6.0 * x / kCell, l = 1.0 - static_cast<double>(y) / kCell, f = hue - std::floor(hue);
      const double rgb6[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
      const double* c = rgb6[static_cast<int>(hue) % 6];
      int v[3];
      for (int i = 0; i < 3; i++) v[i] = static_cast<int>(255 * (l < 0.5 ? c[i] * 2 * l : c[i] + (1 - c[i]) * (2 * l - 1)));
      const int dx = x - kCell / 3, dy = y - kCell / 3;
      if (dx * dx + dy * dy < 50) v[0] = v[1] = v[2] = 255;
      const uint32_t a = y < kCell * 3 / 4 ? 255u : static_cast<uint32_t>(255 - x * 255 / kCell);
      return a << 24 | static_cast<uint32_t>(v[0]) << 16 | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]);
    });
  }
  int BlendPicture() {
    return Load(kCell, kCell, [](int x, int y) {
      const uint32_t a = static_cast<uint32_t>(64 + x * 191 / kCell) << 24;
      return ((x + y) / 8) & 1 ? a | 0xFAE628u : a | 0x1E3CC8u;
    });
  }
  // The graph's w x h top-left over a checkerboard at cell (col, row).
  void Put(int col, int row, int g, int gw, int gh) {
    BaseImage img{};
    const int rect[4] = {0, 0, gw, gh};
    ASSERT_EQ(ReadGraphRectToImage(g, &img, rect), 0);
    const int x0 = kGap + col * (kCell + kGap) + (kCell - gw) / 2, y0 = kGap + row * (kCell + kGap) + (kCell - gh) / 2;
    for (int y = 0; y < gh; y++)
      for (int x = 0; x < gw; x++) {
        const uint8_t* p = img.pixels + y * img.pitch + x * 4;
        const int back = ((x / 8 + y / 8) & 1) ? 200 : 120;
        uint8_t* o = &rgb[(static_cast<size_t>(y0 + y) * w + x0 + x) * 3];
        for (int c = 0; c < 3; c++) o[c] = static_cast<uint8_t>((p[2 - c] * p[3] + back * (255 - p[3])) / 255);
      }
    ReleaseBaseImage(&img);
  }
  void FilterRow(int row) {
    const int gradient = Load(64, 1, [](int x, int) { return 0xFF0000FFu | static_cast<uint32_t>(x * 4) << 16; });
    const int red = static_cast<int>(PackScreenColor(255, 0, 0)), dark = static_cast<int>(PackScreenColor(20, 20, 90)),
              light = static_cast<int>(PackScreenColor(250, 240, 200));
    int col = 0;
    const int original = Picture();
    Put(col++, row, original, kCell, kCell);
    auto cell = [&](int type, auto... args) {
      const int g = Picture();
      ASSERT_EQ(ApplyGraphFilter(g, type, args...), 0) << type;
      const int side = type == GRAPH_FILTER_DOWN_SCALE ? kCell / 2 : kCell;
      Put(col++, row, g, side, side);
    };
    cell(GRAPH_FILTER_MONO, -60, 90);
    cell(GRAPH_FILTER_GAUSS, 16, 400);
    cell(GRAPH_FILTER_DOWN_SCALE, 2);
    cell(GRAPH_FILTER_BRIGHT_CLIP, 2, 128, 1, red, 255);
    cell(GRAPH_FILTER_HSB, 0, 120, 0, 0);
    cell(GRAPH_FILTER_INVERT);
    cell(GRAPH_FILTER_LEVEL, 40, 200, 200, 20, 235);
    cell(GRAPH_FILTER_TWO_COLOR, 100, dark, 255, light, 255);
    cell(GRAPH_FILTER_GRADIENT_MAP, gradient, 0);
    cell(GRAPH_FILTER_PREMUL_ALPHA);
  }
  void BlendRows() {
    const int blend = BlendPicture();
    for (int type = 0; type < GRAPH_BLEND_NUM; type++) {
      const int src = Picture(), dest = makeGraph(kCell, kCell);
      ASSERT_EQ(RunBlend(src, blend, dest, type, 2, 1, 0, 7), 0) << type;
      Put(type % kColumns, 2 + type / kColumns, dest, kCell, kCell);
    }
    Put(kColumns - 1, 3, blend, kCell, kCell);
  }
  void Write(const char* name) {
    imgtest::PngFile png;
    png.width = w;
    png.height = h;
    png.colorType = 2;
    for (int y = 0; y < h; y++)
      png.rows.emplace_back(rgb.begin() + static_cast<size_t>(y) * w * 3,
                            rgb.begin() + static_cast<size_t>(y + 1) * w * 3);
    const imgtest::Bytes bytes = imgtest::WritePng(png);
    ASSERT_GT(bytes.size(), 8u);
    const std::string path = std::string(ZARVO_BINARY_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
};

class FilterRunSheetTest : public DrawTest {};

TEST_F(FilterRunSheetTest, WritesEveryFilterAndBlendTypeRunOnGraphsToAPng) {
  SheetMaker sheet{[this](int gw, int gh) { return MakeGraph(gw, gh, 1); }};
  StartSoftware(640, 480, 32);
  sheet.FilterRow(0);
  sheet.BlendRows();
  FreeMemImg(&ScreenMemImg);
  StartSoftware(640, 480, 16);
  sheet.FilterRow(1);
  sheet.Write("filter-run-sheet.png");
}

// The sheet on the GL device with shader model 2.0: draw-target graphs, every
// pass a shader. Row 2 comes from a 16-bit screen.
class FilterRunSheetGLTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ZARVO_NEED_GL();
    setenv("ZARVO_D3D", "gl", 1);
    setenv("ZARVO_GL_SHADERS", "2", 1);
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    unsetenv("ZARVO_GL_SHADERS");
    setenv("ZARVO_D3D", "none", 1);
  }
  static void Start(int depth) {
    ASSERT_EQ(SetScreenMode(640, 480, depth, 60), 0);
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(hardwareMode, 1);
    ASSERT_EQ(ProgrammableShadersOn, 1);
  }
  static int DrawTarget(int gw, int gh) {
    GraphCreateSettings s{};
    SnapshotGraphCreateSettings(&s);
    s.drawTarget = 1;
    s.drawTargetAlpha = 1;
    return CreateBlankGraph(&s, gw, gh, 0, 0, 0);
  }
};

TEST_F(FilterRunSheetGLTest, DISABLED_WritesTheSheetOnTheShaderPath) {
  SheetMaker sheet{DrawTarget};
  Start(32);
  sheet.FilterRow(0);
  sheet.BlendRows();
  EndEngine();
  Start(16);
  sheet.FilterRow(1);
  sheet.Write("filter-run-sheet-gl.png");
}

}  // namespace
