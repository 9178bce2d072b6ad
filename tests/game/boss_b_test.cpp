// Boss B from the trace of its creator calls: creator values, the intro's end
// with its music, bar breaks and a defeat that leaves event mode on, and each
// bar's movement and volleys by step and step frame counter; and a picture of
// its first ring.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

#include "game/boss_fixture.h"
#include "game/game_run_fixture.h"
#include "game/stage_fixture.h"
#include "game/picture_fixture.h"
#include "graphics/image/imageload_support.h"
#include "graphics/screen/screenimg.h"
#include "mainloop.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "softrender/softrender.h"
#include "stage/boss_volleys.h"
#include "texts.h"
#include "zarvo.h"

namespace boss_b_test {

class BossBTest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    res_port_fake_sounds(true);
    Make(EN_BSB_n);
  }
  void TearDown() override {
    res_port_reset();
    BossTest::TearDown();
  }

  // Runs frames and collects the targets the boss picked, in order.
  std::vector<Point> RunTargets(int frames) {
    std::vector<Point> out;
    for (int f = 0; f < frames; ++f) {
      const int step = Boss().step.value;
      Frame();
      if (step == 1 && Boss().step.value == 2) out.push_back({Boss().target_x, Boss().target_y});
    }
    return out;
  }
  // Runs until the boss stands in step 3 with the given step frame counter next.
  void RunToStand(int t, int limit = 3000) {
    for (int f = 0; f < limit && !(Boss().step.value == 3 && Boss().step.timer == t); ++f) Frame();
    ASSERT_EQ(Boss().step.value, 3);
    ASSERT_EQ(Boss().step.timer, t);
  }
  // The calls of one creator, by boss frame.
  static std::map<int, std::vector<BossCall>> ByFrame(const std::string& what) {
    std::map<int, std::vector<BossCall>> out;
    for (const BossCall& c : CallsOf(what)) out[c.frame].push_back(c);
    return out;
  }
  // A volley of ET_STR_n size class 2: count directions `spacing` apart from the
  // aim, the shots in order at each.
  static void ExpectRing(const std::vector<BossCall>& v, int count, double spacing, std::vector<Shot> shots) {
    ASSERT_EQ(v.size(), count * shots.size());
    for (size_t j = 0; j < v.size(); ++j) {
      const Shot& s = shots[j % shots.size()];
      const int i = int(j / shots.size());
      const StageEvent& e = v[j].e;
      EXPECT_EQ(e.args[0], 2.0) << j;
      EXPECT_EQ(e.args[1], double(s.colour)) << j;
      EXPECT_EQ(e.args[5], s.speed) << j;
      EXPECT_NEAR(FromAim(v[j], 4), spacing * i + s.turn, kEps) << j;
    }
  }
  static std::vector<int> Ts(const std::map<int, std::vector<BossCall>>& m) {
    std::vector<int> out;
    for (const auto& [frame, v] : m) out.push_back(v[0].t);
    return out;
  }
};

TEST_F(BossBTest, CreatorValuesAndBarState) {
  ExpectCreated({EN_BSB, 121, 1.0, 24.0, {1200, 1300, 1300, 1300, 1300}, "もぐロッカ？", 4});
  EXPECT_EQ(Bar().bar_fill, 0.0);
  EXPECT_EQ(Bar().bar_timer, 200);

  // The filling first bar restores its own hit points, not the later bars'.
  Run(10);
  Boss().hp = 5.0;
  Frame();
  EXPECT_EQ(Boss().hp, 1200.0);
}

// The intro's pages by input, then its end: music n1b1 with its caption.
TEST_F(BossBTest, IntroPagesAndMusicAtTheEnd) {
  struct Case {
    const char* name;
    uint8_t endless;
    bool slow;
    std::vector<int> writes;
    int end;
  };
  const Case cases[] = {
      {"slow held", 0, true, {204, 224, 244}, 264},
      {"no input", 0, false, {204, 706, 1208}, 1710},
      {"endless", 1, true, {}, 204},
  };
  // Speaker and expression of each intro page.
  const int pages[3][2] = {{2, 1}, {1, 2}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    G().stage.endless = c.endless;
    G().bgm[bgm_n1b1].handle = 77;
    G().bgm[bgm_n1b1].loop_ms = 1000;
    G().input.held = c.slow ? BTN_SLOW : 0;
    std::vector<int> writes;
    int end = -1;
    for (int f = 0; f < 3000 && end < 0; ++f) {
      const int step = Boss().step.value;
      const int t = Boss().step.timer;
      Frame();
      if (Boss().state.value == 1) {
        end = f;
      } else if (step >= 10 && step < 50 && t == 0) {
        const int k = int(writes.size());
        ASSERT_LT(k, 3);
        const int s = pages[k][0];
        EXPECT_EQ(Talk().talking(s), 1);
        EXPECT_EQ(Talk().talking(3 - s), 0);
        EXPECT_EQ(Talk().expression(s), pages[k][1]);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(Talk().line(s, n), kBossBIntro[k][n]);
        writes.push_back(f);
      }
    }
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(Talk().event_mode, 0);
    EXPECT_EQ(Boss().glow_level, 1);
    const auto play = CallsOf("play_bgm");
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0].frame, c.end);
    EXPECT_EQ(play[0].e.args[0], double(bgm_n1b1));
    const auto caption = CallsOf("show_bgm_caption");
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].frame, c.end);
    EXPECT_EQ(G().stage.caption_on, 1);
    EXPECT_EQ(G().stage.caption_text, kTextBgmCaption[bgm_n1b1]);
    EXPECT_EQ(G().stage.caption_y, 460.0);
  }
}

// The intro's end plays the boss music's own handle, looped.
TEST_F(BossBTest, IntroEndPlaysTheBossTrack) {
  G().stage.endless = 1;
  G().bgm[bgm_n1b1].handle = 77;
  G().bgm[bgm_n1b1].loop_ms = 1000;
  Run(204);
  trace_enable(true);
  Frame();
  ASSERT_EQ(Boss().state.value, 1);
  const auto played = Lines("PlaySoundHandle");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "PlaySoundHandle 77 3 1");
}

// Kill requests break bars 1 to 4 and defeat the boss on bar 5; the defeat's
// nine pages run, the boss leaves and is freed, and event mode stays on.
TEST_F(BossBTest, BarBreaksDefeatAndLeaveKeepEventMode) {
  JumpToBar(1);
  Run(5);
  const int score = G().stage.score;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    KillFrame();
    EXPECT_EQ(Bar().current_bar, k + 1);
    EXPECT_EQ(Boss().state.value, k + 1);
    EXPECT_EQ(Boss().hp, 1300.0);
    EXPECT_EQ(Bar().bar_timer, 200);
    EXPECT_EQ(Bar().bar_fill, 0.0);
    EXPECT_EQ(G().stage.score, score + 100 * k);
    EXPECT_EQ(G().sounds[24].request, 1);
    const auto del = CallsOf("MT_DEL_ET_n");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].e.args[0], 4.0);
    Run(5);
  }
  Calls().clear();
  Boss().kill = 1;
  const int kill_frame = Now();
  Frame();
  EXPECT_EQ(Bar().current_bar, 10);
  EXPECT_EQ(Boss().state.value, 99);
  EXPECT_EQ(Boss().shootable, 0);
  EXPECT_EQ(G().stage.score, score + 500);
  ASSERT_EQ(CallsOf("MT_DEL_ET_n").size(), 1u);
  EXPECT_EQ(CallsOf("MT_DEL_ET_n")[0].e.args[0], 4.0);

  // Slow held: each page after its 30 frames, speakers alternating.
  G().input.held = BTN_SLOW;
  std::vector<int> writes;
  bool went_above = false;
  while (Boss().alive && Now() < kill_frame + 3000) {
    const int step = Boss().step.value;
    const int t = Boss().step.timer;
    Frame();
    if (step >= 10 && step < 50 && t == 0) {
      const int k = int(writes.size());
      ASSERT_LT(k, 9);
      const int s = k % 2 ? 1 : 2;
      EXPECT_EQ(Talk().talking(s), 1) << k;
      EXPECT_EQ(Talk().expression(s), 1) << k;
      for (int n = 0; n < 3; ++n) EXPECT_EQ(Talk().line(s, n), kBossBDefeat[k][n]) << k;
      writes.push_back(Now() - 1);
    }
    if (Boss().alive && Boss().y < -32.0) went_above = true;
  }
  std::vector<int> expected;
  for (int k = 0; k < 9; ++k) expected.push_back(kill_frame + 61 + 30 * k);
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(went_above);
  EXPECT_EQ(Boss().alive, 0);
  EXPECT_EQ(Bar().present, 0);
  EXPECT_EQ(Bar().time_limit, 0);
  EXPECT_EQ(Talk().event_mode, 1);
  EXPECT_EQ(vacant_en(), 0);
}

// Each bar waits 60 frames, settles with aura 1 and dims the background to
// its floor.
TEST_F(BossBTest, SettleAndBrightnessByBar) {
  struct Case {
    int bar;
    double step, floor;
  };
  const Case cases[] = {{1, 0.3, 160}, {2, 0.3, 160}, {3, 0.3, 160}, {4, 1.3, 128}, {5, 1.3, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    JumpToBar(c.bar);
    Boss().glow_level = 0;  // as the state change leaves it
    G().stage.brightness = 255.0;
    Frame();
    EXPECT_DOUBLE_EQ(G().stage.brightness, 255.0 - c.step);
    Run(58);
    EXPECT_EQ(Boss().step.value, 0);
    EXPECT_EQ(Boss().glow_level, 0);
    Frame();
    EXPECT_EQ(Boss().step.value, 1);
    EXPECT_EQ(Boss().glow_level, 1);
    Run(400);
    EXPECT_EQ(G().stage.brightness, c.floor);
  }
}

// Bar 1 walks its table and fires only while it stands: per 180-frame stand,
// 64-bullet rings at t 10, 80, 150 and 48-bullet rings at t 40, 110.
TEST_F(BossBTest, Bar1WalksItsTableAndRingsWhileStanding) {
  JumpToBar(1);
  Calls().clear();
  const auto targets = RunTargets(2500);
  const Point table[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
  ASSERT_GE(targets.size(), 6u);
  for (size_t k = 0; k < targets.size(); ++k) {
    EXPECT_EQ(targets[k].x, table[k % 5].x) << k;
    EXPECT_EQ(targets[k].y, table[k % 5].y) << k;
  }

  const auto rings = ByFrame("ET_STR_n");
  const auto bursts = ByFrame("FC_HAT_n");
  std::map<int, std::vector<int>> stands;  // first stand frame -> ring frames' t
  for (const auto& [frame, v] : rings) {
    const BossCall& c = v[0];
    ASSERT_EQ(c.step, 3) << frame;  // never while travelling
    stands[frame - c.t].push_back(c.t);
    ASSERT_EQ(bursts.count(frame), 1u) << frame;
    const StageEvent& burst = bursts.at(frame)[0].e;
    if (c.t % 70 == 10) {
      ExpectRing(v, 32, 11.25, {{0, 4, 2.0}, {0, 4, 2.5}});
      EXPECT_EQ(burst.args[0], 4.0);
    } else {
      EXPECT_EQ(c.t % 70, 40) << frame;
      ExpectRing(v, 24, 15.0, {{0, 1, 2.0}, {0, 1, 2.5}});
      EXPECT_EQ(burst.args[0], 1.0);
    }
    EXPECT_EQ(burst.args[1], 1.0);
  }
  EXPECT_EQ(bursts.size(), rings.size());
  ASSERT_GE(stands.size(), 5u);
  for (const auto& [start, ts] : stands) {
    if (start + 180 <= Now()) {
      EXPECT_EQ(ts, (std::vector<int>{10, 40, 80, 110, 150})) << start;
    }
  }
  EXPECT_EQ(G().sounds[19].request, 1);
}

// Bars 2 to 5 move once to (210, 136), then swing around it with the bar's
// phase speeds and amplitudes, without the wobble.
TEST_F(BossBTest, SwingBarsApproachOnceThenSwing) {
  struct Case {
    int bar;
    double speed_x, speed_y, amp_x, amp_y;
  };
  const Case cases[] = {
      {2, 0.67, 0.55, 20, 30}, {3, 1.17, 0.55, 30, 15}, {4, 1.17, 0.55, 160, 45}, {5, 1.17, 0.55, 160, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    JumpToBar(c.bar, 95.0, 84.0);
    Calls().clear();
    std::vector<Point> targets;
    for (int f = 0; f < 600 && Boss().step.value != 3; ++f) {
      const int step = Boss().step.value;
      Frame();
      if (step == 1 && Boss().step.value == 2) targets.push_back({Boss().target_x, Boss().target_y});
    }
    ASSERT_EQ(Boss().step.value, 3);
    ASSERT_EQ(targets.size(), 1u);
    for (const BossCall& call : Calls()) ADD_FAILURE() << "fired while settling or moving: " << call.e.what;
    EXPECT_EQ(targets[0].x, 210.0);
    EXPECT_EQ(targets[0].y, 136.0);
    EXPECT_LT(dist2d(Boss().x, Boss().y, 210.0, 136.0), 8.0);
    const double bx = Boss().base_x, by = Boss().base_y;
    EXPECT_EQ(Boss().wobble_x + Boss().wobble_y + Boss().move_x + Boss().move_y, 0.0);
    double lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
    const double wx = Boss().wobble_x, wy = Boss().wobble_y;
    for (int f = 1; f <= 700; ++f) {
      Frame();
      if (f == 1) {
        EXPECT_DOUBLE_EQ(Boss().x, bx + std::sin(c.speed_x * kPi / 180.0) * c.amp_x);
        EXPECT_DOUBLE_EQ(Boss().y, by + std::sin(c.speed_y * kPi / 180.0) * c.amp_y);
      }
      EXPECT_EQ(Boss().wobble_x, wx);
      EXPECT_EQ(Boss().wobble_y, wy);
      lo_x = std::min(lo_x, Boss().x - bx);
      hi_x = std::max(hi_x, Boss().x - bx);
      lo_y = std::min(lo_y, Boss().y - by);
      hi_y = std::max(hi_y, Boss().y - by);
    }
    EXPECT_NEAR(hi_x, c.amp_x, 0.1);
    EXPECT_NEAR(lo_x, -c.amp_x, 0.1);
    EXPECT_NEAR(hi_y, c.amp_y, 0.1);
    EXPECT_NEAR(lo_y, -c.amp_y, 0.1);
    EXPECT_EQ(Boss().step.value, 3);
  }
}

// Bar 2: six curving bullets every 13 frames; a 32-bullet ring every 120.
TEST_F(BossBTest, Bar2CurlsAndRings) {
  JumpToBar(2);
  RunToStand(0);
  Calls().clear();
  Run(520);
  const auto curls = ByFrame("ET_CRV_n");
  const double curl[6][2] = {{180, -2.1}, {225, -2.5}, {270, -2.9}, {360, 2.1}, {315, 2.5}, {270, 2.9}};
  std::vector<int> want;
  for (int t = 10; t < 520; t += 13) want.push_back(t);
  EXPECT_EQ(Ts(curls), want);
  for (const auto& [frame, v] : curls) {
    ASSERT_EQ(v.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      const double* a = v[k].e.args;
      const double expected[9] = {270, 4, a[2], a[3], curl[k][0], 1.0, 0.05, curl[k][1], 3.5};
      for (int n = 0; n < 9; ++n) EXPECT_EQ(a[n], expected[n]) << k << " " << n;
      EXPECT_EQ(G().et[v[k].e.slot].size_class, 2);
    }
  }
  const auto rings = ByFrame("ET_STR_n");
  EXPECT_EQ(Ts(rings), (std::vector<int>{40, 160, 280, 400}));
  for (const auto& [frame, v] : rings) ExpectRing(v, 16, 22.5, {{0, 1, 1.3}, {0, 1, 2.0}});
  const auto bursts = ByFrame("FC_HAT_n");
  EXPECT_EQ(Ts(bursts), Ts(rings));
  EXPECT_EQ(bursts.begin()->second[0].e.args[0], 1.0);
  EXPECT_EQ(bursts.begin()->second[0].e.args[1], 1.0);
}

// Bar 3: emitters owned by the boss to the right at t mod 300 = 50 and to the
// left at 150; the bar break ends those in flight the same frame.
TEST_F(BossBTest, Bar3EmittersEndAtTheBarBreak) {
  JumpToBar(3);
  RunToStand(0);
  Calls().clear();
  G().sounds[15].request = 0;
  Run(700);
  const auto eg = ByFrame("EG_1A_n");
  EXPECT_EQ(Ts(eg), (std::vector<int>{50, 150, 350, 450, 650}));
  for (const auto& [frame, v] : eg) {
    ASSERT_EQ(v.size(), 1u);
    const double* a = v[0].e.args;
    EXPECT_EQ(a[0], 0.0);  // owner: the boss's slot
    EXPECT_EQ(a[3], v[0].t % 300 == 50 ? 0.0 : 180.0);
    EXPECT_EQ(a[4], 1.3);
    EXPECT_EQ(a[5], 3.0);
    EXPECT_EQ(G().eg[v[0].e.slot].owner, 0);
  }
  const auto bursts = ByFrame("FC_HAT_n");
  EXPECT_EQ(Ts(bursts), Ts(eg));
  EXPECT_EQ(bursts.begin()->second[0].e.args[0], 1.0);
  EXPECT_EQ(bursts.begin()->second[0].e.args[1], 2.0);
  EXPECT_EQ(G().sounds[15].request, 1);

  // The emitter made at t 650 is still going; the break ends it.
  const int slot = eg.rbegin()->second[0].e.slot;
  ASSERT_EQ(G().eg[slot].alive, 1);
  ASSERT_NE(G().eg[slot].state.value, 2);
  Boss().kill = 1;
  Frame();
  EXPECT_EQ(G().eg[slot].state.value, 2);
  Run(30);
  for (int i = 0; i < kEgCount; ++i) EXPECT_EQ(G().eg[i].alive, 0) << i;
}

// Bar 4: a 36-bullet ring every 33 frames, two colours and three speeds.
TEST_F(BossBTest, Bar4ThreeLayerRings) {
  JumpToBar(4);
  RunToStand(0);
  Calls().clear();
  Run(110);
  const auto rings = ByFrame("ET_STR_n");
  EXPECT_EQ(Ts(rings), (std::vector<int>{10, 43, 76, 109}));
  for (const auto& [frame, v] : rings) ExpectRing(v, 12, 30.0, {{0, 4, 2.0}, {10, 1, 2.5}, {0, 4, 3.0}});
  const auto bursts = ByFrame("FC_HAT_n");
  EXPECT_EQ(Ts(bursts), Ts(rings));
  EXPECT_EQ(bursts.begin()->second[0].e.args[0], 4.0);
  EXPECT_EQ(bursts.begin()->second[0].e.args[1], 1.0);
}

// Bar 5: every 10 frames twelve bullets along four headings drawn in order.
TEST_F(BossBTest, Bar5SpraysAlongFourRandomHeadings) {
  JumpToBar(5);
  RunToStand(0);
  Calls().clear();
  Run(9);
  EXPECT_TRUE(Calls().empty());
  SeedRandom(4321);
  Frame();
  SeedRandom(4321);
  double drawn[4];
  for (double& d : drawn) d = rand_range(360.0, 0.0);
  Run(40);
  const auto sprays = ByFrame("ET_STR_n");
  EXPECT_EQ(Ts(sprays), (std::vector<int>{9, 19, 29, 39, 49}));
  struct Row {
    int colour;
    double speeds[3];
  };
  const Row rows[4] = {{1, {1.5, 2.5, 3.0}}, {4, {2.3, 3.0, 3.3}}, {1, {1.8, 2.3, 2.8}}, {4, {2.0, 2.5, 3.0}}};
  std::set<double> headings;
  for (const auto& [frame, v] : sprays) {
    ASSERT_EQ(v.size(), 12u);
    for (int j = 0; j < 12; ++j) {
      const double* a = v[j].e.args;
      EXPECT_EQ(a[0], 2.0);
      EXPECT_EQ(a[1], double(rows[j / 3].colour));
      EXPECT_EQ(a[5], rows[j / 3].speeds[j % 3]);
      EXPECT_EQ(a[4], v[j / 3 * 3].e.args[4]);  // one heading per spray
      EXPECT_GE(a[4], 0.0);
      EXPECT_LT(a[4], 360.0);
      headings.insert(a[4]);
    }
  }
  const auto& first = sprays.begin()->second;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(first[3 * k].e.args[4], drawn[k]) << k;
  EXPECT_EQ(headings.size(), 4 * sprays.size());
  EXPECT_TRUE(CallsOf("FC_HAT_n").empty());
  EXPECT_EQ(G().sounds[19].request, 1);
}

// Kind 7 is routed to a script that does nothing, not even clear the flag.
TEST_F(BossBTest, KindSevenDoesNothing) {
  ObjRecord& r = G().en[1];
  r.kind = EN_BSB2;
  r.bar_break = 1;
  r.x = 5.0;
  std::vector<unsigned char> before(sizeof r);
  std::memcpy(before.data(), &r, sizeof r);
  EN_BSB2_m(&r);
  EXPECT_EQ(std::memcmp(before.data(), &r, sizeof r), 0);
}

// Through the stage: scene 50 makes boss B, its intro ends with the boss music,
// five kill requests end it, and scene 51 begins with event mode still on.
TEST_F(StageTest, BossBFoughtThroughScene50) {
  ObjRecord* r = MeetBoss(50, "EN_BSB_n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, EN_BSB);
  EXPECT_EQ(G().stage.talk.event_mode, 0);
  const auto play = Events("play_bgm", 50);
  ASSERT_EQ(play.size(), 1u);
  EXPECT_EQ(play[0].args[0], double(bgm_n1b1));
  BreakBars(r, 5);
  EXPECT_EQ(G().stage.boss.current_bar, 10);
  EXPECT_GT(RunScene(3000), 0);
  EXPECT_EQ(G().stage.scene(), 51);
  EXPECT_EQ(G().stage.boss.present, 0);
  EXPECT_EQ(G().stage.talk.event_mode, 1);  // the stage clears it later
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

// A picture of boss B's first bar-1 ring through the game's own frame drawing,
// written as build/boss_b_ring.png for a person to look at.
namespace picture {

struct Seen {
  int step = 0;
  bool tapped = false;
  int bullets = -1;
  std::vector<uint8_t> png;
} seen;

void Tap(int key) {
  ScriptKey(key, 1);
  seen.tapped = true;
}

// The screen as RGB; 5:6:5 widened by c x 255 / (2^bits - 1).
std::vector<uint8_t> ScreenPng() {
  const MEMIMG& s = ScreenMemImg;
  imgtest::PngFile png;
  png.width = s.body->width;
  png.height = s.body->height;
  for (int y = 0; y < png.height; ++y) {
    const uint8_t* row = s.pixels + static_cast<size_t>(y) * s.body->pitch;
    std::vector<uint16_t> out;
    for (int x = 0; x < png.width; ++x) {
      if (s.body->format == MEMIMG_FORMAT_565) {
        const uint16_t c = reinterpret_cast<const uint16_t*>(row)[x];
        out.insert(out.end(), {uint16_t((c >> 11) * 255 / 31), uint16_t(((c >> 5) & 63) * 255 / 63),
                               uint16_t((c & 31) * 255 / 31)});
      } else {
        const uint32_t c = reinterpret_cast<const uint32_t*>(row)[x];
        out.insert(out.end(), {uint16_t((c >> 16) & 255), uint16_t((c >> 8) & 255), uint16_t(c & 255)});
      }
    }
    png.rows.push_back(out);
  }
  return imgtest::WritePng(png);
}

// Title: skip the attract run, start a game; at scene 10 jump to boss B's
// scene without its pages; take the frame 20 frames after the first ring.
void LookAndPlay() {
  VirtualClockAdvanceUs(17000);
  GameState& g = G();
  StageState& s = g.stage;
  if (g.timing.frame_count > 5000) set_quit_tag("the picture was not reached");
  if (seen.tapped) {
    ScriptReleaseAllKeys();
    seen.tapped = false;
    return;
  }
  switch (seen.step) {
    case 0: if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count == 10) Tap(DIK_C), seen.step++; break;
    case 1: if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count > 360) Tap(DIK_Z), seen.step++; break;
    case 2:
      if (s.game_state() == GameStateId::Stage && s.scene() == 10) {
        s.level[2] = 50;
        s.level_frames[2] = 0;
        s.endless = 1;
        seen.step++;
      }
      break;
    case 3:
      for (const ObjRecord& r : g.en) {
        if (!r.alive || r.kind != EN_BSB || r.state.value != 1 || r.step.value != 3 || r.step.timer != 31) continue;
        seen.bullets = 0;
        for (const ObjRecord& b : g.et) seen.bullets += b.alive;
        seen.png = ScreenPng();
        set_quit_tag("seen");
      }
      break;
    default: break;
  }
}

}  // namespace picture

using BossBPictureTest = GameRunTest;

TEST_F(BossBPictureTest, FirstRingOfBarOne) {
  MakeSystemFolder();
  const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) ASSERT_EQ(symlink((data + name).c_str(), name), 0);
  trace_enable(false);
  set_frame_hook(picture::LookAndPlay);
  EXPECT_EQ(game_main(), 0);
  set_frame_hook(nullptr);
  ASSERT_STREQ(G().exit_tag, "seen");
  EXPECT_GE(picture::seen.bullets, 64);
  WriteBuildFile(picture::seen.png, "boss_b_ring.png");
}

}  // namespace boss_b_test
