#include "platform/gdi/dib.h"

namespace {

struct MaskField {
  int shift = 0;
  int width = 0;  // 0: the channel is absent and reads as 0
};

// Lowest set bit and the run of set bits from there upwards.
MaskField FieldOf(uint32_t mask) {
  MaskField f;
  if (mask == 0) return f;
  while (!(mask >> f.shift & 1)) f.shift++;
  while (f.shift + f.width < 32 && (mask >> (f.shift + f.width) & 1)) f.width++;
  return f;
}

uint8_t Widen8(uint32_t v, MaskField f) {
  if (f.width == 0) return 0;
  const uint32_t c = f.width >= 32 ? v >> f.shift : (v >> f.shift) & ((1u << f.width) - 1);
  if (f.width > 8) return static_cast<uint8_t>(c >> (f.width - 8));
  return static_cast<uint8_t>(c * 255 / ((1u << f.width) - 1));
}

int ColorCount(const BITMAPINFOHEADER& h) {
  const uint32_t full = 1u << h.biBitCount;
  return static_cast<int>(h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full);
}

bool Supported(const BITMAPINFOHEADER& h) {
  if (h.biWidth < 1 || h.biWidth > kDibMaxSide) return false;
  if (h.biHeight == 0 || h.biHeight < -kDibMaxSide || h.biHeight > kDibMaxSide) return false;
  switch (h.biCompression) {
    case BI_RGB:
      return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
             h.biBitCount == 24 || h.biBitCount == 32;
    case BI_BITFIELDS:
      return h.biBitCount == 16 || h.biBitCount == 32;
    default:
      return false;
  }
}

uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

const uint8_t* GetDibColor(const BITMAPINFO* bmi, int i) {
  return reinterpret_cast<const uint8_t*>(bmi->bmiColors) + static_cast<size_t>(i) * 4;
}

uint32_t GetDibMask(const BITMAPINFO* bmi, int i) { return ReadLe(GetDibColor(bmi, i), 4); }

int64_t GetDibSourceStride(const BITMAPINFO* bmi) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!Supported(h)) return -1;
  return (static_cast<int64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
}

int64_t GetDibSourceSize(const BITMAPINFO* bmi) {
  const int64_t stride = GetDibSourceStride(bmi);
  if (stride < 0) return -1;
  const int64_t rows = bmi->bmiHeader.biHeight < 0 ? -static_cast<int64_t>(bmi->bmiHeader.biHeight)
                                                   : bmi->bmiHeader.biHeight;
  const int64_t size = stride * rows;
  return size > kDibMaxBytes ? -1 : size;
}

int64_t GetDib24Stride(int32_t width) { return (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3}; }

int ConvertDibTo24(const BITMAPINFO* bmi, const void* bits, uint8_t* dst, int64_t dstStride) {
  if (!bmi || !bits || !dst) return -1;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  const int64_t srcStride = GetDibSourceStride(bmi);
  if (srcStride < 0 || GetDibSourceSize(bmi) < 0) return -1;
  const int width = h.biWidth;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (dstStride < static_cast<int64_t>(width) * 3) return -1;
  const int bpp = h.biBitCount;

  MaskField red, green, blue;
  if (bpp == 16 || bpp == 32) {
    uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F};
    if (h.biCompression == BI_BITFIELDS) {
      for (int i = 0; i < 3; i++) masks[i] = GetDibMask(bmi, i);
      const uint32_t inside = bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
      if ((masks[0] | masks[1] | masks[2]) == 0) return -1;
      if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return -1;
      if ((masks[0] | masks[1] | masks[2]) & ~inside) return -1;
    } else if (bpp == 32) {
      masks[0] = 0xFF0000;
      masks[1] = 0xFF00;
      masks[2] = 0xFF;
    }
    red = FieldOf(masks[0]);
    green = FieldOf(masks[1]);
    blue = FieldOf(masks[2]);
  }

  // The colour table as B, G, R triples; entries past it are black.
  uint8_t table[256][3] = {};
  if (bpp <= 8) {
    const int count = ColorCount(h);
    for (int i = 0; i < count; i++) {
      const uint8_t* e = GetDibColor(bmi, i);
      table[i][0] = e[0];
      table[i][1] = e[1];
      table[i][2] = e[2];
    }
  }

  const uint8_t* src = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < rows; y++) {
    const int fileRow = h.biHeight < 0 ? y : rows - 1 - y;
    const uint8_t* s = src + fileRow * srcStride;
    uint8_t* d = dst + y * dstStride;
    for (int x = 0; x < width; x++, d += 3) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / bpp;
          const int bit = 8 - bpp * (x % perByte + 1);
          const int index = (s[x / perByte] >> bit) & ((1 << bpp) - 1);
          d[0] = table[index][0];
          d[1] = table[index][1];
          d[2] = table[index][2];
          break;
        }
        case 24:
          d[0] = s[x * 3];
          d[1] = s[x * 3 + 1];
          d[2] = s[x * 3 + 2];
          break;
        default: {  // 16 or 32
          const uint32_t v = ReadLe(s + x * (bpp / 8), bpp / 8);
          d[0] = Widen8(v, blue);
          d[1] = Widen8(v, green);
          d[2] = Widen8(v, red);
          break;
        }
      }
    }
  }
  return 0;
}
