// People, the side panel, windows, the title and boot screens, backgrounds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "paint.h"

namespace assetgen {

namespace {

const Colour kInk{0.12f, 0.08f, 0.16f};
const Colour kSkin{1.0f, 0.86f, 0.74f};

enum Mood { kNormal, kHappy, kSurprised, kAngry, kHurt };

float W(const Canvas& c) { return static_cast<float>(c.cell_w()); }
float H(const Canvas& c) { return static_cast<float>(c.cell_h()); }

// An arc of the ellipse (cx, cy, rx, ry) from a0 to a1 degrees as a thick line.
void Arc(Canvas& c, float cx, float cy, float rx, float ry, float a0, float a1, float width, Colour col) {
  const int n = 12;
  for (int i = 0; i < n; i++) {
    const float t0 = (a0 + (a1 - a0) * i / n) * kPi / 180.0f, t1 = (a0 + (a1 - a0) * (i + 1) / n) * kPi / 180.0f;
    c.Line(cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1), cy + ry * std::sin(t1), width,
           col);
  }
}

// A rounded rectangle: filled, then a border of thickness t.
void RoundBox(Canvas& c, float x0, float y0, float x1, float y1, float r, Colour fill, float fill_a, Colour edge,
              float t) {
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); y++)
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); x++) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float qx = std::max(std::fabs(px - (x0 + x1) * 0.5f) - ((x1 - x0) * 0.5f - r), 0.0f);
      const float qy = std::max(std::fabs(py - (y0 + y1) * 0.5f) - ((y1 - y0) * 0.5f - r), 0.0f);
      const float d = std::hypot(qx, qy) - r;  // < 0 inside
      const float inside = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (inside <= 0) continue;
      const float border = std::clamp(d + t + 0.5f, 0.0f, 1.0f);
      c.Over(x, y, Mix(fill, edge, border), inside * (fill_a + (1.0f - fill_a) * border));
    }
}

// A head centred on (cx, cy), k = 1 for a portrait.
void Head(Canvas& c, float cx, float cy, float k, Colour hair, Colour eyes, Mood mood) {
  c.Ellipse(cx, cy - 12 * k, 74 * k, 80 * k, Scale(hair, 0.8f));
  c.Ellipse(cx, cy, 58 * k, 66 * k, kSkin);
  c.Polygon({{cx - 62 * k, cy - 14 * k}, {cx - 50 * k, cy - 64 * k}, {cx, cy - 84 * k}, {cx + 50 * k, cy - 64 * k},
             {cx + 62 * k, cy - 14 * k}, {cx + 30 * k, cy - 34 * k}, {cx + 8 * k, cy - 22 * k},
             {cx - 14 * k, cy - 38 * k}, {cx - 36 * k, cy - 26 * k}},
            hair);
  const float ey = cy + 8 * k, ex = 24 * k;
  for (int side = -1; side <= 1; side += 2) {
    const float x = cx + side * ex;
    switch (mood) {
      case kHappy:
        Arc(c, x, ey + 4 * k, 10 * k, 8 * k, 200, 340, 3.5f * k, kInk);
        break;
      case kHurt:
        c.Line(x - 9 * k, ey - 7 * k, x + 9 * k, ey + 7 * k, 3.5f * k, kInk);
        c.Line(x - 9 * k, ey + 7 * k, x + 9 * k, ey - 7 * k, 3.5f * k, kInk);
        break;
      case kSurprised:
        c.Ellipse(x, ey, 11 * k, 14 * k, kWhite);
        c.Disc(x, ey, 4 * k, eyes);
        c.Ring(x, ey, 11 * k, 2 * k, kInk);
        break;
      default:
        c.Ellipse(x, ey, 10 * k, 13 * k, kWhite);
        c.Ellipse(x, ey + 2 * k, 7 * k, 10 * k, eyes);
        c.Disc(x, ey + 2 * k, 3.5f * k, kInk);
        c.Disc(x - 3 * k, ey - 3 * k, 2.5f * k, kWhite);
        break;
    }
    if (mood == kAngry) c.Line(x - side * 12 * k, ey - 14 * k, x + side * 10 * k, ey - 24 * k, 4 * k, kInk);
  }
  const float my = cy + 38 * k;
  switch (mood) {
    case kHappy:
      c.Ellipse(cx, my - 2 * k, 12 * k, 9 * k, {0.75f, 0.25f, 0.3f});
      c.FillRect(cx - 13 * k, my - 12 * k, cx + 13 * k, my - 2 * k, kSkin);
      c.Ellipse(cx - 36 * k, cy + 24 * k, 9 * k, 5 * k, {1.0f, 0.55f, 0.6f}, 0.6f);
      c.Ellipse(cx + 36 * k, cy + 24 * k, 9 * k, 5 * k, {1.0f, 0.55f, 0.6f}, 0.6f);
      break;
    case kSurprised:
      c.Ellipse(cx, my, 7 * k, 9 * k, {0.6f, 0.2f, 0.25f});
      break;
    case kAngry:
    case kHurt:
      Arc(c, cx, my + 8 * k, 12 * k, 8 * k, 200, 340, 3 * k, kInk);
      break;
    default:
      Arc(c, cx, my - 6 * k, 12 * k, 8 * k, 20, 160, 3 * k, kInk);
      break;
  }
  if (mood == kHurt) c.Ellipse(cx + 50 * k, cy - 20 * k, 6 * k, 10 * k, {0.6f, 0.85f, 1.0f}, 0.9f);
}

// Periodic value noise: period `py` pixels in y (a multiple of `cell`).
float Noise(float x, float y, int cell, int py, uint32_t seed) {
  const int rows = py / cell;
  const float fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = fx - ix, ty = fy - iy;
  auto v = [&](int a, int b) {
    return Rand01(static_cast<uint32_t>(a + 1000), static_cast<uint32_t>(((b % rows) + rows) % rows), seed);
  };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
  const float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

float Fbm(float x, float y, int period, uint32_t seed) {
  return 0.5f * Noise(x, y, 96, period, seed) + 0.3f * Noise(x, y, 48, period, seed + 1) +
         0.2f * Noise(x, y, 24, period, seed + 2);
}

void CentredText(Canvas& c, float y, const std::string& text, float scale, Colour col, Colour shadow) {
  const float x = (W(c) - Canvas::TextWidth(text, scale)) * 0.5f;
  c.Text(x + scale * 0.6f, y + scale * 0.6f, text, scale, shadow);
  c.Text(x, y, text, scale, col);
}

}  // namespace

void PaintPortrait(Canvas& c, int person, int expression) {
  static const Colour hair[3] = {{0.5f, 0.3f, 0.16f}, {0.55f, 0.65f, 0.9f}, {0.3f, 0.65f, 0.35f}};
  static const Colour cloth[3] = {{0.85f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.7f}, {0.9f, 0.7f, 0.2f}};
  static const Colour eyes[3] = {{0.35f, 0.55f, 0.2f}, {0.75f, 0.2f, 0.3f}, {0.2f, 0.4f, 0.8f}};
  static const Mood moods[4] = {kNormal, kHappy, kSurprised, kAngry};
  const int p = person % 3;
  c.Polygon({{66, 246}, {190, 246}, {236, 512}, {20, 512}}, cloth[p]);
  c.Polygon({{100, 246}, {156, 246}, {128, 300}}, kWhite);
  c.Line(128, 300, 128, 512, 3, Scale(cloth[p], 0.6f));
  c.FillRect(114, 210, 142, 250, kSkin);
  Head(c, 128, 150, 1.0f, hair[p], eyes[p], moods[expression & 3]);
}

void PaintFace(Canvas& c, int mood) {
  static const Mood moods[5] = {kNormal, kHurt, kHappy, kSurprised, kAngry};
  RoundBox(c, 0, 0, W(c), H(c), 10, {0.2f, 0.18f, 0.35f}, 1.0f, {0.7f, 0.65f, 0.9f}, 3);
  Head(c, 96, 84, 0.95f, {0.5f, 0.3f, 0.16f}, {0.35f, 0.55f, 0.2f}, moods[mood % 5]);
}

void PaintWindow(Canvas& c, bool hero) {
  const Colour fill = hero ? Colour{0.2f, 0.1f, 0.08f} : Colour{0.06f, 0.1f, 0.22f};
  const Colour edge = hero ? Colour{1.0f, 0.75f, 0.5f} : Colour{0.55f, 0.85f, 1.0f};
  RoundBox(c, 2, 2, W(c) - 2, H(c) - 2, 14, fill, 0.85f, edge, 3);
  RoundBox(c, 9, 9, W(c) - 9, H(c) - 9, 9, fill, 0.0f, Scale(edge, 0.6f), 1.5f);
}

void PaintGround(Canvas& c) {
  // Earth and rock in bands; the picture repeats every 960 rows.
  const int w = c.cell_w(), h = c.cell_h();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const float n = Fbm(static_cast<float>(x), static_cast<float>(y), h, 11);
      const float band = 0.5f + 0.5f * std::sin(2 * kPi * (y / static_cast<float>(h)) * 6 + n * 5.0f);
      Colour col = Mix({0.14f, 0.09f, 0.07f}, {0.36f, 0.25f, 0.16f}, n);
      col = Mix(col, {0.22f, 0.2f, 0.26f}, band * 0.35f);
      if (std::fabs(band - 0.5f) < 0.03f) col = Scale(col, 1.35f);
      c.Over(x, y, col, 1.0f);
    }
  // Crystals, drawn again one period up and down so that they wrap.
  for (int i = 0; i < 40; i++) {
    const float x = 20 + Rand01(5, i) * (w - 40), y = Rand01(6, i) * h;
    const Colour col = Hsv(160 + Rand01(7, i) * 120, 0.6f, 1.0f);
    for (int k = -1; k <= 1; k++) {
      c.Glow(x, y + k * h, 14, col, 0.5f, 2.0f);
      c.Polygon({{x, y + k * h - 7}, {x + 4, y + k * h}, {x, y + k * h + 7}, {x - 4, y + k * h}}, col);
    }
  }
}

void PaintMist(Canvas& c) {
  // A veil with stars, laid over the ground at half strength; repeats every 480 rows.
  const int w = c.cell_w(), h = c.cell_h();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const float n = Fbm(static_cast<float>(x), static_cast<float>(y), h, 23);
      c.Over(x, y, Mix({0.1f, 0.12f, 0.3f}, {0.55f, 0.6f, 0.85f}, n * n), 1.0f);
    }
  for (int i = 0; i < 70; i++) {
    const float x = Rand01(8, i) * w, y = Rand01(9, i) * h;
    for (int k = -1; k <= 1; k++) c.Glow(x, y + k * h, 3 + 3 * Rand01(10, i), kWhite, 0.9f, 1.5f);
  }
}

void PaintPanel(Canvas& c) {
  // The face shows through the window at (18, 64)-(210, 208).
  const int w = c.cell_w(), h = c.cell_h();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (x >= 18 && x < 210 && y >= 64 && y < 208) continue;
      const float t = static_cast<float>(y) / h;
      c.Over(x, y, Mix({0.16f, 0.1f, 0.28f}, {0.08f, 0.14f, 0.26f}, t), 1.0f);
    }
  c.Frame(0, 0, W(c), H(c), 4, {0.6f, 0.5f, 0.85f});
  c.Frame(14, 60, 214, 212, 4, {0.85f, 0.75f, 1.0f});
  c.Text(20, 30, "LIFE", 3, {1.0f, 0.8f, 0.6f});
  c.Text(132, 40, "SCORE", 2, {0.7f, 1.0f, 0.8f});
  CentredText(c, 240, "MOGUROKKA", 3, {1.0f, 0.9f, 0.5f}, {0.35f, 0.15f, 0.3f});
  for (int i = 0; i < 5; i++) c.Disc(40 + 35 * i, 290, 6, Hsv(i * 72.0f, 0.6f, 1.0f));
  const char* keys[4] = {"Z  SHOT", "X  SLOW", "V  PAUSE", "ESC  QUIT"};
  for (int i = 0; i < 4; i++) c.Text(30, 330 + 28 * i, keys[i], 2, {0.8f, 0.85f, 0.95f});
}

void PaintPanelPart(Canvas& c, int index) {
  const Colour col = Hsv(index * 37.0f, 0.6f, 1.0f);
  switch (index) {
    case 508:
    case 509:
      RoundBox(c, 1, 1, W(c) - 1, H(c) - 1, 12, {0.12f, 0.1f, 0.25f}, 0.9f, col, 3);
      return;
    case 510:
      c.Disc(48, 54, 30, {0.25f, 0.25f, 0.32f});
      c.Disc(40, 46, 9, {0.6f, 0.6f, 0.7f});
      c.Line(60, 30, 72, 14, 4, {0.8f, 0.6f, 0.3f});
      c.Glow(74, 12, 11, {1.0f, 0.8f, 0.2f}, 1.0f, 1.2f);
      return;
    case 511:
      c.Glow(48, 48, 47, col, 0.4f, 2.0f);
      c.Polygon({{48, 6}, {60, 36}, {92, 38}, {66, 58}, {76, 90}, {48, 72}, {20, 90}, {30, 58}, {4, 38}, {36, 36}},
                {1.0f, 0.9f, 0.3f});
      return;
    case 512:
      RoundBox(c, 0, 0, W(c), H(c), 6, {0.3f, 0.12f, 0.12f}, 1.0f, {1.0f, 0.6f, 0.5f}, 2);
      CentredText(c, 9, "BOMB", 2, kWhite, {0.2f, 0.05f, 0.05f});
      return;
    case 513:
    case 514:
    case 515:
    case 516: {
      static const char* tags[4] = {"HI", "SC", "LV", "PW"};
      RoundBox(c, 0, 0, W(c), H(c), 3, Scale(col, 0.35f), 1.0f, col, 1);
      CentredText(c, 4, tags[index - 513], 1, kWhite, kInk);
      return;
    }
    case 517:
      c.Polygon({{8, 1}, {15, 8}, {8, 15}, {1, 8}}, col);
      c.Disc(7, 6, 2, kWhite);
      return;
    case 518:
      c.Disc(11, 12, 7, {1.0f, 0.3f, 0.4f});
      c.Disc(21, 12, 7, {1.0f, 0.3f, 0.4f});
      c.Polygon({{4.5f, 15}, {27.5f, 15}, {16, 28}}, {1.0f, 0.3f, 0.4f});
      return;
    case 519:
      c.Polygon({{16, 2}, {20, 12}, {30, 12}, {22, 19}, {25, 29}, {16, 23}, {7, 29}, {10, 19}, {2, 12}, {12, 12}},
                {1.0f, 0.9f, 0.3f});
      return;
    case 520:
      c.Polygon({{16, 2}, {29, 16}, {16, 30}, {3, 16}}, {0.4f, 0.9f, 1.0f});
      return;
    case 521:
      c.Ring(16, 16, 11, 4, {0.6f, 1.0f, 0.5f});
      return;
    case 522:
      c.FillRect(0, 0, W(c), H(c), {0.9f, 0.9f, 1.0f});
      c.FillRect(1, 1, W(c) - 1, H(c) - 1, {0.3f, 0.8f, 0.4f});
      return;
    default:
      c.Disc(W(c) * 0.5f, H(c) * 0.5f, std::min(W(c), H(c)) * 0.4f, col);
  }
}

void PaintBossBar(Canvas& c, int bar) {
  const Colour col = Hsv(bar * 45.0f, 0.75f, 1.0f);
  for (int y = 0; y < c.cell_h(); y++) {
    const float t = static_cast<float>(y) / (c.cell_h() - 1);
    c.FillRect(0, static_cast<float>(y), W(c), y + 1.0f, Mix(Mix(col, kWhite, 0.5f), Scale(col, 0.55f), t));
  }
}

void PaintCursor(Canvas& c) {
  c.Glow(14, 16, 15.5f, {1.0f, 0.8f, 0.3f}, 0.5f, 2.0f);
  c.Polygon({{6, 5}, {28, 16}, {6, 27}, {11, 16}}, {1.0f, 0.85f, 0.3f});
  c.Polygon({{9, 10}, {21, 16}, {9, 22}, {12, 16}}, {1.0f, 1.0f, 0.8f});
}

void PaintMenuItem(Canvas& c, int item, bool lit) {
  static const char* labels[4] = {"STORY MODE", "ENDLESS MODE", "HIGH SCORE", "EXIT"};
  if (lit) {
    RoundBox(c, 1, 1, W(c) - 1, H(c) - 1, 8, {0.5f, 0.3f, 0.1f}, 0.6f, {1.0f, 0.85f, 0.4f}, 2);
    c.Text(15, 6, labels[item], 3, {0.3f, 0.1f, 0.05f});
    c.Text(14, 5, labels[item], 3, {1.0f, 1.0f, 0.75f});
  } else {
    c.Text(15, 6, labels[item], 3, {0.1f, 0.1f, 0.2f});
    c.Text(14, 5, labels[item], 3, {0.7f, 0.78f, 0.9f});
  }
}

void PaintTitle(Canvas& c) {
  const int w = c.cell_w(), h = c.cell_h();
  for (int y = 0; y < h; y++) {
    const float t = static_cast<float>(y) / h;
    c.FillRect(0, static_cast<float>(y), static_cast<float>(w), y + 1.0f,
               Mix({0.04f, 0.05f, 0.2f}, {0.35f, 0.16f, 0.38f}, t));
  }
  for (int i = 0; i < 160; i++) c.Disc(Rand01(1, i) * w, Rand01(2, i) * h * 0.7f, 0.6f + Rand01(3, i), kWhite, 0.8f);
  c.Glow(575, 195, 60, {1.0f, 0.95f, 0.7f}, 0.5f, 2.0f);
  c.Disc(575, 195, 28, {1.0f, 0.96f, 0.8f});
  // Hills and a mole peeking from its hole.
  std::vector<Point> hills = {{0, 480}, {0, 400}};
  for (int x = 0; x <= 640; x += 16)
    hills.push_back({static_cast<float>(x), 405 - 25 * std::sin(x * 0.012f) - 12 * std::sin(x * 0.031f + 1)});
  hills.push_back({640, 480});
  c.Polygon(hills, {0.1f, 0.2f, 0.12f});
  c.Ellipse(90, 410, 40, 10, {0.12f, 0.08f, 0.06f});
  c.Ellipse(90, 385, 28, 30, {0.45f, 0.3f, 0.2f});
  c.FillRect(60, 405, 120, 412, {0.12f, 0.08f, 0.06f});
  c.Disc(80, 378, 3, kInk);
  c.Disc(100, 378, 3, kInk);
  c.Ellipse(90, 390, 7, 5, {1.0f, 0.55f, 0.6f});
  c.Ellipse(62, 402, 9, 6, {1.0f, 0.75f, 0.7f});
  c.Ellipse(118, 402, 9, 6, {1.0f, 0.75f, 0.7f});
  CentredText(c, 74, "MOGUROKKA", 7, {1.0f, 0.85f, 0.35f}, {0.45f, 0.1f, 0.3f});
  c.Text(440, 136, "VER 1.20B", 2, {0.8f, 0.85f, 1.0f});
  c.Frame(196, 238, 500, 384, 2, {0.6f, 0.55f, 0.85f}, 0.5f);
}

void PaintTitleLine(Canvas& c) { CentredText(c, 9, "2026 MOGUROKKA TEAM", 2, {0.8f, 0.75f, 0.9f}, kInk); }

void PaintLogo(Canvas& c) {
  c.Glow(56, 64, 50, {1.0f, 0.6f, 0.2f}, 0.5f, 2.0f);
  c.Ring(56, 64, 38, 5, {1.0f, 0.6f, 0.2f});
  std::vector<Point> star;
  for (int i = 0; i < 10; i++) {
    const float a = (-90.0f + 36.0f * i) * kPi / 180.0f, r = i % 2 ? 12.0f : 28.0f;
    star.push_back({56 + r * std::cos(a), 64 + r * std::sin(a)});
  }
  c.Polygon(star, {1.0f, 0.9f, 0.5f});
  c.Text(104, 34, "ZARVO", 5, kWhite);
  c.Text(126, 82, "WORKS", 2.5f, {1.0f, 0.7f, 0.35f});
}

}  // namespace assetgen
