// PNG and JPEG decoding: the formats each file kind maps to, refusals that free
// everything, also when the library leaves by longjmp, and the libraries'
// messages, which go to the log and never to the terminal.
#include "graphics/image/pngjpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "graphics/image/imageload.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

std::vector<uint16_t> Samples(std::initializer_list<int> v) { return std::vector<uint16_t>(v.begin(), v.end()); }

// The log of a test, and standard error, which stays empty.
class LoaderMessageTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    LogFileTest::TearDown();
  }
};

// ---- PNG ----

TEST(PngLoaderTest, SixteenBitRgbaGivesA8R8G8B8InBgraOrder) {
  PngFile f;
  f.width = 2;
  f.height = 1;
  f.colorType = 6;
  f.bitDepth = 16;
  f.rows = {Samples({0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFF00, 0x00FF, 0x8080, 0x0101})};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
  EXPECT_EQ(img.img.format.bytesPerPixel, 4);
  EXPECT_EQ(img.img.format.alphaMask, 0xFF000000u);
  EXPECT_EQ(img.img.format.redMask, 0xFF0000u);
  EXPECT_EQ(img.img.pitch, 8);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{0x9A, 0x56, 0x12, 0xDE, 0x80, 0x00, 0xFF, 0x01}));
}

PngFile FourBitPaletted() {
  PngFile f;
  f.width = 5;
  f.height = 2;
  f.colorType = 3;
  f.bitDepth = 4;
  for (uint32_t i = 0; i < 16; i++) f.palette.push_back(0x100000 * i + 0x0800 * i + 0x03 * i + 1);
  f.rows = {Samples({0, 1, 2, 14, 15}), Samples({15, 3, 3, 9, 0})};
  return f;
}

TEST(PngLoaderTest, FourBitPaletteStaysPalettedWithTheRestBlack) {
  const PngFile f = FourBitPaletted();
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
  const ColorFormat& fmt = img.img.format;
  EXPECT_EQ(fmt.bytesPerPixel, 1);
  EXPECT_EQ(fmt.bitDepth, 8);
  EXPECT_EQ(img.img.pitch, 5);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{0, 1, 2, 14, 15, 15, 3, 3, 9, 0}));
  for (int i = 0; i < 256; i++) {
    const uint32_t expected = i < 16 ? f.palette[i] : 0;
    EXPECT_EQ(fmt.palette[i][0] | fmt.palette[i][1] << 8 | fmt.palette[i][2] << 16, static_cast<int>(expected)) << i;
    EXPECT_EQ(fmt.palette[i][3], 0) << i;
  }
}

TEST(PngLoaderTest, PaletteWithTransparencyBecomesA8R8G8B8) {
  PngFile f = FourBitPaletted();
  f.paletteAlpha = {0, 128, 255};  // entries past 2 stay opaque
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
  EXPECT_EQ(img.img.format.bytesPerPixel, 4);
  EXPECT_EQ(img.img.format.alphaWidth, 8);
  EXPECT_EQ(img.img.pitch, 20);
  auto px = [&](int x, int y) {
    const uint8_t* p = img.img.pixels + y * img.img.pitch + 4 * x;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
  };
  EXPECT_EQ(px(0, 0), f.palette[0]);                // alpha 0
  EXPECT_EQ(px(1, 0), f.palette[1] | 0x80000000u);  // alpha 128
  EXPECT_EQ(px(2, 0), f.palette[2] | 0xFF000000u);
  EXPECT_EQ(px(1, 1), f.palette[3] | 0xFF000000u);
}

TEST(PngLoaderTest, GreyFormats) {
  struct Case {
    const char* what;
    int colorType, bitDepth, transparentGrey;
    std::vector<uint16_t> row;
    int bytesPerPixel;
    Bytes expected;
  };
  const Case cases[] = {
      {"1-bit grey widens to 0 and 255", 0, 1, -1, Samples({0, 1, 1, 0, 1}), 1, {0, 255, 255, 0, 255}},
      {"4-bit grey", 0, 4, -1, Samples({0, 1, 15, 8}), 1, {0, 17, 255, 136}},
      {"16-bit grey keeps the high byte", 0, 16, -1, Samples({0x1234, 0xFFEE}), 1, {0x12, 0xFF}},
      {"8-bit grey with alpha: alpha rides as filler", 4, 8, -1, Samples({10, 200, 30, 0}), 2, {10, 200, 30, 0}},
      {"grey with a transparent value gains an alpha byte", 0, 8, 7, Samples({7, 8}), 2, {7, 0, 8, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngFile f;
    f.colorType = c.colorType;
    f.bitDepth = c.bitDepth;
    f.width = static_cast<int>(c.row.size()) / (c.colorType == 4 ? 2 : 1);
    f.height = 1;
    f.transparentGrey = c.transparentGrey;
    f.rows = {c.row};
    OwnedImage img;
    ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
    const ColorFormat& fmt = img.img.format;
    EXPECT_EQ(fmt.bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(img.img.pitch, f.width * c.bytesPerPixel);
    EXPECT_EQ(PixelBytes(img.img), c.expected);
    if (c.bytesPerPixel == 1) {
      EXPECT_EQ(fmt.palette[200][0], 200);  // the grey palette
      EXPECT_EQ(fmt.palette[200][2], 200);
    } else {
      EXPECT_EQ(fmt.bitDepth, 16);
      EXPECT_EQ(fmt.redMask, 0xFFu);
      EXPECT_EQ(fmt.greenMask, 0xFFu);
      EXPECT_EQ(fmt.blueMask, 0xFFu);
      EXPECT_EQ(fmt.alphaWidth, 0);
      EXPECT_EQ(fmt.fixedBits, 0xFF00u);
    }
  }
}

TEST(PngLoaderTest, RgbRowsAreNotPadded) {
  PngFile f;
  f.width = 5;
  f.height = 2;
  std::vector<uint16_t> row;
  for (int i = 0; i < 15; i++) row.push_back(static_cast<uint16_t>(i * 16));
  f.rows = {row, row};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
  EXPECT_EQ(img.img.pitch, 15);
  EXPECT_EQ(img.img.format.bitDepth, 24);
  EXPECT_EQ(RowBytes(img.img, 1, 6), (Bytes{32, 16, 0, 80, 64, 48}));
}

TEST(PngLoaderTest, InterlacedDecodesLikeProgressiveRows) {
  PngFile f;
  f.width = 11;
  f.height = 7;
  f.colorType = 6;
  for (int y = 0; y < f.height; y++) {
    std::vector<uint16_t> row;
    for (int i = 0; i < f.width * 4; i++) row.push_back(static_cast<uint16_t>((y * 37 + i * 11) & 255));
    f.rows.push_back(row);
  }
  OwnedImage plain, interlaced;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &plain.img), 0);
  f.interlace = true;
  ASSERT_EQ(LoadWith(LoadPngImage, WritePng(f), &interlaced.img), 0);
  EXPECT_EQ(PixelBytes(interlaced.img), PixelBytes(plain.img));
}

using PngMessageTest = LoaderMessageTest;

TEST_F(PngMessageTest, TruncatedOrDamagedFilesAreRefusedWithoutLeaksOrAWordOnTheTerminal) {
  PngFile f;
  f.width = 40;
  f.height = 30;
  f.colorType = 2;
  for (int y = 0; y < f.height; y++) {
    std::vector<uint16_t> row;
    for (int i = 0; i < f.width * 3; i++) row.push_back(static_cast<uint16_t>((y * 7 + i * 13) & 255));
    f.rows.push_back(row);
  }
  const Bytes png = WritePng(f);
  const int before = LiveTrackedBlocks();
  // Every cut: in the signature, in a header, inside the pixel data, before IEND.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{20}, size_t{40}, png.size() / 2, png.size() - 13, png.size() - 1}) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadPngImage, Bytes(png.begin(), png.begin() + cut), &out), -1) << cut;
    EXPECT_TRUE(IsZeroImage(out)) << cut;
  }
  Bytes damaged = png;
  damaged[png.size() / 2] ^= 0x40;  // inside IDAT: its CRC no longer matches
  BaseImage out{};
  EXPECT_EQ(LoadWith(LoadPngImage, damaged, &out), -1);
  EXPECT_EQ(LiveTrackedBlocks(), before);
  EXPECT_NE(LogText().find("PNG: Read Error"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("PNG: IDAT"), std::string::npos) << LogText();
}

TEST(PngLoaderTest, SidesAboveTheCapAreRefused) {
  PngFile f;
  f.width = kImageMaxSide + 1;
  f.height = 1;
  f.colorType = 0;
  f.rows = {std::vector<uint16_t>(f.width, 3)};
  BaseImage out{};
  EXPECT_EQ(LoadWith(LoadPngImage, WritePng(f), &out), -1);
  f.width = kImageMaxSide;
  f.rows = {std::vector<uint16_t>(f.width, 3)};
  OwnedImage img;
  EXPECT_EQ(LoadWith(LoadPngImage, WritePng(f), &img.img), 0);
}

// ---- JPEG ----

Bytes Gradient(int w, int h, int components) {
  Bytes b;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < components; c++) b.push_back(static_cast<uint8_t>((x * 9 + y * 5 + c * 70) & 255));
  return b;
}

TEST(JpegLoaderTest, ColourComesOutBgrWithUnpaddedRows) {
  JpegFile f;
  f.width = 5;
  f.height = 3;
  f.samples.clear();
  for (int i = 0; i < 15; i++) f.samples.insert(f.samples.end(), {230, 20, 40});  // red
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadJpegImage, WriteJpeg(f), &img.img), 0);
  EXPECT_EQ(img.img.width, 5);
  EXPECT_EQ(img.img.height, 3);
  EXPECT_EQ(img.img.pitch, 15);
  EXPECT_EQ(img.img.format.bitDepth, 24);
  EXPECT_EQ(img.img.format.redMask, 0xFF0000u);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      const uint8_t* p = img.img.pixels + y * 15 + 3 * x;
      EXPECT_NEAR(p[0], 40, 8);
      EXPECT_NEAR(p[1], 20, 8);
      EXPECT_NEAR(p[2], 230, 8);
    }
}

TEST(JpegLoaderTest, GreyGivesGrey8) {
  JpegFile f;
  f.width = 16;
  f.height = 8;
  f.components = 1;
  f.samples = Gradient(16, 8, 1);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadJpegImage, WriteJpeg(f), &img.img), 0);
  EXPECT_EQ(img.img.format.bytesPerPixel, 1);
  EXPECT_EQ(img.img.format.palette[77][1], 77);
  EXPECT_EQ(img.img.pitch, 16);
  for (size_t i = 0; i < f.samples.size(); i++) EXPECT_NEAR(img.img.pixels[i], f.samples[i], 6) << i;
}

using JpegMessageTest = LoaderMessageTest;

TEST_F(JpegMessageTest, AnEmptyStreamFailsAsEmptyInput) {
  BaseImage out{};
  EXPECT_EQ(LoadWith(LoadJpegImage, Bytes{}, &out), -1);
  EXPECT_NE(LogText().find("JPEG: Empty input file"), std::string::npos) << LogText();
}

// The loaders try each kind in turn: a PNG or any other file without the JPEG
// start marker is refused without a word.
TEST_F(JpegMessageTest, AnotherKindOfFileIsRefusedSilently) {
  PngFile f;
  f.width = 2;
  f.height = 2;
  f.colorType = 0;
  f.rows = {Samples({1, 2}), Samples({3, 4})};
  for (const Bytes& file : {WritePng(f), Bytes{'B', 'M', 0, 0, 0, 0}}) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadJpegImage, file, &out), -1);
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(JpegMessageTest, AFileCutAfterItsFirstScanDecodesWithAWarning) {
  JpegFile f;
  f.width = 24;
  f.height = 16;
  f.progressive = true;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 24; x++)
      for (int c = 0; c < 3; c++) f.samples.push_back(static_cast<uint8_t>(x * 4 + y * 3 + c * 40));
  const Bytes jpeg = WriteJpeg(f);
  // The second start-of-scan marker ends the first scan.
  size_t cut = 0;
  int scans = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++scans == 2) {
      cut = i;
      break;
    }
  ASSERT_GT(cut, 0u);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadJpegImage, Bytes(jpeg.begin(), jpeg.begin() + cut), &img.img), 0);
  EXPECT_NE(LogText().find("JPEG: Premature end of JPEG file"), std::string::npos) << LogText();
  EXPECT_EQ(img.img.width, 24);
  EXPECT_EQ(img.img.height, 16);
  // The first scan holds the DC terms: each 8 x 8 block keeps its average colour.
  for (int by = 0; by < 2; by++)
    for (int bx = 0; bx < 3; bx++)
      for (int c = 0; c < 3; c++) {
        int decoded = 0, source = 0;
        for (int y = by * 8; y < by * 8 + 8; y++)
          for (int x = bx * 8; x < bx * 8 + 8; x++) {
            decoded += img.img.pixels[y * img.img.pitch + 3 * x + (2 - c)];
            source += f.samples[(y * 24 + x) * 3 + c];
          }
        EXPECT_NEAR(decoded / 64, source / 64, 12) << "block " << bx << "," << by << " channel " << c;
      }
}

// A progressive file's coefficients are held for the whole image, at the size its
// frame header declares. A few bytes that declare 10764 x 14592 would need
// hundreds of megabytes before a single scan is read: refused up front, with
// nothing left taken.
TEST_F(JpegMessageTest, AProgressiveFileDeclaringAHugeSizeIsRefusedUpFront) {
  for (const int components : {1, 3}) {
    JpegFile f;
    f.width = 8;
    f.height = 8;
    f.components = components;
    f.progressive = true;
    f.samples = Gradient(8, 8, components);
    Bytes jpeg = WriteJpeg(f);
    size_t sof = 0;
    for (size_t i = 2; i + 8 < jpeg.size(); i++)
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
        sof = i;
        break;
      }
    ASSERT_GT(sof, 0u);
    jpeg[sof + 5] = 14592 >> 8;  // height
    jpeg[sof + 6] = 14592 & 255;
    jpeg[sof + 7] = 10764 >> 8;  // width
    jpeg[sof + 8] = 10764 & 255;
    const int before = LiveTrackedBlocks();
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadJpegImage, jpeg, &out), -1) << components;
    EXPECT_NE(LogText().find("JPEG: Backing store not supported"), std::string::npos) << components;
    EXPECT_TRUE(IsZeroImage(out)) << components;
    EXPECT_EQ(LiveTrackedBlocks(), before) << components;
  }
}

TEST(JpegLoaderTest, ALargeProgressiveImageStillLoads) {
  JpegFile f;
  f.width = 2048;
  f.height = 2048;
  f.progressive = true;
  f.quality = 75;
  f.samples = Gradient(f.width, f.height, 3);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadJpegImage, WriteJpeg(f), &img.img), 0);
  EXPECT_EQ(img.img.width, f.width);
  EXPECT_EQ(img.img.height, f.height);
  EXPECT_EQ(img.img.pitch, f.width * 3);
}

TEST_F(JpegMessageTest, RefusalsFreeThePixelsEvenAfterTheLibraryJumpsOut) {
  JpegFile cmyk;
  cmyk.width = 8;
  cmyk.height = 8;
  cmyk.components = 4;
  cmyk.samples = Gradient(8, 8, 4);

  // A second frame header after the scan: the library errors out in
  // jpeg_finish_decompress, after the loader took its pixel block.
  JpegFile plain;
  plain.width = 8;
  plain.height = 8;
  plain.samples = Gradient(8, 8, 3);
  Bytes twoFrames = WriteJpeg(plain);
  size_t sof = 0;
  for (size_t i = 2; i + 1 < twoFrames.size(); i++)
    if (twoFrames[i] == 0xFF && twoFrames[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  ASSERT_GT(sof, 0u);
  const size_t sofLength = (twoFrames[sof + 2] << 8 | twoFrames[sof + 3]) + 2;
  const Bytes sofSegment(twoFrames.begin() + sof, twoFrames.begin() + sof + sofLength);
  twoFrames.insert(twoFrames.end() - 2, sofSegment.begin(), sofSegment.end());

  Bytes notJpeg = WriteJpeg(plain);
  notJpeg[1] = 0xD9;

  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"CMYK", WriteJpeg(cmyk)},
      {"two frame headers", twoFrames},
      {"no start-of-image marker", notJpeg},
      {"a header cut short", Bytes(twoFrames.begin(), twoFrames.begin() + 30)},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadJpegImage, c.file, &out), -1) << c.what;
    EXPECT_TRUE(IsZeroImage(out)) << c.what;
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

}  // namespace
