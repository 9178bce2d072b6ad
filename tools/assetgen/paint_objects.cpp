// The player, its shot, the enemies, the bosses and the enemy bullets.
#include <cmath>
#include <vector>

#include "paint.h"

namespace assetgen {

namespace {

Point Rot(Point p, Point centre, float deg) {
  const float a = deg * kPi / 180.0f, s = std::sin(a), co = std::cos(a);
  const float dx = p.x - centre.x, dy = p.y - centre.y;
  return {centre.x + dx * co - dy * s, centre.y + dx * s + dy * co};
}

std::vector<Point> Moved(std::vector<Point> pts, float ox, float oy, float k = 1.0f) {
  for (Point& p : pts) p = {ox + p.x * k, oy + p.y * k};
  return pts;
}

// A star of n points around (cx, cy), radii r_out and r_in, turned by deg.
std::vector<Point> Star(float cx, float cy, int n, float r_out, float r_in, float deg) {
  std::vector<Point> pts;
  for (int i = 0; i < 2 * n; i++) {
    const float a = (deg - 90.0f + 180.0f * i / n) * kPi / 180.0f;
    const float r = i % 2 ? r_in : r_out;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

// The player's ship, nose up, centred on (ox, oy), 48 pixels across at k = 1.
void Ship(Canvas& c, float ox, float oy, float k, float flame, int blink) {
  c.Glow(ox, oy + 15 * k, (6 + flame) * k, {1.0f, 0.55f, 0.15f}, 0.9f, 1.2f);
  c.Glow(ox, oy + 14 * k, (3 + flame * 0.5f) * k, {1.0f, 0.95f, 0.6f}, 1.0f, 1.0f);
  c.Polygon(Moved({{0, -14}, {19, 10}, {11, 12}, {0, 6}, {-11, 12}, {-19, 10}}, ox, oy, k), {0.25f, 0.42f, 0.95f});
  c.Polygon(Moved({{0, -21}, {5, -6}, {4, 12}, {-4, 12}, {-5, -6}}, ox, oy, k), {0.86f, 0.9f, 1.0f});
  c.Line(ox - 12 * k, oy + 9 * k, ox - 4 * k, oy + 1 * k, 1.2f * k, {0.6f, 0.75f, 1.0f});
  c.Line(ox + 12 * k, oy + 9 * k, ox + 4 * k, oy + 1 * k, 1.2f * k, {0.6f, 0.75f, 1.0f});
  c.Ellipse(ox, oy - 7 * k, 2.4f * k, 4.5f * k, {0.2f, 0.95f, 1.0f});
  const Colour tip = blink ? Colour{1.0f, 0.3f, 0.3f} : Colour{0.6f, 0.2f, 0.25f};
  c.Disc(ox - 18 * k, oy + 10 * k, 1.8f * k, tip);
  c.Disc(ox + 18 * k, oy + 10 * k, 1.8f * k, tip);
}

}  // namespace

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

float Rand01(uint32_t a, uint32_t b, uint32_t c) { return static_cast<float>(Hash(a, b, c) >> 8) / 16777216.0f; }

Colour BulletColour(int colour) {
  static const Colour table[8] = {{1.0f, 0.2f, 0.2f},  {1.0f, 0.55f, 0.1f}, {1.0f, 0.95f, 0.2f}, {0.25f, 1.0f, 0.3f},
                                  {0.2f, 0.95f, 1.0f}, {0.25f, 0.4f, 1.0f}, {0.75f, 0.3f, 1.0f}, {1.0f, 0.5f, 0.85f}};
  return table[(colour - 1) & 7];
}

void PaintDot(Canvas& c) { c.FillRect(0, 0, static_cast<float>(c.cell_w()), static_cast<float>(c.cell_h()), kWhite); }

void PaintPlayer(Canvas& c, int frame) {
  static const float flame[4] = {0.0f, 2.0f, 1.0f, 3.0f};
  Ship(c, 24, 24, 1.0f, flame[frame], frame % 2);
}

void PaintPlayerEntry(Canvas& c, int frame) {
  // The ship arrives on a long jet that shortens cell by cell.
  const float tail = 58.0f - 10.0f * frame;
  for (int i = 0; i < 12; i++) {
    const float t = i / 11.0f;
    c.Glow(32, 50 + tail * t, 9.0f - 5.0f * t, Mix({1.0f, 0.9f, 0.5f}, {1.0f, 0.3f, 0.1f}, t), 0.8f - 0.5f * t, 1.3f);
  }
  c.Ring(32, 34, 24 - 3.0f * frame, 2.0f, {0.5f, 0.8f, 1.0f}, 0.6f);
  Ship(c, 32, 34, 1.15f, 3.0f, frame % 2);
}

void PaintDrone(Canvas& c, int variant) {
  const Colour body = Hsv(variant * 22.5f, 0.65f, 0.9f), dark = Scale(body, 0.55f);
  c.Polygon({{24, 5}, {40, 24}, {24, 43}, {8, 24}}, dark);
  c.Polygon({{24, 9}, {36, 24}, {24, 39}, {12, 24}}, body);
  c.Polygon({{2, 20}, {10, 24}, {2, 28}}, dark);
  c.Polygon({{46, 20}, {38, 24}, {46, 28}}, dark);
  c.Disc(24, 24, 6, kWhite);
  c.Disc(24, 24, 3.5f, Hsv(variant * 22.5f + 180.0f, 0.9f, 0.7f));
}

void PaintFairy(Canvas& c, int group, int frame) {
  static const float flap[4] = {0.0f, 0.5f, 1.0f, 0.5f};
  const Colour dress = Hsv(group * 45.0f, 0.7f, 0.95f);
  const float wy = 4.0f + 5.0f * flap[frame];
  c.Ellipse(13, 21, 10, wy, {0.85f, 0.95f, 1.0f}, 0.7f);
  c.Ellipse(35, 21, 10, wy, {0.85f, 0.95f, 1.0f}, 0.7f);
  c.Polygon({{24, 20}, {33, 40}, {15, 40}}, dress);
  c.Disc(24, 15, 7, {1.0f, 0.86f, 0.74f});
  c.Ellipse(24, 10, 8, 4.5f, Scale(dress, 0.6f));
  c.Disc(21, 16, 1.3f, {0.15f, 0.12f, 0.3f});
  c.Disc(27, 16, 1.3f, {0.15f, 0.12f, 0.3f});
}

void PaintMine(Canvas& c, int group, int frame) {
  const Colour col = Hsv(group * 90.0f + 30.0f, 0.75f, 0.95f);
  c.Glow(24, 24, 23, col, 0.5f, 2.0f);
  c.Polygon(Star(24, 24, 8, 21, 10, frame * 11.25f), Scale(col, 0.7f));
  c.Disc(24, 24, 9, col);
  c.Disc(24, 24, 4, kWhite);
}

void PaintPod(Canvas& c, int group, int frame) {
  const Colour col = Hsv(group ? 160.0f : 20.0f, 0.6f, 0.85f);
  c.Disc(40, 40, 30, Scale(col, 0.5f));
  c.Disc(40, 40, 26, col);
  for (int i = 0; i < 4; i++) {
    const Point p = Rot({40, 18}, {40, 40}, i * 90.0f + frame * 45.0f);
    c.Disc(p.x, p.y, 6, Scale(col, 0.45f));
    c.Disc(p.x, p.y, 3, {1.0f, 0.9f, 0.5f});
  }
  c.Glow(40, 40, 14, {1.0f, 1.0f, 0.85f}, 1.0f, 1.5f);
}

void PaintCapsule(Canvas& c, int frame) {
  c.Glow(24, 70, frame ? 10.0f : 7.0f, {0.4f, 0.8f, 1.0f}, 0.9f, 1.3f);
  c.Ellipse(24, 38, 16, 32, {0.55f, 0.6f, 0.7f});
  c.Ellipse(24, 38, 12, 28, {0.75f, 0.8f, 0.9f});
  c.Ellipse(24, 26, 7, 9, {0.3f, 0.9f, 0.7f});
  c.FillRect(10, 46, 38, 50, {0.9f, 0.35f, 0.3f});
}

void PaintSaucer(Canvas& c, int frame) {
  c.Ellipse(48, 56, 45, 20, {0.35f, 0.38f, 0.5f});
  c.Ellipse(48, 52, 42, 17, {0.62f, 0.66f, 0.8f});
  c.Ellipse(48, 40, 20, 18, {0.4f, 0.85f, 1.0f}, 0.9f);
  c.Ellipse(42, 34, 6, 5, kWhite, 0.7f);
  for (int i = 0; i < 8; i++) {
    const float a = (i * 45.0f) * kPi / 180.0f;
    const bool lit = (i % 4) == frame;
    c.Disc(48 + 36 * std::cos(a), 54 + 12 * std::sin(a), lit ? 4.0f : 2.5f,
           lit ? Colour{1.0f, 0.95f, 0.4f} : Colour{0.8f, 0.3f, 0.2f});
  }
}

void PaintBeetle(Canvas& c, int group, int frame) {
  const Colour shell = Hsv(group == 2 ? 310.0f : 100.0f, 0.7f, 0.75f), dark = Scale(shell, 0.5f);
  const float leg = frame ? 8.0f : -8.0f;
  for (int i = 0; i < 3; i++) {
    const float y = 50.0f + 28.0f * i;
    c.Line(48, y, 8, y + leg * (i % 2 ? -1 : 1), 4, dark);
    c.Line(48, y, 88, y - leg * (i % 2 ? -1 : 1), 4, dark);
  }
  c.Ellipse(48, 82, 28, 56, dark);
  c.Ellipse(48, 82, 25, 53, shell);
  c.Line(48, 34, 48, 136, 2, dark);
  c.Ellipse(48, 26, 16, 14, Scale(shell, 0.8f));
  c.Line(40, 16, 32 - leg * 0.5f, 3, 3, dark);
  c.Line(56, 16, 64 + leg * 0.5f, 3, 3, dark);
  c.Disc(42, 24, 3, {1.0f, 0.3f, 0.2f});
  c.Disc(54, 24, 3, {1.0f, 0.3f, 0.2f});
}

void PaintBoss(Canvas& c, int boss, int frame) {
  static const float hues[4] = {330.0f, 190.0f, 45.0f, 275.0f};
  const Colour col = Hsv(hues[boss], 0.7f, 1.0f), dark = Scale(col, 0.45f);
  c.Glow(64, 64, 63, col, 0.45f, 2.0f);
  for (int i = 0; i < 6; i++) {
    const float deg = i * 60.0f + frame * 15.0f;
    std::vector<Point> petal = {{64, 64}, {56, 30}, {64, 8}, {72, 30}};
    for (Point& p : petal) p = Rot(p, {64, 64}, deg);
    c.Polygon(petal, i % 2 ? dark : Scale(col, 0.8f));
  }
  c.Ring(64, 64, 40, 3, Mix(col, kWhite, 0.5f));
  c.Disc(64, 64, 24, dark);
  c.Disc(64, 64, 20, col);
  c.Glow(64, 64, 16, kWhite, 1.0f, 1.2f);
  for (int i = 0; i < 4; i++) {
    const Point p = Rot({64, 36}, {64, 64}, i * 90.0f - frame * 22.5f);
    c.Disc(p.x, p.y, 4, kWhite);
  }
}

void PaintShot(Canvas& c) {
  // Points along +x: the game turns it to its heading.
  c.Glow(36, 16, 16, {0.4f, 0.8f, 1.0f}, 0.6f, 1.5f);
  c.Ellipse(32, 16, 29, 7, {0.45f, 0.85f, 1.0f}, 0.6f);
  c.Ellipse(36, 16, 22, 3.5f, {0.85f, 1.0f, 1.0f});
  c.Ellipse(44, 16, 10, 2.5f, kWhite);
}

void PaintBullet(Canvas& c, int colour, int frame) {
  static const float pulse[4] = {0.0f, 1.0f, 0.0f, -1.0f};
  const float s = static_cast<float>(c.cell_w()), m = s * 0.5f;
  const Colour col = BulletColour(colour);
  c.Glow(m, m, m - 0.25f, col, 0.85f, 1.4f);
  c.Disc(m, m, s * 0.31f * (1.0f + 0.08f * pulse[frame]), col);
  c.Disc(m, m, s * 0.2f, Mix(col, kWhite, 0.8f));
}

void PaintStarBullet(Canvas& c, int group, int frame) {
  const Colour col = BulletColour(group + 1);
  c.Glow(16, 16, 15.75f, col, 0.6f, 1.6f);
  c.Polygon(Star(16, 16, 5, 14, 6, frame * 18.0f), col);
  c.Polygon(Star(16, 16, 5, 8, 3.5f, frame * 18.0f), Mix(col, kWhite, 0.75f));
}

}  // namespace assetgen
