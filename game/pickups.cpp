#include "pickups.h"

#include <cmath>

#include "creators.h"
#include "draw_port.h"
#include "family_util.h"
#include "gmath.h"
#include "zarvo.h"

void AT_LIFE_n(ObjRecord* r) {
  clear_obj(r);
  const int side = RandomUpTo(3);
  double x = 0.0, y = 0.0, heading = 0.0;
  switch (side) {
    case 0:
      x = rand_range(420.0, 0.0);
      y = 0.0;
      heading = rand_range(180.0, 0.0);
      break;
    case 1:
      x = 420.0;
      y = rand_range(480.0, 0.0);
      heading = rand_range(180.0, 90.0);
      break;
    case 2:
      x = rand_range(420.0, 0.0);
      y = 480.0;
      heading = rand_range(180.0, 180.0);
      break;
    default:
      x = 0.0;
      y = rand_range(480.0, 0.0);
      heading = rand_range(180.0, 270.0);
      break;
  }
  const double unused_speed = rand_range(2.0, 2.0);
  r->x = x;
  r->y = y;
  r->heading = heading;
  r->speed = unused_speed;
  r->speed = 3.0;

  fam::claim(r, AT_LIFE);
  r->param = 1;
  r->owner = 0;
  r->size_class = 1;
  r->radius_vs_player = 32.0;
  r->radius_vs_shot = 48.0;
  r->hp = 0.0;
  r->hits_player = 1;
  r->shootable = 1;
  r->layer = -1;
  r->visible = 1;
  r->generic_draw = 0;
  r->transparent = 1;
  r->sprite = 384;
  r->scale = 0.76;
  r->blend_value = 192.0;
  r->angle = r->spin = r->spin_rate = 0.0;
}

void AT_LIFE_m(ObjRecord* r) {
  GameState& g = G();
  if (r->x < -20.0 || r->x > 440.0 || r->y < -20.0 || r->y > 500.0) kill_obj(r);

  const ObjRecord& p = g.player;
  const double s = r->speed;
  const double h = r->heading * kPi / 180.0;
  const double a = angle_to(r->x, r->y, p.x, p.y) * kPi / 180.0;
  if (hit_circle(p.x, p.y, p.radius_vs_shot, r->x, r->y, r->radius_vs_player + 30.0)) {
    r->x += 0.75 * s * std::cos(a) + 0.25 * s * std::cos(h);
    r->y += 0.75 * s * std::sin(a) + 0.25 * s * std::sin(h);
  } else if (hit_circle(p.x, p.y, p.radius_vs_shot, r->x, r->y, r->radius_vs_player + 80.0)) {
    r->x += 0.5 * s * std::cos(a) + 0.5 * s * std::cos(h);
    r->y += 0.5 * s * std::sin(a) + 0.5 * s * std::sin(h);
  } else {
    r->x += s * std::cos(h);
    r->y += s * std::sin(h);
  }

  if (r->hits_player == 1 && hit_circle(p.x, p.y, p.radius_vs_shot, r->x, r->y, r->radius_vs_player)) {
    kill_obj(r);
    g.pg.life_gauge += 10.0;
    fam::request_sound(0);
  }
}

void AT_LIFE_draw(ObjRecord* r) {
  port_set_blend(1, static_cast<int>(r->blend_value));
  port_blit_rotated(r->sprite, round_half_away(r->x), round_half_away(r->y), r->scale, r->spin + r->angle,
                    fam::graph_of(r->sprite), r->transparent);
}

void register_pickups(KindTable* t) {
  t->update[AT_LIFE] = AT_LIFE_m;
  t->draw[AT_LIFE] = AT_LIFE_draw;
}
