// A stage world: the world fixture with the stage's trace recorded, sounds as
// stand-ins, 60 frames per second, and game state 3 at a chosen scene.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/world_fixture.h"
#include "res_table_hooks.h"
#include "stage/boss.h"
#include "stage/stage_data.h"
#include "stage/stage_trace.h"

// The stage's trace of the running test.
inline std::vector<StageEvent>& events() {
  static std::vector<StageEvent> e;
  return e;
}

class StageTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    trace_enable(false);  // the draw trace of long runs is not needed
    res_port_fake_sounds(true);
    events().clear();
    old_sink_ = stage_set_sink([](const StageEvent& e) { events().push_back(e); });
    G().timing.fps = 60.0;
    G().stage.set_game_state(GameStateId::Stage);
    // Small enemies and pick-ups leave on their first update, so no pool fills.
    for (int kind : {EN_ZA, EN_ZB, EN_ZC, EN_TA, EN_TC, EN_TD, AT_LIFE}) OnUpdate(kind, kill_obj);
    ReplacePlayerUpdate(nullptr);  // the player neither moves nor dies of the drain
  }
  void TearDown() override {
    stage_set_sink(old_sink_);
    res_port_reset();
    WorldTest::TearDown();
  }


  // Puts the stage at the start of a scene.
  static void StartAt(int scene) {
    StageState& s = G().stage;
    s.set_game_state(GameStateId::Stage);
    s.level[2] = scene;
    s.level_frames[2] = 0;
  }

  // One game frame: the stage, then both object passes.
  void Frame() {
    STG1_scene_m(&G().stage);
    Step();
    if (defeat_bosses_) DefeatBosses();
  }

  // Runs frames until the scene changes (or the limit); the frames run.
  int RunScene(int limit = 20000) {
    const int scene = G().stage.level[2];
    const GameStateId state = G().stage.game_state();
    for (int f = 1; f <= limit; ++f) {
      Frame();
      if (G().stage.level[2] != scene || G().stage.game_state() != state) return f;
    }
    return -1;
  }

  // Runs until the given scene starts; false past the limit.
  bool RunUntilScene(int scene, int limit = 60000) {
    for (int f = 0; f < limit && G().stage.level[2] != scene; ++f) Frame();
    return G().stage.level[2] == scene;
  }

  // Starts the scene that makes a boss and, with slow held through its pages,
  // runs until its battle begins; the boss record, or null after a failure.
  ObjRecord* MeetBoss(int scene, const char* creator) {
    StartAt(scene);
    defeat_bosses_ = false;
    G().input.held = BTN_SLOW;
    for (int f = 0; f < 600 && Events(creator).empty(); ++f) Frame();
    if (Events(creator).size() != 1u) {
      ADD_FAILURE() << creator << " ran " << Events(creator).size() << " times";
      return nullptr;
    }
    ObjRecord* r = &G().en[Events(creator)[0].slot];
    for (int f = 0; f < 600 && r->state.value == 0; ++f) Frame();
    if (r->state.value != 1) {
      ADD_FAILURE() << "the battle of " << creator << " never began";
      return nullptr;
    }
    return r;
  }
  // One kill request a bar, each after 250 frames of the bar.
  void BreakBars(ObjRecord* r, int bars) {
    for (int k = 1; k <= bars; ++k) {
      for (int f = 0; f < 250; ++f) Frame();
      r->kill = 1;
      Frame();
    }
  }

  // The bosses leave as soon as they come, their entry effects with them.
  static void DefeatBosses() {
    GameState& g = G();
    for (int i = 0; i < kEnCount; ++i) {
      ObjRecord& r = g.en[i];
      if (r.alive && r.kind >= EN_BSA && r.kind <= EN_BSE2) kill_obj(&r);
    }
    for (int i = 0; i < kFcCount; ++i)
      if (g.fc[i].alive && g.fc[i].kind == FC_ENW) kill_obj(&g.fc[i]);
    g.stage.boss.present = 0;
  }

  static std::vector<StageEvent> Events(const std::string& what, int scene = -1) {
    std::vector<StageEvent> out;
    for (const StageEvent& e : events())
      if (what == e.what && (scene < 0 || e.scene == scene)) out.push_back(e);
    return out;
  }
  static bool IsSpawn(const StageEvent& e) {
    const std::string w = e.what;
    return w.rfind("EN_", 0) == 0 && w.rfind("EN_BS", 0) != 0;
  }
  // Spawn x is the argument before y (-32 or a row); the stage's order of arguments.
  static double SpawnX(const StageEvent& e) { return e.args[XIndex(e)]; }
  static int XIndex(const StageEvent& e) {
    const std::string w = e.what;
    if (w == "EN_ZA_n") return 2;
    if (w == "EN_ZB_n") return 4;
    if (w == "EN_ZC_n") return 3;
    if (w == "EN_TA_n1") return 2;
    return 1;
  }
  static std::string Args(const StageEvent& e) {
    std::string s = e.what;
    for (int i = 0; i < e.argc; ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %.10g", e.args[i]);
      s += buf;
    }
    return s;
  }

  bool defeat_bosses_ = true;
  StageSink old_sink_ = nullptr;
};
