// Test images for the software renderer: owned memory images with pixel access,
// and a destination view with a sentinel border checked after every draw.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "softrender/softrender.h"

// Pixel size of a view of this body, as the kernels step.
int PixelBytes(const MemImgBody* body);
uint32_t ReadPixel(const MEMIMG& img, int x, int y);
void WritePixel(MEMIMG& img, int x, int y, uint32_t value);
// 16-bit palette entries for format 0, 32-bit ones for format 1.
void SetPaletteEntry(MEMIMG& img, int index, uint32_t value);
uint32_t GetPaletteEntry(const MEMIMG& img, int index);

// A memory image freed with the object.
class OwnedImage {
 public:
  OwnedImage() = default;
  OwnedImage(int format, int width, int height, int palette = 0, int alpha = 0, uint32_t trans = 0);
  ~OwnedImage();
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  MEMIMG* Img() { return &img_; }
  const MEMIMG* Img() const { return &img_; }
  uint32_t Get(int x, int y) const { return ReadPixel(img_, x, y); }
  void Set(int x, int y, uint32_t v) { WritePixel(img_, x, y, v); }
  void Fill(uint32_t v);

 private:
  MEMIMG img_{};
};

// A destination view of width x height with `border` pixels of sentinel bytes on
// every side (the row padding of the outer image is sentinel as well).
class SentinelTarget {
 public:
  SentinelTarget(int format, int width, int height, int border = 3);
  ~SentinelTarget();
  SentinelTarget(const SentinelTarget&) = delete;
  SentinelTarget& operator=(const SentinelTarget&) = delete;
  MEMIMG* View() { return &view_; }
  uint32_t Get(int x, int y) const { return ReadPixel(view_, x, y); }
  void Set(int x, int y, uint32_t v) { WritePixel(view_, x, y, v); }
  void Fill(uint32_t v);
  // True when no byte outside the view changed since construction.
  ::testing::AssertionResult BorderIntact() const;
  // The whole pixel buffer of the outer image, and the offset of the view in it.
  std::vector<uint8_t> Snapshot() const;
  size_t ViewOffset() const;
  void Restore(const std::vector<uint8_t>& bytes);

 private:
  MEMIMG outer_{}, view_{};
  int border_ = 0;
  std::vector<uint8_t> pattern_;
};

// Fills the renderer tables once and sets a neutral draw state for a w x h target:
// clip to the whole target, mode 0, parameter 255, white bright, identity blend ramp.
void ResetDrawState(int width, int height);

// One small blit: a one-row source onto a one-row sentinel target at (0, 0). With
// stretch, the source is drawn by StretchBlitMemImg at twice its width, each source
// pixel onto the two destination pixels holding its destination value; with
// rotate, by RotateBlitMemImg.
struct BlitSetup {
  int format = 1;
  int palette = 0;  // palette source: pixel i is index firstIndex + i, whose entry is src[i]
  int firstIndex = 16;
  int alpha = 0;
  int mode = 0;
  int param = 255;
  uint32_t bright = 0xFFFFFF;
  int blendByte = -1;  // -1: no blend image; else every blend byte (the ramp is the identity)
  int trans = 0;
  int mmx = 0;
  uint32_t transValue = 0;
  int stretch = 0;
  int rotate = 0;  // drawn by RotateBlitMemImg at angle 0 and scale 1, centred so that pixel i shows source i
};
// Returns the target row after the draw (one pixel per source pixel; both halves of
// a stretched pixel must agree); the border is checked.
std::vector<uint32_t> BlitRow(const BlitSetup& s, const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst);

// One row of worked values: the source and destination pixels and the expected result.
struct RowCase {
  const char* name;
  BlitSetup s;
  std::vector<uint32_t> src, dst, expected;
};
// Draws every case through BlitRow and compares; pixels are shown with hexDigits digits.
void RunRowCases(const std::vector<RowCase>& cases, int hexDigits);

// A 5:6:5 alpha-source pixel: alpha above the colour.
constexpr uint32_t Cell(uint32_t alpha, uint32_t colour) { return (alpha << 16) | colour; }
// A 5:6:5 colour from its fields.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; }

// The log lines written while the object lives ("Log.txt" in a fresh folder).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string Text() const;
  // Occurrences of a line's text (code-page-932 bytes, as the engine writes it).
  int Count(const std::string& text) const;

 private:
  std::string folder_;
};
