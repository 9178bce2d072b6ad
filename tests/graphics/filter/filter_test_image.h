// BGRA test images for the filter and blend kernels: pixels inside sentinel
// borders, random fills that favour the extremes.
#pragma once
#include <cstdint>
#include <random>

#include "graphics/filter/filter_params.h"
#include "graphics/image/pixelref_support.h"

namespace filtertest {

struct Img {
  int w, h;
  pixelref::Canvas canvas;
  Img(int width, int height) : w(width), h(height), canvas(width, height, 4) {}
  FilterPixels View() { return FilterPixels{canvas.Origin(), w, h, canvas.Pitch()}; }
  uint8_t* At(int x, int y) { return canvas.Origin() + y * canvas.Pitch() + x * 4; }
  const uint8_t* At(int x, int y) const { return canvas.Origin() + y * canvas.Pitch() + x * 4; }
  // 0xAARRGGBB
  uint32_t Get(int x, int y) const { return canvas.Get(x, y); }
  void Set(int x, int y, uint32_t argb) { canvas.Set(x, y, argb); }
  void Fill(uint32_t argb) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) Set(x, y, argb);
  }
  // Every byte 0 or 255 a quarter of the time each, else any value.
  void Random(std::mt19937& rng) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int c = 0; c < 4; c++) {
          const uint32_t r = rng();
          At(x, y)[c] = static_cast<uint8_t>((r & 3) == 0 ? 0 : ((r & 3) == 1 ? 255 : (r >> 8) & 255));
        }
  }
  bool operator==(const Img& o) const { return canvas == o.canvas; }
};

inline uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

}  // namespace filtertest
