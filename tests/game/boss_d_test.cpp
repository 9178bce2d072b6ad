// Boss D from the trace of its creator calls: creator values and bars, the
// music at the intro's end, its pages, and every volley of its five phases
// checked frame by frame against a table of (state, step, t) rows.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/boss_fixture.h"
#include "game/stage_fixture.h"
#include "game/picture_fixture.h"
#include "input_map.h"
#include "res_table.h"
#include "texts.h"
#include "zarvo.h"

namespace boss_d_test {

// What the boss was before one of its frames ran.
struct Before {
  int frame, state, step, t;
  double x, y;
  int turns;  // frames so far (this one included) that turned angles A and B
  bool sound = false;  // the frame requested the volley sound
};

class BossDTest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    Make(EN_BSD_n);
    targets_.clear();
    state_seen_ = -1;
    turns_ = 0;
  }

  // Runs frames and records the boss before each; angles A and B turn in
  // steps 2 and 3 of state 4 and in step 3 of state 5.
  std::vector<Before> Track(int frames) {
    std::vector<Before> out;
    for (int f = 0; f < frames; ++f) {
      const ObjRecord& r = Boss();
      const int s = r.state.value, st = r.step.value;
      if (s != state_seen_) {
        state_seen_ = s;
        turns_ = 0;
      }
      if ((s == 4 && (st == 2 || st == 3)) || (s == 5 && st == 3)) ++turns_;
      out.push_back({Now(), s, st, r.step.timer, r.x, r.y, turns_});
      G().sounds[19].request = 0;
      Frame();
      out.back().sound = G().sounds[19].request == 1;
      if (st == 1 && r.step.value == 2) targets_.push_back({r.target_x, r.target_y});
    }
    return out;
  }

  std::vector<std::pair<double, double>> targets_;  // picked in order
  int state_seen_ = -1;
  int turns_ = 0;
};

// ---- creator, bars, music ----

TEST_F(BossDTest, CreatorValuesAndEntryEffect) {
  ExpectCreated({EN_BSD, 129, 1.0, 40.0, {1900, 1700, 1700, 2000, 1700}, kBossDName, 6});
}

// Each kill request breaks a bar into the next bar's own hit points, with
// eraser variant 4 and 100 points; the fifth defeats the boss.
TEST_F(BossDTest, BarsBreakIntoTheirOwnHitPoints) {
  JumpToBar(1);
  Run(3);
  struct Row {
    int bar_after;
    double hp_after;
    int state_after;
  };
  const Row rows[] = {{2, 1700, 2}, {3, 1700, 3}, {4, 2000, 4}, {5, 1700, 5}, {10, 0, 99}};
  int score = G().stage.score;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bar_after);
    Calls().clear();
    Boss().kill = 1;
    Frame();
    Frame();  // the defeat's next prologue reads bar 10
    EXPECT_EQ(Bar().current_bar, row.bar_after);
    EXPECT_EQ(Boss().hp, row.hp_after);
    EXPECT_EQ(Boss().state.value, row.state_after);
    score += 100;
    EXPECT_EQ(G().stage.score, score);
    const auto del = CallsOf("MT_DEL_ET_n");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].e.args[0], 4.0);
  }
}

// The intro's end starts bgm_n1b3 and its caption, with pages or without.
TEST_F(BossDTest, IntroEndStartsTheMusic) {
  struct Case {
    uint8_t endless;
    int end_frame;  // the boss frame that ran step 50
    bool pages;
  };
  for (const Case c : {Case{0, 204 + 8 * 20, true}, Case{1, 204, false}}) {
    SCOPED_TRACE(int(c.endless));
    TearDown();
    SetUp();
    G().stage.endless = c.endless;
    G().input.held = BTN_SLOW;
    bool wrote = false;
    while (Boss().state.value == 0 && Now() < 2000) {
      Frame();
      wrote = wrote || Talk().talking(1) || Talk().talking(2);
    }
    EXPECT_EQ(wrote, c.pages);
    const auto play = CallsOf("play_bgm");
    const auto caption = CallsOf("show_bgm_caption");
    ASSERT_EQ(play.size(), 1u);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(play[0].e.args[0], double(bgm_n1b3));
    EXPECT_EQ(caption[0].e.args[0], double(bgm_n1b3));
    EXPECT_EQ(play[0].frame, c.end_frame);
    EXPECT_EQ(caption[0].frame, c.end_frame);
    EXPECT_EQ(G().stage.caption_text, kTextBgmCaption[bgm_n1b3]);
    EXPECT_EQ(G().stage.caption_on, 1);
    EXPECT_EQ(Talk().event_mode, 0);
    EXPECT_EQ(Boss().glow_level, 1);
  }
}

// ---- pages ----

struct PageRow {
  int step, speaker, expression, row, write_frame;
};

// With slow held every page lasts exactly its 20 frames; each is written on
// its write frame into its speaker's window from its row of the text table,
// and the defeat's first page shows no window in its first two frames.
TEST_F(BossDTest, PagesBySceneWithSlowHeld) {
  const PageRow intro[] = {{10, 2, 1, 0, 0}, {11, 1, 2, 1, 0}, {12, 2, 2, 2, 0}, {13, 1, 2, 3, 0},
                           {14, 2, 2, 4, 0}, {15, 1, 2, 5, 0}, {16, 2, 2, 6, 0}, {17, 1, 2, 7, 0}};
  const PageRow defeat[] = {{10, 2, 1, 0, 2}, {11, 1, 1, 1, 0}, {13, 2, 1, 2, 0},
                            {14, 1, 1, 3, 0}, {15, 2, 1, 4, 0}, {16, 1, 1, 5, 0}};
  struct Scene {
    const char* name;
    int state;
    const PageRow* rows;
    int n;
    const char* const (*text)[3];
  };
  const Scene scenes[] = {{"intro", 0, intro, 8, kBossDIntro}, {"defeat", 99, defeat, 6, kBossDDefeat}};
  for (const Scene& sc : scenes) {
    SCOPED_TRACE(sc.name);
    TearDown();
    SetUp();
    if (sc.state == 99) {
      JumpToBar(5);
      Run(3);
      Boss().kill = 1;
      Frame();
    }
    G().input.held = BTN_SLOW;
    std::vector<int> steps, lengths;
    while (Boss().alive && Boss().state.value == sc.state && Boss().step.value < 50 && Now() < 5000) {
      const int step = Boss().step.value, t = Boss().step.timer;
      Frame();
      if (step < 10) continue;
      if (t == 0) {
        steps.push_back(step);
        lengths.push_back(0);
      }
      lengths.back() += 1;
      const PageRow* row = nullptr;
      for (int k = 0; k < sc.n; ++k)
        if (sc.rows[k].step == step) row = &sc.rows[k];
      ASSERT_NE(row, nullptr) << step;
      const int s = row->speaker, o = 3 - s;
      if (t < row->write_frame) {
        EXPECT_EQ(Talk().talking(1) + Talk().talking(2), 0) << step << " t " << t;
        continue;
      }
      if (t != row->write_frame) continue;
      EXPECT_EQ(Talk().talking(s), 1) << step;
      EXPECT_EQ(Talk().portrait_shown(s), 1) << step;
      EXPECT_EQ(Talk().highlight(s), 1) << step;
      EXPECT_EQ(Talk().talking(o), 0) << step;
      EXPECT_EQ(Talk().highlight(o), 0) << step;
      EXPECT_EQ(Talk().expression(s), row->expression) << step;
      for (int n = 0; n < 3; ++n) EXPECT_EQ(Talk().line(s, n), sc.text[row->row][n]) << step << " " << n;
    }
    std::vector<int> want_steps;
    for (int k = 0; k < sc.n; ++k) want_steps.push_back(sc.rows[k].step);
    EXPECT_EQ(steps, want_steps);
    EXPECT_EQ(lengths, std::vector<int>(sc.n, 20));
    EXPECT_EQ(Boss().step.value, 50);
  }
}

// The defeat leaves the stage's event mode on when the boss is freed.
TEST_F(BossDTest, DefeatLeavesAndKeepsEventMode) {
  G().stage.endless = 1;
  JumpToBar(5);
  Run(3);
  Boss().kill = 1;
  Frame();
  for (int f = 0; f < 600 && Boss().alive; ++f) Frame();
  EXPECT_EQ(Boss().alive, 0);
  EXPECT_EQ(Bar().present, 0);
  EXPECT_EQ(Talk().event_mode, 1);
  EXPECT_EQ(CallsOf("MT_DEL_ET_n").back().e.args[0], 4.0);
}

// ---- volleys ----

enum class Mode { Abs, Aim, Fan, Radar, Hat };

// One expected call: a bullet (heading absolute, from the aim, or from its
// fan's centre bullet; a radar bullet's heading range starts at h) or a burst.
struct Want {
  Mode m;
  double x, y, h, v;
  int c;  // colour; a burst: look
  int variant = 0;
  int centre = -1;  // fan: index of its centre bullet in the frame's calls
};

struct Ctx {
  double x, y, a, b;
};
using Volley = std::function<void(const Ctx&, std::vector<Want>&)>;

struct Row {
  int state, step, mod, rem;
  Volley fire;
};

Volley Fan(std::vector<double> turns, std::vector<double> speeds, std::vector<int> colours) {
  return [=](const Ctx& c, std::vector<Want>& w) {
    const int centre = int(w.size()) + 4;
    for (int k = 0; k < 9; ++k) w.push_back({Mode::Fan, c.x, c.y, turns[k], speeds[k], colours[k], 0, centre});
  };
}
const std::vector<double> kF1Turns = {-20, -15, -10, -5, 0, 5, 10, 15, 20};
const std::vector<double> kFanSpeeds = {4.3, 3.9, 3.5, 3.1, 2.7, 3.1, 3.5, 3.9, 4.3};
const std::vector<int> k28 = {2, 8, 2, 8, 2, 8, 2, 8, 2};
Volley F1(int c) { return Fan(kF1Turns, kFanSpeeds, std::vector<int>(9, c)); }
Volley F1Alt() { return Fan(kF1Turns, kFanSpeeds, k28); }
Volley F2() { return Fan({-13, -10, -7, -5, 0, 5, 7, 10, 13}, kFanSpeeds, {1, 2, 1, 2, 1, 2, 1, 2, 1}); }
Volley F3() { return Fan(kF1Turns, {3.01, 2.73, 2.45, 2.17, 1.89, 2.17, 2.45, 2.73, 3.01}, k28); }
Volley Hat(int look, int variant) {
  return [=](const Ctx& c, std::vector<Want>& w) { w.push_back({Mode::Hat, c.x, c.y, 0, 0, look, variant}); };
}
Volley F4() {
  return [](const Ctx& c, std::vector<Want>& w) {
    for (int k = 0; k < 7; ++k) w.push_back({Mode::Aim, c.x, c.y, k * 360.0 / 7.0, 5.0, 8});
  };
}
Volley Radar(double low) {
  return [=](const Ctx& c, std::vector<Want>& w) {
    for (int k = 0; k < 9; ++k) w.push_back({Mode::Radar, c.x, c.y, low, 0, 0});
  };
}
Volley Cross(double dx, double dy, std::vector<double> speeds, int ac, int bd) {
  return [=](const Ctx& c, std::vector<Want>& w) {
    for (double v : speeds)
      for (int k = 0; k < 4; ++k) w.push_back({Mode::Abs, c.x + dx, c.y + dy, c.a + 90 * k, v, k % 2 ? bd : ac});
  };
}
Volley PairsAB() {
  return [](const Ctx& c, std::vector<Want>& w) {
    for (double v : {2.3, 2.0, 1.7}) {
      w.push_back({Mode::Abs, c.x, c.y, c.a, v, 6});
      w.push_back({Mode::Abs, c.x, c.y, c.a + 180, v, 3});
    }
    w.push_back({Mode::Abs, c.x, c.y, c.b, 2.3, 6});
    w.push_back({Mode::Abs, c.x, c.y, c.b + 180, 2.3, 3});
  };
}
Volley Ring32() {
  return [](const Ctx& c, std::vector<Want>& w) {
    for (int k = 0; k < 32; ++k) w.push_back({Mode::Aim, c.x, c.y, k * 11.25, 2.3, k % 2 ? 6 : 3});
  };
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {1, 2, 3, 2, F1(2)},
      {1, 2, 20, 3, Hat(1, 2)},
      {1, 3, 3, 2, F1(8)},
      {1, 3, 20, 3, Hat(1, 2)},
      {2, 3, 7, 3, F1Alt()},
      {2, 3, 20, 3, Hat(1, 2)},
      {2, 3, 60, 0, Radar(180)},
      {2, 3, 60, 0, Hat(2, 1)},
      {2, 3, 60, 30, Radar(270)},
      {2, 3, 60, 30, Hat(5, 1)},
      {3, 2, 10, 3, F2()},
      {3, 2, 20, 3, Hat(1, 2)},
      {3, 3, 10, 3, F3()},
      {3, 3, 20, 3, Hat(1, 2)},
      {3, 3, 3, 1, F4()},
      {3, 3, 3, 1, Hat(4, 1)},
      {4, 2, 50, 20, Cross(50, 50, {2.6, 2.1, 1.6}, 2, 8)},
      {4, 2, 50, 40, Cross(-50, 50, {2.6, 2.1, 1.6}, 8, 2)},
      {4, 2, 60, 10, Cross(50, -50, {2.6, 1.6}, 8, 8)},
      {4, 2, 60, 30, Cross(-50, -50, {2.6, 1.6}, 2, 2)},
      {4, 3, 15, 2, Cross(20, 20, {2.6, 2.1, 1.6}, 2, 3)},
      {4, 3, 15, 2, Cross(-20, 20, {2.6, 2.1, 1.6}, 1, 2)},
      {4, 3, 10, 5, Cross(30, -20, {2.6, 1.6}, 3, 4)},
      {4, 3, 10, 5, Cross(-30, -20, {2.6, 1.6}, 3, 4)},
      {5, 3, 60, 1, Hat(3, 2)},
      {5, 3, 22, 1, PairsAB()},
      {5, 3, 30, 10, Ring32()},
      {5, 3, 20, 2, Cross(17, 17, {3.9, 3.15, 2.4}, 2, 8)},
      {5, 3, 30, 2, Cross(-17, 17, {3.9, 3.15, 2.4}, 8, 2)},
      {5, 3, 40, 12, Cross(17, -17, {3.9, 2.4}, 2, 2)},
      {5, 3, 50, 12, Cross(-17, -17, {3.9, 2.4}, 8, 8)},
      {5, 3, 50, 3, F1Alt()},
      {5, 3, 20, 3, Hat(1, 2)},
  };
  return rows;
}

bool IsVolleyCall(const StageEvent& e) {
  const std::string w = e.what;
  return w == "ET_STR_n" || w == "ET_RDR_n" || w == "FC_HAT_n";
}

// Compares one frame's calls with the rows whose test holds, in table order;
// counts each row that fired.
void CheckFrame(const Before& b, const std::vector<const StageEvent*>& got, std::vector<int>& fired) {
  const Ctx ctx{b.x, b.y, 3.0 * b.turns, -3.0 * b.turns};
  std::vector<Want> want;
  const auto& rows = Rows();
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& r = rows[k];
    if (r.state != b.state || r.step != b.step || b.t % r.mod != r.rem) continue;
    r.fire(ctx, want);
    fired[k] += 1;
  }
  ASSERT_EQ(got.size(), want.size()) << "state " << b.state << " step " << b.step << " t " << b.t;
  bool bullets = false;
  for (const Want& w : want) bullets = bullets || w.m != Mode::Hat;
  EXPECT_EQ(b.sound, bullets) << "state " << b.state << " step " << b.step << " t " << b.t;
  for (size_t i = 0; i < want.size(); ++i) {
    const Want& w = want[i];
    const StageEvent& e = *got[i];
    SCOPED_TRACE(testing::Message() << "state " << b.state << " step " << b.step << " t " << b.t << " call " << i);
    if (w.m == Mode::Hat) {
      ASSERT_STREQ(e.what, "FC_HAT_n");
      EXPECT_EQ(e.args[0], w.c);
      EXPECT_EQ(e.args[1], w.variant);
      EXPECT_EQ(e.args[2], w.x);
      EXPECT_EQ(e.args[3], w.y);
      continue;
    }
    if (w.m == Mode::Radar) {
      // size, delay, colour, x, y, heading, speed, rate 1, new heading, rate 2, limit
      ASSERT_STREQ(e.what, "ET_RDR_n");
      const double* a = e.args;
      EXPECT_EQ(a[0], 2.0);
      EXPECT_EQ(a[1], 60.0);
      EXPECT_TRUE(a[2] == 2.0 || a[2] == 8.0) << a[2];
      EXPECT_EQ(a[3], w.x);
      EXPECT_EQ(a[4], w.y);
      EXPECT_GE(a[5], w.h);
      EXPECT_LE(a[5], w.h + 90.0);
      EXPECT_GE(a[6], 1.0);
      EXPECT_LE(a[6], 3.5);
      EXPECT_EQ(a[7], -0.02);
      EXPECT_GE(a[8], 85.0);
      EXPECT_LE(a[8], 95.0);
      EXPECT_EQ(a[9], 0.05);
      EXPECT_EQ(a[10], 2.3);
      continue;
    }
    // size, colour, x, y, heading, speed
    ASSERT_STREQ(e.what, "ET_STR_n");
    const double* a = e.args;
    EXPECT_EQ(a[0], 2.0);
    EXPECT_EQ(a[1], w.c);
    EXPECT_NEAR(a[2], w.x, kEps);
    EXPECT_NEAR(a[3], w.y, kEps);
    EXPECT_EQ(a[5], w.v);
    if (w.m == Mode::Abs) {
      EXPECT_NEAR(a[4], w.h, kEps);
    } else if (w.m == Mode::Aim) {
      EXPECT_NEAR(a[4] - angle_to(a[2], a[3], G().player.x, G().player.y), w.h, 1e-6);
    } else {
      const double centre = got[w.centre]->args[4];
      EXPECT_GE(centre, 100.0);
      EXPECT_LE(centre, 440.0);
      EXPECT_NEAR(a[4] - centre, w.h, 1e-6);
    }
  }
}

// Runs the boss from the start of battle state k and checks every frame.
class BossDVolleyTest : public BossDTest {
 protected:
  std::vector<Before> RunPhase(int state, int frames, std::vector<int>& fired) {
    JumpToBar(state);
    const std::vector<Before> run = Track(frames);
    std::vector<std::vector<const StageEvent*>> by_frame(size_t(Now()) + 1);
    for (const BossCall& c : Calls())
      if (IsVolleyCall(c.e)) by_frame[size_t(c.frame)].push_back(&c.e);
    fired.assign(Rows().size(), 0);
    for (const Before& b : run) {
      EXPECT_EQ(b.state, state);
      CheckFrame(b, by_frame[size_t(b.frame)], fired);
      if (HasFatalFailure()) break;
    }
    for (size_t k = 0; k < Rows().size(); ++k) {
      if (Rows()[k].state != state) continue;
      EXPECT_GT(fired[k], 0) << "row " << k;
    }
    return run;
  }
};

// Phases 1, 3 and 4 walk their tables from the first target; their volleys
// and bursts, frame by frame.
TEST_F(BossDVolleyTest, WalkingPhases) {
  struct Case {
    int state, frames;
    std::vector<std::pair<double, double>> table;
  };
  const std::vector<Case> cases = {
      {1, 1800, {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}}},
      {3, 1500, {{348, 110}, {279, 136}, {141, 136}, {72, 110}}},
      {4, 1500, {{348, 110}, {279, 136}, {141, 136}, {72, 110}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    std::vector<int> fired;
    const auto run = RunPhase(c.state, c.frames, fired);
    ASSERT_GE(targets_.size(), c.table.size() + 1);
    for (size_t k = 0; k < targets_.size(); ++k) EXPECT_EQ(targets_[k], c.table[k % c.table.size()]) << k;
    // Each stand lasts 180 frames, then the next target.
    int stands = 0;
    for (size_t k = 0; k + 1 < run.size(); ++k) {
      if (run[k].step == 3 && run[k + 1].step == 1) {
        EXPECT_EQ(run[k].t, 179);
        ++stands;
      }
    }
    EXPECT_GE(stands, int(c.table.size()));
    // Phases 3 and 4 settle at once with aura 2; phase 1 after 60 frames with aura 1.
    EXPECT_EQ(Boss().glow_level, c.state == 1 ? 1 : 2);
  }
}

// Phase 2 moves once to (210, 136) and then stands still, firing its fans and
// radar volleys; phase 5 moves once and swings, its crosses turning.
TEST_F(BossDVolleyTest, StandingAndSwingingPhases) {
  std::vector<int> fired;
  const auto run2 = RunPhase(2, 900, fired);
  ASSERT_EQ(Boss().step.value, 3);
  int stand_from = -1;
  for (const Before& b : run2)
    if (b.step == 3 && stand_from < 0) stand_from = b.frame;
  ASSERT_GT(stand_from, 0);
  EXPECT_GE(fired[6], 5);  // radar volleys of frame 0 of each 60
  // Standing still: position, offsets and base never change again.
  for (const Before& b : run2) {
    if (b.frame <= stand_from) continue;
    EXPECT_EQ(b.x, run2.back().x);
    EXPECT_EQ(b.y, run2.back().y);
  }
  EXPECT_NEAR(Boss().x, 210.0, 3.0);
  EXPECT_NEAR(Boss().y, 136.0, 3.0);
  EXPECT_EQ(Boss().wobble_x, 0.0);
  EXPECT_EQ(Boss().wobble_y, 0.0);
  EXPECT_EQ(Boss().move_x, 0.0);
  EXPECT_EQ(Boss().move_y, 0.0);
  EXPECT_EQ(G().stage.brightness, 160.0);

  TearDown();
  SetUp();
  const auto run5 = RunPhase(5, 1000, fired);
  ASSERT_EQ(Boss().step.value, 3);
  double lo = 1e9, hi = -1e9;
  for (const Before& b : run5) {
    if (b.step != 3) continue;
    lo = std::min(lo, b.x - Boss().base_x);
    hi = std::max(hi, b.x - Boss().base_x);
  }
  EXPECT_NEAR(lo, -160.0, 0.5);
  EXPECT_NEAR(hi, 160.0, 0.5);
  EXPECT_EQ(G().stage.brightness, 128.0);
}

// Each phase settles after its pause with its aura, then darkens the stage
// by its rule in steps 2 and 3.
TEST_F(BossDTest, PhaseSettleAuraAndBrightness) {
  struct Case {
    int state, settle_frames, aura;
    double drop2, drop3;
  };
  const Case cases[] = {
      {1, 60, 1, 0.3, 0.3}, {2, 60, 1, 0.3, 0.3}, {3, 1, 2, 1.3, 1.6}, {4, 1, 2, 1.3, 1.6}, {5, 60, 1, 1.3, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    JumpToBar(c.state);
    int frames = 0;
    while (Boss().step.value == 0 && frames < 100) {
      EXPECT_EQ(Boss().glow_level, 0);
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.settle_frames);
    EXPECT_EQ(Boss().glow_level, c.aura);
    for (int step : {2, 3}) {
      while (Boss().step.value != step && Now() < 2000) Frame();
      ASSERT_EQ(Boss().step.value, step);
      G().stage.brightness = 250.0;
      Frame();
      EXPECT_NEAR(G().stage.brightness, 250.0 - (step == 2 ? c.drop2 : c.drop3), kEps) << step;
    }
  }
}

// Every radar bullet draws heading, turn offset, speed and colour in this
// order: four draws each, nothing else drawn in the volley's frame but the
// one centre of a fan fired before it (t = 150).
TEST_F(BossDTest, RadarBulletsDrawFourEachInOrder) {
  JumpToBar(2);
  while (Boss().step.value != 3 && Now() < 1000) Frame();
  ASSERT_EQ(Boss().step.value, 3);
  struct Case {
    int t;
    double low;
    bool fan;
  };
  for (const Case c : {Case{0, 180, false}, Case{30, 270, false}, Case{150, 270, true}}) {
    SCOPED_TRACE(c.t);
    while (Boss().step.timer != c.t) Frame();
    Calls().clear();
    SeedRandom(4321);
    Frame();
    const int next = RandomUpTo(1 << 30);
    const auto got = CallsOf("ET_RDR_n");
    const auto fan = CallsOf("ET_STR_n");
    ASSERT_EQ(got.size(), 9u);
    ASSERT_EQ(fan.size(), c.fan ? 9u : 0u);
    SeedRandom(4321);
    if (c.fan) {
      const double centre = rand_range(340.0, 100.0);
      EXPECT_EQ(fan[4].e.args[4], centre);
    }
    for (const BossCall& b : got) {
      const double heading = rand_range(90.0, c.low);
      const double turn = rand_range(10.0, -5.0);
      const double speed = rand_range(2.5, 1.0);
      const int pick = RandomUpTo(1);
      EXPECT_EQ(b.e.args[5], heading);
      EXPECT_EQ(b.e.args[8], 90.0 + turn);
      EXPECT_EQ(b.e.args[6], speed);
      EXPECT_EQ(b.e.args[2], pick == 0 ? 2.0 : 8.0);
    }
    EXPECT_EQ(RandomUpTo(1 << 30), next);
  }
}

// Through the stage: scene 200 makes boss D; its intro ends with its music,
// five kill requests bring the defeat, it leaves with event mode still on,
// and scene 201's music scene clears it.
TEST_F(StageTest, BossDFoughtThroughScene200) {
  ObjRecord* r = MeetBoss(200, "EN_BSD_n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, EN_BSD);
  const auto play = Events("play_bgm", 200);
  ASSERT_EQ(play.size(), 1u);
  EXPECT_EQ(play[0].args[0], double(bgm_n1b3));
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  BreakBars(r, 5);
  EXPECT_EQ(G().stage.boss.current_bar, 10);
  EXPECT_GT(RunScene(3000), 0);
  EXPECT_EQ(G().stage.scene(), 201);
  EXPECT_EQ(G().stage.boss.present, 0);
  EXPECT_EQ(G().stage.talk.event_mode, 1);
  EXPECT_GT(RunScene(), 0);
  EXPECT_EQ(Events("event_off", 201).size(), 1u);
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

// ---- a picture ----

constexpr int kW = 420;
constexpr int kH = 480;

// The bullets of the two radar volleys of a 60-frame period as trails,
// written as build/boss_d_radar.png: they scatter into the upper-left and the
// upper-right quarter, then fall almost straight down.
TEST_F(BossDTest, RadarVolleyAsAPicture) {
  JumpToBar(2);
  while (Boss().step.value != 3 && Now() < 1000) Frame();
  while (Boss().step.timer != 0) Frame();
  std::vector<Rgb> px(size_t(kW) * kH, Rgb{16, 16, 24});
  auto put = [&](int x, int y, Rgb c) {
    if (x >= 0 && x < kW && y >= 0 && y < kH) px[size_t(y) * kW + x] = c;
  };
  auto dot = [&](double cx, double cy, int r, Rgb c) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= r * r) put(int(std::lround(cx)) + dx, int(std::lround(cy)) + dy, c);
  };
  const Rgb colours[2] = {{240, 96, 80}, {96, 160, 255}};
  const double boss_y = Boss().y;
  dot(Boss().x, boss_y, 6, Rgb{230, 230, 230});

  // The volleys of t = 0 and 30; then the boss holds its fire (a state
  // without a script) so that no later bullet takes their records.
  Calls().clear();
  SeedRandom(2024);
  std::vector<BossCall> volley;
  std::vector<double> lowest(18, 0.0);
  std::vector<bool> turned(18, false);  // still in the field when it turned down
  for (int f = 0; f < 260; ++f) {
    Frame();
    if (f <= 30) volley = CallsOf("ET_RDR_n");
    if (f == 30) {
      ASSERT_EQ(volley.size(), 18u);
      Boss().state = {98, 0};
    }
    for (size_t k = 0; k < volley.size(); ++k) {
      const ObjRecord& b = G().et[volley[k].e.slot];
      if (!b.alive || b.kind != ET_RDR) continue;
      lowest[k] = std::max(lowest[k], b.y);
      if (f == (k < 9 ? 0 : 30) + 61) turned[k] = true;
      dot(b.x, b.y, f % 20 == 0 ? 2 : 0, colours[volley[k].e.args[2] == 8.0]);
    }
  }
  // Every bullet still in the field when it turned fell well below the boss.
  int fell = 0;
  for (size_t k = 0; k < volley.size(); ++k) {
    if (!turned[k]) continue;
    EXPECT_GT(lowest[k], boss_y + 100.0) << k;
    ++fell;
  }
  EXPECT_GT(fell, 9);

  WriteBuildFile(RgbPng(px, kW, kH), "boss_d_radar.png");
}

}  // namespace boss_d_test
