// Pixel-rectangle conversion between any two colour formats, and the base-image
// rectangle copies built on it.
#pragma once
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "types/colorformat.h"
#include "types/image_records.h"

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
