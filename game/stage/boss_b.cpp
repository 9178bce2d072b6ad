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

namespace {

constexpr int kVolleySound = 19;
constexpr int kEmitterSound = 15;
constexpr double kBarHps[5] = {1200, 1300, 1300, 1300, 1300};

constexpr Point kBar1Targets[5] = {{210, 110}, {325, 110}, {95, 136}, {279, 84}, {141, 136}};
constexpr Point kSwingCentre = {210, 136};

struct Swing {
  double speed_x, speed_y, amp_x, amp_y;
};
// By bar, 2 to 5.
constexpr Swing kSwings[6] = {{}, {}, {0.67, 0.55, 20, 30}, {1.17, 0.55, 30, 15}, {1.17, 0.55, 160, 45},
                              {1.17, 0.55, 160, 45}};

TalkPage Page(int speaker, int expression, const char* const (&lines)[3], int minimum) {
  return {speaker, expression, {lines[0], lines[1], lines[2]}, minimum, 0};
}

const ScenePage kIntro[3] = {
    {10, 11, Page(2, 1, kBossBIntro[0], 20)},
    {11, 12, Page(1, 2, kBossBIntro[1], 20)},
    {12, 50, Page(2, 2, kBossBIntro[2], 20)},
};
const ScenePage kDefeat[9] = {
    {10, 11, Page(2, 1, kBossBDefeat[0], 30)}, {11, 12, Page(1, 1, kBossBDefeat[1], 30)},
    {12, 15, Page(2, 1, kBossBDefeat[2], 30)}, {15, 16, Page(1, 1, kBossBDefeat[3], 30)},
    {16, 17, Page(2, 1, kBossBDefeat[4], 30)}, {17, 20, Page(1, 1, kBossBDefeat[5], 30)},
    {20, 21, Page(2, 1, kBossBDefeat[6], 30)}, {21, 22, Page(1, 1, kBossBDefeat[7], 30)},
    {22, 50, Page(2, 1, kBossBDefeat[8], 30)},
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

void Bar1(ObjRecord* r) {
  boss_dim(0.3, 160.0);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      boss_settle_after_pause(r);
      return;
    case 1: {
      const Point& p = kBar1Targets[boss_cycle(r) % 5];
      boss_pick_target(r, p.x, p.y, 0.1, -0.1, 1.0, 3.0);
      return;
    }
    case 2:
      step_goto_if(&r->step, 3, boss_move(r));
      return;
    case 3:
      wobble_step(r);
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
      if (step_goto_after(&r->step, 180, 1)) boss_cycle(r) += 1;
      return;
  }
}

void Bar2Volleys(const ObjRecord* r, int t) {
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

void Bar3Volleys(const ObjRecord* r, int t) {
  const int m = t % 300;
  if (m != 50 && m != 150) return;
  Emitter(r, m == 50 ? 0.0 : 180.0);
  boss_fc_hat(1, 2, r->x, r->y);
  boss_request_sound(kEmitterSound);
}

void Bar4Volleys(const ObjRecord* r, int t) {
  if (t % 33 != 10) return;
  boss_ring(2, r->x, r->y, boss_aim(r), 12, 30.0, {{0, 4, 2.0}, {10, 1, 2.5}, {0, 4, 3.0}});
  boss_request_sound(kVolleySound);
  boss_fc_hat(4, 1, r->x, r->y);
}

void Bar5Volleys(const ObjRecord* r, int t) {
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

// Bars 2 to 5: one approach to the swing centre, then the swing with the
// bar's volleys until the bar breaks.
void SwingBar(ObjRecord* r, int bar) {
  if (bar <= 3)
    boss_dim(0.3, 160.0);
  else
    boss_dim(1.3, 128.0);
  const int t = r->step.timer;
  switch (r->step.value) {
    case 0:
      boss_settle_after_pause(r);
      return;
    case 1:
      boss_pick_target(r, kSwingCentre.x, kSwingCentre.y, 0.05, -0.07, 1.0, 3.0);
      return;
    case 2:
      if (step_goto_if(&r->step, 3, boss_move(r))) {
        const Swing& s = kSwings[bar];
        boss_swing_start(r, s.speed_x, s.speed_y, s.amp_x, s.amp_y);
      }
      return;
    case 3:
      boss_swing_step(r);
      if (bar == 2) Bar2Volleys(r, t);
      else if (bar == 3) Bar3Volleys(r, t);
      else if (bar == 4) Bar4Volleys(r, t);
      else Bar5Volleys(r, t);
      r->step.timer += 1;
      return;
  }
}

void Phase(ObjRecord* r, int state) {
  if (state == 1)
    Bar1(r);
  else
    SwingBar(r, state);
}

const BossDef kBossB = {
    EN_BSB, 121, 1.0, 24.0, 5, 0.0, 4, 4, kBossBName, kIntro, 3, kDefeat, 9, Phase, IntroEnd, false, kBarHps,
};

}  // namespace

void EN_BSB_n(ObjRecord* r) { boss_create(r, kBossB); }
void EN_BSB_m(ObjRecord* r) { boss_run(r, kBossB); }
// Kind 7 belongs to B's family, but nothing makes a record of it.
void EN_BSB2_m(ObjRecord*) {}
