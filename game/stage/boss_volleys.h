// Pieces the boss scripts share: aim, background brightness, the cycle
// counter, the swing, and volleys of straight bullets (rings, fans, crosses).
#pragma once
#include <initializer_list>

#include "objrecord.h"

struct Point {
  double x, y;
};

// One bullet of a volley's direction: turned from the direction, colour, speed.
struct Shot {
  double turn;
  int colour;
  double speed;
};

// Heading from the boss (or a point) to the player.
double boss_aim(const ObjRecord* r);
double boss_aim_from(double x, double y);

// The background brightness, down to a floor or up to 255.
void boss_dim(double step, double floor);
void boss_brighten(double step);

// The phase's move-cycle counter in the scratch table.
int& boss_cycle(ObjRecord* r);

// The swing: base := position, phases 0, the given phase speeds (degrees per
// frame) and amplitudes; each step advances the phases and sets the movement
// offset to sin(phase) x amplitude per axis.
void boss_swing_start(ObjRecord* r, double speed_x, double speed_y, double amp_x, double amp_y);
void boss_swing_step(ObjRecord* r);

// `count` directions from `base`, `spacing` degrees apart; at each direction
// the shots in order, as ET_STR_n bullets of the size class from (x, y). A fan
// is a ring of one direction.
void boss_ring(int size_class, double x, double y, double base, int count, double spacing,
               std::initializer_list<Shot> shots);
// For each speed, four bullets at a, a + 90, a + 180 and a + 270; colour_ac at
// a and a + 180, colour_bd at the other two.
void boss_cross(int size_class, double x, double y, double a, std::initializer_list<double> speeds,
                int colour_ac, int colour_bd);
