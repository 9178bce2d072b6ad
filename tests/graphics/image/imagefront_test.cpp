// Load front ends: files through the installed file table, memory, the "_a"
// alpha image of a pair, mirroring and DIB output; streams closed exactly once.
#include "graphics/image/imagefront.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

// ---- an in-memory file table ----

struct OpenFile {
  const Bytes* data;
  int64_t position;
};

std::map<std::string, Bytes> g_files;
std::map<FileHandle, OpenFile> g_open;
std::vector<std::string> g_opened;
int g_closes = 0;
FileHandle g_nextHandle = 100;
bool g_openArgsAsExpected = true;

FileHandle FakeOpen(const char* path, int cacheFlag, int reserved, int asyncFlag) {
  if (cacheFlag != 0 || reserved != 1 || asyncFlag != 0) g_openArgsAsExpected = false;
  g_opened.push_back(path);
  auto it = g_files.find(path);
  if (it == g_files.end()) return 0;
  g_open[g_nextHandle] = {&it->second, 0};
  return g_nextHandle++;
}
int FakeClose(FileHandle f) {
  g_closes++;
  return g_open.erase(f) ? 0 : -1;
}
int64_t FakeTell(FileHandle f) { return g_open.at(f).position; }
int FakeSeek(FileHandle f, int64_t offset, int origin) {
  OpenFile& o = g_open.at(f);
  const int64_t base = origin == 0 ? 0 : origin == 1 ? o.position : static_cast<int64_t>(o.data->size());
  if (base + offset < 0) return -1;
  o.position = base + offset;
  return 0;
}
uint32_t FakeRead(void* buffer, uint32_t size, uint32_t count, FileHandle f) {
  OpenFile& o = g_open.at(f);
  const int64_t left = static_cast<int64_t>(o.data->size()) - o.position;
  if (left <= 0 || size == 0) return 0;
  uint32_t n = count;
  if (static_cast<int64_t>(size) * count > left) n = static_cast<uint32_t>(left / size);
  std::memcpy(buffer, o.data->data() + o.position, static_cast<size_t>(n) * size);
  o.position += static_cast<int64_t>(n) * size;
  return n;
}
int FakeEof(FileHandle f) { return g_open.at(f).position >= static_cast<int64_t>(g_open.at(f).data->size()) ? -1 : 0; }
int FakeIsIdle(FileHandle) { return 1; }
int FakeSetDir(const char*) { return 0; }
int FakeGetDir(char* buffer) {
  buffer[0] = 0;
  return 0;
}
FindHandle FakeFindFirst(const char*, FindRecord*) { return -1; }
int FakeFindNext(FindHandle, FindRecord*) { return -1; }
int FakeFindClose(FindHandle) { return -1; }

const FileFuncTable kFakeTable = {FakeOpen, FakeClose,   FakeTell,   FakeSeek,      FakeRead,     FakeEof,
                                  FakeIsIdle, FakeSetDir, FakeGetDir, FakeFindFirst, FakeFindNext, FakeFindClose};

class ImageFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_files.clear();
    g_open.clear();
    g_opened.clear();
    g_closes = 0;
    g_openArgsAsExpected = true;
    SetFileFuncs(&kFakeTable);
    blocksBefore_ = LiveTrackedBlocks();
  }
  void TearDown() override {
    EXPECT_TRUE(g_open.empty()) << "a file was left open";
    EXPECT_EQ(static_cast<size_t>(g_closes), g_opened.size() - Misses()) << "closes and successful opens differ";
    EXPECT_TRUE(g_openArgsAsExpected);
    SetFileFuncs(nullptr);
    EXPECT_EQ(LiveTrackedBlocks(), blocksBefore_) << "tracked memory left behind";
  }
  static size_t Misses() {
    size_t n = 0;
    for (const std::string& name : g_opened) n += g_files.count(name) ? 0 : 1;
    return n;
  }
  int blocksBefore_ = 0;
};

PngFile Rgb(int w, int h, int seed) {
  PngFile f;
  f.width = w;
  f.height = h;
  for (int y = 0; y < h; y++) {
    std::vector<uint16_t> row;
    for (int i = 0; i < w * 3; i++) row.push_back(static_cast<uint16_t>((seed + y * 31 + i * 7) & 255));
    f.rows.push_back(row);
  }
  return f;
}

PngFile Grey(int w, int h) {
  PngFile f;
  f.width = w;
  f.height = h;
  f.colorType = 0;
  for (int y = 0; y < h; y++) {
    std::vector<uint16_t> row;
    for (int x = 0; x < w; x++) row.push_back(static_cast<uint16_t>(x * 40 + y));
    f.rows.push_back(row);
  }
  return f;
}

TEST_F(ImageFrontTest, APairLooksForTheUnderscoreAFile) {
  g_files["grp/a.png"] = WritePng(Rgb(4, 3, 1));
  g_files["grp/a_a.png"] = WritePng(Grey(4, 3));
  OwnedImage colour, alpha;
  ASSERT_EQ(LoadBaseImagePair("grp/a.png", nullptr, 0, 0, nullptr, 0, 0, &colour.img, &alpha.img, 0), 0);
  EXPECT_EQ(colour.img.format.bitDepth, 24);
  EXPECT_EQ(alpha.img.format.bytesPerPixel, 1);
  EXPECT_EQ(alpha.img.width, 4);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"grp/a.png", "grp/a_a.png"}));
}

TEST_F(ImageFrontTest, AMissingAlphaFileIsNoError) {
  g_files["grp/a.png"] = WritePng(Rgb(4, 3, 1));
  OwnedImage colour, alpha;
  std::memset(&alpha.img, 0x3C, sizeof(alpha.img));
  ASSERT_EQ(LoadBaseImagePair("grp/a.png", nullptr, 0, 0, nullptr, 0, 0, &colour.img, &alpha.img, 0), 1);
  EXPECT_EQ(colour.img.width, 4);
  EXPECT_TRUE(IsZeroImage(alpha.img));
  EXPECT_EQ(g_opened, (std::vector<std::string>{"grp/a.png", "grp/a_a.png"}));
}

TEST_F(ImageFrontTest, AlphaModesFromMemory) {
  const Bytes colourData = WritePng(Rgb(4, 3, 1));
  const Bytes alphaData = WritePng(Grey(4, 3));
  {
    OwnedImage colour, alpha;
    EXPECT_EQ(LoadBaseImagePair(nullptr, colourData.data(), colourData.size(), 1, alphaData.data(), alphaData.size(),
                                1, &colour.img, &alpha.img, 0),
              0);
    EXPECT_EQ(alpha.img.format.bytesPerPixel, 1);
  }
  for (int mode : {0, 2}) {  // mode 0 without a file name, and a mode that asks for none
    OwnedImage colour, alpha;
    EXPECT_EQ(LoadBaseImagePair(nullptr, colourData.data(), colourData.size(), 1, alphaData.data(), alphaData.size(),
                                mode, &colour.img, &alpha.img, 0),
              1)
        << mode;
    EXPECT_TRUE(IsZeroImage(alpha.img)) << mode;
  }
  {
    OwnedImage colour, alpha;
    const Bytes junk(40, 0x11);
    EXPECT_EQ(LoadBaseImagePair(nullptr, colourData.data(), colourData.size(), 1, junk.data(), junk.size(), 1,
                                &colour.img, &alpha.img, 0),
              1);
    EXPECT_TRUE(IsZeroImage(alpha.img));
  }
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(ImageFrontTest, FailuresCloseTheFileOnceAndLeaveNothing) {
  g_files["junk.png"] = Bytes(100, 0x42);
  BaseImage out{};
  EXPECT_EQ(LoadBaseImageFile("junk.png", nullptr, 0, 0, &out, 0), -1);
  EXPECT_EQ(LoadBaseImageFile("missing.png", nullptr, 0, 0, &out, 0), -1);
  OwnedImage colour, alpha;
  EXPECT_EQ(LoadBaseImagePair("junk.png", nullptr, 0, 0, nullptr, 0, 0, &colour.img, &alpha.img, 0), -1);
  EXPECT_EQ(g_closes, 2);
  const Bytes junk(100, 0x42);
  EXPECT_EQ(LoadBaseImageFile(nullptr, junk.data(), junk.size(), 1, &out, 0), -1);
  EXPECT_EQ(LoadBaseImageFile(nullptr, nullptr, 0, 1, &out, 0), -1);
  EXPECT_TRUE(IsZeroImage(out));
}

TEST_F(ImageFrontTest, MirrorTurnsADxt1FileIntoAMirroredPlainImage) {
  // 8 x 4: a red block, then a blue one.
  DdsFile f;
  f.width = 8;
  f.height = 4;
  f.pfFlags = kDdpfFourCc;
  f.fourCc = FourCc("DXT1");
  f.data = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
  g_files["grp/m.dds"] = WriteDds(f);
  for (int mirror : {0, 1}) {
    OwnedImage img;
    ASSERT_EQ(LoadBaseImageFile("grp/m.dds", nullptr, 0, 0, &img.img, mirror), 0);
    if (mirror == 0) {
      EXPECT_EQ(img.img.format.kind, 1);
      continue;
    }
    EXPECT_EQ(img.img.format.kind, 0);
    EXPECT_EQ(img.img.format.bitDepth, 32);
    EXPECT_EQ(img.img.format.alphaMask, 0xFF000000u);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++) {
        const uint32_t expected = x < 4 ? 0xFF0000FFu : 0xFFFF0000u;  // blue left, red right
        EXPECT_EQ(GetBaseImagePixelARGB(&img.img, x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(ImageFrontTest, MirrorAppliesToBothImagesOfAPair) {
  PngFile c = Rgb(3, 1, 5);
  PngFile a = Grey(3, 1);
  g_files["p.png"] = WritePng(c);
  g_files["p_a.png"] = WritePng(a);
  OwnedImage colour, alpha;
  ASSERT_EQ(LoadBaseImagePair("p.png", nullptr, 0, 0, nullptr, 0, 0, &colour.img, &alpha.img, 1), 0);
  EXPECT_EQ(RowBytes(alpha.img, 0, 3), (Bytes{80, 40, 0}));
  const auto& s = c.rows[0];
  EXPECT_EQ(RowBytes(colour.img, 0, 3),
            (Bytes{static_cast<uint8_t>(s[8]), static_cast<uint8_t>(s[7]), static_cast<uint8_t>(s[6])}));
}

TEST_F(ImageFrontTest, DibOutput) {
  // A 24-bit BMP of width 5 has the DIB's stride already: the DIB borrows its pixels.
  BmpFile bmp;
  bmp.width = 5;
  bmp.height = 2;
  bmp.payload = Bytes(32);
  for (size_t i = 0; i < bmp.payload.size(); i++) bmp.payload[i] = static_cast<uint8_t>(i);
  g_files["b.bmp"] = WriteBmp(bmp);
  g_files["c.png"] = WritePng(Rgb(3, 2, 9));
  BaseImage untouched;
  std::memset(&untouched, 0x6B, sizeof(untouched));
  const BaseImage before = untouched;

  BITMAPINFO* info = nullptr;
  void* bits = nullptr;
  ASSERT_EQ(LoadBaseImage("b.bmp", nullptr, 0, 0, 1, 0, &untouched, &info, &bits), 0);
  EXPECT_EQ(std::memcmp(&untouched, &before, sizeof(before)), 0);  // out is not written
  EXPECT_EQ(info->bmiHeader.biWidth, 5);
  EXPECT_EQ(info->bmiHeader.biHeight, -2);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(Bytes(b, b + 16), Bytes(bmp.payload.begin() + 16, bmp.payload.end()));  // bottom-up file
  TrackedFree(bits);
  TrackedFree(info);

  // A PNG gives a new 24-bit buffer.
  ASSERT_EQ(LoadBaseImage("c.png", nullptr, 0, 0, 1, 0, nullptr, &info, &bits), 0);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  EXPECT_EQ(info->bmiHeader.biHeight, -2);
  b = static_cast<const uint8_t*>(bits);
  EXPECT_EQ(b[12], (9 + 31 + 2 * 7) & 255);  // row 1 starts at stride 12 with its blue
  TrackedFree(bits);
  TrackedFree(info);

  EXPECT_EQ(LoadBaseImage("c.png", nullptr, 0, 0, 1, 0, nullptr, nullptr, &bits), -1);
}

TEST(ImageFrontDiskTest, LoadsAPlainFileThroughTheInstalledTable) {
  char path[] = "/tmp/zarvo-imagefront-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const Bytes png = WritePng(Rgb(6, 2, 3));
  ASSERT_EQ(write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
  close(fd);
  SetFileFuncs(GetPlainFileFuncs());
  OwnedImage img;
  EXPECT_EQ(LoadBaseImageFile(path, nullptr, 0, 0, &img.img, 0), 0);
  EXPECT_EQ(img.img.width, 6);
  unlink(path);
}

}  // namespace
