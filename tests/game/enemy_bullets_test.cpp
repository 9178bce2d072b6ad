// Enemy bullets: the look table, the spawn ease, each kind's path and its
// removal at the 32-pixel margin, the fade after a kill request, the hit test
// against the player; the fire patterns; every creator's bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "creators.h"
#include "enemy_bullets.h"
#include "game/world_fixture.h"
#include "gmath.h"
#include "player.h"
#include "zarvo.h"

namespace {

class BulletTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ReplacePlayerUpdate(nullptr);  // the player stands still
    PL_MAIN_n();
    p = &G().player;
    p->x = 210.0;
    p->y = 400.0;
  }
  static ObjRecord* Et() { return &G().et[vacant_et()]; }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : trace_lines()) n += l == line;
    return n;
  }
  // Frames until the record is no longer alive (max when it lives on).
  static int FramesToRemoval(ObjRecord* r, int max) {
    for (int f = 1; f <= max; ++f) {
      Step();
      if (!r->alive) return f;
    }
    return max + 1;
  }
  ObjRecord* p = nullptr;
};

TEST_F(BulletTest, LooksBySizeClassAndColour) {
  struct Case {
    int size_class, colour, sprite;
    double vs_player, vs_shot;
  } cases[] = {{1, 1, 184, 3, 10}, {1, 8, 240, 3, 10}, {2, 1, 188, 5, 10}, {2, 5, 220, 5, 10},
               {3, 1, 248, 10, 20}, {3, 8, 304, 10, 20}, {4, 1, 252, 12, 20}, {4, 8, 308, 12, 20}};
  for (const Case& c : cases) {
    ObjRecord* r = Et();
    ET_STR_n(r, c.size_class, c.colour, 10, 20, 0, 1);
    EXPECT_EQ(r->sprite, c.sprite);
    EXPECT_EQ(r->radius_vs_player, c.vs_player);
    EXPECT_EQ(r->radius_vs_shot, c.vs_shot);
    EXPECT_EQ(r->hits_player, 1);
    EXPECT_EQ(r->shootable, 1);
    EXPECT_EQ(r->scale, 2.0);
    EXPECT_EQ(r->blend_value, 128.0);
  }
  ObjRecord* g = Et();
  ET_GEN_n(g, 3, 10, 20, 90, 2);
  EXPECT_EQ(g->sprite, 204);
  EXPECT_EQ(g->size_class, 2);
  EXPECT_EQ(g->radius_vs_player, 8.0);
  EXPECT_EQ(g->radius_vs_shot, 10.0);
  EXPECT_EQ(g->scale, 3.0);
  EXPECT_EQ(g->blend_value, 64.0);
  ObjRecord* c = Et();
  ET_CRV_n(c, 10, 7, 0, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(c->size_class, 2);
  EXPECT_EQ(c->sprite, 236);
}

TEST_F(BulletTest, TheStraightBulletEasesInFifteenFrames) {
  ObjRecord* r = Et();
  ET_STR_n(r, 1, 1, 0, 100, 0, 1.0);
  double last_x = 0;
  for (int f = 1; f <= 16; ++f) {
    Step();
    const double moved = r->x - last_x;
    last_x = r->x;
    if (f == 14) {
      EXPECT_NEAR(r->scale, 1.02, 1e-9);
      EXPECT_EQ(r->blend_value, 254.0);
    }
    if (f == 15) {
      EXPECT_EQ(r->scale, 1.0);
      EXPECT_EQ(r->blend_value, 255.0);
      EXPECT_NEAR(moved, 1.30, 1e-9);
      EXPECT_EQ(r->state.value, 1);
    }
    if (f == 16) {
      EXPECT_NEAR(moved, 1.0, 1e-9);
    }
  }
}

TEST_F(BulletTest, TheGeneralBulletEasesByItsOwnSteps) {
  ObjRecord* r = Et();
  ET_GEN_n(r, 1, 0, 100, 0, 1.0);
  std::vector<double> scales, alphas;
  for (int f = 0; f < 11; ++f) {
    Step();
    scales.push_back(r->scale);
    alphas.push_back(r->blend_value);
  }
  EXPECT_NEAR(scales[9], 1.0, 1e-9);  // 3.0 by -0.2 reaches 1.0 in its 10th frame
  EXPECT_EQ(alphas[9], 255.0);
  EXPECT_EQ(r->step.value, 1);
  EXPECT_EQ(alphas[8], 154.0);
  EXPECT_EQ(r->x, 11.0);
}

// Each kind from near an edge: the last frame inside the 32-pixel margin and
// the removal frame.
TEST_F(BulletTest, EachKindIsRemovedJustBeyondTheMargin) {
  struct Case {
    const char* name;
    std::function<void(ObjRecord*)> make;
    int removed_at;
  } cases[] = {
      // 450 + 2 = 452 is on the bound and stays; 454 goes.
      {"gen right", [](ObjRecord* r) { ET_GEN_n(r, 1, 450, 240, 0, 2); }, 2},
      {"gen left", [](ObjRecord* r) { ET_GEN_n(r, 1, -30, 240, 180, 2); }, 2},
      {"gen down", [](ObjRecord* r) { ET_GEN_n(r, 1, 210, 508, 90, 2); }, 3},
      // The straight bullet moves 24.75 x speed in its ease, tested only after it.
      {"str ease", [](ObjRecord* r) { ET_STR_n(r, 2, 1, 440, 240, 0, 2); }, 16},
      {"str after", [](ObjRecord* r) { ET_STR_n(r, 2, 1, 400, 240, 0, 2); }, 17},
      // Speeds 2.5, 2, 1.5, 1 (end of the first phase), then 1.5, 2, 2, ...
      {"acc", [](ObjRecord* r) { ET_ACC_n(r, 1, 1, 440, 240, 0, 3, -0.5, 1, 0.5, 2); }, 7},
      // Five frames of 2 to the right, a stop and a turn downwards, then 1, 2,
      // 3, 3, 3: y 512 in frame 10 stays.
      {"rdr", [](ObjRecord* r) { ET_RDR_n(r, 1, 5, 1, 210, 500, 0, 2, 0, 90, 1, 3); }, 11},
      // Far outside while curving: kept for its 30 frames, removed in the next.
      {"crv", [](ObjRecord* r) { ET_CRV_n(r, 30, 1, -500, -500, 0, 1, 0, 3, 1); }, 31},
      // No curve frames: the first frame ends the curve.
      {"crv 0", [](ObjRecord* r) { ET_CRV_n(r, 0, 1, -500, -500, 0, 1, 0, 3, 1); }, 2},
  };
  for (const Case& c : cases) {
    reset_pools();
    ObjRecord* r = Et();
    c.make(r);
    EXPECT_EQ(FramesToRemoval(r, 100), c.removed_at) << c.name;
    EXPECT_EQ(r->x, 300.0) << c.name;
  }
}

TEST_F(BulletTest, TheTwoPhaseKindsFollowTheirSchedules) {
  ObjRecord* a = Et();
  ET_ACC_n(a, 1, 1, 0, 100, 0, 3, -0.5, 1, 0.5, 2);
  ObjRecord* d = Et();
  ET_RDR_n(d, 1, 5, 1, 0, 200, 0, 2, 0, 90, 1, 3);
  ObjRecord* c = Et();
  ET_CRV_n(c, 2, 1, 100, 300, 0, 1, 0.5, 90, 2);
  const double acc_x[] = {2.5, 4.5, 6, 7, 8.5, 10.5, 12.5};
  const double rdr_y[] = {200, 200, 200, 200, 200, 201, 203, 206, 209};
  trace_clear();
  for (int f = 0; f < 9; ++f) {
    Step();
    if (f < 7) {
      EXPECT_NEAR(a->x, acc_x[f], 1e-9) << "frame " << f + 1;
    }
    EXPECT_NEAR(d->y, rdr_y[f], 1e-9) << "frame " << f + 1;
    if (f == 3) {
      EXPECT_EQ(a->state.value, 1);
      EXPECT_EQ(a->scale, 1.0);
      EXPECT_EQ(a->blend_value, 255.0);
    }
    if (f == 4) {
      EXPECT_NEAR(d->x, 10.0, 1e-9);
      EXPECT_EQ(d->heading, 90.0);
      EXPECT_EQ(d->speed, 0.0);
      EXPECT_EQ(Count("sound 17"), 1);
    }
    if (f == 0) {
      // Turned to 90 and sped up to 1.5 before the first move.
      EXPECT_NEAR(c->x, 100.0, 1e-9);
      EXPECT_NEAR(c->y, 301.5, 1e-9);
    }
    if (f == 1) {
      EXPECT_NEAR(c->x, 98.0, 1e-9);  // heading 180, speed 2 (the limit)
      EXPECT_EQ(c->state.value, 1);
    }
  }
  EXPECT_EQ(a->state.value, 2);
  EXPECT_EQ(d->state.value, 2);
  // A slowing curve stops at its limit from above.
  ObjRecord* s = Et();
  ET_CRV_n(s, 10, 1, 100, 100, 0, 3, -0.5, 0, 2);
  Step();
  Step();
  Step();
  EXPECT_EQ(s->speed, 2.0);
  // No first-phase frames: the stop comes after the first frame.
  ObjRecord* z = Et();
  ET_RDR_n(z, 1, 0, 1, 100, 100, 0, 2, 0, 45, 1, 3);
  Step();
  EXPECT_EQ(z->state.value, 1);
  EXPECT_EQ(z->heading, 45.0);
}

TEST_F(BulletTest, AKillRequestFadesTheBulletAndItHitsNoMore) {
  ObjRecord* r = Et();
  ET_STR_n(r, 1, 1, p->x, p->y, 0, 0);
  r->kill = 1;  // as an eraser earlier in the pass
  Step();
  EXPECT_EQ(G().pg.life_gauge, 1500.0);
  EXPECT_EQ(r->blend_mode, 3);
  EXPECT_EQ(r->blend_value, 120.0);
  EXPECT_EQ(r->state.value, 100);
  EXPECT_EQ(FramesToRemoval(r, 100), 40);
  // erase_all_et takes only erasable bullets.
  ObjRecord* a = Et();
  ET_STR_n(a, 1, 1, 10, 10, 0, 0);
  ObjRecord* b = Et();
  ET_STR_n(b, 1, 1, 10, 10, 0, 0);
  b->shootable = 0;
  erase_all_et();
  EXPECT_EQ(a->kill, 1);
  EXPECT_EQ(b->kill, 0);
}

TEST_F(BulletTest, AllBulletsTouchingInTheFirstHitFrameHit) {
  GameState& g = G();
  ObjRecord* a = Et();
  ET_STR_n(a, 1, 1, p->x + 4.0, p->y, 0, 0);  // 1 + 3: touching
  ObjRecord* b = Et();
  ET_STR_n(b, 3, 2, p->x, p->y - 11.0, 0, 0);
  ObjRecord* c = Et();
  ET_GEN_n(c, 1, p->x - 9.0, p->y, 0, 0);
  ObjRecord* miss = Et();
  ET_STR_n(miss, 1, 1, p->x + 4.01, p->y, 0, 0);
  trace_clear();
  update_all();
  EXPECT_EQ(g.pg.life_gauge, 1500.0 - 90.0);
  EXPECT_EQ(g.pg.no_hit_timer, 40);
  EXPECT_EQ(Count("sound 9"), 3);
  for (ObjRecord* r : {a, b, c}) EXPECT_EQ(r->kill, 1);
  EXPECT_EQ(miss->kill, 0);
  int exp = 0, haj = 0;
  for (int i = 0; i < kFcCount; ++i) {
    exp += g.fc[i].alive && g.fc[i].kind == FC_EXP;
    haj += g.fc[i].alive && g.fc[i].kind == FC_HAJ;
  }
  EXPECT_EQ(exp, 3);
  EXPECT_EQ(haj, 6);
  // While no_hit is set, nothing hits.
  g.player.no_hit = 1;
  miss->x = p->x;
  update_all();
  EXPECT_EQ(g.pg.life_gauge, 1410.0);
}

TEST_F(BulletTest, HitsCostThirtyDownToZeroAndPassInEventMode) {
  struct Case {
    double life;
    uint8_t event_mode;
    int size_class;
    double want;
    const char* tag;
  } cases[] = {{100, 0, 1, 70, ""},  {100, 0, 3, 70, ""},  {20, 0, 2, 0, ""},
               {100, 1, 1, 100, ""}, {100, 0, 4, 100, "ET_NX_common_hm"}};
  for (const Case& c : cases) {
    reset_game();
    PL_MAIN_n();
    p->x = 210.0;
    p->y = 400.0;
    G().pg.life_gauge = c.life;
    G().stage.talk.event_mode = c.event_mode;
    ObjRecord* r = Et();
    ET_STR_n(r, c.size_class, 1, p->x, p->y, 0, 0);
    update_all();
    EXPECT_EQ(G().pg.life_gauge, c.want) << c.size_class;
    EXPECT_STREQ(G().exit_tag, c.tag);
  }
}

// The fire patterns at a standing enemy: the counts at which each fires, the
// bullets of a firing and their headings.
class PatternTest : public BulletTest {
 protected:
  ObjRecord* Enemy(int attack_kind, int size_class) {
    ObjRecord* e = &G().en[vacant_en()];
    clear_obj(e);
    e->alive = 1;
    e->x = 210.0;
    e->y = 100.0;
    e->colour = 3;
    e->attack_kind = attack_kind;
    e->size_class = size_class;
    return e;
  }
  // attack_count values at which bullets were created, up to count n.
  static std::vector<int> FireCounts(ObjRecord* e, int n, std::vector<std::vector<std::string>>* shots = nullptr) {
    std::vector<int> out;
    for (int c = 0; c < n; ++c) {
      trace_clear();
      EN_COM_ETamd(e);
      std::vector<std::string> created;
      for (const std::string& l : trace_lines())
        if (l.rfind("create ", 0) == 0) created.push_back(l);
      if (created.empty()) continue;
      out.push_back(c);
      EXPECT_EQ(Count("sound 19"), 1);
      if (shots) shots->push_back(created);
    }
    return out;
  }
};

TEST_F(PatternTest, RingAndScatterPatternsFireAtTheirCounts) {
  struct Case {
    int attack_kind, size_class;
    std::vector<int> counts;
    size_t bullets;
  } cases[] = {
      {11, 1, {60, 110, 160}, 24},        {11, 2, {60, 110, 160}, 48},
      {12, 1, {70, 130}, 5},              {12, 2, {70, 100, 130, 160}, 5},
      {13, 1, {122, 137, 152}, 8},        {13, 2, {121, 128, 135, 142, 149, 156}, 8},
  };
  for (const Case& c : cases) {
    reset_pools();
    std::vector<std::vector<std::string>> shots;
    EXPECT_EQ(FireCounts(Enemy(c.attack_kind, c.size_class), 161, &shots), c.counts)
        << c.attack_kind << "/" << c.size_class;
    for (const auto& s : shots) EXPECT_EQ(s.size(), c.bullets);
  }
}

TEST_F(PatternTest, HeadingsOfTheRingsTheFanAndTheScatter) {
  G().pg.work_value = 7.0;  // the shared scratch value is the ring's base angle
  std::vector<std::vector<std::string>> shots;
  FireCounts(Enemy(11, 1), 61, &shots);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0][0], "create ET_STR 0 2 3 210 100 7 2.5");
  EXPECT_EQ(shots[0][1], "create ET_STR 1 2 3 210 100 22 2.5");
  // The player straight below: aim 90.
  reset_pools();
  shots.clear();
  p->x = 210.0;
  p->y = 400.0;
  FireCounts(Enemy(12, 1), 71, &shots);
  ASSERT_EQ(shots.size(), 1u);
  std::vector<std::string> want;
  for (int i = 0; i < 5; ++i)
    want.push_back("create ET_STR " + std::to_string(i) + " 2 3 210 100 " + std::to_string(60 + 15 * i) + " 2.7");
  EXPECT_EQ(shots[0], want);
  reset_pools();
  shots.clear();
  FireCounts(Enemy(13, 1), 123, &shots);
  ASSERT_EQ(shots.size(), 1u);
  const int headings[8] = {122, 212, 302, 392, 238, 328, 418, 508};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(shots[0][i], "create ET_STR " + std::to_string(i) + " 2 3 210 100 " + std::to_string(headings[i]) +
                               " 2.7");
}

TEST_F(PatternTest, AimedPatternsFireOnceAtTheirDrawnFrame) {
  struct Case {
    int attack_kind, size_class;
    size_t bullets;
  } cases[] = {{1, 1, 1}, {2, 1, 3}, {2, 2, 6}, {3, 1, 24}, {3, 2, 48}};
  for (const Case& c : cases) {
    reset_pools();
    SeedRandom(4242);
    const int first = RandomUpTo(30);
    SeedRandom(4242);
    std::vector<std::vector<std::string>> shots;
    ObjRecord* e = Enemy(c.attack_kind, c.size_class);
    EXPECT_EQ(FireCounts(e, 200, &shots), std::vector<int>{10 + first}) << c.attack_kind;
    EXPECT_EQ(e->fire_frame1, 10 + first);
    EXPECT_EQ(e->fire_frame2, 9999999);
    EXPECT_EQ(e->fire_frame3, 9999999);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].size(), c.bullets);
  }
  // The three draws come in order: the first is the fire frame, two are unused.
  SeedRandom(99);
  const int d1 = RandomUpTo(30);
  RandomUpTo(30);
  RandomUpTo(30);
  const int after = RandomUpTo(1000);
  SeedRandom(99);
  reset_pools();
  ObjRecord* e = Enemy(1, 1);
  EN_COM_ETamd(e);
  EXPECT_EQ(e->fire_frame1, 10 + d1);
  EXPECT_EQ(RandomUpTo(1000), after);
  // Kind 1 aims a general bullet at 2.0; kind 2 a fan of 10 degrees.
  reset_pools();
  e = Enemy(2, 2);
  e->attack_count = 1;
  e->fire_frame1 = 5;
  std::vector<std::vector<std::string>> shots;
  FireCounts(e, 6, &shots);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0][0], "create ET_STR 0 2 3 210 100 80 2.7");
  EXPECT_EQ(shots[0][5], "create ET_STR 5 2 3 210 100 100 2.1");
}

TEST_F(PatternTest, BadPatternsEndTheGame) {
  struct Case {
    int attack_kind, size_class, count;
    const char* tag;
  } cases[] = {{3, 3, 0, "123fff"},
               {11, 3, 60, "中ザコA用 円発射"},
               {11, 3, 59, ""},  // the ring tests its size class only when it fires
               {12, 0, 0, "中ザコB用 ５way"},
               {13, 4, 0, "中ザコC用 ばらまき"},
               {4, 1, 0, "EN_COM_ETamd"},
               {2, 3, 0, ""}};
  for (const Case& c : cases) {
    reset_game();
    PL_MAIN_n();
    ObjRecord* e = Enemy(c.attack_kind, c.size_class);
    e->attack_count = c.count;
    e->fire_frame1 = c.count;  // kinds 1 to 3 fire now
    if (c.attack_kind <= 3) e->attack_count = 1, e->fire_frame1 = 1;
    EN_COM_ETamd(e);
    EXPECT_STREQ(G().exit_tag, c.tag) << c.attack_kind;
    EXPECT_EQ(e->attack_count, (c.attack_kind <= 3 ? 1 : c.count) + 1);
    EXPECT_EQ(vacant_et(), 0);  // nothing fired
  }
}

// Every creator that rejects an argument sets its tag and removes the record,
// and the next frame runs over it safely.
TEST_F(BulletTest, BadArgumentsGiveTheTagAndRemoveTheRecord) {
  struct Case {
    const char* name;
    ObjRecord* pool;
    std::function<void(ObjRecord*)> make;
    const char* tag;
  } cases[] = {
      {"gen colour 0", G().et, [](ObjRecord* r) { ET_GEN_n(r, 0, 1, 1, 0, 1); }, "ET_COM_GEN2"},
      {"gen colour 9", G().et, [](ObjRecord* r) { ET_GEN_n(r, 9, 1, 1, 0, 1); }, "ET_COM_GEN2"},
      {"str class 0", G().et, [](ObjRecord* r) { ET_STR_n(r, 0, 1, 1, 1, 0, 1); }, "ET_NX_common_n"},
      {"str class 5", G().et, [](ObjRecord* r) { ET_STR_n(r, 5, 1, 1, 1, 0, 1); }, "ET_NX_common_n"},
      {"str colour 0", G().et, [](ObjRecord* r) { ET_STR_n(r, 1, 0, 1, 1, 0, 1); }, "ET_NX_common_n1"},
      {"acc colour 9", G().et, [](ObjRecord* r) { ET_ACC_n(r, 2, 9, 1, 1, 0, 1, 0, 0, 0, 0); }, "ET_NX_common_n2"},
      {"rdr colour -1", G().et, [](ObjRecord* r) { ET_RDR_n(r, 3, 5, -1, 1, 1, 0, 1, 0, 0, 0, 0); },
       "ET_NX_common_n3"},
      {"str class 4 colour 9", G().et, [](ObjRecord* r) { ET_STR_n(r, 4, 9, 1, 1, 0, 1); }, "ET_NX_common_n4"},
      {"crv colour 9", G().et, [](ObjRecord* r) { ET_CRV_n(r, 5, 9, 1, 1, 0, 1, 0, 0, 1); }, "ET_NX_common_n2"},
      {"eraser 1", G().mt, [](ObjRecord* r) { MT_DEL_ET_n(r, 1, 1, 1); }, "MT_DEL_ET_n"},
      {"eraser 5", G().mt, [](ObjRecord* r) { MT_DEL_ET_n(r, 5, 1, 1); }, "MT_DEL_ET_n"},
      {"za 0", G().en, [](ObjRecord* r) { EN_ZA_n(r, 0, 0, 1, 1, 0, 1, 1); }, "EN_ZA_n"},
      {"za 5", G().en, [](ObjRecord* r) { EN_ZA_n(r, 5, 0, 1, 1, 0, 1, 1); }, "EN_ZA_n"},
      {"zb 5", G().en, [](ObjRecord* r) { EN_ZB_n(r, 5, 0, 1, 1, 1, 1, 0, 1, 1); }, "EN_ZB_n"},
      {"zc 0", G().en, [](ObjRecord* r) { EN_ZC_n(r, 0, 0, 1, 1, 1, 0, 1, 1); }, "EN_ZC_n"},
      {"ta 5", G().en, [](ObjRecord* r) { EN_TA_n1(r, 5, 1, 1, 1, 0, 1, 1); }, "EN_TA_n1"},
      {"tc 4", G().en, [](ObjRecord* r) { EN_TC_n(r, 4, 1, 1, 0, 1, 1); }, "EN_TA_n1"},
      {"td 0", G().en, [](ObjRecord* r) { EN_TD_n(r, 0, 1, 1, 0, 1, 1); }, "EN_TA_n1"},
  };
  for (const Case& c : cases) {
    reset_game();
    ObjRecord* r = c.pool;
    c.make(r);
    EXPECT_STREQ(G().exit_tag, c.tag) << c.name;
    EXPECT_EQ(r->alive, 0) << c.name;
    EXPECT_EQ(r->vacant, 0) << c.name;
    EXPECT_EQ(r->visible, 0) << c.name;
    EXPECT_EQ(r->hits_player, 0) << c.name;
    EXPECT_EQ(r->shootable, 0) << c.name;
    EXPECT_EQ(r->x, 300.0) << c.name;
    Step();
    EXPECT_EQ(r->vacant, 1) << c.name;
  }
}

}  // namespace
