// Graph loading: PNG files written here (with "_a" alpha files), alpha from the
// transparent colour, missing and unreadable files, reuse, restore information
// shared by cut graphs and kept on failure, and the transfer into memory images
// and, on the recording device, into texture pieces.
#include "graphics/draw/graphload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/log_support.h"
#include "core/memory.h"
#include "d3d9/display_fake_support.h"
#include "graphics/draw/graph.h"
#include "graphics/image/imageload_support.h"

using imgtest::Bytes, imgtest::PngFile, imgtest::WritePng;

namespace {

// Rows of 0xRRGGBB as an 8-bit RGB PNG.
Bytes RgbPng(const std::vector<std::vector<uint32_t>>& rows) {
  PngFile f;
  f.width = static_cast<int>(rows[0].size());
  f.height = static_cast<int>(rows.size());
  f.colorType = 2;
  for (const auto& row : rows) {
    std::vector<uint16_t> samples;
    for (uint32_t v : row) {
      samples.push_back(static_cast<uint16_t>(v >> 16 & 0xFF));
      samples.push_back(static_cast<uint16_t>(v >> 8 & 0xFF));
      samples.push_back(static_cast<uint16_t>(v & 0xFF));
    }
    f.rows.push_back(samples);
  }
  return WritePng(f);
}

Bytes GreyPng(const std::vector<std::vector<uint16_t>>& rows) {
  PngFile f;
  f.width = static_cast<int>(rows[0].size());
  f.height = static_cast<int>(rows.size());
  f.colorType = 0;
  f.rows = rows;
  return WritePng(f);
}

uint32_t Pixel(const MEMIMG& m, int x, int y) {
  const uint8_t* p = m.pixels + static_cast<ptrdiff_t>(y) * m.body->pitch + static_cast<ptrdiff_t>(x) * 4;
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
}

class GraphLoadTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    ASSERT_EQ(InitGraphHandleKind(), 0);
    GraphLoad = GraphLoadOptions{};
    ResetGraphLoadOptions();
    GraphScreen = GraphScreenInfo{640, 480, 32};
    baseline_ = TrackedBlockCount();
  }
  void TearDown() override {
    EndHandleKind(KindGraph);
    TermDisplayDevice();
    GraphLoad = GraphLoadOptions{};
    ResetGraphLoadOptions();
    LogFileTest::TearDown();
  }
  std::string Write(const std::string& name, const Bytes& data) {
    const std::string path = folder_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
  }
  static GraphRecord* G(int handle) { return GetGraphRecord(handle, 0); }
  static int Live() { return GetHandleKindManager(KindGraph)->count; }
  int baseline_ = 0;
};

TEST_F(GraphLoadTest, PngFileWithAndWithoutItsAlphaFile) {
  const std::vector<std::vector<uint32_t>> rows = {{0x102030, 0xFF0000, 0x00FF00}, {0x0000FF, 0x808080, 0xFFFFFF}};
  const std::string plain = Write("plain.png", RgbPng(rows));
  const int g = LoadGraphFromFile(plain.c_str(), 0);
  ASSERT_NE(g, -1);
  int w = 0, h = 0;
  EXPECT_EQ(QueryGraphSize(g, &w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(G(g)->orig->req.alpha, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(G(g)->view, x, y) & 0xFFFFFF, rows[y][x]) << x << "," << y;
  ASSERT_NE(G(g)->restoreInfo, nullptr);
  EXPECT_STREQ(G(g)->restoreInfo->fileName, plain.c_str());
  EXPECT_EQ(G(g)->restoreInfo->refs, 1);

  // "_a" before the extension: its grey (red) channel is the graph's alpha.
  const std::string sheet = Write("sheet.png", RgbPng(rows));
  Write("sheet_a.png", GreyPng({{0, 128, 255}, {1, 2, 3}}));
  const int a = LoadGraphFromFile(sheet.c_str(), 0);
  ASSERT_NE(a, -1);
  EXPECT_EQ(G(a)->orig->req.alpha, 1);
  EXPECT_EQ(G(a)->view.body->alphaFlag, 1);
  const uint32_t alphas[2][3] = {{0, 128, 255}, {1, 2, 3}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(Pixel(G(a)->view, x, y) >> 24, alphas[y][x]) << x << "," << y;
      EXPECT_EQ(Pixel(G(a)->view, x, y) & 0xFFFFFF, rows[y][x]) << x << "," << y;
    }
  EXPECT_EQ(DestroyGraph(g, 0), 0);
  EXPECT_EQ(DestroyGraph(a, 0), 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// Transparent pixels take alpha 0 and the colour of their last opaque visitor:
// the pixel below when opaque, else right, left, above.
TEST_F(GraphLoadTest, AlphaFromTheTransparentColour) {
  constexpr uint32_t K = 0x000000, R = 0xFF0000, U = 0x00FF00, L = 0x0000FF, Rt = 0x808080, D = 0x404040;
  struct Case {
    const char* what;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<std::vector<uint32_t>> want;  // 0xAARRGGBB
  };
  const Case cases[] = {
      {"black, red, black", {{K, R, K}}, {{0x00FF0000, 0xFFFF0000, 0x00FF0000}}},
      {"centre from below", {{R, U, R}, {L, K, Rt}, {R, D, R}}, {{0xFF000000 | R, 0xFF000000 | U, 0xFF000000 | R},
                                                                   {0xFF000000 | L, D, 0xFF000000 | Rt},
                                                                   {0xFF000000 | R, 0xFF000000 | D, 0xFF000000 | R}}},
      {"centre from the right", {{R, U, R}, {L, K, Rt}, {K, K, K}}, {{0xFF000000 | R, 0xFF000000 | U, 0xFF000000 | R},
                                                                     {0xFF000000 | L, Rt, 0xFF000000 | Rt},
                                                                     {L, 0, Rt}}},
  };
  GraphLoad.alphaFromTransColor = 1;
  SetTransparentColor(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("keyed.png", RgbPng(c.rows));
    const int g = LoadGraphFromFile(path.c_str(), 0);
    ASSERT_NE(g, -1);
    EXPECT_EQ(G(g)->orig->req.alpha, 1);
    for (size_t y = 0; y < c.want.size(); ++y)
      for (size_t x = 0; x < c.want[y].size(); ++x)
        EXPECT_EQ(Pixel(G(g)->view, static_cast<int>(x), static_cast<int>(y)), c.want[y][x]) << x << "," << y;
    DestroyGraph(g, 0);
  }
}

TEST_F(GraphLoadTest, MissingAndUnreadableFilesLeaveNoHandle) {
  char full[FILE_PATH_MAX];
  ASSERT_EQ(MakeFullPath("no/such.png", full, nullptr), 0);
  EXPECT_EQ(LoadGraphFromFile("no/such.png", 0), -1);
  EXPECT_NE(LogText().find(std::string("画像ファイル ") + full + " がありません\r\n"), std::string::npos) << LogText();
  EXPECT_EQ(Live(), 0);

  // A file that opens but no loader takes would be a movie; without movies it fails so.
  const std::string text = Write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(LoadGraphFromFile(text.c_str(), 0), -1);
  EXPECT_NE(LogText().find("右記のグラフィックファイルのロードに失敗しました：" + text + " \r\n"), std::string::npos)
      << LogText();
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// Cut graphs share their sheet's restore information, so one load of the file
// serves them all, and it outlives the sheet's handle.
TEST_F(GraphLoadTest, CutGraphsShareAndKeepTheSheetsRestoreInformation) {
  const std::string path = Write("sheet.png", RgbPng({{1, 2, 3, 4}, {5, 6, 7, 8}}));
  const int sheet = LoadGraphFromFile(path.c_str(), 0);
  ASSERT_NE(sheet, -1);
  const int a = CutGraph(0, 0, 2, 2, sheet), b = CutGraph(2, 1, 5, 5, sheet);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  GraphRestoreInfo* info = G(sheet)->restoreInfo;
  EXPECT_EQ(G(a)->restoreInfo, info);
  EXPECT_EQ(G(b)->restoreInfo, info);
  EXPECT_EQ(info->refs, 3);
  EXPECT_EQ(G(b)->srcX, 2);
  EXPECT_EQ(G(b)->srcY, 1);

  EXPECT_EQ(DestroyGraph(sheet, 0), 0);
  EXPECT_EQ(info->refs, 2);
  EXPECT_STREQ(G(a)->restoreInfo->fileName, path.c_str());
  EXPECT_EQ(Pixel(G(b)->view, 1, 0) & 0xFFFFFF, 8u);
  DestroyGraph(a, 0);
  EXPECT_STREQ(G(b)->restoreInfo->fileName, path.c_str());
  DestroyGraph(b, 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// A new block that cannot be made leaves the graph its old information, which
// is then freed once, with the graph.
TEST_F(GraphLoadTest, FailedRestoreInformationKeepsTheOldOne) {
  const std::string path = Write("one.png", RgbPng({{0x123456}}));
  const int g = LoadGraphFromFile(path.c_str(), 0);
  ASSERT_NE(g, -1);
  GraphRestoreInfo* old = G(g)->restoreInfo;
  const uint8_t data[4] = {1, 2, 3, 4};
  const size_t tooBig = size_t{5} << 30;  // more than a tracked block holds; never read
  EXPECT_EQ(SaveGraphRestoreInfo(nullptr, g, nullptr, data, tooBig, nullptr, 0, nullptr, nullptr, 0, -1, 0), -1);
  EXPECT_NE(LogText().find("転送する画像データを保存するメモリ領域の確保に失敗しました"), std::string::npos);
  EXPECT_EQ(G(g)->restoreInfo, old);
  EXPECT_EQ(old->refs, 1);

  // Memory data is copied into the block, with the alpha data behind it.
  EXPECT_EQ(SaveGraphRestoreInfo(nullptr, g, nullptr, data, 3, data + 3, 1, nullptr, nullptr, 1, -1, 0), 0);
  const GraphRestoreInfo* info = G(g)->restoreInfo;
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->memData, static_cast<const void*>(data));
  EXPECT_EQ(Bytes(static_cast<const uint8_t*>(info->memData), static_cast<const uint8_t*>(info->memData) + 3),
            (Bytes{1, 2, 3}));
  EXPECT_EQ(*static_cast<const uint8_t*>(info->memAlpha), 4);
  EXPECT_EQ(info->mirror, 1);
  const uint32_t none = 1;
  EXPECT_EQ(SaveGraphRestoreInfo(&none, g, path.c_str(), nullptr, 0, nullptr, 0, nullptr, nullptr, 0, -1, 0), 0);
  EXPECT_EQ(G(g)->restoreInfo, nullptr);
  DestroyGraph(g, 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

TEST_F(GraphLoadTest, ReuseNeedsTheSameSize) {
  const Bytes two = RgbPng({{0x111111, 0x222222}});
  ImageLoadSettings s;
  MakeLoadSettings(&s);
  const int g = CreateGraphFromMemImage(&s, 0, -1, two.data(), two.size(), nullptr, 0, 0, 0, 0);
  ASSERT_NE(g, -1);
  EXPECT_EQ(G(g)->restoreInfo->memSize, two.size());
  const Bytes three = RgbPng({{0x333333, 0x444444, 0x555555}});
  EXPECT_EQ(CreateGraphFromMemImage(&s, 1, g, three.data(), three.size(), nullptr, 0, 0, 0, 0), -1);
  EXPECT_EQ(Pixel(G(g)->view, 1, 0) & 0xFFFFFF, 0x222222u);
  const Bytes other = RgbPng({{0x666666, 0x777777}});
  EXPECT_EQ(CreateGraphFromMemImage(&s, 1, g, other.data(), other.size(), nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(Pixel(G(g)->view, 1, 0) & 0xFFFFFF, 0x777777u);
  EXPECT_EQ(Live(), 1);
}

TEST_F(GraphLoadTest, TransparentColourSetting) {
  SetTransparentColor(0x1FF, 0x102, -1);
  EXPECT_EQ(GraphLoad.transColor, 0xFF02FFu);
  GraphScreen.colorDepth = 8;
  SetTransparentColor(1, 2, 3);
  EXPECT_EQ(GraphLoad.transColor, 0xFF02FFu);
  GraphCreateSettings c;
  SnapshotGraphCreateSettings(&c);
  EXPECT_EQ(c.transColor, 0xFF02FFu);
  EXPECT_EQ(c.alphaTest, 1u);
  EXPECT_EQ(c.directWrite, 1u);
  EXPECT_EQ(c.ownDepth, 1u);
  SetGraphCreationFlag(0);
  SnapshotGraphCreateSettings(&c);
  EXPECT_EQ(c.creationFlagInverse, 1u);

  // The draw-settings reset keeps the staging flag, the creation flag and the
  // no-restore flag, and clears the rest (the transparent colour included).
  GraphLoad.stagingWrite = 1;
  GraphLoad.noRestoreInfo = 1;
  GraphLoad.alphaTest = 0;
  GraphLoad.mipLevels = -1;
  GraphLoad.alphaFromTransColor = 1;
  SetGraphCreationFlag(1);
  ResetGraphLoadOptions();
  SnapshotGraphCreateSettings(&c);
  EXPECT_EQ(c.directWrite, 0u);
  EXPECT_EQ(c.creationFlagInverse, 0u);
  EXPECT_EQ(c.alphaTest, 1u);
  EXPECT_EQ(c.mipLevels, 0);
  EXPECT_EQ(c.transColor, 0u);
  ImageLoadSettings s;
  MakeLoadSettings(&s);
  EXPECT_EQ(s.noRestoreInfo, 1u);
  EXPECT_EQ(s.alphaFromTransColor, 0u);
}

// A paletted image keeps its palette; its transparent value is the first index
// of the transparent colour.
TEST_F(GraphLoadTest, PalettedImageFindsItsTransparentIndex) {
  PngFile f;
  f.width = 3;
  f.colorType = 3;
  f.palette = {0xFF0000, 0x00FF00, 0x000000, 0x000000};
  f.rows = {{2, 0, 1}};
  const std::string path = Write("pal.png", WritePng(f));
  const int g = LoadGraphFromFile(path.c_str(), 0);
  ASSERT_NE(g, -1);
  const MemImgBody* body = G(g)->view.body;
  ASSERT_EQ(body->paletteFlag, 1);
  EXPECT_EQ(body->transValue, 2u);
  EXPECT_EQ(body->paletteCount, 3);
  EXPECT_EQ(G(g)->view.pixels[0], 2);
}

// A block-compressed image given to a software graph is decoded into an image of
// its own: the caller's image keeps its blocks.
TEST_F(GraphLoadTest, CompressedImagesAreDecodedAside) {
  BaseImage dxt{};
  dxt.format.kind = COLOR_FORMAT_DXT1;
  SetColorFormatARGB8(&dxt.format);
  dxt.format.kind = COLOR_FORMAT_DXT1;
  dxt.width = 5;
  dxt.height = 4;
  const uint8_t blocks[16] = {0x00, 0xF8, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0};  // red, blue
  dxt.pixels = static_cast<uint8_t*>(TrackedAlloc(16, __FILE__, __LINE__));
  std::memcpy(dxt.pixels, blocks, 16);
  const int g = CreateGraphFromBaseImagePair(&dxt, nullptr, 0);
  ASSERT_NE(g, -1);
  EXPECT_EQ(dxt.format.kind, COLOR_FORMAT_DXT1);
  EXPECT_EQ(std::memcmp(dxt.pixels, blocks, 16), 0);
  EXPECT_EQ(Pixel(G(g)->view, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(G(g)->view, 4, 3) & 0xFFFFFF, 0x0000FFu);
  ReleaseBaseImage(&dxt);
}

// Writes of a rectangle (the glyph cache's) and of replacement images, which
// become the graph's restore information as copies.
TEST_F(GraphLoadTest, RectangleWritesAndReplacedImages) {
  BaseImage sheet{};
  ASSERT_EQ(CreateBaseImageXRGB8(4, 4, &sheet), 0);
  ClearBaseImageRect(&sheet, 0, 0, 4, 4);
  const int g = CreateGraphFromBaseImagePair(&sheet, nullptr, 0);
  ASSERT_NE(g, -1);
  BaseImage src{};
  ASSERT_EQ(CreateBaseImageXRGB8(3, 3, &src), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) SetBaseImagePixel(&src, x, y, 10 * x + 1, 10 * y + 1, 7, 255);
  const int rect[4] = {1, 1, 3, 3};
  EXPECT_EQ(TransferImageRectToGraph(&src, nullptr, rect, 2, 0, g), 0);
  EXPECT_EQ(Pixel(G(g)->view, 2, 0) & 0xFFFFFF, 0x0B0B07u);
  EXPECT_EQ(Pixel(G(g)->view, 3, 1) & 0xFFFFFF, 0x151507u);
  EXPECT_EQ(Pixel(G(g)->view, 1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(G(g)->srcX, -1);
  EXPECT_EQ(G(g)->srcY, 1);
  // A rectangle reaching past the graph is cut to it.
  const int wide[4] = {0, 0, 3, 3};
  EXPECT_EQ(TransferImageRectToGraph(&src, nullptr, wide, 3, 3, g), 0);
  EXPECT_EQ(Pixel(G(g)->view, 3, 3) & 0xFFFFFF, 0x010107u);

  BaseImage whole{};
  ASSERT_EQ(CreateBaseImageXRGB8(4, 4, &whole), 0);
  SetBaseImagePixel(&whole, 3, 3, 1, 2, 3, 255);
  EXPECT_EQ(ReplaceGraphImage(&whole, nullptr, 0, 0, g), 0);
  EXPECT_EQ(Pixel(G(g)->view, 3, 3) & 0xFFFFFF, 0x010203u);
  const GraphRestoreInfo* info = G(g)->restoreInfo;
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->colour, nullptr);
  EXPECT_EQ(info->alpha, nullptr);
  EXPECT_NE(info->colour->pixels, whole.pixels);
  EXPECT_EQ(GetBaseImagePixelARGB(info->colour, 3, 3) & 0xFFFFFF, 0x010203u);
  ReleaseBaseImage(&sheet);
  ReleaseBaseImage(&src);
  ReleaseBaseImage(&whole);
  DestroyGraph(g, 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// Bitmaps become images of their own; the graph keeps copies to restore from.
TEST_F(GraphLoadTest, BitmapRequests) {
  DibInfoBlock block{};
  BITMAPINFOHEADER& h = block.info.bmiHeader;
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = -1;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  const uint8_t bits[8] = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0};  // B, G, R per pixel
  GraphLoadRequest r{};
  MakeLoadSettings(&r.settings);
  r.handle = -1;
  r.colourBmi = &block.info;
  r.colourBits = bits;
  const int g = StartGraphLoadRequest(&r, 0, 0);
  ASSERT_NE(g, -1);
  EXPECT_EQ(Pixel(G(g)->view, 0, 0) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(Pixel(G(g)->view, 1, 0) & 0xFFFFFF, 0x405060u);
  ASSERT_NE(G(g)->restoreInfo, nullptr);
  ASSERT_NE(G(g)->restoreInfo->colour, nullptr);
  EXPECT_EQ(GetBaseImagePixelARGB(G(g)->restoreInfo->colour, 1, 0) & 0xFFFFFF, 0x405060u);
  h.biBitCount = 7;  // no such bitmap: nothing is left behind
  EXPECT_EQ(StartGraphLoadRequest(&r, 0, 0), -1);
  EXPECT_EQ(Live(), 1);
  DestroyGraph(g, 0);
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// Files of other encoders, loaded into graphs of both screen depths, show the
// picture (13 x 7, colour (x + 2y) mod 12; the 16-bit PNG has alpha
// (19x + 37y) mod 256) in the memory image's own pixel format.
TEST_F(GraphLoadTest, FixtureFilesIntoMemoryImagesOfBothDepths) {
  static const uint8_t kColours[12][3] = {{230, 20, 40},  {20, 200, 60},   {30, 40, 220},   {250, 250, 10},
                                          {10, 230, 230}, {200, 30, 210},  {128, 64, 0},    {0, 96, 160},
                                          {250, 150, 150}, {90, 90, 90},   {255, 255, 255}, {0, 0, 0}};
  struct Case {
    const char* file;
    int tolerance;  // JPEG is lossy
    bool alpha;
  };
  const Case cases[] = {{"im-rgb.png", 0, false},  {"im-interlaced.png", 0, false}, {"im-palette.png", 0, false},
                        {"im-rgba16.png", 0, true}, {"im-rle8.bmp", 0, false},      {"im-24.bmp", 0, false},
                        {"im-rle.tga", 0, false},  {"im-raw.tga", 0, false},       {"im-argb.dds", 0, false},
                        {"im.jpg", 24, false}};
  for (int depth : {32, 16}) {
    GraphScreen.colorDepth = depth;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.file << " at " << depth << " bits");
      const std::string path = std::string(ZARVO_FIXTURES) + "/images/" + c.file;
      const int g = LoadGraphFromFile(path.c_str(), 0);
      ASSERT_NE(g, -1);
      const MEMIMG& v = G(g)->view;
      ASSERT_EQ(v.width, 13);
      ASSERT_EQ(v.height, 7);
      EXPECT_EQ(v.body->alphaFlag, c.alpha ? 1 : 0);
      int bad = 0;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
          const uint8_t* want = kColours[(x + 2 * y) % 12];
          const uint8_t* p = v.pixels + static_cast<ptrdiff_t>(y) * v.body->pitch +
                             static_cast<ptrdiff_t>(x) * v.body->colorFormat->bytesPerPixel;
          uint32_t value = v.body->colorFormat->bytesPerPixel == 1 ? p[0]
                           : v.body->colorFormat->bytesPerPixel == 2
                               ? static_cast<uint32_t>(p[0] | p[1] << 8)
                               : static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
          if (v.body->paletteFlag) {
            const uint32_t index = value;
            value = 0;
            std::memcpy(&value, v.body->palette + index * (depth == 16 ? 2 : 4), depth == 16 ? 2 : 4);
          }
          int r, gr, b, a;
          if (depth == 32) {
            r = value >> 16 & 0xFF, gr = value >> 8 & 0xFF, b = value & 0xFF, a = value >> 24;
          } else {  // 5:6:5, compared at the precision kept
            r = (value >> 11 & 31) << 3, gr = (value >> 5 & 63) << 2, b = (value & 31) << 3, a = value >> 16 & 0xFF;
          }
          const int mr = depth == 32 ? 0xFF : 0xF8, mg = depth == 32 ? 0xFF : 0xFC, mb = mr;
          auto near = [&](int got, int expected) { return std::abs(got - expected) <= c.tolerance; };
          if (!near(r, want[0] & mr) || !near(gr, want[1] & mg) || !near(b, want[2] & mb)) ++bad;
          if (c.alpha && a != (x * 19 + y * 37) % 256) ++bad;
        }
      EXPECT_EQ(bad, 0);
      DestroyGraph(g, 0);
    }
  }
  EXPECT_EQ(TrackedBlockCount(), baseline_);
}

// ---- the device half ----

struct Transfer {
  void* texture;
  const OriginalImagePiece* piece;
  RECT src;
  int dstX, dstY;
  int kind, useTrans;
  uint32_t transColor;
};

class TransferDevice : public RecordingDisplayDevice {
 public:
  std::vector<Transfer> transfers;
  int TransferImageToD3D9Texture(const TextureTransferArgs* a) override {
    transfers.push_back(Transfer{a->texture, a->piece, a->srcRect, a->dstX, a->dstY, a->image->format.kind,
                                 a->useTransColor, a->transColor});
    return RecordingDisplayDevice::TransferImageToD3D9Texture(a);
  }
};

class GraphLoadDeviceTest : public GraphLoadTest {
 protected:
  void UseDevice(int maxTexture) {
    device_.caps.maxTextureWidth = device_.caps.maxTextureHeight = maxTexture;
    device_.Install();
    ASSERT_EQ(SetupDisplayDevice(), 0);
  }
  TransferDevice device_;
};

// Each overlapped piece gets its own part of the source, at its texture position.
TEST_F(GraphLoadDeviceTest, PiecesReceiveTheirPartsOfTheImage) {
  UseDevice(1024);
  BaseImage img{};
  ASSERT_EQ(CreateBaseImageXRGB8(1500, 20, &img), 0);
  SetTransparentColor(1, 2, 3);
  const int g = CreateGraphFromBaseImagePair(&img, nullptr, 0);
  ASSERT_NE(g, -1);
  ASSERT_EQ(G(g)->orig->pieceCount, 2);
  ASSERT_EQ(device_.transfers.size(), 2u);
  const Transfer& t0 = device_.transfers[0];
  const Transfer& t1 = device_.transfers[1];
  EXPECT_EQ(t0.piece, &G(g)->orig->pieces[0]);
  EXPECT_EQ(t0.texture, G(g)->orig->pieces[0].texture);
  EXPECT_EQ((std::vector<long>{t0.src.left, t0.src.top, t0.src.right, t0.src.bottom, t0.dstX, t0.dstY}),
            (std::vector<long>{0, 0, 1024, 20, 0, 0}));
  EXPECT_EQ((std::vector<long>{t1.src.left, t1.src.top, t1.src.right, t1.src.bottom, t1.dstX, t1.dstY}),
            (std::vector<long>{1024, 0, 1500, 20, 0, 0}));
  EXPECT_EQ(t0.useTrans, 1);
  EXPECT_EQ(t0.transColor, 0x010203u);

  // A cut across the seam, written from (1000, 5) of the image.
  const int cut = CutGraph(1000, 0, 100, 10, g);
  device_.transfers.clear();
  EXPECT_EQ(TransferImageToGraph(&img, nullptr, 1000, 5, cut, 0, 0), 0);
  ASSERT_EQ(device_.transfers.size(), 2u);
  const Transfer& c0 = device_.transfers[0];
  const Transfer& c1 = device_.transfers[1];
  EXPECT_EQ((std::vector<long>{c0.src.left, c0.src.top, c0.src.right, c0.src.bottom, c0.dstX, c0.dstY}),
            (std::vector<long>{1000, 5, 1024, 15, 1000, 0}));
  EXPECT_EQ((std::vector<long>{c1.src.left, c1.src.top, c1.src.right, c1.src.bottom, c1.dstX, c1.dstY}),
            (std::vector<long>{1024, 5, 1100, 15, 0, 0}));
  EXPECT_EQ(G(cut)->srcX, 1000);
  EXPECT_EQ(G(cut)->srcY, 5);

  // An empty rectangle writes nothing; without a device the transfer fails.
  device_.transfers.clear();
  const int empty[4] = {3, 3, 3, 9};
  EXPECT_EQ(TransferImageToGraphCore(g, empty, 0, 0, &img, nullptr, 1, 0, 0), 0);
  EXPECT_TRUE(device_.transfers.empty());
  TermDisplayDevice();
  EXPECT_EQ(TransferImageToGraph(&img, nullptr, 0, 0, g, 1, 0), -1);
  ReleaseBaseImage(&img);
}

// Without direct writes each piece goes through a pooled memory texture, taken
// and given back around its write.
TEST_F(GraphLoadDeviceTest, StagedWritesUseAPooledTexturePerPiece) {
  UseDevice(1024);
  GraphLoad.stagingWrite = 1;
  BaseImage img{};
  ASSERT_EQ(CreateBaseImageXRGB8(1500, 4, &img), 0);
  device_.Clear();
  const int g = CreateGraphFromBaseImagePair(&img, nullptr, 0);
  ASSERT_NE(g, -1);
  EXPECT_EQ(G(g)->orig->req.directWrite, 0);
  std::vector<std::string> order;
  for (const DisplayCall& c : device_.calls)
    if (c.name == "AcquirePieceMemTexture" || c.name == "TransferImageToD3D9Texture" ||
        c.name == "UpdateTextureOnMainThread" || c.name == "ReleaseD3D9MemTexture")
      order.push_back(c.name);
  const std::vector<std::string> one = {"AcquirePieceMemTexture", "TransferImageToD3D9Texture",
                                        "UpdateTextureOnMainThread", "ReleaseD3D9MemTexture"};
  std::vector<std::string> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(order, two);
  EXPECT_EQ(device_.transfers[0].texture, nullptr);
  ReleaseBaseImage(&img);
}

// The device takes DXT blocks as they are when the texture has their format.
TEST_F(GraphLoadDeviceTest, CompressedTexturesTakeTheBlocks) {
  UseDevice(1024);
  BaseImage dxt{};
  SetColorFormatARGB8(&dxt.format);
  dxt.format.kind = COLOR_FORMAT_DXT5;
  dxt.width = 8;
  dxt.height = 8;
  dxt.pixels = static_cast<uint8_t*>(TrackedCalloc(64, __FILE__, __LINE__));
  const int g = CreateGraphFromBaseImagePair(&dxt, nullptr, 0);
  ASSERT_NE(g, -1);
  EXPECT_EQ(G(g)->orig->formatIndex, 10);
  ASSERT_EQ(device_.transfers.size(), 1u);
  EXPECT_EQ(device_.transfers[0].kind, COLOR_FORMAT_DXT5);
  ReleaseBaseImage(&dxt);
}

}  // namespace
