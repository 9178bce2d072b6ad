// Restore information: where a graph's pixels came from, shared by a graph and
// the graphs cut from it.
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/memory.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"

namespace {

constexpr uint64_t kMaxBlock = 0xFFFFFFFFu;  // what a tracked block can hold

// Adds n to total unless it would pass kMaxBlock.
bool Grow(uint64_t* total, uint64_t n) {
  if (n > kMaxBlock || *total > kMaxBlock - n) return false;
  *total += n;
  return true;
}

uint64_t PixelBytes(const BaseImage* img) {
  if (img == nullptr || img->pixels == nullptr) return 0;
  const int64_t n = GetBaseImageDataSize(img);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// A block of the head and its data; null after logging on failure.
GraphRestoreInfo* MakeRestoreBlock(const char* file, const void* memData, size_t memSize, const void* memAlpha,
                                   size_t memAlphaSize, const BaseImage* colour, const BaseImage* alpha) {
  uint64_t total = sizeof(GraphRestoreInfo);
  if (file != nullptr) {
    char full[FILE_PATH_MAX];
    const char* name = MakeFullPath(file, full, nullptr) == 0 ? full : file;
    const size_t length = std::strlen(name) + 1;
    GraphRestoreInfo* info = nullptr;
    if (Grow(&total, length)) info = static_cast<GraphRestoreInfo*>(TrackedCalloc(total, __FILE__, __LINE__));
    if (info == nullptr) {
      WriteLog("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
      return nullptr;
    }
    info->fileName = reinterpret_cast<char*>(info + 1);
    std::memcpy(info->fileName, name, length);
    return info;
  }
  if (memData != nullptr) {
    GraphRestoreInfo* info = nullptr;
    if (Grow(&total, memSize) && Grow(&total, memAlpha != nullptr ? memAlphaSize : 0))
      info = static_cast<GraphRestoreInfo*>(TrackedCalloc(total, __FILE__, __LINE__));
    if (info == nullptr) {
      WriteLog("転送する画像データを保存するメモリ領域の確保に失敗しました\n");
      return nullptr;
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(info + 1);
    std::memcpy(data, memData, memSize);
    info->memData = data;
    info->memSize = memSize;
    if (memAlpha != nullptr) {
      std::memcpy(data + memSize, memAlpha, memAlphaSize);
      info->memAlpha = data + memSize;
      info->memAlphaSize = memAlphaSize;
    }
    return info;
  }
  const uint64_t colourBytes = PixelBytes(colour), alphaBytes = PixelBytes(alpha);
  GraphRestoreInfo* info = nullptr;
  if (Grow(&total, 2 * sizeof(BaseImage)) && Grow(&total, colourBytes) && Grow(&total, alphaBytes))
    info = static_cast<GraphRestoreInfo*>(TrackedCalloc(total, __FILE__, __LINE__));
  if (info == nullptr) {
    WriteLog("転送する基本イメージを保存するメモリ領域の確保に失敗しました\n");
    return nullptr;
  }
  BaseImage* images = reinterpret_cast<BaseImage*>(info + 1);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(images + 2);
  auto copy = [&](const BaseImage* from, BaseImage* to, uint64_t bytes) {
    *to = *from;
    to->pixels = bytes != 0 ? pixels : nullptr;
    if (bytes != 0) std::memcpy(pixels, from->pixels, bytes);
    pixels += bytes;
    return to;
  };
  if (colour != nullptr) info->colour = copy(colour, &images[0], colourBytes);
  if (alpha != nullptr) info->alpha = copy(alpha, &images[1], alphaBytes);
  return info;
}

}  // namespace

void ReleaseGraphRestoreInfo(GraphRestoreInfo* info) {
  if (info != nullptr && --info->refs == 0) TrackedFree(info);
}

int SaveGraphRestoreInfo(const uint32_t* noRestoreInfo, int handle, const char* file, const void* memData,
                         size_t memSize, const void* memAlpha, size_t memAlphaSize, const BaseImage* colour,
                         const BaseImage* alpha, int mirror, int sourceGraph, int allowLoading) {
  GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr) return -1;
  // The new information first; only then is the old one let go.
  GraphRestoreInfo* info = nullptr;
  if (noRestoreInfo != nullptr && *noRestoreInfo) {
    info = nullptr;
  } else if (file != nullptr || memData != nullptr || colour != nullptr) {
    info = MakeRestoreBlock(file, memData, memSize, memAlpha, memAlphaSize, colour, alpha);
    if (info == nullptr) return -1;
    info->mirror = mirror;
    info->refs = 1;
  } else if (sourceGraph != -1) {
    const GraphRecord* src = GetGraphRecord(sourceGraph, allowLoading);
    info = src != nullptr ? src->restoreInfo : nullptr;
    if (info != nullptr) ++info->refs;
  }
  GraphRestoreInfo* old = g->restoreInfo;
  g->restoreInfo = info;
  ReleaseGraphRestoreInfo(old);
  return 0;
}

int SetCutGraphRestoreInfo(int handle, int srcHandle, int allowLoading) {
  return SaveGraphRestoreInfo(nullptr, handle, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, srcHandle,
                              allowLoading);
}
