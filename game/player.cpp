#include "player.h"

#include "creators.h"
#include "family_util.h"
#include "game_files.h"
#include "game_state.h"
#include "game_trace.h"
#include "gmath.h"
#include "res_table_load.h"

void PL_MAIN_n() {
  GameState& g = G();
  ObjRecord* p = &g.player;
  clear_obj(p);
  p->vacant = 0;
  p->alive = 1;
  p->kind = 0;
  p->param = 0;
  p->slot = g.last_found;
  p->x = 210.0;
  p->y = 420.0;
  p->radius_vs_shot = 1.0;
  p->visible = 1;
  p->generic_draw = 1;
  p->sprite = 24;
  p->transparent = 1;
  p->layer = -1;
  p->blend_mode = 0;
  p->blend_value = 255.0;
  p->scale = 4.0;
  g.pg.life_gauge = 1500.0;
  g.pg.shot_linger = 0;
  g.pg.volley_count = 0;
  g.pg.no_hit_timer = 0;
  trace_create("PL_MAIN");
}

namespace {

struct FanShot {
  double dx;
  double heading;
};
constexpr FanShot kFanA[6] = {{7, 270}, {-7, 270}, {7, 276}, {-7, 264}, {7, 282}, {-7, 258}};
constexpr FanShot kFanB[6] = {{7, 273}, {-7, 267}, {7, 279}, {-7, 261}, {7, 285}, {-7, 255}};

void Appear(ObjRecord* p) {
  p->scale -= 0.05;
  if (p->scale < 1.5) p->scale = 1.5;
  p->visible = p->state.timer % 3 == 0 ? 1 : 0;
  p->state.timer += 1;
  if (p->state.timer == 60) {
    p->state.value = 1;
    p->state.timer = 0;
    p->scale = 1.3;
    p->visible = 1;
  }
}

void Fire(ObjRecord* p, bool attack) {
  GameState& g = G();
  PlayerGlobals& pg = g.pg;
  if (attack) {
    pg.shot_linger = 20;
    pg.volley_count += 1;
  } else if (pg.shot_linger != 0) {
    pg.volley_count += 1;
  } else {
    pg.volley_count = 0;
  }
  const int r = pg.volley_count % 16;
  if (r != 1 && r != 9) return;
  request_se_slot(30);
  const FanShot* fan = r == 1 ? kFanA : kFanB;
  for (int i = 0; i < 6; ++i) {
    const int s = vacant_mt();
    MT_SHOT_n(&g.mt[s], p->x + fan[i].dx, p->y, fan[i].heading);
  }
}

void Play(ObjRecord* p) {
  GameState& g = G();
  PlayerGlobals& pg = g.pg;
  const uint8_t held = g.input.held;
  const bool attack = held & BTN_ATTACK;
  p->slow = held & BTN_SLOW ? 1 : 0;
  pg.free_move = !p->slow && !attack ? 1 : 0;
  if (!g.stage.talk.event_mode) Fire(p, attack);
  if (pg.shot_linger > 0) pg.shot_linger -= 1;
  if (pg.no_hit_timer > 0) pg.no_hit_timer -= 1;
  p->no_hit = pg.no_hit_timer != 0 ? 1 : 0;
  p->visible = p->no_hit ? (p->state.timer % 3 == 2 ? 1 : 0) : 1;

  const double s = pg.free_move ? 7.0 : p->slow ? 3.7 : 5.5;
  const double d = s / 1.41421356;
  const uint8_t dirs = g.input.held_dirs;
  auto has = [dirs](uint8_t m) { return (dirs & m) == m; };
  double dx = 0.0, dy = 0.0;
  if (has(DIR_UP | DIR_RIGHT)) {
    dx = d, dy = -d;
  } else if (has(DIR_RIGHT | DIR_DOWN)) {
    dx = d, dy = d;
  } else if (has(DIR_DOWN | DIR_LEFT)) {
    dx = -d, dy = d;
  } else if (has(DIR_LEFT | DIR_UP)) {
    dx = -d, dy = -d;
  } else if (has(DIR_UP)) {
    dy = -s;
  } else if (has(DIR_RIGHT)) {
    dx = s;
  } else if (has(DIR_DOWN)) {
    dy = s;
  } else if (has(DIR_LEFT)) {
    dx = -s;
  }
  p->x += dx;
  p->y += dy;
  if (p->x < 16.0) p->x = 16.0;
  if (p->x > 404.0) p->x = 404.0;
  if (p->y < 16.0) p->y = 16.0;
  if (p->y > 464.0) p->y = 464.0;

  p->state.timer += 1;
  if (pg.life_gauge <= 0.0) {
    p->state.value = 2;
    p->state.timer = 0;
  }
}

void Die(ObjRecord* p) {
  GameState& g = G();
  StageState& st = g.stage;
  g.pg.life_gauge = 0.0;
  const int t = p->state.timer;
  if (t < 300) {
    if (t % 20 == 0) {
      const double exp_oy = rand_range(60.0, -30.0);
      const double exp_ox = rand_range(60.0, -30.0);
      const int e = vacant_fc();
      FC_EXP_n(&g.fc[e], 4, 3, p->x + exp_ox, p->y + exp_oy);
      const double burst_oy = rand_range(60.0, -30.0);
      const double burst_ox = rand_range(60.0, -30.0);
      const int b = vacant_fc();
      FC_HAJ_n(&g.fc[b], 1, 1, p->x + burst_ox, p->y + burst_oy);
    }
    if (t % 10 == 0) request_se_slot(23);
    if (t % 30 == 5) request_se_slot(24);
  }
  p->visible = t % 3 == 2 ? 1 : 0;
  if (t == 320) {
    stop_all_bgm();
    if (st.slow_frames < 5000 && st.high_score < st.score) {
      st.high_score = st.score;
      save_record();
    }
    st.set_game_state(GameStateId::Title);
    st.scene() = 0;
    st.sub_scene() = 0;
    st.state_frames() = 0;
    st.scene_frames() = 0;
    st.subscene_frames() = 0;
  }
  p->state.timer += 1;
}

}  // namespace

void PL_MAIN_m(ObjRecord* p) {
  switch (p->state.value) {
    case 0:
      Appear(p);
      break;
    case 1:
      Play(p);
      break;
    case 2:
      Die(p);
      break;
    default:
      break;
  }
}
