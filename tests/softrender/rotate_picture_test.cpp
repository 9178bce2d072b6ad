// A picture for a person to look at: a ring of turned, scaled and mirrored sprites
// drawn by RotateBlitMemImg into a 32-bit and a 5:6:5 screen, side by side in one
// PNG (in $ZARVO_ROTATE_PNG_DIR when set, else in a temporary folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/image/imageload_support.h"
#include "softrender/softrender_fixture.h"

namespace {

constexpr int kW = 320, kH = 240;

// An arrow pointing right: a shaft and a head, shaded along its length, with soft
// edges (alpha falling off over two pixels) and a dark outline.
struct Texel {
  uint32_t r, g, b, a;
};
Texel ArrowTexel(int x, int y, int w, int h) {
  const float cy = (h - 1) * 0.5f, fx = static_cast<float>(x), fy = std::fabs(y - cy);
  const float headStart = w * 0.55f;
  // Distance inside the shape, in pixels (negative outside).
  float inside;
  if (fx < headStart) {
    inside = std::fmin(h * 0.18f - fy, std::fmin(fx - 1.0f, headStart - fx + h * 0.5f));
  } else {
    const float half = (w - 1 - fx) / (w - 1 - headStart) * (h * 0.5f - 1.0f);
    inside = (half - fy) * 0.7f;
  }
  if (inside <= 0.0f) return {0, 0, 0, 0};
  const uint32_t a = inside >= 2.0f ? 255u : static_cast<uint32_t>(inside * 127.5f);
  const float t = fx / (w - 1);
  if (inside < 1.0f) return {40, 20, 10, a};
  return {static_cast<uint32_t>(255 * (1 - t) + 255 * t), static_cast<uint32_t>(80 + 170 * t),
          static_cast<uint32_t>(40 * (1 - t)), a};
}

void MakeSprite(OwnedImage& img, int format) {
  const int w = img.Img()->width, h = img.Img()->height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Texel t = ArrowTexel(x, y, w, h);
      if (format == 1) {
        img.Set(x, y, t.a << 24 | t.r << 16 | t.g << 8 | t.b);
      } else {
        img.Set(x, y, t.a << 16 | (t.r >> 3) << 11 | (t.g >> 2) << 5 | (t.b >> 3));
      }
    }
  }
}

// Draws the scene into a screen image of `format`; returns its pixels as RGB bytes
// (5:6:5 channels widened by c x 255 / (2^bits - 1), truncated).
std::vector<uint8_t> DrawScene(int format) {
  OwnedImage screen(format, kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t r = 20 + x / 8, g = 24 + y / 8, b = 60 + ((x / 20 + y / 20) & 1) * 20;
      screen.Set(x, y, format == 1 ? (r << 16 | g << 8 | b) : ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
    }
  }
  OwnedImage sprite(format, 40, 24, 0, 1);
  MakeSprite(sprite, format);
  ResetDrawState(kW, kH);
  const float pi = 3.14159265f;
  for (int k = 0; k < 12; ++k) {
    const float a = k * pi / 6.0f;
    const int cx = kW / 2 + static_cast<int>(std::lround(90 * std::cos(a)));
    const int cy = kH / 2 + static_cast<int>(std::lround(90 * std::sin(a)));
    // Each arrow points along the ring, clockwise; some are added or blended.
    const int mode = k % 4 == 1 ? 2 : k % 4 == 3 ? 1 : 0;
    StoreMemImgBlend(mode, mode == 0 ? 255 : 200);
    RotateBlitMemImg(screen.Img(), sprite.Img(), cx, cy, a + pi / 2, 0.5f + 0.1f * k, 1, k % 3 == 2, nullptr);
  }
  StoreMemImgBlend(0, 255);
  RotateBlitMemImg(screen.Img(), sprite.Img(), kW / 2, kH / 2, -0.4f, 2.5f, 1, 0, nullptr);
  std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t v = screen.Get(x, y);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
      if (format == 1) {
        p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v);
      } else {
        p[0] = uint8_t(((v >> 11) & 31) * 255 / 31), p[1] = uint8_t(((v >> 5) & 63) * 255 / 63);
        p[2] = uint8_t((v & 31) * 255 / 31);
      }
    }
  }
  return rgb;
}

TEST(RotatePicture, RingOfSpritesInBothFormats) {
  const std::vector<uint8_t> wide = DrawScene(1), narrow = DrawScene(0);
  imgtest::PngFile png;
  png.width = 2 * kW;
  png.height = kH;
  png.colorType = 2;
  for (int y = 0; y < kH; ++y) {
    std::vector<uint16_t> row;
    for (const std::vector<uint8_t>* panel : {&wide, &narrow}) {
      const uint8_t* p = &(*panel)[static_cast<size_t>(y) * kW * 3];
      row.insert(row.end(), p, p + kW * 3);
    }
    png.rows.push_back(row);
  }
  const std::vector<uint8_t> bytes = imgtest::WritePng(png);

  std::string folder;
  const char* dir = std::getenv("ZARVO_ROTATE_PNG_DIR");
  if (dir && *dir) {
    folder = dir;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo_rotate_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  const std::string path = folder + "/rotate_ring.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  if (!dir || !*dir) {
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }

  // Every sprite of the ring covers its centre in both pictures, and the two
  // formats show the same picture within the 5:6:5 rounding.
  int differing = 0;
  for (int k = 0; k < 12; ++k) {
    const float a = k * 3.14159265f / 6.0f;
    const int cx = kW / 2 + static_cast<int>(std::lround(90 * std::cos(a)));
    const int cy = kH / 2 + static_cast<int>(std::lround(90 * std::sin(a)));
    const size_t at = (static_cast<size_t>(cy) * kW + cx) * 3;
    const uint32_t bgR = 20 + cx / 8;
    EXPECT_NE(wide[at], bgR) << "sprite " << k;
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(wide[at + c]) - int(narrow[at + c])) > 24) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
