// YUV to B, G, R, A in 15-bit fixed point: factors 1.772, 0.344, 0.714 and 1.402
// in units of 1/32768, luma neither scaled nor offset.
#include "graphics/image/yuv.h"

#include "core/log.h"

namespace {

inline uint8_t Clamp15(int32_t t) {
  if (t < 0) return 0;
  if (t > 0x7F8000) return 255;
  return static_cast<uint8_t>(t >> 15);
}

inline void Pixel(const BaseImage* out, int x, int y, int luma, int u, int v) {
  YuvToBgra(luma, u, v, out->pixels + static_cast<ptrdiff_t>(y) * out->pitch + static_cast<ptrdiff_t>(x) * 4);
}

// The output must hold w x h pixels of 4 bytes.
bool OutputFits(const BaseImage* out, int w, int h, const char* layout) {
  if (w < 0 || h < 0) {
    WriteLogF("%s の画像サイズが不正です(%d x %d)", layout, w, h);
    return false;
  }
  if (w == 0 || h == 0) return true;
  if (!out->pixels || out->format.bytesPerPixel != 4 || out->width < w || out->height < h ||
      out->pitch < static_cast<int64_t>(w) * 4) {
    WriteLogF("%s の変換先イメージが小さすぎます(%d x %d)", layout, w, h);
    return false;
  }
  return true;
}

bool InputFits(const uint8_t* data, size_t size, uint64_t needed, const char* layout) {
  if (needed == 0) return true;
  if (!data || size < needed) {
    WriteLogF("%s のデータが足りません(%zu / %llu バイト)", layout, data ? size : 0,
              static_cast<unsigned long long>(needed));
    return false;
  }
  return true;
}

// Luma stride of a planar layout; 0 when the given one is shorter than a row.
int64_t PlanarStride(int stride, int w) { return stride == 0 ? w : (stride >= w ? stride : 0); }

// Packed layouts: 4 bytes per pixel pair.
int ConvertPacked(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out, const char* layout,
                  int yOff0, int uOff, int yOff1, int vOff) {
  if (!OutputFits(out, w, h, layout)) return -1;
  if (w == 0 || h == 0) return 0;
  const int64_t s = stride == 0 ? 2 * static_cast<int64_t>(w) : stride;
  const int pairs = w / 2;
  if (s < 2 * static_cast<int64_t>(w)) {
    WriteLogF("%s の行の長さが不正です(%d)", layout, stride);
    return -1;
  }
  const uint64_t needed = pairs == 0 ? 0 : static_cast<uint64_t>(h - 1) * s + 4 * static_cast<uint64_t>(pairs);
  if (!InputFits(data, size, needed, layout)) return -1;
  for (int y = 0; y < h; y++) {
    const uint8_t* row = data + y * s;
    for (int i = 0; i < pairs; i++, row += 4) {
      const int u = row[uOff], v = row[vOff];
      Pixel(out, 2 * i, y, row[yOff0], u, v);
      Pixel(out, 2 * i + 1, y, row[yOff1], u, v);
    }
  }
  return 0;
}

// YV12 and NV12: one chroma sample per 2 x 2 block.
int ConvertBlocks(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out, bool nv12) {
  const char* layout = nv12 ? "NV12" : "YV12";
  if (!OutputFits(out, w, h, layout)) return -1;
  if (w == 0 || h == 0) return 0;
  const int64_t s = PlanarStride(stride, w);
  if (s == 0) {
    WriteLogF("%s の行の長さが不正です(%d)", layout, stride);
    return -1;
  }
  const int cw = w / 2, ch = h / 2;
  if (cw == 0 || ch == 0) return 0;
  const uint64_t lumaEnd = static_cast<uint64_t>(2 * ch - 1) * s + 2 * static_cast<uint64_t>(cw);
  const uint64_t planeEnd = static_cast<uint64_t>(s) * h;
  uint64_t vOff, uOff, chromaStride, chromaEnd;
  if (nv12) {
    chromaStride = s;
    uOff = planeEnd;
    vOff = planeEnd + 1;
    chromaEnd = planeEnd + (ch - 1) * chromaStride + 2 * static_cast<uint64_t>(cw);
  } else {
    chromaStride = s / 2;
    vOff = planeEnd;
    uOff = planeEnd + planeEnd / 4;
    chromaEnd = uOff + (ch - 1) * chromaStride + cw;
  }
  const uint64_t needed = chromaEnd > lumaEnd ? chromaEnd : lumaEnd;
  if (!InputFits(data, size, needed, layout)) return -1;
  const int step = nv12 ? 2 : 1;
  for (int j = 0; j < ch; j++) {
    const uint8_t* y0 = data + 2 * j * s;
    const uint8_t* y1 = y0 + s;
    const uint8_t* cu = data + uOff + j * chromaStride;
    const uint8_t* cv = data + vOff + j * chromaStride;
    for (int i = 0; i < cw; i++) {
      const int u = cu[i * step], v = cv[i * step];
      Pixel(out, 2 * i, 2 * j, y0[2 * i], u, v);
      Pixel(out, 2 * i + 1, 2 * j, y0[2 * i + 1], u, v);
      Pixel(out, 2 * i, 2 * j + 1, y1[2 * i], u, v);
      Pixel(out, 2 * i + 1, 2 * j + 1, y1[2 * i + 1], u, v);
    }
  }
  return 0;
}

}  // namespace

void YuvToBgra(int y, int u, int v, uint8_t out[4]) {
  u -= 128;
  v -= 128;
  const int32_t l = y * 32768;
  out[0] = Clamp15(l + 58064 * u);
  out[1] = Clamp15(l - 11272 * u - 23396 * v);
  out[2] = Clamp15(l + 45940 * v);
  out[3] = 255;
}

int ConvertYV12ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  return ConvertBlocks(data, size, w, h, stride, out, false);
}

int ConvertNV12ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  return ConvertBlocks(data, size, w, h, stride, out, true);
}

int ConvertNV11ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  if (!OutputFits(out, w, h, "NV11")) return -1;
  if (w == 0 || h == 0) return 0;
  const int64_t s = PlanarStride(stride, w);
  if (s == 0) {
    WriteLogF("NV11 の行の長さが不正です(%d)", stride);
    return -1;
  }
  const int groups = w / 4;
  if (groups == 0) return 0;
  const uint64_t chromaStride = s / 2;
  const uint64_t lumaEnd = static_cast<uint64_t>(h - 1) * s + 4 * static_cast<uint64_t>(groups);
  const uint64_t chromaOff = static_cast<uint64_t>(s) * h;
  const uint64_t chromaEnd = chromaOff + (h - 1) * chromaStride + 2 * static_cast<uint64_t>(groups);
  if (!InputFits(data, size, chromaEnd > lumaEnd ? chromaEnd : lumaEnd, "NV11")) return -1;
  for (int y = 0; y < h; y++) {
    const uint8_t* luma = data + y * s;
    const uint8_t* chroma = data + chromaOff + y * chromaStride;
    for (int g = 0; g < groups; g++) {
      const int u = chroma[2 * g], v = chroma[2 * g + 1];
      for (int k = 0; k < 4; k++) Pixel(out, 4 * g + k, y, luma[4 * g + k], u, v);
    }
  }
  return 0;
}

int ConvertYUY2ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  return ConvertPacked(data, size, w, h, stride, out, "YUY2", 0, 1, 2, 3);
}

int ConvertUYVYToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  return ConvertPacked(data, size, w, h, stride, out, "UYVY", 1, 0, 3, 2);
}

int ConvertYVYUToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out) {
  return ConvertPacked(data, size, w, h, stride, out, "YVYU", 0, 3, 2, 1);
}
