// What every boss shares: the creator, the per-frame order with its prologue,
// the intro and defeat scenes, the dialogue pages and the move-to-target steps.
// A boss is a BossDef plus its battle phase code.
#pragma once
#include "objrecord.h"
#include "stage/boss_volleys.h"

// One dialogue page: written on its write frame, left after its minimum.
struct TalkPage {
  int speaker;      // 1 hero, 2 opponent
  int expression;   // 1 to 4
  const char* lines[3];  // "" when the page does not fill a line
  int minimum;      // frames
  int write_frame;  // step frame counter that writes the page
};

// A page of three lines; written on the step's first frame unless write_frame says otherwise.
inline TalkPage boss_page(int speaker, int expression, const char* const (&lines)[3], int minimum,
                          int write_frame = 0) {
  return {speaker, expression, {lines[0], lines[1], lines[2]}, minimum, write_frame};
}

// A page at its step of a dialogue scene, and the step it goes to.
struct ScenePage {
  int step;
  int next;
  TalkPage page;
};

struct BossDef {
  int kind;
  int sprite;
  double scale;
  double shot_radius;
  int bars;
  double bar_hp;  // every bar's hit points
  int entry_variant;
  int eraser_variant;
  const char* caption;
  const ScenePage* intro;
  int intro_pages;
  const ScenePage* defeat;
  int defeat_pages;
  void (*phase)(ObjRecord* r, int state);  // battle state 1 .. bars
  void (*intro_end)(ObjRecord* r);         // music at the intro's end; may be null
  bool clears_event_on_leave;
  const double* bar_hps = nullptr;  // per bar, 1-based order from bar 1; null: bar_hp for all
  int (*bar_bonus)(int time_left) = nullptr;  // score for a broken bar or the defeat; null: 100
  int leave_frames = 0;  // defeat step 50 flies this many frames; 0: until y < -32
};

constexpr int kIntroEndStep = 50;
constexpr int kDefeatLeaveStep = 50;
constexpr int kDefeatFreeStep = 51;
constexpr int kDefeatState = 99;
constexpr int kCycleIndex = 3;  // the scratch i32 counting a phase's move cycles

void boss_create(ObjRecord* r, const BossDef& d);
void boss_run(ObjRecord* r, const BossDef& d);

// Writes a page into the dialogue state.
void boss_write_page(const TalkPage& p);

// Move-to-target steps. Pick sets the target and the speed rule and enters step 2;
// move runs one frame of step 2 and tells whether the boss has arrived.
void boss_pick_target(ObjRecord* r, double tx, double ty, double accel, double brake, double min_speed,
                      double max_speed);
bool boss_move(ObjRecord* r);
// Step 0 of a phase, on its last frame: aura, new base, cleared table, step 1.
void boss_settle(ObjRecord* r, int aura);
// Step 0 of the phases that pause 60 frames first, then settle with aura 1.
void boss_settle_after_pause(ObjRecord* r);

// How a battle phase moves. Step 0 settles, step 1 picks the next target,
// step 2 moves there, step 3 acts at the target.
enum class PhaseMove {
  Walk,   // wobbles at each target for stand_frames, then picks the next
  Swing,  // swings around the target until the bar breaks
  Hold,   // stands still at the target until the bar breaks
};

struct PhaseSwing {
  double speed_x, speed_y, amp_x, amp_y;
};

// One battle phase: its moves, and the boss's own volleys as hooks. The hooks
// get the step timer of the frame's start.
struct BossPhase {
  PhaseMove move;
  double dim_step, dim_floor;  // the background, every frame
  bool settle_at_once;         // step 0: aura 2 at once; else 60 frames, then aura 1
  const Point* targets;        // step 1 takes targets[cycle % target_count]
  int target_count;
  double accel, brake;         // the move's speed rule, between 1.0 and 3.0
  PhaseSwing swing = {};       // Swing
  int stand_frames = 0;        // Walk
  double stand_dim = 0.0;      // Walk: step 3 first dims again by this to dim_floor; 0: not
  void (*moving)(ObjRecord* r, int t) = nullptr;  // step 2, after each move frame
  void (*arrived)(ObjRecord* r) = nullptr;        // on reaching the target, after the swing starts
  void (*acting)(ObjRecord* r, int t) = nullptr;  // step 3, after the wobble or swing
};

// Runs one frame of a battle phase.
void boss_phase(ObjRecord* r, const BossPhase& p);

// Creator calls of the bosses, traced; each takes its pool's free record.
void boss_et_gen(int colour, double x, double y, double heading, double speed);
void boss_et_str(int size_class, int colour, double x, double y, double heading, double speed);
void boss_et_crv(int curve_frames, int colour, double x, double y, double heading, double speed, double rate,
                 double turn, double limit);
void boss_fc_hat(int look, int variant, double x, double y);
// The boss music of the intro's end: the track (a BgmId), then its caption.
void boss_play_music(int bgm);
void boss_request_sound(int slot);
