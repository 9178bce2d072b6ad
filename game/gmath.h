// Shared math of the game: angles in degrees, distances, the circle hit test,
// random ranges and clamped counters.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr double kPi = 3.14159265359;

void polar_step(ObjRecord* r);
// Moves x, y by speed along heading.
void heading_step(ObjRecord* r);
double lane_x(double i);
double lane_y(double j);
double rand_range(double range, double base);
double dist2d(double x1, double y1, double x2, double y2);
double angle_to(double x1, double y1, double x2, double y2);
bool hit_circle(double x1, double y1, double r1, double x2, double y2, double r2);
bool inc_cap9(int32_t* v);
bool dec_floor0(int32_t* v);
bool add_clamp_max(double* v, double step, double limit);
bool add_clamp_min(double* v, double step, double limit);
// Screen position of a value: half away from zero.
int round_half_away(double v);
