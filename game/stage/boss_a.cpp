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

TalkPage Page(int speaker, const char* const (&lines)[3], int minimum) {
  return {speaker, 1, {lines[0], lines[1], lines[2]}, minimum, 0};
}

const ScenePage kIntro[6] = {
    {10, 12, Page(2, kBossAIntro[0], 20)}, {12, 14, Page(1, kBossAIntro[1], 20)},
    {14, 15, Page(2, kBossAIntro[2], 20)}, {15, 16, Page(1, kBossAIntro[3], 20)},
    {16, 17, Page(2, kBossAIntro[4], 20)}, {17, 50, Page(1, kBossAIntro[5], 20)},
};
const ScenePage kDefeat[6] = {
    {10, 11, Page(2, kBossADefeat[0], 30)}, {11, 12, Page(1, kBossADefeat[1], 30)},
    {12, 13, Page(2, kBossADefeat[2], 30)}, {13, 14, Page(1, kBossADefeat[3], 30)},
    {14, 15, Page(2, kBossADefeat[4], 30)}, {15, 50, Page(1, kBossADefeat[5], 30)},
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

void Bar1(ObjRecord* r) {
  boss_dim(0.3, 160.0);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      boss_settle_after_pause(r);
      return;
    case 1: {
      const Point& p = kBar1Targets[boss_cycle(r) % 5];
      boss_pick_target(r, p.x, p.y, 0.1, -0.07, 1.0, 3.0);
      return;
    }
    case 2: {
      const bool arrived = boss_move(r);
      if (t % 40 == 30) FiveWay(r);
      step_goto_if(&r->step, 3, arrived);
      return;
    }
    case 3:
      wobble_step(r);
      if (t == 40) FiveWay(r);
      if (step_goto_after(&r->step, 60, 1)) boss_cycle(r) += 1;
      return;
  }
}

void Bar2(ObjRecord* r) {
  boss_dim(0.3, 160.0);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      boss_settle_after_pause(r);
      return;
    case 1:
      boss_pick_target(r, 210.0, 136.0, 0.05, -0.07, 1.0, 3.0);
      return;
    case 2:
      if (step_goto_if(&r->step, 3, boss_move(r))) {
        boss_swing_start(r, 1.1, 0.9, 160.0, 45.0);
      }
      return;
    case 3:
      boss_swing_step(r);
      if (t % 25 == 20) {
        for (Point hv : {Point{70, 3.0}, Point{82, 2.0}, Point{98, 2.0}, Point{110, 3.0}})
          boss_et_str(2, 2, r->x, r->y, hv.x, hv.y);
        boss_request_sound(kVolleySound);
        boss_fc_hat(3, 1, r->x, r->y);
      }
      r->step.timer += 1;
      return;
  }
}

void Bar3(ObjRecord* r) {
  boss_dim(1.3, 128.0);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      boss_settle(r, 2);
      return;
    case 1: {
      const Point& p = kBar3Targets[boss_cycle(r) % 4];
      boss_pick_target(r, p.x, p.y, 0.1, -0.07, 1.0, 3.0);
      return;
    }
    case 2: {
      const bool arrived = boss_move(r);
      if (t % 30 == 2) {
        AimedThree(r);
        boss_request_sound(kVolleySound);
        boss_fc_hat(6, 2, r->x, r->y);
      }
      step_goto_if(&r->step, 3, arrived);
      return;
    }
    case 3:
      boss_dim(0.3, 128.0);
      wobble_step(r);
      if (t % 20 == 2) {
        AimedThree(r);
        const double aim = boss_aim(r);
        for (double d : {-30.0, 30.0, -60.0, 60.0, -90.0, 90.0}) boss_et_str(2, 2, r->x, r->y, aim + d, 1.8);
        boss_request_sound(kVolleySound);
        boss_fc_hat(6, 2, r->x, r->y);
      }
      if (step_goto_after(&r->step, 60, 1)) boss_cycle(r) += 1;
      return;
  }
}

void Phase(ObjRecord* r, int state) {
  if (state == 1) Bar1(r);
  else if (state == 2) Bar2(r);
  else Bar3(r);
}

const BossDef kBossA = {
    EN_BSA, 117, 1.0, 24.0, 3, 700.0, 6, 3, kBossAName, kIntro, 6, kDefeat, 6, Phase, nullptr, true,
};

}  // namespace

void EN_BSA_n(ObjRecord* r) { boss_create(r, kBossA); }
void EN_BSA_m(ObjRecord* r) { boss_run(r, kBossA); }
