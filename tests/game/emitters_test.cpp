// Emitters: the fly-in, the rings and sweeping shots of the firing phase, the
// fade on a bar break or a kill, and the wide field margin.
#include "emitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"

namespace {

class Emitters : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    FixPlayer(210.0, 400.0);
    GameState& g = G();
    boss_ = Create(g.en, vacant_en, EN_BSB);
    // Bullets stay where they are made, so every one made can be counted.
    OnUpdate(ET_STR, nullptr);
  }
  static int Bullets() {
    int n = 0;
    for (int i = 0; i < kEtCount; ++i) n += G().et[i].alive && G().et[i].kind == ET_STR;
    return n;
  }
  // One frame; true when the emitter requested its sound in it.
  static bool Frame() {
    G().sounds[19].request = 0;
    Step();
    return G().sounds[19].request == 1;
  }
  ObjRecord* boss_ = nullptr;
};

TEST_F(Emitters, CreatorsFillTheCommonLook) {
  GameState& g = G();
  ObjRecord* a = &g.eg[vacant_eg()];
  EG_1A_n(a, boss_->slot, 100.0, 50.0, 90.0, 2.0, 0.5);
  ObjRecord* c = &g.eg[vacant_eg()];
  c->script_table.f[3] = 7.0;  // left from an earlier record
  EG_1C_n(c, boss_->slot, 60, 300.0, 60.0, 0.0, 1.3, 0.0);
  for (ObjRecord* r : {a, c}) {
    EXPECT_EQ(r->alive, 1);
    EXPECT_EQ(r->vacant, 0);
    EXPECT_EQ(r->owner, boss_->slot);
    EXPECT_EQ(r->layer, -1);
    EXPECT_EQ(r->sprite, 446);
    EXPECT_EQ(r->generic_draw, 1);
    EXPECT_EQ(r->blend_mode, 2);
    EXPECT_EQ(r->blend_value, 15.0);
    EXPECT_EQ(r->scale, 3.0);
    EXPECT_EQ(r->colour, 1);
    EXPECT_EQ(r->size_class, 1);
    EXPECT_EQ(r->phase_len2, 300);
  }
  EXPECT_EQ(a->kind, EG_1A);
  EXPECT_EQ(a->slot, 0);
  EXPECT_EQ(a->phase_len1, 60);
  EXPECT_NEAR(a->vel_x, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(a->vel_y, 2.0);
  EXPECT_DOUBLE_EQ(a->drift_y, 0.5);
  EXPECT_EQ(c->kind, EG_1C);
  EXPECT_EQ(c->slot, 1);
  EXPECT_EQ(c->phase_len1, 60);
  EXPECT_DOUBLE_EQ(c->vel_x, 1.3);
  EXPECT_EQ(c->script_table.f[3], 0.0);

  Step();
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 3u);  // the boss and both emitters
  EXPECT_NE(blits[1].find("sprite=446 x=100 y=52 scale=2.96667 angle=0 blend=2/19"), std::string::npos) << blits[1];
}

// Adding -1/30 sixty times leaves the scale a hair above 1.0, so the fly-in
// ends in the 61st update, one after the alpha reached 255.
TEST_F(Emitters, RingEmitterFiresFifteenRingsOfThirtyFiveAimedAtThePlayer) {
  GameState& g = G();
  ObjRecord* e = &g.eg[vacant_eg()];
  EG_1A_n(e, boss_->slot, 200.0, 100.0, 90.0, 1.0, 0.0);
  for (int n = 1; n <= 60; ++n) Frame();
  EXPECT_EQ(e->blend_value, 255.0);
  EXPECT_GT(e->scale, 1.0);
  EXPECT_EQ(e->state.value, 0);
  Frame();
  EXPECT_EQ(e->state.value, 1);
  EXPECT_EQ(e->scale, 1.0);
  EXPECT_DOUBLE_EQ(e->y, 161.0);
  EXPECT_NEAR(e->x, 200.0, 1e-9);

  std::vector<int> ring_frames;
  int made = 0;
  for (int k = 0; k < 300; ++k) {
    g.pg.work_value = -1.0;
    const bool sound = Frame();
    const int now = Bullets();
    if (now != made) {
      EXPECT_EQ(now - made, 35) << k;
      EXPECT_TRUE(sound);
      EXPECT_EQ(g.pg.work_value, angle_to(e->x, e->y, 210.0, 400.0));
      ring_frames.push_back(k);
    } else {
      EXPECT_FALSE(sound) << k;
      EXPECT_EQ(g.pg.work_value, -1.0) << k;
    }
    made = now;
  }
  std::vector<int> want;
  for (int k = 10; k < 300; k += 20) want.push_back(k);
  EXPECT_EQ(ring_frames, want);
  EXPECT_EQ(made, 15 * 35);
  EXPECT_EQ(e->state.value, 2);

  // The fade: 26 frames from 255.
  for (int n = 1; n <= 25; ++n) Frame();
  EXPECT_EQ(e->alive, 1);
  EXPECT_EQ(e->blend_value, 5.0);
  Frame();
  EXPECT_EQ(e->alive, 0);
  EXPECT_EQ(e->blend_value, 0.0);
}

TEST_F(Emitters, TheAimStaysInTheSharedWorkValue) {
  GameState& g = G();
  ObjRecord* e = &g.eg[vacant_eg()];
  EG_1A_n(e, boss_->slot, 100.0, 100.0, 0.0, 0.0, 0.0);
  for (int n = 1; n <= 61 + 11; ++n) Frame();
  const double aim = angle_to(100.0, 100.0, 210.0, 400.0);
  EXPECT_DOUBLE_EQ(g.pg.work_value, aim);
  g.player.x = 0.0;  // the player moves; the value waits for the next ring
  for (int n = 1; n <= 19; ++n) Frame();
  EXPECT_DOUBLE_EQ(g.pg.work_value, aim);
  Frame();
  EXPECT_DOUBLE_EQ(g.pg.work_value, angle_to(100.0, 100.0, 0.0, 400.0));
}

TEST_F(Emitters, SweepingEmitterAimsAtAPointMovingAlongTheBottom) {
  GameState& g = G();
  ObjRecord* e = &g.eg[vacant_eg()];
  EG_1C_n(e, boss_->slot, 60, 100.0, 50.0, 0.0, 1.3, 0.0);
  for (int n = 1; n <= 61; ++n) Frame();
  ASSERT_EQ(e->state.value, 1);
  const double ex = e->x, ey = e->y;
  EXPECT_NEAR(ex, 100.0 + 61 * 1.3, 1e-9);
  std::vector<int> shots;
  int made = 0;
  for (int k = 0; k < 300; ++k) {
    const bool sound = Frame();
    const int now = Bullets();
    EXPECT_EQ(sound, now != made) << k;
    if (now != made) {
      EXPECT_EQ(now - made, 1);
      EXPECT_DOUBLE_EQ(g.pg.work_value, angle_to(ex, ey, 30.0 + 3 * k, 470.0)) << k;
      shots.push_back(k);
    }
    made = now;
  }
  std::vector<int> want;
  for (int k = 5; k < 300; k += 20) want.push_back(k);
  EXPECT_EQ(shots, want);
}

// A bar break of the owner or a kill request sends the emitter to its fade
// from any state; an owner outside the pool never breaks a bar.
TEST_F(Emitters, BarBreakOrKillFadesFromAnyState) {
  GameState& g = G();
  struct Row {
    int owner;
    bool by_kill;
    int at_frame;
    int removed_after;  // frames counted from creation; 0: still alive after 100
  } rows[] = {
      {0, false, 5, 8},                        // fly-in: alpha 31 falls to 21, 11, 1, gone
      {0, true, 5, 8},    {0, false, 70, 95},  // firing: 26 frames of fade from 255
      {100, false, 5, 0},                      // no such boss
      {-1, false, 70, 0},
  };
  OnUpdate(EN_BSB, nullptr);  // the flag is the test's for the whole frame
  for (const Row& row : rows) {
    reset_pools();
    boss_ = Create(g.en, vacant_en, EN_BSB);
    ObjRecord* e = &g.eg[vacant_eg()];
    EG_1A_n(e, row.owner, 100.0, 100.0, 0.0, 0.0, 0.0);
    int removed = 0;
    for (int n = 1; n <= 100 && !removed; ++n) {
      if (n == row.at_frame) {
        if (row.by_kill)
          e->kill = 1;
        else
          boss_->bar_break = 1;
      }
      update_all();
      if (!e->alive) removed = n;
      boss_->bar_break = 0;
      draw_objects();
    }
    EXPECT_EQ(removed, row.removed_after) << row.owner << " " << row.at_frame;
  }
}

TEST_F(Emitters, LeavingTheFieldByMoreThan64PixelsRemovesIt) {
  GameState& g = G();
  ObjRecord* e = &g.eg[vacant_eg()];
  EG_1A_n(e, boss_->slot, 400.0, 100.0, 0.0, 0.0, 2.0);
  for (int n = 1; n <= 61; ++n) Frame();
  for (int k = 1; k <= 42; ++k) Frame();
  EXPECT_EQ(e->x, 484.0);  // on the bound: inside
  EXPECT_EQ(e->alive, 1);
  Frame();
  EXPECT_EQ(e->alive, 0);
}

}  // namespace
