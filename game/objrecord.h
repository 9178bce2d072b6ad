// The one record of every game object, and the step pair of the phase routines.
#pragma once
#include <cstdint>

struct StepPair {
  int32_t value;
  int32_t timer;  // frames spent in the value
};

struct ScriptTable {
  double f[15];
  int32_t i[12];
  uint8_t b[3];
};

struct ObjRecord {
  uint8_t vacant;
  uint8_t alive;
  int32_t kind;
  int32_t param;
  int32_t colour;
  int32_t size_class;
  int32_t slot;
  int32_t owner;
  uint8_t kill;
  StepPair state;
  StepPair step;
  double x, y;
  double base_x, base_y;
  double heading;
  double speed;
  double turn_rate;
  double accel;
  double bullet_vel_x, bullet_vel_y;
  double wobble_x, wobble_y;
  double burst_rate;
  double curve_rate;
  double speed_rate1;
  double burst_radius;
  double vel_x, vel_y;
  double phase_x, phase_y;
  double phase_speed_x, phase_speed_y;
  double amp_x, amp_y;
  double speed_limit1;
  double move_x, move_y;
  double move_heading, move_speed;
  double speed_rate2;
  double drift_x, drift_y;
  double swing_phase, swing_speed, swing_amp;
  double speed_limit2;
  double puff4_x, puff4_y, puff5_x, puff5_y;
  uint8_t extra_puffs;
  double puff6_x, puff6_y;
  int32_t attack_kind;
  ScriptTable script_table;
  int32_t attack_count;
  int32_t fire_frame1, fire_frame2, fire_frame3;
  uint8_t visible;
  uint8_t generic_draw;
  int32_t actor_draw;
  int32_t sprite;
  uint8_t transparent;
  int32_t layer;
  int32_t blend_mode;
  double blend_value;
  double blend_step;
  double scale;
  double scale_base, scale_add, scale_step;
  double angle;
  double spin;
  double spin_rate;
  int32_t anim_count;
  double core_scale;
  double hp;
  uint8_t hits_player;
  uint8_t shootable;
  double radius_vs_player;
  double radius_vs_shot;
  uint8_t bar_break, defeated;
  int32_t glow_level;
  uint8_t slow;
  uint8_t no_hit;
  int32_t iparam[7];
  int32_t phase_len1, phase_len2;
  int32_t cursor;
  double fparam[8];
  // The bosses' own movement: acceleration, brake, speed bounds, move target,
  // and the swing per axis (degrees, degrees per frame, pixels).
  double boss_accel;
  double brake;
  double min_speed, max_speed;
  double target_x, target_y;
  double swing_phase_x, swing_phase_y;
  double swing_speed_x, swing_speed_y;
  double swing_amp_x, swing_amp_y;
};

// Object kinds by name.
enum ObjKind : int32_t {
  EN_BSA = 5, EN_BSB = 6, EN_BSB2 = 7, EN_BSC = 8, EN_BSC2 = 9, EN_BSD = 10, EN_BSE = 12, EN_BSE2 = 15,
  EN_ZA = 22, EN_ZB = 23, EN_ZC = 24, EN_TA = 30, EN_TB = 31, EN_TC = 32, EN_TD = 33,
  MT_SHOT = 37, MT_W38 = 38, MT_W40 = 40, MT_W41 = 41, MT_W47 = 47, MT_DEL_ET = 51,
  EG_1A = 52, EG_1B = 53, EG_1C = 54,
  ET_GEN = 60, ET_STR = 72, ET_ACC = 73, ET_RDR = 74, ET_CRV = 75,
  AT_POW = 80, AT_POWH = 81, AT_LIFE = 82,
  FC_AURA = 84, FC_EXP = 85, FC_HAJ = 86, FC_HAT = 87, FC_ENW = 88,
  BG_BASE = 89, BG_SUB = 90, FC_SLD = 91, SK_TAC = 92, SK_KAW = 93, SP_SEL = 95,
};
constexpr int kKindCount = 96;
