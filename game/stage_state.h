// Game-wide progress shared by the game and the stage: the three-level step
// machine, pause and fade, scroll and brightness, score, flags, caption, and the
// dialogue and boss blocks.
#pragma once
#include <cstdint>

// The game states, level 1 of the step machine. The pause rule also counts
// 4 to 7 as playing, though nothing handles them.
enum class GameStateId : int32_t { Boot = 0, Title = 1, HiScore = 2, Stage = 3 };
constexpr int32_t kLastPlayingState = 7;

// A speaker number other than 1 or 2 is a programming fault: it aborts in every build.
[[noreturn]] void speaker_fault(int speaker);

struct TalkState {
  uint8_t event_mode;
  uint8_t talking_[2];
  uint8_t portrait_shown_[2];
  uint8_t highlight_[2];
  int32_t expression_[2];
  const char* lines_[2][3];

  // Speakers are 1 (the hero) and 2 (the opponent).
  static int Index(int speaker) {
    if (speaker != 1 && speaker != 2) speaker_fault(speaker);
    return speaker - 1;
  }
  uint8_t& talking(int speaker) { return talking_[Index(speaker)]; }
  uint8_t& portrait_shown(int speaker) { return portrait_shown_[Index(speaker)]; }
  uint8_t& highlight(int speaker) { return highlight_[Index(speaker)]; }
  int32_t& expression(int speaker) { return expression_[Index(speaker)]; }
  const char*& line(int speaker, int n) { return lines_[Index(speaker)][n]; }
};

struct BossState {
  uint8_t present;
  int32_t last_bar;
  int32_t current_bar;
  double bar_hp[16];
  double shown_hp;
  double bar_fill;
  int32_t bar_timer;
  const char* caption;
  int32_t time_limit;
};

struct StageState {
  uint8_t hud_on;
  uint8_t overlay_on;
  int32_t overlay_kind;
  uint8_t pause;
  int32_t pause_page;
  double fade;
  double scroll_speed;
  double brightness;
  int32_t stage_frames;
  int32_t high_score;
  int32_t score;
  int32_t start_score;
  uint8_t replay;
  TalkState talk;
  int32_t menu_cursor;
  // Level 1 the game state, 2 the scene, 3 the sub-scene; index 0 unused.
  int32_t level[4];
  int32_t level_frames[4];
  int32_t event_base;
  GameStateId next_state;
  BossState boss;
  uint8_t caption_on;
  int32_t caption_timer;
  double caption_y;
  const char* caption_text;
  uint8_t drain_on;
  int32_t spawn_count;
  int32_t intro_count;
  uint8_t endless;
  int32_t slow_frames;
  uint8_t round_two;
  int32_t opponent_set;

  GameStateId game_state() const { return static_cast<GameStateId>(level[1]); }
  void set_game_state(GameStateId v) { level[1] = static_cast<int32_t>(v); }
  int32_t& scene() { return level[2]; }
  int32_t& sub_scene() { return level[3]; }
  int32_t& state_frames() { return level_frames[1]; }
  int32_t& scene_frames() { return level_frames[2]; }
  int32_t& subscene_frames() { return level_frames[3]; }
};

bool seq_step(StageState* s, int level, int min_frames, bool cond, bool wait_all_down, int value);
bool all_enemies_down();
bool after_3_frames(StageState* s);
bool at_frame(StageState* s, int n);
void scene_frame2(StageState* s, int base, double scroll_step, double scroll_limit, double bright_step,
                  double bright_limit);
void scene_frame1(StageState* s, int base, double scroll_step, double scroll_limit);
void reset_stage(StageState* s);
void reset_gauges();
void show_bgm_caption(StageState* s, const char* text);
