// The writers' files of every format are accepted by their loader and by the
// dispatcher. They are also written to the build folder's fuzz-seeds/, which the
// fuzz replay runs next to the committed corpora (fuzz/corpus/image*/ were made
// from this set).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/image/imagefront.h"
#include "graphics/image/pngjpeg.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

struct Seed {
  std::string name;
  ImageLoaderFn loader;
  const char* target;
  Bytes data;
};

std::vector<uint32_t> Ramp(int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; i++) v.push_back(static_cast<uint32_t>(i * 0x0F0A05 + 0x102030) & 0xFFFFFF);
  return v;
}

std::vector<Seed> Seeds() {
  std::vector<Seed> s;
  const std::vector<std::vector<uint32_t>> idx = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 0, 0, 1}};
  auto bmp = [&](const char* name, int32_t height, uint16_t bits, uint32_t compression, Bytes payload,
                 std::vector<uint32_t> palette = {}, std::vector<uint32_t> masks = {}) {
    BmpFile f;
    f.width = 5;
    f.height = height;
    f.bitCount = bits;
    f.compression = compression;
    f.palette = palette;
    f.masks = masks;
    f.payload = payload;
    s.push_back({name, LoadBmpImage, "image_bmp", WriteBmp(f)});
  };
  bmp("bmp24.bmp", 3, 24, BI_RGB, PackBmpRows({Ramp(5), Ramp(5), Ramp(5)}, 24, false));
  bmp("bmp32-topdown.bmp", -3, 32, BI_RGB, PackBmpRows({Ramp(5), Ramp(5), Ramp(5)}, 32, true));
  bmp("bmp8.bmp", 3, 8, BI_RGB, PackBmpRows(idx, 8, false), Ramp(256));
  bmp("bmp4.bmp", 3, 4, BI_RGB, PackBmpRows(idx, 4, false), Ramp(16));
  bmp("bmp1.bmp", 3, 1, BI_RGB, PackBmpRows(idx, 1, false), Ramp(2));
  bmp("bmp16.bmp", 3, 16, BI_RGB, PackBmpRows({Ramp(5), Ramp(5), Ramp(5)}, 16, false));
  bmp("bmp565.bmp", 3, 16, BI_BITFIELDS, PackBmpRows({Ramp(5), Ramp(5), Ramp(5)}, 16, false), {},
      {0xF800, 0x7E0, 0x1F});
  bmp("bmp-rle8.bmp", 3, 8, BI_RLE8, {3, 1, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 1}, Ramp(256));
  bmp("bmp-rle4.bmp", -3, 4, BI_RLE4, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 1, 0, 2, 0xEF, 0, 1},
      Ramp(16));

  {
    BmpFile f;  // a 124-byte info header: the palette comes after it
    f.width = 5;
    f.height = 3;
    f.bitCount = 8;
    f.headerSize = 124;
    f.palette = Ramp(256);
    f.payload = PackBmpRows(idx, 8, false);
    s.push_back({"bmp8-header124.bmp", LoadBmpImage, "image_bmp", WriteBmp(f)});
  }

  auto tga = [&](const char* name, uint8_t type, uint8_t depth, uint8_t descriptor, Bytes data,
                 Bytes colorMap = {}, bool footer = false) {
    TgaFile f;
    f.type = type;
    f.width = 3;
    f.height = 2;
    f.descriptor = descriptor;
    f.footer = footer;
    if (type == 1 || type == 9) {
      f.mapType = 1;
      f.mapLength = static_cast<uint16_t>(colorMap.size() / (depth / 8));
      f.mapEntryBits = depth;
      f.pixelBits = 8;
      f.colorMap = colorMap;
    } else {
      f.pixelBits = depth;
    }
    f.data = data;
    s.push_back({name, LoadTgaImage, "image_tga", WriteTga(f)});
  };
  tga("tga24.tga", 2, 24, 0x00, Bytes(18, 0x40));
  tga("tga32-mirrored.tga", 2, 32, 0x30, Bytes(24, 0x81));
  tga("tga16-rle.tga", 10, 16, 0x20, {0x81, 0x1F, 0x7C, 0x03, 1, 2, 3, 4, 5, 6, 7, 8}, {}, true);
  tga("tga-palette.tga", 1, 24, 0x10, {0, 1, 2, 2, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  tga("tga-palette-rle.tga", 9, 32, 0x20, {0x82, 1, 0x02, 0, 1, 0}, Bytes(8, 0xC4), true);

  auto dds = [&](const char* name, DdsFile f) { s.push_back({name, LoadDdsImage, "image_dds", WriteDds(f)}); };
  DdsFile argb;
  argb.width = 4;
  argb.height = 2;
  argb.pfFlags = kDdpfRgb | kDdpfAlphaPixels;
  argb.masks[3] = 0xFF000000;
  argb.data = Bytes(32, 0x3C);
  dds("dds-argb.dds", argb);
  DdsFile code = argb;
  code.pfFlags = kDdpfFourCc;
  code.fourCc = 23;  // R5G6B5
  code.rgbBits = 0;
  code.data = Bytes(16, 0x5A);
  dds("dds-r5g6b5.dds", code);
  DdsFile r332 = code;
  r332.fourCc = 27;
  r332.data = Bytes(8, 0x93);
  dds("dds-r3g3b2.dds", r332);
  DdsFile dxt1;
  dxt1.width = 8;
  dxt1.height = 8;
  dxt1.pfFlags = kDdpfFourCc;
  dxt1.fourCc = FourCc("DXT1");
  dxt1.flags |= kDdsdMipMapCount;
  dxt1.mipCount = 3;
  dxt1.caps |= kDdsCapsComplex | kDdsCapsMipMap;
  dxt1.data = Bytes(32 + 8 + 8, 0x6D);
  dds("dds-dxt1-mips.dds", dxt1);
  DdsFile dxt5 = dxt1;
  dxt5.fourCc = FourCc("DXT5");
  dxt5.flags = kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat;
  dxt5.mipCount = 0;
  dxt5.data = Bytes(64, 0x2B);
  dds("dds-dxt5.dds", dxt5);
  DdsFile odd = dxt5;  // 7 x 5: 2 x 2 blocks, the edge ones partly covered
  odd.fourCc = FourCc("DXT1");
  odd.width = 7;
  odd.height = 5;
  odd.data = Bytes(32, 0x4E);
  dds("dds-dxt1-7x5.dds", odd);

  Bytes bgra8(3 * 2 * 4), bgra16(3 * 2 * 8);
  for (size_t i = 0; i < bgra8.size(); i++) bgra8[i] = static_cast<uint8_t>(i * 11);
  for (size_t i = 0; i < bgra16.size(); i++) bgra16[i] = static_cast<uint8_t>(i * 5);
  s.push_back({"bgra8.bgra", LoadBgraImage, "image_bgra", WriteBgra(0x08080808, 3, 2, bgra8)});
  s.push_back({"bgra16.bgra", LoadBgraImage, "image_bgra", WriteBgra(0x10101010, 3, 2, bgra16)});

  auto png = [&](const char* name, PngFile f) { s.push_back({name, LoadPngImage, "image_png", WritePng(f)}); };
  auto samples = [](int n, int depth) {
    std::vector<uint16_t> v;
    for (int i = 0; i < n; i++) v.push_back(static_cast<uint16_t>((i * 37 + 11) & ((1 << depth) - 1)));
    return v;
  };
  PngFile rgb;
  rgb.width = 5;
  rgb.height = 3;
  rgb.rows = {samples(15, 8), samples(15, 8), samples(15, 8)};
  png("rgb.png", rgb);
  PngFile rgba16 = rgb;
  rgba16.colorType = 6;
  rgba16.bitDepth = 16;
  rgba16.interlace = true;
  rgba16.rows = {samples(20, 16), samples(20, 16), samples(20, 16)};
  png("rgba16-interlaced.png", rgba16);
  PngFile pal = rgb;
  pal.colorType = 3;
  pal.bitDepth = 4;
  pal.palette = Ramp(16);
  pal.paletteAlpha = {0, 100};
  pal.rows = {samples(5, 4), samples(5, 4), samples(5, 4)};
  png("palette4-trns.png", pal);
  PngFile grey = rgb;
  grey.colorType = 0;
  grey.bitDepth = 1;
  grey.rows = {samples(5, 1), samples(5, 1), samples(5, 1)};
  png("grey1.png", grey);
  PngFile greyAlpha = rgb;
  greyAlpha.colorType = 4;
  greyAlpha.rows = {samples(10, 8), samples(10, 8), samples(10, 8)};
  png("grey-alpha.png", greyAlpha);

  auto jpeg = [&](const char* name, JpegFile f) { s.push_back({name, LoadJpegImage, "image_jpeg", WriteJpeg(f)}); };
  JpegFile colour;
  colour.width = 12;
  colour.height = 9;
  for (int i = 0; i < 12 * 9 * 3; i++) colour.samples.push_back(static_cast<uint8_t>(i * 3));
  colour.quality = 50;
  jpeg("colour.jpg", colour);
  JpegFile progressive = colour;
  progressive.progressive = true;
  jpeg("progressive.jpg", progressive);
  JpegFile greyJpeg;
  greyJpeg.width = 9;
  greyJpeg.height = 5;
  greyJpeg.components = 1;
  for (int i = 0; i < 45; i++) greyJpeg.samples.push_back(static_cast<uint8_t>(i * 5));
  greyJpeg.quality = 50;
  jpeg("grey.jpg", greyJpeg);
  return s;
}

// The image_dib harness input: header fields, colour entries or masks, bits.
Bytes DibSeed(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const std::vector<uint32_t>& colours,
              size_t bitsSize) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  for (int i = 0; i < 5; i++) Put32(b, 0);
  const size_t entries = bits <= 8 ? (size_t{1} << bits) : 3;
  for (size_t i = 0; i < entries; i++) Put32(b, i < colours.size() ? colours[i] : 0);
  for (size_t i = 0; i < bitsSize; i++) b.push_back(static_cast<uint8_t>(i * 29 + 3));
  return b;
}

void WriteSeed(const std::string& target, const std::string& name, const Bytes& data) {
  const std::string root = std::string(ZARVO_BINARY_DIR) + "/fuzz-seeds";
  const std::string folder = root + "/" + target;
  mkdir(root.c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  ASSERT_NE(f, nullptr) << folder;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

TEST(ImageSeedsTest, EveryWriterFileIsAcceptedByItsLoaderAndTheDispatcher) {
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.name);
    OwnedImage own, any;
    EXPECT_EQ(LoadWith(seed.loader, seed.data, &own.img), 0);
    EXPECT_EQ(Dispatch(seed.data, &any.img), 0);
    EXPECT_EQ(any.img.width, own.img.width);
    WriteSeed(seed.target, seed.name, seed.data);
    WriteSeed("image", seed.name, Cat(Bytes{static_cast<uint8_t>(seed.name.size() & 7)}, seed.data));
  }
}

TEST(ImageSeedsTest, DibSeedsAreTakenByCreateBaseImageFromDib) {
  struct DibSeedCase {
    const char* name;
    Bytes data;
  };
  const DibSeedCase cases[] = {
      {"topdown16.dib", DibSeed(3, -2, 16, BI_RGB, {}, 16)},
      {"bottomup24.dib", DibSeed(3, 2, 24, BI_RGB, {}, 24)},
      {"fields565.dib", DibSeed(3, -2, 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}, 16)},
      {"fields32-bottomup.dib", DibSeed(2, 2, 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 16)},
      {"palette8.dib", DibSeed(5, 2, 8, BI_RGB, Ramp(256), 16)},
      {"palette4.dib", DibSeed(5, -2, 4, BI_RGB, Ramp(16), 8)},
      {"mono.dib", DibSeed(9, 2, 1, BI_RGB, Ramp(2), 8)},
  };
  for (const DibSeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The harness layout read back as the harness reads it.
    DibInfoBlock block;
    std::memset(&block, 0, sizeof(block));
    BITMAPINFOHEADER& h = block.info.bmiHeader;
    std::memcpy(&h.biWidth, c.data.data() + 4, 4);
    std::memcpy(&h.biHeight, c.data.data() + 8, 4);
    std::memcpy(&h.biBitCount, c.data.data() + 14, 2);
    std::memcpy(&h.biCompression, c.data.data() + 16, 4);
    const size_t entries = h.biBitCount <= 8 ? (size_t{1} << h.biBitCount) : 3;
    std::memcpy(block.info.bmiColors, c.data.data() + 40, entries * 4);
    OwnedImage img;
    EXPECT_GE(CreateBaseImageFromDib(&block.info, c.data.data() + 40 + entries * 4, &img.img, 1), 0);
    WriteSeed("image_dib", c.name, c.data);
  }
}

}  // namespace
