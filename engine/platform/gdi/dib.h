// Device-independent bitmaps: the description records the engine exchanges with
// the platform, and the converter that draws any supported DIB into a 24-bit
// top-down buffer (what a DIB section plus SetDIBitsToDevice gave the engine).
#pragma once
#include <cstddef>
#include <cstdint>

// Records in memory only; files are read field by field.
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // negative: rows top to bottom
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is 40 bytes");

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

// The colour table (or the three bit-field masks, as little-endian u32) follows
// the header; callers give as many entries as the description needs.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A description with room for a 256-colour table or three masks, and one spare.
struct DibInfoBlock {
  BITMAPINFO info;
  RGBQUAD moreColors[256];
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr int DIB_RGB_COLORS = 0;

// Entry i of the colour table (bytes blue, green, red, reserved).
const uint8_t* GetDibColor(const BITMAPINFO* bmi, int i);
// Bit-field mask i (0 red, 1 green, 2 blue) from the words after the header.
uint32_t GetDibMask(const BITMAPINFO* bmi, int i);

// Largest side and pixel block the converter takes.
constexpr int32_t kDibMaxSide = 16384;
constexpr int64_t kDibMaxBytes = int64_t{512} << 20;

// Bytes of one source row (4-byte aligned) and of the whole source (stride x
// rows) of a DIB that ConvertDibTo24 takes; -1 for any other description: BI_RGB
// at 1, 4, 8, 16, 24 or 32 bits and BI_BITFIELDS at 16 or 32 bits, width 1 to
// kDibMaxSide, height 1 to kDibMaxSide either way up.
int64_t GetDibSourceStride(const BITMAPINFO* bmi);
int64_t GetDibSourceSize(const BITMAPINFO* bmi);
// Row bytes of a 24-bit DIB of this width: 3 x width rounded up to 4.
int64_t GetDib24Stride(int32_t width);

// Draws bits, described by bmi, into dst: |biHeight| rows top to bottom of
// biWidth pixels B, G, R, dstStride bytes apart. Palette indices past the table
// (biClrUsed entries, else 2^biBitCount) give black; channels narrower than 8
// bits widen by c x 255 / (2^width - 1), wider ones keep their top 8 bits.
// bits must hold GetDibSourceSize bytes. 0, or -1 (nothing written) for a
// description GetDibSourceSize refuses, bit-field masks that overlap, leave the
// pixel or are all zero, a NULL buffer or a dstStride below the row.
int ConvertDibTo24(const BITMAPINFO* bmi, const void* bits, uint8_t* dst, int64_t dstStride);
