#include "mainloop.h"

#include "draw_port.h"
#include "frame_draw.h"
#include "game_state.h"
#include "objects.h"
#include "res_table_load.h"
#include "res_table_port.h"
#include "stage/boss.h"
#include "startup.h"
#include "states.h"
#include "zarvo.h"

namespace {

void (*frame_hook)() = nullptr;

void RunStateHandler(StageState* s) {
  switch (s->game_state()) {
    case GameStateId::Boot: state_boot(); break;
    case GameStateId::Title: state_title(); break;
    case GameStateId::HiScore: state_hiscore(); break;
    case GameStateId::Stage: STG1_scene_m(s); break;
    default: break;
  }
}

bool IsPlaying(const StageState& s) {
  const int32_t v = static_cast<int32_t>(s.game_state());
  return v >= static_cast<int32_t>(GameStateId::Stage) && v <= kLastPlayingState;
}

void ResumeFromPause(StageState* s) {
  s->pause = 0;
  s->pause_page = 0;
}

}  // namespace

void set_frame_hook(void (*hook)()) { frame_hook = hook; }

bool pause_input() {
  GameState& g = G();
  InputState& in = g.input;
  read_pad(&in);
  map_buttons(&in);
  StageState& s = g.stage;
  if (s.pause) {
    const bool resume = in.pressed & (BTN_ATTACK | BTN_PAUSE);
    const bool cancel = in.pressed & BTN_SLOW;
    if (s.pause_page == 0) {
      if (resume) {
        ResumeFromPause(&s);
      } else if (cancel) {
        s.pause_page = 1;
      }
    } else if (s.pause_page == 1) {
      if (resume) {
        ResumeFromPause(&s);
      } else if (cancel) {
        stop_all_bgm();
        s.scene() = 0;
        s.sub_scene() = 0;
        s.state_frames() = 0;
        s.scene_frames() = 0;
        s.subscene_frames() = 0;
        s.pause = 0;
        s.set_game_state(GameStateId::Title);
      }
    }
  } else if (IsPlaying(s) && (in.pressed & BTN_PAUSE)) {
    s.pause_page = 0;
    s.pause = 1;
  }
  return true;
}

void serve_sound_requests() {
  for (SoundSlot& slot : G().sounds) {
    if (!slot.request) continue;
    port_stop_sound(slot.handle);
    port_play_sound(slot.handle, 1, 1);
  }
  for (SoundSlot& slot : G().sounds) slot.request = 0;
}

bool frame_wait() {
  GameState& g = G();
  FrameTiming& t = g.timing;
  PresentFrame();
  if (PumpMessages() == -1) return set_quit_tag("メッセージループ例外");
  if (!g.config.vsync_wait) {
    const int target = t.frame_count % 3 == 0 ? 16 : 17;
    while (GetTimeMs() - t.last_frame_ms < target) {
      if (PumpMessages() == -1) return false;
    }
  }
  const int now = GetTimeMs();
  t.ms_accum += now - t.last_frame_ms;
  t.last_frame_ms = now;
  if (t.frame_count % 30 == 0) {
    if (t.ms_accum != 0) t.fps = 30000.0 / t.ms_accum;
    t.ms_accum = 0;
  }
  t.frame_count += 1;
  if (t.frame_count % 30 != 0) return true;
  if (!CheckKeyDown(KEY_ESCAPE)) {
    t.escape_seen = 0;
    return true;
  }
  if (!t.escape_seen) {
    t.escape_seen = 1;
    return true;
  }
  return set_quit_tag("エスケープキー");
}

void run_frame() {
  GameState& g = G();
  pause_input();
  if (g.stage.pause != 1) RunStateHandler(&g.stage);
  update_all();
  draw_frame();
  serve_sound_requests();
  // The tamper guard of the score and gauge is left out.
  if (frame_hook) frame_hook();
  frame_wait();
}

int game_main() {
  if (!startup()) return 0;
  GameState& g = G();
  g.stage.set_game_state(GameStateId::Boot);
  while (!g.quit_flag) run_frame();
  WaitMilliseconds(150);
  EndEngine();
  port_attach_engine(false);
  return 0;
}
