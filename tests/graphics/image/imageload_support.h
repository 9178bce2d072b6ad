// Test writers for image files (BMP, TGA, DDS, raw BGRA by hand; PNG and JPEG
// through the libraries' write APIs), memory streams for the loaders, and a
// count of live tracked blocks for leak checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/baseimage.h"
#include "graphics/image/imageload.h"

namespace imgtest {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);
Bytes Cat(Bytes a, const Bytes& b);

// ---- BMP ----
struct BmpFile {
  int32_t width = 1;
  int32_t height = 1;  // negative: top-down
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB each, written B, G, R, 0
  std::vector<uint32_t> masks;    // written as u32 after the header
  Bytes payload;                  // the pixel data as stored
  int64_t offBitsDelta = 0;       // added to the true offset of the payload
  uint32_t headerSize = 40;       // above 40: the masks, then 0xA5 bytes, end the header
};
Bytes WriteBmp(const BmpFile& f);
// Rows of pixel values (top row first) packed as a BI_RGB payload: indices MSB
// first for 1, 4 and 8 bits, little-endian values for 16 and 32, 0xRRGGBB as B,
// G, R for 24; rows padded to 4 bytes, stored bottom row first unless topDown.
Bytes PackBmpRows(const std::vector<std::vector<uint32_t>>& rows, int bitCount, bool topDown);

// ---- TGA ----
struct TgaFile {
  uint8_t type = 2;
  uint8_t mapType = 0;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t xOrigin = 0;
  uint16_t yOrigin = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  uint8_t pixelBits = 24;
  uint8_t descriptor = 0x20;  // top-down, left to right
  Bytes id;
  Bytes colorMap;
  Bytes data;
  bool footer = false;
  uint32_t extensionOffset = 0;
};
Bytes WriteTga(const TgaFile& f);

// ---- DDS ----
constexpr uint32_t kDdsdCaps = 0x1, kDdsdHeight = 0x2, kDdsdWidth = 0x4, kDdsdPitch = 0x8,
                   kDdsdPixelFormat = 0x1000, kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdpfAlphaPixels = 0x1, kDdpfFourCc = 0x4, kDdpfRgb = 0x40;
constexpr uint32_t kDdsCapsComplex = 0x8, kDdsCapsTexture = 0x1000, kDdsCapsMipMap = 0x400000;
struct DdsFile {
  uint32_t flags = kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t pitchOrSize = 0;
  uint32_t mipCount = 0;
  uint32_t pfFlags = kDdpfRgb;
  uint32_t fourCc = 0;
  uint32_t rgbBits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  uint32_t caps = kDdsCapsTexture;
  Bytes data;
};
Bytes WriteDds(const DdsFile& f);
uint32_t FourCc(const char* s);

// ---- raw BGRA ----
Bytes WriteBgra(uint32_t channelCode, int32_t width, int32_t height, const Bytes& data);

// ---- PNG (libpng) ----
struct PngFile {
  int width = 1;
  int height = 1;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlace = false;
  // Samples per row (width x channels), each at bitDepth bits, top row first.
  std::vector<std::vector<uint16_t>> rows;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  Bytes paletteAlpha;             // tRNS for a paletted image (empty: none)
  int transparentGrey = -1;       // tRNS for a grey image
};
Bytes WritePng(const PngFile& f);

// ---- JPEG (libjpeg) ----
struct JpegFile {
  int width = 1;
  int height = 1;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK
  Bytes samples;       // interleaved, top row first
  int quality = 95;
  bool progressive = false;
};
Bytes WriteJpeg(const JpegFile& f);

// ---- loading ----
// A memory stream over a copy of the bytes; the stream is closed with the object.
class MemImageStream {
 public:
  explicit MemImageStream(const Bytes& data);
  ~MemImageStream();
  MemImageStream(const MemImageStream&) = delete;
  MemImageStream& operator=(const MemImageStream&) = delete;
  ImageStream* get() { return &stream_; }

 private:
  Bytes data_;
  ImageStream stream_;
};

// A base image released at the end of its scope.
struct OwnedImage {
  BaseImage img{};
  OwnedImage() = default;
  ~OwnedImage();
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
};

// Runs one loader over the bytes (from offset 0).
int LoadWith(ImageLoaderFn loader, const Bytes& data, BaseImage* out);
// The dispatcher with default settings over the bytes.
int Dispatch(const Bytes& data, BaseImage* out);
// The first n bytes of row y.
Bytes RowBytes(const BaseImage& img, int y, int n);
// All rows' first width x bytesPerPixel bytes, top to bottom.
Bytes PixelBytes(const BaseImage& img);
// The whole record is zero.
bool IsZeroImage(const BaseImage& img);

// Blocks of tracked memory alive now.
int LiveTrackedBlocks();

}  // namespace imgtest
