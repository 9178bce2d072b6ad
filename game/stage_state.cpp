#include "stage_state.h"

#include <cstdio>
#include <cstdlib>

#include "game_state.h"
#include "objects.h"

void speaker_fault(int speaker) {
  std::fprintf(stderr, "mogurokka: no speaker %d\n", speaker);
  std::abort();
}

bool seq_step(StageState* s, int level, int min_frames, bool cond, bool wait_all_down, int value) {
  if (level < 1 || level > 2) return false;
  const bool down = !wait_all_down || all_enemies_down();
  const bool long_enough = min_frames == 0 || min_frames < s->level_frames[level];
  s->level_frames[level] += 1;
  if (!(cond && down && long_enough)) return false;
  s->level[level] = value;
  s->level_frames[level] = 0;
  for (int below = level + 1; below <= 3; ++below) {
    s->level[below] = 0;
    s->level_frames[below] = 0;
  }
  return true;
}

bool all_enemies_down() {
  const GameState& g = G();
  if (g.stage.boss.present) return false;
  for (int i = 0; i < kEnCount; ++i)
    if (g.en[i].alive && g.en[i].hp > 0.0) return false;
  return true;
}

bool after_3_frames(StageState* s) {
  s->scene_frames() += 1;
  if (s->scene_frames() < 3) return false;
  s->scene() = 9999;
  s->scene_frames() = 0;
  s->sub_scene() = 0;
  s->subscene_frames() = 0;
  return true;
}

bool at_frame(StageState* s, int n) { return s->scene_frames() == s->event_base + n; }

namespace {

void Ease(double* v, double step, double limit) {
  *v += step;
  if ((step >= 0.0 && *v >= limit) || (step < 0.0 && *v <= limit)) *v = limit;
}

void CountStageFrame(StageState* s) {
  if (!s->talk.event_mode) s->stage_frames += 1;
}

}  // namespace

void scene_frame2(StageState* s, int base, double scroll_step, double scroll_limit, double bright_step,
                  double bright_limit) {
  s->event_base = base;
  Ease(&s->scroll_speed, scroll_step, scroll_limit);
  Ease(&s->brightness, bright_step, bright_limit);
  CountStageFrame(s);
}

void scene_frame1(StageState* s, int base, double scroll_step, double scroll_limit) {
  s->event_base = base;
  Ease(&s->scroll_speed, scroll_step, scroll_limit);
  CountStageFrame(s);
}

void reset_stage(StageState* s) {
  reset_pools();
  s->fade = s->scroll_speed = s->brightness = 0.0;
  s->hud_on = s->overlay_on = s->pause = 0;
  s->overlay_kind = s->pause_page = 0;
  s->stage_frames = s->score = 0;
  TalkState& t = s->talk;
  t.event_mode = 0;
  for (int sp = 1; sp <= 2; ++sp) {
    t.talking(sp) = t.portrait_shown(sp) = t.highlight(sp) = 0;
    t.expression(sp) = 0;
    for (int n = 0; n < 3; ++n) t.line(sp, n) = "";
  }
  s->boss.present = 0;
  s->boss.time_limit = 0;
  s->caption_on = 0;
  s->drain_on = 0;
  s->spawn_count = 0;
  s->slow_frames = 0;
}

void reset_gauges() { G().pg.life_gauge = 1500.0; }

void show_bgm_caption(StageState* s, const char* text) {
  s->caption_on = 1;
  s->caption_y = 460.0;
  s->caption_timer = 0;
  s->caption_text = text;
}
