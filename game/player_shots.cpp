#include <cmath>
#include <initializer_list>

#include "creators.h"
#include "draw_port.h"
#include "family_util.h"
#include "game_state.h"
#include "game_trace.h"
#include "gmath.h"
#include "player.h"

void MT_SHOT_n(ObjRecord* r, double x, double y, double heading) {
  GameState& g = G();
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = MT_SHOT;
  r->slot = g.last_found;
  r->x = x;
  r->y = y;
  const double rad = heading * kPi / 180.0;
  r->vel_x = 15.0 * std::cos(rad);
  r->vel_y = 15.0 * std::sin(rad);
  r->radius_vs_player = 12.0;
  r->visible = 1;
  r->generic_draw = 1;
  r->transparent = 1;
  r->layer = -1;
  r->sprite = 133;
  r->blend_mode = 2;
  r->blend_value = 128.0;
  r->scale = 1.2;
  r->angle = heading;
  trace_create("MT_SHOT %d %g %g %g", r->slot, x, y, heading);
}

void MT_SHOT_m(ObjRecord* r) {
  GameState& g = G();
  for (int i = 0; i < kEnCount; ++i) {
    ObjRecord* e = &g.en[i];
    if (!e->alive || !e->shootable || !(e->hp > 0.0)) continue;
    if (!hit_circle(r->x, r->y, r->radius_vs_player, e->x, e->y, e->radius_vs_shot)) continue;
    e->hp -= 6.0;
    if (e->hp <= 0.0) e->kill = 1;
    const int f = vacant_fc();
    FC_EXP_n(&g.fc[f], 1, 3, r->x, r->y);
    request_se_slot(26);
    kill_obj(r);
    return;
  }
  r->x += r->vel_x;
  r->y += r->vel_y;
  if (r->x < -32.0 || r->x > 452.0 || r->y < -32.0 || r->y > 512.0) kill_obj(r);
}

void MT_DEL_ET_n(ObjRecord* r, int variant, double x, double y) {
  GameState& g = G();
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = MT_DEL_ET;
  r->slot = g.last_found;
  r->x = x;
  r->y = y;
  r->layer = -1;
  r->fparam[0] = 50.0;
  r->fparam[1] = 20.0;
  if (variant < 2 || variant > 4) {
    set_quit_tag("MT_DEL_ET_n");
    kill_obj(r);
    return;
  }
  set_obj_look(r, 0, 469 + variant, 1, 96.0);
  r->scale_base = 1.0;
  r->scale_add = 0.0;
  r->scale_step = 0.17;
  r->spin_rate = 2.0;
  r->blend_step = -2.0;
  trace_create("MT_DEL_ET %d %d %g %g", r->slot, variant, x, y);
}

void MT_DEL_ET_m(ObjRecord* r) {
  GameState& g = G();
  switch (r->state.value) {
    case 0:
      r->scale_add += r->scale_step;
      r->scale = r->scale_base + r->scale_add;
      r->spin += r->spin_rate;
      r->state.timer += 1;
      if (r->state.timer == 20) {
        r->state.value = 1;
        r->state.timer = 0;
      }
      break;
    case 1:
      r->scale_add += r->scale_step / 3.0;
      r->scale = r->scale_base + r->scale_add;
      r->spin += r->spin_rate;
      r->blend_value += r->blend_step;
      if (r->blend_value <= 0.0) {
        r->blend_value = 0.0;
        r->state.value = 99;
        r->state.timer = 0;
      } else {
        r->state.timer += 1;
      }
      break;
    case 99:
      kill_obj(r);
      break;
    default:
      break;
  }
  r->fparam[0] += r->fparam[1];
  r->radius_vs_player = r->fparam[0];
  if (r->state.timer % 10 != 1) return;
  for (int i = 0; i < kEtCount; ++i) {
    ObjRecord* b = &g.et[i];
    if (b->alive && b->shootable && hit_circle(b->x, b->y, b->radius_vs_shot, r->x, r->y, r->radius_vs_player))
      b->kill = 1;
  }
}

void MT_DEL_ET_draw(ObjRecord* r) {
  const int graph = r->sprite >= 0 && r->sprite < kSpriteCount ? G().sprites[r->sprite].graph : -1;
  const int x = round_half_away(r->x);
  const int y = round_half_away(r->y);
  // The angles go to the draw as radians although they hold degrees; the port
  // takes degrees, so each is handed over as the degrees of that radian value.
  const double a1 = (r->angle + r->spin) * 180.0 / kPi;
  const double a2 = (r->angle - r->spin) * 180.0 / kPi;
  const int value = static_cast<int>(r->blend_value);
  port_set_blend(1, value);
  port_blit_rotated(r->sprite, x, y, r->scale, a1, graph, 1);
  port_blit_rotated(r->sprite, x, y, r->scale, a2, graph, 1);
  port_set_blend(2, value);
  port_blit_rotated(r->sprite, x, y, r->scale / 0.7, a1, graph, 1);
  port_blit_rotated(r->sprite, x, y, r->scale / 0.7, a2, graph, 1);
}

namespace {
// Weapons that nothing creates.
void UnusedWeapon(ObjRecord*) {}
}  // namespace

void register_player_kinds(ObjFn* update, ObjFn* draw) {
  update[MT_SHOT] = MT_SHOT_m;
  update[MT_DEL_ET] = MT_DEL_ET_m;
  draw[MT_DEL_ET] = MT_DEL_ET_draw;
  for (int k : {MT_W38, MT_W40, MT_W41, MT_W47}) update[k] = UnusedWeapon;
  for (int k : {MT_W38, MT_W40, MT_W41}) draw[k] = UnusedWeapon;
}
