// Pools and passes: deferred freeing, the full pool, records created during
// the pass, pause, animation cells, the draw order, shared routines and a
// repeatable trace.
#include <gtest/gtest.h>

#include <cstring>

#include "game/world_fixture.h"
#include "gmath.h"
#include "stage_state.h"
#include "zarvo.h"

namespace {

using Pools = WorldTest;

// Kind 60 counts its updates in attack_count.
void CountUpdate(ObjRecord* r) { r->attack_count += 1; }
void KillOnUpdate(ObjRecord* r) { kill_obj(r); }

TEST_F(Pools, AKilledRecordIsReusedFromTheNextFrameOn) {
  ObjRecord* a = Create(G().et, vacant_et, ET_GEN);
  ASSERT_EQ(a->slot, 0);
  Step();
  kill_obj(a);  // frame n, before its draw pass
  EXPECT_EQ(vacant_et(), 1);
  Step();  // the draw pass of frame n frees it
  EXPECT_EQ(vacant_et(), 0);
  // Killed by its own update: free after that frame's draw.
  ObjRecord* b = Create(G().et, vacant_et, ET_GEN);
  OnUpdate(ET_GEN, KillOnUpdate);
  update_all();
  EXPECT_EQ(vacant_et(), 1);
  draw_objects();
  EXPECT_EQ(vacant_et(), 0);
  EXPECT_EQ(b->x, 300.0);
}

TEST_F(Pools, TheDrawPassFreesTheDeadOfEveryPoolButTheSelectObjects) {
  GameState& g = G();
  struct Row {
    ObjRecord* r;
    int layer;
    bool freed;
  } rows[] = {{&g.bg[3], 0, true},  {&g.at[3], 0, true}, {&g.mt[3], 0, true},  {&g.en[3], 0, true},
              {&g.eg[3], 0, true},  {&g.et[3], 0, true}, {&g.fc[3], 0, true},  {&g.fc[4], 5, true},
              {&g.sp[3], 0, false}, {&g.act[3], 0, false}};
  for (const Row& row : rows) {
    clear_obj(row.r);
    row.r->layer = row.layer;
    kill_obj(row.r);
  }
  update_all();
  for (const Row& row : rows) EXPECT_EQ(row.r->vacant, 0);
  draw_objects();
  for (const Row& row : rows) EXPECT_EQ(row.r->vacant, row.freed) << row.r - g.bg;
}

void TraceKind(ObjRecord* r) { trace_event("update", std::to_string(r->kind)); }

TEST_F(Pools, UpdateOrderPlayerThenTheEightPools) {
  GameState& g = G();
  const struct {
    ObjRecord* r;
    int kind;
  } order[] = {{&g.en[0], EN_ZA},  {&g.eg[0], EG_1A},   {&g.mt[0], MT_SHOT}, {&g.et[0], ET_GEN},
               {&g.at[0], AT_LIFE}, {&g.fc[0], FC_EXP}, {&g.sp[0], SP_SEL},  {&g.bg[0], BG_SUB}};
  std::vector<std::string> want = {"update 0"};
  for (int i = 7; i >= 0; --i) {
    clear_obj(order[i].r);
    order[i].r->alive = 1;
    order[i].r->kind = order[i].kind;
    OnUpdate(order[i].kind, TraceKind);
  }
  for (const auto& o : order) want.push_back("update " + std::to_string(o.kind));
  g.player.alive = 1;
  ReplacePlayerUpdate(TraceKind);
  g.en[1].kind = EN_ZA;  // not alive: not updated
  update_all();
  EXPECT_EQ(trace_lines(), want);
}

TEST_F(Pools, AFullPoolEndsTheGameAndLeavesItsLiveRecordsAlone) {
  for (int i = 0; i < kEtCount; ++i) {
    ObjRecord* r = Create(G().et, vacant_et, ET_GEN);
    r->x = i;
  }
  EXPECT_EQ(G().quit_flag, 0);
  std::vector<ObjRecord> before(G().et, G().et + kEtCount);
  const int spare = vacant_et();
  EXPECT_EQ(G().quit_flag, 1);
  EXPECT_STREQ(G().exit_tag, "_ET_F1");
  EXPECT_EQ(spare, kEtCount);
  EXPECT_EQ(G().last_found, kEtCount);
  ObjRecord* r = Create(G().et, vacant_et, ET_GEN, 77);
  r->x = -1;
  EXPECT_EQ(std::memcmp(before.data(), G().et, sizeof(ObjRecord) * kEtCount), 0);
  OnUpdate(ET_GEN, CountUpdate);  // keeps the records where they are
  trace_clear();
  Step();
  for (const std::string& l : Lines("BlitGraphRotated")) EXPECT_EQ(l.find("sprite=77"), std::string::npos);
  EXPECT_EQ(Lines("BlitGraphRotated").size(), static_cast<size_t>(kEtCount));
  // Each finder says its own name.
  struct Row {
    ObjRecord* pool;
    int count;
    int (*finder)();
    const char* tag;
  } rows[] = {{G().en, kEnCount, vacant_en, "_EN_F1"}, {G().eg, kEgCount, vacant_eg, "_EG_F1"},
              {G().mt, kMtCount, vacant_mt, "_MT_F1"}, {G().at, kAtCount, vacant_at, "_AT_F1"},
              {G().fc, kFcCount, vacant_fc, "_FC_F1"}};
  for (const Row& row : rows) {
    for (int i = 0; i < row.count; ++i) row.pool[i].vacant = 0;
    EXPECT_EQ(row.finder(), row.count) << row.tag;
    EXPECT_STREQ(G().exit_tag, row.tag);
  }
}

// A bullet whose param is 1 creates two bullets at its update: one in the
// first free slot, below it, and one above it.
ObjRecord* spawned_low = nullptr;
ObjRecord* spawned_high = nullptr;
void SpawnAround(ObjRecord* r) {
  CountUpdate(r);
  if (r->param != 1) return;
  r->param = 0;
  GameState& g = G();
  const int low = vacant_et();
  spawned_low = &g.et[low];
  clear_obj(spawned_low);
  spawned_low->alive = 1;
  spawned_low->kind = ET_GEN;
  spawned_low->visible = 1;
  spawned_low->generic_draw = 1;
  const int high = vacant_et();
  spawned_high = &g.et[high];
  clear_obj(spawned_high);
  spawned_high->alive = 1;
  spawned_high->kind = ET_GEN;
}

TEST_F(Pools, RecordsCreatedDuringThePassAboveAreUpdatedThisFrameBelowTheNext) {
  for (int i = 0; i < 5; ++i) Create(G().et, vacant_et, ET_GEN);
  G().et[2].alive = 0;
  G().et[2].vacant = 1;  // freed by an earlier draw pass
  G().et[4].param = 1;   // the spawner
  OnUpdate(ET_GEN, SpawnAround);
  update_all();
  ASSERT_EQ(spawned_low, &G().et[2]);
  ASSERT_EQ(spawned_high, &G().et[5]);
  EXPECT_EQ(spawned_low->attack_count, 0);
  EXPECT_EQ(spawned_high->attack_count, 1);
  draw_objects();
  update_all();
  EXPECT_EQ(spawned_low->attack_count, 1);
  EXPECT_EQ(spawned_high->attack_count, 2);
}

TEST_F(Pools, APausedGameDrawsEveryRecordAndUpdatesNone) {
  OnUpdate(ET_GEN, CountUpdate);
  ObjRecord* e = Create(G().et, vacant_et, ET_GEN, 3);
  G().stage.pause = 1;
  trace_clear();
  Step();
  Step();
  EXPECT_EQ(e->attack_count, 0);
  EXPECT_EQ(Lines("BlitGraphRotated").size(), 2u);
  G().stage.pause = 0;
  Step();
  EXPECT_EQ(e->attack_count, 1);
}

TEST_F(Pools, AnimationCellsLastFramesPerCellPlusOneDraws) {
  for (int fpc : {0, 3}) {
    SpriteEntry* s = G().sprites;
    s[10] = {100, 8, 8, 1, fpc, 11};
    s[11] = {101, 8, 8, 1, fpc, 12};
    s[12] = {102, 8, 8, 1, fpc, 10};
    reset_pools();
    ObjRecord* r = Create(G().at, vacant_at, AT_LIFE, 10);
    std::vector<int> cells;
    for (int d = 0; d < 3 * (fpc + 1); ++d) {
      draw_objects();
      cells.push_back(r->sprite);
    }
    std::vector<int> want;
    // The first draw of a cell only counts; the change comes with draw F + 1.
    int cell = 10, count = 0;
    for (int d = 0; d < 3 * (fpc + 1); ++d) {
      if (count >= fpc) {
        cell = cell == 12 ? 10 : cell + 1;
        count = 0;
      } else {
        ++count;
      }
      want.push_back(cell);
    }
    EXPECT_EQ(cells, want) << "frames per cell " << fpc;
    if (fpc == 0) {
      EXPECT_EQ(cells, (std::vector<int>{11, 12, 10}));
    }
  }
}

TEST_F(Pools, TheThirteenDrawStepsInOrder) {
  GameState& g = G();
  auto live = [](ObjRecord* r, int sprite, int layer = 0) {
    clear_obj(r);
    r->alive = 1;
    r->kind = 1;
    set_obj_look(r, 1, sprite, 0, 255.0);
    r->layer = layer;
  };
  // Each step's record gets the step's number as its sprite, created in reverse.
  live(&g.sp[0], 13);
  live(&g.fc[7], 12, 1);
  live(&g.et[0], 11);
  live(&g.eg[0], 10);
  live(&g.fc[0], 9, 2);
  live(&g.player, 8);
  live(&g.fc[3], 7, 3);
  live(&g.en[0], 6);
  live(&g.fc[1], 5, 4);
  live(&g.mt[0], 4);
  live(&g.at[0], 3);
  live(&g.fc[9], 2, 5);
  live(&g.bg[0], 1);
  live(&g.act[0], 99);  // menu actors are not drawn here
  g.en[1].alive = 1;    // alive but not visible
  g.en[1].sprite = 98;
  trace_clear();
  draw_objects();
  std::vector<std::string> order;
  for (const std::string& l : trace_lines()) order.push_back(l.substr(0, l.find(" x=")));
  const std::vector<std::string> want = {
      "SetDrawingClip 0 0 420 480", "SetDrawingFilter 0", "BlitGraphRotated sprite=1", "SetDrawingFilter 1",
      "BlitGraphRotated sprite=2",  "BlitGraphRotated sprite=3", "BlitGraphRotated sprite=4",
      "BlitGraphRotated sprite=5",  "BlitGraphRotated sprite=6", "BlitGraphRotated sprite=7",
      "BlitGraphRotated sprite=8",  "BlitGraphRotated sprite=9", "BlitGraphRotated sprite=10",
      "BlitGraphRotated sprite=11", "BlitGraphRotated sprite=12", "BlitGraphRotated sprite=13"};
  EXPECT_EQ(order, want);
}

TEST_F(Pools, TheDrawRecordsRoundedPositionScaleAngleAndBlend) {
  G().sprites[4].graph = 55;
  struct Row {
    double x, y;
    const char* where;
  } rows[] = {{-0.5, 0.5, "x=-1 y=1 "}, {2.49, -2.5, "x=2 y=-3 "}, {419.5, 479.49, "x=420 y=479 "}};
  for (const Row& row : rows) {
    reset_pools();
    ObjRecord* r = Create(G().mt, vacant_mt, MT_SHOT, 4);
    r->x = row.x;
    r->y = row.y;
    r->scale = 1.5;
    r->angle = 30.0;
    r->spin = 15.0;
    r->blend_mode = 2;
    r->blend_value = 128.9;
    r->transparent = 1;
    trace_clear();
    draw_objects();
    const auto lines = Lines("BlitGraphRotated");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              std::string("BlitGraphRotated sprite=4 ") + row.where + "scale=1.5 angle=45 blend=2/128 graph=55 trans=1");
  }
}

TEST_F(Pools, OwnDrawWithoutARoutineEndsTheGame) {
  ObjRecord* r = Create(G().at, vacant_at, AT_POW);
  r->generic_draw = 0;
  draw_objects();
  EXPECT_EQ(G().quit_flag, 1);
  EXPECT_STREQ(G().exit_tag, "個別描画設定なし");
}

TEST_F(Pools, InlineUpdatesOfAuraAndBaseBackground) {
  GameState& g = G();
  g.player.alive = 1;
  g.player.x = 100;
  g.player.y = 200;
  g.player.slow = 1;
  ObjRecord* a = Create(g.fc, vacant_fc, FC_AURA);
  a->blend_value = 92.0;
  a->spin_rate = 2.0;
  update_all();
  EXPECT_EQ(a->x, 100.0);
  EXPECT_EQ(a->blend_value, 95.0);
  update_all();
  EXPECT_EQ(a->blend_value, 96.0);
  EXPECT_EQ(a->spin, 4.0);
  g.player.slow = 0;
  a->blend_value = 35.0;
  update_all();
  EXPECT_EQ(a->blend_value, 32.0);

  ObjRecord* bg = &g.bg[0];
  clear_obj(bg);
  bg->alive = 1;
  bg->kind = BG_BASE;
  bg->y = 479.0;
  g.stage.scroll_speed = 1.0;
  update_all();
  EXPECT_EQ(bg->y, 480.0);
  update_all();
  EXPECT_EQ(bg->y, 481.0 - 1920.0);
}

TEST_F(Pools, SharedRoutines) {
  ObjRecord r{};
  struct Row {
    double x, y, m;
    bool off;
  } rows[] = {{0, 0, 0, false},         {420, 480, 0, false}, {420.0001, 240, 0, true},
              {-32, 10, -32, false},    {-32.1, 10, -32, true}, {10, 10, 16, true}};
  for (const Row& row : rows) {
    r.x = row.x;
    r.y = row.y;
    EXPECT_EQ(is_off_field(&r, row.m), row.off) << row.x << "," << row.y << " m " << row.m;
  }
  StepPair p{3, 0};
  EXPECT_FALSE(step_after(&p, 2));
  EXPECT_TRUE(step_after(&p, 2));
  EXPECT_EQ(p.value, 4);
  EXPECT_EQ(p.timer, 0);
  EXPECT_FALSE(step_goto_after_if(&p, false, 1, 9));
  EXPECT_TRUE(step_goto_after_if(&p, true, 2, 9));
  EXPECT_EQ(p.value, 9);
  EXPECT_TRUE(step_goto_if(&p, 1, true));
  EXPECT_FALSE(step_if(&p, false));
  EXPECT_EQ(p.timer, 1);
  // Erasing bullets asks only the alive, erasable ones.
  ObjRecord* a = Create(G().et, vacant_et, ET_GEN);
  ObjRecord* b = Create(G().et, vacant_et, ET_GEN);
  a->shootable = 1;
  erase_all_et();
  EXPECT_EQ(a->kill, 1);
  EXPECT_EQ(b->kill, 0);
  r.phase_speed_x = 90.0;
  r.amp_x = 3.0;
  r.amp_y = 5.0;
  r.phase_speed_y = 30.0;
  wobble_step(&r);
  EXPECT_NEAR(r.wobble_x, 3.0, 1e-9);
  EXPECT_NEAR(r.wobble_y, 2.5, 1e-9);
}

TEST_F(Pools, ResetLeavesEveryPoolFreeAndTheFadeOpen) {
  Create(G().fc, vacant_fc, FC_EXP);
  G().quit_flag = 1;
  G().stage.score = 5;
  reset_game();
  EXPECT_EQ(G().quit_flag, 0);
  EXPECT_EQ(G().stage.score, 0);
  EXPECT_EQ(G().stage.fade, 255.0);
  EXPECT_STREQ(G().stage.talk.line(2, 2), "");
  EXPECT_EQ(vacant_fc(), 0);
  EXPECT_EQ(vacant_en(), 0);
  EXPECT_EQ(G().quit_flag, 0);
  EXPECT_TRUE(trace_lines().empty());
}

TEST_F(Pools, ResetThenTheSameSequenceGivesTheSameTrace) {
  auto run = [] {
    reset_game();
    reset_pools();
    SeedRandom(33557799);
    SpriteEntry* s = G().sprites;
    s[5] = {200, 8, 8, 1, 1, 6};
    s[6] = {201, 8, 8, 1, 1, 5};
    for (int f = 0; f < 12; ++f) {
      if (f % 3 == 0) {
        ObjRecord* r = Create(G().et, vacant_et, ET_GEN, 5);
        const double x = rand_range(420.0, 0.0);
        const double y = rand_range(64.0, -32.0);
        r->x = x;
        r->y = y;
      }
      if (f == 7) kill_obj(&G().et[1]);
      Step();
    }
    return trace_lines();
  };
  const std::vector<std::string> first = run();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(trace_enabled());
  EXPECT_EQ(run(), first);
}

}  // namespace
