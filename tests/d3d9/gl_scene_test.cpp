// One scene of the game's draw calls, drawn by the engine started on the GL
// device and again started in software mode, compared cell by cell: exact
// where both follow one integer rule, within a channel step or two where GL
// rounds what software truncates, and within one pixel for free angles.
// Software's rotated blit puts right-angle and mirrored turns one pixel off
// the device's; those rows name the step.
// Run with ZARVO_GL_SCENE_PNG=<file> to write both frames side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "d3d9/d3d9_layer.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/mask.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/gl_support.h"
#include "zarvo.h"

namespace gl_scene_test {

constexpr int kW = 256, kH = 128, kCell = 32;

// Opaque texel (x, y) of the 16 x 16 sprites: every texel differs, none is black.
uint32_t Texel(int x, int y) {
  return static_cast<uint32_t>(16 * x + 8) << 16 | static_cast<uint32_t>(16 * y + 8) << 8 |
         static_cast<uint32_t>(255 - 8 * (x + y));
}

// The texel an opaque sprite pixel shows; false for any other colour.
bool TexelOf(uint32_t c, int* x, int* y) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF);
  if (r % 16 != 8 || g % 16 != 8) return false;
  *x = r / 16, *y = g / 16;
  return (c & 0xFFFFFFu) == Texel(*x, *y);
}

// Both pixels show texels at most one texel apart.
bool NeighbourTexels(uint32_t a, uint32_t b) {
  int ax, ay, bx, by;
  return TexelOf(a, &ax, &ay) && TexelOf(b, &bx, &by) && std::abs(ax - bx) <= 1 && std::abs(ay - by) <= 1;
}

struct Graphs {
  int sprite;  // the texels, opaque
  int key;     // the texels with black (the transparent colour) 4 x 4 checks
  int alpha;   // the texels with alpha x + 16 y (0 .. 255)
};

uint32_t Colour(uint32_t rgb) {
  return PackScreenColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                         static_cast<int>(rgb & 0xFF));
}

// A cell's backdrop: two colours, so that blends have two destinations.
void Backdrop(int x, int y) {
  DrawRectangle(x, y, x + kCell / 2, y + kCell, Colour(0x5A9FC8), 1);
  DrawRectangle(x + kCell / 2, y, x + kCell, y + kCell, Colour(0xD2643C), 1);
}

// How far the two renderers may part, per colour channel, and why.
enum class Rule {
  Exact,    // one integer rule on both sides
  Round1,   // GL rounds one blend or modulation that software truncates
  Lerp2,    // software's truncated lerp or 1/256 product against GL's rounded 1/255 products
  Packed3,  // software's packed add and subtract also drop bit 0 of red and green
  Bright2,  // brightness and a blend parameter: two truncations against one rounding
  Near1,    // a free angle: some software pixel within one pixel, within 1, or the
            // neighbouring texel at the same pixel (software samples a pixel's
            // corner, GL its centre: the samples part by less than a texel)
  Mapped1,  // a free quad: software maps it as two affine triangles, the device as
            // a bilinear grid, so the texel may also move by one next to the pixel
  TextMean,  // edged text: the texture cache's edge is a 3 x 3 ring of summed
             // coverage, the memory cache's a plus of the largest; compared by the
             // cell's mean channel difference (kTextMeanBound)
};

constexpr double kTextMeanBound = 9.0;  // measured 7.3 on llvmpipe

int Tolerance(Rule r) {
  switch (r) {
    case Rule::Exact: return 0;
    case Rule::Round1: case Rule::Near1: case Rule::Mapped1: return 1;
    case Rule::Lerp2: case Rule::Bright2: return 2;
    case Rule::Packed3: return 3;
    case Rule::TextMean: return 0;
  }
  return 0;
}

// Software's rotated blit maps pixel corners where the device samples pixel
// centres: a quarter, half or three-quarter turn, or a mirrored turned draw,
// lands one pixel right or down of the device's. The row names the step; those
// rows draw on one backdrop colour, so that only the sprite moves.
struct Step {
  int dx = 0, dy = 0;
};

struct SceneRow {
  const char* what;
  Rule rule;
  std::function<void(const Graphs&, int x, int y)> draw;  // into the cell at (x, y)
  Step soft{};                                            // where software's picture lies
};

// The sprite `which` at (8, 8) in its cell under a blend mode, parameter and brightness.
std::function<void(const Graphs&, int, int)> Sprite(int Graphs::*which, int trans, int mode = 0, int param = 0,
                                                     uint32_t bright = 0xFFFFFF) {
  return [=](const Graphs& g, int x, int y) {
    SetDrawingBrightness(static_cast<int>(bright >> 16), static_cast<int>(bright >> 8 & 0xFF),
                         static_cast<int>(bright & 0xFF));
    SetDrawingBlend(mode, param);
    BlitGraph(x + 8, y + 8, g.*which, trans);
  };
}

const std::vector<SceneRow>& Scene() {
  static const std::vector<SceneRow> rows = {
      // Cell 0 sits at the screen's left edge: pixel 0 shows texel 8.
      {"plain draw at (-8, 0)", Rule::Exact, [](const Graphs& g, int, int y) { BlitGraph(-8, y + 8, g.sprite, 0); }},
      {"sprite, opaque", Rule::Exact, Sprite(&Graphs::sprite, 0)},
      {"sprite, colour key", Rule::Exact, Sprite(&Graphs::key, 1)},
      {"sprite, colour key off", Rule::Exact, Sprite(&Graphs::key, 0)},
      {"sprite, alpha channel", Rule::Lerp2, Sprite(&Graphs::alpha, 1)},
      {"blend alpha 128", Rule::Round1, Sprite(&Graphs::sprite, 0, BLEND_ALPHA, 128)},
      {"blend alpha 160 with the alpha channel", Rule::Lerp2, Sprite(&Graphs::alpha, 1, BLEND_ALPHA, 160)},
      {"blend add 200", Rule::Lerp2, Sprite(&Graphs::sprite, 0, BLEND_ADD, 200)},
      {"blend add 255, colour key", Rule::Exact, Sprite(&Graphs::key, 1, BLEND_ADD, 255)},
      {"blend subtract 200", Rule::Packed3, Sprite(&Graphs::sprite, 0, BLEND_SUBTRACT, 200)},
      {"blend multiply", Rule::Lerp2, Sprite(&Graphs::sprite, 0, 4, 255)},
      {"blend inverted 180", Rule::Lerp2, Sprite(&Graphs::sprite, 0, 10, 180)},
      {"blend multiply then alpha 180", Rule::Lerp2, Sprite(&Graphs::sprite, 0, 11, 180)},
      {"brightness (255, 128, 64)", Rule::Round1, Sprite(&Graphs::sprite, 0, BLEND_NONE, 0, 0xFF8040)},
      {"brightness (200, 120, 60) with blend alpha 160", Rule::Bright2,
       Sprite(&Graphs::sprite, 0, BLEND_ALPHA, 160, 0xC8783C)},
      {"boxes: filled and outlined", Rule::Exact,
       [](const Graphs&, int x, int y) {
         DrawRectangle(x + 2, y + 3, x + 29, y + 27, Colour(0x30F050), 0);
         DrawRectangle(x + 6, y + 8, x + 20, y + 20, Colour(0xF0E020), 1);
         DrawRectangle(x + 10, y + 10, x + 11, y + 30, Colour(0xFFFFFF), 1);
       }},
      {"boxes: blended 100", Rule::Round1,
       [](const Graphs&, int x, int y) {
         SetDrawingBlend(BLEND_ALPHA, 100);
         DrawRectangle(x + 4, y + 4, x + 28, y + 28, Colour(0x20F0A0), 1);
         SetDrawingBlend(BLEND_ADD, 120);
         DrawRectangle(x + 8, y + 2, x + 24, y + 30, Colour(0x804020), 0);
       }},
      {"cleared after a draw, then an alpha sprite on the black", Rule::Lerp2,
       [](const Graphs& g, int x, int y) {
         BlitGraph(x + 8, y + 8, g.sprite, 0);
         const int r[4] = {x + 2, y + 4, x + 20, y + 28};
         ClearDrawingTarget(r);
         BlitGraph(x + 12, y + 12, g.alpha, 1);
       }},
      {"clipped", Rule::Exact,
       [](const Graphs& g, int x, int y) {
         SetDrawingClip(x + 11, y + 5, x + 21, y + 19);
         BlitGraph(x + 8, y + 8, g.sprite, 0);
       }},
      {"stretched twice, mirrored", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphStretched(x + 32, y, x, y + 32, g.sprite, 0); }},
      {"stretched twice, upright", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphStretched(x, y, x + 32, y + 32, g.key, 1); }},
      {"turned over", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, 0.0, g.key, 1, 1); }, {1, 0}},
      {"turn 0", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, 0.0, g.sprite, 0, 0); }},
      {"turn 90", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, M_PI / 2, g.sprite, 0, 0); }, {1, 0}},
      {"turn 180", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, M_PI, g.sprite, 0, 0); }, {1, 1}},
      {"turn 270", Rule::Exact,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, 3 * M_PI / 2, g.key, 1, 0); }, {0, 1}},
      {"turn 30", Rule::Near1,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.0, M_PI / 6, g.sprite, 0, 0); }},
      {"turn 30, scaled 1.5, colour key, turned over", Rule::Near1,
       [](const Graphs& g, int x, int y) { BlitGraphRotated(x + 16, y + 16, 1.5, M_PI / 6, g.key, 1, 1); }},
      // The mask screen in use with an empty plane: the draw goes to the mask
      // screen and comes back whole through the mask quad.
      {"through the mask screen", Rule::Lerp2,
       [](const Graphs& g, int x, int y) {
         MaskState.created = 1;
         CreateMaskScreen(1);
         SetMaskScreenUsed(1);
         BlitGraph(x + 8, y + 8, g.alpha, 1);
         SetMaskScreenUsed(0);
       }},
      // The game's shadowed number: a dark copy, then the text a step up-left, at a blend.
      {"shadowed edged text, blend alpha 160", Rule::TextMean,
       [](const Graphs&, int x, int y) {
         const int font = CreateFontToHandle("", 20, 5, 3, -1, -1, 0, -1);
         SetDrawingBlend(BLEND_ALPHA, 160);
         DrawFontText(x + 5, y + 6, "42", Colour(0x402020), font, 0, 0);
         DrawFontText(x + 3, y + 5, "42", Colour(0xECFFE0), font, 0, 0);
       }},
      {"free quad, a trapezoid (an indexed grid on the device)", Rule::Mapped1,
       [](const Graphs& g, int x, int y) {
         DrawGraphQuadF(x + 6.0f, y + 4.0f, x + 26.0f, y + 4.0f, x + 30.0f, y + 28.0f, x + 2.0f, y + 28.0f, g.sprite, 0);
       }},
  };
  return rows;
}

int Channel(uint32_t c, int k) { return static_cast<int>(c >> (8 * k) & 0xFF); }

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(Channel(a, k) - Channel(b, k)));
  return d;
}

std::string Hex(uint32_t c) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", c & 0xFFFFFFu);
  return s;
}

using Frame = std::vector<uint32_t>;

// Pixels of `a` in the cell at (x0, y0) that break the row's rule against `b`
// (whose picture lies `step` away), as text.
std::string Mismatches(const Frame& a, const Frame& b, int x0, int y0, Rule rule, Step step, const char* aName,
                       const char* bName) {
  const int tolerance = Tolerance(rule);
  const int reach = rule == Rule::Near1 || rule == Rule::Mapped1 ? 1 : 0;
  std::string out;
  int count = 0;
  for (int y = y0; y < y0 + kCell; ++y)
    for (int x = x0; x < x0 + kCell; ++x) {
      const int bx = x + step.dx, by = y + step.dy;
      if (bx >= x0 + kCell || by >= y0 + kCell) continue;
      const uint32_t p = a[y * kW + x];
      bool ok = false;
      for (int dy = -reach; dy <= reach && !ok; ++dy)
        for (int dx = -reach; dx <= reach && !ok; ++dx) {
          const int sx = bx + dx, sy = by + dy;
          if (sx < x0 || sy < y0 || sx >= x0 + kCell || sy >= y0 + kCell) continue;
          ok = Distance(p, b[sy * kW + sx]) <= tolerance ||
               (rule == Rule::Mapped1 && NeighbourTexels(p, b[sy * kW + sx]));
        }
      if (ok || (reach && NeighbourTexels(p, b[by * kW + bx]))) continue;
      if (++count <= 6)
        out += " (" + std::to_string(x - x0) + ", " + std::to_string(y - y0) + ") " + aName + " " + Hex(p) + " " +
               bName + " " + Hex(b[by * kW + bx]) + ";";
    }
  if (count > 6) out += " ... " + std::to_string(count) + " pixels";
  return out;
}

// Mean absolute channel difference over a cell.
double CellMean(const Frame& a, const Frame& b, int x0, int y0) {
  long sum = 0;
  for (int y = y0; y < y0 + kCell; ++y)
    for (int x = x0; x < x0 + kCell; ++x)
      for (int k = 0; k < 3; ++k) sum += std::abs(Channel(a[y * kW + x], k) - Channel(b[y * kW + x], k));
  return static_cast<double>(sum) / (3.0 * kCell * kCell);
}

// A frame with only the cell at (x0, y0)'s backdrop.
Frame BlankCell(int x0, int y0) {
  Frame f(static_cast<size_t>(kW) * kH, 0);
  for (int y = y0; y < y0 + kCell; ++y)
    for (int x = x0; x < x0 + kCell; ++x) f[y * kW + x] = x < x0 + kCell / 2 ? 0x5A9FC8u : 0xD2643Cu;
  return f;
}

class GLSceneTest : public ScreenFixture {
 protected:
  void TearDown() override {
    ScreenFixture::TearDown();
    setenv("ZARVO_D3D", "none", 1);
  }

  Graphs LoadGraphs() {
    const std::string sprite = Path("sprite.png"), key = Path("key.png"), alpha = Path("alpha.png");
    EXPECT_TRUE(WritePngFile(sprite, 16, 16, 3, Texel));
    EXPECT_TRUE(WritePngFile(key, 16, 16, 3,
                             [](int x, int y) { return (x / 4 + y / 4) % 2 ? Texel(x, y) : 0u; }));
    EXPECT_TRUE(WritePngFile(alpha, 16, 16, 4, [](int x, int y) {
      return static_cast<uint32_t>(x + 16 * y) << 24 | Texel(x, y);
    }));
    return {LoadGraphFromFile(sprite.c_str(), 0), LoadGraphFromFile(key.c_str(), 0),
            LoadGraphFromFile(alpha.c_str(), 0)};
  }

  // The scene drawn by the engine started on `device`, as presented; the
  // engine is ended again.
  Frame Draw(const char* device, int wantHardware) {
    setenv("ZARVO_D3D", device, 1);
    SetDisplayDevice(d3d9layer::LayerDisplayDevice());
    EXPECT_EQ(SetScreenMode(kW, kH, 32, 60), 0);
    if (InitEngine() != 0) {
      ADD_FAILURE() << device << ": the engine did not start";
      return {};
    }
    EXPECT_EQ(hardwareMode, wantHardware) << device;
    const Graphs g = LoadGraphs();
    EXPECT_NE(g.sprite, -1);
    EXPECT_NE(g.key, -1);
    EXPECT_NE(g.alpha, -1);
    EXPECT_EQ(SetDrawingTarget(DRAW_SCREEN_BACK), 0);
    EXPECT_EQ(SetDrawingFilter(0), 0);
    EXPECT_EQ(ClearDrawingTarget(nullptr), 0);
    const std::vector<SceneRow>& rows = Scene();
    for (size_t i = 0; i < rows.size(); ++i) {
      const int x = static_cast<int>(i % (kW / kCell)) * kCell, y = static_cast<int>(i / (kW / kCell)) * kCell;
      if (rows[i].soft.dx || rows[i].soft.dy)
        DrawRectangle(x, y, x + kCell, y + kCell, Colour(0x5A9FC8), 1);
      else
        Backdrop(x, y);
      rows[i].draw(g, x, y);
      SetDrawingBlend(BLEND_NONE, 0);
      SetDrawingBrightness(255, 255, 255);
      SetDrawingClip(0, 0, kW, kH);
    }
    EXPECT_EQ(PresentFrame(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.width, kW);
    EXPECT_EQ(f.height, kH);
    Frame out = f.pixels;
    for (uint32_t& p : out) p &= 0xFFFFFFu;
    EndEngine();
    SetDisplayDevice(nullptr);
    ResetPresentationForTest();
    // The engine ends clean, so that it starts again on the other device.
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << device << ": " << D3D9LiveObjectList();
    EXPECT_EQ(D3D9GLLiveNameCount(), 0u) << device;
    return out;
  }

  // Both frames side by side with a gap, GL on the left.
  static void WriteSheet(const char* path, const Frame& gl, const Frame& soft) {
    const int gap = 8;
    EXPECT_TRUE(WritePngFile(path, 2 * kW + gap, kH, 3, [&](int x, int y) -> uint32_t {
      if (x < kW) return gl[y * kW + x];
      if (x < kW + gap) return 0x808080u;
      return soft[y * kW + x - kW - gap];
    }));
  }
};

TEST_F(GLSceneTest, EveryCellMatchesTheSoftwareRenderer) {
  ZARVO_NEED_GL();
  ASSERT_LE(Scene().size(), static_cast<size_t>((kW / kCell) * (kH / kCell)));
  const Frame gl = Draw("gl", 1);
  const Frame soft = Draw("none", 0);
  ASSERT_EQ(gl.size(), static_cast<size_t>(kW * kH));
  ASSERT_EQ(soft.size(), gl.size());
  if (const char* png = std::getenv("ZARVO_GL_SCENE_PNG")) WriteSheet(png, gl, soft);

  const std::vector<SceneRow>& rows = Scene();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int x = static_cast<int>(i % (kW / kCell)) * kCell, y = static_cast<int>(i / (kW / kCell)) * kCell;
    if (rows[i].rule == Rule::TextMean) {
      EXPECT_LE(CellMean(gl, soft, x, y), kTextMeanBound) << rows[i].what;
      EXPECT_GT(CellMean(gl, BlankCell(x, y), x, y), 2 * kTextMeanBound) << rows[i].what << ": nothing drawn";
      continue;
    }
    EXPECT_EQ(Mismatches(gl, soft, x, y, rows[i].rule, rows[i].soft, "gl", "soft"), "") << rows[i].what;
  }
  // The draw at (-8, 0): pixel 0 shows texel 8 on both.
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(gl[(8 + j) * kW], Texel(8, j)) << "row " << j;
    EXPECT_EQ(soft[(8 + j) * kW], Texel(8, j)) << "row " << j;
  }
}

}  // namespace gl_scene_test
