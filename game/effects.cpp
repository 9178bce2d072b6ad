#include "effects.h"

#include <algorithm>
#include <cmath>

#include "creators.h"
#include "draw_port.h"
#include "family_util.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

void Common(ObjRecord* r, int kind) {
  clear_obj(r);
  fam::claim(r, kind);
  r->generic_draw = 0;
  r->transparent = 1;
  r->angle = 0.0;
  r->spin = 0.0;
}

void Blit(const ObjRecord* r, int sprite, double x, double y, double scale, double angle_deg) {
  port_blit_rotated(sprite, round_half_away(x), round_half_away(y), scale, angle_deg, fam::graph_of(sprite),
                    r->transparent);
}

// Explosion sub-kinds 1 to 4.
struct ExpKind {
  int puffs;
  double offset_range, offset_base;
  bool x_first;
  double scale_range, scale_base;
  double blend_range, blend_base;
  int frames_per_cell;
  int delay_max;
};
constexpr ExpKind kExpKinds[4] = {
    {4, 32.0, -16.0, false, 0.3, 0.3, 32.0, 32.0, 3, 5},
    {4, 48.0, -24.0, false, 0.6, 0.6, 32.0, 64.0, 4, 6},
    {6, 64.0, -32.0, false, 0.6, 1.0, 32.0, 192.0, 5, 7},
    {6, 96.0, -48.0, true, 0.8, 1.5, 32.0, 224.0, 6, 8},
};

// The six puff positions of an explosion, in draw order.
double* PuffX(ObjRecord* r, int i) {
  double* xs[6] = {&r->base_x, &r->wobble_x, &r->move_x, &r->puff4_x, &r->puff5_x, &r->puff6_x};
  return xs[i];
}
double* PuffY(ObjRecord* r, int i) {
  double* ys[6] = {&r->base_y, &r->wobble_y, &r->move_y, &r->puff4_y, &r->puff5_y, &r->puff6_y};
  return ys[i];
}

// Burst variants: the look values and the alpha, radius and scale schedule.
struct BurstKind {
  double core_scale;
  int pieces;
  double spin_rate;
  double blend_value;
  double a1, a2, a3;
  double radius;
  double r1, r2, r3;
  int t1, t2;
  double s1, s2;
};
constexpr BurstKind kBurstKinds[4] = {
    {1.5, 7, 2.0, 64.0, -0.1, -1.0, -3.0, 5.0, 1.5, 0.7, -0.1, 10, 30, 0.02, 0.01},
    {1.5, 9, 2.0, 96.0, -0.1, -0.5, -3.0, 5.0, 2.0, 1.0, 0.3, 10, 30, 0.05, 0.01},
    {1.5, 12, 2.0, 128.0, -0.1, -0.5, -1.0, 5.0, 3.5, 2.0, 0.5, 20, 20, 0.07, 0.03},
    {1.7, 20, 3.0, 160.0, -0.1, -0.2, -1.0, 10.0, 5.0, 3.0, 1.5, 20, 20, 0.09, 0.03},
};

void BurstValues(ObjRecord* r, const BurstKind& k, double a3) {
  r->core_scale = k.core_scale;
  r->cursor = k.pieces;
  r->spin_rate = k.spin_rate;
  r->blend_value = k.blend_value;
  r->iparam[0] = 15;
  r->iparam[1] = 30;
  r->iparam[3] = k.t1;
  r->iparam[4] = k.t2;
  r->iparam[6] = 30;
  r->fparam[0] = k.a1;
  r->fparam[1] = k.a2;
  r->fparam[2] = a3;
  r->fparam[3] = k.r1;
  r->fparam[4] = k.r2;
  r->fparam[5] = k.r3;
  r->fparam[6] = k.s1;
  r->fparam[7] = k.s2;
  r->burst_radius = k.radius;
  r->scale_step = r->blend_step = r->burst_rate = 0.0;
}

// The burst's common part: position, layer, and the look of the sprite given
// (none for a sprite below 0, a look the caller rejected).
void BurstStart(ObjRecord* r, int kind, int sprite, int variant, double x, double y) {
  Common(r, kind);
  r->param = 0;
  r->owner = 0;
  r->layer = 3;
  r->size_class = variant;
  r->x = x;
  r->y = y;
  if (sprite < 0) return;
  r->sprite = sprite;
  r->visible = 1;
  r->scale = 1.0;
  r->blend_mode = 2;
  r->blend_value = 192.0;
  r->spin_rate = 0.0;
}

void BurstUpdate(ObjRecord* r, bool ring) {
  const int t = r->state.timer;
  r->blend_step = t > r->iparam[1] ? r->fparam[2] : t > r->iparam[0] ? r->fparam[1] : r->fparam[0];
  r->burst_rate = t > r->iparam[4] ? r->fparam[5] : t > r->iparam[3] ? r->fparam[4] : r->fparam[3];
  r->scale_step = t > r->iparam[6] ? r->fparam[7] : r->fparam[6];
  r->burst_radius += r->burst_rate;
  r->spin += r->spin_rate;
  r->scale += r->scale_step;
  if (ring && r->scale > 3.5) r->scale = 3.5;
  r->blend_value += r->blend_step;
  if (r->blend_value <= 0.0) {
    r->blend_value = 0.0;
    kill_obj(r);
  }
  r->state.timer += 1;
}

void BurstPieces(const ObjRecord* r) {
  const int n = r->cursor;
  for (int i = 0; i < n; ++i) {
    const double a = i * 360.0 / n * kPi / 180.0;
    Blit(r, r->sprite, r->x + r->burst_radius * std::cos(a), r->y + r->burst_radius * std::sin(a), r->scale, 0.0);
  }
}

void BurstBlend(const ObjRecord* r) { port_set_blend(2, static_cast<int>(std::min(r->blend_value, 255.0))); }

// Moves a value toward its target by a step without passing it.
void Approach(double* v, double step, double target) {
  if (*v < target)
    *v = std::min(*v + step, target);
  else if (*v > target)
    *v = std::max(*v - step, target);
}

}  // namespace

void FC_AURA_n(ObjRecord* r) {
  Common(r, FC_AURA);
  const ObjRecord& p = G().player;
  r->param = 0;
  r->owner = 0;
  r->x = p.x;
  r->y = p.y;
  r->layer = 2;
  r->visible = 1;
  r->sprite = 482;
  r->scale = 1.0;
  r->blend_mode = 2;
  r->blend_value = 16.0;
  r->spin_rate = 1.3;
}

void FC_AURA_m(ObjRecord* r) {
  const ObjRecord& p = G().player;
  r->x = p.x;
  r->y = p.y;
  r->spin += r->spin_rate;
  if (p.slow) {
    r->blend_value += 3.0;
    if (r->blend_value >= 96.0) r->blend_value = 96.0;
  } else {
    r->blend_value -= 4.0;
    if (r->blend_value <= 32.0) r->blend_value = 32.0;
  }
}

void FC_AURA_draw(ObjRecord* r) {
  port_set_blend(2, static_cast<int>(r->blend_value));
  Blit(r, 482, r->x, r->y, 1.3, r->angle + r->spin);
  Blit(r, 482, r->x, r->y, 1.4, r->angle - r->spin);
  Blit(r, 483, r->x, r->y, 1.2, r->angle + r->spin);
  Blit(r, 483, r->x, r->y, 1.2, r->angle - r->spin);
}

void FC_EXP_n(ObjRecord* r, int sub_kind, int layer, double x, double y) {
  Common(r, FC_EXP);
  r->param = layer;
  r->layer = layer == 2 ? 2 : 3;
  r->size_class = sub_kind;
  r->sprite = 386;
  r->blend_mode = 0;
  r->scale = 1.0;
  r->visible = 0;
  r->x = x;
  r->y = y;
  if (sub_kind < 1 || sub_kind > 4) {
    fam::reject(r, "FC_EXP_n");
    return;
  }
  const ExpKind& k = kExpKinds[sub_kind - 1];
  for (int i = 0; i < k.puffs; ++i) {
    double off_x, off_y;
    if (k.x_first) {
      off_x = rand_range(k.offset_range, k.offset_base);
      off_y = rand_range(k.offset_range, k.offset_base);
    } else {
      off_y = rand_range(k.offset_range, k.offset_base);
      off_x = rand_range(k.offset_range, k.offset_base);
    }
    *PuffX(r, i) = x + off_x;
    *PuffY(r, i) = y + off_y;
  }
  const double scale = rand_range(k.scale_range, k.scale_base);
  const double blend = rand_range(k.blend_range, k.blend_base);
  const int delay = RandomUpTo(k.delay_max);
  r->scale = scale;
  r->blend_value = blend;
  r->iparam[0] = 0;
  r->iparam[1] = k.frames_per_cell;
  r->iparam[2] = delay;
  r->extra_puffs = k.puffs == 6 ? 1 : 0;
}

void FC_EXP_m(ObjRecord* r) {
  switch (r->state.value) {
    case 0:
      dec_floor0(&r->iparam[2]);
      r->state.timer += 1;
      if (r->iparam[2] == 0) {
        r->state = {1, 0};
        r->visible = 1;
      }
      break;
    case 1:
      dec_floor0(&r->iparam[1]);
      if (r->iparam[1] == 0) {
        // Sub-kinds were checked by the creator.
        r->iparam[1] = kExpKinds[std::clamp(r->size_class, 1, 4) - 1].frames_per_cell;
        if (inc_cap9(&r->iparam[0])) kill_obj(r);
      }
      break;
    default:
      break;
  }
}

void FC_EXP_draw(ObjRecord* r) {
  static constexpr int kBase[6] = {386, 396, 406, 416, 406, 416};
  port_set_blend(0, static_cast<int>(r->blend_value));
  const int puffs = r->extra_puffs ? 6 : 4;
  for (int i = 0; i < puffs; ++i) Blit(r, kBase[i] + r->iparam[0], *PuffX(r, i), *PuffY(r, i), r->scale, 0.0);
}

void FC_HAJ_n(ObjRecord* r, int look, int variant, double x, double y) {
  const int sprite = look == 1 ? 454 : look == 4 ? 457 : -1;
  BurstStart(r, FC_HAJ, sprite, variant, x, y);
  const bool bad_look = sprite < 0;
  if (bad_look) set_quit_tag("FC_HAJ_n1");
  if (variant >= 1 && variant <= 4) {
    BurstValues(r, kBurstKinds[variant - 1], kBurstKinds[variant - 1].a3);
  } else {
    set_quit_tag("FC_HAJ_n2");
  }
  if (bad_look || variant < 1 || variant > 4) kill_obj(r);
}

void FC_HAT_n(ObjRecord* r, int look, int variant, double x, double y) {
  const int sprite = look >= 1 && look <= 7 ? 445 + look : -1;
  BurstStart(r, FC_HAT, sprite, variant, x, y);
  const bool bad_look = sprite < 0;
  if (bad_look) set_quit_tag("FC_HAJ_n1");
  if (variant == 1 || variant == 2) {
    BurstValues(r, kBurstKinds[variant - 1], -1.5);
  } else {
    set_quit_tag("FC_HAT_n2");
  }
  if (bad_look || (variant != 1 && variant != 2)) kill_obj(r);
}

void FC_HAJ_m(ObjRecord* r) { BurstUpdate(r, false); }
void FC_HAT_m(ObjRecord* r) { BurstUpdate(r, true); }

void FC_HAJ_draw(ObjRecord* r) {
  BurstBlend(r);
  Blit(r, r->sprite, r->x, r->y, r->scale * r->core_scale, r->angle + r->spin);
  Blit(r, r->sprite, r->x, r->y, r->scale * r->core_scale, r->angle - r->spin);
  BurstPieces(r);
}

void FC_HAT_draw(ObjRecord* r) {
  BurstBlend(r);
  BurstPieces(r);
}

void FC_ENW_n(ObjRecord* r, int variant, int boss_slot) {
  Common(r, FC_ENW);
  r->param = 0;
  r->owner = boss_slot;
  r->layer = 3;
  r->spin_rate = 5.0;
  r->fparam[0] = 1.0;
  r->blend_value = 128.0;
  r->fparam[1] = 0.0;
  r->core_scale = 1.0;
  // A slot outside the pool has no boss to follow.
  if (boss_slot < 0 || boss_slot >= kEnCount) {
    fam::reject(r, "FC_ENW_n");
    return;
  }
  const ObjRecord& boss = G().en[boss_slot];
  r->x = boss.x;
  r->y = boss.y;
  if (variant != 2 && variant != 4 && variant != 6) {
    fam::reject(r, "FC_ENW_n");
    return;
  }
  r->sprite = 461 + variant;
  r->visible = 1;
  r->blend_mode = 2;
  r->scale = 1.0;
}

void FC_ENW_m(ObjRecord* r) {
  static constexpr struct {
    double scale, alpha, spin_rate, core_scale;
  } kLevels[3] = {{1.2, 64.0, 1.0, 1.3}, {1.7, 96.0, 2.0, 1.4}, {2.5, 128.0, 3.0, 1.5}};
  if (r->owner < 0 || r->owner >= kEnCount) {
    fam::reject(r, "FC_ENW_m");
    return;
  }
  const ObjRecord& boss = G().en[r->owner];
  r->x = boss.x;
  r->y = boss.y;
  if (boss.glow_level >= 0 && boss.glow_level <= 2) {
    const auto& l = kLevels[boss.glow_level];
    r->fparam[0] = l.scale;
    r->fparam[1] = l.alpha;
    r->spin_rate = l.spin_rate;
    r->core_scale = l.core_scale;
  } else {
    set_quit_tag("FC_ENW_m");
  }
  Approach(&r->scale, 0.02, r->fparam[0]);
  Approach(&r->blend_value, 1.3, r->fparam[1]);
  r->spin += r->spin_rate;
  if (boss.defeated == 1) kill_obj(r);
  if (!boss.alive) set_quit_tag("FC_ENW_m");
}

// The angles go to the draw call unconverted, as radians.
void FC_ENW_draw(ObjRecord* r) {
  port_set_blend(r->blend_mode, static_cast<int>(r->blend_value));
  const int x = round_half_away(r->x), y = round_half_away(r->y), graph = fam::graph_of(r->sprite);
  port_blit_rotated_rad(r->sprite, x, y, r->scale, r->angle + r->spin, graph, 1);
  port_blit_rotated_rad(r->sprite, x, y, r->scale * r->core_scale, r->angle - r->spin, graph, 1);
}

void register_effects(KindTable* t) {
  t->update[FC_AURA] = FC_AURA_m;
  t->update[FC_EXP] = FC_EXP_m;
  t->update[FC_HAJ] = FC_HAJ_m;
  t->update[FC_HAT] = FC_HAT_m;
  t->update[FC_ENW] = FC_ENW_m;
  t->draw[FC_AURA] = FC_AURA_draw;
  t->draw[FC_EXP] = FC_EXP_draw;
  t->draw[FC_HAJ] = FC_HAJ_draw;
  t->draw[FC_HAT] = FC_HAT_draw;
  t->draw[FC_ENW] = FC_ENW_draw;
}
