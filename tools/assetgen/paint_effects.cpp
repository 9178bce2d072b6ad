// Effects: explosions, glows, rings, sparkles, the life pick-up and the aura.
#include <algorithm>
#include <cmath>
#include <vector>

#include "paint.h"

namespace assetgen {

namespace {

float Mid(const Canvas& c) { return static_cast<float>(c.cell_w()) * 0.5f; }

}  // namespace

void PaintMagicCircle(Canvas& c, int variant) {
  const Colour col = Hsv(variant * 60.0f, 0.6f, 1.0f);
  c.Glow(64, 64, 63, col, 0.3f, 2.0f);
  c.Ring(64, 64, 58, 2.5f, col);
  c.Ring(64, 64, 50, 1.5f, col);
  for (int t = 0; t < 2; t++) {
    for (int i = 0; i < 3; i++) {
      const float a0 = (t * 60.0f + i * 120.0f - 90.0f) * kPi / 180.0f;
      const float a1 = (t * 60.0f + (i + 1) * 120.0f - 90.0f) * kPi / 180.0f;
      c.Line(64 + 50 * std::cos(a0), 64 + 50 * std::sin(a0), 64 + 50 * std::cos(a1), 64 + 50 * std::sin(a1), 1.5f,
             col);
    }
  }
  for (int i = 0; i < 6; i++) {
    const float a = (i * 60.0f - 90.0f) * kPi / 180.0f;
    c.Glow(64 + 54 * std::cos(a), 64 + 54 * std::sin(a), 7, kWhite, 0.9f, 1.5f);
  }
}

void PaintSparkle(Canvas& c, int variant) {
  const float m = Mid(c);
  const Colour col = variant < 8 ? Hsv(variant * 45.0f, 0.55f, 1.0f) : Colour{0.75f, 0.9f, 1.0f};
  c.Glow(m, m, m - 0.5f, col, 0.5f, 2.0f);
  c.Ellipse(m, m, m - 1.5f, 2.2f, col);
  c.Ellipse(m, m, 2.2f, m - 1.5f, col);
  c.Disc(m, m, 4, kWhite);
}

void PaintLifeItem(Canvas& c) {
  const Colour green{0.3f, 1.0f, 0.45f};
  c.Glow(24, 24, 23.5f, green, 0.6f, 1.6f);
  c.Polygon({{24, 4}, {40, 24}, {24, 44}, {8, 24}}, {0.15f, 0.6f, 0.3f});
  c.Polygon({{24, 8}, {36, 24}, {24, 40}, {12, 24}}, green);
  c.FillRect(21, 15, 27, 33, kWhite);
  c.FillRect(15, 21, 33, 27, kWhite);
}

void PaintPuff(Canvas& c, int row, int cell) {
  static const Colour tint[4] = {{1.0f, 0.5f, 0.1f}, {0.4f, 0.6f, 1.0f}, {1.0f, 0.85f, 0.2f}, {0.9f, 0.2f, 0.3f}};
  // The puff grows and fades over the ten cells; the last is faint but there.
  // One layer: the cover of five blobs and a halo, times the cell's strength.
  const float t = cell / 9.0f, m = Mid(c);
  const float r = 7.0f + 15.0f * t, strength = 1.0f - 0.75f * t;
  const Colour hot = Mix({1.0f, 1.0f, 0.85f}, tint[row], std::min(1.0f, t * 1.6f));
  const Colour col = Mix(hot, {0.5f, 0.48f, 0.5f}, t * 0.6f);
  float bx[5], by[5];
  for (int i = 0; i < 5; i++) {
    const float a = (i * 72.0f + row * 17.0f + cell * 9.0f) * kPi / 180.0f;
    bx[i] = m + r * 0.38f * std::cos(a);
    by[i] = m + r * 0.38f * std::sin(a);
  }
  const float halo = std::min(r + 2.0f, m - 0.5f);
  for (int y = 0; y < c.cell_h(); y++)
    for (int x = 0; x < c.cell_w(); x++) {
      const float px = x + 0.5f, py = y + 0.5f;
      float cover = 0.0f;
      for (int i = 0; i < 5; i++)
        cover = std::max(cover, std::clamp(r * 0.55f - std::hypot(px - bx[i], py - by[i]) + 0.5f, 0.0f, 1.0f));
      const float d = std::hypot(px - m, py - m);
      const float glow = d < halo ? 0.5f * (1.0f - d / halo) : 0.0f;
      const float a = strength * std::max(cover, glow);
      if (a <= 0.0f) continue;
      const float core = std::clamp(1.0f - d / (r * 0.6f), 0.0f, 1.0f) * (1.0f - 0.6f * t);
      c.Over(x, y, Mix(col, kWhite, core), a);
    }
}

void PaintRing(Canvas& c, int variant) {
  const Colour col = Hsv(variant * 45.0f + 200.0f, 0.6f, 1.0f);
  c.Glow(32, 32, 31.5f, col, 0.35f, 1.5f);
  c.Ring(32, 32, 25, 4, col);
  c.Ring(32, 32, 16, 2, Mix(col, kWhite, 0.5f));
  c.Disc(32, 32, 5, kWhite, 0.8f);
}

void PaintFlare(Canvas& c, int variant) {
  const Colour col = Hsv(variant * 45.0f + 30.0f, 0.55f, 1.0f);
  c.Glow(32, 32, 31.5f, col, 0.5f, 2.0f);
  for (int i = 0; i < 8; i++) {
    const float a = i * 45.0f * kPi / 180.0f, len = i % 2 ? 17.0f : 29.0f;
    c.Line(32, 32, 32 + len * std::cos(a), 32 + len * std::sin(a), i % 2 ? 2.0f : 3.0f, col, 0.9f);
  }
  c.Glow(32, 32, 12, kWhite, 1.0f, 1.2f);
}

void PaintBigGlow(Canvas& c, int variant) {
  const Colour col = Hsv(variant * 45.0f + 300.0f, 0.6f, 1.0f);
  c.Glow(64, 64, 63.5f, col, 0.8f, 2.0f);
  // Faint petals make a turning glow visible.
  for (int i = 0; i < 6; i++) {
    const float a = i * 60.0f * kPi / 180.0f;
    c.Ellipse(64 + 30 * std::cos(a), 64 + 30 * std::sin(a), 10, 10, Mix(col, kWhite, 0.4f), 0.35f);
  }
  c.Glow(64, 64, 22, kWhite, 1.0f, 1.5f);
}

void PaintShockwave(Canvas& c, int variant) {
  const Colour col = Hsv(variant * 45.0f + 180.0f, 0.5f, 1.0f);
  for (int i = 0; i < 6; i++) c.Ring(32, 32, 20.0f + i * 1.8f, 2.0f, Mix(kWhite, col, i / 5.0f), 0.9f - 0.12f * i);
  c.Glow(32, 32, 20, col, 0.25f, 1.0f);
}

void PaintFlame(Canvas& c, int frame) {
  for (int i = 0; i < 14; i++) {
    const float t = i / 13.0f;
    const float wob = (Rand01(77, frame, i) - 0.5f) * 8.0f * t;
    const float y = 86.0f - 70.0f * t;
    const Colour col = Mix({1.0f, 0.95f, 0.6f}, {0.95f, 0.25f, 0.1f}, t);
    c.Glow(32 + wob, y, 22.0f * (1.0f - 0.7f * t), col, 0.75f, 1.2f);
  }
  c.Ellipse(32, 80, 8, 12, {1.0f, 1.0f, 0.9f}, 0.9f);
}

void PaintAura(Canvas& c) {
  const Colour col{0.6f, 0.85f, 1.0f};
  c.Glow(64, 64, 63.5f, col, 0.25f, 1.0f);
  // A ring broken into six arcs, so that its turning shows.
  for (int i = 0; i < 180; i++) {
    if ((i / 15) % 2) continue;
    const float a = i * 2.0f * kPi / 180.0f;
    c.Disc(64 + 52 * std::cos(a), 64 + 52 * std::sin(a), 3.0f, col, 0.8f);
  }
  c.Ring(64, 64, 40, 1.5f, kWhite, 0.6f);
}

}  // namespace assetgen
