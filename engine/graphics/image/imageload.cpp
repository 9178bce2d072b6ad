// The loader dispatch, the alpha file name, and the BMP (with RLE8 and RLE4), raw
// BGRA, TGA and DDS loaders. Every size from a file is checked in 64 bits against
// the data that is really there before anything is allocated or copied.
#include "graphics/image/imageload.h"

#include <cstring>

#include "core/base.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/image/pngjpeg.h"
#include "platform/gdi/dib.h"
#include "platform/os/bytes.h"

namespace {

ImageLoaderFn g_userLoaders[kUserImageLoaderSlots] = {};
int g_userLoaderCount = 0;

constexpr ImageLoaderFn kBuiltinImageLoaders[] = {LoadBmpImage,  LoadJpegImage, LoadPngImage,
                                                  LoadBgraImage, LoadTgaImage,  LoadDdsImage};

uint8_t* Alloc(int64_t bytes) {
  if (bytes <= 0) return nullptr;
  return static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
}
uint8_t* AllocZero(int64_t bytes) {
  if (bytes <= 0) return nullptr;
  return static_cast<uint8_t*>(TrackedCalloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
}
void Free(void* p) {
  if (p) TrackedFree(p);
}

int SeekStream(ImageStream* s, int64_t offset, int origin) { return s->funcs.seek(s->value, offset, origin); }
int64_t TellStream(ImageStream* s) { return s->funcs.tell(s->value); }

// Total length of the stream, the position left at 0; -1 when it cannot be had.
int64_t StreamLength(ImageStream* s) {
  if (SeekStream(s, 0, 2) != 0) return -1;
  const int64_t length = TellStream(s);
  if (SeekStream(s, 0, 0) != 0) return -1;
  return length;
}

// A finished image: only now is out written.
int Deliver(BaseImage* out, const ColorFormat& format, int width, int height, int64_t pitch, uint8_t* pixels,
            int mipCount) {
  std::memset(out, 0, sizeof(*out));
  out->format = format;
  out->width = width;
  out->height = height;
  out->pitch = static_cast<int32_t>(pitch);
  out->pixels = pixels;
  out->mipCount = mipCount;
  return 0;
}

// ---- BMP ----

// RLE8 (four false) or RLE4 codes into a zeroed buffer of rows x stride bytes, one
// byte per pixel, starting at the bottom row for a bottom-up image. Runs are cut
// at the end of their row; a delta out of the image, or data that ends before
// the end-of-bitmap code or the last row, refuses the image.
int DecodeBmpRle(const uint8_t* data, size_t size, bool four, int width, int rows, bool bottomUp, uint8_t* dst,
                 int64_t stride) {
  size_t p = 0;
  int x = 0;
  int r = 0;  // rows done, in decode order
  auto put = [&](uint8_t v) {
    if (x < width) {
      const int64_t row = bottomUp ? rows - 1 - r : r;
      dst[row * stride + x] = v;
      x++;
    }
  };
  for (;;) {
    if (size - p < 2) return -1;
    const uint8_t n = data[p];
    const uint8_t v = data[p + 1];
    p += 2;
    if (n > 0) {
      for (int i = 0; i < n && x < width; i++) put(four ? ((i & 1) ? v & 15 : v >> 4) : v);
      continue;
    }
    if (v == 0) {  // end of row
      x = 0;
      if (++r == rows) return 0;
      continue;
    }
    if (v == 1) return 0;  // end of bitmap
    if (v == 2) {          // delta
      if (size - p < 2) return -1;
      const int nx = x + data[p];
      const int nr = r + data[p + 1];
      p += 2;
      if (nx > width || nr >= rows) return -1;
      x = nx;
      r = nr;
      continue;
    }
    // Absolute run of v pixels, its bytes padded to an even count.
    const size_t bytes = four ? (v + 1u) / 2 : v;
    if (size - p < bytes) return -1;
    for (int i = 0; i < v && x < width; i++) put(four ? ((i & 1) ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i]);
    p += bytes;
    if ((bytes & 1) && p < size) p++;
  }
}

void CopyPalette(ColorFormat* f, const BITMAPINFO* bmi, int count) {
  for (int i = 0; i < count; i++) {
    const uint8_t* e = GetDibColor(bmi, i);
    f->palette[i][0] = e[0];
    f->palette[i][1] = e[1];
    f->palette[i][2] = e[2];
    f->palette[i][3] = 0;
  }
}

int LoadBmp(ImageStream* st, BaseImage* out, DibInfoBlock* block) {
  const int64_t length = StreamLength(st);
  if (length < 0) return -1;
  uint8_t fileHeader[14];
  uint8_t head[44];
  if (ReadImageStream(st, fileHeader, sizeof(fileHeader)) != 0) return -1;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return -1;
  const uint32_t offBits = Le32(fileHeader + 10);
  if (ReadImageStream(st, head, sizeof(head)) != 0) return -1;

  BITMAPINFOHEADER& h = block->info.bmiHeader;
  h.biSize = Le32(head);
  h.biWidth = static_cast<int32_t>(Le32(head + 4));
  h.biHeight = static_cast<int32_t>(Le32(head + 8));
  h.biPlanes = Le16(head + 12);
  h.biBitCount = Le16(head + 14);
  h.biCompression = Le32(head + 16);
  h.biSizeImage = Le32(head + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(Le32(head + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(Le32(head + 28));
  h.biClrUsed = Le32(head + 32);
  h.biClrImportant = Le32(head + 36);
  // The palette follows the header, whose size is biSize (a longer header ends
  // with more fields); the three masks are the words at 40 in every header.
  uint8_t* colors = reinterpret_cast<uint8_t*>(block->info.bmiColors);
  std::memcpy(colors, head + 40, 4);
  const int bitCount = h.biBitCount;
  if (bitCount <= 8) {
    const size_t paletteBytes = (size_t{1} << bitCount) * 4;
    if (h.biSize > 40) {
      if (static_cast<int64_t>(h.biSize) > length - 14 || SeekStream(st, 14 + static_cast<int64_t>(h.biSize), 0) != 0)
        return -1;
      if (ReadImageStream(st, colors, paletteBytes) != 0) return -1;
    } else if (ReadImageStream(st, colors + 4, paletteBytes - 4) != 0) {
      return -1;
    }
  } else if (h.biCompression == BI_BITFIELDS) {
    if (ReadImageStream(st, colors + 4, 8) != 0) return -1;
  }

  const int width = h.biWidth;
  if (width < 1 || width > kImageMaxSide) return -1;
  if (h.biHeight == 0 || h.biHeight < -kImageMaxSide || h.biHeight > kImageMaxSide) return -1;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool bottomUp = h.biHeight > 0;
  if (offBits > length || SeekStream(st, offBits, 0) != 0) return -1;
  const int64_t available = length - offBits;
  const int64_t srcStride = (static_cast<int64_t>(bitCount) * width + 31) / 32 * 4;

  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  const BITMAPINFO* bmi = &block->info;

  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    const bool four = h.biCompression == BI_RLE4;
    if (bitCount != (four ? 4 : 8)) return -1;
    const int64_t stride = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
    const int64_t bytes = CheckImageSize(width, rows, stride);
    if (bytes < 0 || available < 2) return -1;
    const int64_t dataBytes = available < kImageMaxBytes ? available : kImageMaxBytes;
    uint8_t* data = Alloc(dataBytes);
    uint8_t* pixels = AllocZero(bytes);
    if (!data || !pixels || ReadImageStream(st, data, static_cast<size_t>(dataBytes)) != 0 ||
        DecodeBmpRle(data, static_cast<size_t>(dataBytes), four, width, rows, bottomUp, pixels, stride) != 0) {
      Free(data);
      Free(pixels);
      return -1;
    }
    Free(data);
    SetColorFormatP8(&format);
    CopyPalette(&format, bmi, four ? 16 : 256);
    return Deliver(out, format, width, rows, stride, pixels, 0);
  }

  if (h.biCompression == BI_RGB && (bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32)) {
    const int64_t srcBytes = CheckImageSize(width, rows, srcStride);
    if (srcBytes < 0 || srcBytes > available) return -1;
    uint8_t* src = Alloc(srcBytes);
    if (!src || ReadImageStream(st, src, static_cast<size_t>(srcBytes)) != 0) {
      Free(src);
      return -1;
    }
    if (bitCount == 4) {
      const int64_t stride = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
      uint8_t* pixels = Alloc(stride * rows);
      if (!pixels) {
        Free(src);
        return -1;
      }
      for (int y = 0; y < rows; y++) {
        const uint8_t* s = src + (bottomUp ? rows - 1 - y : y) * srcStride;
        uint8_t* d = pixels + y * stride;
        for (int x = 0; x < width; x++) d[x] = (x & 1) ? s[x / 2] & 15 : s[x / 2] >> 4;
      }
      Free(src);
      SetColorFormatP8(&format);
      CopyPalette(&format, bmi, 16);
      return Deliver(out, format, width, rows, stride, pixels, 0);
    }
    uint8_t* pixels = src;
    if (bottomUp) {
      pixels = Alloc(srcBytes);
      if (!pixels) {
        Free(src);
        return -1;
      }
      for (int y = 0; y < rows; y++)
        std::memcpy(pixels + y * srcStride, src + (rows - 1 - y) * srcStride, static_cast<size_t>(srcStride));
      Free(src);
    }
    if (bitCount == 8) {
      SetColorFormatP8(&format);
      CopyPalette(&format, bmi, 256);
    } else if (bitCount == 24) {
      SetColorFormatRGB8(&format);
    } else {
      SetColorFormatARGB8(&format);
    }
    return Deliver(out, format, width, rows, srcStride, pixels, 0);
  }

  // Everything else is drawn into 24 bits by the DIB converter.
  const int64_t srcBytes = GetDibSourceSize(bmi);
  if (srcBytes < 0 || srcBytes > available) return -1;
  const int64_t stride = GetDib24Stride(width);
  const int64_t bytes = CheckImageSize(width, rows, stride);
  if (bytes < 0) return -1;
  uint8_t* src = Alloc(srcBytes);
  if (!src || ReadImageStream(st, src, static_cast<size_t>(srcBytes)) != 0) {
    Free(src);
    return -1;
  }
  uint8_t* pixels = Alloc(bytes);
  if (!pixels) {
    WriteLog("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
    Free(src);
    return -1;
  }
  const int converted = ConvertDibTo24(bmi, src, pixels, stride);
  Free(src);
  if (converted != 0) {
    Free(pixels);
    return -1;
  }
  SetColorFormatRGB8(&format);
  return Deliver(out, format, width, rows, stride, pixels, 0);
}

// ---- TGA ----

int DecodeTgaRle(const uint8_t* data, size_t size, int elemBytes, int64_t count, uint8_t* dst) {
  size_t p = 0;
  int64_t written = 0;
  while (written < count) {
    if (p >= size) return -1;
    const uint8_t head = data[p++];
    const int64_t run = (head & 0x7F) + 1;
    const int64_t take = run < count - written ? run : count - written;
    if (head & 0x80) {
      if (size - p < static_cast<size_t>(elemBytes)) return -1;
      for (int64_t i = 0; i < take; i++) std::memcpy(dst + (written + i) * elemBytes, data + p, elemBytes);
      p += elemBytes;
    } else {
      const size_t bytes = static_cast<size_t>(run) * elemBytes;
      if (size - p < bytes) return -1;
      std::memcpy(dst + written * elemBytes, data + p, static_cast<size_t>(take) * elemBytes);
      p += bytes;
    }
    written += take;
  }
  return 0;
}

int LoadTga(ImageStream* st, BaseImage* out, uint8_t** work) {
  const int64_t length = StreamLength(st);
  if (length < 0) return -1;
  bool footer = false;
  if (length >= 26 && SeekStream(st, length - 26, 0) == 0) {
    uint8_t f[26];
    if (ReadImageStream(st, f, sizeof(f)) == 0)
      footer = std::memcmp(f + 8, "TRUEVISION-XFILE", 16) == 0 && Le32(f) == 0;
  }
  uint8_t h[18];
  if (SeekStream(st, 0, 0) != 0 || ReadImageStream(st, h, sizeof(h)) != 0) return -1;
  const int idLength = h[0];
  const int mapType = h[1];
  const int type = h[2];
  const int mapFirst = Le16(h + 3);
  const int mapLength = Le16(h + 5);
  const int mapEntryBits = h[7];
  const int width = Le16(h + 12);
  const int height = Le16(h + 14);
  const int pixelBits = h[16];
  const int descriptor = h[17];
  const bool paletted = type == 1 || type == 9;
  const int depth = paletted ? mapEntryBits : pixelBits;
  if (type != 1 && type != 2 && type != 9 && type != 10) return -1;
  if (Le16(h + 8) != 0 || Le16(h + 10) != 0) return -1;
  if (width < 1 || height < 1 || width > 0x2000 || height > 0x2000) return -1;
  if (depth != 16 && depth != 24 && depth != 32) return -1;
  if (paletted && (pixelBits != 8 || mapFirst + mapLength > 256)) return -1;
  if (SeekStream(st, 18 + idLength, 0) != 0) return -1;

  const int bpp = depth / 8;
  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  format.bytesPerPixel = static_cast<uint8_t>(bpp);
  format.bitDepth = static_cast<uint8_t>(depth);
  if (depth == 16) {
    format.redWidth = format.greenWidth = format.blueWidth = 5;
    format.redShift = 10;
    format.greenShift = 5;
    format.redMask = 0x7C00;
    format.greenMask = 0x3E0;
    format.blueMask = 0x1F;
    format.fixedBits = 0x8000;
  } else {
    format.redWidth = format.greenWidth = format.blueWidth = 8;
    format.redShift = 16;
    format.greenShift = 8;
    format.redMask = 0xFF0000;
    format.greenMask = 0xFF00;
    format.blueMask = 0xFF;
    if (depth == 32) {
      format.alphaWidth = 8;
      format.alphaShift = 24;
      format.alphaMask = 0xFF000000;
    }
  }
  const int64_t pitch = static_cast<int64_t>(width) * bpp;
  const int64_t bytes = CheckImageSize(width, height, pitch);
  if (bytes < 0) return -1;
  const int64_t count = static_cast<int64_t>(width) * height;

  uint8_t palette[256 * 4] = {};
  if (paletted) {
    if (ReadImageStream(st, palette + mapFirst * bpp, static_cast<size_t>(mapLength) * bpp) != 0) return -1;
  } else if (mapType == 1 && mapLength > 0) {
    // A colour map before true-colour pixels is skipped.
    if (SeekStream(st, TellStream(st) + static_cast<int64_t>(mapLength) * ((mapEntryBits + 7) / 8), 0) != 0) return -1;
  }

  // Decoded elements: index bytes for the paletted types, pixels for the others.
  const int elemBytes = paletted ? 1 : bpp;
  uint8_t* elems = Alloc(count * elemBytes);
  if (!elems) return -1;
  work[0] = elems;
  if (type == 1 || type == 2) {
    if (ReadImageStream(st, elems, static_cast<size_t>(count) * elemBytes) != 0) return -1;
  } else {
    int64_t rest = GetImageStreamRemaining(st);
    if (footer) rest -= 26;
    if (rest <= 0) return -1;
    const int64_t most = count * (elemBytes + 1);  // one packet head per element at worst
    if (rest > most) rest = most;
    uint8_t* data = Alloc(rest);
    if (!data) return -1;
    work[1] = data;
    if (ReadImageStream(st, data, static_cast<size_t>(rest)) != 0) return -1;
    if (DecodeTgaRle(data, static_cast<size_t>(rest), elemBytes, count, elems) != 0) return -1;
  }

  uint8_t* pixels = elems;
  if (paletted) {
    pixels = Alloc(bytes);
    if (!pixels) return -1;
    work[2] = pixels;
    for (int64_t i = 0; i < count; i++) std::memcpy(pixels + i * bpp, palette + elems[i] * bpp, bpp);
  }
  const bool bottomUp = !(descriptor & 0x20);
  const bool rightToLeft = (descriptor & 0x10) != 0;
  if (bottomUp || rightToLeft) {
    uint8_t* turned = Alloc(bytes);
    if (!turned) return -1;
    work[3] = turned;
    for (int y = 0; y < height; y++) {
      const int dy = bottomUp ? height - 1 - y : y;
      for (int x = 0; x < width; x++) {
        const int dx = rightToLeft ? width - 1 - x : x;
        std::memcpy(turned + dy * pitch + dx * bpp, pixels + y * pitch + x * bpp, bpp);
      }
    }
    pixels = turned;
  }
  // The image keeps pixels; the caller frees the other work buffers.
  for (int i = 0; i < 4; i++)
    if (work[i] == pixels) work[i] = nullptr;
  return Deliver(out, format, width, height, pitch, pixels, 0);
}

// ---- DDS ----

struct DdsFormatRow {
  uint32_t code, depth, red, green, blue, alpha;
};

constexpr DdsFormatRow kDdsFormatTable[] = {
    {20, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {22, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {23, 16, 0xF800, 0x7E0, 0x1F, 0},
    {24, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {25, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {26, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {27, 8, 0xE0, 0x1C, 0x3, 0},
    {29, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {30, 16, 0xF00, 0xF0, 0xF, 0},
    {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {33, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {0xFFFFFFFF, 0, 0, 0, 0, 0},
};

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Depth 8, 16, 24 or 32; some colour; masks that do not overlap and stay inside the pixel.
bool DdsMasksValid(uint32_t depth, const uint32_t m[4]) {
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  if ((m[0] | m[1] | m[2]) == 0) return false;
  uint32_t seen = 0;
  for (int i = 0; i < 4; i++) {
    if (seen & m[i]) return false;
    seen |= m[i];
  }
  return depth == 32 || (seen >> depth) == 0;
}

// A channel of an 8-bit value widened to 8 bits.
uint8_t Channel8(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) shift++;
  int width = 0;
  while (shift + width < 32 && (mask >> (shift + width) & 1)) width++;
  const uint32_t c = (v >> shift) & ((1u << width) - 1);
  return static_cast<uint8_t>(c * 255 / ((1u << width) - 1));
}

int LoadDds(ImageStream* st, BaseImage* out) {
  uint8_t magic[4];
  uint8_t raw[124];
  if (ReadImageStream(st, magic, 4) != 0 || std::memcmp(magic, "DDS", 3) != 0) return -1;
  if (ReadImageStream(st, raw, sizeof(raw)) != 0) return -1;
  uint32_t hd[31];
  for (int i = 0; i < 31; i++) hd[i] = Le32(raw + 4 * i);
  const uint32_t flags = hd[1], height = hd[2], width = hd[3], pitchOrSize = hd[4], mipMapCount = hd[6];
  const uint32_t pfFlags = hd[19], fourCc = hd[20], rgbBits = hd[21];
  const uint32_t caps = hd[26];
  if (width < 1 || height < 1 || width > static_cast<uint32_t>(kImageMaxSide) ||
      height > static_cast<uint32_t>(kImageMaxSide))
    return -1;

  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  int kind = 0;
  uint32_t depth = 0;
  uint32_t masks[4] = {};
  const DdsFormatRow* row = nullptr;
  if (pfFlags == 4)
    for (const DdsFormatRow* r = kDdsFormatTable; r->code != 0xFFFFFFFF; r++)
      if (r->code == fourCc) row = r;
  if (row) {
    depth = row->depth;
    masks[0] = row->red;
    masks[1] = row->green;
    masks[2] = row->blue;
    masks[3] = row->alpha;
  } else if (pfFlags & 4) {
    const uint32_t dxt[5] = {FourCc('D', 'X', 'T', '1'), FourCc('D', 'X', 'T', '2'), FourCc('D', 'X', 'T', '3'),
                             FourCc('D', 'X', 'T', '4'), FourCc('D', 'X', 'T', '5')};
    for (int i = 0; i < 5; i++)
      if (fourCc == dxt[i]) kind = i + 1;
    if (kind == 0) return -1;
  } else if (pfFlags & 0x40) {
    depth = rgbBits;
    for (int i = 0; i < 4; i++) masks[i] = hd[22 + i];
  } else {
    return -1;
  }

  int mipCount = 0;
  if ((flags & 0x20000) && (caps & 0x400008) == 0x400008) {
    uint32_t side = width > height ? width : height;
    uint32_t most = 1;
    while (side >>= 1) most++;
    if (mipMapCount > most) return -1;
    mipCount = static_cast<int>(mipMapCount);
  }

  BaseImage img;
  std::memset(&img, 0, sizeof(img));
  img.width = static_cast<int32_t>(width);
  img.height = static_cast<int32_t>(height);
  img.mipCount = mipCount;
  if (kind == 0) {
    if (!DdsMasksValid(depth, masks)) return -1;
    const int64_t rowBytes = (flags & 8) ? pitchOrSize : static_cast<int64_t>(depth / 8) * width;
    if (rowBytes < static_cast<int64_t>(depth / 8) * width) return -1;
    if (CheckImageSize(width, height, rowBytes) < 0) return -1;
    if (depth == 8) {
      // One byte per pixel is the paletted form: the palette holds each value's colour.
      SetColorFormatP8(&format);
      for (uint32_t v = 0; v < 256; v++) {
        format.palette[v][0] = Channel8(v, masks[2]);
        format.palette[v][1] = Channel8(v, masks[1]);
        format.palette[v][2] = Channel8(v, masks[0]);
        format.palette[v][3] = 0;
      }
    } else {
      SetColorFormatFromMasks(&format, static_cast<int>(depth), masks[0], masks[1], masks[2], masks[3], 0, 0, 0);
    }
    img.pitch = static_cast<int32_t>(rowBytes);
  } else {
    SetColorFormatARGB8(&format);
    format.kind = static_cast<uint8_t>(kind);
    format.bitDepth = kind == 1 ? 4 : 8;
    img.pitch = 0;
  }
  img.format = format;
  const int64_t total = GetBaseImageDataSize(&img);
  if (total <= 0 || total > kImageMaxBytes) return -1;
  uint8_t* pixels = Alloc(total);
  if (!pixels || ReadImageStream(st, pixels, static_cast<size_t>(total)) != 0) {
    Free(pixels);
    return -1;
  }
  return Deliver(out, format, img.width, img.height, img.pitch, pixels, mipCount);
}

}  // namespace

// ---- settings and dispatch ----

int InitImageLoadSettings(ImageLoadSettings* settings) {
  std::memset(settings, 0, sizeof(*settings));
  CopyUserImageLoaders(settings);
  settings->fileFuncs = *GetFileFuncTable();
  settings->fileStreamFuncs = *GetFileStreamFuncs();
  settings->memStreamFuncs = *GetMemStreamFuncs();
  return 0;
}

int CopyUserImageLoaders(ImageLoadSettings* settings) {
  std::memcpy(settings->userLoaders, g_userLoaders, sizeof(g_userLoaders));
  settings->userLoaderCount = g_userLoaderCount;
  return 0;
}

int DecodeImageWithLoaders(const ImageLoadSettings* settings, ImageStream* stream, BaseImage* out) {
  std::memset(out, 0, sizeof(*out));
  auto attempt = [&](ImageLoaderFn loader) {
    if (!loader) return false;
    if (stream->funcs.seek(stream->value, 0, 0) != 0) return false;
    std::memset(out, 0, sizeof(*out));
    if (loader(stream, out) == 0) return true;
    std::memset(out, 0, sizeof(*out));
    return false;
  };
  int count = settings->userLoaderCount;
  if (count > kUserImageLoaderSlots) count = kUserImageLoaderSlots;
  for (int i = 0; i < count; i++)
    if (attempt(settings->userLoaders[i])) return 0;
  for (ImageLoaderFn loader : kBuiltinImageLoaders)
    if (attempt(loader)) return 0;
  return -1;
}

int MakeAlphaFileName(const char* name, char* out, size_t outSize) {
  if (!out || outSize == 0) return -1;
  out[0] = 0;
  if (!name) name = "";
  const size_t length = std::strlen(name);
  const int charSet = GetCharSet();
  size_t dot = length;
  for (size_t i = 0; i < length;) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (IsLeadByte(c, charSet) && i + 1 < length) {
      i += 2;
      continue;
    }
    if (c == '.') dot = i;
    i++;
  }
  if (length + 3 > outSize) return -1;
  std::memcpy(out, name, dot);
  std::memcpy(out + dot, "_a", 2);
  std::memcpy(out + dot + 2, name + dot, length - dot);
  out[length + 2] = 0;
  return 0;
}

// ---- stream helpers ----

int64_t GetImageStreamRemaining(ImageStream* stream) {
  const int64_t position = TellStream(stream);
  if (position < 0 || SeekStream(stream, 0, 2) != 0) return -1;
  const int64_t end = TellStream(stream);
  if (SeekStream(stream, position, 0) != 0 || end < position) return -1;
  return end - position;
}

int ReadImageStream(ImageStream* stream, void* buffer, size_t bytes) {
  if (bytes == 0) return 0;
  if (bytes > UINT32_MAX) return -1;
  const uint32_t n = static_cast<uint32_t>(bytes);
  return stream->funcs.read(buffer, 1, n, stream->value) == n ? 0 : -1;
}

int64_t CheckImageSize(int64_t width, int64_t height, int64_t rowBytes) {
  if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) return -1;
  if (rowBytes < 1 || rowBytes > kImageMaxBytes) return -1;
  const int64_t bytes = rowBytes * height;
  return bytes > kImageMaxBytes ? -1 : bytes;
}

// ---- the loaders ----

int LoadBmpImage(ImageStream* stream, BaseImage* out) {
  DibInfoBlock* block = static_cast<DibInfoBlock*>(TrackedCalloc(sizeof(DibInfoBlock), __FILE__, __LINE__));
  if (!block) return -1;
  const int result = LoadBmp(stream, out, block);
  TrackedFree(block);
  return result;
}

int LoadBgraImage(ImageStream* stream, BaseImage* out) {
  uint8_t h[16];
  if (ReadImageStream(stream, h, sizeof(h)) != 0 || std::memcmp(h, "BGRA", 4) != 0) return -1;
  const uint32_t code = Le32(h + 4);
  if (code != 0x08080808 && code != 0x10101010) return -1;
  const int32_t width = static_cast<int32_t>(Le32(h + 8));
  const int32_t height = static_cast<int32_t>(Le32(h + 12));
  const int64_t pitch = static_cast<int64_t>(width) * 4;
  const int64_t bytes = CheckImageSize(width, height, pitch);
  if (bytes < 0) return -1;
  uint8_t* pixels = Alloc(bytes);
  if (!pixels) return -1;
  if (code == 0x08080808) {
    if (ReadImageStream(stream, pixels, static_cast<size_t>(bytes)) != 0) {
      Free(pixels);
      return -1;
    }
  } else {
    uint8_t* row = Alloc(pitch * 2);
    if (!row) {
      Free(pixels);
      return -1;
    }
    for (int y = 0; y < height; y++) {
      if (ReadImageStream(stream, row, static_cast<size_t>(pitch) * 2) != 0) {
        Free(row);
        Free(pixels);
        return -1;
      }
      uint8_t* d = pixels + y * pitch;
      for (int64_t i = 0; i < pitch; i++) d[i] = row[2 * i + 1];  // the high byte of each channel
    }
    Free(row);
  }
  ColorFormat format;
  std::memset(&format, 0, sizeof(format));
  SetColorFormatRGB8(&format);
  format.bytesPerPixel = 4;
  format.bitDepth = 32;
  format.alphaWidth = 8;
  format.alphaShift = 24;
  format.alphaMask = 0xFF000000;
  return Deliver(out, format, width, height, pitch, pixels, 0);
}

int LoadTgaImage(ImageStream* stream, BaseImage* out) {
  uint8_t* work[4] = {};
  const int result = LoadTga(stream, out, work);
  for (uint8_t* p : work) Free(p);
  return result;
}

int LoadDdsImage(ImageStream* stream, BaseImage* out) { return LoadDds(stream, out); }
