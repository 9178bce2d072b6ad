// The shared boss machinery, run through boss A: creator values, the bar
// timer, the intro's steps, the dialogue pages, bar breaks and the defeat.
#include <cmath>
#include <cstring>

#include "game/boss_fixture.h"
#include "objects.h"
#include "texts.h"

namespace {

TEST_F(BossTest, CreatorFillsRecordBarAndEntryEffect) {
  Make(EN_BSA_n);
  const ObjRecord& r = Boss();
  EXPECT_EQ(r.kind, EN_BSA);
  EXPECT_EQ(r.alive, 1);
  EXPECT_EQ(r.slot, 0);
  EXPECT_EQ(r.sprite, 117);
  EXPECT_EQ(r.shootable, 1);
  EXPECT_EQ(r.hits_player, 0);
  EXPECT_EQ(r.radius_vs_shot, 24.0);
  EXPECT_EQ(r.radius_vs_player, 0.0);
  EXPECT_EQ(r.blend_mode, 0);
  EXPECT_EQ(r.scale, 1.0);
  EXPECT_EQ(r.x, 187.0);
  EXPECT_EQ(r.y, -46.0);
  EXPECT_EQ(r.move_heading, 80.0);
  EXPECT_EQ(r.move_speed, 1.3);
  EXPECT_EQ(r.boss_accel, -0.03);
  EXPECT_EQ(r.phase_speed_x, 1.9);
  EXPECT_EQ(r.phase_speed_y, 3.1);
  EXPECT_EQ(r.amp_x, 5.0);
  EXPECT_EQ(r.amp_y, 10.0);
  EXPECT_EQ(r.hp, 700.0);

  const BossState& b = Bar();
  EXPECT_EQ(b.present, 1);
  EXPECT_EQ(b.last_bar, 3);
  EXPECT_EQ(b.current_bar, 1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(b.bar_hp[k], 700.0) << k;
  EXPECT_EQ(b.bar_hp[10], 0.0);
  EXPECT_EQ(b.bar_fill, 0.0);
  EXPECT_EQ(b.bar_timer, 200);
  ASSERT_NE(b.caption, nullptr);
  EXPECT_GT(std::strlen(b.caption), 0u);

  const auto enw = CallsOf("FC_ENW_n");
  ASSERT_EQ(enw.size(), 1u);
  EXPECT_EQ(enw[0].e.args[0], 6.0);  // variant
  EXPECT_EQ(enw[0].e.args[1], 0.0);  // the boss's slot
  EXPECT_EQ(G().fc[enw[0].e.slot].kind, FC_ENW);
  EXPECT_EQ(G().pg.work_value, 0.0);
}

// The bar fills over 200 frames, keeps its hit points until then, and its
// time limit starts on frame 198 and runs only outside event mode.
TEST_F(BossTest, BarTimerFillAndTimeLimit) {
  Make(EN_BSA_n);
  int fill_full = -1, limit_set = -1;
  for (int f = 0; f < 260; ++f) {
    if (f < 198) Boss().hp = 5.0;  // hits while the bar fills do not count
    Frame();
    if (fill_full < 0 && Bar().bar_fill == 100.0) fill_full = f;
    if (limit_set < 0 && Bar().time_limit == 6000) limit_set = f;
    if (f < 198) {
      EXPECT_EQ(Boss().hp, 700.0) << f;
    }
  }
  EXPECT_EQ(fill_full, 199);
  EXPECT_EQ(limit_set, 198);
  // Event mode is on during the intro: the limit holds, the timer stays at 0.
  EXPECT_EQ(Bar().time_limit, 6000);
  EXPECT_EQ(Bar().bar_timer, 0);
  Talk().event_mode = 0;
  Run(10);
  EXPECT_EQ(Bar().time_limit, 5990);
  Bar().time_limit = 1;
  Run(3);
  EXPECT_EQ(Bar().time_limit, 0);
}

// The step that runs on each boss frame of the intro, without input.
// Every frame ends with position = base + wobble + movement; the entry wobble
// takes the cosine on x.
TEST_F(BossTest, FirstFramePositionAddsEntryWobbleAndMovement) {
  Make(EN_BSA_n);
  Frame();
  const double r = kPi / 180.0;
  EXPECT_DOUBLE_EQ(Boss().x, 187.0 + std::cos(1.9 * r) * 5.0 + std::cos(80.0 * r) * 1.3);
  EXPECT_DOUBLE_EQ(Boss().y, -46.0 + std::sin(3.1 * r) * 10.0 + std::sin(80.0 * r) * 1.3);
}

TEST_F(BossTest, IntroEntryBrakingPauseFirstPage) {
  Make(EN_BSA_n);
  struct Row {
    int frame, step;
  };
  const Row rows[] = {{0, 0}, {99, 0}, {100, 1}, {143, 1}, {144, 2}, {203, 2}, {204, 10}, {205, 10}};
  double speed = 1.3;
  int row = 0;
  for (int f = 0; f <= 205; ++f) {
    if (row < int(std::size(rows)) && rows[row].frame == f) {
      EXPECT_EQ(Boss().step.value, rows[row].step) << "frame " << f;
      ++row;
    }
    if (f >= 100 && f <= 143) speed += -0.03;  // braking by repeated addition
    Frame();
    if (f >= 100 && f <= 143) {
      EXPECT_EQ(Boss().move_speed, speed) << f;
    }
  }
  EXPECT_LE(speed, 0.0);
  EXPECT_GT(speed - -0.03, 0.0);  // the step before was still moving
  EXPECT_EQ(Boss().state.value, 0);
  EXPECT_EQ(Talk().event_mode, 1);
  EXPECT_EQ(Boss().glow_level, 0);
}

class BossPageTest : public BossTest {
 public:
  using Input = void (*)(InputState& in, int t);

 protected:

  // Runs frames with the given input from frame 204 on (it gets the page's
  // step counter); the frames that wrote a page and the one that ended the scene.
  std::vector<int> RunPages(Input input, int* end_frame, int state = 0, int from = 204, int limit = 5000) {
    std::vector<int> writes;
    *end_frame = -1;
    for (int f = Now(); f < limit && *end_frame < 0; ++f) {
      InputState& in = G().input;
      in.pressed = in.held = 0;
      if (f >= from) input(in, Boss().step.timer);
      const TalkState before = Talk();
      const int step = Boss().step.value;
      Frame();
      const TalkState& t = Talk();
      const bool changed = std::memcmp(before.talking_, t.talking_, sizeof t.talking_) != 0 ||
                           std::memcmp(before.lines_, t.lines_, sizeof t.lines_) != 0;
      if (Boss().state.value != state || !Boss().alive) {
        *end_frame = f;
      } else if (changed && step >= 10 && step < 50) {
        writes.push_back(f);
      }
    }
    return writes;
  }
};

struct PageCase {
  const char* name;
  BossPageTest::Input input;
  uint8_t endless;
  std::vector<int> writes;
  int end;
};

std::vector<int> Every(int first, int gap, int n) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(first + gap * k);
  return v;
}

TEST_F(BossPageTest, IntroPagesByInput) {
  const PageCase cases[] = {
      {"slow held", [](InputState& in, int) { in.held = BTN_SLOW; }, 0, Every(204, 20, 6), 324},
      {"attack every frame", [](InputState& in, int) { in.pressed = BTN_ATTACK; }, 0, Every(204, 20, 6), 324},
      {"no input", [](InputState&, int) {}, 0, Every(204, 502, 6), 204 + 6 * 502},
      // One press before the minimum is lost: the page waits for its timeout.
      {"attack before minimum", [](InputState& in, int t) { in.pressed = t == 5 ? BTN_ATTACK : 0; }, 0,
       Every(204, 502, 6), 204 + 6 * 502},
      {"endless", [](InputState& in, int) { in.held = BTN_SLOW; }, 1, {}, 204},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    G().stage.endless = c.endless;
    Make(EN_BSA_n);
    int end = -1;
    EXPECT_EQ(RunPages(c.input, &end), c.writes);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(Boss().state.value, 1);
    EXPECT_EQ(Boss().step.value, 0);
    EXPECT_EQ(Talk().event_mode, 0);
    EXPECT_EQ(Boss().glow_level, 1);
    for (int s = 1; s <= 2; ++s) {
      EXPECT_EQ(Talk().talking(s), 0);
      EXPECT_EQ(Talk().portrait_shown(s), 0);
    }
    if (c.endless) {
      for (int s = 1; s <= 2; ++s) EXPECT_STREQ(Talk().line(s, 0), "");
    }
  }
}

// Each page lands in its speaker's half of the dialogue state (both speakers,
// so an index past the two entries shows under the address sanitizer).
TEST_F(BossPageTest, PagesWriteTheirSpeakerOnly) {
  Make(EN_BSA_n);
  Run(204);
  ASSERT_EQ(Boss().step.value, 10);
  Frame();  // page 10: the opponent, one line
  EXPECT_EQ(Talk().talking(2), 1);
  EXPECT_EQ(Talk().portrait_shown(2), 1);
  EXPECT_EQ(Talk().highlight(2), 1);
  EXPECT_EQ(Talk().talking(1), 0);
  EXPECT_EQ(Talk().highlight(1), 0);
  EXPECT_EQ(Talk().expression(2), 1);
  EXPECT_STREQ(Talk().line(2, 0), kBossAIntro[0][0]);
  EXPECT_STREQ(Talk().line(2, 1), "");
  EXPECT_STREQ(Talk().line(2, 2), "");
  G().input.held = BTN_SLOW;
  Run(20);  // page 12: the hero
  EXPECT_EQ(Boss().step.value, 12);
  EXPECT_EQ(Talk().talking(1), 1);
  EXPECT_EQ(Talk().portrait_shown(1), 1);
  EXPECT_EQ(Talk().talking(2), 0);
  EXPECT_EQ(Talk().highlight(2), 0);
  EXPECT_EQ(Talk().portrait_shown(2), 1);  // the portrait stays
  EXPECT_STREQ(Talk().line(1, 0), kBossAIntro[1][0]);
  EXPECT_STREQ(Talk().line(2, 0), kBossAIntro[0][0]);
  Run(20);  // page 14: the opponent's three lines
  EXPECT_EQ(Boss().step.value, 14);
  for (int n = 0; n < 3; ++n) EXPECT_STREQ(Talk().line(2, n), kBossAIntro[2][n]);
}

// Kill requests break bars 1 and 2 and defeat the boss on bar 3; the defeat
// scene's pages run, the boss flies off the top, is freed and clears event mode.
TEST_F(BossPageTest, BarBreaksDefeatAndLeave) {
  Make(EN_BSA_n);
  JumpToBar(1);
  Run(5);
  const int score = G().stage.score;
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    KillFrame();
    EXPECT_EQ(Bar().current_bar, k + 1);
    EXPECT_EQ(Bar().bar_timer, 200);
    EXPECT_EQ(Bar().bar_fill, 0.0);
    EXPECT_EQ(Boss().hp, 700.0);
    EXPECT_EQ(Boss().bar_break, 1);
    EXPECT_EQ(Boss().kill, 0);
    EXPECT_EQ(Boss().state.value, k + 1);
    EXPECT_EQ(Boss().state.timer, 0);
    EXPECT_EQ(Boss().glow_level, 0);
    EXPECT_EQ(G().stage.score, score + 100 * k);
    EXPECT_EQ(G().sounds[24].request, 1);
    const auto del = CallsOf("MT_DEL_ET_n");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].e.args[0], 3.0);
    ASSERT_EQ(CallsOf("FC_EXP_n").size(), 1u);
    EXPECT_EQ(CallsOf("FC_EXP_n")[0].e.args[0], 3.0);
    EXPECT_EQ(CallsOf("FC_HAJ_n")[0].e.args[1], 3.0);
    Frame();
    EXPECT_EQ(Boss().bar_break, 0);
  }
  // The last bar: defeat.
  Calls().clear();
  Boss().kill = 1;
  const int kill_frame = Now();
  Frame();
  EXPECT_EQ(Bar().current_bar, 10);
  EXPECT_EQ(Boss().shootable, 0);
  EXPECT_EQ(Boss().defeated, 1);
  EXPECT_EQ(Boss().state.value, 99);
  EXPECT_EQ(Talk().event_mode, 1);
  EXPECT_EQ(Bar().bar_timer, 100000);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(Talk().talking(s), 0);
    EXPECT_EQ(Talk().highlight(s), 0);
    EXPECT_EQ(Talk().expression(s), 1);
  }
  EXPECT_EQ(G().stage.score, score + 300);
  EXPECT_EQ(CallsOf("FC_EXP_n")[0].e.args[0], 4.0);
  EXPECT_EQ(CallsOf("FC_HAJ_n")[0].e.args[1], 4.0);
  EXPECT_EQ(CallsOf("MT_DEL_ET_n")[0].e.args[0], 3.0);
  Frame();
  EXPECT_EQ(Boss().hp, 0.0);  // the never-written bar 10
  Frame();
  EXPECT_EQ(Bar().shown_hp, 0.1);
  EXPECT_EQ(Boss().kill, 0);

  int end = -1;
  const auto writes = RunPages([](InputState& in, int) { in.held = BTN_SLOW; }, &end, 99, 0);
  EXPECT_EQ(writes, Every(kill_frame + 61, 30, 6));
  // Leaves on its own, freed on the frame after it passed y -32.
  EXPECT_EQ(Boss().alive, 0);
  EXPECT_EQ(Bar().present, 0);
  EXPECT_EQ(Bar().time_limit, 0);
  EXPECT_EQ(Talk().event_mode, 0);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(Talk().talking(s), 0);
    EXPECT_EQ(Talk().portrait_shown(s), 0);
  }
  EXPECT_GT(end, kill_frame + 61 + 180);
  EXPECT_EQ(vacant_en(), 0);  // the draw pass freed the slot
  EXPECT_EQ(G().pg.work_value, 0.0);
}

TEST_F(BossPageTest, EndlessDefeatLeavesAfterSixtyFrames) {
  G().stage.endless = 1;
  Make(EN_BSA_n);
  JumpToBar(3);
  Run(3);
  Boss().kill = 1;
  Frame();
  Run(60);
  EXPECT_EQ(Boss().step.value, 50);
  for (int s = 1; s <= 2; ++s) EXPECT_EQ(Talk().talking(s), 0);
}

// A three-bar boss with every optional hook of BossDef set: hit points by
// bar, a bonus from the time left, and a flight of fixed length at the defeat.
void NoPhase(ObjRecord*, int) {}
int TwiceTheTimeLeft(int left) { return 2 * left; }
constexpr double kHookedHps[3] = {10, 20, 30};
const TalkPage kNoPage = {1, 1, {"", "", ""}, 20, 0};
const ScenePage kOnePage[1] = {{10, 50, kNoPage}};
const BossDef kHooked = {
    .kind = EN_BSA,
    .sprite = 117,
    .scale = 1.0,
    .shot_radius = 24.0,
    .bars = 3,
    .bar_hp = 999.0,
    .entry_variant = 6,
    .eraser_variant = 3,
    .caption = "",
    .intro = kOnePage,
    .intro_pages = 1,
    .defeat = kOnePage,
    .defeat_pages = 1,
    .phase = NoPhase,
    .intro_end = nullptr,
    .clears_event_on_leave = false,
    .bar_hps = kHookedHps,
    .bar_bonus = TwiceTheTimeLeft,
    .leave_frames = 5,
};

// Breaks and defeat by the hooked boss or by boss A (the defaults): hit points
// of the next bar, the bonus for a time left, and the frames of the flight
// from a start height.
TEST_F(BossTest, OptionalHooksAndTheirDefaults) {
  struct Case {
    const char* name;
    bool hooked;
    int time_left;
    double hp[3];
    int bonus;
    double start_y;
    int flight;
  };
  const Case cases[] = {
      {"hooked, low", true, 59, {10, 20, 30}, 118, 400.0, 5},
      {"hooked, above the top", true, 3000, {10, 20, 30}, 6000, -100.0, 5},
      // From rest at 0.03 a frame along 290, 12 pixels up take 29 frames; the
      // test reads the position of the frame before.
      {"defaults, low", false, 59, {700, 700, 700}, 100, -20.0, 30},
      {"defaults, above the top", false, 3000, {700, 700, 700}, 100, -100.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.hooked) {
      OnUpdate(EN_BSA, [](ObjRecord* r) { boss_run(r, kHooked); });
      Make([](ObjRecord* r) { boss_create(r, kHooked); });
    } else {
      Make(EN_BSA_n);
    }
    G().stage.endless = 1;
    EXPECT_EQ(Boss().hp, c.hp[0]);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Bar().bar_hp[k], c.hp[k - 1]) << k;
    for (int k = 1; k <= 3; ++k) {
      JumpToBar(k, 210.0, c.start_y);
      Bar().time_limit = c.time_left + 1;  // one counted down before the kill
      const int score = G().stage.score;
      Boss().kill = 1;
      Frame();
      EXPECT_EQ(G().stage.score - score, c.bonus) << k;
      if (k < 3) {
        EXPECT_EQ(Boss().hp, c.hp[k]) << k;
      }
    }
    ASSERT_EQ(Boss().state.value, kDefeatState);
    Run(60);
    ASSERT_EQ(Boss().step.value, kDefeatLeaveStep);
    int flight = 0;
    while (Boss().step.value == kDefeatLeaveStep && flight < 1000) {
      Frame();
      ++flight;
    }
    EXPECT_EQ(flight, c.flight);
    Frame();
    EXPECT_EQ(Boss().alive, 0);
    EXPECT_EQ(Bar().present, 0);
  }
}

}  // namespace
