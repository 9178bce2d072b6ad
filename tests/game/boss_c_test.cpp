// Boss C from the trace of its creator calls: creator values, music at the
// intro's end, its pages, and each bar's volleys by step and step counter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/boss_fixture.h"
#include "game/stage_fixture.h"
#include "game/picture_fixture.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "stage/boss_volleys.h"
#include "texts.h"

namespace boss_c_test {

class BossCTest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    res_port_fake_sounds(true);
    Make(EN_BSC_n);
  }
  void TearDown() override {
    res_port_reset();
    BossTest::TearDown();
  }

  // One frame; remembers where the boss stood while its phase ran (volleys
  // start there).
  void Tracked() {
    at_[Now()] = {Boss().x, Boss().y};
    Frame();
  }
  // Runs the bar from its start until it has arrived at its first stand.
  void RunToStand(int limit = 1000) {
    for (int f = 0; f < limit; ++f) {
      const int step = Boss().step.value;
      Tracked();
      if (step == 2 && Boss().step.value == 3) return;
    }
    ADD_FAILURE() << "never arrived";
  }
  double Spoke() { return Boss().script_table.f[2]; }
  // The boss's ET_STR_n bullets by boss frame.
  static std::map<int, std::vector<BossCall>> Volleys() {
    std::map<int, std::vector<BossCall>> out;
    for (const BossCall& c : CallsOf("ET_STR_n")) out[c.frame].push_back(c);
    return out;
  }
  // Runs frames; the step counters of those that requested the sound slot.
  std::vector<int> RunSound(int slot, int frames) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) {
      G().sounds[slot].request = 0;
      const int t = Boss().step.timer;
      Tracked();
      if (G().sounds[slot].request) out.push_back(t);
    }
    return out;
  }

  std::map<int, Point> at_;
};

// ET_STR_n arguments: size class, colour, x, y, heading, speed.
enum { kClass, kColour, kX, kY, kHeading, kSpeed };

std::vector<int> Ticks(int from, int to, int period, int rest) {
  std::vector<int> v;
  for (int t = from; t < to; ++t)
    if (t % period == rest) v.push_back(t);
  return v;
}

TEST_F(BossCTest, CreatorValues) {
  EXPECT_EQ(EN_BSC, 8);
  ExpectCreated({EN_BSC, 125, 0.8, 24.0, {1500, 1500, 1500, 1500, 1500}, kBossCName, 2});
}

// The intro's end plays n1b2 and shows its caption, also in endless mode,
// where no page is written and the intro ends 60 frames after the stop.
TEST_F(BossCTest, IntroEndStartsItsMusicAndCaption) {
  struct Case {
    uint8_t endless;
    int end_frame;
  };
  for (const Case& c : {Case{0, 204 + 8 * 20}, Case{1, 204}}) {
    SCOPED_TRACE(int(c.endless));
    TearDown();
    SetUp();
    G().stage.endless = c.endless;
    G().input.held = BTN_SLOW;
    for (int k = 0; k < kBgmCount; ++k) G().bgm[k] = {70 + k, 1000};
    trace_enable(true);
    bool window = false;
    while (Boss().state.value == 0 && Now() < 2000) {
      Frame();
      window = window || Talk().talking(1) || Talk().talking(2);
    }
    EXPECT_EQ(Now() - 1, c.end_frame);
    EXPECT_EQ(window, !c.endless);
    std::vector<std::string> music;
    for (const BossCall& k : Calls()) {
      const std::string w = k.e.what;
      if (w != "play_bgm" && w != "show_bgm_caption") continue;
      music.push_back(w);
      EXPECT_EQ(k.frame, c.end_frame);
      EXPECT_EQ(k.step, 50);
      EXPECT_EQ(k.e.argc, 1);
      EXPECT_EQ(k.e.args[0], double(bgm_n1b2));
    }
    EXPECT_EQ(music, (std::vector<std::string>{"play_bgm", "show_bgm_caption"}));
    EXPECT_EQ(G().stage.caption_on, 1);
    EXPECT_EQ(G().stage.caption_text, kTextBgmCaption[bgm_n1b2]);
    EXPECT_EQ(Lines("PlaySoundHandle"), (std::vector<std::string>{"PlaySoundHandle 73 3 1"}));
    EXPECT_EQ(Talk().event_mode, 0);
    EXPECT_EQ(Boss().glow_level, 1);
    if (c.endless) {
      EXPECT_STREQ(Talk().line(1, 0), "");
      EXPECT_STREQ(Talk().line(2, 0), "");
    }
  }
}

// A dialogue page as it ran: its step, the counter that wrote it, its frames,
// whether a window showed before the write, and the dialogue state after it.
struct SeenPage {
  int step;
  int write = -1;
  int frames = 0;
  bool window_before = false;
  TalkState after{};
};

struct WantPage {
  int step, speaker, expression;
  const char* const* lines;
  int write;
};

bool TalkChanged(TalkState a, TalkState b) {
  for (int s = 1; s <= 2; ++s) {
    if (a.talking(s) != b.talking(s) || a.highlight(s) != b.highlight(s) || a.expression(s) != b.expression(s))
      return true;
    for (int n = 0; n < 3; ++n)
      if (a.line(s, n) != b.line(s, n)) return true;
  }
  return false;
}

class BossCPageTest : public BossCTest {
 protected:
  // Runs the scene of the state with slow held until the state ends or the
  // record is freed; the pages it showed.
  std::vector<SeenPage> RunScene(int state) {
    std::vector<SeenPage> out;
    G().input.held = BTN_SLOW;
    for (int f = 0; f < 3000 && Boss().alive && Boss().state.value == state; ++f) {
      const int step = Boss().step.value, t = Boss().step.timer;
      const TalkState before = Talk();
      Frame();
      if (step < 10 || step >= 50) continue;
      if (out.empty() || out.back().step != step) out.push_back({step});
      SeenPage& p = out.back();
      p.frames += 1;
      if (p.write < 0 && TalkChanged(before, Talk())) {
        p.write = t;
        p.after = Talk();
      } else if (p.write < 0) {
        p.window_before = p.window_before || Talk().talking(1) || Talk().talking(2);
      }
    }
    return out;
  }
  static void Check(const std::vector<SeenPage>& seen, const std::vector<WantPage>& want) {
    ASSERT_EQ(seen.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE(k);
      const WantPage& w = want[k];
      SeenPage p = seen[k];
      const int o = 3 - w.speaker;
      EXPECT_EQ(p.step, w.step);
      EXPECT_EQ(p.write, w.write);
      EXPECT_EQ(p.frames, 20);  // slow held: exactly the minimum
      EXPECT_EQ(p.after.talking(w.speaker), 1);
      EXPECT_EQ(p.after.highlight(w.speaker), 1);
      EXPECT_EQ(p.after.portrait_shown(w.speaker), 1);
      EXPECT_EQ(p.after.talking(o), 0);
      EXPECT_EQ(p.after.highlight(o), 0);
      EXPECT_EQ(p.after.expression(w.speaker), w.expression);
      for (int n = 0; n < 3; ++n) EXPECT_EQ(p.after.line(w.speaker, n), w.lines[n]) << n;
    }
  }
};

TEST_F(BossCPageTest, IntroPages) {
  const std::vector<WantPage> want = {
      {10, 2, 1, kBossCIntro[0], 0}, {11, 1, 2, kBossCIntro[1], 0}, {12, 2, 2, kBossCIntro[2], 0},
      {14, 1, 2, kBossCIntro[3], 0}, {15, 2, 2, kBossCIntro[4], 0}, {16, 1, 2, kBossCIntro[5], 0},
      {17, 2, 2, kBossCIntro[6], 0}, {18, 1, 2, kBossCIntro[7], 0},
  };
  Check(RunScene(0), want);
  EXPECT_EQ(Boss().state.value, 1);
}

// Five bars broken in turn, each with eraser 4; the defeat's first page comes
// on its third frame with no window before it; the boss leaves event mode on.
TEST_F(BossCPageTest, BarsDefeatPagesAndLeave) {
  JumpToBar(1);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    Run(250);
    Calls().clear();
    Boss().kill = 1;
    Frame();
    EXPECT_EQ(Bar().current_bar, k < 5 ? k + 1 : 10);
    EXPECT_EQ(Boss().state.value, k < 5 ? k + 1 : 99);
    const auto del = CallsOf("MT_DEL_ET_n");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].e.args[0], 4.0);
    if (k < 5) Bar().bar_timer = 0;  // the next bar is active at once
  }
  EXPECT_EQ(Talk().event_mode, 1);
  const std::vector<WantPage> want = {
      {10, 2, 1, kBossCDefeat[0], 2},
      {11, 1, 1, kBossCDefeat[1], 0},
      {13, 2, 1, kBossCDefeat[2], 0},
      {14, 1, 1, kBossCDefeat[3], 0},
  };
  const auto seen = RunScene(99);
  Check(seen, want);
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen[0].window_before);
  EXPECT_EQ(Boss().alive, 0);
  EXPECT_EQ(Bar().present, 0);
  EXPECT_EQ(Bar().time_limit, 0);
  EXPECT_EQ(Talk().event_mode, 1);
}

TEST_F(BossCTest, Bar1StandsFireSpokesEveryFiveFourThreeFrames) {
  JumpToBar(1);
  const std::vector<Point> table = {{302, 110}, {118, 110}, {279, 136}, {141, 136}};
  std::vector<int> stands;  // first standing frame of each stand
  std::vector<double> aimed;  // the spoke angle set on arrival
  std::vector<int> ends;      // frame after each stand's last
  int picks = 0;
  for (int f = 0; f < 1800; ++f) {
    const int step = Boss().step.value;
    const Point from{Boss().x, Boss().y};
    Tracked();
    if (step == 1) {
      const Point& p = table[picks++ % 4];
      EXPECT_EQ(Boss().target_x, p.x);
      EXPECT_EQ(Boss().target_y, p.y);
      EXPECT_EQ(Boss().boss_accel, 0.1);
      EXPECT_EQ(Boss().brake, -0.1);
      EXPECT_EQ(Boss().min_speed, 1.0);
      EXPECT_EQ(Boss().max_speed, 3.0);
    }
    if (step == 2 && Boss().step.value == 3) {
      stands.push_back(Now());
      aimed.push_back(Spoke());
      EXPECT_DOUBLE_EQ(Spoke(), angle_to(from.x, from.y, kPlayerX, kPlayerY) + 90.0);
    }
    if (step == 3 && Boss().step.value == 1) ends.push_back(Now());
  }
  ASSERT_GE(stands.size(), 5u);
  ASSERT_GE(ends.size(), 4u);
  for (size_t k = 0; k < ends.size(); ++k) EXPECT_EQ(ends[k] - stands[k], 180) << k;

  const double first[3] = {2.6, 2.7, 2.6};
  const int period[3] = {5, 4, 3};
  std::map<int, std::vector<int>> fired;  // stand -> step counters
  for (const auto& [frame, v] : Volleys()) {
    const BossCall& c = v[0];
    ASSERT_EQ(c.step, 3);
    ASSERT_EQ(v.size(), 8u);
    const int stand = int(std::find(stands.begin(), stands.end(), frame - c.t) - stands.begin());
    ASSERT_LT(stand, int(stands.size()));
    fired[stand].push_back(c.t);
    // The spokes turn 3 degrees on every standing frame, this one included.
    const double s = v[0].e.args[kHeading];
    EXPECT_NEAR(s, aimed[stand] + 3.0 * (c.t + 1), 1e-6);
    for (int k = 0; k < 8; ++k) {
      const double* a = v[k].e.args;
      EXPECT_EQ(a[kClass], 2.0);
      EXPECT_EQ(a[kColour], k % 2 ? 4.0 : 1.0);
      EXPECT_EQ(a[kSpeed], k < 4 ? first[stand % 3] : 2.1);
      EXPECT_NEAR(a[kHeading], s + 90.0 * (k % 4), kEps);
      EXPECT_EQ(a[kX], at_[frame].x);
    }
  }
  for (size_t k = 0; k < stands.size(); ++k) {
    if (stands[k] + 180 > Now()) continue;
    EXPECT_EQ(fired[int(k)], Ticks(0, 170, period[k % 3], 1)) << k;
  }
  // Every stand shows one burst at t = 30.
  const auto hat = CallsOf("FC_HAT_n");
  ASSERT_GE(hat.size(), stands.size() - 1);
  for (const BossCall& h : hat) {
    EXPECT_EQ(h.step, 3);
    EXPECT_EQ(h.t, 30);
    EXPECT_EQ(h.e.args[0], 2.0);
    EXPECT_EQ(h.e.args[1], 2.0);
  }
  EXPECT_EQ(G().stage.brightness, 160.0);
}

// Bars 2 to 5 settle for 60 frames, move once to (210, 136) and swing there
// until the bar breaks; only bar 2 aims its spokes on arrival.
TEST_F(BossCTest, SwingBarsSettleMoveOnceAndSwing) {
  struct Case {
    int bar;
    double speed_x, speed_y, amp_x, amp_y;
    bool aimed;
    double dim;
  };
  const Case cases[] = {
      {2, 1.11, 0.55, 160, 45, true, 0.3},
      {3, 1.17, 0.55, 30, 15, false, 0.3},
      {4, 1.17, 0.55, 30, 15, false, 0.3},
      {5, 1.17, 0.55, 160, 45, false, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    TearDown();
    SetUp();
    JumpToBar(c.bar);
    G().stage.brightness = 255.0;
    Frame();
    EXPECT_EQ(G().stage.brightness, 255.0 - c.dim);
    Run(58);
    EXPECT_EQ(Boss().step.value, 0);
    Frame();
    EXPECT_EQ(Boss().step.value, 1);
    EXPECT_EQ(Boss().glow_level, 1);
    Frame();
    EXPECT_EQ(Boss().target_x, 210.0);
    EXPECT_EQ(Boss().target_y, 136.0);
    EXPECT_EQ(Boss().boss_accel, 0.05);
    EXPECT_EQ(Boss().brake, -0.07);
    EXPECT_EQ(Boss().min_speed, 1.0);
    EXPECT_EQ(Boss().max_speed, 3.0);
    Point from{};
    while (Boss().step.value == 2 && Now() < 2000) {
      from = {Boss().x, Boss().y};
      Frame();
    }
    ASSERT_EQ(Boss().step.value, 3);
    EXPECT_LT(dist2d(from.x, from.y, 210.0, 136.0), 3.0);
    EXPECT_EQ(Boss().base_x, from.x);
    EXPECT_EQ(Boss().base_y, from.y);
    EXPECT_EQ(Boss().swing_speed_x, c.speed_x);
    EXPECT_EQ(Boss().swing_speed_y, c.speed_y);
    EXPECT_EQ(Boss().swing_amp_x, c.amp_x);
    EXPECT_EQ(Boss().swing_amp_y, c.amp_y);
    const double s0 = c.aimed ? angle_to(from.x, from.y, kPlayerX, kPlayerY) + 90.0 : 0.0;
    EXPECT_DOUBLE_EQ(Spoke(), s0);
    Run(200);
    EXPECT_EQ(Boss().step.value, 3);
    EXPECT_NEAR(Spoke(), s0 + 600.0, 1e-6);
    const double r = kPi / 180.0;
    EXPECT_NEAR(Boss().x - from.x, std::sin(200 * c.speed_x * r) * c.amp_x, 1e-6);
    EXPECT_NEAR(Boss().y - from.y, std::sin(200 * c.speed_y * r) * c.amp_y, 1e-6);
  }
}

// Every 10 frames two fans of ten, the faster first; each keeps its shape
// around the spoke angle, which turns 30 degrees between fans.
TEST_F(BossCTest, Bar2FansKeepTheirShapeAsTheSpokesTurn) {
  JumpToBar(2);
  RunToStand();
  const double s0 = Spoke();
  for (int f = 0; f < 400; ++f) Tracked();
  const double turn[10] = {-2, 0, 3, 6, 9, 178, 180, 183, 186, 189};
  const int colour[10] = {4, 4, 4, 4, 4, 1, 1, 5, 1, 5};
  const double speed[2][10] = {{2.6, 2.7, 2.8, 2.9, 3.0, 2.6, 2.7, 2.8, 2.9, 3.0},
                               {1.8, 1.9, 2.0, 2.1, 2.2, 1.8, 1.9, 2.0, 2.1, 2.2}};
  const auto volleys = Volleys();
  std::vector<int> ts;
  for (const auto& [frame, v] : volleys) {
    ASSERT_EQ(v.size(), 20u);
    ASSERT_EQ(v[0].step, 3);
    ts.push_back(v[0].t);
    const double s = s0 + 3.0 * (v[0].t + 1);
    for (int k = 0; k < 20; ++k) {
      const double* a = v[k].e.args;
      EXPECT_EQ(a[kClass], 2.0);
      EXPECT_EQ(a[kColour], colour[k % 10]) << k;
      EXPECT_EQ(a[kSpeed], speed[k / 10][k % 10]) << k;
      EXPECT_NEAR(a[kHeading] - s, turn[k % 10], 1e-6) << k;
      EXPECT_NEAR(a[kHeading] - v[1].e.args[kHeading], turn[k % 10], kEps) << k;
      EXPECT_EQ(a[kX], at_[frame].x);
      EXPECT_EQ(a[kY], at_[frame].y);
    }
  }
  EXPECT_EQ(ts, Ticks(0, 400, 10, 1));
  const auto hat = CallsOf("FC_HAT_n");
  ASSERT_EQ(hat.size(), 1u);
  EXPECT_EQ(hat[0].t, 30);
  EXPECT_EQ(hat[0].e.args[0], 2.0);
  EXPECT_EQ(hat[0].e.args[1], 2.0);
}

// A spoke volley every 4 frames from 3 degrees on, and an aimed ring of
// twenty every 80, after the spokes when both fall on one frame.
TEST_F(BossCTest, Bar3SpokesAndAimedRings) {
  JumpToBar(3);
  RunToStand();
  EXPECT_EQ(Spoke(), 0.0);
  for (int f = 0; f < 400; ++f) Tracked();
  std::vector<int> spokes, rings;
  for (const auto& [frame, v] : Volleys()) {
    const int t = v[0].t;
    const bool spoke = t % 4 == 2, ring = t % 80 == 10;
    ASSERT_EQ(v.size(), (spoke ? 8u : 0u) + (ring ? 20u : 0u)) << t;
    size_t k = 0;
    if (spoke) {
      spokes.push_back(t);
      for (; k < 8; ++k) {
        const double* a = v[k].e.args;
        EXPECT_EQ(a[kHeading], 3.0 * (t + 1) + 90.0 * (k % 4));
        EXPECT_EQ(a[kColour], k % 2 ? 5.0 : 4.0);
        EXPECT_EQ(a[kSpeed], k < 4 ? 2.6 : 2.1);
      }
    }
    if (ring) {
      rings.push_back(t);
      for (int i = 0; i < 20; ++i, ++k) {
        EXPECT_EQ(v[k].e.args[kColour], 1.0);
        EXPECT_EQ(v[k].e.args[kSpeed], 2.0);
        EXPECT_NEAR(FromAim(v[k], kHeading), 18.0 * i, kEps);
      }
    }
    for (const BossCall& c : v) EXPECT_EQ(c.e.args[kX], at_[frame].x);
  }
  EXPECT_EQ(spokes, Ticks(0, 400, 4, 2));
  EXPECT_EQ(rings, Ticks(0, 400, 80, 10));
}

// Right-going emitters every 70 frames, left-going every 80, slot 15 every
// 280, an aimed pair every 40; the bar's break ends the emitters.
TEST_F(BossCTest, Bar4EmittersOnPeriodsSeventyAndEighty) {
  JumpToBar(4);
  RunToStand();
  EXPECT_EQ(RunSound(15, 600), (std::vector<int>{50, 330}));
  std::vector<int> right, left, made;
  for (const BossCall& c : CallsOf("EG_1C_n")) {
    const double* a = c.e.args;
    EXPECT_EQ(c.step, 3);
    EXPECT_EQ(a[0], double(Boss().slot));  // owner
    EXPECT_EQ(a[1], 60.0);
    EXPECT_EQ(a[2], at_[c.frame].x);
    EXPECT_EQ(a[3], at_[c.frame].y);
    EXPECT_EQ(a[5], 1.3);
    EXPECT_EQ(a[6], 0.0);  // at rest after fading in
    (a[4] == 0.0 ? right : left).push_back(c.t);
    EXPECT_TRUE(a[4] == 0.0 || a[4] == 180.0) << a[4];
    made.push_back(c.t);
  }
  EXPECT_EQ(right, Ticks(0, 600, 70, 0));
  EXPECT_EQ(left, Ticks(0, 600, 80, 50));
  std::vector<int> hats;
  for (const BossCall& h : CallsOf("FC_HAT_n")) {
    EXPECT_EQ(h.e.args[0], 1.0);
    EXPECT_EQ(h.e.args[1], 2.0);
    hats.push_back(h.t);
  }
  EXPECT_EQ(hats, made);

  std::vector<int> pairs;
  for (const auto& [frame, v] : Volleys()) {
    ASSERT_EQ(v.size(), 2u);
    pairs.push_back(v[0].t);
    EXPECT_EQ(v[0].e.args[kColour], 4.0);
    EXPECT_EQ(v[0].e.args[kSpeed], 1.8);
    EXPECT_EQ(v[1].e.args[kColour], 1.0);
    EXPECT_EQ(v[1].e.args[kSpeed], 2.3);
    for (const BossCall& c : v) EXPECT_NEAR(FromAim(c, kHeading), 0.0, kEps);
  }
  EXPECT_EQ(pairs, Ticks(0, 600, 40, 10));

  int live = 0;
  for (int i = 0; i < kEgCount; ++i) live += G().eg[i].alive && G().eg[i].kind == EG_1C;
  EXPECT_GT(live, 0);
  Boss().kill = 1;
  Frame();
  for (int i = 0; i < kEgCount; ++i) {
    if (G().eg[i].alive && G().eg[i].kind == EG_1C) {
      EXPECT_EQ(G().eg[i].state.value, 2) << i;
    }
  }
}

// Bar 5: spokes from below left and right every 15 frames, a four-bullet
// spoke from above right every 20 (none from above left), emitters both ways
// every 180 with slot 15 on the right-going one, an aimed ring of 32 every 90.
TEST_F(BossCTest, Bar5OffsetSpokesEmittersAndRings) {
  JumpToBar(5);
  RunToStand();
  EXPECT_EQ(RunSound(15, 400), Ticks(0, 400, 180, 130));
  for (const auto& [frame, v] : Volleys()) {
    const int t = v[0].t;
    // Expected origins, in firing order, as offsets from the boss.
    std::vector<Point> want;
    if (t % 15 == 2) {
      want.insert(want.end(), 8, Point{50, 50});
      want.insert(want.end(), 8, Point{-50, 50});
    }
    if (t % 20 == 12) want.insert(want.end(), 4, Point{50, -50});
    if (t % 90 == 10) want.insert(want.end(), 32, Point{0, 0});
    ASSERT_EQ(v.size(), want.size()) << t;
    const Point at = at_[frame];
    size_t run = 0;  // first bullet of the volley from this origin
    for (size_t k = 0; k < v.size(); ++k) {
      if (k > 0 && (want[k].x != want[k - 1].x || want[k].y != want[k - 1].y)) run = k;
      const size_t i = k - run;
      const double* a = v[k].e.args;
      EXPECT_EQ(a[kX], at.x + want[k].x) << t << " " << k;
      EXPECT_EQ(a[kY], at.y + want[k].y) << t << " " << k;
      if (want[k].x == 0.0) {
        EXPECT_EQ(a[kColour], 1.0);
        EXPECT_EQ(a[kSpeed], 2.0);
        EXPECT_NEAR(FromAim(v[k], kHeading), 11.25 * i, kEps);
      } else {
        EXPECT_EQ(a[kHeading], 3.0 * (t + 1) + 90.0 * (i % 4));
        EXPECT_EQ(a[kColour], i % 2 ? 1.0 : 7.0);
        EXPECT_EQ(a[kSpeed], i < 4 ? 2.6 : 2.1);
      }
    }
  }
  std::vector<int> right, left;
  for (const BossCall& c : CallsOf("EG_1C_n")) {
    EXPECT_EQ(c.e.args[5], 3.3);
    EXPECT_EQ(c.e.args[6], 0.0);
    (c.e.args[4] == 0.0 ? right : left).push_back(c.t);
  }
  EXPECT_EQ(right, Ticks(0, 400, 180, 130));
  EXPECT_EQ(left, Ticks(0, 400, 180, 50));
  EXPECT_EQ(CallsOf("FC_HAT_n").size(), right.size() + left.size());
  EXPECT_EQ(G().stage.brightness, 128.0);
}

// A picture of bar 2's fans for a person to look at: every live bullet in its
// colour, the boss and the player, as build/boss_c_bar2_fans.png.
TEST_F(BossCTest, Bar2FansAsAPicture) {
  JumpToBar(2);
  RunToStand();
  Run(160);  // the boss back near the middle of its swing
  constexpr int kW = 420, kH = 480;
  std::vector<Rgb> px(size_t(kW) * kH, Rgb{16, 16, 24});
  auto disc = [&](double cx, double cy, double rad, Rgb c, bool filled) {
    for (int y = int(cy - rad) - 1; y <= cy + rad + 1; ++y)
      for (int x = int(cx - rad) - 1; x <= cx + rad + 1; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (x >= 0 && x < kW && y >= 0 && y < kH && (filled ? d <= rad : std::abs(d - rad) < 0.7))
          px[size_t(y) * kW + x] = c;
      }
  };
  const Rgb palette[9] = {{0, 0, 0},     {240, 80, 80},  {240, 160, 60}, {230, 230, 80}, {80, 140, 250},
                          {80, 230, 120}, {200, 90, 230}, {90, 230, 230}, {240, 240, 240}};
  int drawn = 0;
  for (int i = 0; i < kEtCount; ++i) {
    const ObjRecord& b = G().et[i];
    if (!b.alive) continue;
    ASSERT_GE(b.colour, 1);
    ASSERT_LE(b.colour, 8);
    disc(b.x, b.y, 3.0, palette[b.colour], true);
    ++drawn;
  }
  disc(Boss().x, Boss().y, Boss().radius_vs_shot, Rgb{250, 250, 250}, false);
  disc(kPlayerX, kPlayerY, 4.0, Rgb{120, 255, 120}, true);
  EXPECT_GT(drawn, 100);

  WriteBuildFile(RgbPng(px, kW, kH), "boss_c_bar2_fans.png");
}

// Through the stage: scene 100 makes boss C, which is fought through its five
// bars and leaves event mode on; scene 101's music clears it.
TEST_F(StageTest, BossCFoughtThroughScene100) {
  ObjRecord* r = MeetBoss(100, "EN_BSC_n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, EN_BSC);
  const auto music = Events("play_bgm", 100);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].args[0], double(bgm_n1b2));
  BreakBars(r, 5);
  EXPECT_EQ(G().stage.boss.current_bar, 10);
  EXPECT_GT(RunScene(3000), 0);
  EXPECT_EQ(G().stage.scene(), 101);
  EXPECT_EQ(G().stage.boss.present, 0);
  EXPECT_EQ(G().stage.talk.event_mode, 1);
  EXPECT_GT(RunScene(3000), 0);
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  ASSERT_EQ(Events("event_off", 101).size(), 1u);
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

// The lines each page fills. The pages' texts come with the text table; its
// stand-ins fill one line each, so the check waits for the real ones.
TEST(BossCText, PagesFillTheirLinesOnly) {
  if (std::string(kBossCName) == "（仮）") GTEST_SKIP() << "stand-in texts";
  struct Scene {
    const char* const (*pages)[3];
    std::vector<int> filled;
  };
  const Scene scenes[] = {{kBossCIntro, {3, 1, 2, 2, 3, 1, 3, 3}}, {kBossCDefeat, {2, 2, 2, 3}}};
  for (const Scene& sc : scenes) {
    for (size_t k = 0; k < sc.filled.size(); ++k) {
      for (int n = 0; n < 3; ++n) {
        ASSERT_NE(sc.pages[k][n], nullptr);
        EXPECT_EQ(sc.pages[k][n][0] != 0, n < sc.filled[k]) << k << " " << n;
      }
    }
  }
}

}  // namespace boss_c_test
