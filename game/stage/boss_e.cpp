// Boss E: the final boss, five bars with boss music; rings, curling bullets,
// jittered rings and crosses. From the second endless pass on (round_two) it
// plays other music and fires further bullets.
#include "creators.h"
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "res_table.h"
#include "stage/boss.h"
#include "stage/boss_framework.h"
#include "stage/boss_volleys.h"
#include "stage/stage_trace.h"
#include "texts.h"
#include "zarvo.h"

namespace boss_e {

constexpr int kVolleySound = 19;
// Scratch f64 entries of the phases' turning angles.
constexpr int kAngleA = 3;
constexpr int kAngleB = 4;
constexpr int kStandFrames = 180;

constexpr double kBarHps[5] = {1500, 2000, 1800, 2000, 2300};
constexpr Point kPhase1Targets[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
constexpr Point kPhase34Targets[4] = {{348, 110}, {279, 136}, {141, 136}, {72, 110}};
constexpr Point kSwingCentre = {210, 136};

const ScenePage kIntro[7] = {
    {10, 11, boss_page(1, 1, kBossEIntro[0], 20, 2)}, {11, 12, boss_page(2, 1, kBossEIntro[1], 20)},
    {12, 13, boss_page(1, 1, kBossEIntro[2], 20)},    {13, 14, boss_page(2, 1, kBossEIntro[3], 20)},
    {14, 15, boss_page(1, 1, kBossEIntro[4], 20)},    {15, 16, boss_page(2, 2, kBossEIntro[5], 20)},
    {16, 50, boss_page(1, 1, kBossEIntro[6], 20)},
};
const ScenePage kDefeat[12] = {
    {10, 11, boss_page(2, 1, kBossEDefeat[0], 20, 2)}, {11, 13, boss_page(1, 1, kBossEDefeat[1], 20)},
    {13, 15, boss_page(2, 1, kBossEDefeat[2], 20)},    {15, 16, boss_page(1, 1, kBossEDefeat[3], 20)},
    {16, 19, boss_page(1, 1, kBossEDefeat[4], 20)},    {19, 20, boss_page(2, 1, kBossEDefeat[5], 20)},
    {20, 21, boss_page(1, 1, kBossEDefeat[6], 20)},    {21, 22, boss_page(2, 2, kBossEDefeat[7], 20)},
    {22, 23, boss_page(1, 1, kBossEDefeat[8], 20)},    {23, 24, boss_page(2, 1, kBossEDefeat[9], 20)},
    {24, 25, boss_page(1, 1, kBossEDefeat[10], 20)},   {25, 50, boss_page(2, 1, kBossEDefeat[11], 20)},
};

bool RoundTwo() { return G().stage.round_two != 0; }
double& AngleA(ObjRecord* r) { return r->script_table.f[kAngleA]; }
double& AngleB(ObjRecord* r) { return r->script_table.f[kAngleB]; }

void Sound() { boss_request_sound(kVolleySound); }

void IntroEnd(ObjRecord*) { boss_play_music(RoundTwo() ? bgm_n1b2 : bgm_n1b1); }

// The whole seconds left of the broken bar's time limit.
int TimeBonus(int time_left) { return time_left / 60; }

void Phase1Acting(ObjRecord* r, int t) {
  if (t % 20 == 15) {
    const double aim = boss_aim(r);
    if (RoundTwo())
      boss_ring(2, r->x, r->y, aim, 32, 11.25,
                {{0, 4, 10}, {0, 4, 13}, {3, 4, 10}, {3, 4, 13}, {-3, 4, 10}, {-3, 4, 13}});
    else
      boss_ring(2, r->x, r->y, aim, 32, 11.25, {{0, 4, 10}, {0, 4, 13}});
    boss_fc_hat(4, 1, r->x, r->y);
    Sound();
  }
  if (t % 20 == 10) {
    const double aim = boss_aim(r);
    if (RoundTwo())
      boss_ring(2, r->x, r->y, aim, 24, 15.0,
                {{0, 1, 8}, {0, 1, 11}, {3, 1, 10}, {3, 4, 13}, {-3, 1, 10}, {-3, 4, 13}});
    else
      boss_ring(2, r->x, r->y, aim, 24, 15.0, {{0, 1, 8}, {0, 1, 11}});
    boss_fc_hat(1, 1, r->x, r->y);
    Sound();
  }
}

struct Curl {
  double heading, turn, limit;
  int colour;
};
constexpr Curl kCurls[12] = {
    {180, -2.1, 3.5, 4}, {225, -2.5, 3.5, 4}, {270, -2.9, 3.5, 4}, {360, 2.1, 3.5, 4},
    {315, 2.5, 3.5, 4},  {270, 2.9, 3.5, 4},  {180, -2.1, 2.5, 1}, {225, -2.5, 2.5, 1},
    {270, -2.9, 2.5, 1}, {360, 2.1, 2.5, 1},  {315, 2.5, 2.5, 1},  {270, 2.9, 2.5, 1},
};

void Phase2Acting(ObjRecord* r, int t) {
  if (t % 13 == 10) {
    for (const Curl& c : kCurls) {
      const int curve_frames = 170 + RandomUpTo(30);
      boss_et_crv(curve_frames, c.colour, r->x, r->y, c.heading, 1.0, 0.05, c.turn, c.limit);
    }
    Sound();
  }
  if (t % 60 < 40 && t % 5 == 3) {
    const double aim = boss_aim(r);
    if (RoundTwo())
      boss_ring(2, r->x, r->y, aim, 16, 22.5,
                {{0, 1, 7.3}, {0, 2, 9.0}, {0, 3, 12.0}, {0, 1, 4.3}, {0, 1, 14.3}});
    else
      boss_ring(2, r->x, r->y, aim, 16, 22.5, {{0, 1, 7.3}, {0, 2, 9.0}, {0, 3, 12.0}});
    boss_fc_hat(1, 1, r->x, r->y);
    Sound();
  }
}

// Nine bullets about a random heading between 100 and 440, colours 1 and 2 in
// turn, at each of the speeds.
void RandomNine(const ObjRecord* r, const double (&offsets)[9], std::initializer_list<double> speeds) {
  const double base = rand_range(340.0, 100.0);
  for (double v : speeds)
    for (int k = 0; k < 9; ++k) boss_et_str(2, k % 2 ? 2 : 1, r->x, r->y, base + offsets[k], v);
  Sound();
}

// Fifteen directions, each bullet turned by its own draw of -3 to 3 degrees.
void JitterRing(const ObjRecord* r) {
  const double aim = boss_aim(r);
  const bool r2 = RoundTwo();
  for (int k = 0; k < 15; ++k) {
    const double h = aim + 24.0 * k;
    const double j = rand_range(6.0, 0.0) - 3.0;
    boss_et_str(2, 4, r->x, r->y, h + j, 7.0);
    if (!r2) continue;
    const double j2 = rand_range(6.0, 0.0) - 3.0;
    boss_et_str(2, 4, r->x, r->y, h + j2, 3.0);
    const double j3 = rand_range(6.0, 0.0) - 3.0;
    boss_et_str(2, 4, r->x, r->y, h + j3, 5.0);
  }
  boss_fc_hat(4, 1, r->x, r->y);
  Sound();
}

void Phase3Moving(ObjRecord* r, int t) {
  if (t % 10 == 3) RandomNine(r, {-13, -10, -7, -5, 0, 5, 7, 10, 13}, {5.1});
  if (t % 20 == 3) boss_fc_hat(1, 2, r->x, r->y);
}

void Phase3Acting(ObjRecord* r, int t) {
  if (t % 10 == 3) RandomNine(r, {-20, -15, -10, -5, 0, 5, 10, 15, 20}, {5.1, 2.1});
  if (t % 20 == 3) boss_fc_hat(1, 2, r->x, r->y);
  if (t % 3 == 1) JitterRing(r);
}

void Cross(ObjRecord* r, double dx, double dy, std::initializer_list<double> speeds, int ac, int bd) {
  boss_cross(2, r->x + dx, r->y + dy, AngleA(r), speeds, ac, bd);
  Sound();
}

// Phase 4's crosses below the boss, its crosses above, and the inner pair.
void LowerCrosses(ObjRecord* r) {
  Cross(r, 50, 50, {2.6, 2.1, 1.6}, 2, 3);
  Cross(r, -50, 50, {2.6, 2.1, 1.6}, 1, 2);
}
void UpperCrosses(ObjRecord* r, double d) {
  Cross(r, d, -d, {2.6, 1.6}, 3, 4);
  Cross(r, -d, -d, {2.6, 1.6}, 3, 4);
}

void Phase4Moving(ObjRecord* r, int t) {
  AngleA(r) += 3.0;
  if (t % 10 == 2) LowerCrosses(r);
  if (t % 10 == 7) {
    UpperCrosses(r, 50);
    if (RoundTwo()) UpperCrosses(r, 20);
  }
}

void Phase4Acting(ObjRecord* r, int t) {
  AngleA(r) += 3.0;
  if (t % 5 == 2) LowerCrosses(r);
  if (t % 13 == 12) UpperCrosses(r, 50);
  if (RoundTwo() && t % 10 == 7) UpperCrosses(r, 20);
}

// Twenty-four directions from the aim, three shots each; six with round_two.
void Phase5Spread(const ObjRecord* r, bool six) {
  const double aim = boss_aim(r);
  if (six)
    boss_ring(2, r->x, r->y, aim, 24, 15.0,
              {{0, 4, 2.0}, {10, 1, 3.0}, {0, 4, 4.0}, {10, 4, 5.0}, {0, 4, 6.0}, {10, 4, 7.0}});
  else
    boss_ring(2, r->x, r->y, aim, 24, 15.0, {{0, 4, 2.0}, {10, 1, 3.0}, {0, 4, 4.0}});
  boss_fc_hat(4, 1, r->x, r->y);
  Sound();
}

void Phase5Battle(ObjRecord* r, int t) {
  const double a = AngleA(r), b = AngleB(r);
  const double x = r->x, y = r->y;
  if (t % 60 == 1) boss_fc_hat(3, 2, x, y);
  if (t % 22 == 1) {
    struct Bullet {
      double heading;
      int colour;
      double speed;
    };
    const Bullet eight[8] = {{a, 6, 7.3}, {a + 180, 3, 6.3}, {a, 6, 5.0}, {a + 180, 3, 4.0},
                             {a, 6, 4.7}, {a + 180, 3, 5.7}, {b, 6, 6.3}, {b + 180, 3, 7.3}};
    for (const Bullet& s : eight) boss_et_str(2, s.colour, x, y, s.heading, s.speed);
    Sound();
  }
  if (t % 50 == 10) {
    const double aim = boss_aim(r);
    for (int k = 0; k < 32; ++k) boss_et_str(2, k % 2 ? 6 : 3, x, y, aim + 11.25 * k, 2.3);
    Sound();
  }
  if (t % 13 == 2) {
    Cross(r, 50, 50, {5.6, 3.1, 2.6}, 2, 3);
    Cross(r, -50, 50, {6.6, 4.1, 3.6}, 1, 2);
  }
  if (t % 13 == 12) {
    Cross(r, 50, -50, {5.6, 3.6}, 3, 4);
    Cross(r, -50, -50, {5.6, 3.6}, 3, 4);
  }
  if (t % 30 == 5) Phase5Spread(r, false);
  if (RoundTwo() && t % 15 == 1) Phase5Spread(r, true);
}

void Phase5Acting(ObjRecord* r, int t) {
  AngleA(r) += 3.0;
  AngleB(r) -= 3.0;
  Phase5Battle(r, t);
}

// Phases 3 and 4 walk the same table, darker, and settle at once.
constexpr BossPhase Walking(void (*moving)(ObjRecord*, int), void (*acting)(ObjRecord*, int)) {
  return {.move = PhaseMove::Walk, .dim_step = 1.3, .dim_floor = 128.0, .settle_at_once = true,
          .targets = kPhase34Targets, .target_count = 4, .accel = 0.05, .brake = -0.07,
          .stand_frames = kStandFrames, .stand_dim = 0.3, .moving = moving, .acting = acting};
}

constexpr BossPhase Swinging(double dim_step, double dim_floor, PhaseSwing swing, void (*acting)(ObjRecord*, int)) {
  return {.move = PhaseMove::Swing, .dim_step = dim_step, .dim_floor = dim_floor, .settle_at_once = false,
          .targets = &kSwingCentre, .target_count = 1, .accel = 0.05, .brake = -0.07, .swing = swing,
          .acting = acting};
}

const BossPhase kPhases[5] = {
    {.move = PhaseMove::Walk, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = kPhase1Targets, .target_count = 5, .accel = 0.1, .brake = -0.1, .stand_frames = kStandFrames,
     .acting = Phase1Acting},
    Swinging(0.3, 160.0, {0.67, 0.55, 20.0, 30.0}, Phase2Acting),
    Walking(Phase3Moving, Phase3Acting),
    Walking(Phase4Moving, Phase4Acting),
    Swinging(1.3, 128.0, {1.17, 0.55, 160.0, 45.0}, Phase5Acting),
};

void Phase(ObjRecord* r, int state) { boss_phase(r, kPhases[state - 1]); }

const BossDef kBossE = {
    .kind = EN_BSE,
    .sprite = 121,
    .scale = 1.0,
    .shot_radius = 40.0,
    .bars = 5,
    .bar_hp = kBarHps[0],
    .entry_variant = 6,
    .eraser_variant = 4,
    .caption = kBossEName,
    .intro = kIntro,
    .intro_pages = 7,
    .defeat = kDefeat,
    .defeat_pages = 12,
    .phase = Phase,
    .intro_end = IntroEnd,
    .clears_event_on_leave = false,
    .bar_hps = kBarHps,
    .bar_bonus = TimeBonus,
    .leave_frames = 180,
};

}  // namespace boss_e

void EN_BSE_n(ObjRecord* r) { boss_create(r, boss_e::kBossE); }
void EN_BSE_m(ObjRecord* r) { boss_run(r, boss_e::kBossE); }
// The kind-15 script of this boss's family: no record of that kind is ever made.
void EN_BSE2_m(ObjRecord*) {}
