#include "small_enemies.h"

#include <cmath>
#include <initializer_list>

#include "creators.h"
#include "enemy_bullets.h"
#include "family_util.h"
#include "game_state.h"
#include "game_trace.h"
#include "gmath.h"

namespace {

// The values every kind shares. False (with the tag, and the record removed)
// for a variant outside 1..max_variant.
bool Common(ObjRecord* r, int kind, int variant, int max_variant, const char* tag, double x, double y) {
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = kind;
  r->slot = G().last_found;
  r->x = x;
  r->y = y;
  if (variant < 1 || variant > max_variant) {
    set_quit_tag(tag);
    kill_obj(r);
    return false;
  }
  r->colour = variant;
  r->radius_vs_shot = 24.0;
  r->shootable = 1;
  r->layer = -1;
  set_obj_look(r, 1, 0, 0, 255.0);
  return true;
}

int SmallSprite(int variant) { return 65 + 4 * variant; }

bool IsLarge(const ObjRecord* r) { return r->kind >= EN_TA; }

// A kill request becomes the death: explosion, burst, a point and the fade.
void Death(ObjRecord* r) {
  if (r->kill != 1) return;
  GameState& g = G();
  r->kill = 0;
  r->shootable = 0;
  r->blend_value = 128.0;
  r->blend_mode = 3;
  r->state.value = 99;
  const int e = vacant_fc();
  FC_EXP_n(&g.fc[e], 3, 3, r->x, r->y);
  const int b = vacant_fc();
  FC_HAJ_n(&g.fc[b], 1, IsLarge(r) ? 2 : 1, r->x, r->y);
  g.stage.score += 1;
  request_se_slot(23);
}

void Fade(ObjRecord* r) {
  r->blend_value -= 3.0;
  if (r->blend_value < 0.0) kill_obj(r);
}

void NextState(ObjRecord* r, int value) {
  r->state.value = value;
  r->state.timer = 0;
}

// The frame of every kind; the state step tells whether it found the enemy off
// the field. A removed enemy fires no more.
template <bool (*StateStep)(ObjRecord*)>
void EnemyFrame(ObjRecord* r) {
  Death(r);
  bool off = false;
  if (r->state.value == 99)
    Fade(r);
  else
    off = StateStep(r);
  if (r->alive && r->state.value != 99) EN_COM_ETamd(r);
  if (off) kill_obj(r);
}

bool ZaStep(ObjRecord* r) {
  if (r->state.value != 0) return false;
  r->phase_x += r->phase_speed_x;
  r->phase_y += r->phase_speed_y;
  r->wobble_x = r->amp_x * std::cos(r->phase_x * kPi / 180.0);
  r->wobble_y = r->amp_y * std::sin(r->phase_y * kPi / 180.0);
  r->swing_phase += r->swing_speed;
  r->move_x = r->swing_amp * std::cos(r->swing_phase * kPi / 180.0);
  r->move_y += r->drift_y;
  if (r->state.timer > 30 && r->y > 500.0) kill_obj(r);
  r->state.timer += 1;
  return false;
}

bool ZbStep(ObjRecord* r) {
  switch (r->state.value) {
    case 0:
      heading_step(r);
      r->state.timer += 1;
      if (r->state.timer >= r->phase_len1) NextState(r, 1);
      return false;
    case 1: {
      r->heading += r->turn_rate;
      heading_step(r);
      const bool off = is_off_field(r, -32.0);
      r->state.timer += 1;
      if (r->state.timer >= r->phase_len2) NextState(r, 2);
      return off;
    }
    case 2:
      heading_step(r);
      r->state.timer += 1;
      return is_off_field(r, -32.0);
    default:
      return false;
  }
}

bool BrakeStep(ObjRecord* r) {
  switch (r->state.value) {
    case 0:
      heading_step(r);
      r->state.timer += 1;
      if (r->state.timer >= r->phase_len1) NextState(r, 1);
      return false;
    case 1:
      r->speed += r->accel;
      if (r->speed < 0.0) r->speed = 0.0;
      heading_step(r);
      r->state.timer += 1;
      if (r->state.timer >= r->phase_len2) NextState(r, 2);
      return false;
    case 2:
      r->speed = 0.0;
      r->accel = 0.03;
      r->heading = 270.0;
      NextState(r, 3);
      return false;
    case 3:
      r->speed += r->accel;
      if (r->speed > 2.0) r->speed = 2.0;
      heading_step(r);
      r->state.timer += 1;
      return is_off_field(r, -32.0);
    default:
      return false;
  }
}

void Flight(ObjRecord* r, double heading, double speed, double accel) {
  r->heading = heading;
  r->speed = speed;
  r->accel = accel;
}

void Large(ObjRecord* r, int kind, int variant, int max_variant, int sprite, int attack_kind, double hp, int len2,
           double x, double y, double heading, double speed, double accel) {
  if (!Common(r, kind, variant, max_variant, "EN_TA_n1", x, y)) return;
  r->hp = hp;
  r->attack_kind = attack_kind;
  r->size_class = 1;
  r->sprite = sprite;
  r->phase_len1 = 50;
  r->phase_len2 = len2;
  Flight(r, heading, speed, accel);
}

}  // namespace

void EN_ZA_n(ObjRecord* r, int variant, int fire, double x, double y, double swing_phase, double swing_speed,
             double swing_amp) {
  if (!Common(r, EN_ZA, variant, 4, "EN_ZA_n", x, y)) return;
  r->hp = 10.0;
  r->attack_kind = fire == 0 ? 1 : 2;
  r->size_class = 1;
  r->param = fire;
  r->sprite = SmallSprite(variant);
  r->base_x = x;
  r->base_y = y;
  r->phase_speed_x = 1.9;
  r->phase_speed_y = 3.1;
  r->amp_x = 5.0;
  r->amp_y = 5.0;
  r->drift_y = 0.77;
  r->swing_phase = swing_phase;
  r->swing_speed = swing_speed;
  r->swing_amp = swing_amp;
  trace_create("EN_ZA %d %d %d %g %g", r->slot, variant, fire, x, y);
}

void EN_ZB_n(ObjRecord* r, int variant, int fire, int straight_frames, int turning_frames, double x, double y,
             double heading, double speed, double turn_rate) {
  if (!Common(r, EN_ZB, variant, 4, "EN_ZB_n", x, y)) return;
  r->hp = 15.0;
  r->attack_kind = 2;
  r->size_class = fire + 1;
  r->param = fire;
  r->sprite = SmallSprite(variant);
  r->phase_len1 = straight_frames;
  r->phase_len2 = turning_frames;
  r->heading = heading;
  r->speed = speed;
  r->turn_rate = turn_rate;
  trace_create("EN_ZB %d %d %d %g %g", r->slot, variant, fire, x, y);
}

void EN_ZC_n(ObjRecord* r, int variant, int fire, int straight_frames, double x, double y, double heading,
             double speed, double accel) {
  if (!Common(r, EN_ZC, variant, 4, "EN_ZC_n", x, y)) return;
  r->hp = 30.0;
  r->attack_kind = 3;
  r->size_class = fire + 1;
  r->param = fire;
  r->sprite = SmallSprite(variant);
  r->phase_len1 = straight_frames;
  r->phase_len2 = 200;
  Flight(r, heading, speed, accel);
  trace_create("EN_ZC %d %d %d %g %g", r->slot, variant, fire, x, y);
}

void EN_TA_n1(ObjRecord* r, int variant, int hover_frames, double x, double y, double heading, double speed,
              double accel) {
  Large(r, EN_TA, variant, 4, 107, 11, 300.0, hover_frames, x, y, heading, speed, accel);
  if (r->alive) trace_create("EN_TA %d %d %g %g", r->slot, variant, x, y);
}

void EN_TC_n(ObjRecord* r, int variant, double x, double y, double heading, double speed, double accel) {
  Large(r, EN_TC, variant, 3, 103, 13, 200.0, 520, x, y, heading, speed, accel);
  if (r->alive) trace_create("EN_TC %d %d %g %g", r->slot, variant, x, y);
}

void EN_TD_n(ObjRecord* r, int variant, double x, double y, double heading, double speed, double accel) {
  Large(r, EN_TD, variant, 3, 105, 13, 200.0, 520, x, y, heading, speed, accel);
  if (r->alive) trace_create("EN_TD %d %d %g %g", r->slot, variant, x, y);
}

void EN_ZA_m(ObjRecord* r) {
  EnemyFrame<ZaStep>(r);
  if (!r->alive) return;
  r->x = r->base_x + r->wobble_x + r->move_x;
  r->y = r->base_y + r->wobble_y + r->move_y;
}

void EN_ZB_m(ObjRecord* r) { EnemyFrame<ZbStep>(r); }
void EN_ZC_m(ObjRecord* r) { EnemyFrame<BrakeStep>(r); }
void EN_TA_m(ObjRecord* r) { EnemyFrame<BrakeStep>(r); }

void register_enemy_kinds(ObjFn* update, ObjFn*) {
  update[EN_ZA] = EN_ZA_m;
  update[EN_ZB] = EN_ZB_m;
  update[EN_ZC] = EN_ZC_m;
  for (int k : {EN_TA, EN_TB, EN_TC, EN_TD}) update[k] = EN_TA_m;
}
