// A game world for the pass tests: the state reset, every pool vacant, the
// trace on, and one frame step of both passes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_state.h"
#include "game_trace.h"
#include "objects.h"
#include "objects_hooks.h"

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_game();
    reset_pools();
    trace_enable(true);
  }
  void TearDown() override {
    for (auto& [kind, fn] : replaced_) ReplaceKindUpdate(kind, fn);
    ReplacePlayerUpdate(nullptr);
    trace_enable(false);
    trace_clear();
  }
  // One frame of the object passes.
  static void Step() {
    update_all();
    draw_objects();
  }
  // Takes a record with the finder and makes it a live, drawn record of the kind.
  static ObjRecord* Create(ObjRecord* pool, int (*finder)(), int kind, int sprite = 1) {
    const int i = finder();
    ObjRecord* r = &pool[i];
    clear_obj(r);
    r->vacant = 0;
    r->alive = 1;
    r->kind = kind;
    r->slot = G().last_found;
    set_obj_look(r, 1, sprite, 1, 255.0);
    return r;
  }
  // The player stays at (x, y), alive and hit by shots at radius 1: its update
  // is off.
  static void FixPlayer(double x, double y) {
    ReplacePlayerUpdate(nullptr);
    ObjRecord& p = G().player;
    p.alive = 1;
    p.x = x;
    p.y = y;
    p.radius_vs_shot = 1.0;
  }
  void OnUpdate(int kind, ObjFn fn) { replaced_.push_back({kind, ReplaceKindUpdate(kind, fn)}); }
  // The trace lines of one call.
  static std::vector<std::string> Lines(const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines())
      if (l.rfind(call + " ", 0) == 0) out.push_back(l);
    return out;
  }
  std::vector<std::pair<int, ObjFn>> replaced_;
};
