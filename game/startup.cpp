#include "startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw_port.h"
#include "game_files.h"
#include "game_state.h"
#include "game_trace.h"
#include "objects.h"
#include "texts.h"
#include "zarvo.h"

namespace {

constexpr int kRandomSeed = 33557799;
constexpr double kScaleFactors[5] = {0.0, 1.5, 1.6, 2.0, 2.5};

// Each engine call of the start-up, in the trace as "<call> <arguments>".
void Note(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Note(const char* call, const char* fmt, ...) {
  if (!trace_enabled()) return;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  trace_event(call, buf);
}

// Engine calls 1 to 8; false when the engine does not start.
bool StartEngine(const GameConfig& c) {
  Note("SetLogEnabled", "0");
  SetLogEnabled(0);
  Note("SetWindowTitle", "%s", kTextWindowTitle);
  SetWindowTitle(kTextWindowTitle);
  const int bpp = c.colour32 ? 32 : 16;
  Note("SetScreenMode", "640 480 %d 60", bpp);
  SetScreenMode(640, 480, bpp, 60);
  Note("SetAlwaysRun", "1");
  SetAlwaysRun(1);
  Note("SetVSyncWait", "%d", c.vsync_wait);
  SetVSyncWait(c.vsync_wait);
  Note("ChangeWindowMode", "%d", c.window_mode);
  ChangeWindowMode(c.window_mode);
  if (c.window_mode == 1 && c.scale_index != 0) {
    if (c.scale_index >= 1 && c.scale_index <= 4) {
      Note("SetWindowScale", "%g -1", kScaleFactors[c.scale_index]);
      SetWindowScale(kScaleFactors[c.scale_index], -1.0);
    } else {
      tell_failed_start(kTextBadWindowScale, c.scale_index);
      set_quit_tag("windowサイズ設定ミス");
    }
  }
  Note("InitEngine", "%s", "");
  return InitEngine() != -1;
}

// Engine calls 9 to 17.
void SetUpEngine() {
  Note("SetGraphCreationFlag", "0");
  SetGraphCreationFlag(0);
  Note("SetSoundKeepMode", "0");
  SetSoundKeepMode(0);
  Note("SetUseArchive", "1");
  SetUseArchive(1);
  Note("SetArchiveExtension", "hsd");
  SetArchiveExtension("hsd");
  Note("SetTransparentColor", "0 0 0");
  SetTransparentColor(0, 0, 0);
  Note("SetDrawingTarget", "-2");
  SetDrawingTarget(DRAW_SCREEN_BACK);
  Note("SeedRandom", "%d", kRandomSeed);
  SeedRandom(kRandomSeed);
  const int keys[8] = {KEY_Z, KEY_X, KEY_C, KEY_V, KEY_A, KEY_S, KEY_D, KEY_F};
  for (int b = 0; b < 8; ++b) {
    Note("SetPadKeyMap", "1 0x%x 0x%x -1 -1 -1", PAD_BUTTON_1 << b, keys[b]);
    SetPadKeyMap(1, PAD_BUTTON_1 << b, keys[b], -1, -1, -1);
  }
  port_create_fonts();
}

}  // namespace

bool startup() {
  GameState& g = G();
  std::strncpy(g.exit_tag, "INITA___", sizeof g.exit_tag - 1);
  g.exit_tag[sizeof g.exit_tag - 1] = '\0';
  StageState& s = g.stage;
  s.set_game_state(GameStateId::Boot);
  s.scene() = 0;
  s.state_frames() = 0;
  s.scene_frames() = 0;

  if (!load_config(&g.config)) {
    tell_failed_start("%s", kTextNoConfigFile);
    return false;
  }
  if (!StartEngine(g.config)) return false;
  port_attach_engine(true);
  SetUpEngine();

  for (SpriteEntry& e : g.sprites) e.graph = 0;
  for (BgmSlot& b : g.bgm) b.handle = 0;
  for (SoundSlot& r : g.sounds) r.request = 0;

  FrameTiming& t = g.timing;
  t.last_frame_ms = GetTimeMs();
  t.frame_count = 0;
  t.ms_accum = 0;
  t.escape_seen = 0;
  s.fade = 255.0;
  s.replay = 0;
  s.pause = 0;

  reset_pools();

  InputState& in = g.input;
  for (int b = 0; b < 5; ++b) in.button_number[b] = g.config.buttons[b];
  in.raw_buttons = in.raw_dirs = 0;
  in.held = in.held_dirs = in.prev = in.prev_dirs = 0;
  in.pressed = in.pressed_dirs = in.released = in.released_dirs = 0;

  s.high_score = load_high_score();
  return true;
}
