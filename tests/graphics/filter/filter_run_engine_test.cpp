// Filters on graphs of a started engine in software mode: a graph loaded from a
// file and a graph cut from it share one image, and a filter on the cut graph
// changes only its rectangle of that image.
#include "d3d9/display.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/draw/graph.h"
#include "graphics/screen/screen_fixture.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen.h"
#include "zarvo.h"

namespace {

class FilterEngineTest : public ScreenFixture, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Screens, FilterEngineTest, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& i) { return "Bits" + std::to_string(i.param); });

// The graph's whole image as 0xAARRGGBB.
std::vector<uint32_t> Pixels(int graph) {
  BaseImage img{};
  std::vector<uint32_t> out;
  if (ReadGraphRectToImage(graph, &img, nullptr) != 0) return out;
  for (int y = 0; y < img.height; y++)
    for (int x = 0; x < img.width; x++) out.push_back(GetBaseImagePixelARGB(&img, x, y));
  ReleaseBaseImage(&img);
  return out;
}

TEST_P(FilterEngineTest, CutGraphFiltersOnlyItsRectangle) {
  const std::string file = Path("pic.png");
  ASSERT_TRUE(WritePngFile(file, 12, 10, 4, [](int x, int y) {
    return static_cast<uint32_t>(0x40 + y * 16) << 24 | static_cast<uint32_t>(x * 20) << 16 |
           static_cast<uint32_t>(y * 25) << 8 | static_cast<uint32_t>(255 - x * 20);
  }));
  ASSERT_EQ(SetScreenMode(64, 48, GetParam(), 60), 0);
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 0);
  const int whole = LoadGraphFromFile(file.c_str(), 0);
  ASSERT_NE(whole, -1);
  const int cut = CutGraph(3, 2, 5, 4, whole);
  ASSERT_NE(cut, -1);
  const std::vector<uint32_t> before = Pixels(whole);
  ASSERT_EQ(before.size(), 120u);

  ASSERT_EQ(ApplyGraphFilter(cut, 5), 0);
  const std::vector<uint32_t> once = Pixels(whole);
  ASSERT_EQ(once.size(), 120u);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 12; x++) {
      const uint32_t was = before[y * 12 + x], now = once[y * 12 + x];
      const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
      if (!inside) {
        EXPECT_EQ(now, was) << x << "," << y;
      } else {
        EXPECT_EQ(now >> 24, was >> 24) << x << "," << y;  // alpha kept
        EXPECT_NE(now & 0xFFFFFF, was & 0xFFFFFF) << x << "," << y;
      }
    }
  ASSERT_EQ(ApplyGraphFilter(cut, 5), 0);
  EXPECT_EQ(Pixels(whole), before);
}

// The shader path needs a device in use: software mode keeps the software
// path whatever the programmable-shader flag says.
TEST_P(FilterEngineTest, SoftwareModeIgnoresTheProgrammableShaderFlag) {
  ASSERT_EQ(SetScreenMode(64, 48, GetParam(), 60), 0);
  ASSERT_EQ(InitEngine(), 0);
  ASSERT_EQ(hardwareMode, 0);
  const std::string file = Path("small.png");
  ASSERT_TRUE(WritePngFile(file, 6, 5, 4, [](int x, int y) {
    return 0x80000000u | static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 50) << 8 | 0x21u;
  }));
  const int g = LoadGraphFromFile(file.c_str(), 0);
  ASSERT_NE(g, -1);
  const std::vector<uint32_t> before = Pixels(g);
  ProgrammableShadersOn = 1;
  const int result = ApplyGraphFilter(g, 5);
  ProgrammableShadersOn = 0;
  ASSERT_EQ(result, 0);
  const std::vector<uint32_t> after = Pixels(g);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); i++) EXPECT_NE(after[i] & 0xFFFFFF, before[i] & 0xFFFFFF) << i;
  ASSERT_EQ(ApplyGraphFilter(g, 5), 0);
  EXPECT_EQ(Pixels(g), before);
}

}  // namespace
