// Stage state: the step machine's minimum and wait rules, the scene clock,
// easing, the all-down test with dying records, and the stage reset.
#include <gtest/gtest.h>

#include "game/world_fixture.h"
#include "stage/boss.h"
#include "stage_state.h"

namespace {

using Stage = WorldTest;

// The call on which seq_step first fires, or 0 within the limit.
int FiringCall(StageState* s, int level, int m, bool w, int limit = 200) {
  for (int call = 1; call <= limit; ++call)
    if (seq_step(s, level, m, true, w, 7)) return call;
  return 0;
}

TEST_F(Stage, SeqStepFiresAfterItsMinimumAndNeverWhileABossWaits) {
  struct Row {
    int level, m;
    bool w, boss;
    int call;
  } rows[] = {{2, 0, false, false, 1}, {2, 60, false, false, 62}, {1, 1, false, false, 3},
              {2, 60, true, false, 62}, {2, 0, true, true, 0},    {2, 60, true, true, 0},
              {2, 0, false, true, 1}};
  for (const Row& r : rows) {
    reset_game();
    reset_pools();
    G().stage.boss.present = r.boss;
    EXPECT_EQ(FiringCall(&G().stage, r.level, r.m, r.w), r.call) << "M " << r.m << " w " << r.w << " boss " << r.boss;
  }
  // A false condition still counts the frame.
  StageState& s = G().stage;
  s.level_frames[2] = 0;
  EXPECT_FALSE(seq_step(&s, 2, 0, false, false, 3));
  EXPECT_EQ(s.scene_frames(), 1);
}

TEST_F(Stage, SeqStepClearsTheLevelsBelow) {
  StageState& s = G().stage;
  for (int l = 1; l <= 3; ++l) {
    s.level[l] = 5;
    s.level_frames[l] = 9;
  }
  ASSERT_TRUE(seq_step(&s, 2, 0, true, false, 4));
  EXPECT_EQ(s.scene(), 4);
  EXPECT_EQ(s.scene_frames(), 0);
  EXPECT_EQ(s.sub_scene(), 0);
  EXPECT_EQ(s.subscene_frames(), 0);
  EXPECT_EQ(s.level[1], 5);
  EXPECT_EQ(s.state_frames(), 9);
  s.scene() = 3;
  s.scene_frames() = 8;
  ASSERT_TRUE(seq_step(&s, 1, 0, true, false, 3));
  EXPECT_EQ(s.game_state(), GameStateId::Stage);
  EXPECT_EQ(s.state_frames(), 0);
  EXPECT_EQ(s.scene(), 0);
  EXPECT_EQ(s.scene_frames(), 0);
}

TEST_F(Stage, AllEnemiesDownCountsDyingRecordsAsDown) {
  struct Row {
    uint8_t alive;
    double hp;
    bool down;
  } rows[] = {{1, 0.0, true}, {1, -4.0, true}, {1, 0.5, false}, {0, 50.0, true}};
  for (const Row& r : rows) {
    reset_pools();
    ObjRecord* e = Create(G().en, vacant_en, EN_ZA);
    e->alive = r.alive;
    e->hp = r.hp;
    EXPECT_EQ(all_enemies_down(), r.down) << int(r.alive) << " " << r.hp;
  }
  reset_pools();
  EXPECT_TRUE(all_enemies_down());
  EN_BSA_n(&G().en[vacant_en()]);
  EXPECT_FALSE(all_enemies_down());
}

TEST_F(Stage, SceneClockEventsAndEasing) {
  StageState& s = G().stage;
  s.scene_frames() = 0;
  s.event_base = 100;
  int fired = 0;
  for (int f = 0; f < 300; ++f) {
    if (at_frame(&s, 40)) {
      ++fired;
      EXPECT_EQ(s.scene_frames(), 140);
    }
    seq_step(&s, 2, 0, false, false, 0);
  }
  EXPECT_EQ(fired, 1);

  s.scroll_speed = 5.0;
  s.brightness = 0.0;
  std::vector<double> scroll, bright;
  for (int f = 0; f < 4; ++f) {
    scene_frame2(&s, 20, -2.0, 0.0, 100.0, 255.0);
    scroll.push_back(s.scroll_speed);
    bright.push_back(s.brightness);
  }
  EXPECT_EQ(scroll, (std::vector<double>{3, 1, 0, 0}));
  EXPECT_EQ(bright, (std::vector<double>{100, 200, 255, 255}));
  EXPECT_EQ(s.event_base, 20);
  EXPECT_EQ(s.stage_frames, 4);
  s.talk.event_mode = 1;
  scene_frame1(&s, 30, 1.0, 2.0);
  EXPECT_EQ(s.stage_frames, 4);  // a dialogue scene stops the stage clock
  EXPECT_EQ(s.scroll_speed, 1.0);
  EXPECT_EQ(s.event_base, 30);

  s.scene() = 4;
  s.sub_scene() = 2;
  s.scene_frames() = 0;
  EXPECT_FALSE(after_3_frames(&s));
  EXPECT_FALSE(after_3_frames(&s));
  EXPECT_TRUE(after_3_frames(&s));
  EXPECT_EQ(s.scene(), 9999);
  EXPECT_EQ(s.sub_scene(), 0);
  EXPECT_EQ(s.scene_frames(), 0);
}

TEST_F(Stage, ResetStageClearsTheRunAndKeepsTheMachineAndScores) {
  StageState& s = G().stage;
  s.set_game_state(GameStateId::Stage);
  s.scene() = 6;
  s.high_score = 900;
  s.start_score = 50;
  s.endless = 1;
  s.menu_cursor = 2;
  s.score = 77;
  s.fade = 200;
  s.pause = 1;
  s.slow_frames = 12;
  s.drain_on = 1;
  s.spawn_count = 5;
  s.boss.present = 1;
  s.boss.time_limit = 6000;
  s.talk.event_mode = 1;
  s.talk.talking(2) = 1;
  s.talk.expression(1) = 3;
  s.talk.line(2, 1) = "x";
  ObjRecord* e = Create(G().en, vacant_en, EN_ZA);
  reset_stage(&s);
  EXPECT_EQ(e->alive, 0);
  EXPECT_EQ(e->vacant, 1);
  EXPECT_EQ(s.game_state(), GameStateId::Stage);
  EXPECT_EQ(s.scene(), 6);
  EXPECT_EQ(s.high_score, 900);
  EXPECT_EQ(s.start_score, 50);
  EXPECT_EQ(s.endless, 1);
  EXPECT_EQ(s.menu_cursor, 2);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.fade, 0.0);
  EXPECT_EQ(s.pause, 0);
  EXPECT_EQ(s.slow_frames, 0);
  EXPECT_EQ(s.drain_on, 0);
  EXPECT_EQ(s.spawn_count, 0);
  EXPECT_EQ(s.boss.present, 0);
  EXPECT_EQ(s.boss.time_limit, 0);
  EXPECT_EQ(s.talk.event_mode, 0);
  EXPECT_EQ(s.talk.talking(2), 0);
  EXPECT_EQ(s.talk.expression(1), 0);
  EXPECT_STREQ(s.talk.line(2, 1), "");
  reset_gauges();
  EXPECT_EQ(G().pg.life_gauge, 1500.0);
  show_bgm_caption(&s, "曲");
  EXPECT_EQ(s.caption_on, 1);
  EXPECT_EQ(s.caption_y, 460.0);
}

TEST(StageSpeakers, OnlySpeakersOneAndTwo) {
  TalkState t{};
  t.expression(1) = 4;
  t.expression(2) = 2;
  EXPECT_EQ(t.expression_[0], 4);
  EXPECT_EQ(t.expression_[1], 2);
  EXPECT_DEATH(t.talking(3), "no speaker 3");
  EXPECT_DEATH(t.highlight(0), "no speaker 0");
}

}  // namespace
