// Boss D: five bars with its own music; random fans that never aim, radar
// volleys that scatter upward and fall, aimed rings, and crosses turning from
// points beside the boss.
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

namespace boss_d {

constexpr int kVolleySound = 19;

// Angles A and B of phases 4 and 5: scratch f64 entries 0 and 1.
constexpr int kAngleA = 0;
constexpr int kAngleB = 1;

constexpr double kBarHps[5] = {1900.0, 1700.0, 1700.0, 2000.0, 1700.0};
constexpr Point kPhase1Targets[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
constexpr Point kPhase3Targets[4] = {{348, 110}, {279, 136}, {141, 136}, {72, 110}};
constexpr Point kCentre = {210, 136};

const ScenePage kIntro[8] = {
    {10, 11, boss_page(2, 1, kBossDIntro[0], 20)}, {11, 12, boss_page(1, 2, kBossDIntro[1], 20)},
    {12, 13, boss_page(2, 2, kBossDIntro[2], 20)}, {13, 14, boss_page(1, 2, kBossDIntro[3], 20)},
    {14, 15, boss_page(2, 2, kBossDIntro[4], 20)}, {15, 16, boss_page(1, 2, kBossDIntro[5], 20)},
    {16, 17, boss_page(2, 2, kBossDIntro[6], 20)}, {17, 50, boss_page(1, 2, kBossDIntro[7], 20)},
};
// No step 12; the first page is written on its third frame.
const ScenePage kDefeat[6] = {
    {10, 11, boss_page(2, 1, kBossDDefeat[0], 20, 2)}, {11, 13, boss_page(1, 1, kBossDDefeat[1], 20)},
    {13, 14, boss_page(2, 1, kBossDDefeat[2], 20)},    {14, 15, boss_page(1, 1, kBossDDefeat[3], 20)},
    {15, 16, boss_page(2, 1, kBossDDefeat[4], 20)},    {16, 50, boss_page(1, 1, kBossDDefeat[5], 20)},
};

double& AngleA(ObjRecord* r) { return r->script_table.f[kAngleA]; }
double& AngleB(ObjRecord* r) { return r->script_table.f[kAngleB]; }

void Burst(const ObjRecord* r, int look, int variant) { boss_fc_hat(look, variant, r->x, r->y); }

// Fans F1 to F3: nine bullets around a centre drawn from [100, 440], never
// aimed. F1's colours a and b alternate from the first bullet.
void FanF1(const ObjRecord* r, int a, int b) {
  const double centre = rand_range(340.0, 100.0);
  boss_ring(2, r->x, r->y, centre, 1, 0.0,
            {{-20, a, 4.3}, {-15, b, 3.9}, {-10, a, 3.5}, {-5, b, 3.1}, {0, a, 2.7}, {5, b, 3.1}, {10, a, 3.5},
             {15, b, 3.9}, {20, a, 4.3}});
  boss_request_sound(kVolleySound);
}

void FanF2(const ObjRecord* r) {
  const double centre = rand_range(340.0, 100.0);
  boss_ring(2, r->x, r->y, centre, 1, 0.0,
            {{-13, 1, 4.3}, {-10, 2, 3.9}, {-7, 1, 3.5}, {-5, 2, 3.1}, {0, 1, 2.7}, {5, 2, 3.1}, {7, 1, 3.5},
             {10, 2, 3.9}, {13, 1, 4.3}});
  boss_request_sound(kVolleySound);
}

void FanF3(const ObjRecord* r) {
  const double centre = rand_range(340.0, 100.0);
  boss_ring(2, r->x, r->y, centre, 1, 0.0,
            {{-20, 2, 3.01}, {-15, 8, 2.73}, {-10, 2, 2.45}, {-5, 8, 2.17}, {0, 2, 1.89}, {5, 8, 2.17},
             {10, 2, 2.45}, {15, 8, 2.73}, {20, 2, 3.01}});
  boss_request_sound(kVolleySound);
}

void RadarBullet(const ObjRecord* r, double base) {
  const double heading = rand_range(90.0, base);
  const double turn = rand_range(10.0, -5.0);
  const double speed = rand_range(2.5, 1.0);
  const int pick = RandomUpTo(1);
  const int colour = pick == 0 ? 2 : 8;
  const int i = vacant_et();
  stage_trace("ET_RDR_n", {2.0, 60.0, double(colour), r->x, r->y, heading, speed, -0.02, 90.0 + turn, 0.05, 2.3},
              i);
  ET_RDR_n(&G().et[i], 2, 60, colour, r->x, r->y, heading, speed, -0.02, 90.0 + turn, 0.05, 2.3);
}

// Nine radar bullets opening into the quarter from `base` to base + 90.
void RadarVolley(const ObjRecord* r, double base) {
  for (int k = 0; k < 9; ++k) RadarBullet(r, base);
  boss_request_sound(kVolleySound);
}

void Cross(const ObjRecord* r, double dx, double dy, double a, std::initializer_list<double> speeds, int ac,
           int bd) {
  boss_cross(2, r->x + dx, r->y + dy, a, speeds, ac, bd);
  boss_request_sound(kVolleySound);
}

void Phase1Moving(ObjRecord* r, int t) {
  if (t % 3 == 2) FanF1(r, 2, 2);
  if (t % 20 == 3) Burst(r, 1, 2);
}

void Phase1Acting(ObjRecord* r, int t) {
  if (t % 3 == 2) FanF1(r, 8, 8);
  if (t % 20 == 3) Burst(r, 1, 2);
}

// Stands still at the centre until the bar breaks.
void Phase2Acting(ObjRecord* r, int t) {
  if (t % 7 == 3) FanF1(r, 2, 8);
  if (t % 20 == 3) Burst(r, 1, 2);
  if (t % 60 == 0) {
    RadarVolley(r, 180.0);
    Burst(r, 2, 1);
  }
  if (t % 60 == 30) {
    RadarVolley(r, 270.0);
    Burst(r, 5, 1);
  }
}

void Phase3Moving(ObjRecord* r, int t) {
  if (t % 10 == 3) FanF2(r);
  if (t % 20 == 3) Burst(r, 1, 2);
}

void Phase3Acting(ObjRecord* r, int t) {
  if (t % 10 == 3) FanF3(r);
  if (t % 20 == 3) Burst(r, 1, 2);
  if (t % 3 == 1) {
    boss_ring(2, r->x, r->y, boss_aim(r), 7, 360.0 / 7.0, {{0.0, 8, 5.0}});
    boss_request_sound(kVolleySound);
    Burst(r, 4, 1);
  }
}

void Phase4Moving(ObjRecord* r, int t) {
  const double a = AngleA(r) += 3.0;
  if (t % 50 == 20) Cross(r, 50, 50, a, {2.6, 2.1, 1.6}, 2, 8);
  if (t % 50 == 40) Cross(r, -50, 50, a, {2.6, 2.1, 1.6}, 8, 2);
  if (t % 60 == 10) Cross(r, 50, -50, a, {2.6, 1.6}, 8, 8);
  if (t % 60 == 30) Cross(r, -50, -50, a, {2.6, 1.6}, 2, 2);
}

void Phase4Acting(ObjRecord* r, int t) {
  const double a = AngleA(r) += 3.0;
  if (t % 15 == 2) {
    Cross(r, 20, 20, a, {2.6, 2.1, 1.6}, 2, 3);
    Cross(r, -20, 20, a, {2.6, 2.1, 1.6}, 1, 2);
  }
  if (t % 10 == 5) {
    Cross(r, 30, -20, a, {2.6, 1.6}, 3, 4);
    Cross(r, -30, -20, a, {2.6, 1.6}, 3, 4);
  }
}

void Phase5Acting(ObjRecord* r, int t) {
  const double a = AngleA(r) += 3.0;
  const double b = AngleB(r) -= 3.0;
  if (t % 60 == 1) Burst(r, 3, 2);
  if (t % 22 == 1) {
    for (double v : {2.3, 2.0, 1.7}) {
      boss_et_str(2, 6, r->x, r->y, a, v);
      boss_et_str(2, 3, r->x, r->y, a + 180.0, v);
    }
    boss_et_str(2, 6, r->x, r->y, b, 2.3);
    boss_et_str(2, 3, r->x, r->y, b + 180.0, 2.3);
    boss_request_sound(kVolleySound);
  }
  if (t % 30 == 10) {
    // 32 ways: colour 3 on even k, 6 on odd k.
    boss_ring(2, r->x, r->y, boss_aim(r), 16, 22.5, {{0.0, 3, 2.3}, {11.25, 6, 2.3}});
    boss_request_sound(kVolleySound);
  }
  if (t % 20 == 2) Cross(r, 17, 17, a, {3.9, 3.15, 2.4}, 2, 8);
  if (t % 30 == 2) Cross(r, -17, 17, a, {3.9, 3.15, 2.4}, 8, 2);
  if (t % 40 == 12) Cross(r, 17, -17, a, {3.9, 2.4}, 2, 2);
  if (t % 50 == 12) Cross(r, -17, -17, a, {3.9, 2.4}, 8, 8);
  if (t % 50 == 3) FanF1(r, 2, 8);
  if (t % 20 == 3) Burst(r, 1, 2);
}

// Phases 3 and 4 walk the same table, darker, and settle at once.
constexpr BossPhase Walking(void (*moving)(ObjRecord*, int), void (*acting)(ObjRecord*, int)) {
  return {.move = PhaseMove::Walk, .dim_step = 1.3, .dim_floor = 128.0, .settle_at_once = true,
          .targets = kPhase3Targets, .target_count = 4, .accel = 0.05, .brake = -0.07, .stand_frames = 180,
          .stand_dim = 0.3, .moving = moving, .acting = acting};
}

const BossPhase kPhases[5] = {
    {.move = PhaseMove::Walk, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = kPhase1Targets, .target_count = 5, .accel = 0.05, .brake = -0.07, .stand_frames = 180,
     .moving = Phase1Moving, .acting = Phase1Acting},
    {.move = PhaseMove::Hold, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false, .targets = &kCentre,
     .target_count = 1, .accel = 0.05, .brake = -0.07, .acting = Phase2Acting},
    Walking(Phase3Moving, Phase3Acting),
    Walking(Phase4Moving, Phase4Acting),
    {.move = PhaseMove::Swing, .dim_step = 1.3, .dim_floor = 128.0, .settle_at_once = false, .targets = &kCentre,
     .target_count = 1, .accel = 0.05, .brake = -0.07, .swing = {1.17, 0.55, 160.0, 45.0},
     .acting = Phase5Acting},
};

void Phase(ObjRecord* r, int state) { boss_phase(r, kPhases[state - 1]); }

void IntroEnd(ObjRecord*) { boss_play_music(bgm_n1b3); }

const BossDef kBossD = {
    EN_BSD, 129, 1.0, 40.0, 5, kBarHps[0], 6, 4, kBossDName, kIntro, 8, kDefeat, 6, Phase, IntroEnd, false, kBarHps,
};

}  // namespace boss_d

void EN_BSD_n(ObjRecord* r) { boss_create(r, boss_d::kBossD); }
void EN_BSD_m(ObjRecord* r) { boss_run(r, boss_d::kBossD); }
