// Image loaders: the stream they read, the settings that travel with a load, the
// dispatcher that offers a stream to each loader in turn, the separate alpha
// image's file name, and the BMP, raw BGRA, TGA and DDS loaders (PNG and JPEG
// are in graphics/pngjpeg.h). Loaders know their formats by the bytes, never by
// the file name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/file.h"
#include "graphics/image/baseimage.h"
#include "graphics/draw/graphcreate.h"

// What a loader reads: the stream functions and the stream value (a FileHandle
// or a MemStream*). Loaders only call tell, seek and read.
struct ImageStream {
  StreamFuncs funcs;
  StreamValue value;
};

// 0 when the loader recognised the data and decoded it into out (which then owns
// its pixels); any other value when it did not, with everything it took freed.
using ImageLoaderFn = int (*)(ImageStream* stream, BaseImage* out);

constexpr int kUserImageLoaderSlots = 10;

struct ImageLoadSettings {
  ImageLoaderFn userLoaders[kUserImageLoaderSlots];
  int32_t userLoaderCount;
  FileFuncTable fileFuncs;       // the front ends open and close files through it
  StreamFuncs fileStreamFuncs;   // over FileHandle values
  StreamFuncs memStreamFuncs;    // over MemStream records
  uint32_t movieLoadSetting;
  GraphCreateSettings graphCreateSettings;
  uint32_t transOff;
  uint32_t alphaFromTransColor;
  uint32_t transColorFromPixel;
  uint32_t noRestoreInfo;
};

// Largest image any loader accepts: sides and the decoded pixel block.
constexpr int32_t kImageMaxSide = 16384;
constexpr int64_t kImageMaxBytes = int64_t{512} << 20;

// Fills the user loaders, their count and the three function tables (the
// installed file table, the file and memory stream tables); the rest is zeroed.
int InitImageLoadSettings(ImageLoadSettings* settings);
// Copies the user loader table (empty unless a caller fills it) into settings.
int CopyUserImageLoaders(ImageLoadSettings* settings);

// Offers the stream to the user loaders, then to the built-in ones (BMP, JPEG,
// PNG, raw BGRA, TGA, DDS), each from offset 0 with a zeroed out. 0 when one
// accepted the data, -1 (out all zero) when none did.
int DecodeImageWithLoaders(const ImageLoadSettings* settings, ImageStream* stream, BaseImage* out);

// The name of an image's separate alpha image: "_a" before the last '.' of the
// whole name (grp/chara.png gives grp/chara_a.png), appended when there is none.
// out holds outSize bytes; -1 (out empty) when the result does not fit.
int MakeAlphaFileName(const char* name, char* out, size_t outSize);

int LoadBmpImage(ImageStream* stream, BaseImage* out);
int LoadBgraImage(ImageStream* stream, BaseImage* out);
int LoadTgaImage(ImageStream* stream, BaseImage* out);
int LoadDdsImage(ImageStream* stream, BaseImage* out);

// ---- stream helpers shared by the loaders ----
// Bytes from the current position to the end (the position is kept); -1 when the
// stream cannot tell or seek.
int64_t GetImageStreamRemaining(ImageStream* stream);
// Reads exactly bytes bytes in one read: 0, or -1 for a short read.
int ReadImageStream(ImageStream* stream, void* buffer, size_t bytes);
// The byte count of a width x height image of rowBytes per row when both sides are
// 1 to kImageMaxSide and the block is at most kImageMaxBytes; else -1.
int64_t CheckImageSize(int64_t width, int64_t height, int64_t rowBytes);
