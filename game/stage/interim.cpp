// Interim stage and bosses until the stage timeline and the boss scripts come:
// the stage sets up the run, fades in and scrolls on with no waves; a boss is a
// still, shootable record with one bar that the stage may count as present; the
// scripts only clear the bar-break flag.
#include "creators.h"
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "res_table.h"
#include "res_table_load.h"
#include "stage/boss.h"
#include "zarvo.h"

// Scenes 0 to 3 take one frame each: clear the run, load, create, start; scene 4
// fades in; scene 5 flies on until the player leaves through the pause menu.
void STG1_scene_m(StageState* s) {
  GameState& g = G();
  switch (s->scene()) {
    case 0:
      reset_stage(s);
      seq_step(s, 2, 0, true, false, 1);
      break;
    case 1:
      load_stage_res();
      for (int i = 0; i < kBgmCount; ++i) load_sound_slot(&g.bgm[i], kBgmFiles[i].loop_ms, kBgmFiles[i].file);
      seq_step(s, 2, 0, true, false, 2);
      break;
    case 2:
      BG_BASE_n(&g.bg[0], 1);
      BG_BASE_n(&g.bg[1], 2);
      BG_SUB_n(&g.bg[2], 1);
      BG_SUB_n(&g.bg[3], 2);
      SK_TAC_n(&g.fc[_FC_F1()], 1);
      SK_TAC_n(&g.fc[_FC_F1()], 2);
      SK_KAW_n(&g.fc[_FC_F1()], 1);
      SK_KAW_n(&g.fc[_FC_F1()], 2);
      PL_MAIN_n();
      FC_AURA_n(&g.fc[_FC_F1()]);
      reset_gauges();
      seq_step(s, 2, 0, true, false, 3);
      break;
    case 3:
      SeedRandom(33557799);
      s->fade = 0.0;
      s->scroll_speed = 2.3;
      s->brightness = 255.0;
      s->hud_on = 1;
      s->score = s->start_score;
      s->opponent_set = 0;
      play_bgm(&g.bgm[bgm_n1s1]);
      s->round_two = 0;
      seq_step(s, 2, 0, true, false, 4);
      break;
    case 4: {
      const bool clear = add_clamp_max(&s->fade, 3.5, 255.0);
      s->score = 0;
      seq_step(s, 2, 0, clear, false, 5);
      break;
    }
    default:
      break;
  }
}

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

void EN_BSA_n(ObjRecord* r) { InterimBoss(r, EN_BSA, 24.0); }
void EN_BSB_n(ObjRecord* r) { InterimBoss(r, EN_BSB, 24.0); }
void EN_BSC_n(ObjRecord* r) { InterimBoss(r, EN_BSC, 24.0); }
void EN_BSD_n(ObjRecord* r) { InterimBoss(r, EN_BSD, 40.0); }
void EN_BSE_n(ObjRecord* r) { InterimBoss(r, EN_BSE, 40.0); }

void EN_BSA_m(ObjRecord* r) { InterimScript(r); }
void EN_BSB_m(ObjRecord* r) { InterimScript(r); }
void EN_BSB2_m(ObjRecord* r) { InterimScript(r); }
void EN_BSC_m(ObjRecord* r) { InterimScript(r); }
void EN_BSC2_m(ObjRecord* r) { InterimScript(r); }
void EN_BSD_m(ObjRecord* r) { InterimScript(r); }
void EN_BSE_m(ObjRecord* r) { InterimScript(r); }
void EN_BSE2_m(ObjRecord* r) { InterimScript(r); }
