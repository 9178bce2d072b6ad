#include "stage/boss_volleys.h"

#include <algorithm>
#include <cmath>

#include "game_state.h"
#include "gmath.h"
#include "objects.h"
#include "stage/boss_framework.h"

double boss_aim_from(double x, double y) {
  const ObjRecord& p = G().player;
  return angle_to(x, y, p.x, p.y);
}

double boss_aim(const ObjRecord* r) { return boss_aim_from(r->x, r->y); }

void boss_dim(double step, double floor) {
  double& b = G().stage.brightness;
  b = std::max(b - step, floor);
}

void boss_brighten(double step) {
  double& b = G().stage.brightness;
  b = std::min(b + step, 255.0);
}

int& boss_cycle(ObjRecord* r) { return r->script_table.i[kCycleIndex]; }

void boss_swing_start(ObjRecord* r, double speed_x, double speed_y, double amp_x, double amp_y) {
  snap_base_pos(r);
  r->swing_phase_x = r->swing_phase_y = 0.0;
  r->swing_speed_x = speed_x;
  r->swing_speed_y = speed_y;
  r->swing_amp_x = amp_x;
  r->swing_amp_y = amp_y;
}

void boss_swing_step(ObjRecord* r) {
  r->swing_phase_x += r->swing_speed_x;
  r->swing_phase_y += r->swing_speed_y;
  r->move_x = std::sin(r->swing_phase_x * kPi / 180.0) * r->swing_amp_x;
  r->move_y = std::sin(r->swing_phase_y * kPi / 180.0) * r->swing_amp_y;
}

void boss_ring(int size_class, double x, double y, double base, int count, double spacing,
               std::initializer_list<Shot> shots) {
  for (int k = 0; k < count; ++k) {
    const double h = base + spacing * k;
    for (const Shot& s : shots) boss_et_str(size_class, s.colour, x, y, h + s.turn, s.speed);
  }
}

void boss_cross(int size_class, double x, double y, double a, std::initializer_list<double> speeds,
                int colour_ac, int colour_bd) {
  for (double v : speeds)
    for (int k = 0; k < 4; ++k) boss_et_str(size_class, k % 2 ? colour_bd : colour_ac, x, y, a + 90.0 * k, v);
}
