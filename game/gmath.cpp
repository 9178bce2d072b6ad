#include "gmath.h"

#include <cmath>

#include "objrecord.h"
#include "zarvo.h"

void polar_step(ObjRecord* r) {
  const double rad = r->move_heading * kPi / 180.0;
  r->move_x += std::cos(rad) * r->move_speed;
  r->move_y += std::sin(rad) * r->move_speed;
}

void heading_step(ObjRecord* r) {
  const double rad = r->heading * kPi / 180.0;
  r->x += std::cos(rad) * r->speed;
  r->y += std::sin(rad) * r->speed;
}

double lane_x(double i) { return 210.0 + 23.0 * i; }
double lane_y(double j) { return 240.0 + 26.0 * j; }

double rand_range(double range, double base) {
  const double scaled = range * 65536.0;
  // Out-of-range products would not convert; they draw from the nearest end.
  const int steps = !(scaled > 0.0) ? 0 : scaled >= 2147483647.0 ? 2147483647 : static_cast<int>(scaled);
  const int drawn = RandomUpTo(steps);
  return drawn / 65536.0 + base;
}

double dist2d(double x1, double y1, double x2, double y2) {
  const double dx = std::fabs(x2 - x1);
  const double dy = std::fabs(y2 - y1);
  return std::sqrt(dx * dx + dy * dy);
}

double angle_to(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  if (std::fabs(dx) < 0.01 && std::fabs(dy) < 0.01) return 0.0;
  const double a = std::atan2(dy, dx) * 180.0;
  // The negative half turns by 360 degrees before the division.
  return a < 0.0 ? (a + 360.0 * kPi) / kPi : a / kPi;
}

bool hit_circle(double x1, double y1, double r1, double x2, double y2, double r2) {
  const double reach = r1 + r2;
  const double dx = std::fabs(x2 - x1);
  const double dy = std::fabs(y2 - y1);
  if (dx > reach || dy > reach) return false;
  return std::sqrt(dx * dx + dy * dy) <= reach;
}

bool inc_cap9(int32_t* v) {
  *v += 1;
  if (*v > 9) {
    *v = 9;
    return true;
  }
  return false;
}

bool dec_floor0(int32_t* v) {
  *v -= 1;
  if (*v < 0) {
    *v = 0;
    return true;
  }
  return false;
}

bool add_clamp_max(double* v, double step, double limit) {
  *v += step;
  if (*v >= limit) {
    *v = limit;
    return true;
  }
  return false;
}

bool add_clamp_min(double* v, double step, double limit) {
  *v += step;
  if (*v <= limit) {
    *v = limit;
    return true;
  }
  return false;
}

int round_half_away(double v) { return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5); }
