// Effects: the aura, explosions (draw order of the random values, delay,
// animation, puffs), the two bursts' schedules, and the boss glow.
#include "effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

class Effects : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    FixPlayer(210.0, 400.0);
  }
  static ObjRecord* Fc() { return &G().fc[vacant_fc()]; }
};

TEST_F(Effects, AuraFollowsThePlayerBrightensWhenSlowAndDrawsFourTimes) {
  GameState& g = G();
  ObjRecord* a = Fc();
  FC_AURA_n(a);
  EXPECT_EQ(a->x, 210.0);
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(a->blend_value, 16.0);
  g.player.slow = 1;
  for (int n = 1; n <= 26; ++n) update_all();
  EXPECT_EQ(a->blend_value, 94.0);
  update_all();
  EXPECT_EQ(a->blend_value, 96.0);
  g.player.slow = 0;
  g.player.x = 100.25;
  trace_clear();
  Step();
  EXPECT_EQ(a->blend_value, 92.0);
  EXPECT_EQ(a->x, 100.25);
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 4u);
  const char* want[4] = {"sprite=482 x=100 y=400 scale=1.3 angle=36.4 blend=2/92",
                         "sprite=482 x=100 y=400 scale=1.4 angle=-36.4 blend=2/92",
                         "sprite=483 x=100 y=400 scale=1.2 angle=36.4 blend=2/92",
                         "sprite=483 x=100 y=400 scale=1.2 angle=-36.4 blend=2/92"};
  for (int i = 0; i < 4; ++i) EXPECT_NE(blits[i].find(want[i]), std::string::npos) << blits[i];
}

// Offsets per puff (y then x, x then y for sub-kind 4), then scale, blend and
// delay: replayed from the same seed.
TEST_F(Effects, ExplosionDrawsItsRandomValuesInOrder) {
  struct Row {
    int sub, puffs;
    double range, base;
    bool x_first;
    double scale_range, scale_base, blend_range, blend_base;
    int delay_max, frames;
  } rows[] = {{1, 4, 32, -16, false, 0.3, 0.3, 32, 32, 5, 3},
              {2, 4, 48, -24, false, 0.6, 0.6, 32, 64, 6, 4},
              {3, 6, 64, -32, false, 0.6, 1.0, 32, 192, 7, 5},
              {4, 6, 96, -48, true, 0.8, 1.5, 32, 224, 8, 6}};
  for (const Row& row : rows) {
    SeedRandom(1000 + row.sub);
    double px[6] = {}, py[6] = {};
    for (int i = 0; i < row.puffs; ++i) {
      double first = rand_range(row.range, row.base);
      double second = rand_range(row.range, row.base);
      px[i] = 100.0 + (row.x_first ? first : second);
      py[i] = 200.0 + (row.x_first ? second : first);
    }
    const double scale = rand_range(row.scale_range, row.scale_base);
    const double blend = rand_range(row.blend_range, row.blend_base);
    const int delay = RandomUpTo(row.delay_max);
    const int next = RandomUpTo(1000000);

    SeedRandom(1000 + row.sub);
    ObjRecord* e = Fc();
    FC_EXP_n(e, row.sub, 2, 100.0, 200.0);
    EXPECT_EQ(RandomUpTo(1000000), next) << row.sub;
    const double got_x[6] = {e->base_x, e->wobble_x, e->move_x, e->puff4_x, e->puff5_x, e->puff6_x};
    const double got_y[6] = {e->base_y, e->wobble_y, e->move_y, e->puff4_y, e->puff5_y, e->puff6_y};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(got_x[i], px[i]) << row.sub << " puff " << i;
      EXPECT_EQ(got_y[i], py[i]) << row.sub << " puff " << i;
    }
    EXPECT_EQ(e->scale, scale);
    EXPECT_EQ(e->blend_value, blend);
    EXPECT_EQ(e->iparam[2], delay);
    EXPECT_EQ(e->iparam[1], row.frames);
    EXPECT_EQ(e->extra_puffs, row.puffs == 6);
    EXPECT_EQ(e->size_class, row.sub);
    EXPECT_EQ(e->layer, 2);
    EXPECT_EQ(e->visible, 0);
  }
  ObjRecord* e = Fc();
  FC_EXP_n(e, 1, 7, 0.0, 0.0);
  EXPECT_EQ(e->layer, 3);
  EXPECT_EQ(e->param, 7);
}

// Visible in update max(k, 1); removed after ten animation frames of F updates.
TEST_F(Effects, ExplosionDelayAndAnimation) {
  for (int sub = 1; sub <= 4; ++sub) {
    const int frames = sub + 2;
    for (int k = 0; k <= 8; ++k) {
      reset_pools();
      ObjRecord* e = Fc();
      FC_EXP_n(e, sub, 3, 100.0, 100.0);
      e->iparam[2] = k;
      int shown = 0, removed = 0;
      for (int n = 1; n <= 100 && !removed; ++n) {
        update_all();
        if (!shown && e->visible) shown = n;
        if (!e->alive) removed = n;
        draw_objects();
      }
      const int start = std::max(k, 1);
      EXPECT_EQ(shown, start) << sub << " " << k;
      EXPECT_EQ(removed, start + 10 * frames) << sub << " " << k;
    }
  }
}

TEST_F(Effects, ExplosionPuffsAndCells) {
  ObjRecord* e = Fc();
  FC_EXP_n(e, 3, 2, 100.0, 100.0);
  e->iparam[2] = 0;
  for (int n = 1; n <= 1 + 5 * 2; ++n) Step();
  ASSERT_EQ(e->iparam[0], 2);
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 11u * 6);
  const int want[6] = {388, 398, 408, 418, 408, 418};
  for (int i = 0; i < 6; ++i) {
    const std::string& l = blits[blits.size() - 6 + i];
    EXPECT_NE(l.find("sprite=" + std::to_string(want[i]) + " "), std::string::npos) << l;
    EXPECT_NE(l.find("angle=0 blend=0/" + std::to_string(static_cast<int>(e->blend_value))), std::string::npos) << l;
  }
  EXPECT_NE(blits.back().find("x=" + std::to_string(round_half_away(e->puff6_x)) + " "), std::string::npos);
}

// A slot that held a six-puff explosion gives a four-puff one no extra puffs.
TEST_F(Effects, ASubKind1ExplosionInASlotThatHeldASubKind4DrawsFourPuffs) {
  ObjRecord* e = Fc();
  FC_EXP_n(e, 4, 2, 100.0, 100.0);
  ASSERT_EQ(e->extra_puffs, 1);
  kill_obj(e);
  Step();
  ObjRecord* again = Fc();
  ASSERT_EQ(again, e);
  FC_EXP_n(again, 1, 2, 100.0, 100.0);
  again->iparam[2] = 0;
  trace_clear();
  Step();
  EXPECT_EQ(Lines("BlitGraphRotated").size(), 4u);
}

TEST_F(Effects, BurstScheduleOfVariant1) {
  ObjRecord* b = Fc();
  FC_HAJ_n(b, 1, 1, 200.0, 100.0);
  EXPECT_EQ(b->sprite, 454);
  EXPECT_EQ(b->blend_value, 64.0);
  EXPECT_EQ(b->cursor, 7);
  EXPECT_EQ(b->burst_radius, 5.0);
  EXPECT_EQ(b->layer, 3);
  struct Row {
    int after;
    double alpha, radius, scale;
  } rows[] = {{11, 64 - 1.1, 5 + 11 * 1.5, 1 + 11 * 0.02},
              {16, 64 - 1.6, 5 + 11 * 1.5 + 5 * 0.7, 1 + 16 * 0.02},
              {31, 64 - 1.6 - 15.0, 5 + 11 * 1.5 + 20 * 0.7, 1 + 31 * 0.02},
              {40, 64 - 1.6 - 15.0 - 27.0, 5 + 11 * 1.5 + 20 * 0.7 - 0.9, 1 + 31 * 0.02 + 9 * 0.01}};
  int n = 0;
  for (const Row& row : rows) {
    for (; n < row.after; ++n) update_all();
    EXPECT_NEAR(b->blend_value, row.alpha, 1e-9) << row.after;
    EXPECT_NEAR(b->burst_radius, row.radius, 1e-9) << row.after;
    EXPECT_NEAR(b->scale, row.scale, 1e-9) << row.after;
    EXPECT_EQ(b->spin, 2.0 * row.after);
  }
  for (; n < 46; ++n) update_all();
  EXPECT_EQ(b->alive, 1);
  update_all();
  EXPECT_EQ(b->alive, 0);
  EXPECT_EQ(b->blend_value, 0.0);
}

TEST_F(Effects, BurstDrawsCoreTwiceAndARingOfPieces) {
  ObjRecord* j = Fc();
  FC_HAJ_n(j, 4, 4, 200.0, 100.0);
  ObjRecord* t = Fc();
  FC_HAT_n(t, 3, 1, 50.0, 60.0);
  EXPECT_EQ(t->sprite, 448);
  EXPECT_EQ(t->fparam[2], -1.5);
  Step();
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 2u + 20 + 7);
  EXPECT_NE(blits[0].find("sprite=457 x=200 y=100 scale=1.853 angle=3 blend=2/159"), std::string::npos) << blits[0];
  EXPECT_NE(blits[1].find("scale=1.853 angle=-3 "), std::string::npos) << blits[1];
  // Piece 5 of 20 at 90 degrees, radius 15.
  EXPECT_NE(blits[2 + 5].find("sprite=457 x=200 y=115 scale=1.09 angle=0"), std::string::npos) << blits[2 + 5];
  EXPECT_NE(blits[2 + 20].find("sprite=448 x=57 y=60 scale=1.02 angle=0 blend=2/63"), std::string::npos)
      << blits[2 + 20];
}

TEST_F(Effects, OnlyTheRingBurstStopsGrowingAt3_5) {
  ObjRecord* j = Fc();
  FC_HAJ_n(j, 1, 2, 0.0, 0.0);
  ObjRecord* t = Fc();
  FC_HAT_n(t, 1, 2, 0.0, 0.0);
  j->scale = t->scale = 3.49;
  update_all();
  EXPECT_DOUBLE_EQ(j->scale, 3.54);
  EXPECT_EQ(t->scale, 3.5);
}

class BossGlow : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    boss_ = Create(G().en, vacant_en, EN_BSA);
    boss_->x = 150.0;
    boss_->y = 90.0;
    OnUpdate(EN_BSA, nullptr);
  }
  ObjRecord* boss_ = nullptr;
};

TEST_F(BossGlow, SettlesOnItsLevelAndFollowsTheBoss) {
  struct Row {
    int level;
    double scale, alpha, spin_rate, core;
    int scale_frames, alpha_frames;
  } rows[] = {{0, 1.2, 64, 1.0, 1.3, 10, 50}, {1, 1.7, 96, 2.0, 1.4, 35, 25}, {2, 2.5, 128, 3.0, 1.5, 75, 0}};
  for (const Row& row : rows) {
    reset_pools();
    boss_ = Create(G().en, vacant_en, EN_BSA);
    boss_->glow_level = row.level;
    ObjRecord* w = Fc();
    FC_ENW_n(w, 4, boss_->slot);
    EXPECT_EQ(w->sprite, 465);
    EXPECT_EQ(w->scale, 1.0);
    EXPECT_EQ(w->blend_value, 128.0);
    boss_->x = 33.0;
    for (int n = 1; n <= 100; ++n) {
      update_all();
      if (n == row.scale_frames - 1) {
        EXPECT_LT(w->scale, row.scale) << row.level;
      }
      if (n == row.alpha_frames - 1) {
        EXPECT_GT(w->blend_value, row.alpha) << row.level;
      }
    }
    EXPECT_EQ(w->scale, row.scale);
    EXPECT_EQ(w->blend_value, row.alpha);
    EXPECT_EQ(w->core_scale, row.core);
    EXPECT_EQ(w->spin, 100 * row.spin_rate);
    EXPECT_EQ(w->x, 33.0);
    EXPECT_EQ(G().quit_flag, 0);
  }
}

// The draw gives the degree values to the engine as radians.
TEST_F(BossGlow, DrawsDegreeValuesAsRadians) {
  ObjRecord* w = Fc();
  FC_ENW_n(w, 6, boss_->slot);
  Step();
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_NE(blits[1].find("sprite=467 x=150 y=90 scale=1.02 rad=1 blend=2/126"), std::string::npos) << blits[1];
  EXPECT_NE(blits[2].find("scale=1.326 rad=-1 "), std::string::npos) << blits[2];
}

TEST_F(BossGlow, EndsWithTheBoss) {
  ObjRecord* w = Fc();
  FC_ENW_n(w, 2, boss_->slot);
  update_all();
  boss_->defeated = 1;
  update_all();
  EXPECT_EQ(w->alive, 0);
  EXPECT_EQ(G().quit_flag, 0);

  reset_pools();
  boss_ = Create(G().en, vacant_en, EN_BSA);
  w = Fc();
  FC_ENW_n(w, 2, boss_->slot);
  boss_->glow_level = 3;
  update_all();
  EXPECT_STREQ(G().exit_tag, "FC_ENW_m");
  G().quit_flag = 0;
  boss_->glow_level = 0;
  kill_obj(boss_);
  update_all();
  EXPECT_EQ(G().quit_flag, 1);
  EXPECT_STREQ(G().exit_tag, "FC_ENW_m");
}

}  // namespace
