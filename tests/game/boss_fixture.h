// A boss world: fresh pools, the player fixed, a boss made in EN record 0 with
// event mode on (as the stage does), and every creator call of the boss
// recorded with the boss frame and the boss's step and step counter.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world_fixture.h"
#include "gmath.h"
#include "stage/boss.h"
#include "stage/boss_framework.h"
#include "stage/stage_trace.h"

struct BossCall {
  int frame;  // boss frame; its first script run is 0
  int state, step, t;
  StageEvent e;
};

// Tolerance for the headings and positions the bosses compute.
constexpr double kEps = 1e-9;

class BossTest : public WorldTest {
 protected:
  static constexpr double kPlayerX = 210.0;
  static constexpr double kPlayerY = 400.0;

  static std::vector<BossCall>& Calls() {
    static std::vector<BossCall> c;
    return c;
  }
  static int& Now() {
    static int f = 0;
    return f;
  }

  void SetUp() override {
    WorldTest::SetUp();
    trace_enable(false);
    Calls().clear();
    Now() = 0;
    old_sink_ = stage_set_sink([](const StageEvent& e) {
      const ObjRecord& b = G().en[0];
      Calls().push_back({Now(), b.state.value, b.step.value, b.step.timer, e});
    });
    G().player.x = kPlayerX;
    G().player.y = kPlayerY;
    G().stage.talk.event_mode = 1;
  }
  void TearDown() override {
    // The boss passes only valid values to the creators it calls.
    EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
    stage_set_sink(old_sink_);
    WorldTest::TearDown();
  }

  static ObjRecord& Boss() { return G().en[0]; }
  static BossState& Bar() { return G().stage.boss; }
  static TalkState& Talk() { return G().stage.talk; }

  // Makes the boss with its creator on the record the finder gives.
  static void Make(void (*creator)(ObjRecord*)) {
    const int i = vacant_en();
    ASSERT_EQ(i, 0);
    creator(&G().en[i]);
  }

  // One game frame of the object passes, numbered as a boss frame.
  static void Frame() {
    Step();
    Now() += 1;
  }
  static void Run(int frames) {
    for (int f = 0; f < frames; ++f) Frame();
  }

  // Puts the boss at the start of battle state k, its bar active, at (x, y).
  static void JumpToBar(int k, double x = 210.0, double y = 110.0) {
    ObjRecord& r = Boss();
    r.state = {k, 0};
    r.step = {0, 0};
    r.x = r.base_x = x;
    r.y = r.base_y = y;
    r.wobble_x = r.wobble_y = r.move_x = r.move_y = 0.0;
    Bar().current_bar = k;
    Bar().bar_timer = 0;
    Bar().time_limit = 6000;
    Talk().event_mode = 0;
  }

  // What the creator of each boss sets its own way.
  struct Created {
    int kind;
    int sprite;
    double scale;
    double shot_radius;
    std::vector<double> bar_hps;  // from bar 1
    const char* caption;
    int entry_variant;  // 0: the calls were cleared since
  };
  // The boss as its creator left it, with its entry effect.
  static void ExpectCreated(const Created& c) {
    const ObjRecord& r = Boss();
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.sprite, c.sprite);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(r.radius_vs_shot, c.shot_radius);
    EXPECT_EQ(r.radius_vs_player, 0.0);
    EXPECT_EQ(r.shootable, 1);
    EXPECT_EQ(r.hp, c.bar_hps[0]);
    EXPECT_EQ(r.x, 187.0);
    EXPECT_EQ(r.y, -46.0);
    const BossState& b = Bar();
    const int bars = int(c.bar_hps.size());
    EXPECT_EQ(b.present, 1);
    EXPECT_EQ(b.last_bar, bars);
    EXPECT_EQ(b.current_bar, 1);
    EXPECT_EQ(b.bar_hp[0], 0.0);
    for (int k = 1; k <= bars; ++k) EXPECT_EQ(b.bar_hp[k], c.bar_hps[k - 1]) << k;
    EXPECT_EQ(b.bar_hp[bars + 1], 0.0);
    EXPECT_EQ(b.bar_hp[10], 0.0);
    EXPECT_STREQ(b.caption, c.caption);
    if (c.entry_variant == 0) return;
    const auto enw = CallsOf("FC_ENW_n");
    ASSERT_EQ(enw.size(), 1u);
    EXPECT_EQ(enw[0].e.args[0], double(c.entry_variant));
    EXPECT_EQ(enw[0].e.args[1], 0.0);
  }

  // One frame with a kill request, its calls and the break sound's request alone.
  static void KillFrame() {
    Calls().clear();
    G().sounds[24].request = 0;
    Boss().kill = 1;
    Frame();
  }

  static std::vector<BossCall> CallsOf(const std::string& what) {
    std::vector<BossCall> out;
    for (const BossCall& c : Calls())
      if (what == c.e.what) out.push_back(c);
    return out;
  }
  // A bullet's heading relative to the aim from its start at the player.
  static double FromAim(const BossCall& c, int heading_index) {
    const double* a = c.e.args;
    const double x = a[heading_index - 2], y = a[heading_index - 1];
    return a[heading_index] - angle_to(x, y, kPlayerX, kPlayerY);
  }

  StageSink old_sink_ = nullptr;
};
