// The select object: cursor wrap, menu 1's restart and boot items, menus that
// react to nothing, and the cursor draw with its quit tags.
#include "select_object.h"

#include <gtest/gtest.h>

#include "game/world_fixture.h"

namespace {

class Select : public WorldTest {
 protected:
  static ObjRecord* Menu(int param, int cursor) {
    ObjRecord* r = &G().sp[0];
    clear_obj(r);
    r->alive = 1;
    r->kind = SP_SEL;
    r->param = param;
    r->cursor = cursor;
    set_obj_look(r, 0, 133, 1, 200.0);
    return r;
  }
};

TEST_F(Select, CursorWrapsAndMenu1Acts) {
  GameState& g = G();
  struct Row {
    int param, cursor;
    uint8_t dirs, buttons;
    int want_cursor;
    bool restarted, booted;
  } rows[] = {
      {1, 1, DIR_UP, 0, 3, false, false},     {1, 3, DIR_DOWN, 0, 1, false, false},
      {1, 2, DIR_UP, 0, 1, false, false},     {2, 2, DIR_DOWN, BTN_ATTACK, 3, false, false},
      {1, 1, 0, BTN_ATTACK, 1, true, false},  {1, 2, 0, BTN_ATTACK, 2, false, false},
      {1, 3, 0, BTN_ATTACK, 3, true, true},   {1, 2, DIR_DOWN, BTN_ATTACK, 3, true, true},
      {3, 1, 0, BTN_ATTACK, 1, false, false},
  };
  for (const Row& row : rows) {
    StageState& s = g.stage;
    s.set_game_state(GameStateId::Stage);
    s.scene() = 5;
    s.sub_scene() = 2;
    s.state_frames() = s.scene_frames() = s.subscene_frames() = 7;
    ObjRecord* r = Menu(row.param, row.cursor);
    g.input.pressed_dirs = row.dirs;
    g.input.pressed = row.buttons;
    update_all();
    EXPECT_EQ(r->cursor, row.want_cursor) << row.param << " " << row.cursor;
    EXPECT_EQ(s.scene(), row.restarted ? 0 : 5) << row.param << " " << row.cursor;
    EXPECT_EQ(s.scene_frames(), row.restarted ? 0 : 7);
    EXPECT_EQ(s.game_state(), row.booted ? GameStateId::Boot : GameStateId::Stage);
    EXPECT_EQ(g.quit_flag, 0);
  }
  Menu(4, 1);
  update_all();
  EXPECT_STREQ(g.exit_tag, "SP_SEL_m");
}

TEST_F(Select, DrawsThePictureAndTheCursor) {
  for (int cursor = 1; cursor <= 3; ++cursor) {
    trace_clear();
    Menu(2, cursor);
    draw_objects();
    const auto blits = Lines("BlitGraph");
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0], "BlitGraph sprite=133 x=0 y=0 blend=1/200 graph=0 trans=1");
    EXPECT_EQ(blits[1],
              "BlitGraph sprite=531 x=30 y=" + std::to_string(100 + 30 * cursor) + " blend=1/200 graph=0 trans=1");
  }
  Menu(2, 4);
  draw_objects();
  EXPECT_STREQ(G().exit_tag, "SP_SEL_draw");
}

}  // namespace
