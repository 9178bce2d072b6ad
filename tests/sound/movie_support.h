// Movie test fixtures: a file table over bytes in memory and reading frames back.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"

struct BaseImage;

// Test movies: a frame's body has the luma of its number, under a bright band.
inline int MovieFrameLuma(int frame) { return 16 + 2 * (frame % 100); }
constexpr int kMovieBandRows = 16;
constexpr int kMovieBandLuma = 235;

// The frame number a grey value read back from the RGB image stands for.
inline int MovieFrameFromGrey(int grey) {
  const double y = grey / 1.164 + 16.0;
  return static_cast<int>((y - 16.0) / 2.0 + 0.5);
}

// The seek, read and end-test slots over a MemStream* passed as the file handle.
const FileFuncTable* MemoryFileFuncs();

// Grey level of a pixel of an XRGB image (its red byte).
int GreyAt(const BaseImage* image, int x, int y);
// The frame number the middle of the image shows.
int FrameShown(const BaseImage* image);

// The movie with bytes of its first page's body replaced (the page's checksum
// set again): the Theora identification header when the video stream comes first.
std::vector<uint8_t> PatchFirstPage(std::vector<uint8_t> bytes, int bodyOffset, const std::vector<uint8_t>& with);
