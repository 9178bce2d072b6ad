// Memory images: allocation, sub-views, release, colour-format descriptors, raw fill.
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "softrender/simd.h"
#include "softrender/softrender.h"

namespace {

// Largest pixel buffer an image may have: every offset inside it fits an int.
constexpr int64_t kMaxImageBytes = 0x7FFFFFFF;

struct FormatSlot {
  bool filled;
  ColorFormat format;
};
// [format 0..1][alpha][palette], then formats 2 and 3.
FormatSlot g_formats[2][2][2];
FormatSlot g_monoFormats[2];

void FillMonoFormat(ColorFormat* f, int bytes) {
  std::memset(f, 0, sizeof(*f));
  const uint32_t mask = bytes == 1 ? 0xFFu : 0xFFFFu;
  const uint8_t bits = static_cast<uint8_t>(8 * bytes);
  f->kind = COLOR_FORMAT_PLAIN;
  f->bytesPerPixel = static_cast<uint8_t>(bytes);
  f->bitDepth = bits;
  f->redWidth = f->greenWidth = f->blueWidth = f->alphaWidth = bits;
  f->redShift = f->greenShift = f->blueShift = f->alphaShift = 0;
  f->redMask = f->greenMask = f->blueMask = f->alphaMask = mask;
  f->fixedBits = 0;
}

int BytesPerPixel(int format, int palette, int alpha) {
  if (palette) return 1;
  switch (format) {
    case 0: return alpha ? 4 : 2;
    case 1: return 4;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

int FailEmpty(MEMIMG* view) {
  view->setupTag = 0;
  view->body = nullptr;
  return -1;
}

void ReleaseBody(MemImgBody* body) {
  if (!body->userOwned) TrackedFree(body->pixelBuffer);
  TrackedFree(body->premulBuffer);
  TrackedFree(body->runTable);
  TrackedFree(body->palette);  // the palette block starts at the palette table
  TrackedFree(body);
}

}  // namespace

ColorFormat* GetMemImgColorFormat(int format, int alphaFlag, int paletteFlag) {
  if (format < 0 || format > 3) return nullptr;
  if (format >= 2) {
    FormatSlot& slot = g_monoFormats[format - 2];
    if (!slot.filled) {
      FillMonoFormat(&slot.format, format == 2 ? 1 : 2);
      slot.filled = true;
    }
    return &slot.format;
  }
  const int alpha = alphaFlag ? 1 : 0;
  const int palette = paletteFlag ? 1 : 0;
  FormatSlot& slot = g_formats[format][alpha][palette];
  if (!slot.filled) {
    std::memset(&slot.format, 0, sizeof(slot.format));
    const int depth = palette ? 8 : (format == 1 || alpha) ? 32 : 16;
    if (format == 0) {
      SetColorFormatFromMasks(&slot.format, depth, 0xF800, 0x07E0, 0x001F, alpha ? 0xFF0000u : 0u, 0, 0, 0);
    } else {
      SetColorFormatFromMasks(&slot.format, depth, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0u, 0, 0, 0);
    }
    slot.filled = true;
  }
  return &slot.format;
}

int AllocateMemImg(MEMIMG* view, int width, int height, int pitch, uint32_t transValue, int format,
                   int paletteFlag, int alphaFlag, int extraBuffers, uint8_t* pixelBuffer) {
  (void)extraBuffers;  // no premultiplied copy and no run table are kept
  if (view->setupTag == MEMIMG_SETUP_TAG) return -1;

  int palette = paletteFlag ? 1 : 0;
  int alpha = palette ? 0 : (alphaFlag ? 1 : 0);
  if (format == 2 || format == 3) palette = alpha = 0;
  const int bpp = BytesPerPixel(format, palette, alpha);
  if (bpp == 0) {
    WriteLogF("メモリイメージのフォーマット %d は使えません", format);
    return FailEmpty(view);
  }
  if (width <= 0 || height <= 0) {
    WriteLogF("メモリイメージのサイズ %d x %d が不正です", width, height);
    return FailEmpty(view);
  }
  const int64_t rowBytes = static_cast<int64_t>(bpp) * width;
  int64_t usedPitch;
  if (pitch == -1) {
    usedPitch = (rowBytes + 15) / 16 * 16;
  } else if (pitch < rowBytes) {
    WriteLogF("メモリイメージのピッチ %d が幅 %d に足りません", pitch, width);
    return FailEmpty(view);
  } else {
    usedPitch = pitch;
  }
  if (usedPitch > kMaxImageBytes || usedPitch * height > kMaxImageBytes) {
    WriteLogF("メモリイメージ %d x %d は大きすぎます", width, height);
    return FailEmpty(view);
  }

  // log2 pitch: P is the smallest power of two at least the given pitch (or the row's
  // byte count when the pitch is automatic).
  const int64_t want = pitch == -1 ? rowBytes : pitch;
  int64_t p2 = 1;
  int n = 0;
  while (p2 < want) {
    p2 <<= 1;
    ++n;
  }

  MemImgBody* body = static_cast<MemImgBody*>(TrackedCalloc(sizeof(MemImgBody), "", 0));
  if (!body) return FailEmpty(view);
  body->refCount = 1;
  body->width = width;
  body->height = height;
  body->transValue = transValue;
  body->format = format;
  body->paletteFlag = palette;
  body->alphaFlag = alpha;
  body->premulValid = 0;
  body->runTableValid = 0;
  if (palette) {
    uint8_t* block = static_cast<uint8_t*>(TrackedCalloc(2048, "", 0));
    if (!block) {
      TrackedFree(body);
      return FailEmpty(view);
    }
    body->palette = block;
    body->palette2 = block + 1024;
  }
  body->pitch = static_cast<int32_t>(usedPitch);
  body->log2Pitch = usedPitch == p2 ? n : -1;
  body->colorFormat = GetMemImgColorFormat(format, alpha, palette);
  if (pixelBuffer) {
    body->pixelBuffer = pixelBuffer;
    body->userOwned = 1;
  } else {
    body->pixelBuffer = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(usedPitch * height), "", 0));
    if (!body->pixelBuffer) {
      ReleaseBody(body);
      return FailEmpty(view);
    }
  }

  view->setupTag = MEMIMG_SETUP_TAG;
  view->width = width;
  view->height = height;
  view->pixels = body->pixelBuffer;
  view->premulPixels = body->premulBuffer;
  view->body = body;
  return 0;
}

int AllocateMemImgPlain(MEMIMG* view, int width, int height, int format) {
  std::memset(view, 0, sizeof(*view));
  if (format == -1) format = MemImgDrawState.defaultFormat;
  return AllocateMemImg(view, width, height, -1, 0, format, 0, 0, 0, nullptr);
}

void MakeMemImgSubView(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height) {
  MemImgBody* body = source->body;
  if (source->setupTag != MEMIMG_SETUP_TAG || !body) return;
  if (x < 0 || y < 0 || width < 0 || height < 0) return;
  if (static_cast<int64_t>(x) + width > source->width || static_cast<int64_t>(y) + height > source->height) return;
  const int64_t offset = static_cast<int64_t>(y) * body->pitch + static_cast<int64_t>(x) * body->colorFormat->bytesPerPixel;
  view->setupTag = MEMIMG_SETUP_TAG;
  view->width = width;
  view->height = height;
  view->pixels = source->pixels + offset;
  view->premulPixels = body->premulBuffer && source->premulPixels ? source->premulPixels + offset : nullptr;
  view->body = body;
  ++body->refCount;
}

int CheckMemImgReady(const MEMIMG* view) {
  return view->setupTag == MEMIMG_SETUP_TAG && view->body != nullptr ? 1 : 0;
}

void FreeMemImg(MEMIMG* view) {
  if (view->setupTag != MEMIMG_SETUP_TAG) return;
  if (!view->body) {
    view->setupTag = 0;
    return;
  }
  MemImgBody* body = view->body;
  if (--body->refCount <= 0) ReleaseBody(body);
  view->body = nullptr;
  view->setupTag = 0;
}

void FillMemImgRaw(MEMIMG* view, const int* rect, uint32_t value) {
  if (!CheckMemImgReady(view)) return;
  int r[4] = {0, 0, view->width, view->height};
  if (rect) {
    const int whole[4] = {0, 0, view->width, view->height};
    for (int i = 0; i < 4; ++i) r[i] = rect[i];
    ClipRectToRect(r, whole);
  }
  const int w = r[2] - r[0];
  const int h = r[3] - r[1];
  if (w <= 0 || h <= 0) return;
  const MemImgBody* body = view->body;
  const int bpp = body->colorFormat->bytesPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4) return;
  uint8_t* row = view->pixels + static_cast<ptrdiff_t>(r[1]) * body->pitch + static_cast<ptrdiff_t>(r[0]) * bpp;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(bpp);
  // The pixel value repeated over 8 bytes; a value of one repeated byte is a memset.
  uint64_t pattern = value & 0xFFu;
  if (bpp == 2) pattern = value & 0xFFFFu;
  if (bpp == 4) pattern = value;
  for (int k = bpp; k < 8; k *= 2) pattern |= pattern << (8 * k);
  const bool oneByte = pattern == (pattern & 0xFFu) * 0x0101010101010101ull;
  const SimdRowOps* simd = MemImgSimdRows();
  for (int y = 0; y < h; ++y, row += body->pitch) {
    if (oneByte) {
      std::memset(row, static_cast<int>(pattern & 0xFFu), bytes);
      continue;
    }
    if (simd && bpp == 4) {
      simd->fill(row, w, value);
      continue;
    }
    if (simd && bpp == 2) {
      simd->fill16(row, w, value & 0xFFFFu);
      continue;
    }
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) std::memcpy(row + i, &pattern, 8);
    // The rest is less than 8 bytes and a whole number of pixels.
    if (i < bytes) std::memcpy(row + i, &pattern, bytes - i);
  }
}
