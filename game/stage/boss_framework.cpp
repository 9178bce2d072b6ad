#include "stage/boss_framework.h"

#include <algorithm>
#include <cmath>

#include "creators.h"
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "res_table.h"
#include "res_table_load.h"
#include "stage/stage_trace.h"
#include "stage_state.h"
#include "texts.h"

namespace {

constexpr double kStartX = 187.0;
constexpr double kStartY = -46.0;
constexpr int kBarFrames = 200;
constexpr int kTimeLimit = 6000;
constexpr int kBarBonus = 100;
constexpr int kPageTimeout = 500;
constexpr int kSoundBreak = 24;

double Rad(double deg) { return deg * kPi / 180.0; }

void ClearSpeakers(TalkState& t) {
  for (int s = 1; s <= 2; ++s) {
    t.talking(s) = 0;
    t.portrait_shown(s) = 0;
  }
}

void Position(ObjRecord* r) {
  r->x = r->base_x + r->wobble_x + r->move_x;
  r->y = r->base_y + r->wobble_y + r->move_y;
}

// Explosion, burst and eraser at the boss: at a bar break and at the defeat.
void BreakEffects(const ObjRecord* r, int sub_kind, int burst_variant, int eraser) {
  GameState& g = G();
  int i = vacant_fc();
  stage_trace("FC_EXP_n", {double(sub_kind), 3.0, r->x, r->y}, i);
  FC_EXP_n(&g.fc[i], sub_kind, 3, r->x, r->y);
  i = vacant_fc();
  stage_trace("FC_HAJ_n", {1.0, double(burst_variant), r->x, r->y}, i);
  FC_HAJ_n(&g.fc[i], 1, burst_variant, r->x, r->y);
  i = vacant_mt();
  stage_trace("MT_DEL_ET_n", {double(eraser), r->x, r->y}, i);
  MT_DEL_ET_n(&g.mt[i], eraser, r->x, r->y);
}

void Prologue(ObjRecord* r, const BossDef& d) {
  StageState& s = G().stage;
  BossState& b = s.boss;
  r->bar_break = 0;
  b.shown_hp = r->hp > 0.0 ? r->hp : 0.1;
  b.bar_fill = std::min(b.bar_fill + 0.5, 100.0);
  b.bar_timer -= 1;
  if (b.bar_timer > 1) {
    r->hp = b.bar_hp[b.current_bar];
  } else if (b.bar_timer == 1) {
    b.time_limit = kTimeLimit;
    r->hp = b.bar_hp[b.current_bar];
  } else {
    b.bar_timer = 0;
    if (!s.talk.event_mode && b.time_limit > 0) b.time_limit -= 1;
  }
  if (r->kill != 1) return;
  r->kill = 0;
  r->bar_break = 1;
  const int bonus = d.bar_bonus ? d.bar_bonus(b.time_limit) : kBarBonus;
  if (b.current_bar == b.last_bar) {
    b.current_bar = 10;
    r->defeated = 1;
    r->shootable = 0;
    r->state = {kDefeatState, 0};
    s.talk.event_mode = 1;
    BreakEffects(r, 4, 4, d.eraser_variant);
    s.score += bonus;
    b.bar_timer = 100000;
    r->step = {0, 0};
  } else {
    b.current_bar += 1;
    r->hp = b.bar_hp[b.current_bar];
    BreakEffects(r, 3, 3, d.eraser_variant);
    s.score += bonus;
    b.bar_timer = kBarFrames;
    b.bar_fill = 0.0;
  }
  boss_request_sound(kSoundBreak);
}

// Runs the page of the current step, if the scene has one; false when not.
bool RunPage(ObjRecord* r, const ScenePage* pages, int count) {
  for (int k = 0; k < count; ++k) {
    const ScenePage& sp = pages[k];
    if (sp.step != r->step.value) continue;
    const int t = r->step.timer;
    if (t == sp.page.write_frame) boss_write_page(sp.page);
    const InputState& in = G().input;
    const bool c = (in.pressed & BTN_ATTACK) || (in.held & BTN_SLOW) || t > kPageTimeout;
    step_goto_after_if(&r->step, c, sp.page.minimum, sp.next);
    return true;
  }
  return false;
}

int FirstPageOr50(const StageState& s) { return s.endless ? kIntroEndStep : 10; }

void Intro(ObjRecord* r, const BossDef& d) {
  StageState& s = G().stage;
  s.brightness = std::min(s.brightness + 0.5, 255.0);
  switch (r->step.value) {
    case 0:
    case 1:
      // Entry wobble: cosine on x, sine on y.
      r->phase_x += r->phase_speed_x;
      r->phase_y += r->phase_speed_y;
      r->wobble_x = std::cos(Rad(r->phase_x)) * r->amp_x;
      r->wobble_y = std::sin(Rad(r->phase_y)) * r->amp_y;
      if (r->step.value == 0) {
        polar_step(r);
        step_after(&r->step, 100);
      } else {
        r->move_speed += r->boss_accel;
        polar_step(r);
        step_if(&r->step, r->move_speed <= 0.0);
      }
      return;
    case 2:
      step_goto_after(&r->step, 60, FirstPageOr50(s));
      return;
    case kIntroEndStep:
      r->state = {1, 0};
      ClearSpeakers(s.talk);
      s.talk.event_mode = 0;
      r->glow_level = 1;
      snap_base_pos(r);
      if (d.intro_end) d.intro_end(r);
      r->step = {0, 0};
      return;
    default:
      RunPage(r, d.intro, d.intro_pages);
  }
}

// Returns false when the record was freed.
bool Defeat(ObjRecord* r, const BossDef& d) {
  StageState& s = G().stage;
  s.brightness = std::min(s.brightness + 1.5, 255.0);
  switch (r->step.value) {
    case 0:
      r->glow_level = 0;
      snap_base_pos(r);
      r->move_heading = 290.0;
      r->move_speed = 0.0;
      r->boss_accel = 0.03;
      for (int sp = 1; sp <= 2; ++sp) {
        s.talk.talking(sp) = 0;
        s.talk.portrait_shown(sp) = 0;
        s.talk.highlight(sp) = 0;
        s.talk.expression(sp) = 1;
      }
      r->step = {1, 0};
      return true;
    case 1:
      step_goto_after(&r->step, 60, FirstPageOr50(s));
      return true;
    case kDefeatLeaveStep:
      add_clamp_max(&r->move_speed, r->boss_accel, 2.3);
      polar_step(r);
      if (d.leave_frames > 0)
        step_goto_after(&r->step, d.leave_frames, kDefeatFreeStep);
      else
        step_goto_if(&r->step, kDefeatFreeStep, r->y < -32.0);
      return true;
    case kDefeatFreeStep:
      s.boss.time_limit = 0;
      ClearSpeakers(s.talk);
      if (d.clears_event_on_leave) s.talk.event_mode = 0;
      s.boss.present = 0;
      kill_obj(r);
      return false;
    default:
      RunPage(r, d.defeat, d.defeat_pages);
      return true;
  }
}

}  // namespace

void boss_write_page(const TalkPage& p) {
  TalkState& t = G().stage.talk;
  const int o = 3 - (TalkState::Index(p.speaker) + 1);  // the other speaker
  t.talking(p.speaker) = 1;
  t.portrait_shown(p.speaker) = 1;
  t.highlight(p.speaker) = 1;
  t.talking(o) = 0;
  t.highlight(o) = 0;
  t.expression(p.speaker) = p.expression;
  for (int n = 0; n < 3; ++n) t.line(p.speaker, n) = p.lines[n] ? p.lines[n] : "";
}

void boss_create(ObjRecord* r, const BossDef& d) {
  GameState& g = G();
  clear_obj(r);
  r->vacant = 0;
  r->alive = 1;
  r->kind = d.kind;
  r->slot = g.last_found;
  r->radius_vs_player = 0.0;
  r->hits_player = 0;
  r->shootable = 1;
  r->radius_vs_shot = d.shot_radius;
  r->x = r->base_x = kStartX;
  r->y = r->base_y = kStartY;
  r->visible = 1;
  r->transparent = 1;
  set_obj_look(r, 1, d.sprite, 0, 255.0);
  r->scale = d.scale;
  r->phase_speed_x = 1.9;
  r->phase_speed_y = 3.1;
  r->amp_x = 5.0;
  r->amp_y = 10.0;
  r->move_heading = 80.0;
  r->move_speed = 1.3;
  r->boss_accel = -0.03;

  BossState& b = g.stage.boss;
  b.present = 1;
  b.caption = d.caption;
  for (int k = 1; k <= d.bars; ++k) b.bar_hp[k] = d.bar_hps ? d.bar_hps[k - 1] : d.bar_hp;
  b.last_bar = d.bars;
  b.current_bar = 1;
  b.bar_fill = 0.0;
  b.bar_timer = kBarFrames;
  r->hp = b.bar_hp[1];

  const int slot = r->slot;
  const int i = vacant_fc();
  stage_trace("FC_ENW_n", {double(d.entry_variant), double(slot)}, i);
  FC_ENW_n(&g.fc[i], d.entry_variant, slot);
}

void boss_run(ObjRecord* r, const BossDef& d) {
  Prologue(r, d);
  const int state = r->state.value;
  if (state == 0) {
    Intro(r, d);
  } else if (state == kDefeatState) {
    if (!Defeat(r, d)) return;
  } else if (state >= 1 && state <= d.bars) {
    d.phase(r, state);
    r->state.timer += 1;
    if (state < d.bars && G().stage.boss.current_bar == state + 1) {
      r->state = {state + 1, 0};
      r->glow_level = 0;
      r->step = {0, 0};
    }
  }
  Position(r);
}

void boss_pick_target(ObjRecord* r, double tx, double ty, double accel, double brake, double min_speed,
                      double max_speed) {
  r->target_x = tx;
  r->target_y = ty;
  r->move_heading = angle_to(r->x, r->y, tx, ty);
  r->move_speed = 0.3;
  r->boss_accel = accel;
  r->brake = brake;
  r->min_speed = min_speed;
  r->max_speed = max_speed;
  r->step = {2, 0};
}

bool boss_move(ObjRecord* r) {
  wobble_step(r);
  r->move_heading = angle_to(r->x, r->y, r->target_x, r->target_y);
  const double d = dist2d(r->x, r->y, r->target_x, r->target_y);
  const bool arrived = d < 3.0;
  if (!arrived) {
    if (d < 50.0)
      add_clamp_min(&r->move_speed, r->brake, r->min_speed);
    else
      add_clamp_max(&r->move_speed, r->boss_accel, r->max_speed);
  }
  polar_step(r);
  return arrived;
}

void boss_settle(ObjRecord* r, int aura) {
  r->glow_level = aura;
  snap_base_pos(r);
  clear_step_table(&r->script_table);
  r->step = {1, 0};
}

void boss_settle_after_pause(ObjRecord* r) {
  if (step_goto_after(&r->step, 60, 1)) boss_settle(r, 1);
}

void boss_phase(ObjRecord* r, const BossPhase& p) {
  boss_dim(p.dim_step, p.dim_floor);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      if (p.settle_at_once)
        boss_settle(r, 2);
      else
        boss_settle_after_pause(r);
      return;
    case 1: {
      const Point& q = p.targets[boss_cycle(r) % p.target_count];
      boss_pick_target(r, q.x, q.y, p.accel, p.brake, 1.0, 3.0);
      return;
    }
    case 2: {
      const bool arrived = boss_move(r);
      if (p.moving) p.moving(r, t);
      if (!step_goto_if(&r->step, 3, arrived)) return;
      const PhaseSwing& w = p.swing;
      if (p.move == PhaseMove::Swing) boss_swing_start(r, w.speed_x, w.speed_y, w.amp_x, w.amp_y);
      if (p.move == PhaseMove::Hold) snap_base_pos(r);
      if (p.arrived) p.arrived(r);
      return;
    }
    case 3:
      if (p.move == PhaseMove::Walk) {
        if (p.stand_dim != 0.0) boss_dim(p.stand_dim, p.dim_floor);
        wobble_step(r);
      } else if (p.move == PhaseMove::Swing) {
        boss_swing_step(r);
      }
      if (p.acting) p.acting(r, t);
      if (p.move != PhaseMove::Walk)
        r->step.timer += 1;
      else if (step_goto_after(&r->step, p.stand_frames, 1))
        boss_cycle(r) += 1;
      return;
  }
}

void boss_et_gen(int colour, double x, double y, double heading, double speed) {
  const int i = vacant_et();
  stage_trace("ET_GEN_n", {double(colour), x, y, heading, speed}, i);
  ET_GEN_n(&G().et[i], colour, x, y, heading, speed);
}

void boss_et_str(int size_class, int colour, double x, double y, double heading, double speed) {
  const int i = vacant_et();
  stage_trace("ET_STR_n", {double(size_class), double(colour), x, y, heading, speed}, i);
  ET_STR_n(&G().et[i], size_class, colour, x, y, heading, speed);
}

void boss_et_crv(int curve_frames, int colour, double x, double y, double heading, double speed, double rate,
                 double turn, double limit) {
  const int i = vacant_et();
  stage_trace("ET_CRV_n", {double(curve_frames), double(colour), x, y, heading, speed, rate, turn, limit}, i);
  ET_CRV_n(&G().et[i], curve_frames, colour, x, y, heading, speed, rate, turn, limit);
}

void boss_play_music(int bgm) {
  GameState& g = G();
  stage_trace("play_bgm", {double(bgm)});
  play_bgm(&g.bgm[bgm]);
  stage_trace("show_bgm_caption", {double(bgm)});
  show_bgm_caption(&g.stage, kTextBgmCaption[bgm]);
}

void boss_fc_hat(int look, int variant, double x, double y) {
  const int i = vacant_fc();
  stage_trace("FC_HAT_n", {double(look), double(variant), x, y}, i);
  FC_HAT_n(&G().fc[i], look, variant, x, y);
}

void boss_request_sound(int slot) { G().sounds[slot].request = 1; }
