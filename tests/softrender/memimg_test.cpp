#include <gtest/gtest.h>

#include <cstring>

#include "softrender/softrender.h"
#include "softrender/simd_hooks.h"
#include "softrender/softrender_fixture.h"

namespace {

struct ImageFree {
  MEMIMG* img;
  ~ImageFree() { FreeMemImg(img); }
};

TEST(MemImgAlloc, AutomaticPitchAndLog2Pitch) {
  struct Case {
    int format, width, palette, alpha;
    int pitch, log2Pitch, bpp;
  } cases[] = {
      {0, 640, 0, 0, 1280, -1, 2}, {1, 512, 0, 0, 2048, 11, 4}, {2, 3, 0, 0, 16, -1, 1},
      {2, 10, 0, 0, 16, 4, 1},     {2, 16, 0, 0, 16, 4, 1},     {0, 5, 0, 1, 32, 5, 4},
      {0, 5, 1, 1, 16, -1, 1},     {1, 4, 1, 0, 16, -1, 1},      {3, 8, 0, 0, 16, 4, 2},
      {1, 1, 0, 0, 16, -1, 4},
  };
  for (const Case& c : cases) {
    MEMIMG img{};
    ImageFree guard{&img};
    ASSERT_EQ(AllocateMemImg(&img, c.width, 2, -1, 0, c.format, c.palette, c.alpha, 0, nullptr), 0);
    SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
    EXPECT_EQ(img.body->pitch, c.pitch);
    EXPECT_EQ(img.body->log2Pitch, c.log2Pitch);
    EXPECT_EQ(img.body->colorFormat->bytesPerPixel, c.bpp);
    EXPECT_EQ(img.setupTag, MEMIMG_SETUP_TAG);
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.pixels, img.body->pixelBuffer);
    EXPECT_EQ(img.premulPixels, nullptr);
    EXPECT_EQ(img.body->refCount, 1);
  }
}

TEST(MemImgAlloc, FlagsFollowFormatAndPalette) {
  MEMIMG pal{}, mono{}, alpha{};
  ImageFree g1{&pal}, g2{&mono}, g3{&alpha};
  ASSERT_EQ(AllocateMemImg(&pal, 4, 4, -1, 65535, 0, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(pal.body->paletteFlag, 1);
  EXPECT_EQ(pal.body->alphaFlag, 0);
  EXPECT_EQ(pal.body->transValue, 65535u);
  ASSERT_NE(pal.body->palette, nullptr);
  EXPECT_EQ(pal.body->palette2, pal.body->palette + 1024);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(pal.body->palette[i], 0) << i;

  ASSERT_EQ(AllocateMemImg(&mono, 4, 4, -1, 0, 2, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(mono.body->paletteFlag, 0);
  EXPECT_EQ(mono.body->alphaFlag, 0);
  EXPECT_EQ(mono.body->palette, nullptr);
  EXPECT_EQ(mono.body->colorFormat->bytesPerPixel, 1);

  ASSERT_EQ(AllocateMemImg(&alpha, 4, 4, -1, 0, 1, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(alpha.body->alphaFlag, 1);
  EXPECT_EQ(alpha.body->palette, nullptr);
}

TEST(MemImgAlloc, SetUpViewIsRefusedUnchanged) {
  MEMIMG img{};
  ImageFree guard{&img};
  ASSERT_EQ(AllocateMemImg(&img, 4, 4, -1, 0, 1, 0, 0, 0, nullptr), 0);
  const MEMIMG before = img;
  EXPECT_EQ(AllocateMemImg(&img, 8, 8, -1, 0, 0, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(std::memcmp(&before, &img, sizeof(img)), 0);
}

TEST(MemImgAlloc, BadSizesAndFormatsAreRefused) {
  struct Case {
    int width, height, pitch, format;
  } cases[] = {
      {0, 5, -1, 1},           {5, 0, -1, 1},         {-3, 5, -1, 0},          {5, -1, -1, 0},
      {100000, 100000, -1, 1}, {0x7FFFFFFF, 1, -1, 1}, {0x40000000, 2, -1, 0}, {65536, 65536, -1, 2},
      {8, 8, 16, 1},           {8, 8, -1, 4},         {8, 8, -1, -1},          {1, 0x7FFFFFFF, -1, 1},
  };
  for (const Case& c : cases) {
    MEMIMG img{};
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pitch " << c.pitch << " format " << c.format);
    EXPECT_EQ(AllocateMemImg(&img, c.width, c.height, c.pitch, 0, c.format, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(img.setupTag, 0u);
    EXPECT_EQ(img.body, nullptr);
    EXPECT_EQ(CheckMemImgReady(&img), 0);
  }
}

TEST(MemImgAlloc, ExplicitPitchAndCallerBuffer) {
  uint8_t buffer[64 * 3] = {};
  MEMIMG img{};
  ASSERT_EQ(AllocateMemImg(&img, 10, 3, 64, 0, 1, 0, 0, 0, buffer), 0);
  EXPECT_EQ(img.body->pitch, 64);
  EXPECT_EQ(img.body->log2Pitch, 6);
  EXPECT_EQ(img.body->userOwned, 1);
  EXPECT_EQ(img.pixels, buffer);
  FreeMemImg(&img);  // the caller's buffer is not freed (ASan would report it)
  EXPECT_EQ(CheckMemImgReady(&img), 0);
}

TEST(MemImgAlloc, PlainUsesTheDefaultFormat) {
  for (int def : {0, 1}) {
    StoreMemImgDefaultFormat(def);
    MEMIMG img;
    std::memset(&img, 0x5A, sizeof(img));  // the plain form clears the view first
    ASSERT_EQ(AllocateMemImgPlain(&img, 7, 3, -1), 0);
    EXPECT_EQ(img.body->format, def);
    EXPECT_EQ(img.body->transValue, 0u);
    FreeMemImg(&img);
  }
  MEMIMG img;
  ASSERT_EQ(AllocateMemImgPlain(&img, 7, 3, 2), 0);
  EXPECT_EQ(img.body->format, 2);
  FreeMemImg(&img);
}

TEST(MemImgView, SubViewsShareTheBodyAndOutliveTheImage) {
  MEMIMG img{}, a{}, b{};
  ASSERT_EQ(AllocateMemImg(&img, 8, 6, -1, 0, 1, 0, 0, 0, nullptr), 0);
  MakeMemImgSubView(&a, &img, 2, 1, 3, 4);
  MakeMemImgSubView(&b, &a, 1, 1, 2, 2);  // a view of a view
  ASSERT_EQ(CheckMemImgReady(&a), 1);
  ASSERT_EQ(CheckMemImgReady(&b), 1);
  EXPECT_EQ(img.body->refCount, 3);
  EXPECT_EQ(a.pixels, img.pixels + 1 * img.body->pitch + 2 * 4);
  EXPECT_EQ(b.pixels, img.pixels + 2 * img.body->pitch + 3 * 4);
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.height, 2);

  FreeMemImg(&img);
  EXPECT_EQ(CheckMemImgReady(&img), 0);
  EXPECT_EQ(a.body->refCount, 2);
  WritePixel(a, 1, 1, 0x11223344);  // still drawable
  EXPECT_EQ(ReadPixel(b, 0, 0), 0x11223344u);
  FreeMemImg(&a);
  EXPECT_EQ(b.body->refCount, 1);
  FreeMemImg(&b);  // the body goes with the last view
  EXPECT_EQ(b.body, nullptr);
  FreeMemImg(&b);  // an empty view: nothing
}

TEST(MemImgView, SubViewRectangleMustLieInside) {
  MEMIMG img{};
  ImageFree guard{&img};
  ASSERT_EQ(AllocateMemImg(&img, 8, 6, -1, 0, 0, 0, 0, 0, nullptr), 0);
  struct Case {
    int x, y, w, h;
    bool ok;
  } cases[] = {
      {0, 0, 8, 6, true},   {7, 5, 1, 1, true},   {8, 6, 0, 0, true},    {1, 0, 8, 6, false},
      {0, 1, 8, 6, false},  {-1, 0, 1, 1, false}, {0, -1, 1, 1, false},  {2, 2, -1, 1, false},
      {2, 2, 1, -1, false}, {3, 3, -2, -2, false}, {0x7FFFFFFF, 0, 2, 1, false},
  };
  for (const Case& c : cases) {
    MEMIMG view{};
    MakeMemImgSubView(&view, &img, c.x, c.y, c.w, c.h);
    EXPECT_EQ(CheckMemImgReady(&view), c.ok ? 1 : 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(view.pixels, img.pixels + c.y * img.body->pitch + c.x * 2);
      FreeMemImg(&view);
    } else {
      EXPECT_EQ(view.body, nullptr);
    }
  }
  EXPECT_EQ(img.body->refCount, 1);
  MEMIMG empty{}, view{};
  MakeMemImgSubView(&view, &empty, 0, 0, 0, 0);
  EXPECT_EQ(CheckMemImgReady(&view), 0);
}

TEST(MemImgFill, FillsTheClippedRectangleForEachPixelSize) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    SentinelTarget t(format, 6, 5);
    t.Fill(0);
    const int rect[4] = {4, -2, 9, 2};
    FillMemImgRaw(t.View(), rect, 0xAABBCCDDu);
    const uint32_t v = format == 0 ? 0xCCDDu : format == 1 ? 0xAABBCCDDu : 0xDDu;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) EXPECT_EQ(t.Get(x, y), (x >= 4 && y < 2) ? v : 0u) << x << "," << y;
    }
    const int outside[4] = {7, 0, 12, 5};
    FillMemImgRaw(t.View(), outside, 0x12345678u);
    const int reversed[4] = {3, 3, 1, 4};
    FillMemImgRaw(t.View(), reversed, 0x12345678u);
    EXPECT_EQ(t.Get(5, 4), 0u);
    EXPECT_EQ(t.Get(2, 3), 0u);
    EXPECT_TRUE(t.BorderIntact());
    FillMemImgRaw(t.View(), nullptr, 0x01020304u);
    EXPECT_EQ(t.Get(5, 4), format == 0 ? 0x0304u : format == 1 ? 0x01020304u : 0x04u);
    EXPECT_EQ(t.Get(0, 0), t.Get(5, 4));
    EXPECT_TRUE(t.BorderIntact());
  }
}

// Rows of every width around the 8-byte and vector steps at every level, at an
// odd offset, with values whose bytes repeat (a memset) and values whose bytes
// differ.
TEST(MemImgFill, EveryRowWidthAndValueKind) {
  for (int level : {kSimdScalar, kSimdSse2, kSimdAvx2}) {
    if (SetMemImgSimdLevel(level) != level) continue;
    for (int format : {0, 1, 2}) {
      for (uint32_t value : {0u, 0x7F7F7F7Fu, 0x12341234u, 0xAABBCCDDu}) {
        for (int width = 1; width <= 19; ++width) {
          SCOPED_TRACE(testing::Message() << "level " << level << " format " << format << " value " << value
                                          << " width " << width);
          SentinelTarget t(format, 21, 3);
          t.Fill(0x5A5A5A5Au);
          const int rect[4] = {1, 1, 1 + width, 2};
          FillMemImgRaw(t.View(), rect, value);
          const uint32_t v = format == 0 ? (value & 0xFFFFu) : format == 1 ? value : (value & 0xFFu);
          const uint32_t old = format == 0 ? 0x5A5Au : format == 1 ? 0x5A5A5A5Au : 0x5Au;
          for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 21; ++x) {
              ASSERT_EQ(t.Get(x, y), (y == 1 && x >= 1 && x < 1 + width) ? v : old) << x << "," << y;
            }
          }
          EXPECT_TRUE(t.BorderIntact());
        }
      }
    }
  }
  SetMemImgSimdLevel(-1);
}

TEST(MemImgFormats, TheTenDescriptors) {
  struct Case {
    int format, alpha, palette;
    int depth, bpp;
    uint32_t r, g, b, a;
  } cases[] = {
      {0, 0, 0, 16, 2, 0xF800, 0x07E0, 0x001F, 0},
      {0, 0, 1, 8, 1, 0xF800, 0x07E0, 0x001F, 0},
      {0, 1, 0, 32, 4, 0xF800, 0x07E0, 0x001F, 0xFF0000},
      {0, 1, 1, 8, 1, 0xF800, 0x07E0, 0x001F, 0xFF0000},
      {1, 0, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0},
      {1, 0, 1, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0},
      {1, 1, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
      {1, 1, 1, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
      {2, 1, 1, 8, 1, 0xFF, 0xFF, 0xFF, 0xFF},
      {3, 0, 1, 16, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.alpha << " " << c.palette);
    const ColorFormat* f = GetMemImgColorFormat(c.format, c.alpha, c.palette);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, GetMemImgColorFormat(c.format, c.alpha, c.palette));
    EXPECT_EQ(f->bitDepth, c.depth);
    EXPECT_EQ(f->bytesPerPixel, c.bpp);
    EXPECT_EQ(f->redMask, c.r);
    EXPECT_EQ(f->greenMask, c.g);
    EXPECT_EQ(f->blueMask, c.b);
    EXPECT_EQ(f->alphaMask, c.a);
  }
  EXPECT_EQ(GetMemImgColorFormat(2, 0, 0), GetMemImgColorFormat(2, 1, 1));
  EXPECT_EQ(GetMemImgColorFormat(2, 0, 0)->redShift, 0);
  EXPECT_EQ(GetMemImgColorFormat(3, 0, 0)->greenWidth, 16);
  EXPECT_EQ(GetMemImgColorFormat(4, 0, 0), nullptr);
  EXPECT_EQ(GetMemImgColorFormat(-1, 0, 0), nullptr);
}

}  // namespace
