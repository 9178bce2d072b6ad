// Image transfer: base-image rectangles written into memory images (palettes, the
// single-channel formats, the colour key, failures) and rectangle copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/draw/memimg_transfer.h"
#include "graphics/image/baseimage.h"
#include "softrender/softrender_fixture.h"

namespace {

// A base image released with the object.
struct Base {
  BaseImage img{};
  Base(int w, int h, const ColorFormat& fmt) { EXPECT_EQ(CreateBaseImage(w, h, &fmt, &img), 0); }
  ~Base() { ReleaseBaseImage(&img); }
  uint8_t* Row(int y) { return img.pixels + static_cast<ptrdiff_t>(y) * img.pitch; }
  void Put32(int x, int y, uint32_t v) { std::memcpy(Row(y) + 4 * x, &v, 4); }
};

ColorFormat Xrgb() {
  ColorFormat f{};
  SetColorFormatXRGB8(&f);
  return f;
}
ColorFormat P8() {
  ColorFormat f{};
  SetColorFormatP8(&f);
  return f;
}

TEST(WriteBaseImageToMemImg, RectangleLandsAndResetsTheValidFlagsOnly) {
  OwnedImage dst(MEMIMG_FORMAT_XRGB8, 64, 64);
  dst.Fill(0x00ABCDEF);
  dst.Img()->body->premulValid = 1;
  dst.Img()->body->runTableValid = 1;
  Base src(16, 16, Xrgb());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) src.Put32(x, y, static_cast<uint32_t>(x << 16 | y << 8 | 0x40));

  EXPECT_GE(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 3, 4, 10, 10, 20, 30, 0), 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = x >= 20 && x < 30 && y >= 30 && y < 40;
      const uint32_t want = in ? static_cast<uint32_t>((x - 20 + 3) << 16 | (y - 30 + 4) << 8 | 0x40) : 0x00ABCDEF;
      ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(dst.Img()->body->premulValid, 0);
  EXPECT_EQ(dst.Img()->body->runTableValid, 0);
}

// Indices up to 200 give 201 entries; the table is rebuilt whole, in the
// image's pixel format, and copied into the second table.
TEST(WriteBaseImageToMemImg, PaletteImageTakesTheCountAndTheWholePalette) {
  struct Case {
    int format;
    uint32_t white, dark, last;
    int bytes;
  };
  const Case cases[] = {{MEMIMG_FORMAT_565, 0xFFFF, 0, 0x8010, 2}, {MEMIMG_FORMAT_XRGB8, 0xFFFFFF, 0x070307, 0x800080, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Base src(8, 2, P8());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) src.Row(y)[x] = static_cast<uint8_t>(x * 20 + y * 60);  // highest 200
    src.img.format.palette[0][0] = src.img.format.palette[0][1] = src.img.format.palette[0][2] = 255;
    src.img.format.palette[1][0] = 7, src.img.format.palette[1][1] = 3, src.img.format.palette[1][2] = 7;
    src.img.format.palette[255][0] = 0x80, src.img.format.palette[255][2] = 0x80;  // never used, still copied
    OwnedImage dst(c.format, 8, 2, 1, 0, 0xFFFF);
    EXPECT_EQ(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 8, 2, 0, 0, 1), 200);
    const MemImgBody* b = dst.Img()->body;
    EXPECT_EQ(b->paletteCount, 201);
    EXPECT_EQ(GetPaletteEntry(*dst.Img(), 0), c.white);
    EXPECT_EQ(GetPaletteEntry(*dst.Img(), 1), c.dark);
    EXPECT_EQ(GetPaletteEntry(*dst.Img(), 255), c.last);
    EXPECT_EQ(std::memcmp(b->palette, b->palette2, 256 * c.bytes), 0);
    EXPECT_EQ(dst.Get(7, 1), 200u);
  }
}

// Left open by the rules: with an alpha image as well, the count follows the
// indices written, as without one (not the count left from before).
TEST(WriteBaseImageToMemImg, PaletteCountAlsoWithAnAlphaImage) {
  Base src(4, 1, P8());
  for (int x = 0; x < 4; ++x) src.Row(0)[x] = static_cast<uint8_t>(10 + x);
  Base alpha(4, 1, Xrgb());
  OwnedImage dst(MEMIMG_FORMAT_XRGB8, 4, 1, 1);
  EXPECT_EQ(dst.Img()->body->paletteCount, 0);
  EXPECT_EQ(WriteBaseImageToMemImg(&src.img, &alpha.img, dst.Img(), 0, 0, 4, 1, 0, 0, 0), 13);
  EXPECT_EQ(dst.Img()->body->paletteCount, 14);
}

TEST(WriteBaseImageToMemImg, SingleChannelImagesTakeTheRed) {
  OwnedImage dst(MEMIMG_FORMAT_MONO8, 4, 1);
  dst.Fill(0x11);
  Base src(4, 1, Xrgb());
  const uint32_t px[4] = {0xFF0000, 0x00FF00, 0x80FFFF, 0x01000000};
  for (int x = 0; x < 4; ++x) src.Put32(x, 0, px[x]);
  EXPECT_GE(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 4, 1, 0, 0, 1), 0);
  EXPECT_EQ(dst.Get(0, 0), 0xFFu);
  EXPECT_EQ(dst.Get(1, 0), 0u);
  EXPECT_EQ(dst.Get(2, 0), 0x80u);
  EXPECT_EQ(dst.Get(3, 0), 0u);
}

// The colour key gives an image with alpha channel alpha 0 at the transparent
// colour, in both pixel formats; without the flag every pixel is opaque.
TEST(WriteBaseImageToMemImg, ColourKeyIntoAlphaImages) {
  struct Case {
    int format;
    uint32_t trans;     // the image's transparent value
    uint32_t key;       // a source pixel of that colour
    uint32_t keyed, other;  // what the two pixels become with the flag
  };
  const Case cases[] = {
      {MEMIMG_FORMAT_XRGB8, 0x00FF00FF, 0xFF00FF, 0x00FF00FF, 0xFF102030},
      // 5:6:5 cells with alpha: the top byte holds the format's fixed bits.
      {MEMIMG_FORMAT_565, 0xF81F, 0xFF00FF, 0xFF00F81F, 0xFFFF1106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Base src(2, 1, Xrgb());
    src.Put32(0, 0, c.key);
    src.Put32(1, 0, 0x102030);
    OwnedImage dst(c.format, 2, 1, 0, 1, c.trans);
    EXPECT_GE(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 2, 1, 0, 0, 1), 0);
    EXPECT_EQ(dst.Get(0, 0), c.keyed);
    EXPECT_EQ(dst.Get(1, 0), c.other);
    EXPECT_GE(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 2, 1, 0, 0, 0), 0);
    EXPECT_NE(dst.Get(0, 0), c.keyed);
  }
}

// A failed conversion is handed back for every format, and leaves the flags.
TEST(WriteBaseImageToMemImg, FailuresLeaveTheImageAlone) {
  Base src(4, 4, Xrgb());
  for (int format : {0, 1, 2, 3}) {
    SCOPED_TRACE(format);
    OwnedImage dst(format, 4, 4);
    dst.Img()->body->premulValid = 1;
    // An empty rectangle is the conversion's own failure.
    EXPECT_LT(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 0, 4, 0, 0, 0), 0);
    EXPECT_EQ(dst.Img()->body->premulValid, 1);
    // Rectangles outside either image are refused before anything is read.
    EXPECT_EQ(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 1, 0, 4, 4, 0, 0, 0), -1);
    EXPECT_EQ(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), 0, 0, 4, 4, 0, 1, 0), -1);
    EXPECT_EQ(WriteBaseImageToMemImg(&src.img, nullptr, dst.Img(), -1, 0, 2, 2, 0, 0, 0), -1);
    EXPECT_EQ(dst.Img()->body->premulValid, 1);
  }
  OwnedImage dst(1, 4, 4);
  Base small(2, 2, Xrgb());
  EXPECT_EQ(WriteBaseImageToMemImg(&src.img, &small.img, dst.Img(), 0, 0, 4, 4, 0, 0, 0), -1);
  BaseImage dxt = src.img;
  dxt.format.kind = COLOR_FORMAT_DXT1;
  EXPECT_EQ(WriteBaseImageToMemImg(&dxt, nullptr, dst.Img(), 0, 0, 4, 4, 0, 0, 0), -1);
}

TEST(CopyMemImgRect, WholeViewOrARectangleWithConversion) {
  OwnedImage sheet(MEMIMG_FORMAT_XRGB8, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) sheet.Set(x, y, static_cast<uint32_t>(x * 32) << 16 | static_cast<uint32_t>(y * 32));
  MEMIMG view{};
  MakeMemImgSubView(&view, sheet.Img(), 2, 3, 4, 4);

  SentinelTarget dst(MEMIMG_FORMAT_565, 6, 6);
  dst.Fill(0x1234);
  EXPECT_GE(CopyMemImgRect(dst.View(), &view, nullptr, 1, 2), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 2 && y < 6;
      const uint32_t want = in ? static_cast<uint32_t>(((x - 1 + 2) * 32 & 0xF8) << 8 | ((y - 2 + 3) * 32) >> 3) : 0x1234;
      ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(dst.BorderIntact());

  const int rect[4] = {1, 1, 3, 2};
  EXPECT_GE(CopyMemImgRect(dst.View(), &view, rect, 0, 0), 0);
  EXPECT_EQ(dst.Get(0, 0), static_cast<uint32_t>((3 * 32) << 8 | (4 * 32) >> 3));
  EXPECT_EQ(dst.Get(2, 0), 0x1234u);
  const int outside[4] = {2, 2, 5, 3};
  EXPECT_EQ(CopyMemImgRect(dst.View(), &view, outside, 0, 0), -1);
  EXPECT_EQ(CopyMemImgRect(dst.View(), &view, nullptr, 3, 0), -1);
  EXPECT_TRUE(dst.BorderIntact());
  FreeMemImg(&view);
}

}  // namespace
