// The TGA loader: formats by depth, orientation, colour maps, RLE packets, the
// footer, and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/image/imageload.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

// Six 3-byte pixels p0..p5 in file order.
Bytes SixPixels() {
  Bytes b;
  for (int i = 0; i < 6; i++)
    for (int k = 0; k < 3; k++) b.push_back(static_cast<uint8_t>(0x10 * (i + 1) + k));
  return b;
}

Bytes Pixels(const std::vector<int>& order) {
  const Bytes six = SixPixels();
  Bytes out;
  for (int i : order) out.insert(out.end(), six.begin() + 3 * i, six.begin() + 3 * i + 3);
  return out;
}

TEST(TgaLoaderTest, OrientationFromTheDescriptor) {
  struct Case {
    const char* what;
    uint8_t descriptor;
    std::vector<int> order;  // file pixel at each image place, rows top first
  };
  const Case cases[] = {
      {"top-down, left to right: as stored", 0x20, {0, 1, 2, 3, 4, 5}},
      {"bottom-up: upside down", 0x00, {3, 4, 5, 0, 1, 2}},
      {"top-down, right to left: mirrored", 0x30, {2, 1, 0, 5, 4, 3}},
      {"bottom-up, right to left: turned by 180 degrees", 0x10, {5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    TgaFile f;
    f.width = 3;
    f.height = 2;
    f.descriptor = c.descriptor;
    f.data = SixPixels();
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0) << c.what;
    EXPECT_EQ(img.img.pitch, 9) << c.what;
    EXPECT_EQ(PixelBytes(img.img), Pixels(c.order)) << c.what;
  }
}

TEST(TgaLoaderTest, FormatsByDepth) {
  struct Case {
    uint8_t depth;
    uint32_t red, alpha, fixed;
  };
  for (const Case& c : {Case{16, 0x7C00, 0, 0x8000}, Case{24, 0xFF0000, 0, 0}, Case{32, 0xFF0000, 0xFF000000, 0}}) {
    TgaFile f;
    f.width = 5;
    f.height = 1;
    f.pixelBits = c.depth;
    f.data = Bytes(5 * c.depth / 8, 0x5C);
    f.data[0] = 0x01;
    f.id = {'i', 'd', '!'};  // skipped
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0) << int{c.depth};
    const ColorFormat& fmt = img.img.format;
    EXPECT_EQ(fmt.bitDepth, c.depth);
    EXPECT_EQ(fmt.bytesPerPixel, c.depth / 8);
    EXPECT_EQ(img.img.pitch, 5 * c.depth / 8);  // not rounded to 4
    EXPECT_EQ(fmt.redMask, c.red);
    EXPECT_EQ(fmt.alphaMask, c.alpha);
    EXPECT_EQ(fmt.alphaWidth, c.alpha ? 8 : 0);
    EXPECT_EQ(fmt.fixedBits, c.fixed);
    if (c.depth == 16) {
      EXPECT_EQ(fmt.redShift, 10);
      EXPECT_EQ(fmt.greenMask, 0x3E0u);
      EXPECT_EQ(fmt.blueWidth, 5);
    }
    EXPECT_EQ(PixelBytes(img.img), f.data);
  }
}

TEST(TgaLoaderTest, ColourMapEntriesLandFromTheFirstEntryOn) {
  TgaFile f;
  f.type = 1;
  f.mapType = 1;
  f.mapFirst = 2;
  f.mapLength = 3;
  f.mapEntryBits = 24;
  f.pixelBits = 8;
  f.width = 4;
  f.height = 1;
  f.colorMap = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // entries 2, 3, 4
  f.data = {2, 4, 0, 3};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0);
  EXPECT_EQ(img.img.format.bitDepth, 24);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{1, 2, 3, 7, 8, 9, 0, 0, 0, 4, 5, 6}));
}

TEST(TgaLoaderTest, TrueColourPixelsFollowAColourMap) {
  TgaFile f;
  f.type = 2;
  f.mapType = 1;
  f.mapLength = 2;
  f.mapEntryBits = 24;
  f.width = 2;
  f.height = 1;
  f.colorMap = {9, 9, 9, 9, 9, 9};
  f.data = {1, 2, 3, 4, 5, 6};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0);
  EXPECT_EQ(PixelBytes(img.img), f.data);
}

TEST(TgaLoaderTest, RlePackets) {
  // 3 x 2 true colour: a repeat packet across the row end, a raw packet, then a
  // repeat packet longer than what is left (cut).
  TgaFile f;
  f.type = 10;
  f.width = 3;
  f.height = 2;
  f.data = {0x83, 1, 2, 3, 0x00, 4, 5, 6, 0x85, 0xA, 0xB, 0xC};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 0xA, 0xB, 0xC}));

  TgaFile p;
  p.type = 9;
  p.mapType = 1;
  p.mapLength = 2;
  p.mapEntryBits = 16;
  p.pixelBits = 8;
  p.width = 4;
  p.height = 1;
  p.footer = true;
  p.colorMap = {0x11, 0x22, 0x33, 0x44};
  p.data = {0x82, 1, 0x00, 0};
  OwnedImage pal;
  ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(p), &pal.img), 0);
  EXPECT_EQ(pal.img.format.fixedBits, 0x8000u);
  EXPECT_EQ(PixelBytes(pal.img), (Bytes{0x33, 0x44, 0x33, 0x44, 0x33, 0x44, 0x11, 0x22}));
}

TEST(TgaLoaderTest, FooterBytesAreNotTakenAsPixelData) {
  // One packet short: only the 26 footer bytes could complete it.
  TgaFile f;
  f.type = 10;
  f.width = 4;
  f.height = 1;
  f.data = {0x81, 1, 2, 3};
  f.footer = true;
  BaseImage out{};
  EXPECT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &out), -1);
  f.data.insert(f.data.end(), {0x01, 4, 5, 6, 7, 8, 9});
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadTgaImage, WriteTga(f), &img.img), 0);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TgaLoaderTest, RefusesBrokenFilesAndFreesEverything) {
  auto truecolour = [](int w, int h) {
    TgaFile f;
    f.width = static_cast<uint16_t>(w);
    f.height = static_cast<uint16_t>(h);
    f.data = Bytes(static_cast<size_t>(w) * h * 3, 7);
    return f;
  };
  auto with = [&](auto change) {
    TgaFile f = truecolour(2, 2);
    change(f);
    return WriteTga(f);
  };
  auto paletted = [](auto change) {
    TgaFile f;
    f.type = 1;
    f.mapType = 1;
    f.mapLength = 4;
    f.mapEntryBits = 24;
    f.pixelBits = 8;
    f.width = 2;
    f.height = 1;
    f.colorMap = Bytes(12, 1);
    f.data = {0, 1};
    change(f);
    return WriteTga(f);
  };
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"type 0", with([](TgaFile& f) { f.type = 0; })},
      {"type 3 (grey)", with([](TgaFile& f) { f.type = 3; })},
      {"type 11", with([](TgaFile& f) { f.type = 11; })},
      {"x origin 1", with([](TgaFile& f) { f.xOrigin = 1; })},
      {"y origin 1", with([](TgaFile& f) { f.yOrigin = 1; })},
      {"width 8193", with([](TgaFile& f) { f.width = 8193; })},
      {"height 0", with([](TgaFile& f) { f.height = 0; })},
      {"depth 15", with([](TgaFile& f) { f.pixelBits = 15; })},
      {"depth 8 true colour", with([](TgaFile& f) { f.pixelBits = 8; })},
      {"pixels one byte short", with([](TgaFile& f) { f.data.pop_back(); })},
      {"RLE data ends inside a raw packet", with([](TgaFile& f) {
         f.type = 10;
         f.data = {0x03, 1, 2, 3, 4, 5};
       })},
      {"RLE data ends before the last pixel", with([](TgaFile& f) {
         f.type = 10;
         f.data = {0x82, 1, 2, 3};
       })},
      {"colour map past entry 255", paletted([](TgaFile& f) { f.mapFirst = 253; })},
      {"colour map cut short", paletted([](TgaFile& f) {
         f.colorMap.resize(5);
         f.data.clear();
       })},
      {"16-bit indices", paletted([](TgaFile& f) { f.pixelBits = 16; })},
      {"paletted map entries of 8 bits", paletted([](TgaFile& f) { f.mapEntryBits = 8; })},
      {"header cut short", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadTgaImage, c.file, &out), -1) << c.what;
    EXPECT_TRUE(IsZeroImage(out)) << c.what;
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

}  // namespace
