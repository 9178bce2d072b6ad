// Boss E from the trace of its creator calls: creator values, music by pass,
// its pages, each phase's volleys with and without round_two, the time bonus,
// the timed flight at the defeat, and the bullet pool in its busiest phase.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "game/boss_fixture.h"
#include "game/stage_fixture.h"
#include "game/picture_fixture.h"
#include "res_table.h"
#include "texts.h"
#include "zarvo.h"

namespace boss_e_test {

// Bullet arguments in the trace: ET_STR_n (size, colour, x, y, heading, speed),
// ET_CRV_n (curve frames, colour, x, y, heading, speed, rate, turn, limit).
constexpr int kStrColour = 1, kStrX = 2, kStrY = 3, kStrHeading = 4, kStrSpeed = 5;

// The boss as a frame starts: the point its volleys come from, and the step
// and counter the frame runs with.
struct Pos {
  double x, y;
  int step, t;
  double aim() const { return angle_to(x, y, G().player.x, G().player.y); }
};

// A straight bullet: size class 2 from (x, y).
struct Bullet {
  double x, y, heading;
  int colour;
  double speed;
};

void ExpectBullets(const std::vector<BossCall>& got, const std::vector<Bullet>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const double* a = got[i].e.args;
    const Bullet& w = want[i];
    EXPECT_EQ(a[0], 2.0) << i;
    EXPECT_EQ(a[kStrColour], w.colour) << i;
    EXPECT_NEAR(a[kStrX], w.x, 1e-9) << i;
    EXPECT_NEAR(a[kStrY], w.y, 1e-9) << i;
    EXPECT_NEAR(a[kStrHeading], w.heading, 1e-9) << i;
    EXPECT_EQ(a[kStrSpeed], w.speed) << i;
  }
}

// A cross: per speed, a, a + 90, a + 180, a + 270.
void AddCross(std::vector<Bullet>& v, double x, double y, double a, std::initializer_list<double> speeds, int ac,
              int bd) {
  for (double s : speeds)
    for (int k = 0; k < 4; ++k) v.push_back({x, y, a + 90.0 * k, k % 2 ? bd : ac, s});
}

struct RingShot {
  double turn;
  int colour;
  double speed;
};

class BossETest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    Make(EN_BSE_n);
    Calls().clear();
  }
  // A fresh boss at the start of bar k, with round_two as given.
  void Restart(uint8_t round_two, int k) {
    TearDown();
    SetUp();
    at_.clear();
    G().stage.round_two = round_two;
    JumpToBar(k);
  }
  // Runs frames, keeping the boss's position as each frame starts (the point
  // its volleys come from).
  void RunKeeping(int frames) {
    for (int f = 0; f < frames; ++f) {
      at_[Now()] = {Boss().x, Boss().y, Boss().step.value, Boss().step.timer};
      Frame();
    }
  }
  static std::map<int, std::vector<BossCall>> ByFrame(const std::string& what) {
    std::map<int, std::vector<BossCall>> out;
    for (const BossCall& c : CallsOf(what)) out[c.frame].push_back(c);
    return out;
  }
  // The heading of a straight bullet from the aim at the boss's frame start.
  double FromBossAim(const BossCall& c) const {
    return c.e.args[kStrHeading] - at_.at(c.frame).aim();
  }
  // Runs the boss into step 3 of its state.
  void RunToStand(int limit = 2000) {
    for (int f = 0; f < limit && Boss().step.value != 3; ++f) RunKeeping(1);
    ASSERT_EQ(Boss().step.value, 3);
  }

  // Every bullet of a ring volley of `dirs` directions, `spacing` apart from
  // the aim, with its shots in order.
  void CheckRing(const std::vector<BossCall>& v, int dirs, double spacing, const std::vector<RingShot>& shots) const {
    ASSERT_EQ(v.size(), dirs * shots.size());
    for (int k = 0; k < dirs; ++k) {
      for (size_t s = 0; s < shots.size(); ++s) {
        const BossCall& c = v[k * shots.size() + s];
        EXPECT_EQ(c.e.args[0], 2.0);
        EXPECT_EQ(c.e.args[kStrColour], shots[s].colour) << k << " " << s;
        EXPECT_EQ(c.e.args[kStrSpeed], shots[s].speed) << k << " " << s;
        EXPECT_NEAR(FromBossAim(c), spacing * k + shots[s].turn, 1e-6) << k << " " << s;
      }
    }
  }

  std::map<int, Pos> at_;
};

TEST_F(BossETest, CreatorValues) {
  EXPECT_EQ(EN_BSE, 12);
  ExpectCreated({EN_BSE, 121, 1.0, 40.0, {1500, 2000, 1800, 2000, 2300}, kBossEName, 0});
}

// The intro's end starts the music of the pass with its caption; endless shows
// no page.
TEST_F(BossETest, IntroEndMusicByPass) {
  struct Case {
    uint8_t round_two, endless;
    int music;
    int pages;
  };
  const Case cases[] = {{0, 0, bgm_n1b1, 7}, {1, 0, bgm_n1b2, 7}, {0, 1, bgm_n1b1, 0}, {1, 1, bgm_n1b2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "round_two " << int(c.round_two) << " endless " << int(c.endless));
    TearDown();
    SetUp();
    G().stage.round_two = c.round_two;
    G().stage.endless = c.endless;
    G().input.held = BTN_SLOW;
    std::set<int> page_steps;
    int f = 0;
    for (; f < 2000 && Boss().state.value == 0; ++f) {
      if (Boss().step.value >= 10 && Boss().step.value < 50) page_steps.insert(Boss().step.value);
      if (Boss().step.value == 50) {
        EXPECT_TRUE(CallsOf("play_bgm").empty());
      }
      Frame();
    }
    EXPECT_EQ(int(page_steps.size()), c.pages);
    EXPECT_EQ(f, 204 + 20 * c.pages + 1);  // pause, pages, then step 50's frame
    const auto play = CallsOf("play_bgm");
    const auto caption = CallsOf("show_bgm_caption");
    ASSERT_EQ(play.size(), 1u);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(play[0].e.args[0], double(c.music));
    EXPECT_EQ(caption[0].e.args[0], double(c.music));
    EXPECT_EQ(play[0].frame, caption[0].frame);
    EXPECT_EQ(G().stage.caption_on, 1);
    EXPECT_EQ(G().stage.caption_text, kTextBgmCaption[c.music]);
    EXPECT_EQ(Talk().event_mode, 0);
    EXPECT_EQ(Boss().glow_level, 1);
    if (c.endless) {
      for (int s = 1; s <= 2; ++s) EXPECT_STREQ(Talk().line(s, 0), "");
    }
  }
}

struct PageRow {
  int step, speaker, expression;
};

// One frame of a dialogue scene: the step and counter it ran with, and the
// dialogue state after it.
struct SceneFrame {
  int step, t;
  TalkState talk;
};

// Slow held: each page written on its write frame with its speaker, expression
// and lines, left after exactly 20 frames; the first page's two frames before
// show no window.
void CheckScene(const std::vector<SceneFrame>& frames, const PageRow* rows, int n, const char* const (*texts)[3]) {
  std::vector<int> order;
  std::map<int, int> count;
  for (const SceneFrame& f : frames) {
    if (f.step < 10 || f.step >= 50) continue;
    if (order.empty() || order.back() != f.step) order.push_back(f.step);
    count[f.step] += 1;
  }
  std::vector<int> want;
  for (int k = 0; k < n; ++k) want.push_back(rows[k].step);
  ASSERT_EQ(order, want);
  for (int k = 0; k < n; ++k) {
    const PageRow& p = rows[k];
    SCOPED_TRACE(testing::Message() << "page " << k + 1 << " step " << p.step);
    EXPECT_EQ(count[p.step], 20);
    const int write_t = k == 0 ? 2 : 0;
    for (const SceneFrame& f : frames) {
      if (f.step != p.step) continue;
      TalkState t = f.talk;
      if (f.t < write_t) {
        EXPECT_EQ(t.talking(1), 0) << f.t;
        EXPECT_EQ(t.talking(2), 0) << f.t;
        continue;
      }
      const int o = 3 - p.speaker;
      EXPECT_EQ(t.talking(p.speaker), 1);
      EXPECT_EQ(t.highlight(p.speaker), 1);
      EXPECT_EQ(t.portrait_shown(p.speaker), 1);
      EXPECT_EQ(t.talking(o), 0);
      EXPECT_EQ(t.highlight(o), 0);
      EXPECT_EQ(t.expression(p.speaker), p.expression);
      for (int l = 0; l < 3; ++l) EXPECT_EQ(t.line(p.speaker, l), texts[k][l]) << l;
    }
  }
}

TEST_F(BossETest, IntroPages) {
  G().input.held = BTN_SLOW;
  std::vector<SceneFrame> frames;
  for (int f = 0; f < 2000 && Boss().state.value == 0; ++f) {
    const int step = Boss().step.value, t = Boss().step.timer;
    Frame();
    frames.push_back({step, t, Talk()});
  }
  const PageRow rows[7] = {{10, 1, 1}, {11, 2, 1}, {12, 1, 1}, {13, 2, 1}, {14, 1, 1}, {15, 2, 2}, {16, 1, 1}};
  CheckScene(frames, rows, 7, kBossEIntro);
}

TEST_F(BossETest, DefeatPagesThenTimedFlightAndFree) {
  JumpToBar(5);
  Run(5);
  Boss().kill = 1;
  Frame();
  ASSERT_EQ(Boss().state.value, 99);
  G().input.held = BTN_SLOW;
  std::vector<SceneFrame> frames;
  for (int f = 0; f < 3000 && Boss().alive; ++f) {
    const int step = Boss().step.value, t = Boss().step.timer;
    Frame();
    frames.push_back({step, t, Talk()});
  }
  const PageRow rows[12] = {{10, 2, 1}, {11, 1, 1}, {13, 2, 1}, {15, 1, 1}, {16, 1, 1}, {19, 2, 1},
                            {20, 1, 1}, {21, 2, 2}, {22, 1, 1}, {23, 2, 1}, {24, 1, 1}, {25, 2, 1}};
  CheckScene(frames, rows, 12, kBossEDefeat);
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const SceneFrame& f) { return f.step == 50; }), 180);
  EXPECT_EQ(Bar().present, 0);
  EXPECT_EQ(Talk().event_mode, 1);  // the stage clears it
}

// A broken bar pays the whole seconds left of its time limit, at a break and
// at the defeat alike.
TEST_F(BossETest, BonusIsTheSecondsLeft) {
  struct Case {
    int left, bonus;
  };
  const Case cases[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {5940, 99}, {5999, 99}};
  for (int bar : {1, 4, 5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bar " << bar << " left " << c.left);
      JumpToBar(bar);
      Run(3);
      // The frame counts the limit down by one before it honours the kill.
      Bar().time_limit = c.left + 1;
      const int score = G().stage.score;
      Boss().kill = 1;
      Frame();
      EXPECT_EQ(Bar().current_bar, bar == 5 ? 10 : bar + 1);
      EXPECT_EQ(G().stage.score - score, c.bonus);
    }
  }
}

// The bar timer's last frame sets the full limit: a kill on that frame pays 100.
TEST_F(BossETest, BonusOnTheFrameTheLimitStarts) {
  JumpToBar(2);
  Bar().bar_timer = 2;
  Bar().time_limit = 0;
  const int score = G().stage.score;
  Boss().kill = 1;
  Frame();
  EXPECT_EQ(G().stage.score - score, 100);
}

// Step 50 flies along 290 for exactly 180 frames wherever it starts, then the
// free: slot, presence and time limit cleared, event mode left on.
TEST_F(BossETest, DefeatFlightLastsExactly180Frames) {
  for (double y : {-200.0, -40.0, 110.0, 400.0}) {
    SCOPED_TRACE(y);
    TearDown();
    SetUp();
    G().stage.endless = 1;
    JumpToBar(5, 210.0, y);
    Run(2);
    Boss().kill = 1;
    Frame();  // the defeat's step 0 runs in the kill frame
    Run(60);
    ASSERT_EQ(Boss().step.value, 50);
    ASSERT_EQ(Boss().step.timer, 0);
    const double y0 = Boss().y;
    int flight = 0;
    while (Boss().step.value == 50 && flight < 1000) {
      Frame();
      ++flight;
    }
    EXPECT_EQ(flight, 180);
    EXPECT_EQ(Boss().step.value, 51);
    EXPECT_EQ(Boss().move_heading, 290.0);
    EXPECT_EQ(Boss().move_speed, 2.3);
    EXPECT_LT(Boss().y, y0);
    Bar().time_limit = 1234;
    Frame();
    EXPECT_EQ(Boss().alive, 0);
    EXPECT_EQ(Bar().present, 0);
    EXPECT_EQ(Bar().time_limit, 0);
    EXPECT_EQ(Talk().event_mode, 1);
    EXPECT_EQ(vacant_en(), 0);
  }
}

// Phase 1 walks its table and fires only while standing: the 32-way ring at
// t mod 20 = 15 and the 24-way at 10, with the side bullets of round_two.
TEST_F(BossETest, Phase1Rings) {
  struct Case {
    uint8_t round_two;
    std::vector<RingShot> ring32, ring24;
  };
  const Case cases[] = {
      {0, {{0, 4, 10}, {0, 4, 13}}, {{0, 1, 8}, {0, 1, 11}}},
      {1,
       {{0, 4, 10}, {0, 4, 13}, {3, 4, 10}, {3, 4, 13}, {-3, 4, 10}, {-3, 4, 13}},
       {{0, 1, 8}, {0, 1, 11}, {3, 1, 10}, {3, 4, 13}, {-3, 1, 10}, {-3, 4, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.round_two));
    Restart(c.round_two, 1);
    std::vector<std::pair<double, double>> targets;
    for (int f = 0; f < 1500; ++f) {
      const int step = Boss().step.value;
      RunKeeping(1);
      if (step == 1) targets.push_back({Boss().target_x, Boss().target_y});
    }
    const std::vector<std::pair<double, double>> table = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
    ASSERT_GE(targets.size(), 3u);
    for (size_t k = 0; k < targets.size(); ++k) EXPECT_EQ(targets[k], table[k % 5]) << k;

    const auto hats = ByFrame("FC_HAT_n");
    int rings32 = 0, rings24 = 0;
    for (const auto& [frame, v] : ByFrame("ET_STR_n")) {
      const BossCall& first = v[0];
      ASSERT_EQ(first.step, 3) << frame;  // nothing while moving
      ASSERT_EQ(hats.count(frame), 1u);
      const double* hat = hats.at(frame)[0].e.args;
      if (first.t % 20 == 15) {
        EXPECT_EQ(v.size(), 32 * c.ring32.size());
        CheckRing(v, 32, 11.25, c.ring32);
        EXPECT_EQ(hat[0], 4.0);
        ++rings32;
      } else {
        EXPECT_EQ(first.t % 20, 10);
        EXPECT_EQ(v.size(), 24 * c.ring24.size());
        CheckRing(v, 24, 15.0, c.ring24);
        EXPECT_EQ(hat[0], 1.0);
        ++rings24;
      }
      EXPECT_EQ(hat[1], 1.0);
    }
    EXPECT_GE(rings32, 18);  // two stands of nine
    EXPECT_GE(rings24, 18);
    EXPECT_EQ(G().stage.brightness, 160.0);
  }
}


// Phase 2 swings from its one approach and fires at once: the curl volley every
// 13 frames and eight rings in each 60 frames.
TEST_F(BossETest, Phase2CurlsAndRings) {
  struct Case {
    uint8_t round_two;
    std::vector<RingShot> ring;
  };
  const Case cases[] = {
      {0, {{0, 1, 7.3}, {0, 2, 9.0}, {0, 3, 12.0}}},
      {1, {{0, 1, 7.3}, {0, 2, 9.0}, {0, 3, 12.0}, {0, 1, 4.3}, {0, 1, 14.3}}},
  };
  struct CurlRow {
    double heading, turn, limit;
    int colour;
  };
  const CurlRow curls[12] = {
      {180, -2.1, 3.5, 4}, {225, -2.5, 3.5, 4}, {270, -2.9, 3.5, 4}, {360, 2.1, 3.5, 4},
      {315, 2.5, 3.5, 4},  {270, 2.9, 3.5, 4},  {180, -2.1, 2.5, 1}, {225, -2.5, 2.5, 1},
      {270, -2.9, 2.5, 1}, {360, 2.1, 2.5, 1},  {315, 2.5, 2.5, 1},  {270, 2.9, 2.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.round_two));
    Restart(c.round_two, 2);
    RunKeeping(800);
    ASSERT_EQ(Boss().step.value, 3);
    EXPECT_EQ(Boss().target_x, 210.0);
    EXPECT_EQ(Boss().target_y, 136.0);

    int first_curl = -1, first_ring = -1, varied = 0;
    std::set<int> times;
    for (const auto& [frame, v] : ByFrame("ET_CRV_n")) {
      ASSERT_EQ(v.size(), 12u);
      const Pos& p = at_.at(frame);
      EXPECT_EQ(p.step, 3);
      EXPECT_EQ(p.t % 13, 10);
      if (first_curl < 0) first_curl = p.t;
      std::set<int> volley;
      for (int k = 0; k < 12; ++k) {
        const double* a = v[k].e.args;
        EXPECT_GE(a[0], 170.0);
        EXPECT_LE(a[0], 200.0);
        EXPECT_EQ(a[0], std::floor(a[0]));
        times.insert(int(a[0]));
        volley.insert(int(a[0]));
        EXPECT_EQ(a[1], curls[k].colour) << k;
        EXPECT_EQ(a[2], p.x);
        EXPECT_EQ(a[3], p.y);
        EXPECT_EQ(a[4], curls[k].heading) << k;
        EXPECT_EQ(a[5], 1.0);
        EXPECT_EQ(a[6], 0.05);
        EXPECT_EQ(a[7], curls[k].turn) << k;
        EXPECT_EQ(a[8], curls[k].limit) << k;
      }
      varied += volley.size() > 1;
    }
    EXPECT_EQ(first_curl, 10);
    EXPECT_EQ(*times.begin(), 170);
    EXPECT_EQ(*times.rbegin(), 200);
    EXPECT_GT(varied, 0);

    std::set<int> ring_ts;
    for (const auto& [frame, v] : ByFrame("ET_STR_n")) {
      const Pos& p = at_.at(frame);
      EXPECT_EQ(p.step, 3);
      EXPECT_LT(p.t % 60, 40);
      EXPECT_EQ(p.t % 5, 3);
      if (first_ring < 0) first_ring = p.t;
      ring_ts.insert(p.t % 60);
      EXPECT_EQ(v.size(), 16 * c.ring.size());
      CheckRing(v, 16, 22.5, c.ring);
    }
    EXPECT_EQ(first_ring, 3);
    EXPECT_EQ(ring_ts, (std::set<int>{3, 8, 13, 18, 23, 28, 33, 38}));
    EXPECT_EQ(G().stage.brightness, 160.0);
  }
}

// The curl volley draws its twelve curve times in table order, one a bullet.
TEST_F(BossETest, CurveTimesDrawnInTableOrder) {
  JumpToBar(2);
  RunToStand();
  while (Boss().step.timer % 13 != 10) Frame();
  Calls().clear();
  SeedRandom(4321);
  Frame();
  const auto v = CallsOf("ET_CRV_n");
  ASSERT_EQ(v.size(), 12u);
  SeedRandom(4321);
  for (int k = 0; k < 12; ++k) {
    const int want = 170 + RandomUpTo(30);
    EXPECT_EQ(v[k].e.args[0], want) << k;
  }
}

// Phase 3: the random nine-bullet spreads while moving and standing, and the
// standing 15-way ring whose every bullet turns by its own draw within 3
// degrees (three bullets a direction with round_two).
TEST_F(BossETest, Phase3SpreadsAndJitteredRing) {
  struct Case {
    uint8_t round_two;
    std::vector<double> jitter_speeds;
  };
  const Case cases[] = {{0, {7.0}}, {1, {7.0, 3.0, 5.0}}};
  const double moving[9] = {-13, -10, -7, -5, 0, 5, 7, 10, 13};
  const double standing[9] = {-20, -15, -10, -5, 0, 5, 10, 15, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.round_two));
    Restart(c.round_two, 3);
    RunKeeping(1);
    EXPECT_EQ(Boss().glow_level, 2);
    EXPECT_EQ(Boss().step.value, 1);
    RunKeeping(1200);
    const size_t per_dir = c.jitter_speeds.size();
    int spreads[4] = {}, rings = 0, same = 0;
    double lo = 9, hi = -9;
    for (const auto& [frame, v] : ByFrame("ET_STR_n")) {
      const Pos& p = at_.at(frame);
      std::vector<BossCall> nine, ring;
      for (const BossCall& b : v) (b.e.args[kStrColour] == 4 ? ring : nine).push_back(b);
      if (!nine.empty()) {
        EXPECT_EQ(p.t % 10, 3);
        const bool stand = p.step == 3;
        ASSERT_EQ(nine.size(), stand ? 18u : 9u);
        const double base = nine[4].e.args[kStrHeading];
        const double* offsets = stand ? standing : moving;
        EXPECT_GE(base, 100.0);
        EXPECT_LE(base, 440.0);
        for (size_t i = 0; i < nine.size(); ++i) {
          const double* a = nine[i].e.args;
          EXPECT_EQ(a[kStrColour], i % 9 % 2 ? 2.0 : 1.0);
          EXPECT_EQ(a[kStrSpeed], i < 9 ? 5.1 : 2.1);
          EXPECT_NEAR(a[kStrHeading] - base, offsets[i % 9], kEps);
        }
        spreads[p.step] += 1;
      }
      if (!ring.empty()) {
        EXPECT_EQ(p.step, 3);
        EXPECT_EQ(p.t % 3, 1);
        ASSERT_EQ(ring.size(), 15 * per_dir);
        for (int k = 0; k < 15; ++k) {
          std::set<double> js;
          for (size_t s = 0; s < per_dir; ++s) {
            const BossCall& b = ring[k * per_dir + s];
            EXPECT_EQ(b.e.args[kStrSpeed], c.jitter_speeds[s]);
            const double j = FromBossAim(b) - 24.0 * k;
            EXPECT_GE(j, -3.0 - kEps);
            EXPECT_LE(j, 3.0 + kEps);
            lo = std::min(lo, j);
            hi = std::max(hi, j);
            js.insert(j);
          }
          same += js.size() != per_dir;
        }
        ++rings;
      }
    }
    EXPECT_GT(spreads[2], 3);
    EXPECT_GT(spreads[3], 20);
    EXPECT_GT(rings, 100);
    EXPECT_EQ(same, 0);  // each bullet its own draw
    EXPECT_LT(lo, -2.5);
    EXPECT_GT(hi, 2.5);
    for (const auto& [frame, v] : ByFrame("FC_HAT_n")) {
      const Pos& p = at_.at(frame);
      std::vector<std::pair<int, int>> looks;
      for (const BossCall& b : v) looks.push_back({int(b.e.args[0]), int(b.e.args[1])});
      std::vector<std::pair<int, int>> want;
      if (p.t % 20 == 3) want.push_back({1, 2});
      if (p.step == 3 && p.t % 3 == 1) want.push_back({4, 1});
      EXPECT_EQ(looks, want) << frame;
    }
    EXPECT_EQ(G().stage.brightness, 128.0);
  }
}

// Phase 4's crosses from their offset points, angle A turning 3 degrees a frame
// of steps 2 and 3; the inner pair only with round_two.
TEST_F(BossETest, Phase4Crosses) {
  for (uint8_t r2 : {0, 1}) {
    SCOPED_TRACE(int(r2));
    Restart(r2, 4);
    RunKeeping(1200);
    const auto shots = ByFrame("ET_STR_n");
    double a = 0.0;
    int crosses[2][4] = {};  // by step 2 / 3: lower, upper, inner
    for (const auto& [frame, p] : at_) {
      if (p.step != 2 && p.step != 3) continue;
      a += 3.0;
      std::vector<Bullet> want;
      const bool lower = p.step == 2 ? p.t % 10 == 2 : p.t % 5 == 2;
      const bool upper = p.step == 2 ? p.t % 10 == 7 : p.t % 13 == 12;
      const bool inner = r2 && p.t % 10 == 7;
      if (lower) {
        AddCross(want, p.x + 50, p.y + 50, a, {2.6, 2.1, 1.6}, 2, 3);
        AddCross(want, p.x - 50, p.y + 50, a, {2.6, 2.1, 1.6}, 1, 2);
      }
      if (upper) {
        AddCross(want, p.x + 50, p.y - 50, a, {2.6, 1.6}, 3, 4);
        AddCross(want, p.x - 50, p.y - 50, a, {2.6, 1.6}, 3, 4);
      }
      if (inner) {
        AddCross(want, p.x + 20, p.y - 20, a, {2.6, 1.6}, 3, 4);
        AddCross(want, p.x - 20, p.y - 20, a, {2.6, 1.6}, 3, 4);
      }
      crosses[p.step - 2][0] += lower;
      crosses[p.step - 2][1] += upper;
      crosses[p.step - 2][2] += inner;
      SCOPED_TRACE(testing::Message() << "step " << p.step << " t " << p.t);
      const auto it = shots.find(frame);
      ExpectBullets(it == shots.end() ? std::vector<BossCall>{} : it->second, want);
    }
    for (int s = 0; s < 2; ++s) {
      EXPECT_GT(crosses[s][0], 0);
      EXPECT_GT(crosses[s][1], 0);
      EXPECT_EQ(crosses[s][2] > 0, r2 == 1);
    }
  }
}

// The bullets of one frame of phase 5's swing, in firing order; a is angle
// A and b angle B of the frame.
std::vector<Bullet> Phase5Frame(const Pos& p, double a, double b, bool r2) {
  std::vector<Bullet> v;
  const double x = p.x, y = p.y;
  const int t = p.t;
  if (t % 22 == 1) {
    for (Bullet s : {Bullet{x, y, a, 6, 7.3}, Bullet{x, y, a + 180, 3, 6.3}, Bullet{x, y, a, 6, 5.0},
                     Bullet{x, y, a + 180, 3, 4.0}, Bullet{x, y, a, 6, 4.7}, Bullet{x, y, a + 180, 3, 5.7},
                     Bullet{x, y, b, 6, 6.3}, Bullet{x, y, b + 180, 3, 7.3}})
      v.push_back(s);
  }
  if (t % 50 == 10)
    for (int k = 0; k < 32; ++k) v.push_back({x, y, p.aim() + 11.25 * k, k % 2 ? 6 : 3, 2.3});
  if (t % 13 == 2) {
    AddCross(v, x + 50, y + 50, a, {5.6, 3.1, 2.6}, 2, 3);
    AddCross(v, x - 50, y + 50, a, {6.6, 4.1, 3.6}, 1, 2);
  }
  if (t % 13 == 12) {
    AddCross(v, x + 50, y - 50, a, {5.6, 3.6}, 3, 4);
    AddCross(v, x - 50, y - 50, a, {5.6, 3.6}, 3, 4);
  }
  if (t % 30 == 5)
    for (int k = 0; k < 24; ++k) {
      const double h = p.aim() + 15.0 * k;
      for (Bullet s : {Bullet{x, y, h, 4, 2.0}, Bullet{x, y, h + 10, 1, 3.0}, Bullet{x, y, h, 4, 4.0}}) v.push_back(s);
    }
  if (r2 && t % 15 == 1)
    for (int k = 0; k < 24; ++k) {
      const double h = p.aim() + 15.0 * k;
      for (Bullet s : {Bullet{x, y, h, 4, 2.0}, Bullet{x, y, h + 10, 1, 3.0}, Bullet{x, y, h, 4, 4.0},
                       Bullet{x, y, h + 10, 4, 5.0}, Bullet{x, y, h, 4, 6.0}, Bullet{x, y, h + 10, 4, 7.0}})
        v.push_back(s);
    }
  return v;
}

// Phase 5 moves once, swings, and fires every volley of its table on its
// frames; the six-bullet 24-way volley every 15 frames only with round_two.
TEST_F(BossETest, Phase5Volleys) {
  for (uint8_t r2 : {0, 1}) {
    SCOPED_TRACE(int(r2));
    Restart(r2, 5);
    RunKeeping(1000);
    ASSERT_EQ(Boss().step.value, 3);
    EXPECT_EQ(Boss().target_x, 210.0);
    EXPECT_EQ(Boss().target_y, 136.0);
    const auto shots = ByFrame("ET_STR_n");
    const auto hats = ByFrame("FC_HAT_n");
    int six = 0;
    for (const auto& [frame, p] : at_) {
      if (p.step != 3) {
        EXPECT_EQ(shots.count(frame), 0u) << p.step;
        continue;
      }
      SCOPED_TRACE(testing::Message() << "t " << p.t);
      const double a = 3.0 * (p.t + 1);
      const auto it = shots.find(frame);
      ExpectBullets(it == shots.end() ? std::vector<BossCall>{} : it->second, Phase5Frame(p, a, -a, r2));
      std::vector<int> looks;
      if (hats.count(frame))
        for (const BossCall& h : hats.at(frame)) looks.push_back(int(h.e.args[0]) * 10 + int(h.e.args[1]));
      std::vector<int> want;
      if (p.t % 60 == 1) want.push_back(32);
      if (p.t % 30 == 5) want.push_back(41);
      if (r2 && p.t % 15 == 1) want.push_back(41);
      EXPECT_EQ(looks, want);
      six += r2 && p.t % 15 == 1;
    }
    EXPECT_EQ(six > 30, r2 == 1);
    EXPECT_EQ(G().stage.brightness, 128.0);
  }
}

// The busiest moment: a whole round_two phase 5 (its full time limit) with the
// player never hit; the enemy-bullet pool's peak stays below its size.
TEST_F(BossETest, RoundTwoPhase5BulletPeak) {
  G().stage.round_two = 1;
  G().player.no_hit = 1;
  JumpToBar(5);
  int peak = 0, peak_frame = -1;
  for (int f = 0; f < 6300 && G().quit_flag == 0; ++f) {
    Frame();
    int live = 0;
    for (int i = 0; i < kEtCount; ++i) live += !G().et[i].vacant;
    if (live > peak) peak = live, peak_frame = f;
  }
  EXPECT_EQ(Bar().time_limit, 0);
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
  EXPECT_LT(peak, kEtCount);
  RecordProperty("et_peak", peak);
  std::printf("ET peak %d of %d at boss frame %d\n", peak, kEtCount, peak_frame);
}

// A picture of a round_two phase-5 frame for a person to look at: the play
// field with every live enemy bullet in its colour (the generated sheet's
// colours), the boss's shot circle and the player, as build/boss_e_r2_phase5.png.
TEST_F(BossETest, RoundTwoPhase5AsAPicture) {
  G().stage.round_two = 1;
  G().player.no_hit = 1;
  JumpToBar(5);
  RunToStand();
  while (Boss().step.timer < 330) Frame();  // one turn of every volley's period
  constexpr int kW = 420, kH = 480;
  const uint8_t palette[8][3] = {{255, 51, 51},  {255, 140, 25}, {255, 242, 51}, {64, 255, 77},
                                 {51, 242, 255}, {64, 102, 255}, {191, 77, 255}, {255, 128, 217}};
  std::vector<uint8_t> px(size_t(kW) * kH * 3, 0);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = px[i + 1] = 16, px[i + 2] = 28;
  auto put = [&](int x, int y, const uint8_t* c) {
    if (x < 0 || x >= kW || y < 0 || y >= kH) return;
    std::copy(c, c + 3, &px[(size_t(y) * kW + x) * 3]);
  };
  auto disc = [&](double cx, double cy, double r, const uint8_t* c, bool ring) {
    for (int y = int(cy - r) - 1; y <= cy + r + 1; ++y)
      for (int x = int(cx - r) - 1; x <= cx + r + 1; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (ring ? std::abs(d - r) < 0.7 : d <= r) put(x, y, c);
      }
  };
  int drawn = 0;
  for (int i = 0; i < kEtCount; ++i) {
    const ObjRecord& e = G().et[i];
    if (e.vacant || !e.alive) continue;
    disc(e.x, e.y, 2.5, palette[(e.colour - 1) & 7], false);
    ++drawn;
  }
  const uint8_t white[3] = {255, 255, 255}, grey[3] = {160, 160, 170};
  disc(Boss().x, Boss().y, Boss().radius_vs_shot, white, true);
  disc(G().player.x, G().player.y, 4.0, grey, false);
  EXPECT_GT(drawn, 500);

  imgtest::PngFile png;
  png.width = kW;
  png.height = kH;
  png.colorType = 2;
  for (int y = 0; y < kH; ++y) png.rows.emplace_back(px.begin() + size_t(y) * kW * 3, px.begin() + size_t(y + 1) * kW * 3);
  const std::vector<uint8_t> bytes = imgtest::WritePng(png);
  WriteBuildFile(bytes, "boss_e_r2_phase5.png");
}

// Two endless passes through the stage: the first boss E with round_two 0
// (n1b1, rings of 64 and 48), the second with 1 (n1b2, rings of 192 and 144);
// each leaves event mode on until the next music scene clears it.
TEST_F(StageTest, EndlessPassesFightBossEWithRoundTwoFromTheSecond) {
  G().stage.endless = 1;
  G().player.no_hit = 1;
  StartAt(300);
  defeat_bosses_ = false;
  struct Pass {
    uint8_t round_two;
    int music;
    std::set<size_t> rings;
  };
  const Pass passes[2] = {{0, bgm_n1b1, {64, 48}}, {1, bgm_n1b2, {192, 144}}};
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.music);
    for (int f = 0; f < 40000 && Events("EN_BSE_n").empty(); ++f) Frame();
    ASSERT_EQ(Events("EN_BSE_n").size(), 1u);
    EXPECT_EQ(G().stage.round_two, p.round_two);
    ObjRecord& r = G().en[Events("EN_BSE_n")[0].slot];
    for (int f = 0; f < 600 && r.state.value == 0; ++f) Frame();
    ASSERT_EQ(r.state.value, 1);
    EXPECT_EQ(G().stage.talk.event_mode, 0);
    const auto play = Events("play_bgm", 300);
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0].args[0], double(p.music));
    EXPECT_EQ(G().stage.caption_text, kTextBgmCaption[p.music]);
    for (int f = 0; f < 600; ++f) Frame();
    std::map<int, size_t> per_frame;
    for (const StageEvent& e : Events("ET_STR_n", 300)) per_frame[e.frame] += 1;
    std::set<size_t> sizes;
    for (const auto& [frame, n] : per_frame) sizes.insert(n);
    EXPECT_EQ(sizes, p.rings);

    BreakBars(&r, 5);
    ASSERT_EQ(G().stage.boss.current_bar, 10);
    for (int f = 0; f < 1000 && G().stage.boss.present; ++f) Frame();
    ASSERT_EQ(G().stage.boss.present, 0);
    int off = 0;
    for (; off < 2000 && Events("event_off").empty(); ++off) {
      EXPECT_EQ(G().stage.talk.event_mode, 1);
      Frame();
    }
    ASSERT_EQ(Events("event_off").size(), 1u);
    EXPECT_EQ(G().stage.talk.event_mode, 0);
    events().clear();
  }
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

}  // namespace boss_e_test
