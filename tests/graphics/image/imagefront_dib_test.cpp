// The exchange between base images and DIBs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/image/dxt.h"
#include "graphics/image/imagefront.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

DibInfoBlock Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                    std::vector<uint32_t> colors = {}) {
  DibInfoBlock b;
  std::memset(&b, 0, sizeof(b));
  b.info.bmiHeader.biSize = 40;
  b.info.bmiHeader.biWidth = w;
  b.info.bmiHeader.biHeight = h;
  b.info.bmiHeader.biPlanes = 1;
  b.info.bmiHeader.biBitCount = bits;
  b.info.bmiHeader.biCompression = compression;
  uint8_t* c = reinterpret_cast<uint8_t*>(b.info.bmiColors);
  for (size_t i = 0; i < colors.size(); i++)
    for (int k = 0; k < 4; k++) c[4 * i + k] = static_cast<uint8_t>(colors[i] >> (8 * k));
  return b;
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 13 + 5);
  return b;
}

TEST(DibToImageTest, TopDown16BitBorrowsTheCallersBits) {
  DibInfoBlock b = Header(3, -2, 16, BI_RGB);
  const Bytes bits = Pattern(16);
  BaseImage img;
  ASSERT_EQ(CreateBaseImageFromDib(&b.info, bits.data(), &img, 0), 0);
  EXPECT_EQ(img.pixels, bits.data());
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pitch, 8);
  EXPECT_EQ(img.format.bytesPerPixel, 2);
  EXPECT_EQ(img.format.redMask, 0x7C00u);
  EXPECT_EQ(img.format.redShift, 10);
  EXPECT_EQ(img.format.greenWidth, 5);
  EXPECT_EQ(img.format.fixedBits, 0x8000u);
  EXPECT_EQ(img.format.alphaWidth, 0);
}

TEST(DibToImageTest, BitFieldsGiveTheirOwnLayout) {
  struct Case {
    uint16_t bits;
    std::vector<uint32_t> masks;
    int redShift, redWidth, greenWidth;
    uint32_t fixed;
  };
  const Case cases[] = {
      {16, {0xF800, 0x7E0, 0x1F}, 11, 5, 6, 0},
      {32, {0xFF0000, 0xFF00, 0xFF}, 16, 8, 8, 0xFF000000},
      {32, {0x3FF00000, 0xFFC00, 0x3FF}, 20, 10, 10, 0xC0000000},
      {24, {0xFF, 0xFF00, 0xFF0000}, 0, 8, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masks[0]);
    DibInfoBlock b = Header(2, -2, c.bits, BI_BITFIELDS, c.masks);
    const Bytes bits = Pattern(16);
    BaseImage img;
    ASSERT_EQ(CreateBaseImageFromDib(&b.info, bits.data(), &img, 1), 1);
    EXPECT_NE(img.pixels, bits.data());
    EXPECT_EQ(img.pitch, (c.bits / 8 * 2 + 3) & ~3);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + img.pitch * 2), Bytes(bits.begin(), bits.begin() + img.pitch * 2));
    EXPECT_EQ(img.format.redShift, c.redShift);
    EXPECT_EQ(img.format.redWidth, c.redWidth);
    EXPECT_EQ(img.format.greenWidth, c.greenWidth);
    EXPECT_EQ(img.format.fixedBits, c.fixed);
    ReleaseBaseImage(&img);
  }
}

TEST(DibToImageTest, OtherDibsAreDrawnIntoTwentyFourBits) {
  // Bottom-up 24 bits: rows come out top-down.
  DibInfoBlock b = Header(2, 2, 24, BI_RGB);
  const Bytes bits = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  OwnedImage img;
  ASSERT_EQ(CreateBaseImageFromDib(&b.info, bits.data(), &img.img, 0), 1);
  EXPECT_EQ(img.img.pitch, 8);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

  // 8 bits with a two-entry table: indices past it are black.
  DibInfoBlock p = Header(3, 1, 8, BI_RGB, {0x00112233, 0x00445566});
  p.info.bmiHeader.biClrUsed = 2;
  const Bytes idx = {1, 0, 9, 0};
  OwnedImage pal;
  ASSERT_EQ(CreateBaseImageFromDib(&p.info, idx.data(), &pal.img, 0), 1);
  EXPECT_EQ(pal.img.format.bitDepth, 24);
  EXPECT_EQ(PixelBytes(pal.img), (Bytes{0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
}

TEST(DibToImageTest, Refusals) {
  const Bytes bits = Pattern(64);
  struct Case {
    const char* what;
    DibInfoBlock block;
  };
  const Case cases[] = {
      {"top-down 32-bit BI_RGB", Header(2, -2, 32, BI_RGB)},
      {"RLE8", Header(2, 2, 8, BI_RLE8)},
      {"zero width", Header(0, 2, 24, BI_RGB)},
      {"zero height", Header(2, 0, 24, BI_RGB)},
      {"side above the cap", Header(kImageMaxSide + 1, 1, 24, BI_RGB)},
      {"overlapping bit fields", Header(2, -2, 16, BI_BITFIELDS, {0xF800, 0x0FE0, 0x1F})},
      {"bit fields outside the pixel", Header(2, -2, 16, BI_BITFIELDS, {0xF8000, 0x7E0, 0x1F})},
      {"bottom-up bit fields without colour", Header(2, 2, 32, BI_BITFIELDS, {0, 0, 0})},
      {"2 bits", Header(4, 1, 2, BI_RGB)},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage img;
    std::memset(&img, 0x5E, sizeof(img));
    EXPECT_EQ(CreateBaseImageFromDib(&c.block.info, bits.data(), &img, 1), -1) << c.what;
    EXPECT_EQ(img.pixels, nullptr) << c.what;
  }
  DibInfoBlock ok = Header(2, -2, 24, BI_RGB);
  BaseImage img;
  EXPECT_EQ(CreateBaseImageFromDib(&ok.info, nullptr, &img, 1), -1);
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

// ---- base image to DIB ----

OwnedImage* Make(OwnedImage* o, void (*preset)(ColorFormat*), int w, int h, int pitch) {
  ColorFormat f;
  std::memset(&f, 0, sizeof(f));
  preset(&f);
  o->img.format = f;
  o->img.width = w;
  o->img.height = h;
  o->img.pitch = pitch;
  o->img.pixels = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(pitch) * h, __FILE__, __LINE__));
  const Bytes p = Pattern(static_cast<size_t>(pitch) * h);
  std::memcpy(o->img.pixels, p.data(), p.size());
  return o;
}

void Rgb8(ColorFormat* f) { SetColorFormatRGB8(f); }
void Xrgb8(ColorFormat* f) { SetColorFormatXRGB8(f); }
void P8(ColorFormat* f) {
  SetColorFormatP8(f);
  for (int i = 0; i < 256; i++) {
    f->palette[i][0] = static_cast<uint8_t>(i);
    f->palette[i][1] = static_cast<uint8_t>(255 - i);
    f->palette[i][2] = static_cast<uint8_t>(i * 3);
    f->palette[i][3] = 0x77;
  }
}

TEST(ImageToDibTest, TwentyFourBitsWithTheDibStrideAreBorrowed) {
  OwnedImage o;
  Make(&o, Rgb8, 5, 2, 16);
  DibInfoBlock block;
  std::memset(&block, 0xCC, sizeof(block));
  void* bits = nullptr;
  EXPECT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 0, 0), 0);
  EXPECT_EQ(bits, o.img.pixels);
  const BITMAPINFOHEADER& h = block.info.bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(h.biHeight, -2);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biClrUsed, 0u);

  // copy 1 always makes a buffer.
  EXPECT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 1, 0), 1);
  EXPECT_NE(bits, o.img.pixels);
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < 2; y++) EXPECT_EQ(Bytes(b + 16 * y, b + 16 * y + 15), RowBytes(o.img, y, 15));
  TrackedFree(bits);
}

TEST(ImageToDibTest, OtherImagesAreConvertedIntoANewBuffer) {
  OwnedImage o;
  Make(&o, Xrgb8, 3, 2, 12);
  DibInfoBlock block;
  void* bits = nullptr;
  ASSERT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 0, 0), 1);
  EXPECT_EQ(block.info.bmiHeader.biBitCount, 24);
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      for (int k = 0; k < 3; k++) EXPECT_EQ(b[y * 12 + 3 * x + k], o.img.pixels[y * 12 + 4 * x + k]);
  TrackedFree(bits);

  // 24 bits with an unpadded pitch: the rows are copied to the DIB stride.
  OwnedImage tight;
  Make(&tight, Rgb8, 3, 2, 9);
  ASSERT_EQ(ConvertBaseImageToDib(&tight.img, &block.info, &bits, 0, 0), 1);
  b = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(Bytes(b + 12, b + 21), RowBytes(tight.img, 1, 9));
  TrackedFree(bits);
}

TEST(ImageToDibTest, PalettedImagesKeepEightBitsUnlessForcedToRgb) {
  OwnedImage o;
  Make(&o, P8, 4, 2, 4);
  DibInfoBlock block;
  void* bits = nullptr;
  ASSERT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 0, 0), 0);
  EXPECT_EQ(bits, o.img.pixels);
  EXPECT_EQ(block.info.bmiHeader.biBitCount, 8);
  for (int i = 0; i < 256; i++) EXPECT_EQ(std::memcmp(GetDibColor(&block.info, i), o.img.format.palette[i], 4), 0);

  OwnedImage odd;
  Make(&odd, P8, 5, 2, 5);  // a loader's unpadded rows
  ASSERT_EQ(ConvertBaseImageToDib(&odd.img, &block.info, &bits, 0, 0), 1);
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(Bytes(b + 8, b + 13), RowBytes(odd.img, 1, 5));
  TrackedFree(bits);

  ASSERT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 0, 1), 1);
  EXPECT_EQ(block.info.bmiHeader.biBitCount, 24);
  b = static_cast<const uint8_t*>(bits);
  const uint8_t index = o.img.pixels[4 + 1];  // row 1, column 1
  EXPECT_EQ(b[12 + 3], index);
  EXPECT_EQ(b[12 + 4], 255 - index);
  EXPECT_EQ(b[12 + 5], static_cast<uint8_t>(index * 3));
  TrackedFree(bits);
}

TEST(ImageToDibTest, DxtImagesAreDecodedAndLeftAsTheyWere) {
  BaseImage dxt;
  std::memset(&dxt, 0, sizeof(dxt));
  dxt.format.kind = COLOR_FORMAT_DXT1;
  dxt.format.bitDepth = 4;
  dxt.format.bytesPerPixel = 4;
  dxt.width = 4;
  dxt.height = 4;
  uint8_t block8[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};  // blue
  dxt.pixels = block8;
  DibInfoBlock block;
  void* bits = nullptr;
  ASSERT_EQ(ConvertBaseImageToDib(&dxt, &block.info, &bits, 0, 0), 1);
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(Bytes(b, b + 3), (Bytes{255, 0, 0}));
  EXPECT_EQ(dxt.format.kind, COLOR_FORMAT_DXT1);
  EXPECT_EQ(dxt.pixels, block8);
  TrackedFree(bits);
}

TEST(ImageToDibTest, RoundTripThroughADib) {
  OwnedImage o;
  Make(&o, Rgb8, 7, 3, 24);
  DibInfoBlock block;
  void* bits = nullptr;
  ASSERT_EQ(ConvertBaseImageToDib(&o.img, &block.info, &bits, 0, 0), 0);
  OwnedImage back;
  ASSERT_EQ(CreateBaseImageFromDib(&block.info, bits, &back.img, 1), 1);
  EXPECT_EQ(PixelBytes(back.img), PixelBytes(o.img));
}

}  // namespace
