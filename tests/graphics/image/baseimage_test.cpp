#include "graphics/image/baseimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/image/pixelref_support.h"

namespace {

using pixelref::Format;

// A base image that releases itself.
struct Image {
  BaseImage img;
  Image() { std::memset(&img, 0, sizeof(img)); }
  Image(int w, int h, const ColorFormat& f) : Image() { EXPECT_EQ(CreateBaseImage(w, h, &f, &img), 0); }
  ~Image() { ReleaseBaseImage(&img); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  BaseImage* operator->() { return &img; }
  BaseImage* get() { return &img; }
  uint8_t* At(int x, int y) { return img.pixels + y * img.pitch + x * img.format.bytesPerPixel; }
  uint32_t Get(int x, int y) {
    uint32_t v = 0;
    for (int i = 0; i < img.format.bytesPerPixel; i++) v |= static_cast<uint32_t>(At(x, y)[i]) << (8 * i);
    return v;
  }
  void Set(int x, int y, uint32_t v) {
    for (int i = 0; i < img.format.bytesPerPixel; i++) At(x, y)[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Every pixel a distinct value: (y + 1) * 16 + x + 1 spread over the pixel's bytes.
  void FillDistinct() {
    for (int y = 0; y < img.height; y++)
      for (int x = 0; x < img.width; x++) Set(x, y, Distinct(x, y));
  }
  uint32_t Distinct(int x, int y) const {
    const uint32_t id = (y + 1) * 16 + x + 1;
    return (id * 0x01010101u) &
           (img.format.bytesPerPixel >= 4 ? 0xFFFFFFFFu : (1u << (8 * img.format.bytesPerPixel)) - 1);
  }
  // Pads each row with the sentinel after the pixels.
  void FillPadding(uint8_t v) {
    const int used = img.width * img.format.bytesPerPixel;
    for (int y = 0; y < img.height; y++) std::memset(img.pixels + y * img.pitch + used, v, img.pitch - used);
  }
  bool PaddingIs(uint8_t v) {
    const int used = img.width * img.format.bytesPerPixel;
    for (int y = 0; y < img.height; y++)
      for (int i = used; i < img.pitch; i++)
        if (img.pixels[y * img.pitch + i] != v) return false;
    return true;
  }
};

ColorFormat FormatOfBytes(int bpp) {
  switch (bpp) {
    case 1:
      return Format("P8");
    case 2:
      return Format("R5G6B5");
    case 3:
      return Format("R8G8B8");
    default:
      return Format("A8R8G8B8");
  }
}

TEST(BaseImageTest, ModuleInitAndEndPairUp) {
  EXPECT_EQ(EndBaseImageModule(), -1);
  EXPECT_EQ(InitBaseImageModule(), 0);
  EXPECT_EQ(InitBaseImageModule(), -1);
  EXPECT_EQ(EndBaseImageModule(), 0);
  EXPECT_EQ(EndBaseImageModule(), -1);
}

TEST(BaseImageTest, CreateUsesTheFourByteRowRule) {
  struct Case {
    int bpp, w, pitch;
  } cases[] = {{3, 5, 16}, {1, 1, 4}, {1, 4, 4}, {2, 3, 8}, {4, 3, 12}, {3, 1, 4}, {1, 0, 0}};
  for (const Case& c : cases) {
    Image im(c.w, 2, FormatOfBytes(c.bpp));
    EXPECT_EQ(im->pitch, c.pitch) << c.bpp << " bytes x " << c.w;
    EXPECT_EQ(im->width, c.w);
    EXPECT_EQ(im->height, 2);
    EXPECT_EQ(im->mipCount, 0);
    EXPECT_EQ(im->format.bytesPerPixel, c.bpp);
    if (c.pitch > 0) {
      EXPECT_NE(im->pixels, nullptr);
    }
  }
}

TEST(BaseImageTest, CreateRefusesSizesThatDoNotFit) {
  const ColorFormat argb = Format("A8R8G8B8");
  struct Case {
    int w, h;
  } cases[] = {{-1, 4}, {4, -1}, {0x7FFFFFFF, 1}, {65536, 65536}, {0x40000000, 2}};
  for (const Case& c : cases) {
    BaseImage img;
    std::memset(&img, 0x5A, sizeof(img));
    EXPECT_EQ(CreateBaseImage(c.w, c.h, &argb, &img), -1) << c.w << " x " << c.h;
    EXPECT_EQ(img.pixels, nullptr);
  }
}

TEST(BaseImageTest, PresetCreatorsAndRelease) {
  Image x;
  EXPECT_EQ(CreateBaseImageXRGB8(3, 2, x.get()), 0);
  EXPECT_EQ(x->format.fixedBits, 0xFF000000u);
  EXPECT_EQ(x->pitch, 12);
  Image a;
  EXPECT_EQ(CreateBaseImageARGB8(3, 2, a.get()), 0);
  EXPECT_EQ(a->format.alphaMask, 0xFF000000u);
  EXPECT_EQ(ReleaseBaseImage(a.get()), 0);
  const std::vector<uint8_t> zero(sizeof(BaseImage), 0);
  EXPECT_EQ(std::memcmp(a.get(), zero.data(), zero.size()), 0);
  EXPECT_EQ(ReleaseBaseImage(a.get()), 0);  // releasing an empty image is harmless
}

TEST(BaseImageTest, DataSizeOfLevels) {
  struct Case {
    const char* what;
    int kind, w, h, pitch, mips;
    int64_t size;
  } cases[] = {
      // Every level holds whole blocks: 2 x 2 and 1 x 1 take one 16-byte block each.
      {"DXT5 256 x 256, 9 levels", 5, 256, 256, 0, 9, 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 16 + 16},
      {"X8R8G8B8 4 x 4, 3 levels", 0, 4, 4, 16, 3, 64 + 16 + 4},
      {"plain, 5 levels run to 0", 0, 4, 4, 16, 5, 64 + 16 + 4 + 1 + 0},
      {"DXT1 8 x 8", 1, 8, 8, 0, 0, 32},
      {"DXT3 6 x 5 counts the edge blocks", 3, 6, 5, 0, 1, 4 * 16},
      {"DXT1 2 x 2 is one block per level", 1, 2, 2, 0, 3, 8 + 8 + 8},
      {"DXT1 91 x 69, 3 levels", 1, 91, 69, 0, 3, (23 * 18 + 12 * 9 + 6 * 5) * 8},
      {"plain 5 x 3 pitch 16", 0, 5, 3, 16, 0, 48},
      {"DXT1 with a huge level count", 1, 16, 16, 0, 0x40000000, 128 + 32 + 8 * int64_t{0x40000000 - 2}},
      {"kind 6", 6, 4, 4, 0, 0, -1},
  };
  for (const auto& c : cases) {
    BaseImage img;
    std::memset(&img, 0, sizeof(img));
    img.format.kind = static_cast<uint8_t>(c.kind);
    img.width = c.w;
    img.height = c.h;
    img.pitch = c.pitch;
    img.mipCount = c.mips;
    EXPECT_EQ(GetBaseImageDataSize(&img), c.size) << c.what;
  }
}

TEST(BaseImageTest, ClearRectClearsOnlyTheRectInsideTheImage) {
  Image im(5, 3, Format("R8G8B8"));
  im.FillDistinct();
  im.FillPadding(0xEE);
  EXPECT_EQ(ClearBaseImageRect(im.get(), 1, 1, 3, 5), 0);  // runs past the bottom: clipped
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(im.Get(x, y), (y >= 1 && x >= 1 && x < 4) ? 0u : im.Distinct(x, y));
  EXPECT_EQ(ClearBaseImageRect(im.get(), -2, -2, 3, 3), 0);  // only (0, 0) is inside
  EXPECT_EQ(im.Get(0, 0), 0u);
  EXPECT_EQ(im.Get(1, 0), im.Distinct(1, 0));
  EXPECT_EQ(ClearBaseImageRect(im.get(), 4, 0, 9, 1), 0);
  EXPECT_EQ(im.Get(4, 0), 0u);
  EXPECT_EQ(ClearBaseImageRect(im.get(), 0, 0, 5, 0), 0);
  EXPECT_TRUE(im.PaddingIs(0xEE));
}

TEST(BaseImageTest, PixelArgbPutsEachChannelAtTheTopOfItsByte) {
  struct Case {
    const char* format;
    uint32_t pixel, argb;
  } cases[] = {
      {"R5G6B5", 0xFFFF, 0x00F8FCF8u},
      {"A8R8G8B8", 0x80123456u, 0x80123456u},
      {"X8R8G8B8", 0xFF123456u, 0x00123456u},
      {"A1R5G5B5", 0x8000, 0x80000000u},
      {"A4R4G4B4", 0x8F84, 0x80F08040u},
      {"A2R10G10B10", 0xFFFFFFFFu, 0xC0FFFFFFu},  // wider channels keep their top 8 bits
      {"A2R10G10B10", 0x00100401u, 0x00000000u},
  };
  for (const auto& c : cases) {
    Image im(2, 2, Format(c.format));
    im.Set(1, 1, c.pixel);
    EXPECT_EQ(GetBaseImagePixelARGB(im.get(), 1, 1), c.argb) << c.format;
  }
  Image pal(2, 1, Format("P8"));
  pal->format.palette[9][0] = 0x11;
  pal->format.palette[9][1] = 0x22;
  pal->format.palette[9][2] = 0x33;
  pal->format.palette[9][3] = 0x44;
  pal.Set(1, 0, 9);
  EXPECT_EQ(GetBaseImagePixelARGB(pal.get(), 1, 0), 0x00332211u);
  EXPECT_EQ(GetBaseImagePixelARGB(pal.get(), 2, 0), 0u);  // outside
  EXPECT_EQ(GetBaseImagePixelARGB(pal.get(), -1, 0), 0u);
  Image empty;
  EXPECT_EQ(GetBaseImagePixelARGB(empty.get(), 0, 0), 0u);
}

TEST(BaseImageTest, SetAndGetPixel) {
  Image rgb(3, 2, Format("R8G8B8"));
  rgb.FillDistinct();
  EXPECT_EQ(SetBaseImagePixel(rgb.get(), 1, 0, 0x12, 0x34, 0x56, 0x78), 0);
  EXPECT_EQ(rgb.Get(1, 0), 0x123456u);
  EXPECT_EQ(rgb.Get(0, 0), rgb.Distinct(0, 0));  // 3 bytes written, no more
  EXPECT_EQ(rgb.Get(2, 0), rgb.Distinct(2, 0));
  int r = 0, g = 0, b = 0, a = 77;
  EXPECT_EQ(GetBaseImagePixel(rgb.get(), 1, 0, &r, &g, &b, &a), 0);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0x12, 0x34, 0x56, 77}));  // alpha untouched

  const int outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {0x7FFFFFFF, 0}};
  for (const auto& p : outside) {
    EXPECT_EQ(SetBaseImagePixel(rgb.get(), p[0], p[1], 1, 2, 3, 4), -1);
    EXPECT_EQ(GetBaseImagePixel(rgb.get(), p[0], p[1], &r, &g, &b, &a), -1);
  }

  Image hi(2, 2, Format("R5G6B5"));
  EXPECT_EQ(SetBaseImagePixel(hi.get(), 0, 1, 255, 128, 8, 0), 0);
  EXPECT_EQ(hi.Get(0, 1), 0xFC01u);
  a = 77;
  EXPECT_EQ(GetBaseImagePixel(hi.get(), 0, 1, &r, &g, &b, &a), 0);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 129, 8, 0}));

  Image pal(2, 2, Format("P8"));
  for (int i = 0; i < 256; i++) pal->format.palette[i][2] = static_cast<uint8_t>(255 - i);
  pal->format.palette[40][3] = 0x99;
  EXPECT_EQ(SetBaseImagePixel(pal.get(), 1, 1, 215, 0, 0, 0), 0);
  EXPECT_EQ(pal.Get(1, 1), 40u);
  EXPECT_EQ(GetBaseImagePixel(pal.get(), 1, 1, &r, &g, &b, &a), 0);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{215, 0, 0, 0x99}));
  EXPECT_EQ(GetBaseImagePixel(pal.get(), 1, 1, nullptr, nullptr, nullptr, nullptr), 0);
}

// Mirror and turn on images with all pixels distinct, for every pixel size, with
// padded rows whose padding must stay.
class WholeImageTest : public ::testing::TestWithParam<int> {};

TEST_P(WholeImageTest, MirrorSwapsColumnsInEveryRow) {
  for (int w : {5, 4, 1}) {
    Image im(w, 3, FormatOfBytes(GetParam()));
    im.FillDistinct();
    im.FillPadding(0xEE);
    EXPECT_EQ(MirrorBaseImage(im.get()), 0);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < w; x++) EXPECT_EQ(im.Get(x, y), im.Distinct(w - 1 - x, y)) << x << "," << y;
    EXPECT_TRUE(im.PaddingIs(0xEE));
  }
}

TEST_P(WholeImageTest, RotateTurnsBy180Degrees) {
  for (int h : {3, 2, 1}) {
    Image im(5, h, FormatOfBytes(GetParam()));
    im.FillDistinct();
    im.FillPadding(0xEE);
    EXPECT_EQ(RotateBaseImage180(im.get()), 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < 5; x++) EXPECT_EQ(im.Get(x, y), im.Distinct(4 - x, h - 1 - y)) << x << "," << y;
    EXPECT_TRUE(im.PaddingIs(0xEE));
  }
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, WholeImageTest, ::testing::Values(1, 2, 3, 4));

TEST(BaseImageTest, RotateThreeByThree) {
  Image im(3, 3, Format("A8R8G8B8"));
  for (int i = 0; i < 9; i++) im.Set(i % 3, i / 3, i + 1);
  EXPECT_EQ(RotateBaseImage180(im.get()), 0);
  for (int i = 0; i < 9; i++) EXPECT_EQ(im.Get(i % 3, i / 3), 9u - i);
}

TEST(BaseImageTest, MirrorAndRotateRefusals) {
  Image empty;
  EXPECT_EQ(MirrorBaseImage(empty.get()), -1);
  Image wide(3, 1, Format("A8R8G8B8"));
  wide.img.format.bytesPerPixel = 8;  // a per-channel format: nothing done
  EXPECT_EQ(MirrorBaseImage(wide.get()), 0);
  EXPECT_EQ(RotateBaseImage180(wide.get()), 0);
  wide.img.format.bytesPerPixel = 4;
  wide.img.format.kind = COLOR_FORMAT_DXT1;
  EXPECT_EQ(RotateBaseImage180(wide.get()), -1);
  EXPECT_EQ(MirrorBaseImage(wide.get()), -1);  // blocks are not pixels
  wide.img.format.kind = 0;
}

TEST(BaseImageTest, HalveAveragesBlocksChannelByChannel) {
  const ColorFormat xrgb = Format("X8R8G8B8");
  {
    const uint32_t src[4] = {0xFF000000u, 0xFF000003u, 0xFF000000u, 0xFF000000u};
    uint32_t dst = 0xDEADBEEF;
    EXPECT_EQ(HalveImage(&xrgb, reinterpret_cast<uint8_t*>(&dst), 4, reinterpret_cast<const uint8_t*>(src), 8, 0, 0, 0,
                         0, 2, 2),
              0);
    EXPECT_EQ(dst, 0u);  // blue 3 >> 2 = 0, the X byte dropped
  }
  const ColorFormat argb = Format("A8R8G8B8");
  {
    // 4 x 2 source into a 2 x 1 destination, with distinct channel sums.
    const uint32_t src[8] = {0x10203040u, 0x50607080u, 0x01020304u, 0x05060708u,
                             0x11213141u, 0x51617181u, 0x090A0B0Cu, 0x0D0E0F10u};
    uint32_t dst[2] = {0, 0};
    EXPECT_EQ(HalveImage(&argb, reinterpret_cast<uint8_t*>(dst), 8, reinterpret_cast<const uint8_t*>(src), 16, 0, 0, 0,
                         0, 4, 2),
              0);
    EXPECT_EQ(dst[0], 0x30405060u);  // (0x10 + 0x50 + 0x11 + 0x51) >> 2 = 0x30, ...
    EXPECT_EQ(dst[1], 0x0708090Au);
  }
  const ColorFormat rgb565 = Format("R5G6B5");
  {
    // Width 1: vertical pairs; height 1: horizontal pairs.
    const uint16_t col[4] = {0xF800, 0x0800, 0x07E0, 0x001F};
    uint16_t out[2] = {0, 0};
    EXPECT_EQ(HalveImage(&rgb565, reinterpret_cast<uint8_t*>(out), 2, reinterpret_cast<const uint8_t*>(col), 2, 0, 0, 0,
                         0, 1, 4),
              0);
    EXPECT_EQ(out[0], (16u << 11));
    EXPECT_EQ(out[1], (31u << 5) | 15u);
    uint16_t row[1] = {0};
    EXPECT_EQ(HalveImage(&rgb565, reinterpret_cast<uint8_t*>(row), 2, reinterpret_cast<const uint8_t*>(col), 8, 0, 0, 0,
                         0, 2, 1),
              0);
    EXPECT_EQ(row[0], (16u << 11));
  }
  {
    // Positions: source block at (2, 1) of a 4 x 3 buffer, written to (1, 1) of a 2 x 2 buffer.
    uint16_t src[12] = {};
    src[1 * 4 + 2] = 0x0004;
    src[1 * 4 + 3] = 0x0004;
    src[2 * 4 + 2] = 0x0004;
    src[2 * 4 + 3] = 0x0008;
    uint16_t dst[4] = {0x1111, 0x1111, 0x1111, 0x1111};
    EXPECT_EQ(HalveImage(&rgb565, reinterpret_cast<uint8_t*>(dst), 4, reinterpret_cast<const uint8_t*>(src), 8, 1, 1, 2,
                         1, 2, 2),
              0);
    EXPECT_EQ((std::vector<uint16_t>(dst, dst + 4)), (std::vector<uint16_t>{0x1111, 0x1111, 0x1111, 0x0005}));
  }
  {
    uint32_t one = 0x12345678, out = 0;
    EXPECT_EQ(HalveImage(&xrgb, reinterpret_cast<uint8_t*>(&out), 4, reinterpret_cast<const uint8_t*>(&one), 4, 0, 0, 0,
                         0, 1, 1),
              0);
    EXPECT_EQ(out, 0x12345678u);  // 1 x 1 copied unchanged, fixed bits too
  }
  uint8_t buf[64] = {};
  EXPECT_EQ(HalveImage(&argb, buf, 16, buf, 16, 0, 0, 0, 0, 3, 2), -1);
  EXPECT_EQ(HalveImage(&argb, buf, 16, buf, 16, 0, 0, 0, 0, 2, 3), -1);
  const ColorFormat rgb = Format("R8G8B8");
  EXPECT_EQ(HalveImage(&rgb, buf, 16, buf, 16, 0, 0, 0, 0, 2, 2), -1);
  buf[0] = 0x42;
  EXPECT_EQ(HalveImage(&rgb, buf + 8, 16, buf, 16, 0, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(buf[8], 0);  // other depths: a 1 x 1 source is accepted and nothing written
}

TEST(BaseImageTest, StretchNearestRepeatsAndSkipsSourcePixels) {
  Image src(2, 1, Format("A8R8G8B8"));
  src.Set(0, 0, 0xFF112233u);
  src.Set(1, 0, 0x80445566u);
  Image dst(4, 1, Format("A8R8G8B8"));
  EXPECT_EQ(StretchBaseImage(0, 0, 2, 1, src.get(), 0, 0, 4, 1, dst.get(), 0), 0);
  EXPECT_EQ((std::vector<uint32_t>{dst.Get(0, 0), dst.Get(1, 0), dst.Get(2, 0), dst.Get(3, 0)}),
            (std::vector<uint32_t>{0xFF112233u, 0xFF112233u, 0x80445566u, 0x80445566u}));

  // 5 x 3 distinct into 3 x 2: columns 0, 1, 3 and rows 0, 1 (16.16 steps, no half-pixel offset).
  Image big(5, 3, Format("X8R8G8B8"));
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) big.Set(x, y, 0xFF000000u | (y * 16 + x) * 0x010101u);
  Image small(3, 2, Format("X8R8G8B8"));
  EXPECT_EQ(StretchBaseImage(0, 0, 5, 3, big.get(), 0, 0, 3, 2, small.get(), 0), 0);
  const int cols[3] = {0, 1, 3}, rows[2] = {0, 1};
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(small.Get(i, j), big.Get(cols[i], rows[j])) << i << "," << j;
}

TEST(BaseImageTest, StretchRefusesBadRectangles) {
  Image src(4, 4, Format("A8R8G8B8"));
  Image dst(4, 4, Format("A8R8G8B8"));
  struct Case {
    int s[4], d[4];
  } cases[] = {
      {{0, 0, 4, 4}, {1, 0, 1, 4}},  // dx2 = dx1
      {{0, 0, 4, 4}, {0, 0, 5, 4}},  // past the destination
      {{-1, 0, 4, 4}, {0, 0, 4, 4}}, {{0, 0, 4, 5}, {0, 0, 4, 4}}, {{2, 0, 1, 4}, {0, 0, 4, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StretchBaseImage(c.s[0], c.s[1], c.s[2], c.s[3], src.get(), c.d[0], c.d[1], c.d[2], c.d[3], dst.get(), 1),
              -1);
}

TEST(BaseImageTest, StretchOfEqualSizeIsACopy) {
  Image src(5, 3, Format("R5G6B5"));
  src.FillDistinct();
  Image dst(6, 4, Format("R5G6B5"));
  std::memset(dst->pixels, 0, dst->pitch * 4);
  EXPECT_EQ(StretchBaseImage(1, 1, 4, 3, src.get(), 2, 0, 5, 2, dst.get(), 1), 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) {
      const bool in = x >= 2 && x < 5 && y < 2;
      EXPECT_EQ(dst.Get(x, y), in ? src.Get(x - 1, y + 1) : 0u) << x << "," << y;
    }
}

TEST(BaseImageTest, StretchSmoothWeightsFrom65535) {
  // A full channel comes out as 254; the last column blends with itself.
  Image src(2, 1, Format("A8R8G8B8"));
  src.Set(0, 0, 0xFFFFFFFFu);
  src.Set(1, 0, 0xFF000000u);
  Image dst(4, 1, Format("A8R8G8B8"));
  EXPECT_EQ(StretchBaseImage(0, 0, 2, 1, src.get(), 0, 0, 4, 1, dst.get(), 1), 0);
  // u = 0, 0x8000, 0, 0x8000; weights (65535 x 65535) >> 16 = 65533, (65535 x 32767) >> 16 = 32766 ...
  const uint32_t expected[4] = {
      0xFEFEFEFEu,
      0xFE7F7F7Fu,  // half of 255 in the colour, alpha full on both sides
      0xFE000000u,
      0xFE000000u,
  };
  for (int i = 0; i < 4; i++) EXPECT_EQ(dst.Get(i, 0), expected[i]) << i;

  // A source without alpha gives full alpha.
  Image x(1, 1, Format("X8R8G8B8"));
  x.Set(0, 0, 0x00808080u);
  Image out(2, 2, Format("A8R8G8B8"));
  EXPECT_EQ(StretchBaseImage(0, 0, 1, 1, x.get(), 0, 0, 2, 2, out.get(), 0), 0);
  EXPECT_EQ(out.Get(1, 1), 0xFF808080u);
  EXPECT_EQ(StretchBaseImage(0, 0, 1, 1, x.get(), 0, 0, 2, 2, out.get(), 1), 0);
  EXPECT_EQ(out.Get(1, 1) >> 24, 0xFEu);
}

}  // namespace
