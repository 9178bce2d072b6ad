// The DIB-to-24-bit converter against a slow reference on random DIBs, its
// source sizes, and the descriptions it refuses.
#include "platform/gdi/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

DibInfoBlock Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression) {
  DibInfoBlock b;
  std::memset(&b, 0, sizeof(b));
  b.info.bmiHeader.biSize = 40;
  b.info.bmiHeader.biWidth = w;
  b.info.bmiHeader.biHeight = h;
  b.info.bmiHeader.biPlanes = 1;
  b.info.bmiHeader.biBitCount = bits;
  b.info.bmiHeader.biCompression = compression;
  return b;
}

void SetEntry(DibInfoBlock* b, int i, uint32_t v) {
  uint8_t* c = reinterpret_cast<uint8_t*>(b->info.bmiColors) + 4 * i;
  for (int k = 0; k < 4; k++) c[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Reference: one channel of a pixel value by its mask, widened to 8 bits.
int Channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  int low = 0;
  while (!((mask >> low) & 1)) low++;
  int run = 0;
  while (low + run < 32 && ((mask >> (low + run)) & 1)) run++;
  const uint64_t c = (v >> low) & ((uint64_t{1} << run) - 1);
  if (run > 8) return static_cast<int>(c >> (run - 8));
  return static_cast<int>(c * 255 / ((uint64_t{1} << run) - 1));
}

// Reference: the B, G, R bytes of pixel (x, y), y counted from the top.
void ReferencePixel(const DibInfoBlock& b, const Bytes& bits, int x, int y, uint8_t out[3]) {
  const BITMAPINFOHEADER& h = b.info.bmiHeader;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int stored = h.biHeight < 0 ? y : rows - 1 - y;
  const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const uint8_t* row = bits.data() + stored * stride;
  const int bpp = h.biBitCount;
  if (bpp <= 8) {
    const size_t bit = static_cast<size_t>(x) * bpp;
    const int index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
    const uint32_t count = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp);
    const uint8_t* e = GetDibColor(&b.info, index);
    for (int k = 0; k < 3; k++) out[k] = static_cast<uint32_t>(index) < count ? e[k] : 0;
    return;
  }
  if (bpp == 24) {
    std::memcpy(out, row + 3 * x, 3);
    return;
  }
  uint32_t v = 0;
  for (int k = 0; k < bpp / 8; k++) v |= static_cast<uint32_t>(row[x * bpp / 8 + k]) << (8 * k);
  uint32_t masks[3];
  if (h.biCompression == BI_BITFIELDS) {
    for (int i = 0; i < 3; i++) masks[i] = GetDibMask(&b.info, i);
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  out[0] = static_cast<uint8_t>(Channel(v, masks[2]));
  out[1] = static_cast<uint8_t>(Channel(v, masks[1]));
  out[2] = static_cast<uint8_t>(Channel(v, masks[0]));
}

TEST(DibConvertTest, MatchesTheReferenceOnRandomDibs) {
  struct Layout {
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
  };
  const Layout layouts[] = {
      {1, BI_RGB, {}},
      {4, BI_RGB, {}},
      {8, BI_RGB, {}},
      {16, BI_RGB, {}},
      {24, BI_RGB, {}},
      {32, BI_RGB, {}},
      {16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}},
      {16, BI_BITFIELDS, {0xF00, 0xF0, 0xF}},
      {16, BI_BITFIELDS, {0x1, 0x6, 0xFFF8}},
      {32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}},
      {32, BI_BITFIELDS, {0x3FF00000, 0xFFC00, 0x3FF}},
      {32, BI_BITFIELDS, {0x80000000, 0, 0x7F}},
  };
  std::mt19937 rng(20240601);
  for (const Layout& l : layouts) {
    for (int trial = 0; trial < 12; trial++) {
      const int w = 1 + static_cast<int>(rng() % 19);
      const int rows = 1 + static_cast<int>(rng() % 5);
      const bool topDown = rng() & 1;
      SCOPED_TRACE(testing::Message() << l.bits << " bits, compression " << l.compression << ", " << w << " x "
                                      << rows << (topDown ? " top-down" : " bottom-up"));
      DibInfoBlock b = Header(w, topDown ? -rows : rows, l.bits, l.compression);
      if (l.bits <= 8) {
        for (int i = 0; i < (1 << l.bits); i++) SetEntry(&b, i, rng());
        if (rng() & 1) b.info.bmiHeader.biClrUsed = 1 + rng() % (1u << l.bits);
      }
      for (size_t i = 0; i < l.masks.size(); i++) SetEntry(&b, static_cast<int>(i), l.masks[i]);
      const int64_t size = GetDibSourceSize(&b.info);
      ASSERT_EQ(size, GetDibSourceStride(&b.info) * rows);
      ASSERT_EQ(GetDibSourceStride(&b.info) % 4, 0);
      Bytes bits(static_cast<size_t>(size));
      for (uint8_t& v : bits) v = static_cast<uint8_t>(rng());

      const int64_t dstStride = GetDib24Stride(w) + 5;  // room to see stray writes
      Bytes dst(static_cast<size_t>(dstStride * rows), 0xA5);
      ASSERT_EQ(ConvertDibTo24(&b.info, bits.data(), dst.data(), dstStride), 0);
      for (int y = 0; y < rows; y++) {
        for (int x = 0; x < w; x++) {
          uint8_t expected[3];
          ReferencePixel(b, bits, x, y, expected);
          ASSERT_EQ(Bytes(dst.begin() + y * dstStride + 3 * x, dst.begin() + y * dstStride + 3 * x + 3),
                    Bytes(expected, expected + 3))
              << x << "," << y;
        }
        for (int64_t i = 3 * w; i < dstStride; i++) ASSERT_EQ(dst[y * dstStride + i], 0xA5) << "padding " << i;
      }
    }
  }
}

TEST(DibConvertTest, SourceSizesAndTheTwentyFourBitStride) {
  DibInfoBlock b = Header(5, -3, 1, BI_RGB);
  EXPECT_EQ(GetDibSourceStride(&b.info), 4);
  b.info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(GetDibSourceStride(&b.info), 16);
  EXPECT_EQ(GetDibSourceSize(&b.info), 48);
  b.info.bmiHeader.biWidth = 33;
  b.info.bmiHeader.biBitCount = 4;
  EXPECT_EQ(GetDibSourceStride(&b.info), 20);
  for (int w : {1, 2, 3, 4, 5}) EXPECT_EQ(GetDib24Stride(w), (3 * w + 3) / 4 * 4);
}

TEST(DibConvertTest, RefusesWhatItDoesNotTake) {
  struct Case {
    const char* what;
    DibInfoBlock block;
    std::vector<uint32_t> masks;
  };
  const Case cases[] = {
      {"RLE8", Header(2, 2, 8, BI_RLE8), {}},
      {"RLE4", Header(2, 2, 4, BI_RLE4), {}},
      {"2 bits", Header(2, 2, 2, BI_RGB), {}},
      {"0 bits", Header(2, 2, 0, BI_RGB), {}},
      {"bit fields at 24 bits", Header(2, 2, 24, BI_BITFIELDS), {0xFF0000, 0xFF00, 0xFF}},
      {"bit fields at 8 bits", Header(2, 2, 8, BI_BITFIELDS), {0xE0, 0x1C, 0x3}},
      {"compression 4", Header(2, 2, 24, 4), {}},
      {"width 0", Header(0, 2, 24, BI_RGB), {}},
      {"height 0", Header(2, 0, 24, BI_RGB), {}},
      {"width above the cap", Header(kDibMaxSide + 1, 1, 24, BI_RGB), {}},
      {"height below minus the cap", Header(1, -kDibMaxSide - 1, 24, BI_RGB), {}},
      {"more bytes than the cap", Header(kDibMaxSide, kDibMaxSide, 32, BI_RGB), {}},
  };
  for (const Case& c : cases) {
    DibInfoBlock b = c.block;
    for (size_t i = 0; i < c.masks.size(); i++) SetEntry(&b, static_cast<int>(i), c.masks[i]);
    EXPECT_EQ(GetDibSourceSize(&b.info), -1) << c.what;
    uint8_t bits[64] = {};
    uint8_t dst[64] = {};
    EXPECT_EQ(ConvertDibTo24(&b.info, bits, dst, 8), -1) << c.what;
  }

  const std::vector<uint32_t> badMasks[] = {
      {0, 0, 0}, {0xF800, 0xFFE0, 0x1F}, {0x1F800, 0x7E0, 0x1F}, {0xF800, 0x7E0, 0x8001}};
  for (const auto& m : badMasks) {
    DibInfoBlock b = Header(2, 1, 16, BI_BITFIELDS);
    for (int i = 0; i < 3; i++) SetEntry(&b, i, m[i]);
    uint8_t bits[4] = {};
    uint8_t dst[8];
    std::memset(dst, 0x5A, sizeof(dst));
    EXPECT_EQ(ConvertDibTo24(&b.info, bits, dst, 8), -1) << std::hex << m[0] << " " << m[1] << " " << m[2];
    EXPECT_EQ(dst[0], 0x5A);
  }
  DibInfoBlock ok = Header(2, 1, 24, BI_RGB);
  uint8_t bits[8] = {};
  uint8_t dst[8];
  EXPECT_EQ(ConvertDibTo24(&ok.info, nullptr, dst, 8), -1);
  EXPECT_EQ(ConvertDibTo24(&ok.info, bits, dst, 5), -1);  // the stride is below the row
  EXPECT_EQ(ConvertDibTo24(&ok.info, bits, dst, 6), 0);
}

}  // namespace
