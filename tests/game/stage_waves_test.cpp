// The stage's waves: counts per scene and creator, the exact rows, lanes and
// timings, the order of same-frame spawns, the endless repeats, and a spawn on
// a full EN pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/stage_fixture.h"

namespace {

constexpr const char* kCreatorNames[6] = {"EN_ZA_n", "EN_ZB_n", "EN_ZC_n", "EN_TA_n1", "EN_TC_n", "EN_TD_n"};

class StageWaves : public StageTest {
 protected:
  // Every spawn of one run of the scene, from its first frame to its exit.
  std::vector<StageEvent> RunSpawns(int id) {
    reset_game();
    G().timing.fps = 60.0;
    events().clear();
    StartAt(id);
    EXPECT_GT(RunScene(), 0) << id;
    std::vector<StageEvent> out;
    for (const StageEvent& e : events())
      if (e.scene == id && IsSpawn(e)) out.push_back(e);
    return out;
  }
  static int Base(int id) { return find_scene(id)->base; }
  static double Lane(double x) { return (x - 210.0) / 23.0; }
  // A table row as the trace writes its creator call.
  static std::string RowArgs(const StageSpawn& p) {
    StageEvent e{};
    e.what = kCreatorNames[static_cast<int>(p.creator)];
    auto add = [&](double v) { e.args[e.argc++] = v; };
    add(p.variant);
    if (p.creator == SpawnCreator::ZA || p.creator == SpawnCreator::ZB || p.creator == SpawnCreator::ZC) add(p.fire);
    if (p.creator == SpawnCreator::ZB || p.creator == SpawnCreator::ZC || p.creator == SpawnCreator::TA) add(p.t1);
    if (p.creator == SpawnCreator::ZB) add(p.t2);
    for (double v : {p.x, p.y, p.a, p.b, p.c}) add(v);
    return Args(e);
  }
};

struct Counts {
  int id, za, zb, zc, ta, tc, td;
};

TEST_F(StageWaves, EachSceneCreatesItsEnemiesByCreator) {
  const Counts rows[] = {
      {20, 16, 0, 0, 0, 0, 0},   {21, 16, 0, 0, 0, 0, 0},   {22, 0, 16, 0, 0, 0, 0},   {23, 0, 16, 0, 0, 0, 0},
      {24, 16, 16, 0, 0, 0, 0},  {25, 16, 8, 0, 0, 0, 0},   {26, 16, 0, 0, 1, 0, 0},   {27, 16, 0, 0, 1, 0, 0},
      {28, 16, 0, 0, 0, 0, 0},   {60, 0, 28, 0, 0, 0, 0},   {61, 0, 0, 16, 0, 0, 0},   {62, 0, 0, 0, 2, 0, 0},
      {63, 0, 28, 0, 0, 0, 0},   {64, 0, 0, 0, 0, 0, 3},    {65, 14, 0, 0, 0, 0, 0},   {66, 0, 0, 0, 2, 0, 0},
      {67, 0, 24, 0, 0, 0, 0},   {68, 0, 0, 0, 0, 0, 5},    {69, 28, 0, 0, 0, 0, 0},   {110, 12, 0, 0, 0, 0, 0},
      {111, 13, 0, 0, 0, 0, 0},  {112, 0, 28, 0, 0, 0, 0},  {113, 0, 28, 0, 0, 0, 0},  {114, 16, 12, 0, 0, 0, 0},
      {115, 16, 12, 0, 0, 0, 0}, {116, 0, 0, 0, 0, 3, 2},   {118, 0, 8, 6, 1, 0, 0},   {119, 0, 8, 6, 2, 0, 0},
      {120, 0, 32, 0, 0, 0, 0},  {210, 24, 0, 0, 0, 2, 0},  {211, 24, 0, 0, 0, 0, 2},  {212, 0, 22, 0, 0, 2, 0},
      {213, 0, 22, 0, 0, 0, 2},  {214, 0, 20, 0, 0, 0, 2},  {215, 0, 20, 0, 0, 2, 0},  {216, 16, 0, 0, 0, 3, 0},
      {217, 16, 0, 0, 0, 3, 0},  {218, 16, 0, 0, 0, 2, 2},  {219, 16, 0, 0, 0, 2, 2},  {220, 0, 16, 12, 0, 2, 2},
      {310, 24, 0, 0, 0, 3, 2},  {311, 24, 0, 0, 0, 2, 2},  {312, 0, 22, 0, 0, 3, 2},  {313, 0, 22, 0, 0, 2, 2},
      {314, 0, 20, 0, 0, 3, 2},  {315, 0, 20, 0, 0, 2, 2},  {316, 16, 0, 0, 0, 5, 0},  {317, 16, 0, 0, 0, 5, 0},
      {318, 16, 0, 0, 0, 4, 3},  {319, 16, 0, 0, 0, 4, 3},  {320, 0, 16, 12, 0, 5, 4},
      // Scenes without waves create none.
      {10, 0, 0, 0, 0, 0, 0},    {11, 0, 0, 0, 0, 0, 0},    {51, 0, 0, 0, 0, 0, 0},    {301, 0, 0, 0, 0, 0, 0},
      {601, 0, 0, 0, 0, 0, 0}};
  auto want = [](const Counts& r) {
    std::map<std::string, int> m;
    const std::pair<const char*, int> all[] = {{"EN_ZA_n", r.za}, {"EN_ZB_n", r.zb}, {"EN_ZC_n", r.zc},
                                               {"EN_TA_n1", r.ta}, {"EN_TC_n", r.tc}, {"EN_TD_n", r.td}};
    for (auto [what, count] : all)
      if (count) m[what] = count;
    return m;
  };
  // Rows past a scene's last frame never fire: the waves of 26, 27, 67,
  // 110 and 111 run longer than their scenes.
  const Counts fired_only[] = {{26, 11, 0, 0, 1, 0, 0}, {27, 11, 0, 0, 1, 0, 0}, {67, 0, 14, 0, 0, 0, 0},
                               {110, 11, 0, 0, 0, 0, 0}, {111, 11, 0, 0, 0, 0, 0}};
  for (const Counts& r : rows) {
    std::map<std::string, int> table, fired;
    const StageScene* sc = find_scene(r.id);
    for (const StageScene* part : {sc, sc->continuation >= 0 ? find_scene(sc->continuation) : nullptr})
      if (part)
        for (const StageSpawn& p : scene_spawns(*part)) table[kCreatorNames[static_cast<int>(p.creator)]]++;
    EXPECT_EQ(table, want(r)) << "scene " << r.id;
    for (const StageEvent& e : RunSpawns(r.id)) fired[e.what]++;
    Counts expect = r;
    for (const Counts& f : fired_only)
      if (f.id == r.id) expect = f;
    EXPECT_EQ(fired, want(expect)) << "scene " << r.id;
  }
}

// The rows the waves must produce exactly: N, then the creator's arguments.
TEST_F(StageWaves, TellingRowsHaveTheirExactValues) {
  struct Row {
    int id, n;
    const char* args;
  } rows[] = {
      {20, 0, "EN_ZA_n 1 0 325 -32 0 2.3 60"},
      {20, 45, "EN_ZA_n 2 1 256 -32 180 2.3 60"},
      {22, 60, "EN_ZB_n 3 0 35 200 49 -32 90 1.7 -0.5"},
      {60, 20, "EN_ZB_n 1 0 120 300 463 162 180 1.3 0.4"},
      {61, 0, "EN_ZC_n 1 0 50 210 -32 100 2.2 -0.03"},
      {61, 80, "EN_ZC_n 3 0 50 141 -32 110 2.3 -0.03"},
      {62, 0, "EN_TA_n1 4 360 325 -32 90 2.3 -0.04"},
      {67, 130, "EN_ZB_n 2 0 30 200 49 -32 93 1.5 -0.4"},
      {69, 15, "EN_ZA_n 1 0 187 -32 0 3.5 80"},
      // Readings chosen where the waves leave a value open.
      {60, 15, "EN_ZB_n 1 0 30 200 118 -32 90 1.5 -0.4"},     // the lane -4 stream cycles its own variants
      {112, 15, "EN_ZB_n 1 1 30 200 348 -32 87 1.5 0.4"},     // the echo repeats its fan step
      {212, 0, "EN_ZB_n 1 1 30 200 256 -32 87 1.5 0.4"},      // both spawns of a doubled step alike
      {119, 200, "EN_ZC_n 3 0 55 95 -32 90 2.3 -0.03"},       // the last one's own straight phase
      {120, 0, "EN_ZB_n 1 0 10 150 26 -32 87 1.3 -0.3"},      // the slow fan
      {214, 50, "EN_ZB_n 1 1 20 200 95 -32 90 1.7 -0.6"},     // lane -5 at the stream's speed
      {216, 15, "EN_ZA_n 1 1 325 -32 0 2.3 120"},             // the copies keep their frames
      {216, 25, "EN_ZA_n 1 1 325 -32 90 2.3 120"},
      {220, 80, "EN_ZC_n 3 1 50 49 -32 90 2.3 -0.03"},        // heading 90 on the left
      {220, 80, "EN_ZC_n 3 1 50 371 -32 110 2.3 -0.03"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> found;
    for (const StageSpawn& p : scene_spawns(*find_scene(r.id)))
      if (p.n == r.n) found.push_back(RowArgs(p));
    EXPECT_NE(std::find(found.begin(), found.end(), r.args), found.end()) << "scene " << r.id << " N " << r.n;
  }
  // The trace carries a fired row's arguments in the creator's order.
  std::vector<std::string> fired;
  for (const StageEvent& e : RunSpawns(61))
    if (e.counter == 30 + 80) fired.push_back(Args(e));
  EXPECT_EQ(fired, (std::vector<std::string>{"EN_ZC_n 3 0 50 141 -32 110 2.3 -0.03"}));
}

// Lanes -8 to 8 from y -32; side entries from lane 11 or -11 on rows -3 to -6;
// lanes 9 and 10 never.
TEST_F(StageWaves, EverySpawnStartsOnTheLaneGrid) {
  for (const StageScene& sc : stage_scenes()) {
    for (const StageSpawn& p : scene_spawns(sc)) {
      const double lane = Lane(p.x);
      const std::string at = "scene " + std::to_string(sc.id) + " N " + std::to_string(p.n);
      EXPECT_EQ(lane, static_cast<int>(lane)) << at;
      if (std::abs(lane) == 11) {
        const double row = (p.y - 240.0) / 26.0;
        EXPECT_TRUE(row == -3 || row == -4 || row == -5 || row == -6) << at;
        EXPECT_EQ(p.creator, SpawnCreator::ZB) << at;
      } else {
        EXPECT_LE(std::abs(lane), 8) << at;
        EXPECT_EQ(p.y, -32.0) << at;
      }
      EXPECT_GE(p.variant, 1) << at;
      EXPECT_LE(p.variant, 4) << at;
    }
  }
}

TEST_F(StageWaves, ColumnsAndTheirCopies) {
  // Scene 20: sixteen distinct frames, one enemy each, every lane again 15 later.
  std::vector<int> frames;
  std::map<int, double> lane_at;
  for (const StageEvent& e : RunSpawns(20)) {
    frames.push_back(e.counter - 100);
    lane_at[e.counter - 100] = Lane(SpawnX(e));
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 170, 185, 190, 205}));
  for (int n : {0, 30, 60, 90, 120, 150, 170, 190}) EXPECT_EQ(lane_at[n + 15], lane_at[n]) << n;

  // The copy's fire flag and side, against the column's.
  struct Row {
    int id, copy_fire, side, copy_side;
  } rows[] = {{20, 1, 1, 1}, {21, 0, -1, -1}, {28, 1, 1, -1}, {25, 1, -1, -1}};
  for (const Row& r : rows) {
    for (const StageEvent& e : RunSpawns(r.id)) {
      if (std::string(e.what) != "EN_ZA_n") continue;
      const bool copy = (e.counter - Base(r.id)) % 30 == 15 || e.counter - Base(r.id) == 185 ||
                        e.counter - Base(r.id) == 205;
      EXPECT_EQ(e.args[1], copy ? r.copy_fire : 0) << r.id << " N " << e.counter - Base(r.id);
      EXPECT_GT(Lane(SpawnX(e)) * (copy ? r.copy_side : r.side), 0) << r.id << " N " << e.counter - Base(r.id);
    }
  }
}

TEST_F(StageWaves, WideColumnPutsThreeSpawnsOnEachLane) {
  std::vector<int> lane5;
  for (const StageEvent& e : RunSpawns(210))
    if (std::string(e.what) == "EN_ZA_n" && SpawnX(e) == 325.0) lane5.push_back(e.counter - 100);
  EXPECT_EQ(lane5, (std::vector<int>{0, 15, 25, 170, 185, 195}));
  for (const StageEvent& e : RunSpawns(210)) {
    if (std::string(e.what) != "EN_ZA_n") continue;
    const int n = e.counter - 100;
    const std::vector<int> second{25, 55, 85, 115, 145, 175, 195, 215};
    const bool second_copy = std::find(second.begin(), second.end(), n) != second.end();
    if (second_copy) {
      EXPECT_EQ(e.args[4], 90.0) << n;
    }
    EXPECT_EQ(e.args[6], 120.0) << n;
  }
}

// Steering entries: from x -43 in scene 212, rows -4, -5, -6 in turn, headings
// slightly up or down; 113's entries keep 112's times and rows.
TEST_F(StageWaves, SideEntriesWithSteering) {
  std::vector<std::string> got;
  for (const StageEvent& e : RunSpawns(212))
    if (SpawnX(e) == -43.0) got.push_back(std::to_string(e.counter - 20) + " " + Args(e));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "0 EN_ZB_n 1 1 120 200 -43 136 -3 1.3 -0.4", "50 EN_ZB_n 2 1 120 200 -43 110 3 1.5 -0.4",
                     "100 EN_ZB_n 3 1 125 200 -43 84 -5 1.3 -0.4", "150 EN_ZB_n 4 1 125 200 -43 136 5 1.5 -0.4",
                     "200 EN_ZB_n 1 1 120 200 -43 110 -3 1.3 -0.45", "250 EN_ZB_n 2 1 120 200 -43 84 3 1.5 -0.45"}));

  got.clear();
  for (const StageEvent& e : RunSpawns(113))
    if (SpawnX(e) == 463.0) got.push_back(std::to_string(e.counter - 20) + " " + Args(e));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "0 EN_ZB_n 1 0 120 200 463 136 177 1.3 0.4", "20 EN_ZB_n 1 1 120 200 463 162 177 1.3 0.4",
                     "30 EN_ZB_n 2 0 120 200 463 136 183 1.5 0.4", "50 EN_ZB_n 2 1 120 200 463 162 183 1.5 0.4",
                     "60 EN_ZB_n 3 0 125 200 463 136 175 1.3 0.4", "80 EN_ZB_n 3 1 125 200 463 162 175 1.3 0.4",
                     "90 EN_ZB_n 4 0 125 200 463 136 185 1.5 0.4", "110 EN_ZB_n 4 1 125 200 463 162 185 1.5 0.4",
                     "150 EN_ZB_n 1 0 120 200 463 136 177 1.3 0.45", "170 EN_ZB_n 1 1 120 200 463 162 177 1.3 0.45",
                     "200 EN_ZB_n 2 0 120 200 463 136 183 1.5 0.45", "220 EN_ZB_n 2 1 120 200 463 162 183 1.5 0.45"}));
}

// Fans: headings by step, the later steps' set and turn rate, mirrored headings.
TEST_F(StageWaves, FanHeadingsAndTurnRates) {
  struct Row {
    int id;
    double lane;
    const char* headings;
  } rows[] = {
      {112, 8, "87/0.4 91/0.4 87/0.45 92/0.45 "},  // lanes 8 and 7 in turn: steps 0, 2, 4, 6
      {113, -8, "93/-0.4 89/-0.4 93/-0.45 88/-0.45 "},
      {120, -8, "87/-0.4 87/-0.3 91/-0.4 91/-0.3 87/-0.45 87/-0.3 92/-0.45 92/-0.3 "},
      {67, 8, "87/0.4 91/0.4 87/0.4 91/0.4 87/0.4 91/0.4 "},
  };
  for (const Row& r : rows) {
    std::string got;
    for (const StageEvent& e : RunSpawns(r.id)) {
      if (std::string(e.what) != "EN_ZB_n" || Lane(SpawnX(e)) != r.lane || e.args[5] != -32.0) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%g/%g ", e.args[6], e.args[8]);
      got += buf;
    }
    if (r.id == 67) {  // its later steps come after the scene's end: read the rows
      got.clear();
      for (const StageSpawn& p : scene_spawns(*find_scene(67))) {
        if (Lane(p.x) != r.lane) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g/%g ", p.a, p.c);
        got += buf;
      }
    }
    EXPECT_EQ(got, r.headings) << r.id;
  }
}

// Same-frame spawns take EN records in list order: waves as the scene names
// them, outer lane first, lane -i before i, a continuation after the scene's own.
TEST_F(StageWaves, SameFrameSpawnsFireInListOrder) {
  struct Row {
    int id, n;
    std::vector<std::string> order;  // creator and lane
  } rows[] = {
      {22, 0, {"EN_ZB_n -7", "EN_ZB_n -5"}},
      {23, 0, {"EN_ZB_n 7", "EN_ZB_n 5"}},
      {62, 0, {"EN_TA_n1 -5", "EN_TA_n1 5"}},
      {24, 0, {"EN_ZA_n 5", "EN_ZB_n -7", "EN_ZB_n -5"}},
      {26, 0, {"EN_ZA_n 5", "EN_TA_n1 -4"}},
      {60, 0, {"EN_ZB_n -7", "EN_ZB_n 11"}},
      {67, 0, {"EN_ZB_n -8", "EN_ZB_n 8"}},
      {64, 100, {"EN_TD_n -4", "EN_TD_n 4"}},
      {112, 0, {"EN_ZB_n 8", "EN_ZB_n -11"}},
      {119, 120, {"EN_ZB_n 7", "EN_ZC_n -5", "EN_TA_n1 -4", "EN_TA_n1 4"}},
      {120, 0, {"EN_ZB_n -8", "EN_ZB_n 8", "EN_ZB_n -8", "EN_ZB_n 8"}},
      {212, 0, {"EN_ZB_n 8", "EN_ZB_n 2", "EN_ZB_n -11"}},
      {213, 150, {"EN_ZB_n -7", "EN_ZB_n -2", "EN_ZB_n 11"}},
      {214, 150, {"EN_ZB_n -7", "EN_ZB_n -3", "EN_ZB_n -5"}},
      {215, 50, {"EN_ZB_n 5", "EN_TC_n -7", "EN_TC_n 7"}},
      {220, 0, {"EN_ZB_n -8", "EN_ZB_n 8", "EN_ZC_n -2", "EN_ZC_n 2"}},
      {310, 0, {"EN_ZA_n 5", "EN_TC_n 0"}},
      {320, 0, {"EN_TC_n 0", "EN_ZB_n -8", "EN_ZB_n 8", "EN_ZC_n -2", "EN_ZC_n 2"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> got;
    std::vector<int> slots;
    for (const StageEvent& e : RunSpawns(r.id)) {
      if (e.counter != Base(r.id) + r.n) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %g", e.what, Lane(SpawnX(e)));
      got.push_back(buf);
      slots.push_back(e.slot);
    }
    EXPECT_EQ(got, r.order) << "scene " << r.id << " N " << r.n;
    for (size_t i = 1; i < slots.size(); ++i) EXPECT_LT(slots[i - 1], slots[i]) << "scene " << r.id;
  }
}

// Scene 320 runs its five mid-size spawns, then all of scene 220's at 220's
// frames; the endless scenes repeat the small enemies of 210 to 219.
TEST_F(StageWaves, EndlessScenesRepeatTheFourthBlock) {
  std::vector<std::string> own, cont;
  for (const StageEvent& e : RunSpawns(320))
    (std::string(e.what) == "EN_TC_n" || std::string(e.what) == "EN_TD_n" ? own : cont)
        .push_back(std::to_string(e.counter) + " " + Args(e));
  std::vector<std::string> base220;
  for (const StageEvent& e : RunSpawns(220)) base220.push_back(std::to_string(e.counter) + " " + Args(e));
  EXPECT_EQ(own.size() + cont.size(), 37u);
  // 220's own mid-size pairs sort with 320's trio above; its small ones match.
  std::vector<std::string> small220;
  for (const std::string& s : base220)
    if (s.find("EN_TC_n") == std::string::npos && s.find("EN_TD_n") == std::string::npos) small220.push_back(s);
  EXPECT_EQ(cont, small220);
  EXPECT_EQ(own.size(), 9u);  // the trio's five and 220's four

  for (int i = 0; i < 10; ++i) {
    auto small = [&](int id) {
      std::vector<std::string> out;
      for (const StageEvent& e : RunSpawns(id)) {
        const std::string w = e.what;
        if (w == "EN_ZA_n" || w == "EN_ZB_n" || w == "EN_ZC_n")
          out.push_back(std::to_string(e.counter) + " " + Args(e));
      }
      return out;
    };
    EXPECT_EQ(small(310 + i), small(210 + i)) << 310 + i;
  }
}

// With every EN record taken, a spawn ends the game through the finder's tag
// and fills the spare record, not EN 0.
TEST_F(StageWaves, ASpawnOnAFullPoolLeavesEnZeroIntact) {
  for (int i = 0; i < kEnCount; ++i) {
    ObjRecord* r = Create(G().en, vacant_en, EN_TB);
    r->x = 100.0 + i;
    r->hp = 5.0;
  }
  StartAt(20);
  G().stage.scene_frames() = 100;  // N 0: one EN_ZA_n
  STG1_scene_m(&G().stage);
  ASSERT_EQ(Events("EN_ZA_n").size(), 1u);
  EXPECT_EQ(Events("EN_ZA_n")[0].slot, kEnCount);
  EXPECT_STREQ(G().exit_tag, "_EN_F1");
  EXPECT_EQ(G().quit_flag, 1);
  EXPECT_EQ(G().en[0].kind, EN_TB);
  EXPECT_EQ(G().en[0].x, 100.0);
  EXPECT_EQ(G().en[0].hp, 5.0);
  EXPECT_EQ(G().en[kEnCount].kind, EN_ZA);
}

}  // namespace
