// Base images: creation and release, sizes, pixel access, mirroring, the 180-degree
// turn, halving for mip levels and stretching.
#include "graphics/image/baseimage.h"

#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "graphics/image/dxt.h"
#include "graphics/image/pixelconvert.h"

namespace {

bool g_initialised = false;

uint32_t ReadValue(const uint8_t* p, int bpp) {
  switch (bpp) {
    case 1:
      return p[0];
    case 2:
      return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3:
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    case 4:
      return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
             static_cast<uint32_t>(p[3]) << 24;
    default:
      return 0;
  }
}

void WriteValue(uint8_t* p, int bpp, uint32_t v) {
  for (int i = 0; i < bpp && i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t* PixelAt(const BaseImage* img, int x, int y) {
  return img->pixels + static_cast<ptrdiff_t>(y) * img->pitch + static_cast<ptrdiff_t>(x) * img->format.bytesPerPixel;
}

bool Inside(const BaseImage* img, int x, int y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(img->width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(img->height);
}

// A field placed in the byte that ends at bit (top - 1), its top bit at the top of
// the byte: narrower fields move up (no bit replication), wider ones keep their top
// 8 bits.
uint32_t AlignTop(uint32_t field, int width, int top) {
  if (width <= 0) return 0;
  if (width > 8) return (field >> (width - 8)) << (top - 8);
  return field << (top - width);
}

void SwapBytes(uint8_t* a, uint8_t* b, int n) {
  uint8_t t[4];
  std::memcpy(t, a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, t, n);
}

}  // namespace

int InitBaseImageModule() {
  if (g_initialised) return -1;
  g_initialised = true;
  return 0;
}

int EndBaseImageModule() {
  if (!g_initialised) return -1;
  g_initialised = false;
  return 0;
}

int CreateBaseImage(int w, int h, const ColorFormat* fmt, BaseImage* out) {
  const ColorFormat format = *fmt;  // fmt may point into out
  out->format = format;
  out->width = w;
  out->height = h;
  out->pixels = nullptr;
  out->mipCount = 0;
  out->pitch = 0;
  if (w < 0 || h < 0) {
    WriteLogF("基本イメージのサイズが不正です(%d x %d)", w, h);
    return -1;
  }
  const int64_t pitch = (static_cast<int64_t>(format.bytesPerPixel) * w + 3) & ~static_cast<int64_t>(3);
  const int64_t bytes = pitch * h;
  if (bytes > kBaseImageMaxBytes) {
    WriteLogF("基本イメージが大きすぎます(%d x %d)", w, h);
    return -1;
  }
  out->pitch = static_cast<int32_t>(pitch);
  if (bytes == 0) return 0;
  out->pixels = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  return out->pixels ? 0 : -1;
}

int CreateBaseImageXRGB8(int w, int h, BaseImage* out) {
  SetColorFormatXRGB8(&out->format);
  return CreateBaseImage(w, h, &out->format, out);
}

int CreateBaseImageARGB8(int w, int h, BaseImage* out) {
  SetColorFormatARGB8(&out->format);
  return CreateBaseImage(w, h, &out->format, out);
}

int ReleaseBaseImage(BaseImage* img) {
  if (img->pixels) TrackedFree(img->pixels);
  std::memset(img, 0, sizeof(*img));
  return 0;
}

int64_t GetBaseImageDataSize(const BaseImage* img) {
  const int kind = img->format.kind;
  if (kind > COLOR_FORMAT_DXT5) return -1;
  const int64_t w = img->width > 0 ? img->width : 0;
  const int64_t h = img->height > 0 ? img->height : 0;
  if (kind == COLOR_FORMAT_PLAIN) {
    int64_t level = static_cast<int64_t>(img->pitch > 0 ? img->pitch : 0) * h;
    int64_t total = level;
    for (int i = 1; i < img->mipCount && level > 0; i++) {
      level /= 4;
      total += level;
    }
    return total;
  }
  // Each level holds whole 4 x 4 blocks, a partly covered one included.
  const int64_t blockBytes = kind == COLOR_FORMAT_DXT1 ? 8 : 16;
  const int levels = img->mipCount < 2 ? 1 : img->mipCount;
  int64_t lw = w, lh = h, total = 0;
  for (int i = 0; i < levels; i++) {
    if (i > 0 && lw <= 1 && lh <= 1) {
      total += static_cast<int64_t>(levels - i) * blockBytes;  // every further level is one block
      break;
    }
    total += (lw + 3) / 4 * ((lh + 3) / 4) * blockBytes;
    lw = lw > 1 ? lw / 2 : 1;
    lh = lh > 1 ? lh / 2 : 1;
  }
  return total;
}

int ClearBaseImageRect(BaseImage* img, int x, int y, int w, int h) {
  if (img->format.kind != COLOR_FORMAT_PLAIN || !img->pixels) return 0;
  int64_t x1 = x, y1 = y, x2 = static_cast<int64_t>(x) + w, y2 = static_cast<int64_t>(y) + h;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > img->width) x2 = img->width;
  if (y2 > img->height) y2 = img->height;
  if (x2 <= x1 || y2 <= y1) return 0;
  const size_t rowBytes = static_cast<size_t>(x2 - x1) * img->format.bytesPerPixel;
  for (int64_t row = y1; row < y2; row++)
    std::memset(PixelAt(img, static_cast<int>(x1), static_cast<int>(row)), 0, rowBytes);
  return 0;
}

uint32_t GetBaseImagePixelARGB(const BaseImage* img, int x, int y) {
  const ColorFormat& f = img->format;
  if (!img->pixels || f.kind != COLOR_FORMAT_PLAIN || !Inside(img, x, y)) return 0;
  if (f.bytesPerPixel < 1 || f.bytesPerPixel > 4) return 0;
  const uint32_t v = ReadValue(PixelAt(img, x, y), f.bytesPerPixel);
  if (f.bytesPerPixel == 1) return ReadValue(f.palette[v], 3);
  const auto field = [v](uint32_t mask, int shift) { return shift > 31 ? 0u : (v & mask) >> shift; };
  uint32_t out = AlignTop(field(f.blueMask, f.blueShift), f.blueWidth, 8) |
                 AlignTop(field(f.greenMask, f.greenShift), f.greenWidth, 16) |
                 AlignTop(field(f.redMask, f.redShift), f.redWidth, 24);
  if (f.alphaWidth != 0) out |= AlignTop(field(f.alphaMask, f.alphaShift), f.alphaWidth, 32);
  return out;
}

int SetBaseImagePixel(BaseImage* img, int x, int y, int r, int g, int b, int a) {
  if (DecompressBaseImage(img) != 0) return -1;
  if (!Inside(img, x, y) || !img->pixels) return -1;
  const int bpp = img->format.bytesPerPixel;
  if (bpp < 1 || bpp > 4) return 0;
  WriteValue(PixelAt(img, x, y), bpp, MatchColorValue(&img->format, r, g, b, static_cast<uint8_t>(a)));
  return 0;
}

int GetBaseImagePixel(BaseImage* img, int x, int y, int* r, int* g, int* b, int* a) {
  if (DecompressBaseImage(img) != 0) return -1;
  if (!Inside(img, x, y) || !img->pixels) return -1;
  const int bpp = img->format.bytesPerPixel;
  if (bpp < 1 || bpp > 4) return -1;
  const uint32_t v = ReadValue(PixelAt(img, x, y), bpp);
  if (bpp == 1) {
    const uint8_t* e = img->format.palette[v];
    if (r) *r = e[2];
    if (g) *g = e[1];
    if (b) *b = e[0];
    if (a) *a = e[3];
    return 0;
  }
  return DecodeColorValue(&img->format, v, r, g, b, a);
}

int MirrorBaseImage(BaseImage* img) {
  if (img->width <= 0 || img->height <= 0 || !img->pixels) return -1;
  if (img->format.kind != COLOR_FORMAT_PLAIN) return -1;  // callers decompress first
  const int bpp = img->format.bytesPerPixel;
  if (bpp < 1 || bpp > 4) return 0;
  for (int y = 0; y < img->height; y++)
    for (int x = 0; x < img->width / 2; x++) SwapBytes(PixelAt(img, x, y), PixelAt(img, img->width - 1 - x, y), bpp);
  return 0;
}

int RotateBaseImage180(BaseImage* img) {
  if (img->format.kind != COLOR_FORMAT_PLAIN) return -1;
  const int bpp = img->format.bytesPerPixel;
  if (bpp < 1 || bpp > 4) return 0;
  if (img->width <= 0 || img->height <= 0) return 0;
  if (!img->pixels) return -1;
  const int w = img->width, h = img->height;
  for (int y = 0; y < h / 2; y++)
    for (int x = 0; x < w; x++) SwapBytes(PixelAt(img, x, y), PixelAt(img, w - 1 - x, h - 1 - y), bpp);
  if (h & 1) {
    const int y = h / 2;
    for (int x = 0; x < w / 2; x++) SwapBytes(PixelAt(img, x, y), PixelAt(img, w - 1 - x, y), bpp);
  }
  return 0;
}

int HalveImage(const ColorFormat* fmt, uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int dstX, int dstY,
               int srcX, int srcY, int w, int h) {
  if (w < 0 || h < 0 || ((w & 1) && w != 1) || ((h & 1) && h != 1)) return -1;
  const int depth = fmt->bitDepth;
  if (depth != 16 && depth != 32) return (w == 1 && h == 1) ? 0 : -1;
  if (w == 0 || h == 0) return 0;
  if (!dst || !src) return -1;
  const int bpp = depth / 8;
  const auto in = [&](int x, int y) {
    return ReadValue(src + static_cast<ptrdiff_t>(srcY + y) * srcPitch + static_cast<ptrdiff_t>(srcX + x) * bpp, bpp);
  };
  const auto out = [&](int x, int y, uint32_t v) {
    WriteValue(dst + static_cast<ptrdiff_t>(dstY + y) * dstPitch + static_cast<ptrdiff_t>(dstX + x) * bpp, bpp, v);
  };
  if (w == 1 && h == 1) {
    out(0, 0, in(0, 0));
    return 0;
  }
  const uint32_t masks[4] = {fmt->redMask, fmt->greenMask, fmt->blueMask, fmt->alphaMask};
  const int shifts[4] = {fmt->redShift, fmt->greenShift, fmt->blueShift, fmt->alphaShift};
  const auto mean = [&](const uint32_t* px, int n, int log2n) {
    uint32_t v = 0;
    for (int c = 0; c < 4; c++) {
      if (shifts[c] > 31) continue;
      uint64_t sum = 0;
      for (int i = 0; i < n; i++) sum += (px[i] & masks[c]) >> shifts[c];
      v |= static_cast<uint32_t>(((sum >> log2n) << shifts[c]) & masks[c]);
    }
    return v;
  };
  if (w == 1) {
    for (int j = 0; j < h / 2; j++) {
      const uint32_t px[2] = {in(0, 2 * j), in(0, 2 * j + 1)};
      out(0, j, mean(px, 2, 1));
    }
  } else if (h == 1) {
    for (int i = 0; i < w / 2; i++) {
      const uint32_t px[2] = {in(2 * i, 0), in(2 * i + 1, 0)};
      out(i, 0, mean(px, 2, 1));
    }
  } else {
    for (int j = 0; j < h / 2; j++)
      for (int i = 0; i < w / 2; i++) {
        const uint32_t px[4] = {in(2 * i, 2 * j), in(2 * i + 1, 2 * j), in(2 * i, 2 * j + 1), in(2 * i + 1, 2 * j + 1)};
        out(i, j, mean(px, 4, 2));
      }
  }
  return 0;
}

int StretchBaseImage(int sx1, int sy1, int sx2, int sy2, const BaseImage* src, int dx1, int dy1, int dx2, int dy2,
                     BaseImage* dst, int smooth) {
  if (!(0 <= sx1 && sx1 < sx2 && sx2 <= src->width && 0 <= sy1 && sy1 < sy2 && sy2 <= src->height)) return -1;
  if (!(0 <= dx1 && dx1 < dx2 && dx2 <= dst->width && 0 <= dy1 && dy1 < dy2 && dy2 <= dst->height)) return -1;

  // The source is read, never changed: a DXT source is decoded into a temporary image.
  BaseImage view = *src;
  BaseImage decoded;
  std::memset(&decoded, 0, sizeof(decoded));
  if (src->format.kind != COLOR_FORMAT_PLAIN) {
    if (DecompressBaseImageTo(src, &decoded) != 0) return -1;
    view = decoded;
  }
  const int sw = sx2 - sx1, sh = sy2 - sy1, dw = dx2 - dx1, dh = dy2 - dy1;
  int result = 0;
  if (sw == dw && sh == dh) {
    result = CopyBaseImageRect(sx1, sy1, sw, sh, dx1, dy1, &view, dst);
  } else {
    // A source without an alpha channel (a paletted one included) gives full alpha.
    const bool srcHasAlpha = view.format.alphaWidth != 0 && view.format.bytesPerPixel != 1;
    const auto read = [&](int x, int y, int c[4]) {
      if (x >= view.width) x = view.width - 1;  // neighbours past the edge repeat the edge pixel
      if (y >= view.height) y = view.height - 1;
      c[3] = 255;
      GetBaseImagePixel(&view, x, y, &c[0], &c[1], &c[2], &c[3]);
      if (!srcHasAlpha) c[3] = 255;
    };
    const uint64_t stepX = (static_cast<uint64_t>(sw) << 16) / static_cast<uint64_t>(dw);
    const uint64_t stepY = (static_cast<uint64_t>(sh) << 16) / static_cast<uint64_t>(dh);
    for (int j = 0; j < dh && result == 0; j++) {
      const uint64_t fy = (static_cast<uint64_t>(sy1) << 16) + j * stepY;
      for (int i = 0; i < dw; i++) {
        const uint64_t fx = (static_cast<uint64_t>(sx1) << 16) + i * stepX;
        const int x = static_cast<int>(fx >> 16), y = static_cast<int>(fy >> 16);
        int c[4];
        if (smooth != 1) {
          read(x, y, c);
        } else {
          const uint32_t u = static_cast<uint32_t>(fx & 0xFFFF), v = static_cast<uint32_t>(fy & 0xFFFF);
          const uint32_t weight[4] = {((65535 - v) * (65535 - u)) >> 16, ((65535 - v) * u) >> 16,
                                      ((65535 - u) * v) >> 16, (v * u) >> 16};
          int q[4][4];
          read(x, y, q[0]);
          read(x + 1, y, q[1]);
          read(x, y + 1, q[2]);
          read(x + 1, y + 1, q[3]);
          for (int ch = 0; ch < 4; ch++) {
            uint32_t sum = 0;
            for (int k = 0; k < 4; k++) sum += weight[k] * static_cast<uint32_t>(q[k][ch]);
            c[ch] = static_cast<int>(sum >> 16);
          }
        }
        if (SetBaseImagePixel(dst, dx1 + i, dy1 + j, c[0], c[1], c[2], c[3]) != 0) {
          result = -1;
          break;
        }
      }
    }
  }
  if (decoded.pixels) ReleaseBaseImage(&decoded);
  return result;
}
