// YUV frame conversion: the table path's worked values, the per-pixel path of
// the other chroma layouts, and the packing into YUV surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/image/baseimage.h"
#include "sound/movie_theora_internal.h"

namespace {

// A stocked frame over planes the test owns.
struct Frame {
  std::vector<uint8_t> y, u, v;
  TheoraFrameSlot slot{};
  Frame(int w, int h, int cw, int ch, int extraStride = 3) {
    slot.yWidth = w;
    slot.yHeight = h;
    slot.yStride = w + extraStride;
    slot.cWidth = cw;
    slot.cHeight = ch;
    slot.cStride = cw + extraStride;
    y.assign(static_cast<size_t>(slot.yStride) * h, 0);
    u.assign(static_cast<size_t>(slot.cStride) * ch, 128);
    v.assign(static_cast<size_t>(slot.cStride) * ch, 128);
    slot.y = y.data();
    slot.u = u.data();
    slot.v = v.data();
  }
  uint8_t& Y(int x, int yy) { return y[static_cast<size_t>(yy) * slot.yStride + x]; }
  uint8_t& U(int x, int yy) { return u[static_cast<size_t>(yy) * slot.cStride + x]; }
  uint8_t& V(int x, int yy) { return v[static_cast<size_t>(yy) * slot.cStride + x]; }
};

struct Image {
  BaseImage img{};
  Image(int w, int h) {
    EXPECT_EQ(CreateBaseImageXRGB8(w, h, &img), 0);
    std::memset(img.pixels, 0xA5, static_cast<size_t>(img.pitch) * h);
  }
  ~Image() { ReleaseBaseImage(&img); }
  const uint8_t* At(int x, int y) const { return img.pixels + static_cast<ptrdiff_t>(y) * img.pitch + x * 4; }
};

class YuvConvert : public ::testing::Test {
 protected:
  void SetUp() override { BuildYuvToRgbTables(); }
};

struct TableCase {
  int y, u, v;
  int r, g, b;
};

TEST_F(YuvConvert, TablePathWorkedValues) {
  const TableCase cases[] = {
      {16, 128, 128, 0, 0, 0},         {126, 128, 128, 128, 128, 128}, {235, 128, 128, 254, 254, 254},
      {255, 128, 128, 255, 255, 255}, {81, 90, 240, 254, 0, 0},       {0, 128, 128, 0, 0, 0},
  };
  for (const TableCase& c : cases) {
    Frame f(2, 2, 1, 1);
    for (int yy = 0; yy < 2; ++yy)
      for (int x = 0; x < 2; ++x) f.Y(x, yy) = static_cast<uint8_t>(c.y);
    f.U(0, 0) = static_cast<uint8_t>(c.u);
    f.V(0, 0) = static_cast<uint8_t>(c.v);
    Image out(2, 2);
    ConvertYuvSlotToImage(f.slot, &out.img);
    for (int yy = 0; yy < 2; ++yy)
      for (int x = 0; x < 2; ++x) {
        const uint8_t* p = out.At(x, yy);
        EXPECT_EQ(p[0], c.b) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(p[1], c.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(p[2], c.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(p[3], 255);
      }
  }
}

// Each 2 x 2 block takes its own chroma; pixels past the frame stay untouched.
TEST_F(YuvConvert, TablePathTakesEachBlocksChroma) {
  Frame f(5, 3, 2, 1);  // 4:2:0 by the planes' sizes except the odd edges
  f.slot.cWidth = 2;
  f.slot.yWidth = 4;
  f.slot.yHeight = 2;
  for (int yy = 0; yy < 3; ++yy)
    for (int x = 0; x < 5; ++x) f.Y(x, yy) = 126;
  f.V(1, 0) = 240;  // the right block turns red
  Image out(5, 3);
  ConvertYuvSlotToImage(f.slot, &out.img);
  EXPECT_EQ(out.At(0, 0)[2], 128);
  EXPECT_EQ(out.At(1, 1)[2], 128);
  EXPECT_EQ(out.At(2, 0)[2], 255);
  EXPECT_EQ(out.At(3, 1)[2], 255);
  EXPECT_LT(out.At(3, 1)[1], 128);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(out.At(x, 2)[0], 0xA5) << x;  // rows past the frame
  EXPECT_EQ(out.At(4, 0)[0], 0xA5);
}

uint8_t Reference(float value) {
  const int i = static_cast<int>(value);
  return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// 4:2:2 and 4:4:4: every pixel through the floating-point formula, its chroma
// at (x * chroma width / width, y * chroma height / height).
TEST_F(YuvConvert, PerPixelPathOnOtherLayouts) {
  struct Layout {
    int cw, ch;
  };
  for (const Layout& l : {Layout{4, 4}, Layout{2, 4}}) {
    Frame f(4, 4, l.cw, l.ch);
    for (int yy = 0; yy < 4; ++yy)
      for (int x = 0; x < 4; ++x) f.Y(x, yy) = static_cast<uint8_t>(40 + 50 * x + 7 * yy);
    for (int yy = 0; yy < l.ch; ++yy)
      for (int x = 0; x < l.cw; ++x) {
        f.U(x, yy) = static_cast<uint8_t>(60 + 40 * x + 9 * yy);
        f.V(x, yy) = static_cast<uint8_t>(200 - 45 * x - 5 * yy);
      }
    Image out(4, 4);
    ConvertYuvSlotToImage(f.slot, &out.img);
    for (int yy = 0; yy < 4; ++yy)
      for (int x = 0; x < 4; ++x) {
        const int cx = x * l.cw / 4, cy = yy * l.ch / 4;
        const float t = 1.164f * static_cast<float>(f.Y(x, yy) - 16);
        const float u = static_cast<float>(f.U(cx, cy) - 128), v = static_cast<float>(f.V(cx, cy) - 128);
        const uint8_t* p = out.At(x, yy);
        EXPECT_EQ(p[2], Reference(t + 1.596f * v)) << l.cw << " " << x << "," << yy;
        EXPECT_EQ(p[1], Reference(t - 0.391f * u - 0.813f * v)) << l.cw << " " << x << "," << yy;
        EXPECT_EQ(p[0], Reference(t + 2.018f * u)) << l.cw << " " << x << "," << yy;
        EXPECT_EQ(p[3], 255);
      }
  }
}

// A 4 x 4 frame with distinct bytes everywhere, packed at an odd pitch into a
// buffer with a sentinel tail.
class YuvPack : public ::testing::Test {
 protected:
  static constexpr int kPitch = 11;
  Frame f{4, 4, 2, 2};
  std::vector<uint8_t> surface = std::vector<uint8_t>(kPitch * 8 + 16, 0xEE);
  void SetUp() override {
    for (int yy = 0; yy < 4; ++yy)
      for (int x = 0; x < 4; ++x) f.Y(x, yy) = static_cast<uint8_t>(10 * yy + x);
    for (int yy = 0; yy < 2; ++yy)
      for (int x = 0; x < 2; ++x) {
        f.U(x, yy) = static_cast<uint8_t>(100 + 10 * yy + x);
        f.V(x, yy) = static_cast<uint8_t>(200 + 10 * yy + x);
      }
  }
  uint8_t At(int offset) const { return surface[offset]; }
};

TEST_F(YuvPack, YV12PlanesAtPitchAndHalfPitch) {
  PackYuvSlot(f.slot, kFourCcYV12, surface.data(), kPitch);
  for (int yy = 0; yy < 4; ++yy) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(yy * kPitch + x), 10 * yy + x);
    EXPECT_EQ(At(yy * kPitch + 4), 0xEE);
  }
  const int half = kPitch / 2, vStart = 4 * kPitch, uStart = vStart + 2 * half;
  for (int yy = 0; yy < 2; ++yy)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(At(vStart + yy * half + x), 200 + 10 * yy + x);
      EXPECT_EQ(At(uStart + yy * half + x), 100 + 10 * yy + x);
    }
  EXPECT_EQ(At(uStart + half + 2), 0xEE);
}

TEST_F(YuvPack, PackedLayoutsShareChromaOverRowPairs) {
  struct Case {
    uint32_t fourcc;
    int y0, u, y1, v;  // byte positions in each four-byte group
  };
  for (const Case& c : {Case{kFourCcYUY2, 0, 1, 2, 3}, Case{kFourCcUYVY, 1, 0, 3, 2}}) {
    std::fill(surface.begin(), surface.end(), 0xEE);
    PackYuvSlot(f.slot, c.fourcc, surface.data(), kPitch);
    for (int yy = 0; yy < 4; ++yy) {
      for (int pair = 0; pair < 2; ++pair) {
        const uint8_t* q = &surface[yy * kPitch + pair * 4];
        EXPECT_EQ(q[c.y0], 10 * yy + 2 * pair) << c.fourcc;
        EXPECT_EQ(q[c.y1], 10 * yy + 2 * pair + 1) << c.fourcc;
        EXPECT_EQ(q[c.u], 100 + 10 * (yy / 2) + pair) << c.fourcc;
        EXPECT_EQ(q[c.v], 200 + 10 * (yy / 2) + pair) << c.fourcc;
      }
      EXPECT_EQ(surface[yy * kPitch + 8], 0xEE) << c.fourcc;
    }
  }
}

TEST_F(YuvPack, OtherLayoutsWriteNothing) {
  Frame full(4, 4, 4, 4);
  for (uint32_t fourcc : {kFourCcYV12, kFourCcYUY2, kFourCcUYVY}) {
    PackYuvSlot(full.slot, fourcc, surface.data(), kPitch);
    for (uint8_t b : surface) ASSERT_EQ(b, 0xEE);
  }
}

}  // namespace
