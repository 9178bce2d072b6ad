// The DDS loader: DXT blocks and their mip levels, mask formats from the flags or
// from D3DFORMAT codes, the 3-3-2 palette, and refusals of unchecked header values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/image/imageload.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

DdsFile Dxt(const char* code, uint32_t w, uint32_t h, uint32_t mips, size_t bytes) {
  DdsFile f;
  f.width = w;
  f.height = h;
  f.pfFlags = kDdpfFourCc;
  f.fourCc = FourCc(code);
  f.rgbBits = 0;
  for (uint32_t& m : f.masks) m = 0;
  if (mips) {
    f.flags |= kDdsdMipMapCount;
    f.mipCount = mips;
    f.caps |= kDdsCapsComplex | kDdsCapsMipMap;
  }
  f.data = Counting(bytes);
  return f;
}

TEST(DdsLoaderTest, DxtLevelsAreReadWithTheirSizes) {
  struct Case {
    const char* code;
    uint32_t w, h, mips;
    size_t bytes;
    int kind, bitDepth;
  };
  const Case cases[] = {
      {"DXT3", 16, 16, 3, 256 + 64 + 16, 3, 8},
      {"DXT1", 16, 16, 5, 128 + 32 + 8 + 8 + 8, 1, 4},
      {"DXT1", 8, 4, 0, 16, 1, 4},
      {"DXT2", 4, 4, 0, 16, 2, 8},
      {"DXT4", 4, 8, 0, 32, 4, 8},
      {"DXT5", 8, 8, 1, 64, 5, 8},
      {"DXT1", 91, 69, 0, 23 * 18 * 8, 1, 4},  // edge blocks stored whole
      {"DXT5", 6, 4, 3, 2 * 16 + 16 + 16, 5, 8},  // 6 x 4, 3 x 2, 1 x 1: whole blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.w << "x" << c.h << " levels " << c.mips);
    DdsFile f = Dxt(c.code, c.w, c.h, c.mips, c.bytes);
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
    EXPECT_EQ(img.img.format.kind, c.kind);
    EXPECT_EQ(img.img.format.bitDepth, c.bitDepth);
    EXPECT_EQ(img.img.format.bytesPerPixel, 4);
    EXPECT_EQ(img.img.format.alphaMask, 0xFF000000u);
    EXPECT_EQ(img.img.pitch, 0);
    EXPECT_EQ(img.img.mipCount, static_cast<int>(c.mips));
    EXPECT_EQ(GetBaseImageDataSize(&img.img), static_cast<int64_t>(c.bytes));
    EXPECT_EQ(Bytes(img.img.pixels, img.img.pixels + c.bytes), f.data);

    f.data.pop_back();
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &out), -1) << "one byte short";
  }
}

TEST(DdsLoaderTest, MipLevelsCountOnlyWithBothCapsAndTheFlag) {
  DdsFile f = Dxt("DXT1", 8, 8, 4, 32);  // one level only is read
  f.caps = kDdsCapsTexture | kDdsCapsMipMap;  // COMPLEX missing
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
  EXPECT_EQ(img.img.mipCount, 0);
}

TEST(DdsLoaderTest, RgbWithAlphaPixelsKeepsTheFilePitch) {
  DdsFile f;
  f.width = 3;
  f.height = 2;
  f.flags |= kDdsdPitch;
  f.pitchOrSize = 16;
  f.pfFlags = kDdpfRgb | kDdpfAlphaPixels;
  f.rgbBits = 32;
  f.masks[3] = 0xFF000000;
  f.data = Counting(32);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
  const ColorFormat& fmt = img.img.format;
  EXPECT_EQ(fmt.kind, 0);
  EXPECT_EQ(fmt.bitDepth, 32);
  EXPECT_EQ(fmt.alphaMask, 0xFF000000u);
  EXPECT_EQ(fmt.alphaShift, 24);
  EXPECT_EQ(fmt.redShift, 16);
  EXPECT_EQ(fmt.fixedBits, 0u);
  EXPECT_EQ(img.img.pitch, 16);
  EXPECT_EQ(Bytes(img.img.pixels, img.img.pixels + 32), f.data);
}

TEST(DdsLoaderTest, PlainMipLevelsQuarterEachTime) {
  DdsFile f;
  f.width = 4;
  f.height = 4;
  f.flags |= kDdsdMipMapCount;
  f.mipCount = 3;
  f.caps |= kDdsCapsComplex | kDdsCapsMipMap;
  f.masks[3] = 0xFF000000;
  f.data = Counting(64 + 16 + 4);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
  EXPECT_EQ(img.img.pitch, 16);
  EXPECT_EQ(img.img.mipCount, 3);
  EXPECT_EQ(Bytes(img.img.pixels, img.img.pixels + 84), f.data);
}

TEST(DdsLoaderTest, D3dFormatCodesBuildTheirMaskFormats) {
  struct Case {
    uint32_t code;
    int depth;
    uint32_t red, green, blue, alpha;
    int redWidth;
  };
  const Case cases[] = {
      {20, 24, 0xFF0000, 0xFF00, 0xFF, 0, 8},
      {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8},
      {22, 32, 0xFF0000, 0xFF00, 0xFF, 0, 8},
      {23, 16, 0xF800, 0x7E0, 0x1F, 0, 5},
      {24, 16, 0x7C00, 0x3E0, 0x1F, 0, 5},
      {25, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 5},
      {26, 16, 0xF00, 0xF0, 0xF, 0xF000, 4},
      {29, 16, 0xE0, 0x1C, 0x3, 0xFF00, 3},
      {30, 16, 0xF00, 0xF0, 0xF, 0, 4},
      {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 10},
      {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 8},
      {33, 32, 0xFF, 0xFF00, 0xFF0000, 0, 8},
      {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DdsFile f;
    f.width = 3;
    f.height = 2;
    f.pfFlags = kDdpfFourCc;
    f.fourCc = c.code;
    f.rgbBits = 0;  // writers leave it empty for these codes: the depth comes from the code
    for (uint32_t& m : f.masks) m = 0;
    f.data = Counting(3 * 2 * c.depth / 8);
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
    const ColorFormat& fmt = img.img.format;
    ColorFormat expected;
    SetColorFormatFromMasks(&expected, c.depth, c.red, c.green, c.blue, c.alpha, 0, 0, 0);
    EXPECT_EQ(fmt.bitDepth, c.depth);
    EXPECT_EQ(fmt.redWidth, c.redWidth);
    EXPECT_EQ(fmt.redMask, expected.redMask);
    EXPECT_EQ(fmt.greenMask, expected.greenMask);
    EXPECT_EQ(fmt.blueMask, expected.blueMask);
    EXPECT_EQ(fmt.alphaMask, expected.alphaMask);
    EXPECT_EQ(fmt.fixedBits, expected.fixedBits);
    EXPECT_EQ(fmt.fixedShift, expected.fixedShift);
    EXPECT_EQ(img.img.pitch, 3 * c.depth / 8);
    EXPECT_EQ(Bytes(img.img.pixels, img.img.pixels + f.data.size()), f.data);
  }
}

TEST(DdsLoaderTest, R3G3B2GetsItsPalette) {
  DdsFile f;
  f.width = 4;
  f.height = 1;
  f.pfFlags = kDdpfFourCc;
  f.fourCc = 27;
  f.data = {0xFF, 0xE0, 0x1C, 0x03};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &img.img), 0);
  const ColorFormat& fmt = img.img.format;
  EXPECT_EQ(fmt.bytesPerPixel, 1);
  EXPECT_EQ(fmt.bitDepth, 8);
  EXPECT_EQ(img.img.pitch, 4);
  struct Entry {
    int value, b, g, r;
  };
  for (const Entry& e : {Entry{0xFF, 255, 255, 255}, Entry{0xE0, 0, 0, 255}, Entry{0x1C, 0, 255, 0},
                         Entry{0x03, 255, 0, 0}, Entry{0x20, 0, 0, 36}, Entry{0x65, 85, 36, 109},
                         Entry{0x00, 0, 0, 0}}) {
    SCOPED_TRACE(e.value);
    EXPECT_EQ(fmt.palette[e.value][0], e.b);
    EXPECT_EQ(fmt.palette[e.value][1], e.g);
    EXPECT_EQ(fmt.palette[e.value][2], e.r);
    EXPECT_EQ(fmt.palette[e.value][3], 0);
  }
  EXPECT_EQ(Bytes(img.img.pixels, img.img.pixels + 4), f.data);

  // The same layout given by flags and masks.
  f.pfFlags = kDdpfRgb;
  f.rgbBits = 8;
  f.masks[0] = 0xE0;
  f.masks[1] = 0x1C;
  f.masks[2] = 0x03;
  f.masks[3] = 0;
  OwnedImage byMasks;
  ASSERT_EQ(LoadWith(LoadDdsImage, WriteDds(f), &byMasks.img), 0);
  EXPECT_EQ(std::memcmp(byMasks.img.format.palette, fmt.palette, sizeof(fmt.palette)), 0);
}

TEST(DdsLoaderTest, RefusesUncheckedHeaderValuesAndShortData) {
  auto rgb = [](auto change) {
    DdsFile f;
    f.width = 4;
    f.height = 4;
    f.data = Counting(64);
    change(f);
    return WriteDds(f);
  };
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes notDds = rgb([](DdsFile&) {});
  notDds[2] = 'X';
  const Case cases[] = {
      {"bit count 12", rgb([](DdsFile& f) { f.rgbBits = 12; })},
      {"bit count 0", rgb([](DdsFile& f) { f.rgbBits = 0; })},
      {"bit count 64", rgb([](DdsFile& f) { f.rgbBits = 64; })},
      {"overlapping masks", rgb([](DdsFile& f) { f.masks[1] = 0xFFF0; })},
      {"alpha overlapping colour", rgb([](DdsFile& f) { f.masks[3] = 0xFF000080; })},
      {"no colour masks", rgb([](DdsFile& f) { f.masks[0] = f.masks[1] = f.masks[2] = 0; })},
      {"a mask outside 16 bits", rgb([](DdsFile& f) {
         f.rgbBits = 16;
         f.masks[0] = 0x1F800;
         f.masks[1] = 0x7E0;
         f.masks[2] = 0x1F;
       })},
      {"pitch below the row bytes", rgb([](DdsFile& f) {
         f.flags |= kDdsdPitch;
         f.pitchOrSize = 15;
       })},
      {"more mip levels than halvings", rgb([](DdsFile& f) {
         f.flags |= kDdsdMipMapCount;
         f.caps |= kDdsCapsComplex | kDdsCapsMipMap;
         f.mipCount = 4;  // 4 x 4 has 3
         f.data = Counting(200);
       })},
      {"neither FourCC nor RGB", rgb([](DdsFile& f) { f.pfFlags = 0x2; })},
      {"unknown FourCC", rgb([](DdsFile& f) {
         f.pfFlags = kDdpfFourCc;
         f.fourCc = FourCc("ATI2");
       })},
      {"D3DFORMAT code with other flags", rgb([](DdsFile& f) {
         f.pfFlags = kDdpfFourCc | kDdpfAlphaPixels;
         f.fourCc = 21;
       })},
      {"zero width", rgb([](DdsFile& f) { f.width = 0; })},
      {"width above the cap", rgb([](DdsFile& f) { f.width = kImageMaxSide + 1; })},
      {"more bytes than the cap", rgb([](DdsFile& f) {
         f.width = 16384;
         f.height = 16384;
       })},
      {"huge pitch", rgb([](DdsFile& f) {
         f.flags |= kDdsdPitch;
         f.pitchOrSize = 0xFFFFFFF0;
       })},
      {"DXT edge block cut short", rgb([](DdsFile& f) {
         f.pfFlags = kDdpfFourCc;
         f.fourCc = FourCc("DXT1");
         f.width = 2;
         f.height = 2;
         f.data.resize(7);  // a 2 x 2 image is stored as one whole 8-byte block
       })},
      {"payload one byte short", rgb([](DdsFile& f) { f.data.pop_back(); })},
      {"not DDS", notDds},
      {"header cut short", Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0}},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadDdsImage, c.file, &out), -1) << c.what;
    EXPECT_TRUE(IsZeroImage(out)) << c.what;
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

}  // namespace
