// All of the game's state in one record with one reset.
#pragma once
#include <cstdint>

#include "game_files.h"
#include "input_map.h"
#include "objrecord.h"
#include "stage_state.h"

// Pool sizes. Pools with a finder keep one spare record after their last: a
// full finder hands it out, and no pass visits it.
constexpr int kEnCount = 100;
constexpr int kEgCount = 50;
constexpr int kMtCount = 100;
constexpr int kEtCount = 2000;
constexpr int kAtCount = 200;
constexpr int kFcCount = 2000;
constexpr int kBgCount = 20;
constexpr int kSpCount = 10;
constexpr int kActCount = 100;

struct SpriteEntry {
  int32_t graph;
  int32_t width, height;
  uint8_t animated;
  int32_t frames_per_cell;
  int32_t next_sprite;
};
constexpr int kSpriteCount = 2000;

struct SoundSlot {
  int32_t handle;
  uint8_t request;
};
constexpr int kSoundSlotCount = 128;

struct BgmSlot {
  int32_t handle;
  int32_t loop_ms;
};

struct StaffLine {
  uint8_t alive;
  double x, y;
  const char* text[3];
  int32_t mode;
};
constexpr int kStaffLineCount = 30;

struct PlayerGlobals {
  double life_gauge;
  double work_value;
  int32_t shot_linger;   // frames the volley counter runs on after attack is let go
  int32_t volley_count;
  int32_t no_hit_timer;  // frames left without bullet hits
  uint8_t free_move;     // neither slow nor attack held
};

struct FrameTiming {
  int32_t last_frame_ms;
  int32_t frame_count;
  int32_t ms_accum;
  double fps;
  uint8_t escape_seen;
};

struct GameState {
  ObjRecord en[kEnCount + 1];
  ObjRecord eg[kEgCount + 1];
  ObjRecord mt[kMtCount + 1];
  ObjRecord et[kEtCount + 1];
  ObjRecord at[kAtCount + 1];
  ObjRecord fc[kFcCount + 1];
  ObjRecord bg[kBgCount];
  ObjRecord sp[kSpCount];
  ObjRecord act[kActCount];
  ObjRecord player;
  int32_t last_found;

  PlayerGlobals pg;
  StageState stage;
  InputState input;
  GameConfig config;

  SpriteEntry sprites[kSpriteCount];
  SoundSlot sounds[kSoundSlotCount];
  BgmSlot bgm[5];
  StaffLine staff[kStaffLineCount];

  FrameTiming timing;
  uint8_t quit_flag;
  char exit_tag[64];
};

GameState& G();
// Everything zero, then the start values: every pool record vacant, empty
// dialogue lines, no fade.
// The trace keeps its switch and loses its entries.
void reset_game();

// Sets the quit flag and keeps the tag; false, for callers that fail with it.
bool set_quit_tag(const char* tag);
// The line that says on standard error why the game ends at its start.
void tell_failed_start(const char* format, ...) __attribute__((format(printf, 1, 2)));
