// A picture of scene 24's waves for a person to look at: each spawn the stage
// made, at its start x (the field with the side lanes beyond its edges) and at
// its frame (downward), written as build/stage_scene24.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/stage_fixture.h"
#include "game/picture_fixture.h"

namespace {

constexpr int kMargin = 60;
constexpr int kW = 420 + 2 * kMargin;
constexpr int kH = 480;
constexpr double kPerFrame = 1.6;

class Canvas {
 public:
  Canvas() : px_(static_cast<size_t>(kW) * kH, Rgb{16, 16, 24}) {}
  void Put(int x, int y, Rgb c) {
    if (x >= 0 && x < kW && y >= 0 && y < kH) px_[static_cast<size_t>(y) * kW + x] = c;
  }
  void Line(double x0, double y0, double x1, double y1, Rgb c) {
    const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i)
      Put(static_cast<int>(std::lround(x0 + (x1 - x0) * i / steps)),
          static_cast<int>(std::lround(y0 + (y1 - y0) * i / steps)), c);
  }
  void Ring(double cx, double cy, double r, Rgb c, bool filled) {
    for (int y = static_cast<int>(cy - r) - 1; y <= cy + r + 1; ++y)
      for (int x = static_cast<int>(cx - r) - 1; x <= cx + r + 1; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (filled ? d <= r : std::abs(d - r) < 0.7) Put(x, y, c);
      }
  }
  Rgb At(int x, int y) const { return px_[static_cast<size_t>(y) * kW + x]; }
  std::vector<uint8_t> Png() const { return RgbPng(px_, kW, kH); }

 private:
  std::vector<Rgb> px_;
};

TEST_F(StageTest, SceneTwentyFourWavesAsAPicture) {
  StartAt(24);
  ASSERT_EQ(RunScene(), 382);
  const int base = find_scene(24)->base;

  Canvas c;
  for (int lane = -11; lane <= 11; ++lane)
    c.Line(kMargin + 210 + 23 * lane, 0, kMargin + 210 + 23 * lane, kH - 1, Rgb{36, 36, 52});
  c.Line(kMargin, 0, kMargin, kH - 1, Rgb{120, 120, 140});
  c.Line(kMargin + 420, 0, kMargin + 420, kH - 1, Rgb{120, 120, 140});
  for (int n = 0; n <= 280; n += 40) c.Line(0, 10 + n * kPerFrame, 8, 10 + n * kPerFrame, Rgb{200, 200, 200});

  int drawn = 0;
  for (const StageEvent& e : events()) {
    if (e.scene != 24 || !IsSpawn(e)) continue;
    const std::string w = e.what;
    const double x = kMargin + SpawnX(e);
    const double y = 10 + (e.counter - base) * kPerFrame;
    const bool zb = w == "EN_ZB_n";
    const Rgb colour = zb ? Rgb{96, 224, 96} : Rgb{240, 96, 80};
    // Fire flag 1 fills the marker; a ZB's heading and turn show as a tick.
    c.Ring(x, y, 4.0, colour, e.args[1] != 0);
    if (zb) {
      const double h = (e.args[6] + 20 * e.args[8]) * 3.14159265359 / 180.0;
      c.Line(x, y, x + 10 * std::cos(h), y + 10 * std::sin(h), colour);
    }
    ++drawn;
  }
  EXPECT_EQ(drawn, 32);

  const std::vector<uint8_t> bytes = c.Png();
  WriteBuildFile(bytes, "stage_scene24.png");
}

}  // namespace
