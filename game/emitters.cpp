#include "emitters.h"

#include <cmath>

#include "creators.h"
#include "family_util.h"
#include "gmath.h"

namespace {

void Create(ObjRecord* r, int kind, int owner, double x, double y, double heading, double speed, double drift) {
  clear_obj(r);
  fam::claim(r, kind);
  r->param = 0;
  r->owner = owner;
  r->x = x;
  r->y = y;
  r->layer = -1;
  const double rad = heading * kPi / 180.0;
  r->vel_x = speed * std::cos(rad);
  r->vel_y = speed * std::sin(rad);
  r->drift_x = drift * std::cos(rad);
  r->drift_y = drift * std::sin(rad);
  r->phase_len2 = 300;
}

// The owner broke an HP bar this frame. An owner outside the pool never does.
bool OwnerBarBreak(const ObjRecord* r) {
  if (r->owner < 0 || r->owner >= kEnCount) return false;
  return G().en[r->owner].bar_break == 1;
}

// The emitter's bullets: the class after its own, in its colour.
void Fire(const ObjRecord* r, double heading, double speed) {
  GameState& g = G();
  ObjRecord* b = &g.et[vacant_et()];
  ET_STR_n(b, r->size_class + 1, r->colour, r->x, r->y, heading, speed);
}

void FireRing(ObjRecord* r) {
  GameState& g = G();
  double& aim = g.pg.work_value;
  aim = angle_to(r->x, r->y, g.player.x, g.player.y);
  const double step = 360.0 / 35.0;
  for (int i = 0; i < 35; ++i) Fire(r, aim + i * step, 3.0);
  fam::request_sound(19);
}

void FireSweep(ObjRecord* r) {
  double& aim = G().pg.work_value;
  aim = angle_to(r->x, r->y, r->script_table.f[0], r->script_table.f[1]);
  Fire(r, aim, 2.0);
  fam::request_sound(19);
}

void Update(ObjRecord* r, bool sweep) {
  if (OwnerBarBreak(r) || r->kill == 1) r->state.value = 2;
  switch (r->state.value) {
    case 0: {
      const bool grown = add_clamp_min(&r->scale, r->scale_step, 1.0);
      const bool lit = add_clamp_max(&r->blend_value, r->blend_step, 255.0);
      r->x += r->vel_x;
      r->y += r->vel_y;
      r->state.timer += 1;
      if (grown && lit) {
        r->state = {1, 0};
        if (sweep) {
          r->script_table.f[0] = 30.0;
          r->script_table.f[1] = 470.0;
        }
      }
      break;
    }
    case 1: {
      r->x += r->drift_x;
      r->y += r->drift_y;
      if (sweep) {
        if (r->state.timer % 20 == 5) FireSweep(r);
        r->script_table.f[0] += 3.0;
      } else if (r->state.timer % 20 == 10) {
        FireRing(r);
      }
      const bool off = is_off_field(r, -64.0);
      r->state.timer += 1;
      if (r->state.timer >= r->phase_len2) r->state = {2, 0};
      if (off) kill_obj(r);
      break;
    }
    case 2:
      r->blend_value -= 10.0;
      if (r->blend_value <= 0.0) {
        r->blend_value = 0.0;
        kill_obj(r);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void EG_COM_look(ObjRecord* r) {
  r->colour = 1;
  r->size_class = 1;
  r->visible = 1;
  r->generic_draw = 1;
  r->transparent = 1;
  r->sprite = 446;
  r->scale = 3.0;
  r->scale_step = -1.0 / 30.0;
  r->blend_mode = 2;
  r->blend_value = 15.0;
  r->blend_step = 4.0;
  r->angle = r->spin = r->spin_rate = 0.0;
}

void EG_1A_n(ObjRecord* r, int owner, double x, double y, double heading, double speed, double drift) {
  Create(r, EG_1A, owner, x, y, heading, speed, drift);
  r->phase_len1 = 60;
  EG_COM_look(r);
}

void EG_1C_n(ObjRecord* r, int owner, int n, double x, double y, double heading, double speed, double drift) {
  Create(r, EG_1C, owner, x, y, heading, speed, drift);
  r->phase_len1 = n;
  clear_step_table(&r->script_table);
  EG_COM_look(r);
}

void EG_1A_m(ObjRecord* r) { Update(r, false); }
void EG_1C_m(ObjRecord* r) { Update(r, true); }

void register_emitters(KindTable* t) {
  t->update[EG_1A] = EG_1A_m;
  t->update[EG_1C] = EG_1C_m;
}
