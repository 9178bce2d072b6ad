#include "select_object.h"

#include "draw_port.h"
#include "family_util.h"
#include "gmath.h"

void SP_SEL_m(ObjRecord* r) {
  GameState& g = G();
  const InputState& in = g.input;
  if (in.pressed_dirs & DIR_UP) {
    r->cursor -= 1;
    if (r->cursor == 0) r->cursor = 3;
  }
  if (in.pressed_dirs & DIR_DOWN) {
    r->cursor += 1;
    if (r->cursor == 4) r->cursor = 1;
  }
  switch (r->param) {
    case 1:
      if (in.pressed & BTN_ATTACK) {
        StageState& s = g.stage;
        if (r->cursor == 1 || r->cursor == 3) {
          s.scene() = 0;
          s.sub_scene() = 0;
          s.state_frames() = s.scene_frames() = s.subscene_frames() = 0;
        }
        if (r->cursor == 3) s.set_game_state(GameStateId::Boot);
      }
      break;
    case 2:
    case 3:
      break;
    default:
      set_quit_tag("SP_SEL_m");
      break;
  }
}

void SP_SEL_draw(ObjRecord* r) {
  port_set_blend(r->blend_mode, static_cast<int>(r->blend_value));
  port_blit(r->sprite, round_half_away(r->x), round_half_away(r->y), fam::graph_of(r->sprite), 1);
  if (r->cursor < 1 || r->cursor > 3) {
    set_quit_tag("SP_SEL_draw");
    return;
  }
  port_blit(531, 30, 100 + 30 * r->cursor, fam::graph_of(531), 1);
}

void register_select_object(KindTable* t) {
  t->update[SP_SEL] = SP_SEL_m;
  t->draw[SP_SEL] = SP_SEL_draw;
}
