#include "enemy_bullets.h"

#include <cmath>

#include "creators.h"
#include "family_util.h"
#include "game_state.h"
#include "game_trace.h"
#include "gmath.h"

namespace {

// Sprite base and radii by size class 1 to 4.
struct ClassLook {
  int sprite_base;
  double vs_player;
  double vs_shot;
};
constexpr ClassLook kClassLook[4] = {{184, 3, 10}, {188, 5, 10}, {248, 10, 20}, {252, 12, 20}};

void Common(ObjRecord* r, int kind, double x, double y) {
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = kind;
  r->slot = G().last_found;
  r->x = x;
  r->y = y;
  r->layer = -1;
}

// A rejected argument ends the game; the record goes too, so that no update
// reads by the bad value.
bool Reject(ObjRecord* r, const char* tag) {
  set_quit_tag(tag);
  kill_obj(r);
  return false;
}

bool ET_COM_GEN2(ObjRecord* r, int colour) {
  if (colour < 1 || colour > 8) return Reject(r, "ET_COM_GEN2");
  r->colour = colour;
  r->size_class = 2;
  r->radius_vs_player = 8.0;
  r->radius_vs_shot = 10.0;
  r->hits_player = 1;
  r->shootable = 1;
  set_obj_look(r, 1, 188 + 8 * (colour - 1), 0, 255.0);
  return true;
}

bool ET_NX_common_n(ObjRecord* r, int size_class, int colour) {
  static const char* const kColourTags[4] = {"ET_NX_common_n1", "ET_NX_common_n2", "ET_NX_common_n3",
                                             "ET_NX_common_n4"};
  if (size_class < 1 || size_class > 4) return Reject(r, "ET_NX_common_n");
  if (colour < 1 || colour > 8) return Reject(r, kColourTags[size_class - 1]);
  const ClassLook& l = kClassLook[size_class - 1];
  r->colour = colour;
  r->size_class = size_class;
  r->radius_vs_player = l.vs_player;
  r->radius_vs_shot = l.vs_shot;
  r->hits_player = 1;
  r->shootable = 1;
  set_obj_look(r, 1, l.sprite_base + 8 * (colour - 1), 0, 255.0);
  return true;
}

void SpawnLook(ObjRecord* r) {
  r->scale = 2.0;
  r->scale_step = -0.07;
  r->blend_value = 128.0;
  r->blend_step = 9.0;
}

void SetVelocity(ObjRecord* r, double heading, double speed) {
  const double rad = heading * kPi / 180.0;
  r->bullet_vel_x = speed * std::cos(rad);
  r->bullet_vel_y = speed * std::sin(rad);
}

// The spawn ease of scale and alpha.
void Ease(ObjRecord* r) {
  r->scale += r->scale_step;
  if (r->scale < 1.0) r->scale = 1.0;
  r->blend_value += r->blend_step;
  if (r->blend_value > 255.0) r->blend_value = 255.0;
}

void EndEase(ObjRecord* r) {
  r->scale = 1.0;
  r->blend_value = 255.0;
}

bool OffField(const ObjRecord* r) { return is_off_field(r, -32.0); }

// The frame every kind shares around its own state step, which tells whether
// it found the bullet off the field.
template <bool (*StateStep)(ObjRecord*)>
void BulletFrame(ObjRecord* r) {
  if (r->kill == 1) {
    r->kill = 0;
    r->blend_value = 128.0;
    r->hits_player = 0;
    r->shootable = 0;
    r->blend_mode = 3;
    r->state.value = 99;
  }
  bool off = false;
  switch (r->state.value) {
    case 99:
      r->blend_mode = 3;
      r->blend_value = 120.0;
      r->state.value = 100;
      r->state.timer = 0;
      break;
    case 100:
      r->blend_value -= 3.0;
      if (r->blend_value < 2.0) {
        kill_obj(r);
        return;
      }
      break;
    default:
      off = StateStep(r);
      break;
  }
  ET_NX_common_hm(r);
  if (off) kill_obj(r);
}

bool GenStep(ObjRecord* r) {
  bool off = false;
  if (r->state.value == 0) {
    r->x += r->bullet_vel_x;
    r->y += r->bullet_vel_y;
    off = OffField(r);
  }
  if (r->step.value == 0) {
    r->blend_value += 10.0;
    if (r->blend_value > 255.0) r->blend_value = 255.0;
    r->scale -= 0.2;
    r->step.timer += 1;
    if (r->scale <= 1.0) {
      r->scale = 1.0;
      r->step.value = 1;
      r->blend_value = 255.0;
    }
  }
  return off;
}

bool StrStep(ObjRecord* r) {
  if (r->state.value == 0) {
    r->x += r->bullet_vel_x * r->fparam[0];
    r->y += r->bullet_vel_y * r->fparam[0];
    Ease(r);
    r->fparam[0] += r->fparam[1];
    if (r->fparam[0] < 1.0) r->fparam[0] = 1.0;
    r->state.timer += 1;
    if (r->state.timer == 15) {
      r->state.value = 1;
      r->state.timer = 0;
    }
    return false;
  }
  if (r->state.value == 1) {
    r->x += r->bullet_vel_x;
    r->y += r->bullet_vel_y;
    return OffField(r);
  }
  return false;
}

// After the first phase: speed up by the second rate to its limit, then fly on.
bool SecondPhase(ObjRecord* r) {
  if (r->state.value == 1) {
    r->speed += r->speed_rate2;
    if (r->speed >= r->speed_limit2) {
      r->speed = r->speed_limit2;
      r->state.value = 2;
    }
    heading_step(r);
    return OffField(r);
  }
  if (r->state.value == 2) {
    heading_step(r);
    return OffField(r);
  }
  return false;
}

bool AccStep(ObjRecord* r) {
  if (r->state.value != 0) return SecondPhase(r);
  r->speed += r->speed_rate1;
  bool end = false;
  if (r->speed <= r->speed_limit1) {
    r->speed = r->speed_limit1;
    end = true;
  }
  heading_step(r);
  Ease(r);
  r->state.timer += 1;
  if (end) {
    r->state.value = 1;
    r->state.timer = 0;
    EndEase(r);
  }
  return OffField(r);
}

bool RdrStep(ObjRecord* r) {
  if (r->state.value != 0) return SecondPhase(r);
  r->speed += r->speed_rate1;
  heading_step(r);
  Ease(r);
  const bool off = OffField(r);
  r->state.timer += 1;
  if (r->state.timer >= r->phase_len1) {
    r->state.value = 1;
    r->state.timer = 0;
    EndEase(r);
    r->speed = 0.0;
    r->heading = r->move_heading;
    request_se_slot(17);
  }
  return off;
}

bool CrvStep(ObjRecord* r) {
  if (r->state.value == 0) {
    r->heading += r->curve_rate;
    if (r->speed_rate1 >= 0.0)
      add_clamp_max(&r->speed, r->speed_rate1, r->speed_limit1);
    else
      add_clamp_min(&r->speed, r->speed_rate1, r->speed_limit1);
    heading_step(r);
    Ease(r);
    r->state.timer += 1;
    if (r->state.timer >= r->phase_len1) {
      r->state.value = 1;
      r->state.timer = 0;
    }
    return false;
  }
  if (r->state.value == 1) {
    heading_step(r);
    return OffField(r);
  }
  return false;
}

}  // namespace

void ET_GEN_n(ObjRecord* r, int colour, double x, double y, double heading, double speed) {
  Common(r, ET_GEN, x, y);
  if (!ET_COM_GEN2(r, colour)) return;
  SetVelocity(r, heading, speed);
  r->scale = 3.0;
  r->blend_value = 64.0;
  trace_create("ET_GEN %d %d %g %g %g %g", r->slot, colour, x, y, heading, speed);
}

void ET_STR_n(ObjRecord* r, int size_class, int colour, double x, double y, double heading, double speed) {
  Common(r, ET_STR, x, y);
  if (!ET_NX_common_n(r, size_class, colour)) return;
  SetVelocity(r, heading, speed);
  r->fparam[0] = 2.0;
  r->fparam[1] = -0.05;
  SpawnLook(r);
  trace_create("ET_STR %d %d %d %g %g %g %g", r->slot, size_class, colour, x, y, heading, speed);
}

void ET_ACC_n(ObjRecord* r, int size_class, int colour, double x, double y, double heading, double speed,
              double rate1, double limit1, double rate2, double limit2) {
  Common(r, ET_ACC, x, y);
  if (!ET_NX_common_n(r, size_class, colour)) return;
  r->heading = heading;
  r->speed = speed;
  r->speed_rate1 = rate1;
  r->speed_limit1 = limit1;
  r->speed_rate2 = rate2;
  r->speed_limit2 = limit2;
  SpawnLook(r);
  trace_create("ET_ACC %d %d %d %g %g %g %g", r->slot, size_class, colour, x, y, heading, speed);
}

void ET_RDR_n(ObjRecord* r, int size_class, int first_frames, int colour, double x, double y, double heading,
              double speed, double rate1, double new_heading, double rate2, double limit2) {
  Common(r, ET_RDR, x, y);
  if (!ET_NX_common_n(r, size_class, colour)) return;
  r->heading = heading;
  r->speed = speed;
  r->phase_len1 = first_frames;
  r->speed_rate1 = rate1;
  r->move_heading = new_heading;
  r->speed_rate2 = rate2;
  r->speed_limit2 = limit2;
  r->fparam[0] = 2.0;
  r->fparam[1] = -0.05;
  SpawnLook(r);
  trace_create("ET_RDR %d %d %d %g %g %g %g", r->slot, size_class, colour, x, y, heading, speed);
}

void ET_CRV_n(ObjRecord* r, int first_frames, int colour, double x, double y, double heading, double speed,
              double speed_rate, double turn, double speed_limit) {
  Common(r, ET_CRV, x, y);
  if (!ET_NX_common_n(r, 2, colour)) return;
  r->heading = heading;
  r->speed = speed;
  r->phase_len1 = first_frames;
  r->speed_rate1 = speed_rate;
  r->curve_rate = turn;
  r->speed_limit1 = speed_limit;
  SpawnLook(r);
  trace_create("ET_CRV %d %d %g %g %g %g", r->slot, colour, x, y, heading, speed);
}

void ET_GEN_m(ObjRecord* r) { BulletFrame<GenStep>(r); }
void ET_STR_m(ObjRecord* r) { BulletFrame<StrStep>(r); }
void ET_ACC_m(ObjRecord* r) { BulletFrame<AccStep>(r); }
void ET_RDR_m(ObjRecord* r) { BulletFrame<RdrStep>(r); }
void ET_CRV_m(ObjRecord* r) { BulletFrame<CrvStep>(r); }

void ET_NX_common_hm(ObjRecord* r) {
  GameState& g = G();
  const ObjRecord& p = g.player;
  if (g.stage.talk.event_mode == 1 || p.no_hit == 1 || r->hits_player == 0) return;
  if (!hit_circle(p.x, p.y, p.radius_vs_shot, r->x, r->y, r->radius_vs_player)) return;
  if (r->size_class < 1 || r->size_class > 3) {
    set_quit_tag("ET_NX_common_hm");
    return;
  }
  add_clamp_min(&g.pg.life_gauge, -30.0, 0.0);
  g.pg.no_hit_timer = 40;
  r->kill = 1;
  const int e = vacant_fc();
  FC_EXP_n(&g.fc[e], 2, 2, r->x, r->y);
  const int b1 = vacant_fc();
  FC_HAJ_n(&g.fc[b1], 1, r->size_class == 3 ? 2 : 1, r->x, r->y);
  const int b4 = vacant_fc();
  FC_HAJ_n(&g.fc[b4], 4, 1, r->x, r->y);
  request_se_slot(9);
}

void register_bullet_kinds(ObjFn* update, ObjFn*) {
  update[ET_GEN] = ET_GEN_m;
  update[ET_STR] = ET_STR_m;
  update[ET_ACC] = ET_ACC_m;
  update[ET_RDR] = ET_RDR_m;
  update[ET_CRV] = ET_CRV_m;
}
