// YUV movie frames into 32-bit base images (B, G, R, 255 per pixel).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/image/baseimage.h"

// Every converter takes the frame buffer and its byte size, the frame size and the
// row stride of the input (bytes per luma row for the planar layouts, bytes per row
// for the packed ones; 0 for rows without gaps), and writes into out's pixels at
// out's pitch. A frame shorter than its layout needs, or an output image smaller
// than the frame or not 4 bytes per pixel, is refused with -1 and nothing written.
//
// Planar: YV12 (Y, V, U planes; chroma per 2 x 2 block), NV12 (Y, then U V pairs,
// one per 2 x 2 block), NV11 (Y, then U V pairs, one per 4 pixels of a row).
// Packed, chroma per pixel pair: YUY2 (Y0 U Y1 V), UYVY (U Y0 V Y1), YVYU (Y0 V Y1 U).
int ConvertYV12ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);
int ConvertNV12ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);
int ConvertNV11ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);
int ConvertYUY2ToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);
int ConvertUYVYToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);
int ConvertYVYUToBGRA(const uint8_t* data, size_t size, int w, int h, int stride, BaseImage* out);

// NV11 is the 4:1:1 layout; the movie renderer knows it by this name.
inline constexpr auto& ConvertYUV411ToBGRA = ConvertNV11ToBGRA;

// One pixel of the colour equation (15-bit fixed point, full-range luma), as B, G, R, A.
void YuvToBgra(int y, int u, int v, uint8_t out[4]);
