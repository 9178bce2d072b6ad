// The generated sprite sheets, read back from the build's data folder: sizes,
// the colour-key rules, every cut filled, and the pictures doing what the game
// expects of them (animations move, puffs grow and fade, backgrounds tile).
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "res_table.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // RGBA
  const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

Picture ReadPng(const std::string& path) {
  Picture p;
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, path.c_str())) return p;
  im.format = PNG_FORMAT_RGBA;
  p.px.resize(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, p.px.data(), 0, nullptr)) return Picture{};
  p.w = static_cast<int>(im.width);
  p.h = static_cast<int>(im.height);
  return p;
}

class Sheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int id = 0; id < kSheetCount; id++)
      sheets_[id] = ReadPng(std::string(ZARVO_BINARY_DIR) + "/data/" + kSheets[id].file);
  }
  static const Picture& Of(const SpriteCut& c) { return sheets_[c.sheet]; }
  static const SpriteCut& Cut(int index) {
    for (const SpriteCut& c : sprite_cuts())
      if (c.index == index) return c;
    static SpriteCut none{};
    ADD_FAILURE() << "no cut " << index;
    return none;
  }
  // Pixels of the cell with alpha above 0.
  static int Visible(const SpriteCut& c) {
    int n = 0;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) n += Of(c).At(c.x + x, c.y + y)[3] > 0;
    return n;
  }
  static std::map<int, Picture> sheets_;
};
std::map<int, Picture> Sheets::sheets_;

TEST_F(Sheets, SizesAndTheColourKeyRules) {
  for (int id = 0; id < kSheetCount; id++) {
    const Picture& p = sheets_[id];
    ASSERT_EQ(p.w, kSheets[id].width) << kSheets[id].file;
    ASSERT_EQ(p.h, kSheets[id].height) << kSheets[id].file;
    int bad_clear = 0, near_key = 0, visible = 0;
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++) {
        const uint8_t* q = p.At(x, y);
        if (q[3] == 0) {
          bad_clear += (q[0] | q[1] | q[2]) != 0;
        } else {
          visible++;
          near_key += q[0] < 8 && q[1] < 8 && q[2] < 8;
        }
      }
    EXPECT_EQ(bad_clear, 0) << kSheets[id].file << ": transparent pixels are RGB 0";
    EXPECT_EQ(near_key, 0) << kSheets[id].file << ": visible pixels near black";
    EXPECT_GT(visible, 0) << kSheets[id].file;
  }
}

TEST_F(Sheets, EveryCutLiesInItsSheetAndShowsAPicture) {
  for (const SpriteCut& c : sprite_cuts()) {
    ASSERT_TRUE(c.x + c.w <= Of(c).w && c.y + c.h <= Of(c).h) << c.index;
    // A twentieth of the cell at least: a picture, not a stray pixel.
    EXPECT_GE(Visible(c) * 20, c.w * c.h) << "sprite " << c.index;
  }
}

// Each cell of an animation differs from the cell it runs into (the player's
// entry runs into its loop, of another size).
TEST_F(Sheets, AnimationCellsMove) {
  for (const SpriteCut& c : sprite_cuts()) {
    if (!c.animated) continue;
    const SpriteCut& n = Cut(c.next);
    if (n.w != c.w || n.h != c.h) {
      EXPECT_TRUE(c.index == 32 && c.next == 24) << c.index;
      continue;
    }
    int differ = 0;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        differ += std::memcmp(Of(c).At(c.x + x, c.y + y), Of(n).At(n.x + x, n.y + y), 4) != 0;
    EXPECT_GT(differ, 0) << c.index << " -> " << c.next;
  }
}

// The four explosion chains: each puff covers more than the one before and its
// densest pixel is fainter.
TEST_F(Sheets, ExplosionPuffsGrowAndFade) {
  for (int row = 0; row < 4; row++) {
    int last_visible = 0, last_peak = 256;
    for (int i = 0; i < 10; i++) {
      const SpriteCut& c = Cut(386 + 10 * row + i);
      int visible = 0, peak = 0;
      for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
          const int a = Of(c).At(c.x + x, c.y + y)[3];
          visible += a > 0;
          peak = std::max(peak, a);
        }
      EXPECT_GT(visible, last_visible) << "row " << row << " cell " << i;
      EXPECT_LT(peak, last_peak) << "row " << row << " cell " << i;
      last_visible = visible;
      last_peak = peak;
    }
  }
}

// Bullets: round (clear corners, a solid bright centre) and eight colours per
// size class that are told apart.
TEST_F(Sheets, BulletsAreRoundGlowsInEightColours) {
  const int bases[4] = {184, 188, 248, 252};
  for (int base : bases) {
    std::vector<std::array<double, 3>> means;
    for (int colour = 1; colour <= 8; colour++) {
      const SpriteCut& c = Cut(base + 8 * (colour - 1));
      const Picture& p = Of(c);
      const uint8_t* centre = p.At(c.x + c.w / 2, c.y + c.h / 2);
      EXPECT_EQ(centre[3], 255) << c.index;
      EXPECT_GT(std::max({centre[0], centre[1], centre[2]}), 200) << c.index;
      for (auto [dx, dy] : {std::pair{0, 0}, {c.w - 1, 0}, {0, c.h - 1}, {c.w - 1, c.h - 1}})
        EXPECT_EQ(p.At(c.x + dx, c.y + dy)[3], 0) << c.index;
      std::array<double, 3> m{};
      double weight = 0;
      for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
          const uint8_t* q = p.At(c.x + x, c.y + y);
          for (int k = 0; k < 3; k++) m[k] += q[k] * q[3];
          weight += q[3];
        }
      for (double& v : m) v /= weight;
      for (const auto& other : means)
        EXPECT_GT(std::abs(m[0] - other[0]) + std::abs(m[1] - other[1]) + std::abs(m[2] - other[2]), 40.0)
            << c.index;
      means.push_back(m);
    }
  }
}

// The two background layers are opaque and their last row runs on into their
// first, as the game stacks two copies of each.
TEST_F(Sheets, BackgroundsAreOpaqueAndTileVertically) {
  for (int index : {486, 503}) {
    const SpriteCut& c = Cut(index);
    const Picture& p = Of(c);
    auto row_diff = [&](int y0, int y1) {
      double d = 0;
      for (int x = 0; x < c.w; x++)
        for (int k = 0; k < 3; k++) d += std::abs(p.At(c.x + x, c.y + y0)[k] - p.At(c.x + x, c.y + y1)[k]);
      return d / c.w;
    };
    int clear = 0;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) clear += p.At(c.x + x, c.y + y)[3] != 255;
    EXPECT_EQ(clear, 0) << index;
    double adjacent = 0;
    for (int y = 0; y + 1 < c.h; y++) adjacent += row_diff(y, y + 1);
    adjacent /= c.h - 1;
    EXPECT_LE(row_diff(c.h - 1, 0), 2.0 * adjacent + 2.0) << index;
    // A picture that does not tile: its first and middle rows differ far more.
    EXPECT_GT(row_diff(0, c.h / 2), 2.0 * adjacent + 2.0) << index;
  }
}

}  // namespace
