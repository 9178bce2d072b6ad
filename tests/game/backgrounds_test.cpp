// Backgrounds: start places, the two scroll speeds with their wraps, and the
// draw with the rounded brightness restored after it.
#include "backgrounds.h"

#include <gtest/gtest.h>

#include "creators.h"
#include "game/world_fixture.h"

namespace {

using Backgrounds = WorldTest;

TEST_F(Backgrounds, StartPlacesAndLooks) {
  GameState& g = G();
  BG_BASE_n(&g.bg[0], 1);
  BG_BASE_n(&g.bg[1], 2);
  BG_SUB_n(&g.bg[2], 1);
  BG_SUB_n(&g.bg[3], 2);
  const struct {
    int kind;
    double y;
    int sprite, mode;
    double value;
  } want[4] = {{BG_BASE, -480, 486, 0, 255},
               {BG_BASE, -1440, 486, 0, 255},
               {BG_SUB, 0, 503, 1, 128},
               {BG_SUB, -480, 503, 1, 128}};
  for (int i = 0; i < 4; ++i) {
    const ObjRecord& r = g.bg[i];
    EXPECT_EQ(r.alive, 1);
    EXPECT_EQ(r.kind, want[i].kind);
    EXPECT_EQ(r.param, 1 + i % 2);
    EXPECT_EQ(r.x, 0.0);
    EXPECT_EQ(r.y, want[i].y);
    EXPECT_EQ(r.sprite, want[i].sprite);
    EXPECT_EQ(r.blend_mode, want[i].mode);
    EXPECT_EQ(r.blend_value, want[i].value);
    EXPECT_EQ(r.generic_draw, 0);
    EXPECT_EQ(r.visible, 1);
  }
}

TEST_F(Backgrounds, ScrollAndWrap) {
  GameState& g = G();
  struct Row {
    int kind;
    double y, scroll;
    int frames;
    double want;
  } rows[] = {
      {BG_BASE, 479.0, 2.3, 1, 479.0 + 2.3 - 1920.0},  // -1438.7
      {BG_BASE, 477.0, 2.3, 1, 479.3},
      {BG_BASE, 480.0, 0.0, 1, 480.0},  // at 480: no wrap
      {BG_SUB, 479.0, 2.3, 1, 479.0 + 2.3 * 0.77 - 960.0},
      {BG_SUB, 0.0, 10.0, 10, 77.0},
      {BG_BASE, -1440.0, -5.0, 100, -1940.0},  // upward, never wraps
      {BG_SUB, 400.0, -5.0, 100, 400.0 - 385.0},
  };
  for (const Row& row : rows) {
    reset_pools();
    ObjRecord* r = &g.bg[5];
    if (row.kind == BG_BASE)
      BG_BASE_n(r, 1);
    else
      BG_SUB_n(r, 1);
    r->y = row.y;
    g.stage.scroll_speed = row.scroll;
    for (int n = 0; n < row.frames; ++n) update_all();
    EXPECT_NEAR(r->y, row.want, 1e-9) << row.kind << " " << row.y;
  }
  EXPECT_NEAR(479.0 + 2.3 - 1920.0, -1438.7, 1e-9);
}

TEST_F(Backgrounds, DrawnOpaqueUnscaledWithRoundedBrightnessThenFull) {
  GameState& g = G();
  BG_BASE_n(&g.bg[0], 1);
  BG_SUB_n(&g.bg[1], 2);
  g.bg[1].y = -479.5;
  g.stage.brightness = 127.5;
  draw_objects();
  std::vector<std::string> got;
  for (const std::string& l : trace_lines())
    if (l.rfind("SetDrawingBrightness", 0) == 0 || l.rfind("BlitGraph ", 0) == 0) got.push_back(l);
  const std::vector<std::string> want = {
      "SetDrawingBrightness 128 128 128",
      "BlitGraph sprite=486 x=0 y=-480 blend=0/255 graph=0 trans=0",
      "SetDrawingBrightness 255 255 255",
      "SetDrawingBrightness 128 128 128",
      "BlitGraph sprite=503 x=0 y=-480 blend=1/128 graph=0 trans=0",
      "SetDrawingBrightness 255 255 255",
  };
  EXPECT_EQ(got, want);
  // Nearest filtering under the backgrounds, bilinear after them.
  const auto filters = Lines("SetDrawingFilter");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0], "SetDrawingFilter 0");
}

}  // namespace
