// Pixel records shared by graphics and the display device: the base image and
// the arguments of the pixel-rectangle conversion.
#pragma once
#include <cstdint>

#include "types/colorformat.h"

struct BaseImage {
  ColorFormat format;
  int32_t width;
  int32_t height;
  int32_t pitch;     // 0 for a DXT image
  uint8_t* pixels;   // tracked memory owned by the image; NULL when empty
  int32_t mipCount;  // levels stored in pixels (0 or 1: the top level only)
};

// Left, top, right, bottom; right and bottom exclusive.
struct PixelRect {
  int32_t left, top, right, bottom;
};

// Everything ConvertPixelRect needs; callers name what they set, e.g.
//   ConvertPixelRect({.dst = p, .dstPitch = pitch, .dstFormat = &fmt, ...});
// A BaseImage's format member serves wherever a format is asked for.
struct ConvertPixelRectArgs {
  uint8_t* dst = nullptr;
  int dstPitch = 0;
  const ColorFormat* dstFormat = nullptr;
  const uint8_t* src = nullptr;
  int srcPitch = 0;
  const ColorFormat* srcFormat = nullptr;
  const uint8_t* alphaPixels = nullptr;  // an image whose red channel supplies alpha
  int alphaPitch = 0;
  const ColorFormat* alphaFormat = nullptr;  // NULL: an all-zero format
  int dstX = 0;
  int dstY = 0;
  PixelRect srcRect = {0, 0, 0, 0};  // in the source and in the alpha image
  int mirror = 0;                    // each row written right to left
  int keyToAlpha = 0;                // pixels of colour key get alpha 0, others full alpha
  uint32_t key = 0;                  // 0x00RRGGBB for keyToAlpha; a source pixel value for colourKey
  int dither = 0;                    // 0 none, 1 ordered 4 x 4, 2 carried remainder
  int colourOff = 0;                 // red, green and blue of the result are 0
  int alphaFromRed = 0;              // the result's alpha is the source's red channel
  int colourKey = 0;                 // source pixels equal to key are not written
  int remapPalette = 0;              // between paletted formats with different palettes, remap by colour
};
