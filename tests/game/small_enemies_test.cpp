// Small enemies: their start values, shots to kill and the death, the sinking
// column's late removal, the turning and braking laws, and the field margin
// that only later phases test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"
#include "player.h"
#include "small_enemies.h"
#include "zarvo.h"

namespace {

class EnemyTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PL_MAIN_n();
    FixPlayer(210.0, 470.0);
    G().player.no_hit = 1;  // their bullets pass
  }
  static ObjRecord* En() { return &G().en[vacant_en()]; }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : trace_lines()) n += l == line;
    return n;
  }
};

TEST_F(EnemyTest, StartValuesByKind) {
  struct Case {
    const char* name;
    std::function<void(ObjRecord*)> make;
    int kind;
    double hp;
    int attack_kind, size_class, param, sprite, len1, len2;
  } cases[] = {
      {"za", [](ObjRecord* r) { EN_ZA_n(r, 2, 0, 100, -32, 0, 2.3, 60); }, EN_ZA, 10, 1, 1, 0, 73, 0, 0},
      {"za fire", [](ObjRecord* r) { EN_ZA_n(r, 4, 1, 100, -32, 0, 2.3, 60); }, EN_ZA, 10, 2, 1, 1, 81, 0, 0},
      {"zb", [](ObjRecord* r) { EN_ZB_n(r, 1, 1, 35, 200, 49, -32, 90, 1.7, -0.5); }, EN_ZB, 15, 2, 2, 1, 69, 35, 200},
      {"zc", [](ObjRecord* r) { EN_ZC_n(r, 3, 0, 50, 141, -32, 110, 2.3, -0.03); }, EN_ZC, 30, 3, 1, 0, 77, 50, 200},
      {"ta", [](ObjRecord* r) { EN_TA_n1(r, 4, 360, 325, -32, 90, 2.3, -0.04); }, EN_TA, 300, 11, 1, 0, 107, 50, 360},
      {"tc", [](ObjRecord* r) { EN_TC_n(r, 2, 100, -32, 90, 1.9, -0.03); }, EN_TC, 200, 13, 1, 0, 103, 50, 520},
      {"td", [](ObjRecord* r) { EN_TD_n(r, 3, 100, -32, 90, 1.9, -0.03); }, EN_TD, 200, 13, 1, 0, 105, 50, 520},
  };
  for (const Case& c : cases) {
    reset_pools();
    G().en[0].fire_frame1 = 77;  // an old value: the creator clears it
    ObjRecord* r = En();
    c.make(r);
    EXPECT_EQ(r->kind, c.kind) << c.name;
    EXPECT_EQ(r->hp, c.hp) << c.name;
    EXPECT_EQ(r->attack_kind, c.attack_kind) << c.name;
    EXPECT_EQ(r->size_class, c.size_class) << c.name;
    EXPECT_EQ(r->param, c.param) << c.name;
    EXPECT_EQ(r->sprite, c.sprite) << c.name;
    EXPECT_EQ(r->phase_len1, c.len1) << c.name;
    EXPECT_EQ(r->phase_len2, c.len2) << c.name;
    EXPECT_EQ(r->radius_vs_shot, 24.0) << c.name;
    EXPECT_EQ(r->hits_player, 0) << c.name;
    EXPECT_EQ(r->shootable, 1) << c.name;
    EXPECT_EQ(r->fire_frame1, 0) << c.name;
    EXPECT_EQ(r->blend_value, 255.0) << c.name;
    EXPECT_EQ(r->alive, 1) << c.name;
  }
}

// Shots of 6 damage at a standing enemy until it dies; each kill scores 1.
TEST_F(EnemyTest, ShotsToKillEachKindAndTheDeath) {
  struct Case {
    const char* name;
    std::function<void(ObjRecord*)> make;
    int shots;
  } cases[] = {
      {"za", [](ObjRecord* r) { EN_ZA_n(r, 1, 0, 210, 200, 0, 0, 0); }, 2},
      {"zb", [](ObjRecord* r) { EN_ZB_n(r, 1, 0, 999, 0, 210, 200, 90, 0, 0); }, 3},
      {"zc", [](ObjRecord* r) { EN_ZC_n(r, 1, 0, 999, 210, 200, 90, 0, 0); }, 5},
      {"tc", [](ObjRecord* r) { EN_TC_n(r, 1, 210, 200, 90, 0, 0); }, 34},
      {"td", [](ObjRecord* r) { EN_TD_n(r, 1, 210, 200, 90, 0, 0); }, 34},
      {"ta", [](ObjRecord* r) { EN_TA_n1(r, 1, 999, 210, 200, 90, 0, 0); }, 50},
  };
  for (const Case& c : cases) {
    reset_game();
    PL_MAIN_n();
    G().player.no_hit = 1;
    ObjRecord* e = En();
    c.make(e);
    int shots = 0;
    while (e->kill != 1 && shots < 100) {
      MT_SHOT_n(&G().mt[vacant_mt()], e->x, e->y, 270.0);
      ++shots;
      trace_clear();
      Step();
    }
    EXPECT_EQ(shots, c.shots) << c.name;
    // The kill request of the last shot becomes the death in the next update.
    trace_clear();
    Step();
    EXPECT_EQ(e->state.value, 99) << c.name;
    EXPECT_EQ(G().stage.score, 1) << c.name;
    EXPECT_EQ(e->shootable, 0) << c.name;
    EXPECT_EQ(e->blend_mode, 3) << c.name;
    EXPECT_EQ(e->blend_value, 125.0) << c.name;  // 128, then the first fade step
    EXPECT_EQ(Count("sound 23"), 1) << c.name;
    int haj = 0;
    for (int i = 0; i < kFcCount; ++i) haj += G().fc[i].alive && G().fc[i].kind == FC_HAJ;
    EXPECT_EQ(haj, 1) << c.name;
    // A dying enemy is not hit again and fires no more.
    MT_SHOT_n(&G().mt[vacant_mt()], e->x, e->y, 270.0);
    const int et_before = vacant_et();
    int frames = 1;
    while (e->alive && frames < 100) {
      Step();
      ++frames;
    }
    EXPECT_EQ(frames, 43) << c.name;
    EXPECT_EQ(G().stage.score, 1) << c.name;
    EXPECT_EQ(vacant_et(), et_before) << c.name;
  }
}

TEST_F(EnemyTest, TheColumnSinksSwingsAndGoesOnlyAfterThirtyFrames) {
  ObjRecord* z = En();
  EN_ZA_n(z, 1, 0, 100.0, 600.0, 0.0, 90.0, 10.0);
  Step();
  // Phases 1.9 and 3.1, swing phase 90: x = 100 + 5 cos 1.9 + 10 cos 90.
  EXPECT_NEAR(z->x, 100.0 + 5 * std::cos(1.9 * kPi / 180) + 10 * std::cos(90 * kPi / 180), 1e-9);
  EXPECT_NEAR(z->y, 600.0 + 5 * std::sin(3.1 * kPi / 180) + 0.77, 1e-9);
  int removed_at = 0;
  for (int f = 2; f <= 40 && !removed_at; ++f) {
    Step();
    if (!z->alive) removed_at = f;
  }
  EXPECT_EQ(removed_at, 32);
  EXPECT_EQ(z->x, 300.0);
  // Removed in the frame it would fire: no bullet, and it keeps the removed
  // position.
  ObjRecord* late = En();
  EN_ZA_n(late, 1, 0, 100.0, 600.0, 0.0, 0.0, 0.0);
  late->state.timer = 31;
  late->attack_count = 5;
  late->fire_frame1 = 5;
  const int free_et = vacant_et();
  Step();
  EXPECT_FALSE(late->alive);
  EXPECT_EQ(late->y, 300.0);
  EXPECT_EQ(vacant_et(), free_et);
  EXPECT_EQ(G().et[free_et].alive, 0);
}

TEST_F(EnemyTest, ATurnerWithNoTurningFramesTurnsOnce) {
  struct Case {
    int turning;
    double heading;
  } cases[] = {{0, 100.0}, {1, 100.0}, {3, 120.0}};
  for (const Case& c : cases) {
    reset_pools();
    ObjRecord* z = En();
    EN_ZB_n(z, 1, 0, 2, c.turning, 210, 100, 90, 1, 10);
    for (int f = 0; f < 8; ++f) Step();
    EXPECT_EQ(z->heading, c.heading) << c.turning;
    EXPECT_EQ(z->state.value, 2) << c.turning;
  }
}

TEST_F(EnemyTest, BrakersStopHoverAndLeaveUpwards) {
  ObjRecord* t = En();
  EN_TA_n1(t, 1, 10, 210.0, 100.0, 90.0, 1.0, -0.3);
  for (int f = 0; f < 50; ++f) Step();
  EXPECT_EQ(t->state.value, 1);
  EXPECT_DOUBLE_EQ(t->y, 150.0);
  for (int f = 0; f < 3; ++f) Step();
  const double stopped_y = t->y;
  Step();
  EXPECT_EQ(t->speed, 0.0);  // 0.1 - 0.3 stops at 0
  for (int f = 0; f < 5; ++f) Step();
  EXPECT_EQ(t->y, stopped_y);
  EXPECT_EQ(t->state.value, 1);
  Step();  // tenth braking frame
  EXPECT_EQ(t->state.value, 2);
  Step();
  EXPECT_EQ(t->state.value, 3);
  EXPECT_EQ(t->heading, 270.0);
  EXPECT_EQ(t->y, stopped_y);
  Step();
  EXPECT_NEAR(t->speed, 0.03, 1e-12);
  for (int f = 0; f < 100; ++f) Step();
  EXPECT_EQ(t->speed, 2.0);
  int frames = 0;
  while (t->alive && frames < 200) {
    Step();
    ++frames;
  }
  EXPECT_FALSE(t->alive);
  EXPECT_EQ(t->x, 300.0);
}

TEST_F(EnemyTest, OnlyTheLaterPhasesTestTheMargin) {
  // Side entry from 43 pixels outside: kept in its straight phase.
  ObjRecord* side = En();
  EN_ZB_n(side, 1, 0, 120, 300, 463.0, 162.0, 180.0, 1.3, 0.0);
  // Flying out in its straight phase: kept.
  ObjRecord* out = En();
  EN_ZC_n(out, 1, 0, 100, 410.0, 200.0, 0.0, 3.0, 0.0);
  // Outside in its turning phase: removed.
  ObjRecord* turning = En();
  EN_ZB_n(turning, 1, 0, 1, 300, 460.0, 200.0, 0.0, 1.0, 0.0);
  for (int f = 0; f < 3; ++f) Step();
  EXPECT_TRUE(side->alive);
  EXPECT_TRUE(out->alive);
  EXPECT_FALSE(turning->alive);
  for (int f = 0; f < 60; ++f) Step();
  EXPECT_TRUE(side->alive);
  EXPECT_LT(side->x, 420.0);
  EXPECT_TRUE(out->alive);
  EXPECT_GT(out->x, 452.0);
}

// A wave against a firing player, with an eraser dropped half-way: the same
// trace on every run in one process.
std::vector<std::string> RunWave() {
  reset_game();
  ReplacePlayerUpdate(PL_MAIN_m);
  SeedRandom(33557799);
  PL_MAIN_n();
  GameState& g = G();
  for (int i = 0; i < 8; ++i) EN_ZA_n(&g.en[vacant_en()], 1 + i % 4, i % 2, lane_x(i - 4), -32, 180 * (i % 2), 2.3, 60);
  EN_ZB_n(&g.en[vacant_en()], 3, 1, 35, 200, lane_x(-7), -32, 90, 1.7, -0.5);
  EN_ZC_n(&g.en[vacant_en()], 2, 1, 50, lane_x(3), -32, 100, 2.2, -0.03);
  EN_TA_n1(&g.en[vacant_en()], 1, 100, lane_x(-4), -32, 90, 1.9, -0.03);
  EN_TD_n(&g.en[vacant_en()], 2, lane_x(4), -32, 90, 1.9, -0.03);
  for (int f = 0; f < 420; ++f) {
    g.input.held = f > 60 ? BTN_ATTACK : 0;
    g.input.held_dirs = (f / 40) % 2 ? DIR_LEFT : DIR_RIGHT;
    if (f == 250) MT_DEL_ET_n(&g.mt[vacant_mt()], 3, g.player.x, 200);
    update_all();
    draw_objects();
  }
  return trace_lines();
}

TEST_F(EnemyTest, AScriptedWaveGivesTheSameTraceTwice) {
  const std::vector<std::string> first = RunWave();
  const std::vector<std::string> second = RunWave();
  EXPECT_EQ(first, second);
  auto has = [&](const std::string& prefix) {
    for (const std::string& l : first)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("create MT_SHOT"));
  EXPECT_TRUE(has("create ET_STR"));
  EXPECT_TRUE(has("create ET_GEN"));
  EXPECT_TRUE(has("sound 26"));  // shots hit
  EXPECT_TRUE(has("sound 23"));  // enemies died
  EXPECT_GT(G().stage.score, 0);
}

}  // namespace
