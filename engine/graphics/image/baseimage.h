// Base images: the engine's in-memory pictures (format, size, pitch, owned pixels).
#pragma once
#include <cstdint>

#include "types/colorformat.h"
#include "types/image_records.h"


// Largest pixel block a base image may hold; larger images are refused.
constexpr int64_t kBaseImageMaxBytes = 0x7FFFFFFF;

int InitBaseImageModule();
int EndBaseImageModule();

int CreateBaseImage(int w, int h, const ColorFormat* fmt, BaseImage* out);
int CreateBaseImageXRGB8(int w, int h, BaseImage* out);
int CreateBaseImageARGB8(int w, int h, BaseImage* out);
int ReleaseBaseImage(BaseImage* img);
// Bytes of pixel data of all levels; -1 for an unknown kind.
int64_t GetBaseImageDataSize(const BaseImage* img);

// The rectangle is clipped to the image.
int ClearBaseImageRect(BaseImage* img, int x, int y, int w, int h);
// 0xAARRGGBB with each channel's top bit at the top of its byte; 0 outside the image.
uint32_t GetBaseImagePixelARGB(const BaseImage* img, int x, int y);
int SetBaseImagePixel(BaseImage* img, int x, int y, int r, int g, int b, int a);
int GetBaseImagePixel(BaseImage* img, int x, int y, int* r, int* g, int* b, int* a);

int MirrorBaseImage(BaseImage* img);
int RotateBaseImage180(BaseImage* img);
int HalveImage(const ColorFormat* fmt, uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int dstX, int dstY,
               int srcX, int srcY, int w, int h);
int StretchBaseImage(int sx1, int sy1, int sx2, int sy2, const BaseImage* src, int dx1, int dy1, int dx2, int dy2,
                     BaseImage* dst, int smooth);
