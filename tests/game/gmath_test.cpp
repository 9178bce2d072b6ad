// Game math: the circle test's touching edge, angles, rounding of screen
// positions, clamped counters and random ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "game_state.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

TEST(GameMath, HitCircleCountsTouchingAsAHit) {
  struct Row {
    double x1, y1, r1, x2, y2, r2;
    bool hit;
  } rows[] = {
      {0, 0, 1, 2, 0, 1, true},        {0, 0, 1, 2.0001, 0, 1, false}, {0, 0, 1, 0, -2, 1, true},
      {0, 0, 1, 1.5, 1.5, 1, false},   {0, 0, 1, 1.4, 1.4, 1, true},   {5, 5, 0, 5, 5, 0, true},
      {0, 0, 3, 0, 3.0000001, 0, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(hit_circle(r.x1, r.y1, r.r1, r.x2, r.y2, r.r2), r.hit) << r.x2 << "," << r.y2;
}

TEST(GameMath, AngleToInDegreesFromZeroToBelow360) {
  struct Row {
    double x2, y2, deg;
  } rows[] = {{5, 0, 0}, {0, 5, 90}, {-5, 0, 180}, {0, -5, 270}, {0.005, 0.005, 0}, {5, 5, 45}, {5, -5, 315}};
  for (const Row& r : rows) EXPECT_NEAR(angle_to(0, 0, r.x2, r.y2), r.deg, 1e-9) << r.x2 << "," << r.y2;
  EXPECT_EQ(angle_to(3, 3, 3.009, 2.991), 0.0);
  EXPECT_GT(angle_to(0, 0, 0.02, -0.0000001), 359.99);
}

TEST(GameMath, ScreenPositionsRoundHalfAwayFromZero) {
  struct Row {
    double v;
    int r;
  } rows[] = {{-0.5, -1}, {0.5, 1}, {2.49, 2}, {2.5, 3}, {-2.5, -3}, {-0.49, 0}, {0.0, 0}, {419.5, 420}};
  for (const Row& r : rows) EXPECT_EQ(round_half_away(r.v), r.r) << r.v;
}

TEST(GameMath, ClampedCountersReportTheLimit) {
  struct IntRow {
    bool (*fn)(int32_t*);
    int32_t in, out;
    bool result;
  } ints[] = {{inc_cap9, 9, 9, true}, {inc_cap9, 8, 9, false}, {inc_cap9, 0, 1, false},
              {dec_floor0, 0, 0, true}, {dec_floor0, 1, 0, false}, {dec_floor0, 5, 4, false}};
  for (const IntRow& r : ints) {
    int32_t v = r.in;
    EXPECT_EQ(r.fn(&v), r.result) << r.in;
    EXPECT_EQ(v, r.out) << r.in;
  }
  struct DblRow {
    bool (*fn)(double*, double, double);
    double in, step, limit, out;
    bool result;
  } dbls[] = {{add_clamp_max, 95, 3, 96, 96, true},    {add_clamp_max, 90, 3, 96, 93, false},
              {add_clamp_max, 93, 3, 96, 96, true},    {add_clamp_min, 5, -2, 0, 3, false},
              {add_clamp_min, 1, -2, 0, 0, true},      {add_clamp_min, 2, -2, 0, 0, true}};
  for (const DblRow& r : dbls) {
    double v = r.in;
    EXPECT_EQ(r.fn(&v, r.step, r.limit), r.result) << r.in;
    EXPECT_EQ(v, r.out) << r.in;
  }
}

TEST(GameMath, RandomRangeStaysInItsSteps) {
  SeedRandom(33557799);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(rand_range(0, 7), 7.0);
  for (int i = 0; i < 500; ++i) {
    const double v = rand_range(2.0, -1.0);
    EXPECT_GE(v, -1.0);
    EXPECT_LE(v, 1.0);
    const double steps = (v + 1.0) * 65536.0;
    EXPECT_EQ(steps, std::floor(steps));
  }
  EXPECT_EQ(rand_range(-3.0, 4.0), 4.0);  // no steps below the base
}

TEST(GameMath, PolarStepAndLanes) {
  ObjRecord r{};
  r.move_heading = 90.0;
  r.move_speed = 2.0;
  polar_step(&r);
  EXPECT_NEAR(r.move_x, 0.0, 1e-9);
  EXPECT_NEAR(r.move_y, 2.0, 1e-12);
  r.move_heading = 180.0;
  polar_step(&r);
  EXPECT_NEAR(r.move_x, -2.0, 1e-12);
  EXPECT_EQ(lane_x(-2), 164.0);
  EXPECT_EQ(lane_y(3), 318.0);
  EXPECT_EQ(dist2d(1, 1, 4, 5), 5.0);
}

}  // namespace
