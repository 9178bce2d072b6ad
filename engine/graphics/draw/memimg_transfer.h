// Pixels into memory images through the pixel conversion: base-image rectangles
// written into graph images and rectangles copied between images.
#pragma once
#include "softrender/softrender.h"

struct BaseImage;

// Writes the rectangle (srcX, srcY, width, height) of a plain base image (and of
// its alpha image) to (dstX, dstY) of the image: formats 2 and 3 take the
// source's red, formats 0 and 1 convert with the alpha image and, with trans,
// alpha 0 at the transparent colour. A palette image takes the base image's
// palette. The conversion's result, negative on failure (image untouched); -1
// also for a rectangle outside either image or a block-compressed base image.
int WriteBaseImageToMemImg(const BaseImage* base, const BaseImage* alphaBase, MEMIMG* image, int srcX, int srcY,
                           int width, int height, int dstX, int dstY, int trans);
// Copies srcRect of src (null: the whole view) to (x, y) of dst, converting the
// format; the conversion's result, or -1 for a rectangle outside either view.
int CopyMemImgRect(MEMIMG* dst, const MEMIMG* src, const int* srcRect, int x, int y);
