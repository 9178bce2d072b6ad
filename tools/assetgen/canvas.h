// A picture drawn in floating point (premultiplied alpha) with a clip rectangle,
// written out as 8-bit RGBA where transparent pixels are RGB 0 with alpha 0 and
// no visible pixel comes near black, the colour key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Colour {
  float r, g, b;  // 0 to 1
};
inline constexpr float kPi = 3.14159265f;
inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f};
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float k);
Colour Hsv(float hue_deg, float sat, float val);

struct Point {
  float x, y;
};

class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  // Drawing stays inside this rectangle (sheet pixels); coordinates given to the
  // shapes are relative to its top-left corner.
  void SetCell(int x, int y, int w, int h);
  int cell_w() const { return cw_; }
  int cell_h() const { return ch_; }
  // Makes the whole cell transparent.
  void ClearCell();

  // Puts colour c with coverage a over the pixel (cell coordinates).
  void Over(int x, int y, Colour c, float a);

  // Shapes; an edge softness of about one pixel gives smooth edges.
  void FillRect(float x0, float y0, float x1, float y1, Colour c, float a = 1.0f);
  void Disc(float cx, float cy, float r, Colour c, float a = 1.0f);
  void Ellipse(float cx, float cy, float rx, float ry, Colour c, float a = 1.0f);
  void Ring(float cx, float cy, float r, float width, Colour c, float a = 1.0f);
  // A soft glow: full at the centre, (1 - d / r)^power at distance d.
  void Glow(float cx, float cy, float r, Colour c, float a = 1.0f, float power = 2.0f);
  void Polygon(const std::vector<Point>& pts, Colour c, float a = 1.0f);
  void Line(float x0, float y0, float x1, float y1, float width, Colour c, float a = 1.0f);
  // A rectangle frame of the given thickness.
  void Frame(float x0, float y0, float x1, float y1, float t, Colour c, float a = 1.0f);
  // Pixel lettering (5 x 7 cells scaled by `scale`); only capitals, digits and a
  // little punctuation. Returns the width drawn.
  float Text(float x, float y, const std::string& text, float scale, Colour c, float a = 1.0f);
  static float TextWidth(const std::string& text, float scale);

  // 8-bit RGBA rows with the key rules applied.
  std::vector<uint8_t> Rgba() const;

 private:
  int w_, h_;
  int cx_ = 0, cy_ = 0, cw_, ch_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

// Writes RGBA rows as a PNG (8-bit RGBA, fixed settings). False on failure.
bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

}  // namespace assetgen
