// The stage handler: the per-frame prologue (life gauge, pick-ups, slow frames)
// and one step of the current scene, interpreted from the scene table.
#include "creators.h"
#include "game_files.h"
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "res_table.h"
#include "res_table_load.h"
#include "stage/boss.h"
#include "frame_draw.h"
#include "stage/stage_data.h"
#include "stage/stage_trace.h"
#include "stage_state.h"
#include "texts.h"
#include "zarvo.h"

namespace {

constexpr int kStageSeed = 33557799;
constexpr double kSlowFps = 57.0;

using BossFn = void (*)(ObjRecord*);
constexpr BossFn kBossCreators[5] = {EN_BSA_n, EN_BSB_n, EN_BSC_n, EN_BSD_n, EN_BSE_n};
constexpr const char* kBossNames[5] = {"EN_BSA_n", "EN_BSB_n", "EN_BSC_n", "EN_BSD_n", "EN_BSE_n"};

// The stage's captions are traced by number: 1 the first stage track's, 2 the second's.
// The life pick-up period by gauge.
int PickupPeriod(double life) {
  if (life > 3500.0) return 9;
  if (life > 3000.0) return 8;
  if (life > 2500.0) return 7;
  if (life > 2000.0) return 6;
  return 5;
}

void Prologue(StageState* s) {
  GameState& g = G();
  const int scene = s->level[2];
  if (scene >= 20) s->drain_on = 1;
  if (scene > 5 && !s->talk.event_mode && s->drain_on) {
    double& life = g.pg.life_gauge;
    if (s->boss.present == 1 && s->boss.time_limit < 5100) {
      life -= 0.2;
    } else {
      const int n = PickupPeriod(life);
      if (s->spawn_count % n == n - 1) {
        const int i = vacant_at();
        stage_trace("AT_LIFE_n", {}, i);
        AT_LIFE_n(&g.at[i]);
      }
      s->spawn_count += 1;
      if (scene >= 20 && scene <= 599) life -= 0.5;
    }
  }
  if (g.timing.fps < kSlowFps) s->slow_frames += 1;
}

// Takes an EN record (a full pool hands out its spare) and calls the creator.
void Spawn(const StageSpawn& p) {
  const int i = vacant_en();
  ObjRecord* r = &G().en[i];
  switch (p.creator) {
    case SpawnCreator::ZA:
      stage_trace("EN_ZA_n", {double(p.variant), double(p.fire), p.x, p.y, p.a, p.b, p.c}, i);
      EN_ZA_n(r, p.variant, p.fire, p.x, p.y, p.a, p.b, p.c);
      break;
    case SpawnCreator::ZB:
      stage_trace("EN_ZB_n",
                  {double(p.variant), double(p.fire), double(p.t1), double(p.t2), p.x, p.y, p.a, p.b, p.c}, i);
      EN_ZB_n(r, p.variant, p.fire, p.t1, p.t2, p.x, p.y, p.a, p.b, p.c);
      break;
    case SpawnCreator::ZC:
      stage_trace("EN_ZC_n", {double(p.variant), double(p.fire), double(p.t1), p.x, p.y, p.a, p.b, p.c}, i);
      EN_ZC_n(r, p.variant, p.fire, p.t1, p.x, p.y, p.a, p.b, p.c);
      break;
    case SpawnCreator::TA:
      stage_trace("EN_TA_n1", {double(p.variant), double(p.t1), p.x, p.y, p.a, p.b, p.c}, i);
      EN_TA_n1(r, p.variant, p.t1, p.x, p.y, p.a, p.b, p.c);
      break;
    case SpawnCreator::TC:
      stage_trace("EN_TC_n", {double(p.variant), p.x, p.y, p.a, p.b, p.c}, i);
      EN_TC_n(r, p.variant, p.x, p.y, p.a, p.b, p.c);
      break;
    case SpawnCreator::TD:
      stage_trace("EN_TD_n", {double(p.variant), p.x, p.y, p.a, p.b, p.c}, i);
      EN_TD_n(r, p.variant, p.x, p.y, p.a, p.b, p.c);
      break;
  }
}

void Act(StageState* s, const StageAction& a) {
  GameState& g = G();
  switch (a.kind) {
    case ActionKind::EraseBullets:
      stage_trace("erase_all_et");
      erase_all_et();
      break;
    case ActionKind::EventOn:
      stage_trace("event_on");
      s->talk.event_mode = 1;
      break;
    case ActionKind::EventOff:
      stage_trace("event_off");
      s->talk.event_mode = 0;
      break;
    case ActionKind::Boss: {
      const int i = vacant_en();
      stage_trace(kBossNames[a.arg], {}, i);
      kBossCreators[a.arg](&g.en[i]);
      break;
    }
    case ActionKind::StopMusic:
      stage_trace("stop_all_bgm");
      stop_all_bgm();
      break;
    case ActionKind::PlayMusic:
      stage_trace("play_bgm", {double(a.arg)});
      play_bgm(&g.bgm[a.arg]);
      break;
    case ActionKind::Caption:
      stage_trace("show_bgm_caption", {double(a.arg)});
      show_bgm_caption(s, kTextBgmCaption[a.arg]);
      break;
    case ActionKind::StaffLine: {
      const StaffText& t = kTextStaff[a.arg];
      StaffLine* line = &g.staff[a.arg];
      stage_trace("staff_roll_add", {double(a.arg)}, a.arg);
      staff_roll_add(a.arg, t.role, t.name, t.second);
      // The last line comes to rest mid-field.
      if (a.arg == kStaffTextCount - 1) line->mode = 1;
      break;
    }
  }
}

void RunTimed(StageState* s, const StageScene& sc) {
  for (const StageAction& a : scene_actions(sc))
    if (at_frame(s, a.n)) Act(s, a);
  for (const StageSpawn& p : scene_spawns(sc))
    if (at_frame(s, p.n)) Spawn(p);
}

void LoadStage() {
  GameState& g = G();
  stage_trace("load_stage_res");
  load_stage_res();
  for (int i = 0; i < kBgmCount; ++i) {
    stage_trace("load_sound_slot", {double(i), double(kBgmFiles[i].loop_ms)});
    load_sound_slot(&g.bgm[i], kBgmFiles[i].loop_ms, kBgmFiles[i].file);
  }
}

void CreateStage() {
  GameState& g = G();
  for (int i = 0; i < 2; ++i) {
    stage_trace("BG_BASE_n", {double(i + 1)}, i);
    BG_BASE_n(&g.bg[i], i + 1);
  }
  for (int i = 0; i < 2; ++i) {
    stage_trace("BG_SUB_n", {double(i + 1)}, 2 + i);
    BG_SUB_n(&g.bg[2 + i], i + 1);
  }
  using FcFn = void (*)(ObjRecord*, int);
  const struct {
    FcFn fn;
    const char* name;
    int speaker;
  } talk[4] = {{SK_TAC_n, "SK_TAC_n", 1}, {SK_TAC_n, "SK_TAC_n", 2}, {SK_KAW_n, "SK_KAW_n", 1},
               {SK_KAW_n, "SK_KAW_n", 2}};
  for (const auto& t : talk) {
    const int i = vacant_fc();
    stage_trace(t.name, {double(t.speaker)}, i);
    t.fn(&g.fc[i], t.speaker);
  }
  stage_trace("PL_MAIN_n");
  PL_MAIN_n();
  const int aura = vacant_fc();
  stage_trace("FC_AURA_n", {}, aura);
  FC_AURA_n(&g.fc[aura]);
  stage_trace("reset_gauges");
  reset_gauges();
}

void InitRun(StageState* s) {
  GameState& g = G();
  stage_trace("SeedRandom", {double(kStageSeed)});
  SeedRandom(kStageSeed);
  s->fade = 0.0;
  s->scroll_speed = 2.3;
  s->brightness = 255.0;
  s->hud_on = 1;
  s->score = s->start_score;
  s->opponent_set = 0;
  stage_trace("play_bgm", {double(bgm_n1s1)});
  play_bgm(&g.bgm[bgm_n1s1]);
  stage_trace("show_bgm_caption", {double(bgm_n1s1)});
  show_bgm_caption(s, kTextBgmCaption[bgm_n1s1]);
  s->round_two = 0;
}

void SaveRecord(StageState* s) {
  if (s->slow_frames < 5000 && s->high_score < s->score) {
    s->high_score = s->score;
    stage_trace("save_record", {double(s->score)});
    save_record();
  }
}

bool ExitHolds(const StageState* s, ExitCond c, bool fade_done) {
  switch (c) {
    case ExitCond::Always: return true;
    case ExitCond::FadeDone: return fade_done;
    case ExitCond::Endless: return s->endless != 0;
    case ExitCond::NotEndless: return s->endless == 0;
  }
  return false;
}

void Exit(StageState* s, const StageScene& sc, bool fade_done) {
  const StageExit* chosen = nullptr;
  for (int i = 0; i < sc.exit_count && !chosen; ++i)
    if (ExitHolds(s, sc.exits[i].cond, fade_done)) chosen = &sc.exits[i];
  const StageExit& e = chosen ? *chosen : sc.exits[0];
  const int min_frames = e.k < 0 ? 0 : sc.base + e.k;
  const int from = s->level[2];
  const int counter = s->level_frames[2];
  if (seq_step(s, 2, min_frames, chosen != nullptr, e.wait != 0, e.next))
    stage_trace("exit", {double(from), double(e.next), double(counter)});
}

void RunScene(StageState* s, const StageScene& sc) {
  if (sc.moves) {
    if (sc.has_brightness) {
      scene_frame2(s, sc.base, sc.scroll_step, sc.scroll_limit, sc.bright_step, sc.bright_limit);
    } else {
      scene_frame1(s, sc.base, sc.scroll_step, sc.scroll_limit);
    }
  }
  if (sc.opponent >= 0) s->opponent_set = sc.opponent;
  if (sc.round_two == RoundTwo::Clear) s->round_two = 0;
  if (sc.round_two == RoundTwo::SetIfEndless && s->endless) s->round_two = 1;
  bool fade_done = false;
  if (sc.fade_in) {
    fade_done = add_clamp_max(&s->fade, 3.5, 255.0);
    s->score = 0;
  }
  switch (sc.body) {
    case SceneBody::Timed: break;
    case SceneBody::Reset:
      stage_trace("reset_stage");
      reset_stage(s);
      break;
    case SceneBody::Load: LoadStage(); break;
    case SceneBody::Create: CreateStage(); break;
    case SceneBody::Init: InitRun(s); break;
    case SceneBody::Save: SaveRecord(s); break;
    case SceneBody::Title:
      stage_trace("title");
      seq_step(s, 1, 0, true, false, static_cast<int>(GameStateId::Title));
      return;
  }
  RunTimed(s, sc);
  const StageScene* exit_scene = &sc;
  if (sc.continuation >= 0) {
    if (const StageScene* c = find_scene(sc.continuation)) {
      RunTimed(s, *c);
      exit_scene = c;
    }
  }
  Exit(s, *exit_scene, fade_done);
}

}  // namespace

void STG1_scene_m(StageState* s) {
  stage_trace_frame(s->level[2] == 0);
  Prologue(s);
  // An id without a record stands still: no movement, no count, no exit.
  if (const StageScene* sc = find_scene(s->level[2])) RunScene(s, *sc);
}
