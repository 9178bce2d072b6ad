// Boss B: five bars and its own music; rings while it walks a target table,
// then it swings around one point with curving bullets, emitters, wide rings
// and random sprays.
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

namespace boss_b {

constexpr int kVolleySound = 19;
constexpr int kEmitterSound = 15;
constexpr double kBarHps[5] = {1200, 1300, 1300, 1300, 1300};

constexpr Point kBar1Targets[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
constexpr Point kSwingCentre = {210, 136};

const ScenePage kIntro[3] = {
    {10, 11, boss_page(2, 1, kBossBIntro[0], 20)},
    {11, 12, boss_page(1, 2, kBossBIntro[1], 20)},
    {12, 50, boss_page(2, 2, kBossBIntro[2], 20)},
};
const ScenePage kDefeat[9] = {
    {10, 11, boss_page(2, 1, kBossBDefeat[0], 30)}, {11, 12, boss_page(1, 1, kBossBDefeat[1], 30)},
    {12, 15, boss_page(2, 1, kBossBDefeat[2], 30)}, {15, 16, boss_page(1, 1, kBossBDefeat[3], 30)},
    {16, 17, boss_page(2, 1, kBossBDefeat[4], 30)}, {17, 20, boss_page(1, 1, kBossBDefeat[5], 30)},
    {20, 21, boss_page(2, 1, kBossBDefeat[6], 30)}, {21, 22, boss_page(1, 1, kBossBDefeat[7], 30)},
    {22, 50, boss_page(2, 1, kBossBDefeat[8], 30)},
};

void Curve(const ObjRecord* r, double heading, double turn) {
  boss_et_crv(270, 4, r->x, r->y, heading, 1.0, 0.05, turn, 3.5);
}

// An emitter owned by the boss; it ends when the boss's bar breaks.
void Emitter(const ObjRecord* r, double heading) {
  const int i = vacant_eg();
  stage_trace("EG_1A_n", {double(r->slot), r->x, r->y, heading, 1.3, 3.0}, i);
  EG_1A_n(&G().eg[i], r->slot, r->x, r->y, heading, 1.3, 3.0);
}

void IntroEnd(ObjRecord*) { boss_play_music(bgm_n1b1); }

void Bar1Acting(ObjRecord* r, int t) {
  if (t % 70 == 10) {
    boss_ring(2, r->x, r->y, boss_aim(r), 32, 11.25, {{0, 4, 2.0}, {0, 4, 2.5}});
    boss_request_sound(kVolleySound);
    boss_fc_hat(4, 1, r->x, r->y);
  }
  if (t % 70 == 40) {
    boss_ring(2, r->x, r->y, boss_aim(r), 24, 15.0, {{0, 1, 2.0}, {0, 1, 2.5}});
    boss_request_sound(kVolleySound);
    boss_fc_hat(1, 1, r->x, r->y);
  }
}

void Bar2Volleys(ObjRecord* r, int t) {
  if (t % 13 == 10) {
    const double curl[6][2] = {{180, -2.1}, {225, -2.5}, {270, -2.9}, {360, 2.1}, {315, 2.5}, {270, 2.9}};
    for (const auto& c : curl) Curve(r, c[0], c[1]);
    boss_request_sound(kVolleySound);
  }
  if (t % 120 == 40) {
    boss_ring(2, r->x, r->y, boss_aim(r), 16, 22.5, {{0, 1, 1.3}, {0, 1, 2.0}});
    boss_request_sound(kVolleySound);
    boss_fc_hat(1, 1, r->x, r->y);
  }
}

void Bar3Volleys(ObjRecord* r, int t) {
  const int m = t % 300;
  if (m != 50 && m != 150) return;
  Emitter(r, m == 50 ? 0.0 : 180.0);
  boss_fc_hat(1, 2, r->x, r->y);
  boss_request_sound(kEmitterSound);
}

void Bar4Volleys(ObjRecord* r, int t) {
  if (t % 33 != 10) return;
  boss_ring(2, r->x, r->y, boss_aim(r), 12, 30.0, {{0, 4, 2.0}, {10, 1, 2.5}, {0, 4, 3.0}});
  boss_request_sound(kVolleySound);
  boss_fc_hat(4, 1, r->x, r->y);
}

void Bar5Volleys(ObjRecord* r, int t) {
  if (t % 10 != 9) return;
  struct Spray {
    int colour;
    double speeds[3];
  };
  const Spray sprays[4] = {{1, {1.5, 2.5, 3.0}}, {4, {2.3, 3.0, 3.3}}, {1, {1.8, 2.3, 2.8}}, {4, {2.0, 2.5, 3.0}}};
  for (const Spray& s : sprays) {
    const double heading = rand_range(360.0, 0.0);
    for (double v : s.speeds) boss_et_str(2, s.colour, r->x, r->y, heading, v);
  }
  boss_request_sound(kVolleySound);
}

// Bar 1 walks its table; bars 2 to 5 approach the swing centre once, then
// swing with the bar's volleys until the bar breaks.
constexpr BossPhase Swinging(double dim_step, double dim_floor, PhaseSwing swing, void (*volleys)(ObjRecord*, int)) {
  return {.move = PhaseMove::Swing, .dim_step = dim_step, .dim_floor = dim_floor, .settle_at_once = false,
          .targets = &kSwingCentre, .target_count = 1, .accel = 0.05, .brake = -0.07, .swing = swing,
          .acting = volleys};
}

const BossPhase kPhases[5] = {
    {.move = PhaseMove::Walk, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = kBar1Targets, .target_count = 5, .accel = 0.1, .brake = -0.1, .stand_frames = 180,
     .acting = Bar1Acting},
    Swinging(0.3, 160.0, {0.67, 0.55, 20, 30}, Bar2Volleys),
    Swinging(0.3, 160.0, {1.17, 0.55, 30, 15}, Bar3Volleys),
    Swinging(1.3, 128.0, {1.17, 0.55, 160, 45}, Bar4Volleys),
    Swinging(1.3, 128.0, {1.17, 0.55, 160, 45}, Bar5Volleys),
};

void Phase(ObjRecord* r, int state) { boss_phase(r, kPhases[state - 1]); }

const BossDef kBossB = {
    EN_BSB, 121, 1.0, 24.0, 5, 0.0, 4, 4, kBossBName, kIntro, 3, kDefeat, 9, Phase, IntroEnd, false, kBarHps,
};

}  // namespace boss_b

void EN_BSB_n(ObjRecord* r) { boss_create(r, boss_b::kBossB); }
void EN_BSB_m(ObjRecord* r) { boss_run(r, boss_b::kBossB); }
// Kind 7 belongs to B's family, but nothing makes a record of it.
void EN_BSB2_m(ObjRecord*) {}
