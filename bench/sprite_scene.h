// The scene of the sprite-kernel benchmarks: a 640 x 480 screen image and an
// alpha sprite (an opaque disc, a soft rim, clear corners) of the same format,
// drawn under a whole-screen clip, blend mode 0 and white brightness; and the
// seeded sequence their positions come from.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "softrender/simd_hooks.h"
#include "softrender/softrender.h"

constexpr int kScreenW = 640, kScreenH = 480;

// The next value of the seeded sequence.
inline uint32_t NextSeed(uint32_t& s) { return s = s * 1664525u + 1013904223u; }

// ARGB pixels of a size x size sprite (alpha in the top byte, straight colour).
inline std::vector<uint32_t> MakeSprite(int size) {
  std::vector<uint32_t> px(static_cast<size_t>(size) * size);
  uint32_t s = 12345u;
  const int c = size / 2, r1 = size * 5 / 16, r2 = size * 7 / 16;
  for (int i = 0; i < size * size; ++i) {
    NextSeed(s);
    const uint32_t colour = (s >> 8) & 0xFFFFFFu;
    const int dx = i % size - c, dy = i / size - c, d2 = dx * dx + dy * dy;
    const uint32_t a = d2 < r1 * r1 ? 255 : d2 < r2 * r2 ? 1 + (s >> 24) % 254 : 0;
    px[i] = (a << 24) | colour;
  }
  return px;
}

inline uint32_t To565(uint32_t argb) {
  return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu);
}

// The screen (filled with 0x40 bytes) and the sprite as memory images of 32 or
// 16 bits, with the draw state set; freed with the object, which also puts the
// SIMD level back to the processor's.
struct SpriteScene {
  MEMIMG screen{}, sprite{};
  SpriteScene(int bits, int size) {
    const int format = bits == 32 ? MEMIMG_FORMAT_XRGB8 : MEMIMG_FORMAT_565;
    PrepareMemImgTables();
    AllocateMemImg(&screen, kScreenW, kScreenH, -1, 0, format, 0, 0, 0, nullptr);
    AllocateMemImg(&sprite, size, size, -1, 0, format, 0, 1, 0, nullptr);
    std::memset(screen.pixels, 0x40, static_cast<size_t>(screen.body->pitch) * kScreenH);
    const std::vector<uint32_t> px = MakeSprite(size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint32_t v = px[static_cast<size_t>(y) * size + x];
        // A 5:6:5 cell carries its alpha in bits 16-23.
        const uint32_t cell = format == MEMIMG_FORMAT_XRGB8 ? v : ((v >> 24) << 16) | To565(v);
        std::memcpy(sprite.pixels + y * sprite.body->pitch + 4 * x, &cell, 4);
      }
    }
    const int clip[4] = {0, 0, kScreenW, kScreenH};
    StoreMemImgClipRect(clip);
    StoreMemImgBlend(0, 255);
    StoreMemImgBrightness(0xFFFFFF);
  }
  ~SpriteScene() {
    FreeMemImg(&sprite);
    FreeMemImg(&screen);
    SetMemImgSimdLevel(-1);
  }
  SpriteScene(const SpriteScene&) = delete;
  SpriteScene& operator=(const SpriteScene&) = delete;
};
