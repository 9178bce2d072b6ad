// Shared body of the per-loader fuzz targets: one loader over a memory stream of
// untrusted bytes. An accepted image must own at least its data size and rows at
// least width x bytes per pixel long; every byte of it is read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/file.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/dxt.h"
#include "graphics/image/imageload.h"

inline int FuzzImageLoader(const uint8_t* data, size_t size, int (*loader)(ImageStream*, BaseImage*)) {
  MemStream* mem = OpenMemStream(data, size);
  if (!mem) return 0;
  ImageStream stream{*GetMemStreamFuncs(), reinterpret_cast<StreamValue>(mem)};
  BaseImage img{};
  if (loader(&stream, &img) == 0) {
    if (!img.pixels || img.width < 1 || img.height < 1) __builtin_trap();
    if (img.format.kind == COLOR_FORMAT_PLAIN && img.pitch < img.width * img.format.bytesPerPixel) __builtin_trap();
    const int64_t bytes = GetBaseImageDataSize(&img);
    volatile uint8_t sink = 0;
    for (int64_t i = 0; i < bytes; i++) sink = sink ^ img.pixels[i];
    DecompressBaseImage(&img);
    ReleaseBaseImage(&img);
  }
  CloseMemStream(mem);
  return 0;
}
