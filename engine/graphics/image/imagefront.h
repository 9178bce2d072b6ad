// Base-image load front ends (file or memory in, loaders run, optional mirroring
// or DIB output, stream closed), the pair loader that also fetches a separate
// alpha image, and the exchange between base images and DIBs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "graphics/image/imageload.h"
#include "platform/gdi/dib.h"

// Loads fileName (opened through the settings' file table) or, with fromMemory,
// the memSize bytes at memData. mirror 1 decompresses a DXT image and mirrors it
// left to right. toDib 0: the image goes to out. toDib 1: out is not written;
// *dibInfo receives a new tracked DibInfoBlock and *dibBits the pixels (a new
// tracked buffer, or the image's own pixels, which the caller then owns). 0 / -1.
int LoadImageWithSettings(const ImageLoadSettings* settings, const char* fileName, const void* memData,
                          size_t memSize, int fromMemory, int toDib, int mirror, BaseImage* out, BITMAPINFO** dibInfo,
                          void** dibBits);
// The same with default settings.
int LoadBaseImage(const char* fileName, const void* memData, size_t memSize, int fromMemory, int toDib, int mirror,
                  BaseImage* out, BITMAPINFO** dibInfo, void** dibBits);
int LoadBaseImageFile(const char* fileName, const void* memData, size_t memSize, int fromMemory, BaseImage* out,
                      int mirror);

// The colour image, then its alpha image: alphaMode 0 from the file named by
// MakeAlphaFileName(fileName), 1 from (alphaData, alphaSize), any other mode none.
// -1 when the colour image failed, 0 when both loaded, 1 without an alpha image
// (alpha is then zeroed). Both images are mirrored when mirror is 1.
int LoadImagePair(const ImageLoadSettings* settings, const char* fileName, const void* memData, size_t memSize,
                  int fromMemory, const void* alphaData, size_t alphaSize, int alphaMode, BaseImage* colour,
                  BaseImage* alpha, int mirror);
int LoadBaseImagePair(const char* fileName, const void* memData, size_t memSize, int fromMemory,
                      const void* alphaData, size_t alphaSize, int alphaMode, BaseImage* colour, BaseImage* alpha,
                      int mirror);

// A base image of a DIB. Top-down DIBs of 16 (BI_RGB: X1R5G5B5) or 24 bits
// (BI_RGB) and of 16, 24 or 32 bits with BI_BITFIELDS keep their layout: with
// copy 1 out owns a tracked copy (result 1), otherwise out points at bits (result
// copy). Everything else is drawn into a new R8G8B8 image (result 1) when the DIB
// converter takes it. -1 on failure (a top-down BI_RGB 32-bit DIB included).
int CreateBaseImageFromDib(const BITMAPINFO* bmi, const void* bits, BaseImage* out, int copy);
// A top-down DIB of img into info, which must hold a DibInfoBlock: 8 bits with
// the palette for a paletted image (unless forceRgb), else 24 bits. 1 when *bits
// is a new tracked buffer; copy (not 1) when *bits points at img's own pixels,
// whose rows already have the DIB's stride; -1 on failure.
int ConvertBaseImageToDib(const BaseImage* img, BITMAPINFO* info, void** bits, int copy, int forceRgb);
