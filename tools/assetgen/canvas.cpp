#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// 5 x 7 capitals, digits and punctuation; '#' marks a lit pixel.
struct Glyph {
  char ch;
  const char* rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kFont)
    if (g.ch == c) return &g;
  return nullptr;
}

bool Inside(const std::vector<Point>& p, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  }
  return in;
}

}  // namespace

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour Scale(Colour c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k)}; }

Colour Hsv(float hue_deg, float sat, float val) {
  const float h = std::fmod(hue_deg < 0 ? hue_deg + 360.0f : hue_deg, 360.0f) / 60.0f;
  const int i = static_cast<int>(h);
  const float f = h - static_cast<float>(i);
  const float p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
  switch (i) {
    case 0: return {val, t, p};
    case 1: return {q, val, p};
    case 2: return {p, val, t};
    case 3: return {p, q, val};
    case 4: return {t, p, val};
    default: return {val, p, q};
  }
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), cw_(w), ch_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::SetCell(int x, int y, int w, int h) {
  cx_ = x;
  cy_ = y;
  cw_ = w;
  ch_ = h;
}

void Canvas::ClearCell() {
  for (int y = 0; y < ch_; y++)
    for (int x = 0; x < cw_; x++) {
      float* p = &px_[(static_cast<size_t>(cy_ + y) * w_ + cx_ + x) * 4];
      p[0] = p[1] = p[2] = p[3] = 0.0f;
    }
}

void Canvas::Over(int x, int y, Colour c, float a) {
  if (x < 0 || y < 0 || x >= cw_ || y >= ch_) return;
  a = Clamp01(a);
  if (a <= 0.0f) return;
  float* p = &px_[(static_cast<size_t>(cy_ + y) * w_ + cx_ + x) * 4];
  const float k = 1.0f - a;
  p[0] = c.r * a + p[0] * k;
  p[1] = c.g * a + p[1] * k;
  p[2] = c.b * a + p[2] * k;
  p[3] = a + p[3] * k;
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, Colour c, float a) {
  for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < std::min(ch_, static_cast<int>(std::ceil(y1))); y++)
    for (int x = std::max(0, static_cast<int>(std::floor(x0))); x < std::min(cw_, static_cast<int>(std::ceil(x1)));
         x++) {
      const float cov = Clamp01(std::min(x + 1.0f, x1) - std::max(float(x), x0)) *
                        Clamp01(std::min(y + 1.0f, y1) - std::max(float(y), y0));
      Over(x, y, c, a * cov);
    }
}

void Canvas::Disc(float cx, float cy, float r, Colour c, float a) { Ellipse(cx, cy, r, r, c, a); }

void Canvas::Ellipse(float cx, float cy, float rx, float ry, Colour c, float a) {
  if (rx <= 0 || ry <= 0) return;
  const int x0 = std::max(0, static_cast<int>(cx - rx - 1)), x1 = std::min(cw_ - 1, static_cast<int>(cx + rx + 1));
  const int y0 = std::max(0, static_cast<int>(cy - ry - 1)), y1 = std::min(ch_ - 1, static_cast<int>(cy + ry + 1));
  const float rm = std::min(rx, ry);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      const float d = std::sqrt(dx * dx + dy * dy);
      Over(x, y, c, a * Clamp01((1.0f - d) * rm + 0.5f));
    }
}

void Canvas::Ring(float cx, float cy, float r, float width, Colour c, float a) {
  const int x0 = std::max(0, static_cast<int>(cx - r - width)), x1 = std::min(cw_ - 1, static_cast<int>(cx + r + width));
  const int y0 = std::max(0, static_cast<int>(cy - r - width)), y1 = std::min(ch_ - 1, static_cast<int>(cy + r + width));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      Over(x, y, c, a * Clamp01(width * 0.5f - std::fabs(d - r) + 0.5f));
    }
}

void Canvas::Glow(float cx, float cy, float r, Colour c, float a, float power) {
  const int x0 = std::max(0, static_cast<int>(cx - r - 1)), x1 = std::min(cw_ - 1, static_cast<int>(cx + r + 1));
  const int y0 = std::max(0, static_cast<int>(cy - r - 1)), y1 = std::min(ch_ - 1, static_cast<int>(cy + r + 1));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      if (d >= 1.0f) continue;
      Over(x, y, c, a * std::pow(1.0f - d, power));
    }
}

void Canvas::Polygon(const std::vector<Point>& pts, Colour c, float a) {
  if (pts.size() < 3) return;
  float minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny;
  for (const Point& p : pts) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  for (int y = std::max(0, static_cast<int>(miny)); y <= std::min(ch_ - 1, static_cast<int>(maxy)); y++)
    for (int x = std::max(0, static_cast<int>(minx)); x <= std::min(cw_ - 1, static_cast<int>(maxx)); x++) {
      int n = 0;
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++) n += Inside(pts, x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
      if (n) Over(x, y, c, a * n / 16.0f);
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Colour c, float a) {
  const float r = width * 0.5f;
  const int bx0 = std::max(0, static_cast<int>(std::min(x0, x1) - r - 1));
  const int bx1 = std::min(cw_ - 1, static_cast<int>(std::max(x0, x1) + r + 1));
  const int by0 = std::max(0, static_cast<int>(std::min(y0, y1) - r - 1));
  const int by1 = std::min(ch_ - 1, static_cast<int>(std::max(y0, y1) + r + 1));
  const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = by0; y <= by1; y++)
    for (int x = bx0; x <= bx1; x++) {
      const float px = x + 0.5f - x0, py = y + 0.5f - y0;
      const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
      const float d = std::hypot(px - t * dx, py - t * dy);
      Over(x, y, c, a * Clamp01(r - d + 0.5f));
    }
}

void Canvas::Frame(float x0, float y0, float x1, float y1, float t, Colour c, float a) {
  FillRect(x0, y0, x1, y0 + t, c, a);
  FillRect(x0, y1 - t, x1, y1, c, a);
  FillRect(x0, y0 + t, x0 + t, y1 - t, c, a);
  FillRect(x1 - t, y0 + t, x1, y1 - t, c, a);
}

float Canvas::TextWidth(const std::string& text, float scale) {
  return text.empty() ? 0.0f : (static_cast<float>(text.size()) * 6.0f - 1.0f) * scale;
}

float Canvas::Text(float x, float y, const std::string& text, float scale, Colour c, float a) {
  float pen = x;
  for (char ch : text) {
    if (const Glyph* g = FindGlyph(ch)) {
      for (int row = 0; row < 7; row++)
        for (int col = 0; col < 5; col++)
          if (g->rows[row][col] == '#')
            FillRect(pen + col * scale, y + row * scale, pen + (col + 1) * scale, y + (row + 1) * scale, c, a);
    }
    pen += 6.0f * scale;
  }
  return TextWidth(text, scale);
}

std::vector<uint8_t> Canvas::Rgba() const {
  std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4, 0);
  for (size_t i = 0; i < static_cast<size_t>(w_) * h_; i++) {
    const float* p = &px_[i * 4];
    const int a = static_cast<int>(std::lround(Clamp01(p[3]) * 255.0f));
    if (a == 0) continue;  // transparent: RGB 0, alpha 0
    int rgb[3];
    int top = 0;
    for (int k = 0; k < 3; k++) {
      rgb[k] = static_cast<int>(std::lround(Clamp01(p[k] / p[3]) * 255.0f));
      top = std::max(top, rgb[k]);
    }
    // Lift near-black so that no visible pixel becomes the key in 16-bit colour.
    if (top < 8)
      for (int& v : rgb) v += 8 - top;
    out[i * 4 + 0] = static_cast<uint8_t>(rgb[0]);
    out[i * 4 + 1] = static_cast<uint8_t>(rgb[1]);
    out[i * 4 + 2] = static_cast<uint8_t>(rgb[2]);
    out[i * 4 + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, &rgba[static_cast<size_t>(y) * w * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace assetgen
