// Boss C: five bars and its own music; turning spokes while it walks a target
// table, then a swing around one point with fans, spokes, aimed rings and
// resting emitters.
#include "creators.h"
#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "res_table.h"
#include "stage/boss.h"
#include "stage/boss_framework.h"
#include "stage/boss_volleys.h"
#include "stage/stage_trace.h"
#include "stage_state.h"
#include "texts.h"

namespace boss_c {

constexpr int kVolleySound = 19;
constexpr int kEmitterSound = 15;
constexpr int kSize = 2;        // every bullet's size class
constexpr int kSpokeIndex = 2;  // the scratch f64 holding the spoke angle
constexpr int kEmitterUnread = 60;  // an emitter value nothing reads

constexpr Point kBar1Targets[4] = {{302, 110}, {118, 110}, {279, 136}, {141, 136}};
constexpr Point kSwingCentre = {210, 136};

const ScenePage kIntro[8] = {
    {10, 11, boss_page(2, 1, kBossCIntro[0], 20)}, {11, 12, boss_page(1, 2, kBossCIntro[1], 20)},
    {12, 14, boss_page(2, 2, kBossCIntro[2], 20)}, {14, 15, boss_page(1, 2, kBossCIntro[3], 20)},
    {15, 16, boss_page(2, 2, kBossCIntro[4], 20)}, {16, 17, boss_page(1, 2, kBossCIntro[5], 20)},
    {17, 18, boss_page(2, 2, kBossCIntro[6], 20)}, {18, 50, boss_page(1, 2, kBossCIntro[7], 20)},
};
// The first page is written on its third frame.
const ScenePage kDefeat[4] = {
    {10, 11, boss_page(2, 1, kBossCDefeat[0], 20, 2)},
    {11, 13, boss_page(1, 1, kBossCDefeat[1], 20)},
    {13, 14, boss_page(2, 1, kBossCDefeat[2], 20)},
    {14, 50, boss_page(1, 1, kBossCDefeat[3], 20)},
};

double& Spoke(ObjRecord* r) { return r->script_table.f[kSpokeIndex]; }

// Eight bullets: the four spokes at p, then at q, colours c, d, c, d.
void SpokeVolley(ObjRecord* r, double x, double y, double p, double q, int c, int d) {
  boss_cross(kSize, x, y, Spoke(r), {p, q}, c, d);
  boss_request_sound(kVolleySound);
}

// A ring from the aim, colour 1 at speed 2.0.
void AimedRing(const ObjRecord* r, int count, double spacing) {
  const double aim = boss_aim(r);
  boss_ring(kSize, r->x, r->y, aim, count, spacing, {{0.0, 1, 2.0}});
  boss_request_sound(kVolleySound);
}

// An emitter owned by the boss that comes to rest after fading in.
void Emitter(const ObjRecord* r, double heading, double speed) {
  const int i = vacant_eg();
  stage_trace("EG_1C_n", {double(r->slot), double(kEmitterUnread), r->x, r->y, heading, speed, 0.0}, i);
  EG_1C_n(&G().eg[i], r->slot, kEmitterUnread, r->x, r->y, heading, speed, 0.0);
  boss_fc_hat(1, 2, r->x, r->y);
}

void StartMusic(ObjRecord*) { boss_play_music(bgm_n1b2); }

void AimSpokes(ObjRecord* r) { Spoke(r) = boss_aim(r) + 90.0; }

// Stands of 180 frames; the cycle picks the spoke period and speeds.
void Bar1Fire(ObjRecord* r, int t) {
  static constexpr int kPeriod[3] = {5, 4, 3};
  static constexpr double kFirst[3] = {2.6, 2.7, 2.6};
  const int k = boss_cycle(r) % 3;
  if (t == 30) boss_fc_hat(2, 2, r->x, r->y);
  if (t < 170 && t % kPeriod[k] == 1) SpokeVolley(r, r->x, r->y, kFirst[k], 2.1, 1, 4);
}

// Two fans of ten, the faster first.
void Bar2Fire(ObjRecord* r, int t) {
  if (t == 30) boss_fc_hat(2, 2, r->x, r->y);
  if (t % 10 != 1) return;
  const double s = Spoke(r);
  boss_ring(kSize, r->x, r->y, s, 1, 0.0,
            {{-2, 4, 2.6}, {0, 4, 2.7}, {3, 4, 2.8}, {6, 4, 2.9}, {9, 4, 3.0},
             {178, 1, 2.6}, {180, 1, 2.7}, {183, 5, 2.8}, {186, 1, 2.9}, {189, 5, 3.0}});
  boss_ring(kSize, r->x, r->y, s, 1, 0.0,
            {{-2, 4, 1.8}, {0, 4, 1.9}, {3, 4, 2.0}, {6, 4, 2.1}, {9, 4, 2.2},
             {178, 1, 1.8}, {180, 1, 1.9}, {183, 5, 2.0}, {186, 1, 2.1}, {189, 5, 2.2}});
  boss_request_sound(kVolleySound);
}

void Bar3Fire(ObjRecord* r, int t) {
  if (t % 4 == 2) SpokeVolley(r, r->x, r->y, 2.6, 2.1, 4, 5);
  if (t % 80 == 10) AimedRing(r, 20, 18.0);
}

void Bar4Fire(ObjRecord* r, int t) {
  if (t % 70 == 0) Emitter(r, 0.0, 1.3);
  if (t % 80 == 50) Emitter(r, 180.0, 1.3);
  if (t % 280 == 50) boss_request_sound(kEmitterSound);
  if (t % 40 == 10) {
    const double aim = boss_aim(r);
    boss_et_str(kSize, 4, r->x, r->y, aim, 1.8);
    boss_et_str(kSize, 1, r->x, r->y, aim, 2.3);
    boss_request_sound(kVolleySound);
  }
}

// A four-bullet spoke from (x - 50, y - 50) on t mod 10 = 12 would never fire,
// so it is left out.
void Bar5Fire(ObjRecord* r, int t) {
  const double x = r->x, y = r->y;
  if (t % 15 == 2) {
    SpokeVolley(r, x + 50.0, y + 50.0, 2.6, 2.1, 7, 1);
    SpokeVolley(r, x - 50.0, y + 50.0, 2.6, 2.1, 7, 1);
  }
  if (t % 20 == 12) {
    boss_cross(kSize, x + 50.0, y - 50.0, Spoke(r), {2.6}, 7, 1);
    boss_request_sound(kVolleySound);
  }
  if (t % 180 == 130) {
    Emitter(r, 0.0, 3.3);
    boss_request_sound(kEmitterSound);
  }
  if (t % 180 == 50) Emitter(r, 180.0, 3.3);
  if (t % 90 == 10) AimedRing(r, 32, 11.25);
}

// At the target the spokes turn every frame before the bar fires.
template <void (*Fire)(ObjRecord*, int)>
void Turning(ObjRecord* r, int t) {
  Spoke(r) += 3.0;
  Fire(r, t);
}

// Bar 1 walks its table; bars 2 to 5 move once to the centre, then swing
// until the bar breaks. Only bar 2 aims its spokes on arrival.
template <void (*Fire)(ObjRecord*, int)>
constexpr BossPhase Swinging(double dim_step, double dim_floor, PhaseSwing swing, void (*arrived)(ObjRecord*)) {
  return {.move = PhaseMove::Swing, .dim_step = dim_step, .dim_floor = dim_floor, .settle_at_once = false,
          .targets = &kSwingCentre, .target_count = 1, .accel = 0.05, .brake = -0.07, .swing = swing,
          .arrived = arrived, .acting = Turning<Fire>};
}

const BossPhase kPhases[5] = {
    {.move = PhaseMove::Walk, .dim_step = 0.3, .dim_floor = 160.0, .settle_at_once = false,
     .targets = kBar1Targets, .target_count = 4, .accel = 0.1, .brake = -0.1, .stand_frames = 180,
     .arrived = AimSpokes, .acting = Turning<Bar1Fire>},
    Swinging<Bar2Fire>(0.3, 160.0, {1.11, 0.55, 160, 45}, AimSpokes),
    Swinging<Bar3Fire>(0.3, 160.0, {1.17, 0.55, 30, 15}, nullptr),
    Swinging<Bar4Fire>(0.3, 160.0, {1.17, 0.55, 30, 15}, nullptr),
    Swinging<Bar5Fire>(1.3, 128.0, {1.17, 0.55, 160, 45}, nullptr),
};

void Phase(ObjRecord* r, int state) { boss_phase(r, kPhases[state - 1]); }

const BossDef kBossC = {
    EN_BSC, 125, 0.8, 24.0, 5, 1500.0, 2, 4, kBossCName, kIntro, 8, kDefeat, 4, Phase, StartMusic, false,
};

}  // namespace boss_c

void EN_BSC_n(ObjRecord* r) { boss_create(r, boss_c::kBossC); }
void EN_BSC_m(ObjRecord* r) { boss_run(r, boss_c::kBossC); }
// No record of this kind is ever made.
void EN_BSC2_m(ObjRecord*) {}
