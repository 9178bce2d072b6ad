// The stage timeline: set-up frames, scene lengths and waits, the prologue's
// gauge rules, music scenes and the endless loop, the record save, the staff
// roll and the return to the title.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/stage_fixture.h"
#include "game_files.h"
#include "res_table.h"
#include "texts.h"

namespace {

int FrameOf(const char* what, int nth = 0) {
  int seen = 0;
  for (const StageEvent& e : events())
    if (std::string(e.what) == what && seen++ == nth) return e.frame;
  return -1;
}

// Frame 0 is the stage's first: four set-up scenes, the fade-in, then boss A's
// scene, whose counter runs on while event mode is on.
TEST_F(StageTest, SetUpScenesRunOneFrameEachThenTheFadeAndBossA) {
  G().stage.start_score = 1234;
  G().stage.level[2] = 0;
  defeat_bosses_ = false;
  std::vector<int> started;  // frame at which each scene runs first
  std::vector<int> ids;
  for (int f = 0; f < 340; ++f) {
    if (ids.empty() || ids.back() != G().stage.level[2]) {
      ids.push_back(G().stage.level[2]);
      started.push_back(f);
    }
    Frame();
  }
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 10}));
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 77}));

  EXPECT_EQ(FrameOf("reset_stage"), 0);
  EXPECT_EQ(FrameOf("load_stage_res"), 1);
  ASSERT_EQ(Events("load_sound_slot").size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Events("load_sound_slot")[i].args[0], i);
    EXPECT_EQ(Events("load_sound_slot")[i].args[1], kBgmFiles[i].loop_ms);
  }

  // Frame 2: the four backgrounds on fixed records, the dialogue objects, the
  // player and its aura from the finder.
  std::vector<std::string> made;
  for (const StageEvent& e : events())
    if (e.frame == 2 && std::string(e.what) != "exit") made.push_back(Args(e) + " @" + std::to_string(e.slot));
  EXPECT_EQ(made, (std::vector<std::string>{"BG_BASE_n 1 @0", "BG_BASE_n 2 @1", "BG_SUB_n 1 @2", "BG_SUB_n 2 @3",
                                            "SK_TAC_n 1 @0", "SK_TAC_n 2 @1", "SK_KAW_n 1 @2", "SK_KAW_n 2 @3",
                                            "PL_MAIN_n @-1", "FC_AURA_n @4", "reset_gauges @-1"}));
  const int bg_kinds[4] = {BG_BASE, BG_BASE, BG_SUB, BG_SUB};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(G().bg[i].kind, bg_kinds[i]) << i;
  const int fc_kinds[5] = {SK_TAC, SK_TAC, SK_KAW, SK_KAW, FC_AURA};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(G().fc[i].kind, fc_kinds[i]) << i;

  // Frame 3: seed, the first track and its caption, in that order.
  std::vector<std::string> init;
  for (const StageEvent& e : events())
    if (e.frame == 3 && std::string(e.what) != "exit") init.push_back(Args(e));
  EXPECT_EQ(init, (std::vector<std::string>{"SeedRandom 33557799", "play_bgm 0", "show_bgm_caption 0"}));
  EXPECT_STREQ(G().stage.caption_text, kTextBgmCaption[bgm_n1s1]);
  EXPECT_EQ(G().stage.hud_on, 1);

  // The fade ends scene 4 in its 73rd frame; scene 4 also zeroes the score.
  EXPECT_EQ(FrameOf("exit"), 0);
  ASSERT_EQ(Events("exit").size(), 5u);
  EXPECT_EQ(Events("exit")[4].frame, 76);
  EXPECT_EQ(G().stage.fade, 255.0);
  EXPECT_EQ(G().stage.score, 0);

  EXPECT_EQ(FrameOf("erase_all_et"), 287);
  EXPECT_EQ(FrameOf("event_on"), 297);
  EXPECT_EQ(FrameOf("EN_BSA_n"), 327);
  EXPECT_EQ(Events("EN_BSA_n")[0].counter, 250);
  EXPECT_EQ(G().stage.opponent_set, 1);
}

// Event mode stops only the stage-frame count: scene 10's counter runs on, and
// the scene ends once its boss is gone even though event mode stays on.
TEST_F(StageTest, EventModeStopsStageFramesButNotTheSceneCounter) {
  StartAt(10);
  defeat_bosses_ = false;
  StageState& s = G().stage;
  for (int f = 0; f < 230; ++f) Frame();
  ASSERT_EQ(s.talk.event_mode, 1);
  const int stage_frames = s.stage_frames;
  const int counter = s.scene_frames();
  for (int f = 0; f < 100; ++f) Frame();
  EXPECT_EQ(s.stage_frames, stage_frames);
  EXPECT_EQ(s.scene_frames(), counter + 100);
  ASSERT_EQ(Events("EN_BSA_n").size(), 1u);
  // Present boss: the scene waits past its minimum.
  for (int f = 0; f < 500; ++f) Frame();
  EXPECT_EQ(s.scene(), 10);
  defeat_bosses_ = true;
  Frame();
  Frame();
  EXPECT_EQ(s.scene(), 11);
  EXPECT_EQ(s.talk.event_mode, 1);
}

// One frame of a scene: its movement step (a value beyond its limit in the
// step's direction snaps to it; no brightness values leave it alone) and its
// every-frame settings.
TEST_F(StageTest, MovementAndEveryFrameSettings) {
  struct Row {
    int id;
    double scroll0, bright0, scroll1, bright1;
    int opponent;  // after the frame; 9 was there before
  } rows[] = {
      {20, 7.0, 255.0, 5.0, 254.7, 9}, {26, 2.0, 100.0, 5.0, 160.0, 9},  {112, 2.0, 100.0, 2.01, 100.0, 9},
      {4, 2.3, 255.0, 2.31, 255.0, 9}, {10, 2.5, 254.9, 2.49, 255.0, 1}, {50, 3.0, 200.0, 2.99, 199.7, 2},
      {100, 3.0, 200.0, 2.99, 199.7, 3}, {200, 3.0, 200.0, 2.99, 199.7, 4}, {300, 3.0, 200.0, 2.99, 199.7, 2},
      {602, 3.0, 200.0, 3.0, 199.7, 9},
  };
  for (const Row& r : rows) {
    reset_game();
    G().timing.fps = 60.0;
    StageState& s = G().stage;
    s.scroll_speed = r.scroll0;
    s.brightness = r.bright0;
    s.opponent_set = 9;
    StartAt(r.id);
    STG1_scene_m(&s);
    EXPECT_DOUBLE_EQ(s.scroll_speed, r.scroll1) << r.id;
    EXPECT_DOUBLE_EQ(s.brightness, r.bright1) << r.id;
    EXPECT_EQ(s.opponent_set, r.opponent) << r.id;
    EXPECT_EQ(s.event_base, find_scene(r.id)->base) << r.id;
  }
}

struct Length {
  int id, frames;
};

// A scene without a wait lasts exactly B + K + 2 frames; one with a wait as long
// when nothing holds it. Bosses leave at once here.
TEST_F(StageTest, EveryScenesLengthFollowsItsBaseAndMinimum) {
  const Length rows[] = {
      {10, 702},  {11, 152},  {20, 352},  {21, 312},  {22, 272},  {23, 242},  {24, 382},  {25, 292},  {26, 222},
      {27, 192},  {28, 222},  {50, 702},  {51, 462},  {60, 332},  {61, 352},  {62, 362},  {63, 322},  {64, 262},
      {65, 312},  {66, 312},  {67, 132},  {68, 412},  {69, 432},  {100, 702}, {101, 462}, {110, 232}, {111, 192},
      {112, 272}, {113, 272}, {114, 282}, {115, 252}, {116, 342}, {118, 402}, {119, 342}, {120, 282}, {200, 702},
      {201, 342}, {210, 352}, {211, 312}, {212, 272}, {213, 272}, {214, 292}, {215, 262}, {216, 362}, {217, 332},
      {218, 362}, {219, 332}, {220, 262}, {300, 702}, {301, 402}, {310, 352}, {311, 312}, {312, 272}, {313, 272},
      {314, 292}, {315, 262}, {316, 362}, {317, 332}, {318, 362}, {319, 332}, {320, 262}, {600, 1},   {601, 5232},
      {602, 1}};
  for (const Length& r : rows) {
    reset_game();
    StartAt(r.id);
    EXPECT_EQ(RunScene(), r.frames) << "scene " << r.id;
  }
  // Scene 4 from black, and the fixed set-up scenes.
  const Length fixed[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
  for (const Length& r : fixed) {
    StartAt(r.id);
    EXPECT_EQ(RunScene(), r.frames) << "scene " << r.id;
  }
  G().stage.fade = 0.0;
  StartAt(4);
  EXPECT_EQ(RunScene(), 73);
}

// Every scene id of the table is listed above, and nothing else has a record.
TEST_F(StageTest, TheTableHoldsTheSixtyNineScenes) {
  EXPECT_EQ(stage_scenes().size(), 69u);
  for (int id : {5, 9, 12, 19, 117, 221, 299, 302, 309, 321, 599, 603})
    EXPECT_EQ(find_scene(id), nullptr) << id;
}

TEST_F(StageTest, AnIdWithoutARecordStandsStill) {
  for (int id : {5, 117, 305}) {
    reset_game();
    G().timing.fps = 60.0;
    StageState& s = G().stage;
    s.scroll_speed = 3.0;
    s.brightness = 200.0;
    s.event_base = 77;
    StartAt(id);
    for (int f = 0; f < 50; ++f) Frame();
    EXPECT_EQ(s.scene(), id);
    EXPECT_EQ(s.scene_frames(), 0) << id;
    EXPECT_EQ(s.scroll_speed, 3.0) << id;
    EXPECT_EQ(s.brightness, 200.0) << id;
    EXPECT_EQ(s.event_base, 77) << id;
  }
}

// Past its minimum a wait scene ends in the first frame with no boss and no
// live EN record above 0 hit points; a dying record does not hold it.
TEST_F(StageTest, AWaitSceneHoldsOnLiveEnemiesAndBossesOnly) {
  struct Row {
    const char* what;
    bool boss;
    double hp;
    int held_frames;  // frames after the minimum before the hold is released
  } rows[] = {{"nothing", false, 0.0, 0}, {"dying", false, -3.0, 0}, {"live", false, 1.0, 40}, {"boss", true, 0.0, 40}};
  defeat_bosses_ = false;
  OnUpdate(EN_TB, [](ObjRecord*) {});  // the holder stays where it is
  for (const Row& r : rows) {
    reset_game();
    G().timing.fps = 60.0;
    StartAt(11);  // B 100, K 50: 152 frames at least
    ObjRecord* holder = Create(G().en, vacant_en, EN_TB);
    holder->hp = r.hp;
    G().stage.boss.present = r.boss;
    int f = 0;
    for (; f < 151 + r.held_frames; ++f) {
      Frame();
      ASSERT_EQ(G().stage.scene(), 11) << r.what << " frame " << f;
    }
    kill_obj(holder);
    G().stage.boss.present = 0;
    Frame();
    EXPECT_EQ(G().stage.scene(), 20) << r.what;
  }
}

// A life pick-up every n-th frame of the rule, n by the gauge; the drain of 0.5
// in scenes 20 to 599 (here scene 117, which has no record).
TEST_F(StageTest, PickupPeriodFollowsTheLifeGauge) {
  struct Row {
    double life;
    int period;
  } rows[] = {{3500.5, 9}, {3500.0, 8}, {3000.5, 8}, {3000.0, 7}, {2500.5, 7}, {2500.0, 6}, {2000.5, 6}, {2000.0, 5},
              {100.0, 5}};
  for (const Row& r : rows) {
    reset_game();
    G().timing.fps = 60.0;
    StartAt(117);
    std::vector<int> at;
    for (int f = 0; f < 3 * r.period; ++f) {
      G().pg.life_gauge = r.life;
      const int before = G().stage.spawn_count;
      const size_t made = Events("AT_LIFE_n").size();
      Frame();
      EXPECT_EQ(G().pg.life_gauge, r.life - 0.5);
      if (Events("AT_LIFE_n").size() > made) at.push_back(before);
    }
    EXPECT_EQ(at, (std::vector<int>{r.period - 1, 2 * r.period - 1, 3 * r.period - 1})) << r.life;
    EXPECT_EQ(G().stage.drain_on, 1);
  }
}

// Which frames run the rule, and which drain.
TEST_F(StageTest, PrologueRunsBySceneEventModeAndBoss) {
  struct Row {
    int scene;
    bool drain_on, event, boss;
    int limit;
    double drop;      // life lost in one frame
    int pickups;      // with spawn_count at 4 and life 1500
    int count_after;  // spawn_count after the frame
  } rows[] = {
      {117, false, false, false, 0, 0.5, 1, 5},  // scene 20 or more sets drain_on
      {10, true, false, false, 0, 0.0, 1, 5},    // below 20: pick-ups, no drain
      {10, false, false, false, 0, 0.0, 0, 4},   // before drain_on: nothing
      {5, true, false, false, 0, 0.0, 0, 4},     // set-up scenes: nothing
      {117, true, true, false, 0, 0.0, 0, 4},    // event mode: nothing
      {117, true, false, true, 5099, 0.2, 0, 4}, // a boss near its limit drains 0.2 only
      {117, true, false, true, 5100, 0.5, 1, 5}, // otherwise the normal rule
      {600, true, false, false, 0, 0.0, 1, 5},   // the end scenes spawn without drain
      {601, true, false, false, 0, 0.0, 1, 5},
      {602, true, false, false, 0, 0.0, 1, 5},
      {599, true, false, false, 0, 0.5, 1, 5},
  };
  for (const Row& r : rows) {
    reset_game();
    events().clear();
    G().timing.fps = 60.0;
    StartAt(r.scene);
    StageState& s = G().stage;
    s.drain_on = r.drain_on;
    s.talk.event_mode = r.event;
    s.boss.present = r.boss;
    s.boss.time_limit = r.limit;
    s.spawn_count = 4;
    G().pg.life_gauge = 1500.0;
    STG1_scene_m(&s);
    const std::string at = "scene " + std::to_string(r.scene) + " limit " + std::to_string(r.limit);
    EXPECT_EQ(G().pg.life_gauge, 1500.0 - r.drop) << at;
    EXPECT_EQ(static_cast<int>(Events("AT_LIFE_n").size()), r.pickups) << at;
    EXPECT_EQ(s.spawn_count, r.count_after) << at;
  }
}

TEST_F(StageTest, SlowFramesCountBelowFiftySevenInEveryScene) {
  struct Row {
    double fps;
    int scene, added;
  } rows[] = {{57.0, 117, 0}, {56.99, 117, 1}, {56.99, 2, 1}, {56.99, 3, 1}, {60.0, 3, 0}};
  for (const Row& r : rows) {
    reset_game();
    StartAt(r.scene);
    G().timing.fps = r.fps;
    G().stage.slow_frames = 10;
    STG1_scene_m(&G().stage);
    EXPECT_EQ(G().stage.slow_frames, 10 + r.added) << r.fps << " scene " << r.scene;
  }
}

// Music scenes: stop at N 30 (301: 50), then at N 120 play, caption and event
// mode off in that order.
TEST_F(StageTest, MusicScenesStopThenPlayCaptionAndEndEventMode) {
  struct Row {
    int id, stop_n, slot;
  } rows[] = {{51, 30, bgm_n1s2}, {101, 30, bgm_n1s1}, {201, 30, bgm_n1s2}, {301, 50, bgm_n1s1}};
  for (const Row& r : rows) {
    reset_game();
    G().timing.fps = 60.0;
    StartAt(r.id);
    G().stage.talk.event_mode = 1;
    RunScene();
    std::vector<std::string> got;
    for (const StageEvent& e : events())
      if (e.scene == r.id && std::string(e.what) != "exit" && std::string(e.what) != "AT_LIFE_n")
        got.push_back(std::to_string(e.counter) + " " + Args(e));
    const std::string play = std::to_string(100 + 120) + " ";
    EXPECT_EQ(got, (std::vector<std::string>{std::to_string(100 + r.stop_n) + " stop_all_bgm",
                                             play + "play_bgm " + std::to_string(r.slot),
                                             play + "show_bgm_caption " + std::to_string(r.slot),
                                             play + "event_off"}))
        << r.id;
    EXPECT_EQ(G().stage.talk.event_mode, 0);
    EXPECT_STREQ(G().stage.caption_text, kTextBgmCaption[r.slot]);
  }
}

TEST_F(StageTest, SceneTwoHundredOneClearsRoundTwoAndThreeHundredOneBranches) {
  StartAt(201);
  G().stage.round_two = 1;
  Frame();
  EXPECT_EQ(G().stage.round_two, 0);

  struct Row {
    uint8_t endless;
    int next, round_two;
  } rows[] = {{1, 310, 1}, {0, 600, 0}};
  for (const Row& r : rows) {
    reset_game();
    G().timing.fps = 60.0;
    G().stage.endless = r.endless;
    StartAt(301);
    Frame();
    EXPECT_EQ(G().stage.round_two, r.round_two);
    EXPECT_EQ(RunScene(), 401);
    EXPECT_EQ(G().stage.scene(), r.next);
    EXPECT_EQ(G().stage.round_two, r.round_two);
  }
}

// The endless loop: 301 leads to 310 to 320 and back to boss E, the first fight
// with round_two 0 and every later one with 1.
TEST_F(StageTest, EndlessLoopReturnsToBossEWithRoundTwoSet) {
  G().stage.endless = 1;
  StartAt(201);
  std::vector<int> path{201};
  std::vector<int> round_two_at_boss_e;
  size_t seen = 0;
  while (round_two_at_boss_e.size() < 3 && path.size() < 80) {
    Frame();
    if (G().stage.scene() != path.back()) path.push_back(G().stage.scene());
    if (Events("EN_BSE_n").size() > seen) {
      seen = Events("EN_BSE_n").size();
      round_two_at_boss_e.push_back(G().stage.round_two);
    }
  }
  EXPECT_EQ(round_two_at_boss_e, (std::vector<int>{0, 1, 1}));
  std::vector<int> loop;
  for (int id = 310; id <= 320; ++id) loop.push_back(id);
  std::vector<int> expect{201};
  for (int id = 210; id <= 220; ++id) expect.push_back(id);
  for (int pass = 0; pass < 2; ++pass) {
    expect.push_back(300);
    expect.push_back(301);
    expect.insert(expect.end(), loop.begin(), loop.end());
  }
  expect.push_back(300);
  EXPECT_EQ(path, expect);
}

// One story game from scene 0 to the title, bosses leaving as they come.
TEST_F(StageTest, AStoryGamePassesEverySceneInOrder) {
  G().stage.level[2] = 0;
  std::vector<int> path{0};
  int frames = 0;
  while (G().stage.game_state() == GameStateId::Stage && frames < 40000) {
    Frame();
    ++frames;
    if (G().stage.scene() != path.back()) path.push_back(G().stage.scene());
  }
  std::vector<int> expect{0, 1, 2, 3, 4, 10, 11};
  for (int id = 20; id <= 28; ++id) expect.push_back(id);
  expect.insert(expect.end(), {50, 51});
  for (int id = 60; id <= 69; ++id) expect.push_back(id);
  expect.insert(expect.end(), {100, 101, 110, 111, 112, 113, 114, 115, 116, 118, 119, 120, 200, 201});
  for (int id = 210; id <= 220; ++id) expect.push_back(id);
  expect.insert(expect.end(), {300, 301, 600, 601, 602, 0});
  EXPECT_EQ(path, expect);
  EXPECT_EQ(G().stage.game_state(), GameStateId::Title);
  EXPECT_EQ(G().stage.drain_on, 1);  // set from scene 20 to the end of the run
  EXPECT_EQ(G().quit_flag, 0) << G().exit_tag;
}

class StageEndTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    char tmpl[] = "/tmp/zarvo-stage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(home_.c_str()), 0);
    std::remove((folder_ + "/rec.hsd").c_str());
    rmdir(folder_.c_str());
    StageTest::TearDown();
  }
  std::string folder_, home_;
};

TEST_F(StageEndTest, RecordIsSavedOnlyWhenFastEnoughAndHigher) {
  struct Row {
    int slow, score, high;
    bool saved;
  } rows[] = {{4999, 101, 100, true}, {5000, 101, 100, false}, {4999, 100, 100, false}, {0, 99, 100, false}};
  for (const Row& r : rows) {
    reset_game();
    events().clear();
    std::remove("rec.hsd");
    StageState& s = G().stage;
    s.slow_frames = r.slow;
    s.score = r.score;
    s.high_score = r.high;
    G().timing.fps = 60.0;
    StartAt(600);
    EXPECT_EQ(RunScene(), 1);
    EXPECT_EQ(s.scene(), 601);
    EXPECT_EQ(Events("save_record").size(), r.saved ? 1u : 0u) << r.slow << " " << r.score;
    EXPECT_EQ(s.high_score, r.saved ? r.score : r.high);
    EXPECT_EQ(load_high_score(), r.saved ? r.score : 0);
  }
}

// Line k at counter 80 + 400 k into staff record k, the last one resting; the
// title comes the frame after counter 5231, with scene id 0.
TEST_F(StageEndTest, StaffRollThenTheTitle) {
  StartAt(601);
  ASSERT_EQ(RunScene(), 5232);
  const auto lines = Events("staff_roll_add");
  ASSERT_EQ(lines.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(lines[k].counter, 80 + 400 * k);
    EXPECT_EQ(lines[k].slot, k);
    const StaffLine& l = G().staff[k];
    const StaffText& t = kTextStaff[k];
    EXPECT_EQ(l.alive, 1);
    EXPECT_EQ(l.mode, k == 11 ? 1 : 0) << k;
    EXPECT_EQ(l.text[0], t.role);
    EXPECT_EQ(l.text[1], t.name);
    EXPECT_EQ(l.text[2], t.second);
  }
  EXPECT_EQ(Events("exit").back().args[2], 5231);
  EXPECT_EQ(G().stage.scene(), 602);
  Frame();
  EXPECT_EQ(G().stage.game_state(), GameStateId::Title);
  EXPECT_EQ(G().stage.scene(), 0);
  EXPECT_EQ(Events("title").size(), 1u);
}

}  // namespace
