// The loader dispatch, the alpha file name and the raw BGRA loader.
#include "graphics/image/imageload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base.h"
#include "core/file.h"
#include "graphics/image/pngjpeg.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

PngFile SmallRgbPng() {
  PngFile f;
  f.width = 2;
  f.height = 1;
  f.colorType = 2;
  f.rows = {{10, 20, 30, 40, 50, 60}};
  return f;
}

// ---- dispatch ----

// User loaders for the dispatch tests: each records what it saw on entry.
struct LoaderVisit {
  int64_t position;
  bool outWasZero;
};
std::vector<LoaderVisit> g_visits;

int ScribblingRefuser(ImageStream* s, BaseImage* out) {
  g_visits.push_back({s->funcs.tell(s->value), IsZeroImage(*out)});
  uint8_t buf[5];
  s->funcs.read(buf, 1, sizeof(buf), s->value);
  std::memset(out, 0x5A, sizeof(*out));
  return 7;  // any value but 0 refuses
}

int AcceptingLoader(ImageStream* s, BaseImage* out) {
  g_visits.push_back({s->funcs.tell(s->value), IsZeroImage(*out)});
  out->width = 1234;
  return 0;
}

TEST(ImageDispatchTest, UserLoadersComeFirstEachFromOffsetZeroWithAZeroedImage) {
  ImageLoadSettings settings;
  InitImageLoadSettings(&settings);
  settings.userLoaders[0] = ScribblingRefuser;
  settings.userLoaders[1] = nullptr;  // an empty slot is passed over
  settings.userLoaders[2] = ScribblingRefuser;
  settings.userLoaders[3] = AcceptingLoader;
  settings.userLoaderCount = 4;
  g_visits.clear();
  MemImageStream s(WritePng(SmallRgbPng()));
  BaseImage out;
  std::memset(&out, 0xEE, sizeof(out));
  ASSERT_EQ(DecodeImageWithLoaders(&settings, s.get(), &out), 0);
  EXPECT_EQ(out.width, 1234);  // the user loader won over the built-in PNG loader
  ASSERT_EQ(g_visits.size(), 3u);
  for (const LoaderVisit& v : g_visits) {
    EXPECT_EQ(v.position, 0);
    EXPECT_TRUE(v.outWasZero);
  }
}

TEST(ImageDispatchTest, PngPassesTheBmpAndJpegLoadersAndDecodesFromTheStart) {
  ImageLoadSettings settings;
  InitImageLoadSettings(&settings);
  settings.userLoaders[0] = ScribblingRefuser;  // leaves the stream moved on
  settings.userLoaderCount = 1;
  g_visits.clear();
  const Bytes png = WritePng(SmallRgbPng());
  // The loaders before PNG refuse it on their own.
  OwnedImage bmp, jpeg;
  EXPECT_NE(LoadWith(LoadBmpImage, png, &bmp.img), 0);
  EXPECT_NE(LoadWith(LoadJpegImage, png, &jpeg.img), 0);

  MemImageStream s(png);
  OwnedImage out;
  ASSERT_EQ(DecodeImageWithLoaders(&settings, s.get(), &out.img), 0);
  EXPECT_EQ(out.img.width, 2);
  EXPECT_EQ(out.img.format.bitDepth, 24);
  EXPECT_EQ(PixelBytes(out.img), (Bytes{30, 20, 10, 60, 50, 40}));
}

TEST(ImageDispatchTest, DataNoLoaderTakesLeavesAZeroImage) {
  const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3, 4, 5, 6, 7};
  const int before = LiveTrackedBlocks();
  for (const Bytes& data : {junk, Bytes{}}) {
    BaseImage out;
    std::memset(&out, 0xEE, sizeof(out));
    EXPECT_EQ(Dispatch(data, &out), -1);
    EXPECT_TRUE(IsZeroImage(out));
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

TEST(ImageDispatchTest, SettingsCarryTheInstalledTablesAndNoUserLoaders) {
  ImageLoadSettings settings;
  std::memset(&settings, 0x77, sizeof(settings));
  InitImageLoadSettings(&settings);
  EXPECT_EQ(settings.userLoaderCount, 0);
  EXPECT_EQ(std::memcmp(&settings.fileFuncs, GetFileFuncTable(), sizeof(FileFuncTable)), 0);
  EXPECT_EQ(std::memcmp(&settings.fileStreamFuncs, GetFileStreamFuncs(), sizeof(StreamFuncs)), 0);
  EXPECT_EQ(std::memcmp(&settings.memStreamFuncs, GetMemStreamFuncs(), sizeof(StreamFuncs)), 0);
  EXPECT_EQ(settings.movieLoadSetting, 0u);
  EXPECT_EQ(settings.noRestoreInfo, 0u);
}

// ---- alpha file name ----

TEST(AlphaFileNameTest, InsertsBeforeTheLastDotOfTheWholeName) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"grp/chara.png", "grp/chara_a.png"},
      {"se/x", "se/x_a"},
      {"", "_a"},
      {"grp/a.b/pic", "grp/a_a.b/pic"},  // the folder's '.' counts too
      {"a.tar.gz", "a.tar_a.gz"},
      {"grp\\画像.png", "grp\\画像_a.png"},
  };
  SetCharSet(CHARSET_SHIFTJIS);
  for (const Case& c : cases) {
    char out[64];
    ASSERT_EQ(MakeAlphaFileName(c.name, out, sizeof(out)), 0) << c.name;
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

TEST(AlphaFileNameTest, DoubleByteCharactersMoveAsPairs) {
  // "\x81." is one (malformed) double-byte character: its '.' is no extension dot.
  SetCharSet(CHARSET_SHIFTJIS);
  char out[16];
  ASSERT_EQ(MakeAlphaFileName("ab\x81.c", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "ab\x81.c_a");
  SetCharSet(0);
}

TEST(AlphaFileNameTest, RefusesAnOutputThatDoesNotFit) {
  char out[16];
  std::memset(out, 'x', sizeof(out));
  EXPECT_EQ(MakeAlphaFileName("abc.png", out, 9), -1);  // 7 + 2 + NUL = 10 bytes
  EXPECT_STREQ(out, "");
  EXPECT_EQ(MakeAlphaFileName("abc.png", out, 10), 0);
  EXPECT_STREQ(out, "abc_a.png");
}

// ---- raw BGRA ----

TEST(BgraLoaderTest, EightBitChannelsAreTheRowsAsStored) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBgraImage, WriteBgra(0x08080808, 3, 2, data), &img.img), 0);
  EXPECT_EQ(img.img.width, 3);
  EXPECT_EQ(img.img.height, 2);
  EXPECT_EQ(img.img.pitch, 12);
  const ColorFormat& f = img.img.format;
  EXPECT_EQ(f.bytesPerPixel, 4);
  EXPECT_EQ(f.bitDepth, 32);
  EXPECT_EQ(f.alphaMask, 0xFF000000u);
  EXPECT_EQ(f.alphaShift, 24);
  EXPECT_EQ(f.redMask, 0xFF0000u);
  EXPECT_EQ(f.fixedBits, 0u);
  EXPECT_EQ(PixelBytes(img.img), data);
}

TEST(BgraLoaderTest, SixteenBitChannelsKeepTheirHighByte) {
  Bytes data;
  for (uint32_t v : {0x12AB, 0x3400, 0xFFFF, 0x0001, 0x8081, 0x7F7F, 0x0100, 0xFE00}) Put16(data, v);
  OwnedImage img;
  ASSERT_EQ(LoadWith(LoadBgraImage, WriteBgra(0x10101010, 1, 2, data), &img.img), 0);
  EXPECT_EQ(img.img.pitch, 4);
  EXPECT_EQ(PixelBytes(img.img), (Bytes{0x12, 0x34, 0xFF, 0x00, 0x80, 0x7F, 0x01, 0xFE}));
}

TEST(BgraLoaderTest, RefusesOtherCodesSizesAndShortData) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes four(16, 9);
  Bytes wrongMagic = WriteBgra(0x08080808, 2, 2, four);
  wrongMagic[3] = 'B';
  const Case cases[] = {
      {"channel code", WriteBgra(0x08080800, 2, 2, four)},
      {"magic", wrongMagic},
      {"zero width", WriteBgra(0x08080808, 0, 2, four)},
      {"negative height", WriteBgra(0x08080808, 2, -2, four)},
      {"side above the cap", WriteBgra(0x08080808, kImageMaxSide + 1, 1, four)},
      {"more bytes than the cap", WriteBgra(0x08080808, 16384, 16384, four)},
      {"short 8-bit payload", WriteBgra(0x08080808, 2, 2, Bytes(15, 9))},
      {"short 16-bit row", WriteBgra(0x10101010, 2, 2, Bytes(31, 9))},
      {"header only", Bytes{'B', 'G', 'R', 'A', 8, 8, 8, 8}},
  };
  const int before = LiveTrackedBlocks();
  for (const Case& c : cases) {
    BaseImage out{};
    EXPECT_EQ(LoadWith(LoadBgraImage, c.file, &out), -1) << c.what;
    EXPECT_EQ(out.pixels, nullptr) << c.what;
  }
  EXPECT_EQ(LiveTrackedBlocks(), before);
}

}  // namespace
