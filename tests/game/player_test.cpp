// The player: appearing, volleys and their linger, event mode, movement and its
// direction priority, the blink after a hit, the dying phase and its save; the
// shots against enemies; the bullet eraser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"
#include "player.h"

namespace {

class PlayerTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ReplacePlayerUpdate(PL_MAIN_m);
    PL_MAIN_n();
    p = &G().player;
  }
  // The player playing at a fixed point.
  void Playing(double x = 210.0, double y = 300.0) {
    p->state = {1, 0};
    p->x = x;
    p->y = y;
    p->scale = 1.3;
  }
  // The shot creations of the last frame: "x heading" each.
  static std::vector<std::string> Shots() {
    std::vector<std::string> out;
    for (const std::string& l : Lines("create"))
      if (l.rfind("create MT_SHOT ", 0) == 0) out.push_back(l.substr(l.find(' ', 15) + 1));
    return out;
  }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : trace_lines()) n += l == line;
    return n;
  }
  static int Live(ObjRecord* pool, int count, int kind) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += pool[i].alive && pool[i].kind == kind;
    return n;
  }
  ObjRecord* p = nullptr;
};

TEST_F(PlayerTest, AppearsBlinkingAndShrinksForSixtyFrames) {
  EXPECT_EQ(p->x, 210.0);
  EXPECT_EQ(p->y, 420.0);
  EXPECT_EQ(p->scale, 4.0);
  EXPECT_EQ(p->sprite, 24);
  EXPECT_EQ(p->radius_vs_shot, 1.0);
  EXPECT_EQ(G().pg.life_gauge, 1500.0);
  std::string blink;
  for (int f = 1; f <= 59; ++f) {
    Step();
    blink += p->visible ? '1' : '0';
  }
  EXPECT_EQ(blink.substr(0, 6), "100100");
  EXPECT_EQ(p->scale, 1.5);  // 4.0 falls by 0.05 and stops at 1.5
  EXPECT_EQ(p->state.value, 0);
  Step();
  EXPECT_EQ(p->state.value, 1);
  EXPECT_EQ(p->scale, 1.3);
  EXPECT_EQ(p->visible, 1);
}

// Frames (1-based) with a volley, and which fan, for a pattern of attack held
// ('A') or not ('.').
TEST_F(PlayerTest, VolleysAtHoldingFramesOneNineSeventeenAndANineteenFrameLinger) {
  struct Case {
    const char* name;
    std::string held;
    std::vector<std::pair<int, char>> volleys;
  } cases[] = {
      {"held", std::string(17, 'A'), {{1, 'a'}, {9, 'b'}, {17, 'a'}}},
      // Released after 17 frames: the count runs on 19 frames (volleys at 25
      // and 33), then restarts; a new press fires a first fan at once.
      {"linger", std::string(17, 'A') + std::string(20, '.') + "A", {{1, 'a'}, {9, 'b'}, {17, 'a'}, {25, 'b'}, {33, 'a'}, {38, 'a'}}},
      // Pressed again within the linger: the count goes on, no new first fan.
      {"again", "AAA" + std::string(5, '.') + "AAAA", {{1, 'a'}, {9, 'b'}}},
  };
  const std::vector<std::string> fan_a = {"217 300 270", "203 300 270", "217 300 276",
                                          "203 300 264", "217 300 282", "203 300 258"};
  const std::vector<std::string> fan_b = {"217 300 273", "203 300 267", "217 300 279",
                                          "203 300 261", "217 300 285", "203 300 255"};
  for (const Case& c : cases) {
    reset_game();
    PL_MAIN_n();
    Playing();
    std::vector<std::pair<int, char>> got;
    for (size_t f = 0; f < c.held.size(); ++f) {
      G().input.held = c.held[f] == 'A' ? BTN_ATTACK : 0;
      trace_clear();
      Step();
      const std::vector<std::string> shots = Shots();
      if (shots.empty()) continue;
      EXPECT_EQ(Count("sound 30"), 1) << c.name << " frame " << f + 1;
      EXPECT_TRUE(shots == fan_a || shots == fan_b) << c.name << " frame " << f + 1;
      got.push_back({static_cast<int>(f) + 1, shots == fan_a ? 'a' : 'b'});
    }
    EXPECT_EQ(got, c.volleys) << c.name;
  }
}

TEST_F(PlayerTest, ShotsLeaveFromThePositionBeforeTheMove) {
  Playing(100.0, 200.0);
  G().input.held = BTN_ATTACK;
  G().input.held_dirs = DIR_RIGHT;
  Step();
  EXPECT_EQ(Shots().front(), "107 200 270");
  EXPECT_EQ(p->x, 105.5);
  const ObjRecord& s = G().mt[0];
  EXPECT_EQ(s.kind, MT_SHOT);
  EXPECT_NEAR(s.vel_y, -15.0, 1e-9);
  EXPECT_EQ(s.sprite, 133);
  EXPECT_EQ(s.blend_mode, 2);
  EXPECT_EQ(s.scale, 1.2);
  EXPECT_EQ(s.angle, 270.0);
}

TEST_F(PlayerTest, EventModeMovesWithoutFiringAndTheCountdownsRun) {
  Playing();
  G().pg.volley_count = 5;
  G().pg.shot_linger = 10;
  G().pg.no_hit_timer = 10;
  G().stage.talk.event_mode = 1;
  G().input.held = BTN_ATTACK;
  G().input.held_dirs = DIR_UP;
  for (int f = 0; f < 8; ++f) Step();
  EXPECT_EQ(Shots().size(), 0u);
  EXPECT_EQ(Live(G().mt, kMtCount, MT_SHOT), 0);
  EXPECT_EQ(G().pg.volley_count, 5);
  EXPECT_EQ(G().pg.shot_linger, 2);
  EXPECT_EQ(G().pg.no_hit_timer, 2);
  EXPECT_DOUBLE_EQ(p->y, 300.0 - 8 * 5.5);
}

TEST_F(PlayerTest, DirectionPrioritySpeedsAndTheFieldClamp) {
  const double d7 = 7.0 / 1.41421356;
  struct Case {
    uint8_t dirs;
    uint8_t buttons;
    double dx, dy;
  } cases[] = {
      {DIR_UP, 0, 0, -7},
      {DIR_RIGHT, 0, 7, 0},
      {DIR_DOWN, 0, 0, 7},
      {DIR_LEFT, 0, -7, 0},
      {DIR_UP | DIR_RIGHT, 0, d7, -d7},
      {DIR_RIGHT | DIR_DOWN, 0, d7, d7},
      {DIR_DOWN | DIR_LEFT, 0, -d7, d7},
      {DIR_LEFT | DIR_UP, 0, -d7, -d7},
      {DIR_UP | DIR_DOWN, 0, 0, -7},
      {DIR_LEFT | DIR_RIGHT, 0, 7, 0},
      {DIR_UP | DIR_RIGHT | DIR_LEFT, 0, d7, -d7},
      {DIR_UP | DIR_RIGHT | DIR_DOWN | DIR_LEFT, 0, d7, -d7},
      {0, 0, 0, 0},
      {DIR_LEFT, BTN_SLOW, -3.7, 0},
      {DIR_LEFT, BTN_SLOW | BTN_ATTACK, -3.7, 0},
      {DIR_LEFT, BTN_ATTACK, -5.5, 0},
      {DIR_DOWN | DIR_RIGHT, BTN_SLOW, 3.7 / 1.41421356, 3.7 / 1.41421356},
  };
  for (const Case& c : cases) {
    Playing(200.0, 200.0);
    G().input.held = c.buttons;
    G().input.held_dirs = c.dirs;
    Step();
    EXPECT_EQ(p->x, 200.0 + c.dx) << int(c.dirs) << " " << int(c.buttons);
    EXPECT_EQ(p->y, 200.0 + c.dy) << int(c.dirs) << " " << int(c.buttons);
    EXPECT_EQ(p->slow, (c.buttons & BTN_SLOW) ? 1 : 0);
  }
  EXPECT_NEAR(d7, 4.95, 0.001);
  struct Edge {
    double x, y;
    uint8_t dirs;
    double wx, wy;
  } edges[] = {{20, 240, DIR_LEFT, 16, 240}, {400, 240, DIR_RIGHT, 404, 240},
               {210, 18, DIR_UP, 210, 16},   {210, 460, DIR_DOWN, 210, 464}};
  for (const Edge& e : edges) {
    Playing(e.x, e.y);
    G().input.held = 0;
    G().input.held_dirs = e.dirs;
    Step();
    EXPECT_EQ(p->x, e.wx);
    EXPECT_EQ(p->y, e.wy);
  }
}

TEST_F(PlayerTest, AfterAHitThePlayerBlinksWithoutHitsForThirtyNineFrames) {
  Playing();
  G().pg.no_hit_timer = 40;  // as a bullet sets it, after the player's update
  std::string blink, no_hit;
  for (int f = 0; f < 41; ++f) {
    Step();
    no_hit += p->no_hit ? '1' : '0';
    blink += p->visible ? '1' : '0';
  }
  EXPECT_EQ(no_hit, std::string(39, '1') + "00");
  EXPECT_EQ(blink.substr(0, 6), "001001");  // timers 0, 1, 2, ...
  EXPECT_EQ(blink.substr(39), "11");
}

class DyingTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    folder_ = MakeTempFolder();
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(home_.c_str()), 0);
    RemoveFolder(folder_);
    PlayerTest::TearDown();
  }
  std::string home_, folder_;
};

TEST_F(DyingTest, ExplodesForThreeHundredFramesThenReturnsToTheTitle) {
  Playing();
  StageState& st = G().stage;
  st.set_game_state(GameStateId::Stage);
  st.scene() = 7;
  st.sub_scene() = 2;
  st.scene_frames() = 99;
  G().pg.life_gauge = -5.0;
  Step();
  ASSERT_EQ(p->state.value, 2);
  // The effects stay, to be counted.
  OnUpdate(FC_EXP, [](ObjRecord*) {});
  OnUpdate(FC_HAJ, [](ObjRecord*) {});
  trace_clear();
  for (int f = 0; f < 320; ++f) {
    Step();
    EXPECT_EQ(G().pg.life_gauge, 0.0);
  }
  EXPECT_EQ(Live(G().fc, kFcCount, FC_EXP), 15);  // timers 0, 20, ..., 280
  EXPECT_EQ(Live(G().fc, kFcCount, FC_HAJ), 15);
  EXPECT_EQ(Count("sound 23"), 30);  // timers 0, 10, ..., 290
  EXPECT_EQ(Count("sound 24"), 10);  // timers 5, 35, ..., 275
  EXPECT_EQ(st.game_state(), GameStateId::Stage);
  Step();  // timer 320
  EXPECT_EQ(st.game_state(), GameStateId::Title);
  EXPECT_EQ(st.scene(), 0);
  EXPECT_EQ(st.sub_scene(), 0);
  EXPECT_EQ(st.scene_frames(), 0);
  EXPECT_EQ(p->alive, 1);
  EXPECT_EQ(Count("sound 23"), 30);
}

TEST_F(DyingTest, SavesOnlyBelowFiveThousandSlowFramesAndAStrictlyGreaterScore) {
  struct Case {
    int slow_frames, high, score;
    bool saved;
  } cases[] = {{0, 10, 11, true},    {4999, 10, 11, true}, {5000, 10, 11, false},
               {0, 11, 11, false},   {0, 12, 11, false}};
  for (const Case& c : cases) {
    std::remove("rec.hsd");
    reset_game();
    PL_MAIN_n();
    Playing();
    StageState& st = G().stage;
    st.slow_frames = c.slow_frames;
    st.high_score = c.high;
    st.score = c.score;
    p->state = {2, 320};
    Step();
    EXPECT_EQ(st.high_score, c.saved ? c.score : c.high) << c.slow_frames << " " << c.high;
    EXPECT_EQ(FileExists("rec.hsd"), c.saved) << c.slow_frames << " " << c.high;
    EXPECT_EQ(st.game_state(), GameStateId::Title);
  }
}

// Shots: one hit each, in pool order; the kill request at hp 0; removal.
TEST_F(PlayerTest, AShotHitsOnlyTheFirstTouchingEnemyInPoolOrder) {
  GameState& g = G();
  OnUpdate(EN_ZA, [](ObjRecord*) {});
  auto enemy = [&](double x, double hp, uint8_t shootable) {
    ObjRecord* e = Create(g.en, vacant_en, EN_ZA);
    e->x = x;
    e->y = 100.0;
    e->hp = hp;
    e->shootable = shootable;
    e->radius_vs_shot = 24.0;
    return e;
  };
  ObjRecord* unshootable = enemy(100.0, 30.0, 0);
  ObjRecord* dead = enemy(100.0, 0.0, 1);
  ObjRecord* first = enemy(110.0, 6.0, 1);
  ObjRecord* second = enemy(90.0, 30.0, 1);
  ObjRecord* s = &g.mt[vacant_mt()];
  MT_SHOT_n(s, 100.0, 100.0, 270.0);
  trace_clear();
  Step();
  EXPECT_EQ(unshootable->hp, 30.0);
  EXPECT_EQ(dead->hp, 0.0);
  EXPECT_EQ(first->hp, 0.0);
  EXPECT_EQ(first->kill, 1);
  EXPECT_EQ(second->hp, 30.0);
  EXPECT_EQ(second->kill, 0);
  EXPECT_EQ(s->alive, 0);
  EXPECT_EQ(s->x, 300.0);
  EXPECT_EQ(Count("sound 26"), 1);
  EXPECT_EQ(Live(g.fc, kFcCount, FC_EXP), 1);
  // The touching distance counts: 12 + 24.
  ObjRecord* t = &g.mt[vacant_mt()];
  MT_SHOT_n(t, 90.0 + 36.0, 100.0, 0.0);
  Step();
  EXPECT_EQ(second->hp, 24.0);
}

TEST_F(PlayerTest, ShotsAreRemovedBeyondThirtyTwoPixelsOutside) {
  struct Case {
    double x, y, heading;
    int frames_alive;  // frames after which the shot still lives
  } cases[] = {{437.0, 240.0, 0.0, 1}, {436.9, 240.0, 0.0, 1}, {210.0, -17.0, 270.0, 1},
               {210.0, 497.0, 90.0, 1}, {-17.0, 240.0, 180.0, 1}, {438.0, 240.0, 0.0, 0}};
  for (const Case& c : cases) {
    reset_pools();
    ObjRecord* s = &G().mt[vacant_mt()];
    MT_SHOT_n(s, c.x, c.y, c.heading);
    int frames = 0;
    while (s->alive && frames < 10) {
      Step();
      frames += s->alive;
    }
    EXPECT_EQ(frames, c.frames_alive) << c.x << " " << c.y;
  }
}

// The eraser: its look by variant, its radius, the erase frames, the fade.
TEST_F(PlayerTest, TheEraserErasesAtItsFramesWithItsGrowingRadius) {
  GameState& g = G();
  ObjRecord* e = &g.mt[vacant_mt()];
  MT_DEL_ET_n(e, 3, 200.0, 200.0);
  EXPECT_EQ(e->sprite, 472);
  EXPECT_EQ(e->blend_mode, 1);
  EXPECT_EQ(e->blend_value, 96.0);
  EXPECT_EQ(e->generic_draw, 0);
  // A still bullet at a given distance right of the eraser: first frame erased.
  struct Case {
    double distance;
    int erased_at;
  } cases[] = {{80.0, 1}, {80.01, 11}, {280.0, 11}, {280.01, 21}, {480.0, 21}, {1280.0, 61}, {1280.01, 0}};
  // The bullets stand still and mark the frame of their kill request.
  OnUpdate(ET_STR, [](ObjRecord* r) {
    if (r->kill) r->kill = 0, r->param = 1;
  });
  std::vector<ObjRecord*> bullets;
  for (const Case& c : cases) {
    ObjRecord* b = &g.et[vacant_et()];
    ET_STR_n(b, 1, 1, 200.0 + c.distance, 200.0, 0.0, 0.0);
    bullets.push_back(b);
  }
  std::vector<int> erased(bullets.size(), 0);
  int removed_at = 0;
  for (int f = 1; f <= 80 && !removed_at; ++f) {
    Step();
    if (f == 1) {
      EXPECT_EQ(e->radius_vs_player, 70.0);
    }
    for (size_t i = 0; i < bullets.size(); ++i)
      if (!erased[i] && bullets[i]->param == 1) erased[i] = f;
    if (f == 20) {
      EXPECT_EQ(e->state.value, 1);
    }
    if (f == 68) {
      EXPECT_EQ(e->blend_value, 0.0);
    }
    if (!e->alive) removed_at = f;
  }
  for (size_t i = 0; i < bullets.size(); ++i) EXPECT_EQ(erased[i], cases[i].erased_at) << cases[i].distance;
  EXPECT_EQ(removed_at, 69);  // 20 growing frames, 48 fading, then removal
}

TEST_F(PlayerTest, TheEraserEndsSpinAndFadeInRadiansAndErasesNoFadingBullet) {
  GameState& g = G();
  ObjRecord* e = &g.mt[vacant_mt()];
  MT_DEL_ET_n(e, 2, 100.4, 99.5);
  e->spin = 10.0;
  e->angle = 0.0;
  trace_clear();
  MT_DEL_ET_draw(e);
  const std::vector<std::string> blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 4u);
  // The degree values go over as radians: 10 "radians" shown in degrees.
  char want[4][160];
  const double deg = 10.0 * 180.0 / kPi;
  std::snprintf(want[0], sizeof want[0], "BlitGraphRotated sprite=471 x=100 y=100 scale=1 angle=%g blend=1/96", deg);
  std::snprintf(want[1], sizeof want[1], "BlitGraphRotated sprite=471 x=100 y=100 scale=1 angle=%g blend=1/96", -deg);
  std::snprintf(want[2], sizeof want[2], "BlitGraphRotated sprite=471 x=100 y=100 scale=%g angle=%g blend=2/96",
                1 / 0.7, deg);
  std::snprintf(want[3], sizeof want[3], "BlitGraphRotated sprite=471 x=100 y=100 scale=%g angle=%g blend=2/96",
                1 / 0.7, -deg);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(blits[i].rfind(want[i], 0), 0u) << blits[i];
  // A bullet already fading is not erasable.
  ObjRecord* b = &g.et[vacant_et()];
  ET_STR_n(b, 1, 1, 100.0, 100.0, 0.0, 0.0);
  b->shootable = 0;
  Step();
  EXPECT_EQ(b->state.value, 0);
}

}  // namespace
