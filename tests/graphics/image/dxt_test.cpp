#include "graphics/image/dxt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/pixelconvert.h"

namespace {

using Indices = std::array<int, 16>;  // pixel (i, j) of a block at 4j + i

Indices Uniform(int v) {
  Indices a;
  a.fill(v);
  return a;
}

std::vector<uint8_t> ColourHalf(uint16_t c0, uint16_t c1, const Indices& idx) {
  uint32_t bits = 0;
  for (int k = 0; k < 16; k++) bits |= static_cast<uint32_t>(idx[k] & 3) << (2 * k);
  return {static_cast<uint8_t>(c0),         static_cast<uint8_t>(c0 >> 8),   static_cast<uint8_t>(c1),
          static_cast<uint8_t>(c1 >> 8),    static_cast<uint8_t>(bits),      static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

std::vector<uint8_t> ExplicitAlpha(const Indices& a) {
  std::vector<uint8_t> out(8, 0);
  for (int k = 0; k < 16; k++) out[k / 2] |= static_cast<uint8_t>((a[k] & 15) << (4 * (k & 1)));
  return out;
}

std::vector<uint8_t> InterpolatedAlpha(uint8_t a0, uint8_t a1, const Indices& idx) {
  uint64_t bits = 0;
  for (int k = 0; k < 16; k++) bits |= static_cast<uint64_t>(idx[k] & 7) << (3 * k);
  std::vector<uint8_t> out = {a0, a1};
  for (int i = 0; i < 6; i++) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return out;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A DXT image owning a tracked copy of the blocks.
struct DxtImage {
  BaseImage img;
  DxtImage(int kind, int w, int h, const std::vector<uint8_t>& blocks) {
    std::memset(&img, 0, sizeof(img));
    img.format.kind = static_cast<uint8_t>(kind);
    img.format.bitDepth = kind == 1 ? 4 : 8;
    img.width = w;
    img.height = h;
    img.mipCount = 1;
    img.pixels = static_cast<uint8_t*>(TrackedAlloc(blocks.size() + 1, __FILE__, __LINE__));
    if (!blocks.empty()) std::memcpy(img.pixels, blocks.data(), blocks.size());
  }
  ~DxtImage() { ReleaseBaseImage(&img); }
  // B, G, R, A bytes of pixel (x, y) after decompression.
  std::array<int, 4> Px(int x, int y) const {
    const uint8_t* p = img.pixels + y * img.pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

std::array<int, 4> Decode1(int kind, const std::vector<uint8_t>& block, int x = 0, int y = 0) {
  DxtImage im(kind, 4, 4, block);
  EXPECT_EQ(DecompressBaseImage(&im.img), 0);
  return im.Px(x, y);
}

using Bgra = std::array<int, 4>;

TEST(DxtTest, Dxt1ColourTables) {
  struct Case {
    uint16_t c0, c1;
    int index;
    Bgra expected;
  } cases[] = {
      {0xFFFF, 0x0000, 2, {170, 170, 170, 255}},
      {0xFFFF, 0x0000, 3, {85, 85, 85, 255}},
      {0xFFFF, 0x0000, 1, {0, 0, 0, 255}},
      {0x0000, 0xFFFF, 3, {127, 127, 127, 0}},  // three-colour block: index 3 keeps the colour, alpha 0
      {0x0000, 0xFFFF, 2, {127, 127, 127, 255}},
      {0x0000, 0xFFFF, 1, {255, 255, 255, 255}},
      {0x1234, 0x1234, 3, {164, 68, 16, 0}},      // c0 = c1: the mean is c0 itself
      {0x8410, 0x0000, 0, {131, 129, 131, 255}},  // r 16, g 32, b 16 widened by x 255 / 31 and x 255 / 63
      {0xF800, 0x001F, 2, {255 / 3, 0, 2 * 255 / 3, 255}},
  };
  for (const auto& c : cases) {
    const Bgra got = Decode1(1, ColourHalf(c.c0, c.c1, Uniform(c.index)));
    EXPECT_EQ(got, c.expected) << std::hex << c.c0 << " " << c.c1 << " index " << c.index;
  }
}

TEST(DxtTest, IndicesAndBlocksAreInPixelOrder) {
  // Each pixel of each block its own index; four blocks of an 8 x 8 image with
  // their own colours, in row-major block order.
  const uint16_t c0s[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  std::vector<uint8_t> blocks;
  Indices idx[4];
  for (int b = 0; b < 4; b++) {
    for (int k = 0; k < 16; k++) idx[b][k] = (k * 7 + k / 4 + b) & 3;
    blocks = Cat(blocks, ColourHalf(c0s[b], 0x0000, idx[b]));
  }
  DxtImage im(1, 8, 8, blocks);
  ASSERT_EQ(DecompressBaseImage(&im.img), 0);
  EXPECT_EQ(im.img.pitch, 32);
  EXPECT_EQ(im.img.format.kind, 0);
  EXPECT_EQ(im.img.format.alphaMask, 0xFF000000u);
  EXPECT_EQ(im.img.mipCount, 0);
  for (int b = 0; b < 4; b++) {
    const uint16_t c = c0s[b];
    const int r = (c >> 11) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, bl = (c & 31) * 255 / 31;
    const Bgra table[4] = {
        {bl, g, r, 255}, {0, 0, 0, 255}, {2 * bl / 3, 2 * g / 3, 2 * r / 3, 255}, {bl / 3, g / 3, r / 3, 255}};
    for (int k = 0; k < 16; k++) {
      const int x = (b % 2) * 4 + k % 4, y = (b / 2) * 4 + k / 4;
      EXPECT_EQ(im.Px(x, y), table[idx[b][k]]) << "block " << b << " pixel " << k;
    }
  }
}

TEST(DxtTest, Dxt3ExplicitAlpha) {
  Indices a;
  for (int k = 0; k < 16; k++) a[k] = k;
  DxtImage im(3, 4, 4, Cat(ExplicitAlpha(a), ColourHalf(0xFFFF, 0x0000, Uniform(0))));
  ASSERT_EQ(DecompressBaseImage(&im.img), 0);
  for (int k = 0; k < 16; k++) EXPECT_EQ(im.Px(k % 4, k / 4), (Bgra{255, 255, 255, k * 17})) << k;
  // DXT3 blocks use four colours even when c0 <= c1.
  EXPECT_EQ(Decode1(3, Cat(ExplicitAlpha(Uniform(8)), ColourHalf(0x0000, 0xFFFF, Uniform(3)))),
            (Bgra{170, 170, 170, 136}));
}

TEST(DxtTest, Dxt5InterpolatedAlphaTables) {
  const int eight[8] = {255, 0, 218, 182, 145, 109, 72, 36};  // a0 = 255, a1 = 0
  const int six[8] = {0, 255, 51, 102, 153, 204, 0, 255};     // a0 = 0, a1 = 255
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(Decode1(5, Cat(InterpolatedAlpha(255, 0, Uniform(i)), ColourHalf(0, 0, Uniform(0))))[3], eight[i]) << i;
    EXPECT_EQ(Decode1(5, Cat(InterpolatedAlpha(0, 255, Uniform(i)), ColourHalf(0, 0, Uniform(0))))[3], six[i]) << i;
  }
  // Three-bit indices cross byte boundaries: every pixel its own.
  Indices idx;
  for (int k = 0; k < 16; k++) idx[k] = (k * 5 + 3) & 7;
  DxtImage im(5, 4, 4, Cat(InterpolatedAlpha(200, 100, idx), ColourHalf(0, 0, Uniform(0))));
  ASSERT_EQ(DecompressBaseImage(&im.img), 0);
  for (int k = 0; k < 16; k++) {
    const int i = idx[k];
    const int expected = i == 0 ? 200 : i == 1 ? 100 : ((8 - i) * 200 + (i - 1) * 100) / 7;
    EXPECT_EQ(im.Px(k % 4, k / 4)[3], expected) << k;
  }
}

TEST(DxtTest, PremultipliedFormatsAreDividedByAlpha) {
  // Colour 85 (index 3 of white and black) under alpha 170: 85 x 255 / 170 = 127.
  EXPECT_EQ(Decode1(2, Cat(ExplicitAlpha(Uniform(10)), ColourHalf(0xFFFF, 0, Uniform(3)))), (Bgra{127, 127, 127, 170}));
  EXPECT_EQ(Decode1(4, Cat(InterpolatedAlpha(170, 0, Uniform(0)), ColourHalf(0xFFFF, 0, Uniform(3)))),
            (Bgra{127, 127, 127, 170}));
  // Alpha 0: black. A colour above its alpha saturates.
  EXPECT_EQ(Decode1(4, Cat(InterpolatedAlpha(170, 0, Uniform(1)), ColourHalf(0xFFFF, 0, Uniform(0)))),
            (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(Decode1(2, Cat(ExplicitAlpha(Uniform(10)), ColourHalf(0xFFFF, 0, Uniform(0)))), (Bgra{255, 255, 255, 170}));
  // The straight formats are not divided.
  EXPECT_EQ(Decode1(3, Cat(ExplicitAlpha(Uniform(10)), ColourHalf(0xFFFF, 0, Uniform(3)))), (Bgra{85, 85, 85, 170}));
}

// Sides that are not multiples of 4: the data holds the partly covered blocks at
// the right and bottom edge too, and every block row starts at its own blocks.
TEST(DxtTest, EdgeBlocksAreDecodedCroppedAtTheImageEdge) {
  // 6 x 6: 2 x 2 blocks, white, red, green, blue.
  const std::vector<uint8_t> four = Cat(Cat(ColourHalf(0xFFFF, 0, Uniform(0)), ColourHalf(0xF800, 0, Uniform(0))),
                                        Cat(ColourHalf(0x07E0, 0, Uniform(0)), ColourHalf(0x001F, 0, Uniform(0))));
  DxtImage im(1, 6, 6, four);
  ASSERT_EQ(DecompressBaseImage(&im.img), 0);
  EXPECT_EQ(im.img.pitch, 24);
  const Bgra colours[4] = {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(im.Px(x, y), colours[(y / 4) * 2 + x / 4]) << x << "," << y;

  // 91 x 69 (23 x 18 blocks, each its own colour and index pattern) decodes like
  // the 88 x 68 picture of its whole blocks, plus the edge blocks cropped.
  auto blockOf = [](int bx, int by) {
    Indices idx;
    for (int k = 0; k < 16; k++) idx[k] = (k + bx + by) & 3;
    return ColourHalf(static_cast<uint16_t>(0x8000 + bx * 613 + by * 97), static_cast<uint16_t>(by * 1021 + bx), idx);
  };
  std::vector<uint8_t> big, whole;
  for (int by = 0; by < 18; by++)
    for (int bx = 0; bx < 23; bx++) {
      big = Cat(big, blockOf(bx, by));
      if (bx < 22 && by < 17) whole = Cat(whole, blockOf(bx, by));
    }
  DxtImage odd(1, 91, 69, big), cropped(1, 88, 68, whole);
  EXPECT_EQ(GetBaseImageDataSize(&odd.img), static_cast<int64_t>(big.size()));
  ASSERT_EQ(DecompressBaseImage(&odd.img), 0);
  ASSERT_EQ(DecompressBaseImage(&cropped.img), 0);
  for (int y = 0; y < 68; y++)
    for (int x = 0; x < 88; x++) ASSERT_EQ(odd.Px(x, y), cropped.Px(x, y)) << x << "," << y;
  for (int by = 0; by < 18; by++)
    for (int bx = 0; bx < 23; bx++) {
      if (bx < 22 && by < 17) continue;
      DxtImage one(1, 4, 4, blockOf(bx, by));
      ASSERT_EQ(DecompressBaseImage(&one.img), 0);
      for (int y = 4 * by; y < 69 && y < 4 * by + 4; y++)
        for (int x = 4 * bx; x < 91 && x < 4 * bx + 4; x++)
          ASSERT_EQ(odd.Px(x, y), one.Px(x - 4 * bx, y - 4 * by)) << x << "," << y;
    }
}

TEST(DxtTest, PlainImagesAreLeftAlone) {
  BaseImage img;
  std::memset(&img, 0, sizeof(img));
  ASSERT_EQ(CreateBaseImageXRGB8(2, 2, &img), 0);
  uint8_t* before = img.pixels;
  EXPECT_EQ(DecompressBaseImage(&img), 0);
  EXPECT_EQ(img.pixels, before);
  EXPECT_EQ(img.format.fixedBits, 0xFF000000u);
  BaseImage out;
  EXPECT_EQ(DecompressBaseImageTo(&img, &out), -1);
  ReleaseBaseImage(&img);
}

TEST(DxtTest, DecodingAHeaderCopyLeavesTheOwnersBlocks) {
  const std::vector<uint8_t> block = ColourHalf(0xF800, 0, Uniform(0));
  DxtImage owner(1, 4, 4, block);
  const BaseImage copy = owner.img;  // a header copy: the blocks belong to owner
  BaseImage plain;
  ASSERT_EQ(DecompressBaseImageTo(&copy, &plain), 0);
  EXPECT_EQ(owner.img.format.kind, 1);
  EXPECT_EQ(owner.img.pixels, copy.pixels);
  EXPECT_EQ(std::memcmp(owner.img.pixels, block.data(), block.size()), 0);
  EXPECT_NE(plain.pixels, owner.img.pixels);
  EXPECT_EQ(plain.format.kind, 0);
  EXPECT_EQ(plain.pitch, 16);
  EXPECT_EQ(plain.pixels[2], 255);  // red
  ReleaseBaseImage(&plain);
}

TEST(DxtTest, RefusesImagesThatCannotBeDecoded) {
  DxtImage huge(1, 0x40000000, 4, ColourHalf(0, 0, Uniform(0)));
  uint8_t* before = huge.img.pixels;
  EXPECT_EQ(DecompressBaseImage(&huge.img), -1);
  EXPECT_EQ(huge.img.pixels, before);
  EXPECT_EQ(huge.img.format.kind, 1);

  DxtImage kind6(1, 4, 4, ColourHalf(0, 0, Uniform(0)));
  kind6.img.format.kind = 6;
  EXPECT_EQ(DecompressBaseImage(&kind6.img), -1);
  kind6.img.format.kind = 1;

  DxtImage noData(1, 4, 4, {});
  TrackedFree(noData.img.pixels);
  noData.img.pixels = nullptr;
  EXPECT_EQ(DecompressBaseImage(&noData.img), -1);
}

TEST(DxtTest, PixelAccessAndCopiesDecompressFirst) {
  DxtImage im(1, 4, 4, ColourHalf(0x001F, 0, Uniform(0)));
  EXPECT_EQ(SetBaseImagePixel(&im.img, 1, 1, 0x10, 0x20, 0x30, 0x40), 0);
  EXPECT_EQ(im.img.format.kind, 0);
  EXPECT_EQ(im.img.format.bitDepth, 32);
  EXPECT_EQ(im.Px(1, 1), (Bgra{0x30, 0x20, 0x10, 0x40}));
  EXPECT_EQ(im.Px(0, 0), (Bgra{255, 0, 0, 255}));

  DxtImage src(5, 4, 4, Cat(InterpolatedAlpha(77, 0, Uniform(0)), ColourHalf(0x07E0, 0, Uniform(0))));
  BaseImage dst;
  std::memset(&dst, 0, sizeof(dst));
  ASSERT_EQ(CreateBaseImageARGB8(2, 2, &dst), 0);
  EXPECT_EQ(CopyBaseImageRect(1, 1, 2, 2, 0, 0, &src.img, &dst), 0);
  EXPECT_EQ(src.img.format.kind, 0);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(dst.pixels)[3], 0x4D00FF00u);
  ReleaseBaseImage(&dst);
}

}  // namespace
