// The paths the game takes, end to end: a headless engine start, sheets
// written as PNG files and loaded, a scene of draws on the back screen, and
// the flip. The kept frame matches pixels worked out by hand and a pinned hash
// at 16 and 32 bits. Run with ZARVO_CAPTURE=1 to look at the frame.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"
#include "zarvo.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kMagenta = 0xFF00FF, kCyan = 0x00FFFF, kWhite = 0xFFFFFF;

struct Graphs {
  int key;    // 16 x 16: left half black (the transparent colour), right half yellow
  int glow;   // 16 x 16 cyan with alpha: 255 top-left, 0 bottom-left, 128 on the right
  int white;  // 16 x 16 white
  int split;  // 16 x 16: top half red, bottom half blue
};

uint32_t Colour(uint32_t rgb) {
  return PackScreenColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                         static_cast<int>(rgb & 0xFF));
}

void Box(int x1, int y1, int x2, int y2, uint32_t rgb) { DrawRectangle(x1, y1, x2, y2, Colour(rgb), 1); }

// Each row draws into its own 32 x 32 cell of the 160 x 120 screen and leaves
// the settings as the scene started.
struct SceneRow {
  const char* what;
  std::function<void(const Graphs&)> draw;
};

const std::vector<SceneRow>& Scene() {
  static const std::vector<SceneRow> rows = {
      {"colour key over blue", [](const Graphs& g) {
         Box(0, 0, 32, 32, kBlue);
         BlitGraph(8, 8, g.key, 1);
       }},
      {"no transparency over blue", [](const Graphs& g) {
         Box(32, 0, 64, 32, kBlue);
         BlitGraph(40, 8, g.key, 0);
       }},
      {"alpha channel over red", [](const Graphs& g) {
         Box(64, 0, 96, 32, kRed);
         BlitGraph(72, 8, g.glow, 1);
       }},
      {"blend mode 1 at 128 over black", [](const Graphs& g) {
         SetDrawingBlend(BLEND_ALPHA, 128);
         BlitGraph(104, 8, g.white, 0);
         SetDrawingBlend(BLEND_NONE, 0);
       }},
      {"blend mode 2 at 255 over red", [](const Graphs& g) {
         Box(128, 0, 160, 32, kRed);
         SetDrawingBlend(BLEND_ADD, 255);
         BlitGraph(136, 8, g.key, 0);
         SetDrawingBlend(BLEND_NONE, 0);
       }},
      {"blend mode 3 at 255 over white", [](const Graphs& g) {
         Box(0, 32, 32, 64, kWhite);
         SetDrawingBlend(BLEND_SUBTRACT, 255);
         BlitGraph(8, 40, g.key, 0);
         SetDrawingBlend(BLEND_NONE, 0);
       }},
      {"brightness (255, 128, 0)", [](const Graphs& g) {
         SetDrawingBrightness(255, 128, 0);
         BlitGraph(40, 40, g.white, 0);
         SetDrawingBrightness(255, 255, 255);
       }},
      {"clip", [](const Graphs& g) {
         SetDrawingClip(72, 40, 80, 48);
         BlitGraph(68, 36, g.white, 0);
         SetDrawingClip(0, 0, 160, 120);
       }},
      {"stretched twice", [](const Graphs& g) { BlitGraphStretched(96, 32, 128, 64, g.split, 0); }},
      {"rectangle outline and box", [](const Graphs&) {
         DrawRectangle(130, 34, 158, 62, Colour(kGreen), 0);
         Box(136, 40, 152, 56, kMagenta);
       }},
      {"rotated a quarter turn", [](const Graphs& g) { BlitGraphRotated(16, 80, 1.0, M_PI / 2, g.split, 0, 0); }},
      {"rotated, scaled and turned", [](const Graphs& g) { BlitGraphRotated(48, 80, 1.5, M_PI / 6, g.key, 1, 1); }},
  };
  return rows;
}

// Pixels worked out by hand, as the frame shows them (0xRRGGBB), at 32 and at
// 16 bits (5:6:5 fields widened by c x 255 / (2^bits - 1), truncated).
struct HandPixel {
  const char* what;
  int x, y;
  uint32_t at32, at16;
};

const HandPixel kHand[] = {
    {"key: transparent half shows the blue", 10, 10, kBlue, kBlue},
    {"key: yellow half", 20, 10, kYellow, kYellow},
    {"no transparency copies the black", 42, 10, kBlack, kBlack},
    {"no transparency: yellow", 52, 20, kYellow, kYellow},
    {"alpha 255 over red", 74, 10, kCyan, kCyan},
    {"alpha 0 keeps the red", 74, 20, kRed, kRed},
    {"outside the glow", 70, 10, kRed, kRed},
    // floor(c * 128 / 256): 127 of 255; 15 of 31 and 31 of 63, shown as 123 and 125.
    {"mode 1 at 128", 106, 10, 0x7F7F7F, 0x7B7D7B},
    // The 5:6:5 packed add drops bit 0 of red and green: red 31 + 0 gives 30
    // (shown 246), green 63 + 0 gives 62 (shown 250); red 30 + 30 saturates.
    {"mode 2: black adds nothing", 138, 10, kRed, 0xF60000},
    {"mode 2: yellow onto red saturates", 148, 20, kYellow, 0xFFFA00},
    // The 5:6:5 packed subtraction: green 63 less 0 gives 62 (250); red 31 less
    // the yellow's 31 without bit 0 leaves 1 (8).
    {"mode 3: black takes nothing", 10, 42, kWhite, 0xFFFAFF},
    {"mode 3: yellow from white", 20, 50, kBlue, 0x0800FF},
    // Product floor(c * b / 255): green 255 -> 128; 63 -> 31, shown 125.
    {"brightness", 44, 44, 0xFF8000, 0xFF7D00},
    {"inside the clip", 73, 41, kWhite, kWhite},
    {"left of the clip", 70, 41, kBlack, kBlack},
    {"below the clip", 75, 50, kBlack, kBlack},
    {"stretched: red top", 100, 36, kRed, kRed},
    {"stretched: blue bottom", 124, 60, kBlue, kBlue},
    {"outline corner", 130, 34, kGreen, kGreen},
    {"outline far corner (right and bottom exclusive)", 157, 61, kGreen, kGreen},
    {"inside the outline", 132, 36, kBlack, kBlack},
    {"box", 140, 44, kMagenta, kMagenta},
    // Clockwise on screen: the red top goes to the right.
    {"rotated: red on the right", 21, 76, kRed, kRed},
    {"rotated: blue on the left", 11, 84, kBlue, kBlue},
    {"untouched cell", 80, 100, kBlack, kBlack},
};


class SceneTest : public ScreenFixture {
 protected:
  Graphs LoadGraphs() {
    Graphs g{};
    const std::string sheet = Path("sheet.png"), glow = Path("glow.png");
    EXPECT_TRUE(WritePngFile(sheet, 48, 16, 3, [](int x, int y) -> uint32_t {
      if (x < 16) return x < 8 ? kBlack : kYellow;
      if (x < 32) return kWhite;
      return y < 8 ? kRed : kBlue;
    }));
    EXPECT_TRUE(WritePngFile(glow, 16, 16, 4, [](int x, int y) -> uint32_t {
      const uint32_t alpha = x >= 8 ? 128 : y < 8 ? 255 : 0;
      return alpha << 24 | kCyan;
    }));
    const int whole = LoadGraphFromFile(sheet.c_str(), 0);
    g.key = CutGraph(0, 0, 16, 16, whole);
    g.white = CutGraph(16, 0, 16, 16, whole);
    g.split = CutGraph(32, 0, 16, 16, whole);
    g.glow = LoadGraphFromFile(glow.c_str(), 0);
    return g;
  }

  // The scene at a depth; the kept frame.
  std::vector<uint32_t> Run(int depth) {
    EXPECT_EQ(SetScreenMode(160, 120, depth, 60), 0);
    EXPECT_EQ(InitEngine(), 0);
    const Graphs g = LoadGraphs();
    EXPECT_NE(g.key, -1);
    EXPECT_NE(g.glow, -1);
    EXPECT_EQ(SetDrawingTarget(DRAW_SCREEN_BACK), 0);
    EXPECT_EQ(ClearDrawingTarget(nullptr), 0);
    for (const SceneRow& row : Scene()) row.draw(g);
    EXPECT_EQ(PresentFrame(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.width, 160);
    EXPECT_EQ(f.height, 120);
    return f.pixels;
  }
};

TEST_F(SceneTest, KeptFrameAt32Bits) {
  const std::vector<uint32_t> frame = Run(32);
  ASSERT_EQ(frame.size(), 160u * 120u);
  for (const HandPixel& p : kHand) EXPECT_EQ(frame[p.y * 160 + p.x], p.at32) << p.what;
  EXPECT_EQ(FrameHash(frame), 10176192038462776201ull);
}

TEST_F(SceneTest, KeptFrameAt16Bits) {
  const std::vector<uint32_t> frame = Run(16);
  ASSERT_EQ(frame.size(), 160u * 120u);
  for (const HandPixel& p : kHand) EXPECT_EQ(frame[p.y * 160 + p.x], p.at16) << p.what;
  EXPECT_EQ(FrameHash(frame), 2738520677962952585ull);
}

}  // namespace
