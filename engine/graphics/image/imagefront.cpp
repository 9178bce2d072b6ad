// Load front ends, the image-pair loader and the DIB exchange.
#include "graphics/image/imagefront.h"

#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/image/dxt.h"
#include "graphics/image/pixelconvert.h"

namespace {

void CloseMem(ImageStream* stream) {
  if (stream->funcs.close)
    stream->funcs.close(stream->value);
  else
    CloseMemStream(reinterpret_cast<MemStream*>(stream->value));
}

// The image as a DIB into a new block; the image keeps or gives up its pixels as
// ConvertBaseImageToDib decides. 0 / -1 (the image released).
int ImageToNewDib(BaseImage* img, BITMAPINFO** dibInfo, void** dibBits) {
  if (DecompressBaseImage(img) != 0) {
    ReleaseBaseImage(img);
    return -1;
  }
  DibInfoBlock* block = static_cast<DibInfoBlock*>(TrackedCalloc(sizeof(DibInfoBlock), __FILE__, __LINE__));
  if (!block) {
    ReleaseBaseImage(img);
    return -1;
  }
  void* bits = nullptr;
  const int result = ConvertBaseImageToDib(img, &block->info, &bits, 0, 0);
  if (result == -1) {
    ReleaseBaseImage(img);
    TrackedFree(block);
    return -1;
  }
  if (result == 1) ReleaseBaseImage(img);  // the DIB has its own copy; else the caller owns the pixels
  *dibInfo = &block->info;
  *dibBits = bits;
  return 0;
}

bool MasksFit(const uint32_t masks[3], int bitDepth) {
  const uint32_t all = masks[0] | masks[1] | masks[2];
  if (all == 0) return false;
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return false;
  return bitDepth == 32 || (all >> bitDepth) == 0;
}

}  // namespace

int LoadImageWithSettings(const ImageLoadSettings* settings, const char* fileName, const void* memData,
                          size_t memSize, int fromMemory, int toDib, int mirror, BaseImage* out, BITMAPINFO** dibInfo,
                          void** dibBits) {
  if (!settings) return -1;
  if (toDib ? (!dibInfo || !dibBits) : !out) return -1;
  ImageStream stream;
  FileHandle file = 0;
  if (fromMemory) {
    MemStream* mem = OpenMemStream(memData, memSize);
    if (!mem) return -1;
    stream.funcs = settings->memStreamFuncs;
    stream.value = reinterpret_cast<StreamValue>(mem);
  } else {
    if (!fileName || !settings->fileFuncs.open) return -1;
    file = settings->fileFuncs.open(fileName, 0, 1, 0);
    if (!file) return -1;
    stream.funcs = settings->fileStreamFuncs;
    stream.value = file;
  }

  BaseImage img;
  const int decoded = DecodeImageWithLoaders(settings, &stream, &img);
  if (fromMemory) CloseMem(&stream);
  int result = 0;
  if (decoded != 0) {
    result = -1;
  } else if (mirror && (DecompressBaseImage(&img) != 0 || MirrorBaseImage(&img) != 0)) {
    ReleaseBaseImage(&img);
    result = -1;
  } else if (toDib) {
    result = ImageToNewDib(&img, dibInfo, dibBits);
  } else {
    *out = img;
  }
  if (file) settings->fileFuncs.close(file);
  return result;
}

int LoadBaseImage(const char* fileName, const void* memData, size_t memSize, int fromMemory, int toDib, int mirror,
                  BaseImage* out, BITMAPINFO** dibInfo, void** dibBits) {
  ImageLoadSettings settings;
  InitImageLoadSettings(&settings);
  return LoadImageWithSettings(&settings, fileName, memData, memSize, fromMemory, toDib, mirror, out, dibInfo,
                               dibBits);
}

int LoadBaseImageFile(const char* fileName, const void* memData, size_t memSize, int fromMemory, BaseImage* out,
                      int mirror) {
  return LoadBaseImage(fileName, memData, memSize, fromMemory, 0, mirror, out, nullptr, nullptr);
}

int LoadImagePair(const ImageLoadSettings* settings, const char* fileName, const void* memData, size_t memSize,
                  int fromMemory, const void* alphaData, size_t alphaSize, int alphaMode, BaseImage* colour,
                  BaseImage* alpha, int mirror) {
  if (LoadImageWithSettings(settings, fileName, memData, memSize, fromMemory, 0, mirror, colour, nullptr, nullptr) !=
      0)
    return -1;
  if (!alpha) return 1;
  std::memset(alpha, 0, sizeof(*alpha));
  if (alphaMode == 0) {
    // The alpha image's file: "_a" before the extension. No name, or one too long, gives none.
    char name[FILE_PATH_MAX];
    if (!fileName || MakeAlphaFileName(fileName, name, sizeof(name)) != 0) return 1;
    return LoadImageWithSettings(settings, name, nullptr, 0, 0, 0, mirror, alpha, nullptr, nullptr) == 0 ? 0 : 1;
  }
  if (alphaMode == 1)
    return LoadImageWithSettings(settings, nullptr, alphaData, alphaSize, 1, 0, mirror, alpha, nullptr, nullptr) == 0
               ? 0
               : 1;
  return 1;
}

int LoadBaseImagePair(const char* fileName, const void* memData, size_t memSize, int fromMemory,
                      const void* alphaData, size_t alphaSize, int alphaMode, BaseImage* colour, BaseImage* alpha,
                      int mirror) {
  ImageLoadSettings settings;
  InitImageLoadSettings(&settings);
  return LoadImagePair(&settings, fileName, memData, memSize, fromMemory, alphaData, alphaSize, alphaMode, colour,
                       alpha, mirror);
}

int CreateBaseImageFromDib(const BITMAPINFO* bmi, const void* bits, BaseImage* out, int copy) {
  if (!out) return -1;
  std::memset(out, 0, sizeof(*out));
  if (!bmi || !bits) return -1;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biWidth < 1 || h.biWidth > kImageMaxSide || h.biHeight == 0 || h.biHeight < -kImageMaxSide ||
      h.biHeight > kImageMaxSide) {
    WriteLog("ＤＩＢの作成に失敗しました3\n");
    return -1;
  }
  const int width = h.biWidth;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int bitCount = h.biBitCount;

  if (h.biHeight < 0 && (bitCount == 16 || bitCount == 24 || bitCount == 32) &&
      (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS)) {
    uint32_t masks[3];
    if (h.biCompression == BI_RGB) {
      if (bitCount == 32) return -1;
      const uint32_t rgb16[3] = {0x7C00, 0x3E0, 0x1F};
      const uint32_t rgb24[3] = {0xFF0000, 0xFF00, 0xFF};
      std::memcpy(masks, bitCount == 16 ? rgb16 : rgb24, sizeof(masks));
    } else {
      for (int i = 0; i < 3; i++) masks[i] = GetDibMask(bmi, i);
      if (!MasksFit(masks, bitCount)) {
        WriteLog("ＤＩＢのビットフィールドが不正です\n");
        return -1;
      }
    }
    ColorFormat& f = out->format;
    f.bytesPerPixel = static_cast<uint8_t>(bitCount / 8);
    f.bitDepth = static_cast<uint8_t>(bitCount);
    f.redMask = masks[0];
    f.greenMask = masks[1];
    f.blueMask = masks[2];
    MaskRun(masks[0], &f.redShift, &f.redWidth);
    MaskRun(masks[1], &f.greenShift, &f.greenWidth);
    MaskRun(masks[2], &f.blueShift, &f.blueWidth);
    UpdateFixedBits(&f);
    const int64_t pitch = (static_cast<int64_t>(f.bytesPerPixel) * width + 3) & ~int64_t{3};
    out->width = width;
    out->height = height;
    out->pitch = static_cast<int32_t>(pitch);
    if (copy != 1) {
      out->pixels = static_cast<uint8_t*>(const_cast<void*>(bits));
      return copy;
    }
    const int64_t bytes = CheckImageSize(width, height, pitch);
    uint8_t* pixels =
        bytes < 0 ? nullptr : static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
    if (!pixels) {
      std::memset(out, 0, sizeof(*out));
      return -1;
    }
    std::memcpy(pixels, bits, static_cast<size_t>(bytes));
    out->pixels = pixels;
    return 1;
  }

  // Everything else is drawn into 24 bits.
  if (GetDibSourceSize(bmi) < 0) {
    WriteLog("２４ビットカラー化できない形式のＤＩＢです\n");
    return -1;
  }
  const int64_t stride = GetDib24Stride(width);
  const int64_t bytes = CheckImageSize(width, height, stride);
  uint8_t* pixels =
      bytes < 0 ? nullptr : static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  if (!pixels) {
    WriteLog("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  if (ConvertDibTo24(bmi, bits, pixels, stride) != 0) {
    TrackedFree(pixels);
    WriteLog("ＤＩＢのビットフィールドが不正です\n");
    return -1;
  }
  SetColorFormatRGB8(&out->format);
  out->width = width;
  out->height = height;
  out->pitch = static_cast<int32_t>(stride);
  out->pixels = pixels;
  return 1;
}

int ConvertBaseImageToDib(const BaseImage* img, BITMAPINFO* info, void** bits, int copy, int forceRgb) {
  if (!img || !info || !bits) return -1;
  if (img->width < 1 || img->height < 1 || !img->pixels) return -1;
  BaseImage plain;
  const BaseImage* src = img;
  if (img->format.kind != COLOR_FORMAT_PLAIN) {
    if (DecompressBaseImageTo(img, &plain) != 0) return -1;
    src = &plain;
    copy = 1;  // the decoded pixels are temporary
  }
  const int width = src->width;
  const int height = src->height;
  std::memset(info, 0, sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD));
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = -height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;

  const bool eightBit = src->format.bitDepth == 8 && src->format.bytesPerPixel == 1 && !forceRgb;
  const bool rgb8 = src->format.bitDepth == 24 && src->format.bytesPerPixel == 3 &&
                    src->format.redMask == 0xFF0000 && src->format.greenMask == 0xFF00 &&
                    src->format.blueMask == 0xFF;
  int64_t stride;
  if (eightBit) {
    h.biBitCount = 8;
    uint8_t* colors = reinterpret_cast<uint8_t*>(info->bmiColors);
    for (int i = 0; i < 256; i++) std::memcpy(colors + 4 * i, src->format.palette[i], 4);
    stride = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
  } else {
    h.biBitCount = 24;
    stride = GetDib24Stride(width);
  }
  if ((eightBit || rgb8) && copy != 1 && stride == src->pitch) {
    *bits = src->pixels;
    return copy;
  }

  int result = -1;
  const int64_t bytes = stride * height;
  uint8_t* buffer = static_cast<uint8_t*>(TrackedCalloc(static_cast<size_t>(bytes), __FILE__, __LINE__));
  if (buffer) {
    if (eightBit || rgb8) {
      const size_t rowBytes = static_cast<size_t>(width) * (eightBit ? 1 : 3);
      for (int y = 0; y < height; y++)
        std::memcpy(buffer + y * stride, src->pixels + static_cast<int64_t>(y) * src->pitch, rowBytes);
      result = 1;
    } else {
      ColorFormat rgb;
      std::memset(&rgb, 0, sizeof(rgb));
      SetColorFormatRGB8(&rgb);
      ConvertPixelRectArgs args;
      args.dst = buffer;
      args.dstPitch = static_cast<int>(stride);
      args.dstFormat = &rgb;
      args.src = src->pixels;
      args.srcPitch = src->pitch;
      args.srcFormat = &src->format;
      args.srcRect = {0, 0, width, height};
      result = ConvertPixelRect(args) == 0 ? 1 : -1;
    }
    if (result == 1) {
      *bits = buffer;
    } else {
      TrackedFree(buffer);
    }
  }
  if (src == &plain) ReleaseBaseImage(&plain);
  return result;
}
