// Pictures the game tests write for a person to look at: an RGB field, its PNG
// bytes, and the file in the build folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/image/imageload_support.h"

struct Rgb {
  uint8_t r, g, b;
};

// Row-major pixels, w x h, as an RGB PNG.
inline std::vector<uint8_t> RgbPng(const std::vector<Rgb>& px, int w, int h) {
  imgtest::PngFile png;
  png.width = w;
  png.height = h;
  png.colorType = 2;
  for (int y = 0; y < h; ++y) {
    std::vector<uint16_t> row;
    for (int x = 0; x < w; ++x) {
      const Rgb c = px[size_t(y) * w + x];
      row.insert(row.end(), {c.r, c.g, c.b});
    }
    png.rows.push_back(row);
  }
  return imgtest::WritePng(png);
}

// Writes the bytes as the named file in the build folder.
inline void WriteBuildFile(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = std::string(ZARVO_BINARY_DIR) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}
