#include "graphics/image/yuv.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bgra = std::array<int, 4>;

Bgra Eq(int y, int u, int v) {
  uint8_t out[4];
  YuvToBgra(y, u, v, out);
  return {out[0], out[1], out[2], out[3]};
}

TEST(YuvTest, ColourEquation) {
  struct Case {
    int y, u, v;
    Bgra bgra;
  } cases[] = {
      {255, 128, 128, {255, 255, 255, 255}}, {0, 128, 128, {0, 0, 0, 255}},
      {128, 128, 255, {128, 37, 255, 255}},  {0, 0, 0, {0, 135, 0, 255}},
      {255, 255, 255, {255, 120, 255, 255}}, {100, 200, 50, {227, 130, 0, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(Eq(c.y, c.u, c.v), c.bgra) << c.y << "," << c.u << "," << c.v;
}

using Converter = int (*)(const uint8_t*, size_t, int, int, int, BaseImage*);

// An X8R8G8B8 output one pixel larger than the frame each way, filled with 0xEE.
struct Out {
  BaseImage img;
  Out(int w, int h) {
    std::memset(&img, 0, sizeof(img));
    EXPECT_EQ(CreateBaseImageXRGB8(w + 1, h + 1, &img), 0);
    std::memset(img.pixels, 0xEE, static_cast<size_t>(img.pitch) * img.height);
  }
  ~Out() { ReleaseBaseImage(&img); }
  Bgra Px(int x, int y) const {
    const uint8_t* p = img.pixels + y * img.pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};
  }
  bool Untouched(int x, int y) const { return Px(x, y) == Bgra{0xEE, 0xEE, 0xEE, 0xEE}; }
};

struct Layout {
  const char* name;
  Converter convert;
  int w, h;
  // Builds a frame and says which Y, U, V each pixel must take (or none).
  std::function<std::vector<uint8_t>(int w, int h)> frame;
  std::function<bool(const std::vector<uint8_t>& f, int w, int h, int x, int y, int* Y, int* U, int* V)> sample;
};

std::vector<uint8_t> Counting(size_t n, int start) {
  std::vector<uint8_t> f(n);
  for (size_t i = 0; i < n; i++) f[i] = static_cast<uint8_t>(start + 37 * i);
  return f;
}

std::vector<Layout> Layouts() {
  const auto packed = [](int yo0, int uo, int yo1, int vo) {
    return [=](const std::vector<uint8_t>& f, int w, int, int x, int y, int* Y, int* U, int* V) {
      if (x >= w / 2 * 2) return false;
      const size_t base = static_cast<size_t>(y) * 2 * w + 4 * (x / 2);
      *Y = f[base + ((x & 1) ? yo1 : yo0)];
      *U = f[base + uo];
      *V = f[base + vo];
      return true;
    };
  };
  const auto packedFrame = [](int w, int h) { return Counting(static_cast<size_t>(2 * w) * h, 3); };
  return {
      {"YV12", ConvertYV12ToBGRA, 6, 4,
       [](int w, int h) { return Counting(static_cast<size_t>(w) * h + 2 * ((w / 2) * (h / 2)), 5); },
       [](const std::vector<uint8_t>& f, int w, int h, int x, int y, int* Y, int* U, int* V) {
         if (x >= w / 2 * 2 || y >= h / 2 * 2) return false;
         *Y = f[y * w + x];
         *V = f[w * h + (y / 2) * (w / 2) + x / 2];
         *U = f[w * h + (w * h) / 4 + (y / 2) * (w / 2) + x / 2];
         return true;
       }},
      {"NV12", ConvertNV12ToBGRA, 6, 4,
       [](int w, int h) { return Counting(static_cast<size_t>(w) * h + w * (h / 2), 7); },
       [](const std::vector<uint8_t>& f, int w, int h, int x, int y, int* Y, int* U, int* V) {
         if (x >= w / 2 * 2 || y >= h / 2 * 2) return false;
         *Y = f[y * w + x];
         *U = f[w * h + (y / 2) * w + 2 * (x / 2)];
         *V = f[w * h + (y / 2) * w + 2 * (x / 2) + 1];
         return true;
       }},
      {"NV11", ConvertNV11ToBGRA, 8, 3,
       [](int w, int h) { return Counting(static_cast<size_t>(w) * h + (w / 2) * h, 11); },
       [](const std::vector<uint8_t>& f, int w, int h, int x, int y, int* Y, int* U, int* V) {
         if (x >= w / 4 * 4) return false;
         *Y = f[y * w + x];
         *U = f[w * h + y * (w / 2) + 2 * (x / 4)];
         *V = f[w * h + y * (w / 2) + 2 * (x / 4) + 1];
         return true;
       }},
      {"YUY2", ConvertYUY2ToBGRA, 6, 3, packedFrame, packed(0, 1, 2, 3)},
      {"UYVY", ConvertUYVYToBGRA, 6, 3, packedFrame, packed(1, 0, 3, 2)},
      {"YVYU", ConvertYVYUToBGRA, 6, 3, packedFrame, packed(0, 3, 2, 1)},
  };
}

TEST(YuvTest, EveryLayoutTakesItsSamplesFromTheRightPlaces) {
  for (const Layout& l : Layouts()) {
    const std::vector<uint8_t> f = l.frame(l.w, l.h);
    Out out(l.w, l.h);
    ASSERT_EQ(l.convert(f.data(), f.size(), l.w, l.h, 0, &out.img), 0) << l.name;
    for (int y = 0; y <= l.h; y++)
      for (int x = 0; x <= l.w; x++) {
        int Y, U, V;
        if (x < l.w && y < l.h && l.sample(f, l.w, l.h, x, y, &Y, &U, &V))
          EXPECT_EQ(out.Px(x, y), Eq(Y, U, V)) << l.name << " " << x << "," << y;
        else
          EXPECT_TRUE(out.Untouched(x, y)) << l.name << " " << x << "," << y;
      }
  }
}

TEST(YuvTest, OddSizesLeaveTheLastRowsAndColumns) {
  struct Case {
    const char* name;
    Converter convert;
    int w, h;
    int writtenW, writtenH;
  } cases[] = {
      {"YV12 3 x 3", ConvertYV12ToBGRA, 3, 3, 2, 2}, {"NV12 5 x 3", ConvertNV12ToBGRA, 5, 3, 4, 2},
      {"NV11 6 x 2", ConvertNV11ToBGRA, 6, 2, 4, 2}, {"YUY2 5 x 2", ConvertYUY2ToBGRA, 5, 2, 4, 2},
      {"UYVY 1 x 2", ConvertUYVYToBGRA, 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> f = Counting(static_cast<size_t>(4 * c.w * c.h), 1);
    Out out(c.w, c.h);
    EXPECT_EQ(c.convert(f.data(), f.size(), c.w, c.h, 0, &out.img), 0) << c.name;
    for (int y = 0; y <= c.h; y++)
      for (int x = 0; x <= c.w; x++)
        EXPECT_EQ(!out.Untouched(x, y), x < c.writtenW && y < c.writtenH) << c.name << " " << x << "," << y;
  }
}

TEST(YuvTest, ShortFramesAreRefused) {
  struct Case {
    const char* name;
    Converter convert;
    int w, h;
    size_t needed;
  } cases[] = {
      {"YV12", ConvertYV12ToBGRA, 4, 2, 12},     {"YV12 odd", ConvertYV12ToBGRA, 3, 3, 12},  // U starts at 9 + 9 / 4
      {"NV12", ConvertNV12ToBGRA, 4, 2, 12},     {"NV11", ConvertNV11ToBGRA, 8, 2, 24},
      {"YUY2", ConvertYUY2ToBGRA, 4, 2, 16},     {"UYVY", ConvertUYVYToBGRA, 4, 2, 16},
      {"YVYU odd", ConvertYVYUToBGRA, 5, 2, 18},  // the odd last column is not read
  };
  for (const auto& c : cases) {
    // Exactly the bytes asked for, in a buffer of that size, so a read past it shows.
    std::vector<uint8_t> f = Counting(c.needed, 9);
    {
      Out out(c.w, c.h);
      EXPECT_EQ(c.convert(f.data(), c.needed - 1, c.w, c.h, 0, &out.img), -1) << c.name;
      for (int y = 0; y <= c.h; y++)
        for (int x = 0; x <= c.w; x++) EXPECT_TRUE(out.Untouched(x, y)) << c.name;
      EXPECT_EQ(c.convert(nullptr, 0, c.w, c.h, 0, &out.img), -1) << c.name;
    }
    Out out(c.w, c.h);
    EXPECT_EQ(c.convert(f.data(), f.size(), c.w, c.h, 0, &out.img), 0) << c.name;
    EXPECT_FALSE(out.Untouched(0, 0)) << c.name;
  }
}

TEST(YuvTest, RowStrides) {
  // NV12 4 x 2 with rows of 8 bytes: the chroma plane starts at 16.
  std::vector<uint8_t> nv12(24, 0);
  for (int i = 0; i < 4; i++) nv12[8 + i] = static_cast<uint8_t>(200 + i);  // second luma row
  nv12[16] = 90;                                                            // U, V of the left block
  nv12[17] = 160;
  nv12[18] = 30;  // and of the right block
  nv12[19] = 220;
  Out out(4, 2);
  EXPECT_EQ(ConvertNV12ToBGRA(nv12.data(), 20, 4, 2, 8, &out.img), 0);
  EXPECT_EQ(out.Px(1, 1), Eq(201, 90, 160));
  EXPECT_EQ(out.Px(3, 1), Eq(203, 30, 220));
  EXPECT_EQ(out.Px(2, 0), Eq(0, 30, 220));
  EXPECT_EQ(ConvertNV12ToBGRA(nv12.data(), 19, 4, 2, 8, &out.img), -1);

  // YUY2 2 x 2 with rows of 12 bytes.
  std::vector<uint8_t> yuy2(16, 0);
  const uint8_t row1[4] = {50, 60, 70, 80};
  std::memcpy(yuy2.data() + 12, row1, 4);
  Out packed(2, 2);
  EXPECT_EQ(ConvertYUY2ToBGRA(yuy2.data(), yuy2.size(), 2, 2, 12, &packed.img), 0);
  EXPECT_EQ(packed.Px(0, 1), Eq(50, 60, 80));
  EXPECT_EQ(packed.Px(1, 1), Eq(70, 60, 80));
  EXPECT_EQ(ConvertYUY2ToBGRA(yuy2.data(), yuy2.size(), 2, 2, 3, &packed.img), -1);  // shorter than a row
  EXPECT_EQ(ConvertYV12ToBGRA(nv12.data(), nv12.size(), 4, 2, 3, &out.img), -1);     // planar rows too
}

TEST(YuvTest, OutputMustHoldTheFrame) {
  const std::vector<uint8_t> f = Counting(64, 1);
  BaseImage small;
  std::memset(&small, 0, sizeof(small));
  ASSERT_EQ(CreateBaseImageXRGB8(3, 2, &small), 0);
  EXPECT_EQ(ConvertYUY2ToBGRA(f.data(), f.size(), 4, 2, 0, &small), -1);
  EXPECT_EQ(ConvertYV12ToBGRA(f.data(), f.size(), 4, 4, 0, &small), -1);
  small.format.bytesPerPixel = 3;
  EXPECT_EQ(ConvertYUY2ToBGRA(f.data(), f.size(), 2, 2, 0, &small), -1);
  small.format.bytesPerPixel = 4;
  EXPECT_EQ(ConvertYUY2ToBGRA(f.data(), f.size(), -2, 2, 0, &small), -1);
  EXPECT_EQ(ConvertYUY2ToBGRA(f.data(), f.size(), 0, 2, 0, &small), 0);
  ReleaseBaseImage(&small);
  BaseImage empty;
  std::memset(&empty, 0, sizeof(empty));
  EXPECT_EQ(ConvertNV11ToBGRA(f.data(), f.size(), 4, 1, 0, &empty), -1);
}

TEST(YuvTest, FourOneOneIsTheNv11Converter) { EXPECT_EQ(&ConvertYUV411ToBGRA, &ConvertNV11ToBGRA); }

}  // namespace
