// The pixel-format descriptor of every pixel buffer outside the device.
#pragma once
#include <cstdint>

enum ColorFormatKind : uint8_t {
  COLOR_FORMAT_PLAIN = 0,
  COLOR_FORMAT_DXT1 = 1,
  COLOR_FORMAT_DXT2 = 2,
  COLOR_FORMAT_DXT3 = 3,
  COLOR_FORMAT_DXT4 = 4,
  COLOR_FORMAT_DXT5 = 5,
};

struct ColorFormat {
  uint8_t kind;
  uint8_t channelCount;
  uint8_t channelBits;
  uint8_t isFloat;
  uint8_t bytesPerPixel;
  uint8_t bitDepth;
  uint8_t fixedShift;
  uint8_t fixedWidth;
  uint8_t redWidth, greenWidth, blueWidth, alphaWidth;
  uint8_t redShift, greenShift, blueShift, alphaShift;
  uint32_t redMask, greenMask, blueMask, alphaMask;
  uint32_t fixedBits;
  uint8_t palette[256][4];  // blue, green, red, fourth byte (reported as alpha)
};

int SetColorFormatP8(ColorFormat* f);
int SetColorFormatGrey8(ColorFormat* f);
int SetColorFormatXRGB8(ColorFormat* f);
int SetColorFormatARGB8(ColorFormat* f);
int SetColorFormatRGB8(ColorFormat* f);
int SetColorFormatFromMasks(ColorFormat* f, int bitDepth, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                            uint32_t alphaMask, int channelCount, int channelBits, uint8_t isFloat);
void UpdateFixedBits(ColorFormat* f);
uint32_t MatchColorValue(const ColorFormat* f, int r, int g, int b, uint8_t a);
int DecodeColorValue(const ColorFormat* f, uint32_t value, int* r, int* g, int* b, int* a);

// Lowest set bit and the length of the run of set bits from there upwards.
inline void MaskRun(uint32_t mask, uint8_t* shift, uint8_t* width) {
  if (mask == 0) {
    *shift = 0;
    *width = 0;
    return;
  }
  int s = 0;
  while (!((mask >> s) & 1)) s++;
  int w = 0;
  while (s + w < 32 && ((mask >> (s + w)) & 1)) w++;
  *shift = static_cast<uint8_t>(s);
  *width = static_cast<uint8_t>(w);
}
// The field under mask moved down by shift; 0 for a shift past bit 31.
inline uint32_t MaskedField(uint32_t value, uint32_t mask, int shift) {
  return shift > 31 ? 0 : (value & mask) >> shift;
}
