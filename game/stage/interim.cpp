// Interim bosses until the boss scripts come: a boss is a still, shootable
// record with one bar that the stage counts as present; the scripts only clear
// the bar-break flag.
#include "game_state.h"
#include "objects.h"
#include "stage/boss.h"

namespace {

void InterimBoss(ObjRecord* r, int kind, double shot_radius) {
  GameState& g = G();
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = kind;
  r->slot = g.last_found;
  r->shootable = 1;
  r->radius_vs_shot = shot_radius;
  r->x = r->base_x = 187.0;
  r->y = r->base_y = -46.0;
  set_obj_look(r, 1, 0, 0, 255.0);
  BossState& b = g.stage.boss;
  b.present = 1;
  b.last_bar = 1;
  b.current_bar = 1;
  b.bar_hp[1] = 100.0;
  b.bar_fill = 0.0;
  b.bar_timer = 200;
  r->hp = b.bar_hp[1];
}

void InterimScript(ObjRecord* r) { r->bar_break = 0; }

}  // namespace

void EN_BSB_n(ObjRecord* r) { InterimBoss(r, EN_BSB, 24.0); }
void EN_BSD_n(ObjRecord* r) { InterimBoss(r, EN_BSD, 40.0); }

void EN_BSB_m(ObjRecord* r) { InterimScript(r); }
void EN_BSB2_m(ObjRecord* r) { InterimScript(r); }
void EN_BSD_m(ObjRecord* r) { InterimScript(r); }
