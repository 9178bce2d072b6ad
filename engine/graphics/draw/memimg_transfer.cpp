// Pixels into memory images: a base-image rectangle written into an image, and a
// rectangle copied between two images, both through ConvertPixelRect.
#include "graphics/draw/memimg_transfer.h"

#include <cstring>

#include "graphics/image/baseimage.h"
#include "graphics/image/pixelconvert.h"

namespace {

bool RectInside(int64_t x, int64_t y, int64_t w, int64_t h, int64_t width, int64_t height) {
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height;
}

bool PlainImage(const BaseImage* img) {
  return img != nullptr && img->format.kind == COLOR_FORMAT_PLAIN && img->pixels != nullptr;
}

// The palette table of a palette image from the base image's 256 entries.
void RebuildPalette(MemImgBody* body, const ColorFormat& source) {
  if (body->format == MEMIMG_FORMAT_565) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t b = source.palette[i][0], g = source.palette[i][1], r = source.palette[i][2];
      const uint16_t v = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
      std::memcpy(body->palette + 2 * i, &v, 2);
    }
    std::memcpy(body->palette2, body->palette, 512);
  } else {
    for (int i = 0; i < 256; ++i) {
      const uint32_t v = static_cast<uint32_t>(source.palette[i][2]) << 16 |
                         static_cast<uint32_t>(source.palette[i][1]) << 8 | source.palette[i][0];
      std::memcpy(body->palette + 4 * i, &v, 4);
    }
    std::memcpy(body->palette2, body->palette, 1024);
  }
}

}  // namespace

int WriteBaseImageToMemImg(const BaseImage* base, const BaseImage* alphaBase, MEMIMG* image, int srcX, int srcY,
                           int width, int height, int dstX, int dstY, int trans) {
  // Rectangles outside either image and block-compressed sources are refused:
  // the conversion reads and writes without bounds.
  if (!CheckMemImgReady(image) || !PlainImage(base)) return -1;
  if (!RectInside(srcX, srcY, width, height, base->width, base->height) ||
      !RectInside(dstX, dstY, width, height, image->width, image->height))
    return -1;
  if (alphaBase != nullptr &&
      (!PlainImage(alphaBase) || !RectInside(srcX, srcY, width, height, alphaBase->width, alphaBase->height)))
    return -1;
  MemImgBody* body = image->body;
  ConvertPixelRectArgs args;
  args.dst = image->pixels;
  args.dstPitch = body->pitch;
  args.dstFormat = body->colorFormat;
  args.src = base->pixels;
  args.srcPitch = base->pitch;
  args.srcFormat = &base->format;
  args.dstX = dstX;
  args.dstY = dstY;
  args.srcRect = {srcX, srcY, srcX + width, srcY + height};

  int result;
  if (body->format == MEMIMG_FORMAT_MONO8 || body->format == MEMIMG_FORMAT_MONO16) {
    // The single channel takes the source's red.
    args.colourOff = 1;
    args.alphaFromRed = 1;
    result = ConvertPixelRect(args);
    if (result < 0) return result;
  } else {
    if (alphaBase != nullptr) {
      args.alphaPixels = alphaBase->pixels;
      args.alphaPitch = alphaBase->pitch;
      args.alphaFormat = &alphaBase->format;
    }
    if (trans) {
      // The conversion takes the transparent colour as 0x00RRGGBB: the colour the
      // image's transparent value stands for.
      int r = 0, g = 0, b = 0, a = 0;
      DecodeColorValue(body->colorFormat, body->transValue, &r, &g, &b, &a);
      args.keyToAlpha = 1;
      args.key = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
    result = ConvertPixelRect(args);
    if (result < 0) return result;
    // With an alpha image too: the conversion reports the highest index all the same.
    if (body->paletteFlag) body->paletteCount = result + 1;
  }
  if (body->paletteFlag) RebuildPalette(body, base->format);
  body->premulValid = 0;
  body->runTableValid = 0;
  return result;
}

int CopyMemImgRect(MEMIMG* dst, const MEMIMG* src, const int* srcRect, int x, int y) {
  if (!CheckMemImgReady(dst) || !CheckMemImgReady(src)) return -1;
  const int whole[4] = {0, 0, src->width, src->height};
  const int* r = srcRect != nullptr ? srcRect : whole;
  const int64_t w = static_cast<int64_t>(r[2]) - r[0], h = static_cast<int64_t>(r[3]) - r[1];
  if (!RectInside(r[0], r[1], w, h, src->width, src->height) || !RectInside(x, y, w, h, dst->width, dst->height))
    return -1;
  ConvertPixelRectArgs args;
  args.dst = dst->pixels;
  args.dstPitch = dst->body->pitch;
  args.dstFormat = dst->body->colorFormat;
  // The source view's top-left pixel stands for (0, 0) of the rectangle.
  args.src = src->pixels;
  args.srcPitch = src->body->pitch;
  args.srcFormat = src->body->colorFormat;
  args.dstX = x;
  args.dstY = y;
  args.srcRect = {r[0], r[1], r[2], r[3]};
  return ConvertPixelRect(args);
}
