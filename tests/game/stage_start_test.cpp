// The stage's first frames: the run cleared, the stage sheets and music loaded,
// the backgrounds, dialogue objects, player and aura made, the run started, and
// the 73-frame fade-in over the scrolling field.
#include <gtest/gtest.h>

#include "game/world_fixture.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "stage/boss.h"

namespace {

class StageStart : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    res_port_reset();
    res_port_fake_sounds(true);
  }
  void TearDown() override {
    res_port_reset();
    WorldTest::TearDown();
  }
  // One frame as the main loop runs it in the stage.
  static void Frame() {
    STG1_scene_m(&G().stage);
    Step();
  }
};

TEST_F(StageStart, SetUpScenesTakeOneFrameEach) {
  GameState& g = G();
  StageState& s = g.stage;
  s.set_game_state(GameStateId::Stage);
  s.start_score = 120;
  s.score = 99;
  s.scroll_speed = 9.0;
  ObjRecord* stale = Create(g.et, vacant_et, ET_GEN);

  Frame();  // scene 0: the run is cleared
  EXPECT_EQ(stale->alive, 0);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.scene(), 1);

  trace_clear();
  Frame();  // scene 1: sheets and the five music slots
  EXPECT_EQ(Lines("LoadGraph").size(), 2u);
  EXPECT_EQ(Lines("LoadSoundFile").size(), 5u);
  EXPECT_EQ(g.bgm[bgm_n1b3].loop_ms, 9218);
  EXPECT_EQ(s.scene(), 2);

  Frame();  // scene 2: the records
  const struct {
    const ObjRecord* r;
    int kind, param;
  } made[] = {{&g.bg[0], BG_BASE, 1}, {&g.bg[1], BG_BASE, 2}, {&g.bg[2], BG_SUB, 1},
              {&g.bg[3], BG_SUB, 2},  {&g.fc[0], SK_TAC, 1},  {&g.fc[1], SK_TAC, 2},
              {&g.fc[2], SK_KAW, 1},  {&g.fc[3], SK_KAW, 2},  {&g.fc[4], FC_AURA, 0}};
  for (const auto& m : made) {
    EXPECT_EQ(m.r->alive, 1) << m.kind;
    EXPECT_EQ(m.r->kind, m.kind);
    EXPECT_EQ(m.r->param, m.param);
  }
  EXPECT_EQ(g.pg.life_gauge, 1500.0);
  EXPECT_EQ(s.scene(), 3);

  trace_clear();
  Frame();  // scene 3: the run starts
  EXPECT_EQ(s.fade, 0.0);
  EXPECT_EQ(s.scroll_speed, 2.3);
  EXPECT_EQ(s.brightness, 255.0);
  EXPECT_EQ(s.hud_on, 1);
  EXPECT_EQ(s.score, 120);
  EXPECT_EQ(Lines("PlaySoundHandle").size(), 1u);
  EXPECT_EQ(Lines("PlaySoundHandle")[0], "PlaySoundHandle " + std::to_string(g.bgm[bgm_n1s1].handle) + " 3 1");
  EXPECT_EQ(s.scene(), 4);
  EXPECT_EQ(g.quit_flag, 0);
}

TEST_F(StageStart, FadeInTakes73FramesOverTheScrollingField) {
  GameState& g = G();
  StageState& s = g.stage;
  s.set_game_state(GameStateId::Stage);
  for (int n = 0; n < 4; ++n) Frame();
  const double base_y = g.bg[0].y;
  for (int n = 1; n <= 72; ++n) Frame();
  EXPECT_EQ(s.scene(), 4);
  EXPECT_EQ(s.fade, 252.0);
  Frame();
  EXPECT_EQ(s.fade, 255.0);
  EXPECT_NE(s.scene(), 4);
  EXPECT_EQ(s.game_state(), GameStateId::Stage);
  EXPECT_GT(g.bg[0].y, base_y + 73 * 2.3 - 1e-6);
  EXPECT_EQ(g.quit_flag, 0);
  // The backgrounds draw at full brightness.
  trace_clear();
  draw_objects();
  EXPECT_EQ(Lines("SetDrawingBrightness")[0], "SetDrawingBrightness 255 255 255");
}

}  // namespace
