// Creators that reject an argument end the game and leave no live record behind;
// a scripted scene of every family here gives the same trace every run.
#include <gtest/gtest.h>

#include <functional>

#include "creators.h"
#include "game/world_fixture.h"
#include "stage/boss.h"
#include "zarvo.h"

namespace {

using Creators = WorldTest;

TEST_F(Creators, ABadArgumentGivesTheTagAndRemovesTheRecord) {
  struct Row {
    const char* name;
    std::function<void(ObjRecord*)> make;
    bool bg;
    const char* tag;
  } rows[] = {
      {"explosion sub-kind 0", [](ObjRecord* r) { FC_EXP_n(r, 0, 2, 10, 10); }, false, "FC_EXP_n"},
      {"explosion sub-kind 5", [](ObjRecord* r) { FC_EXP_n(r, 5, 2, 10, 10); }, false, "FC_EXP_n"},
      {"burst look 2", [](ObjRecord* r) { FC_HAJ_n(r, 2, 1, 10, 10); }, false, "FC_HAJ_n1"},
      {"burst variant 5", [](ObjRecord* r) { FC_HAJ_n(r, 1, 5, 10, 10); }, false, "FC_HAJ_n2"},
      {"ring burst look 8", [](ObjRecord* r) { FC_HAT_n(r, 8, 1, 10, 10); }, false, "FC_HAJ_n1"},
      {"ring burst variant 3", [](ObjRecord* r) { FC_HAT_n(r, 1, 3, 10, 10); }, false, "FC_HAT_n2"},
      {"glow variant 3", [](ObjRecord* r) { FC_ENW_n(r, 3, 0); }, false, "FC_ENW_n"},
      {"glow boss slot 100", [](ObjRecord* r) { FC_ENW_n(r, 2, 100); }, false, "FC_ENW_n"},
      {"glow boss slot -1", [](ObjRecord* r) { FC_ENW_n(r, 2, -1); }, false, "FC_ENW_n"},
      {"window speaker 3", [](ObjRecord* r) { SK_KAW_n(r, 3); }, false, "SK_KAW_n"},
      {"window speaker 0", [](ObjRecord* r) { SK_KAW_n(r, 0); }, false, "SK_KAW_n"},
      {"portrait speaker 3", [](ObjRecord* r) { SK_TAC_n(r, 3); }, false, "SK_TAC_n2"},
      {"base variant 3", [](ObjRecord* r) { BG_BASE_n(r, 3); }, true, "BG_BASE_n"},
      {"sub variant 0", [](ObjRecord* r) { BG_SUB_n(r, 0); }, true, "BG_SUB_n2"},
  };
  GameState& g = G();
  for (const Row& row : rows) {
    reset_game();
    trace_enable(true);
    ObjRecord* r = row.bg ? &g.bg[0] : &g.fc[vacant_fc()];
    r->y = 12345.0;  // left from an earlier record
    row.make(r);
    EXPECT_STREQ(g.exit_tag, row.tag) << row.name;
    EXPECT_EQ(r->alive, 0) << row.name;
    EXPECT_EQ(r->visible, 0) << row.name;
    EXPECT_EQ(r->y, 300.0) << row.name;
    // The frame goes on: nothing reads the bad value, and the slot is freed.
    g.quit_flag = 0;
    Step();
    EXPECT_EQ(g.quit_flag, 0) << row.name;
    EXPECT_EQ(r->vacant, 1) << row.name;
  }
}

std::vector<std::string> Scene() {
  reset_game();
  trace_enable(true);
  SeedRandom(33557799);
  GameState& g = G();
  g.player.alive = 1;
  g.player.visible = 0;
  g.player.x = 210.0;
  g.player.y = 400.0;
  g.player.radius_vs_shot = 1.0;
  g.pg.life_gauge = 1500.0;
  FC_AURA_n(&g.fc[vacant_fc()]);
  BG_BASE_n(&g.bg[0], 1);
  BG_SUB_n(&g.bg[1], 2);
  g.stage.scroll_speed = 2.3;
  g.stage.brightness = 200.0;
  SK_TAC_n(&g.fc[vacant_fc()], 1);
  SK_KAW_n(&g.fc[vacant_fc()], 1);
  g.stage.talk.event_mode = 1;
  g.stage.talk.portrait_shown(1) = g.stage.talk.talking(1) = 1;
  g.stage.talk.expression(1) = 2;
  ObjRecord* boss = &g.en[vacant_en()];
  EN_BSB_n(boss);
  EG_1A_n(&g.eg[vacant_eg()], boss->slot, 100.0, 50.0, 90.0, 1.0, 0.2);
  for (int frame = 0; frame < 120; ++frame) {
    if (frame % 10 == 0) {
      FC_EXP_n(&g.fc[vacant_fc()], 1 + frame / 10 % 4, 2 + frame / 10 % 2, 50.0 + frame, 100.0);
      AT_LIFE_n(&g.at[vacant_at()]);
    }
    if (frame == 15) FC_HAJ_n(&g.fc[vacant_fc()], 4, 3, 200.0, 200.0);
    if (frame == 25) FC_HAT_n(&g.fc[vacant_fc()], 2, 2, 100.0, 300.0);
    if (frame == 60) g.stage.talk.talking(1) = 0;
    update_all();
    draw_objects();
  }
  std::vector<std::string> out = trace_lines();
  out.push_back("gauge " + std::to_string(g.pg.life_gauge));
  out.push_back("aim " + std::to_string(g.pg.work_value));
  out.push_back("quit " + std::to_string(g.quit_flag));
  return out;
}

TEST(CreatorsScene, TheSameScriptGivesTheSameTraceTwice) {
  const ObjFn player = ReplacePlayerUpdate(nullptr);  // the player stays at a fixed point
  const std::vector<std::string> first = Scene();
  const std::vector<std::string> second = Scene();
  ReplacePlayerUpdate(player);
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(first.back(), "quit 0");
  EXPECT_EQ(first, second);
  trace_enable(false);
  trace_clear();
}

}  // namespace
