// Boss A's three bars from the trace of its creator calls: targets, volleys,
// headings from the aim, and its stage brightness rules.
#include <cmath>
#include <map>

#include "game/boss_fixture.h"
#include "game/stage_fixture.h"
#include "texts.h"

namespace {

class BossATest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    Make(EN_BSA_n);
    Calls().clear();
  }
  // Runs frames and collects the targets the boss picked, in order.
  std::vector<std::pair<double, double>> RunTargets(int frames) {
    std::vector<std::pair<double, double>> out;
    for (int f = 0; f < frames; ++f) {
      const int step = Boss().step.value;
      Frame();
      if (step == 1 && Boss().step.value == 2) out.push_back({Boss().target_x, Boss().target_y});
    }
    return out;
  }
};

TEST_F(BossATest, Bar1WalksItsTableWithFiveWayVolleys) {
  JumpToBar(1);
  const auto targets = RunTargets(2500);
  const std::vector<std::pair<double, double>> table = {
      {210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
  ASSERT_GE(targets.size(), 6u);
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_EQ(targets[k], table[k % 5]) << k;

  const auto shots = CallsOf("ET_GEN_n");
  ASSERT_FALSE(shots.empty());
  ASSERT_EQ(shots.size() % 5, 0u);
  int moving = 0, standing = 0;
  const double offsets[5] = {-40, -20, 0, 20, 40};
  for (size_t i = 0; i < shots.size(); i += 5) {
    const BossCall& c = shots[i];
    ASSERT_EQ(c.state, 1);
    if (c.step == 2) {
      EXPECT_EQ(c.t % 40, 30) << c.frame;
      ++moving;
    } else {
      EXPECT_EQ(c.step, 3);
      EXPECT_EQ(c.t, 40) << c.frame;
      ++standing;
    }
    for (int k = 0; k < 5; ++k) {
      const BossCall& b = shots[i + k];
      EXPECT_EQ(b.frame, c.frame);
      EXPECT_EQ(b.e.args[0], 1.0);  // colour
      EXPECT_EQ(b.e.args[4], 1.7);  // speed
      EXPECT_NEAR(FromAim(b, 3), offsets[k], kEps);
    }
  }
  EXPECT_GT(moving, 0);
  EXPECT_GE(standing, int(targets.size()) - 1);
  EXPECT_EQ(G().sounds[19].request, 1);
  EXPECT_EQ(G().stage.brightness, 160.0);
}

// Bar 2 moves once to (210, 136), then swings and fires its fan every 25 frames
// until the bar breaks.
TEST_F(BossATest, Bar2SwingsAndFiresItsFan) {
  JumpToBar(2);
  const auto targets = RunTargets(3000);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], std::make_pair(210.0, 136.0));
  EXPECT_EQ(Boss().step.value, 3);

  const auto shots = CallsOf("ET_STR_n");
  ASSERT_GE(shots.size(), 40u);
  ASSERT_EQ(shots.size() % 4, 0u);
  const double fan[4][2] = {{70, 3.0}, {82, 2.0}, {98, 2.0}, {110, 3.0}};
  int last = -1;
  for (size_t i = 0; i < shots.size(); i += 4) {
    EXPECT_EQ(shots[i].step, 3);
    EXPECT_EQ(shots[i].t % 25, 20);
    if (last >= 0) {
      EXPECT_EQ(shots[i].frame - last, 25);
    }
    last = shots[i].frame;
    for (int k = 0; k < 4; ++k) {
      const StageEvent& e = shots[i + k].e;
      EXPECT_EQ(e.args[0], 2.0);
      EXPECT_EQ(e.args[1], 2.0);
      EXPECT_EQ(e.args[4], fan[k][0]);
      EXPECT_EQ(e.args[5], fan[k][1]);
    }
  }
  EXPECT_EQ(CallsOf("FC_HAT_n").size(), shots.size() / 4);
  EXPECT_EQ(CallsOf("FC_HAT_n")[0].e.args[0], 3.0);
  // The swing reaches 160 pixels to each side of the arrival point.
  double lo = 1e9, hi = -1e9;
  for (int f = 0; f < 400; ++f) {
    Frame();
    lo = std::min(lo, Boss().x - Boss().base_x);
    hi = std::max(hi, Boss().x - Boss().base_x);
  }
  EXPECT_NEAR(lo, -160.0, 0.5);
  EXPECT_NEAR(hi, 160.0, 0.5);
}

// Bar 3 settles at once with aura 2; three aimed bullets every 30 frames while
// moving, and exactly three nine-bullet volleys per 60-frame stand.
TEST_F(BossATest, Bar3AimedVolleysAndThreeSpreadsPerStand) {
  JumpToBar(3);
  Frame();
  EXPECT_EQ(Boss().glow_level, 2);
  EXPECT_EQ(Boss().step.value, 1);
  const auto targets = RunTargets(1500);
  const std::vector<std::pair<double, double>> table = {{348, 110}, {279, 136}, {141, 136}, {72, 110}};
  ASSERT_GE(targets.size(), 5u);
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_EQ(targets[k], table[k % 4]) << k;

  std::map<int, std::vector<BossCall>> by_frame;
  for (const BossCall& c : CallsOf("ET_STR_n")) by_frame[c.frame].push_back(c);
  std::map<int, int> per_stand;  // first stand frame -> volleys
  const double spread[9] = {0, 0, 0, -30, 30, -60, 60, -90, 90};
  const double speeds[9] = {2.2, 2.0, 1.8, 1.8, 1.8, 1.8, 1.8, 1.8, 1.8};
  for (const auto& [frame, v] : by_frame) {
    const BossCall& c = v[0];
    if (c.step == 2) {
      EXPECT_EQ(c.t % 30, 2);
      ASSERT_EQ(v.size(), 3u);
    } else {
      ASSERT_EQ(c.step, 3);
      EXPECT_EQ(c.t % 20, 2);
      ASSERT_EQ(v.size(), 9u);
      per_stand[frame - c.t] += 1;
    }
    for (size_t k = 0; k < v.size(); ++k) {
      EXPECT_EQ(v[k].e.args[0], 2.0);
      EXPECT_EQ(v[k].e.args[1], 2.0);
      EXPECT_EQ(v[k].e.args[5], speeds[k]);
      EXPECT_NEAR(FromAim(v[k], 4), spread[k], kEps);
    }
  }
  ASSERT_GE(per_stand.size(), 4u);
  for (const auto& [start, n] : per_stand) {
    if (start + 60 <= Now()) {
      EXPECT_EQ(n, 3) << start;
    }
  }
  EXPECT_EQ(CallsOf("FC_HAT_n")[0].e.args[0], 6.0);
  EXPECT_EQ(CallsOf("FC_HAT_n")[0].e.args[1], 2.0);
  EXPECT_EQ(G().stage.brightness, 128.0);
}

// The stage's scene 10 makes boss A on a free EN record; the script runs in the
// same frame (boss frame 0).
TEST_F(StageTest, Scene10MakesBossA) {
  StartAt(10);
  defeat_bosses_ = false;
  G().stage.talk.event_mode = 0;
  for (int f = 0; f < 400 && Events("EN_BSA_n").empty(); ++f) Frame();
  ASSERT_EQ(Events("EN_BSA_n").size(), 1u);
  const int slot = Events("EN_BSA_n")[0].slot;
  const ObjRecord& r = G().en[slot];
  EXPECT_EQ(r.kind, EN_BSA);
  EXPECT_EQ(r.slot, slot);
  EXPECT_EQ(r.hp, 700.0);
  const BossState& b = G().stage.boss;
  EXPECT_EQ(b.present, 1);
  EXPECT_EQ(b.last_bar, 3);
  EXPECT_EQ(b.current_bar, 1);
  EXPECT_EQ(b.bar_fill, 0.5);
  EXPECT_EQ(b.bar_timer, 199);
  EXPECT_STREQ(b.caption, kBossAName);
  EXPECT_EQ(G().stage.talk.event_mode, 1);
  const auto enw = Events("FC_ENW_n");
  ASSERT_EQ(enw.size(), 1u);
  EXPECT_EQ(enw[0].args[1], double(slot));
}

// Through the stage: with slow held, the intro's pages pass, three kill
// requests break the bars, the defeat runs, and scene 10 gives way to 11 with
// event mode cleared by the boss.
TEST_F(StageTest, BossAFoughtThroughScene10) {
  ObjRecord* r = MeetBoss(10, "EN_BSA_n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  BreakBars(r, 3);
  EXPECT_EQ(G().stage.boss.current_bar, 10);
  EXPECT_EQ(G().stage.talk.event_mode, 1);
  EXPECT_EQ(RunScene(2000) > 0, true);
  EXPECT_EQ(G().stage.scene(), 11);
  EXPECT_EQ(G().stage.boss.present, 0);
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

// The lines each page fills: the intro's and the defeat's six pages.
TEST(BossAText, PagesFillTheirLinesOnly) {
  struct Scene {
    const char* const (*pages)[3];
    int filled[6];
  };
  const Scene scenes[] = {{kBossAIntro, {1, 1, 3, 1, 2, 2}}, {kBossADefeat, {3, 1, 1, 1, 1, 1}}};
  for (const Scene& sc : scenes) {
    for (int k = 0; k < 6; ++k) {
      for (int n = 0; n < 3; ++n) {
        ASSERT_NE(sc.pages[k][n], nullptr);
        EXPECT_EQ(sc.pages[k][n][0] != 0, n < sc.filled[k]) << k << " " << n;
      }
    }
  }
  EXPECT_NE(kBossAName[0], 0);
}

}  // namespace
