// Pixel-rectangle conversion between any two colour formats, and the base-image
// rectangle copies built on it.
#pragma once
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "types/colorformat.h"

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

// 0 when done; -1 for an empty rectangle, a missing buffer or format, or an 8-bit
// copy from a deeper source; a plain 8-bit copy returns the largest byte copied.
// The rectangle is not checked against the buffers: callers clip.
int ConvertPixelRect(const ConvertPixelRectArgs& args);

// Copies a rectangle between two base images, clipped to both; remapPalette 1, all
// other options 0. A DXT image is first decompressed in place (see
// DecompressBaseImage), so both images must own their pixels.
int CopyBaseImageRect(int srcX, int srcY, int w, int h, int dstX, int dstY, BaseImage* src, BaseImage* dst);
int CopyBaseImage(int dstX, int dstY, BaseImage* src, BaseImage* dst);

// Test switch for the four-pixels-per-step 16-bit conversions: -1 follows the
// processor's MMX flag, 0 forces the one-pixel loop, 1 the four-pixel loop.
void SetPixelConvertMmxOverride(int mode);
