#include "objects.h"

#include <cmath>
#include <cstring>

#include "backgrounds.h"
#include "dialogue_objects.h"
#include "draw_port.h"
#include "effects.h"
#include "emitters.h"
#include "enemy_bullets.h"
#include "game_state.h"
#include "gmath.h"
#include "kind_table.h"
#include "objects_hooks.h"
#include "pickups.h"
#include "player.h"
#include "select_object.h"
#include "small_enemies.h"
#include "stage/boss.h"

namespace {

// The routines by kind. Families that are not built yet have empty entries:
// their records are not updated, and an own draw of theirs ends the game.
KindTable MakeTable() {
  KindTable t{};
  t.update[EN_BSA] = EN_BSA_m;
  t.update[EN_BSB] = EN_BSB_m;
  t.update[EN_BSB2] = EN_BSB2_m;
  t.update[EN_BSC] = EN_BSC_m;
  t.update[EN_BSC2] = EN_BSC2_m;
  t.update[EN_BSD] = EN_BSD_m;
  t.update[EN_BSE] = EN_BSE_m;
  t.update[EN_BSE2] = EN_BSE2_m;
  register_emitters(&t);
  register_pickups(&t);
  register_effects(&t);
  register_dialogue_objects(&t);
  register_backgrounds(&t);
  register_select_object(&t);
  register_player_kinds(t.update, t.draw);
  register_bullet_kinds(t.update, t.draw);
  register_enemy_kinds(t.update, t.draw);
  return t;
}

KindTable table = MakeTable();
ObjFn player_update = PL_MAIN_m;

int Find(ObjRecord* pool, int count, const char* name) {
  GameState& g = G();
  for (int i = 0; i < count; ++i) {
    if (pool[i].vacant) {
      g.last_found = i;
      return i;
    }
  }
  set_quit_tag(name);
  g.last_found = count;  // the spare record
  return count;
}

void UpdatePool(ObjRecord* pool, int count) {
  for (int i = 0; i < count; ++i) {
    ObjRecord* r = &pool[i];
    if (!r->alive) continue;
    const int k = r->kind;
    if (k < 0 || k >= kKindCount || !table.update[k]) continue;
    table.update[k](r);
  }
}

void DrawPool(ObjRecord* pool, int count, bool free_dead) {
  for (int i = 0; i < count; ++i) {
    ObjRecord* r = &pool[i];
    if (r->alive && r->visible) draw_obj(r);
    // Written only when it changes: a dead record's line stays clean.
    if (free_dead && !r->alive && !r->vacant) r->vacant = 1;
  }
}

void DrawFcLayer(int layer) {
  GameState& g = G();
  for (int i = 0; i < kFcCount; ++i) {
    ObjRecord* r = &g.fc[i];
    if (r->alive && r->visible && r->layer == layer) draw_obj(r);
    if (layer == 5 && !r->alive && !r->vacant) r->vacant = 1;
  }
}

bool Succeed(StepPair* p, int value) {
  p->value = value;
  p->timer = 0;
  return true;
}

}  // namespace

ObjFn ReplaceKindUpdate(int kind, ObjFn fn) {
  ObjFn old = table.update[kind];
  table.update[kind] = fn;
  return old;
}

ObjFn ReplaceKindDraw(int kind, ObjFn fn) {
  ObjFn old = table.draw[kind];
  table.draw[kind] = fn;
  return old;
}

ObjFn ReplacePlayerUpdate(ObjFn fn) {
  ObjFn old = player_update;
  player_update = fn;
  return old;
}

void reset_pools() {
  GameState& g = G();
  auto vacate = [](ObjRecord* pool, int count) {
    for (int i = 0; i < count; ++i) {
      pool[i].vacant = 1;
      pool[i].alive = 0;
    }
  };
  vacate(g.en, kEnCount + 1);
  vacate(g.eg, kEgCount + 1);
  vacate(g.mt, kMtCount + 1);
  vacate(g.et, kEtCount + 1);
  vacate(g.at, kAtCount + 1);
  vacate(g.fc, kFcCount + 1);
  vacate(g.bg, kBgCount);
  vacate(g.sp, kSpCount);
  vacate(g.act, kActCount);
  vacate(&g.player, 1);
  for (StaffLine& l : g.staff) l.alive = 0;
}

void clear_obj(ObjRecord* r) { std::memset(r, 0, sizeof *r); }

int vacant_en() { return Find(G().en, kEnCount, "_EN_F1"); }
int vacant_eg() { return Find(G().eg, kEgCount, "_EG_F1"); }
int vacant_mt() { return Find(G().mt, kMtCount, "_MT_F1"); }
int vacant_et() { return Find(G().et, kEtCount, "_ET_F1"); }
int vacant_at() { return Find(G().at, kAtCount, "_AT_F1"); }
int vacant_fc() { return Find(G().fc, kFcCount, "_FC_F1"); }

bool update_all() {
  GameState& g = G();
  if (g.stage.pause) return true;
  if (g.player.alive && player_update) player_update(&g.player);
  UpdatePool(g.en, kEnCount);
  UpdatePool(g.eg, kEgCount);
  UpdatePool(g.mt, kMtCount);
  UpdatePool(g.et, kEtCount);
  UpdatePool(g.at, kAtCount);
  UpdatePool(g.fc, kFcCount);
  UpdatePool(g.sp, kSpCount);
  UpdatePool(g.bg, kBgCount);
  return true;
}

void draw_objects() {
  GameState& g = G();
  port_set_clip(0, 0, 420, 480);
  port_set_filter(0);
  DrawPool(g.bg, kBgCount, true);
  port_set_filter(1);
  DrawFcLayer(5);
  DrawPool(g.at, kAtCount, true);
  DrawPool(g.mt, kMtCount, true);
  DrawFcLayer(4);
  DrawPool(g.en, kEnCount, true);
  DrawFcLayer(3);
  if (g.player.alive && g.player.visible) draw_obj(&g.player);
  DrawFcLayer(2);
  DrawPool(g.eg, kEgCount, true);
  DrawPool(g.et, kEtCount, true);
  DrawFcLayer(1);
  DrawPool(g.sp, kSpCount, false);
}

void draw_obj(ObjRecord* r) {
  GameState& g = G();
  // A sprite index outside the table has no entry: no animation, no graph.
  const bool known = r->sprite >= 0 && r->sprite < kSpriteCount;
  if (known) {
    const SpriteEntry& e = g.sprites[r->sprite];
    if (e.animated) {
      if (r->anim_count >= e.frames_per_cell) {
        r->sprite = e.next_sprite;
        r->anim_count = 0;
      } else {
        r->anim_count += 1;
      }
    }
  }
  if (r->generic_draw) {
    port_set_blend(r->blend_mode, static_cast<int>(r->blend_value));
    const int graph = r->sprite >= 0 && r->sprite < kSpriteCount ? g.sprites[r->sprite].graph : -1;
    port_blit_rotated(r->sprite, round_half_away(r->x), round_half_away(r->y), r->scale, r->spin + r->angle, graph,
                      r->transparent);
    return;
  }
  const int k = r->kind;
  if (k >= 0 && k < kKindCount && table.draw[k]) {
    table.draw[k](r);
    return;
  }
  set_quit_tag("個別描画設定なし");
}

void kill_obj(ObjRecord* r) {
  r->vacant = 0;
  r->alive = 0;
  r->x = 300.0;
  r->y = 300.0;
  r->visible = 0;
  r->hits_player = 0;
  r->shootable = 0;
}

void set_obj_look(ObjRecord* r, uint8_t generic, int sprite, int blend_mode, double blend_value) {
  r->generic_draw = generic;
  r->sprite = sprite;
  r->blend_mode = blend_mode;
  r->blend_value = blend_value;
  r->visible = 1;
  r->transparent = 1;
  r->scale = 1.0;
  r->angle = 0.0;
  r->spin = 0.0;
  r->spin_rate = 0.0;
}

void init_menu_actor(ObjRecord* r, int draw_kind, double x, double y, int sprite, int blend_mode, double blend_value) {
  r->vacant = 0;
  r->alive = 1;
  r->actor_draw = draw_kind;
  r->x = x;
  r->y = y;
  r->sprite = sprite;
  r->blend_mode = blend_mode;
  r->blend_value = blend_value;
  r->state.value = 0;
  r->state.timer = 0;
  r->visible = 1;
  r->transparent = 1;
  r->scale = 1.0;
  r->angle = 0.0;
  r->spin = 0.0;
}

void erase_all_et() {
  GameState& g = G();
  for (int i = 0; i < kEtCount; ++i)
    if (g.et[i].alive && g.et[i].shootable) g.et[i].kill = 1;
}

void snap_base_pos(ObjRecord* r) {
  r->base_x = r->x;
  r->base_y = r->y;
  r->wobble_x = r->wobble_y = 0.0;
  r->move_x = r->move_y = 0.0;
  r->phase_x = r->phase_y = 0.0;
}

void wobble_step(ObjRecord* r) {
  r->phase_x += r->phase_speed_x;
  r->phase_y += r->phase_speed_y;
  r->wobble_x = std::sin(r->phase_x * kPi / 180.0) * r->amp_x;
  r->wobble_y = std::sin(r->phase_y * kPi / 180.0) * r->amp_y;
}

bool is_off_field(const ObjRecord* r, double m) {
  return r->x < m || r->x > 420.0 - m || r->y < m || r->y > 480.0 - m;
}

void clear_step_table(ScriptTable* t) { std::memset(t, 0, sizeof *t); }

bool step_after(StepPair* p, int n) {
  p->timer += 1;
  return p->timer >= n ? Succeed(p, p->value + 1) : false;
}

bool step_goto_after(StepPair* p, int n, int s) {
  p->timer += 1;
  return p->timer >= n ? Succeed(p, s) : false;
}

bool step_if(StepPair* p, bool c) {
  p->timer += 1;
  return c ? Succeed(p, p->value + 1) : false;
}

bool step_goto_if(StepPair* p, int s, bool c) {
  p->timer += 1;
  return c ? Succeed(p, s) : false;
}

bool step_goto_after_if(StepPair* p, bool c, int n, int s) {
  p->timer += 1;
  return p->timer >= n && c ? Succeed(p, s) : false;
}
