// Life pick-ups: the four random draws, the path from an edge, the pull and
// collection zones around the player's small radius, the gauge and the draw.
#include "pickups.h"

#include <gtest/gtest.h>

#include <cmath>

#include "creators.h"
#include "game/world_fixture.h"
#include "gmath.h"
#include "zarvo.h"

namespace {

class Pickups : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    FixPlayer(210.0, 240.0);
    G().pg.life_gauge = 1500.0;
  }
  static ObjRecord* Item() { return &G().at[vacant_at()]; }
};

TEST_F(Pickups, FourDrawsSideCoordinateHeadingAndADiscardedSpeed) {
  bool sides[4] = {};
  for (int seed = 1; seed <= 40; ++seed) {
    reset_pools();
    SeedRandom(seed);
    const int side = RandomUpTo(3);
    const double coord = RandomUpTo(side == 0 || side == 2 ? 420 * 65536 : 480 * 65536) / 65536.0;
    const double turn = RandomUpTo(180 * 65536) / 65536.0;
    RandomUpTo(2 * 65536);
    const int next = RandomUpTo(1000000);
    sides[side] = true;
    struct {
      double x, y, heading;
    } const want[4] = {
        {coord, 0.0, turn}, {420.0, coord, 90.0 + turn}, {coord, 480.0, 180.0 + turn}, {0.0, coord, 270.0 + turn}};

    SeedRandom(seed);
    ObjRecord* r = Item();
    AT_LIFE_n(r);
    EXPECT_EQ(RandomUpTo(1000000), next) << seed;
    EXPECT_EQ(r->x, want[side].x) << seed;
    EXPECT_EQ(r->y, want[side].y) << seed;
    EXPECT_EQ(r->heading, want[side].heading) << seed;
    EXPECT_EQ(r->speed, 3.0);
    EXPECT_EQ(r->kind, AT_LIFE);
    EXPECT_EQ(r->alive, 1);
    EXPECT_EQ(r->hits_player, 1);
    EXPECT_EQ(r->radius_vs_player, 32.0);
    EXPECT_EQ(r->radius_vs_shot, 48.0);
    EXPECT_EQ(r->sprite, 384);
    EXPECT_EQ(r->generic_draw, 0);
  }
  EXPECT_TRUE(sides[0] && sides[1] && sides[2] && sides[3]);
}

TEST_F(Pickups, AnItemAtTheBottomEdgeHeadingLeftLeavesBeyondMinus20) {
  G().player.y = 0.0;  // far away
  ObjRecord* r = Item();
  AT_LIFE_n(r);
  r->x = 100.0;
  r->y = 480.0;
  r->heading = 180.0;
  for (int n = 1; n <= 41; ++n) Step();
  EXPECT_EQ(r->alive, 1);
  EXPECT_NEAR(r->x, -23.0, 1e-9);
  EXPECT_NEAR(r->y, 480.0, 1e-9);
  Step();
  EXPECT_EQ(r->alive, 0);
  EXPECT_EQ(G().pg.life_gauge, 1500.0);
}

// The item moves down (heading 90) from a point left of the player; the player
// pulls it right. The zones are 1 + 32 + 80 and 1 + 32 + 30 pixels.
TEST_F(Pickups, PullZonesAroundThePlayer) {
  struct Row {
    double distance;
    double dx, dy;
  } rows[] = {
      {113.0001, 0.0, 3.0}, {113.0, 1.5, 1.5}, {63.0001, 1.5, 1.5}, {63.0, 2.25, 0.75}, {40.0, 2.25, 0.75},
  };
  for (const Row& row : rows) {
    reset_pools();
    ObjRecord* r = Item();
    AT_LIFE_n(r);
    r->x = 210.0 - row.distance;
    r->y = 240.0;
    r->heading = 90.0;
    const double x0 = r->x;
    Step();
    EXPECT_EQ(r->alive, 1) << row.distance;
    EXPECT_NEAR(r->x - x0, row.dx, 1e-9) << row.distance;
    EXPECT_NEAR(r->y - 240.0, row.dy, 1e-9) << row.distance;
  }
}

TEST_F(Pickups, CollectionWithin33PixelsAddsTenWithoutALimit) {
  GameState& g = G();
  struct Row {
    double distance;
    double gauge_before;
    bool collected;
  } rows[] = {{33.0001, 1500.0, false}, {33.0, 1500.0, true}, {0.0, 9995.0, true}};
  for (const Row& row : rows) {
    reset_pools();
    g.pg.life_gauge = row.gauge_before;
    g.sounds[0].request = 0;
    ObjRecord* r = Item();
    AT_LIFE_n(r);
    r->speed = 0.0;  // collection only
    r->x = 210.0 - row.distance;
    r->y = 240.0;
    update_all();
    EXPECT_EQ(r->alive, !row.collected) << row.distance;
    EXPECT_EQ(g.pg.life_gauge, row.gauge_before + (row.collected ? 10.0 : 0.0)) << row.distance;
    EXPECT_EQ(g.sounds[0].request, row.collected ? 1 : 0);
    EXPECT_EQ(vacant_at(), 1);  // the slot waits for the draw pass
    draw_objects();
    EXPECT_EQ(vacant_at(), row.collected ? 0 : 1);
  }
}

TEST_F(Pickups, KillRequestsAreIgnoredAndTheItemDrawsItself) {
  ObjRecord* r = Item();
  AT_LIFE_n(r);
  r->x = 20.4;
  r->y = 30.5;
  r->heading = 0.0;
  r->speed = 0.0;
  r->kill = 1;
  G().player.y = 0.0;
  Step();
  EXPECT_EQ(r->alive, 1);
  const auto blits = Lines("BlitGraphRotated");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_NE(blits[0].find("sprite=384 x=20 y=31 scale=0.76 angle=0 blend=1/192"), std::string::npos) << blits[0];
}

}  // namespace
