// Files from an independent encoder (tests/fixtures/images, made once with
// ImageMagick): each decodes to the picture it was made from, exactly for the
// lossless formats and within bounds for JPEG and DXT1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/image/dxt.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

constexpr int kW = 13, kH = 7;
constexpr uint8_t kColours[12][3] = {{230, 20, 40},  {20, 200, 60},   {30, 40, 220},   {250, 250, 10},
                                     {10, 230, 230}, {200, 30, 210},  {128, 64, 0},    {0, 96, 160},
                                     {250, 150, 150}, {90, 90, 90},   {255, 255, 255}, {0, 0, 0}};

const uint8_t* Source(int x, int y) { return kColours[(x + 2 * y) % 12]; }
int SourceAlpha(int x, int y) { return (x * 19 + y * 37) % 256; }

Bytes ReadFixture(const std::string& name) {
  const std::string path = std::string(ZARVO_FIXTURES) + "/images/" + name;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << path;
  Bytes b;
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return b;
}

// Red, green, blue of a decoded pixel.
void Rgb(BaseImage* img, int x, int y, int out[3]) {
  int a = 0;
  ASSERT_EQ(GetBaseImagePixel(img, x, y, &out[0], &out[1], &out[2], &a), 0);
}

TEST(ImageFixturesTest, LosslessFilesDecodeToTheSourcePicture) {
  for (const char* name : {"im-rgb.png", "im-interlaced.png", "im-palette.png", "im-rgba16.png", "im-rle8.bmp",
                           "im-24.bmp", "im-rle.tga", "im-raw.tga", "im-argb.dds"}) {
    SCOPED_TRACE(name);
    OwnedImage img;
    ASSERT_EQ(Dispatch(ReadFixture(name), &img.img), 0);
    ASSERT_EQ(img.img.width, kW);
    ASSERT_EQ(img.img.height, kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        int c[3];
        Rgb(&img.img, x, y, c);
        const uint8_t* s = Source(x, y);
        ASSERT_TRUE(c[0] == s[0] && c[1] == s[1] && c[2] == s[2])
            << x << "," << y << ": " << c[0] << " " << c[1] << " " << c[2];
      }
  }
}

TEST(ImageFixturesTest, SixteenBitAlphaKeepsItsHighByte) {
  OwnedImage img;
  ASSERT_EQ(Dispatch(ReadFixture("im-rgba16.png"), &img.img), 0);
  ASSERT_EQ(img.img.format.alphaWidth, 8);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) EXPECT_EQ(GetBaseImagePixelARGB(&img.img, x, y) >> 24, SourceAlpha(x, y)) << x;
}

TEST(ImageFixturesTest, JpegStaysCloseToTheSource) {
  OwnedImage img;
  ASSERT_EQ(Dispatch(ReadFixture("im.jpg"), &img.img), 0);
  ASSERT_EQ(img.img.width, kW);
  ASSERT_EQ(img.img.height, kH);
  EXPECT_EQ(img.img.pitch, kW * 3);
  int64_t total = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      int c[3];
      Rgb(&img.img, x, y, c);
      for (int k = 0; k < 3; k++) {
        const int d = std::abs(c[k] - Source(x, y)[k]);
        EXPECT_LT(d, 64) << x << "," << y;
        total += d;
      }
    }
  EXPECT_LT(total / (kW * kH * 3), 8);
}

TEST(ImageFixturesTest, Dxt1BlocksDecodeToTheirColours) {
  OwnedImage img;
  ASSERT_EQ(Dispatch(ReadFixture("im-dxt1.dds"), &img.img), 0);
  EXPECT_EQ(img.img.format.kind, COLOR_FORMAT_DXT1);
  EXPECT_EQ(img.img.width, 12);
  EXPECT_EQ(img.img.height, 8);
  ASSERT_EQ(DecompressBaseImage(&img.img), 0);
  // Six solid blocks, three to a row; 5:6:5 end points and thirds keep each
  // colour within a few steps.
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 12; x++) {
      int c[3];
      Rgb(&img.img, x, y, c);
      const uint8_t* s = kColours[x / 4 + 3 * (y / 4)];
      for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], s[k], 10) << x << "," << y << " channel " << k;
    }
}

}  // namespace
