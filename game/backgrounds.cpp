#include "backgrounds.h"

#include "creators.h"
#include "draw_port.h"
#include "family_util.h"
#include "gmath.h"

namespace {

void Create(ObjRecord* r, int kind, int variant, int sprite, int blend_mode, double blend_value) {
  clear_obj(r);
  fam::claim(r, kind);
  r->param = variant;
  r->owner = 0;
  r->layer = -1;
  r->x = 0.0;
  r->visible = 1;
  r->generic_draw = 0;
  r->transparent = 1;
  r->scale = 1.0;
  r->angle = r->spin = r->spin_rate = 0.0;
  r->sprite = sprite;
  r->blend_mode = blend_mode;
  r->blend_value = blend_value;
}

}  // namespace

void BG_BASE_n(ObjRecord* r, int variant) {
  Create(r, BG_BASE, variant, 486, 0, 255.0);
  if (variant == 1)
    r->y = -480.0;
  else if (variant == 2)
    r->y = -1440.0;
  else
    fam::reject(r, "BG_BASE_n");
}

void BG_SUB_n(ObjRecord* r, int variant) {
  Create(r, BG_SUB, variant, 503, 1, 128.0);
  if (variant == 1)
    r->y = 0.0;
  else if (variant == 2)
    r->y = -480.0;
  else
    fam::reject(r, "BG_SUB_n2");
}

void BG_BASE_m(ObjRecord* r) {
  r->y += G().stage.scroll_speed;
  if (r->y > 480.0) r->y -= 1920.0;
}

void BG_SUB_m(ObjRecord* r) {
  r->y += G().stage.scroll_speed * 0.77;
  if (r->y > 480.0) r->y -= 960.0;
}

void BG_draw(ObjRecord* r) {
  const int b = round_half_away(G().stage.brightness);
  port_set_brightness(b, b, b);
  port_set_blend(r->blend_mode, static_cast<int>(r->blend_value));
  port_blit(r->sprite, round_half_away(r->x), round_half_away(r->y), fam::graph_of(r->sprite), 0);
  port_set_brightness(255, 255, 255);
}

void register_backgrounds(KindTable* t) {
  t->update[BG_BASE] = BG_BASE_m;
  t->update[BG_SUB] = BG_SUB_m;
  t->draw[BG_BASE] = BG_draw;
  t->draw[BG_SUB] = BG_draw;
}
