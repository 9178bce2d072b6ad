// Boss A: three bars, no boss music; a five-way aimed volley while it walks a
// target table, a swinging fan, then aimed spreads in its last bar.
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "stage/boss.h"
#include "stage/boss_framework.h"
#include "stage/boss_volleys.h"
#include "texts.h"

namespace {

constexpr int kVolleySound = 19;

constexpr Point kBar1Targets[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
constexpr Point kBar3Targets[4] = {{348, 110}, {279, 136}, {141, 136}, {72, 110}};
constexpr Point kSwingCentre = {210, 136};

const ScenePage kIntro[6] = {
    {10, 12, boss_page(2, 1, kBossAIntro[0], 20)}, {12, 14, boss_page(1, 1, kBossAIntro[1], 20)},
    {14, 15, boss_page(2, 1, kBossAIntro[2], 20)}, {15, 16, boss_page(1, 1, kBossAIntro[3], 20)},
    {16, 17, boss_page(2, 1, kBossAIntro[4], 20)}, {17, 50, boss_page(1, 1, kBossAIntro[5], 20)},
};
const ScenePage kDefeat[6] = {
    {10, 11, boss_page(2, 1, kBossADefeat[0], 30)}, {11, 12, boss_page(1, 1, kBossADefeat[1], 30)},
    {12, 13, boss_page(2, 1, kBossADefeat[2], 30)}, {13, 14, boss_page(1, 1, kBossADefeat[3], 30)},
    {14, 15, boss_page(2, 1, kBossADefeat[4], 30)}, {15, 50, boss_page(1, 1, kBossADefeat[5], 30)},
};

void FiveWay(const ObjRecord* r) {
  const double aim = boss_aim(r);
  for (double d : {-40.0, -20.0, 0.0, 20.0, 40.0}) boss_et_gen(1, r->x, r->y, aim + d, 1.7);
  boss_request_sound(kVolleySound);
}

// Aimed at 2.2, 2.0 and 1.8, the aim taken anew for each bullet.
void AimedThree(const ObjRecord* r) {
  for (double v : {2.2, 2.0, 1.8}) boss_et_str(2, 2, r->x, r->y, boss_aim(r), v);
}

void Bar1Moving(ObjRecord* r, int t) {
  if (t % 40 == 30) FiveWay(r);
}

void Bar1Acting(ObjRecord* r, int t) {
  if (t == 40) FiveWay(r);
}

void Bar2Acting(ObjRecord* r, int t) {
  if (t % 25 != 20) return;
  for (Point hv : {Point{70, 3.0}, Point{82, 2.0}, Point{98, 2.0}, Point{110, 3.0}})
    boss_et_str(2, 2, r->x, r->y, hv.x, hv.y);
  boss_request_sound(kVolleySound);
  boss_fc_hat(3, 1, r->x, r->y);
}

void Bar3Moving(ObjRecord* r, int t) {
  if (t % 30 != 2) return;
  AimedThree(r);
  boss_request_sound(kVolleySound);
  boss_fc_hat(6, 2, r->x, r->y);
}

void Bar3Acting(ObjRecord* r, int t) {
  if (t % 20 != 2) return;
  AimedThree(r);
  const double aim = boss_aim(r);
  for (double d : {-30.0, 30.0, -60.0, 60.0, -90.0, 90.0}) boss_et_str(2, 2, r->x, r->y, aim + d, 1.8);
  boss_request_sound(kVolleySound);
  boss_fc_hat(6, 2, r->x, r->y);
}

const BossPhase kPhases[3] = {
    {.move = PhaseMove::Walk, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = kBar1Targets, .target_count = 5, .accel = 0.1, .brake = -0.07, .stand_frames = 60,
     .moving = Bar1Moving, .acting = Bar1Acting},
    {.move = PhaseMove::Swing, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = &kSwingCentre, .target_count = 1, .accel = 0.05, .brake = -0.07, .swing = {1.1, 0.9, 160.0, 45.0},
     .acting = Bar2Acting},
    {.move = PhaseMove::Walk, .dim_step = 1.3, .dim_floor = 128.0, .settle_at_once = true,
     .targets = kBar3Targets, .target_count = 4, .accel = 0.1, .brake = -0.07, .stand_frames = 60,
     .stand_dim = 0.3, .moving = Bar3Moving, .acting = Bar3Acting},
};

void Phase(ObjRecord* r, int state) { boss_phase(r, kPhases[state - 1]); }

const BossDef kBossA = {
    EN_BSA, 117, 1.0, 24.0, 3, 700.0, 6, 3, kBossAName, kIntro, 6, kDefeat, 6, Phase, nullptr, true,
};

}  // namespace

void EN_BSA_n(ObjRecord* r) { boss_create(r, kBossA); }
void EN_BSA_m(ObjRecord* r) { boss_run(r, kBossA); }
