// The BMP loader: plain rows either way up, palettes, the RLE8 and RLE4 codes,
// the 24-bit conversion of other DIB layouts, and refusals of broken files.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphics/image/imageload.h"
#include "graphics/image/imageload_support.h"
#include "platform/gdi/dib.h"

using namespace imgtest;

namespace {

using Grid = std::vector<std::vector<uint32_t>>;  // top row first

// The decoded image as values: palette indices for 1-byte pixels, 0xRRGGBB for
// 3-byte ones, the u32 for 4-byte ones.
Grid Values(const BaseImage& img) {
  Grid g(img.height, std::vector<uint32_t>(img.width));
  for (int y = 0; y < img.height; y++) {
    const uint8_t* row = img.pixels + static_cast<ptrdiff_t>(y) * img.pitch;
    for (int x = 0; x < img.width; x++) {
      const uint8_t* p = row + x * img.format.bytesPerPixel;
      uint32_t v = 0;
      for (int k = 0; k < img.format.bytesPerPixel; k++) v |= static_cast<uint32_t>(p[k]) << (8 * k);
      g[y][x] = v;
    }
  }
  return g;
}

std::vector<uint32_t> Greys(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; i++) p.push_back(static_cast<uint32_t>(i * 0x010101));
  return p;
}

class Bmp24Test : public ::testing::TestWithParam<bool> {};

TEST_P(Bmp24Test, WidthFiveGivesPitch16AndTopDownRows) {
  const bool topDown = GetParam();
  const Grid rows = {{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F},
                     {0x101112, 0x131415, 0x161718, 0x191A1B, 0x1C1D1E}};
  BmpFile f;
  f.width = 5;
  f.height = topDown ? -2 : 2;
  f.payload = PackBmpRows(rows, 24, topDown);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
  EXPECT_EQ(img.img.width, 5);
  EXPECT_EQ(img.img.height, 2);
  EXPECT_EQ(img.img.pitch, 16);
  EXPECT_EQ(img.img.format.bitDepth, 24);
  EXPECT_EQ(img.img.format.redMask, 0xFF0000u);
  EXPECT_EQ(img.img.mipCount, 0);
  EXPECT_EQ(Values(img.img), rows);
}

INSTANTIATE_TEST_SUITE_P(BothWaysUp, Bmp24Test, ::testing::Bool());

TEST(BmpLoaderTest, ThirtyTwoBitsKeepTheFourthByteAsAlpha) {
  const Grid rows = {{0x80112233, 0xFF445566}, {0x00778899, 0x01AABBCC}};
  BmpFile f;
  f.width = 2;
  f.height = 2;
  f.bitCount = 32;
  f.payload = PackBmpRows(rows, 32, false);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
  EXPECT_EQ(img.img.format.alphaMask, 0xFF000000u);
  EXPECT_EQ(img.img.format.alphaWidth, 8);
  EXPECT_EQ(img.img.pitch, 8);
  EXPECT_EQ(Values(img.img), rows);
}

TEST(BmpLoaderTest, EightBitsReadAllTwoHundredFiftySixEntriesWhateverClrUsedSays) {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 256; i++) palette.push_back(0x010000 * i + 0x000100 * (255 - i) + (i ^ 0x5A));
  const Grid rows = {{0, 15, 16, 255}, {200, 1, 2, 3}, {4, 5, 6, 7}};
  BmpFile f;
  f.width = 4;
  f.height = 3;
  f.bitCount = 8;
  f.clrUsed = 16;
  f.palette = palette;
  f.payload = PackBmpRows(rows, 8, false);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
  EXPECT_EQ(img.img.format.bytesPerPixel, 1);
  EXPECT_EQ(img.img.pitch, 4);
  EXPECT_EQ(Values(img.img), rows);
  for (int i = 0; i < 256; i++) {
    const uint8_t* e = img.img.format.palette[i];
    EXPECT_EQ(e[0] | e[1] << 8 | e[2] << 16, static_cast<int>(palette[i])) << i;
    EXPECT_EQ(e[3], 0) << i;
  }
}

// Longer info headers (108 and 124 bytes) put the palette after their own size;
// their masks are the words at 40 as in the short header.
TEST(BmpLoaderTest, PaletteAndMasksFollowTheHeadersOwnSize) {
  for (uint32_t header : {40u, 108u, 124u}) {
    SCOPED_TRACE(header);
    for (uint16_t bits : {1, 4, 8}) {
      SCOPED_TRACE(bits);
      const int entries = 1 << bits;
      std::vector<uint32_t> palette;
      for (int i = 0; i < entries; i++) palette.push_back(0x123456u * static_cast<uint32_t>(i + 1) & 0xFFFFFF);
      const Grid rows = {{0, 1, 0}, {1, 0, static_cast<uint32_t>(entries - 1)}};
      BmpFile f;
      f.width = 3;
      f.height = 2;
      f.bitCount = bits;
      f.headerSize = header;
      f.palette = palette;
      f.payload = PackBmpRows(rows, bits, false);
      OwnedImage img;
      ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
      // 4 and 8 bits keep their indices, 1 bit is drawn into 24 bits: either way
      // each pixel shows its palette colour.
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
          EXPECT_EQ(GetBaseImagePixelARGB(&img.img, x, y) & 0xFFFFFF, palette[rows[y][x]]) << x << "," << y;
    }
    BmpFile f;
    f.width = 2;
    f.height = 1;
    f.bitCount = 16;
    f.compression = BI_BITFIELDS;
    f.headerSize = header;
    f.masks = {0xF800, 0x07E0, 0x001F};
    f.payload = PackBmpRows({{0xF800, 0x001F}}, 16, false);
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
    EXPECT_EQ(GetBaseImagePixelARGB(&img.img, 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(GetBaseImagePixelARGB(&img.img, 1, 0) & 0xFFFFFF, 0x0000FFu);
  }
  // A header size past the end of the file is refused.
  BmpFile f;
  f.width = 1;
  f.bitCount = 8;
  f.headerSize = 108;
  Bytes data = WriteBmp(f);
  data[14] = 0xFF, data[15] = 0xFF, data[16] = 0xFF;
  BaseImage out{};
  EXPECT_EQ(LoadWith(LoadBmpImage, data, &out), -1);
}

TEST(BmpLoaderTest, FourBitRowsUnpackHighNibbleFirst) {
  const Grid rows = {{1, 2, 3, 4, 5}, {15, 14, 13, 12, 11}};
  BmpFile f;
  f.width = 5;
  f.height = 2;
  f.bitCount = 4;
  f.palette = Greys(16);
  f.payload = PackBmpRows(rows, 4, false);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0);
  EXPECT_EQ(img.img.pitch, 8);
  EXPECT_EQ(Values(img.img), rows);
  EXPECT_EQ(img.img.format.palette[15][0], 15 * 1);
  EXPECT_EQ(img.img.format.palette[16][0], 0);  // only 16 entries come from the file
}

// Layouts the loader hands to the 24-bit converter.
TEST(BmpLoaderTest, OtherLayoutsBecomeR8G8B8) {
  struct Case {
    const char* what;
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<uint32_t> palette;
    Grid pixels;
    Grid expected;  // 0xRRGGBB
  };
  const Case cases[] = {
      {"1 bit", 1, BI_RGB, {}, {0x102030, 0xA0B0C0}, {{0, 1, 1}, {1, 0, 0}},
       {{0x102030, 0xA0B0C0, 0xA0B0C0}, {0xA0B0C0, 0x102030, 0x102030}}},
      {"16 bits 5:5:5", 16, BI_RGB, {}, {}, {{0x7FFF, 0x7C00, 0x0210}, {0x001F, 0x8000, 0x03E0}},
       {{0xFFFFFF, 0xFF0000, 0x008383}, {0x0000FF, 0x000000, 0x00FF00}}},
      {"16 bits 5:6:5 bit fields", 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, {},
       {{0xF800, 0x07E0, 0x0841}}, {{0xFF0000, 0x00FF00, 0x080808}}},
      {"32 bits with red and blue swapped", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, {},
       {{0x00112233, 0xFF000080}}, {{0x332211, 0x800000}}},
  };
  for (const Case& c : cases) {
    BmpFile f;
    f.width = static_cast<int32_t>(c.pixels[0].size());
    f.height = static_cast<int32_t>(c.pixels.size());
    f.bitCount = c.bitCount;
    f.compression = c.compression;
    f.masks = c.masks;
    f.palette = c.palette;
    f.payload = PackBmpRows(c.pixels, c.bitCount, false);
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img.img), 0) << c.what;
    EXPECT_EQ(img.img.format.bitDepth, 24) << c.what;
    EXPECT_EQ(img.img.pitch, GetDib24Stride(f.width)) << c.what;
    EXPECT_EQ(Values(img.img), c.expected) << c.what;
  }
}

// ---- RLE ----

struct RleCase {
  const char* what;
  int32_t height;
  Bytes codes;
  Grid expected;  // top row first
};

OwnedImage* LoadRle(OwnedImage* img, uint32_t compression, int width, int32_t height, const Bytes& codes) {
  BmpFile f;
  f.width = width;
  f.height = height;
  f.bitCount = compression == BI_RLE8 ? 8 : 4;
  f.compression = compression;
  f.palette = Greys(compression == BI_RLE8 ? 256 : 16);
  f.payload = codes;
  EXPECT_EQ(LoadWith(LoadBmpImage, WriteBmp(f), &img->img), 0);
  return img;
}

TEST(BmpRleTest, Rle8Codes) {
  const RleCase cases[] = {
      {"runs and ends of rows", 3, {3, 1, 1, 2, 0, 0, 4, 5, 0, 0, 2, 7, 0, 1},
       {{7, 7, 0, 0}, {5, 5, 5, 5}, {1, 1, 1, 2}}},
      {"absolute run with its pad byte", 3, {0, 3, 10, 11, 12, 0, 1, 13, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {10, 11, 12, 13}}},
      {"absolute run of even length", 3, {0, 4, 1, 2, 3, 4, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 4}}},
      {"delta right and up", 3, {1, 9, 0, 2, 2, 1, 1, 8, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 8}, {9, 0, 0, 0}}},
      {"a run past the row end is cut, not wrapped", 3, {6, 3, 0, 0, 1, 4, 0, 1},
       {{0, 0, 0, 0}, {4, 0, 0, 0}, {3, 3, 3, 3}}},
      {"top-down starts at the first row", -3, {2, 5, 0, 0, 1, 6, 0, 1}, {{5, 5, 0, 0}, {6, 0, 0, 0}, {0, 0, 0, 0}}},
      {"the end of the last row ends the image", 3, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 9, 9},
       {{3, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedImage img;
    LoadRle(&img, BI_RLE8, 4, c.height, c.codes);
    if (!img.img.pixels) continue;
    EXPECT_EQ(img.img.pitch, 4) << c.what;
    EXPECT_EQ(img.img.format.bytesPerPixel, 1) << c.what;
    EXPECT_EQ(Values(img.img), c.expected) << c.what;
  }
}

TEST(BmpRleTest, Rle4Codes) {
  const RleCase cases[] = {
      {"a run alternates the nibbles", 2, {5, 0x12, 0, 1}, {{0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}}},
      {"absolute run of three nibbles", 2, {0, 3, 0xAB, 0xC0, 0, 1}, {{0, 0, 0, 0, 0}, {10, 11, 12, 0, 0}}},
      {"absolute run of five nibbles with its pad byte", 2, {0, 5, 0x12, 0x34, 0x50, 0, 2, 6, 0, 1},
       {{0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}}},
      {"end of row, then a run", 2, {2, 0xF0, 0, 0, 3, 0x77, 0, 1}, {{7, 7, 7, 0, 0}, {15, 0, 0, 0, 0}}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedImage img;
    LoadRle(&img, BI_RLE4, 5, c.height, c.codes);
    if (!img.img.pixels) continue;
    EXPECT_EQ(img.img.pitch, 8) << c.what;
    EXPECT_EQ(Values(img.img), c.expected) << c.what;
    EXPECT_EQ(img.img.format.palette[16][0], 0) << c.what;
  }
}

// ---- refusals ----

TEST(BmpLoaderTest, RefusesBrokenFilesAndFreesEverything) {
  auto rgb24 = [](int32_t w, int32_t h, size_t payload) {
    BmpFile f;
    f.width = w;
    f.height = h;
    f.payload = Bytes(payload, 0x33);
    return f;
  };
  auto rle8 = [](const Bytes& codes) {
    BmpFile f;
    f.width = 4;
    f.height = 3;
    f.bitCount = 8;
    f.compression = BI_RLE8;
    f.palette = Greys(256);
    f.payload = codes;
    return f;
  };
  BmpFile pastEnd = rgb24(2, 2, 16);
  pastEnd.offBitsDelta = 1000;
  BmpFile rle8With4Bits = rle8({2, 1, 0, 1});
  rle8With4Bits.bitCount = 4;
  rle8With4Bits.palette = Greys(16);
  BmpFile jpegCompression = rgb24(2, 2, 16);
  jpegCompression.compression = 4;
  BmpFile twoBits = rgb24(4, 1, 4);
  twoBits.bitCount = 2;
  twoBits.palette = Greys(4);
  auto fields = [](uint16_t bits, std::vector<uint32_t> masks) {
    BmpFile f;
    f.width = 2;
    f.height = 1;
    f.bitCount = bits;
    f.compression = BI_BITFIELDS;
    f.masks = masks;
    f.payload = Bytes(8, 0x44);
    return f;
  };
  BmpFile palette8 = rgb24(4, 1, 4);
  palette8.bitCount = 8;
  palette8.palette = Greys(256);
  Bytes cutPalette = WriteBmp(palette8);
  cutPalette.resize(14 + 40 + 100);
  Bytes notBm = WriteBmp(rgb24(1, 1, 4));
  notBm[1] = 'A';

  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"payload one byte short of stride x rows", WriteBmp(rgb24(5, 2, 31))},
      {"payload offset past the end", WriteBmp(pastEnd)},
      {"zero width", WriteBmp(rgb24(0, 2, 16))},
      {"negative width", WriteBmp(rgb24(-2, 2, 16))},
      {"zero height", WriteBmp(rgb24(2, 0, 16))},
      {"height INT_MIN", WriteBmp(rgb24(2, INT_MIN, 16))},
      {"width above the side cap", WriteBmp(rgb24(kImageMaxSide + 1, 1, 0))},
      {"more pixel bytes than the cap", WriteBmp(rgb24(16384, 16384, 0))},
      {"JPEG compression", WriteBmp(jpegCompression)},
      {"2 bits per pixel", WriteBmp(twoBits)},
      {"RLE8 with 4 bits per pixel", WriteBmp(rle8With4Bits)},
      {"bit fields that overlap", WriteBmp(fields(16, {0xF800, 0x0FE0, 0x1F}))},
      {"bit fields without colour", WriteBmp(fields(32, {0, 0, 0}))},
      {"bit fields outside 16 bits", WriteBmp(fields(16, {0xF8000, 0x7E0, 0x1F}))},
      {"bit fields at 24 bits", WriteBmp(fields(24, {0xFF0000, 0xFF00, 0xFF}))},
      {"palette cut short", cutPalette},
      {"not BM", notBm},
      {"header cut short", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}},
      {"RLE data ends inside a code", WriteBmp(rle8({2, 1, 0}))},
      {"RLE data ends without the end code", WriteBmp(rle8({2, 1, 0, 0, 3, 3}))},
      {"RLE delta below the last row", WriteBmp(rle8({1, 1, 0, 2, 0, 3, 0, 1}))},
      {"RLE delta right of the row end", WriteBmp(rle8({1, 1, 0, 2, 4, 0, 0, 1}))},
      {"RLE absolute run past the data", WriteBmp(rle8({0, 5, 1, 2}))},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadBmpImage, c.file, &out), -1) << c.what;
    EXPECT_TRUE(IsZeroImage(out)) << c.what;
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

}  // namespace
