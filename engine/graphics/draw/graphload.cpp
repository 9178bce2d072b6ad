// Graph loading: creation options, load requests run now or on a loader thread,
// the loaded images, alpha from the transparent colour and the graph set-up.
#include "graphics/draw/graphload.h"

#include <cstdio>
#include <cstring>

#include "core/asyncload.h"
#include "core/file.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/winproc.h"
#include "graphics/image/dxt.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphmovie.h"
#include "graphics/image/imagefront.h"
#include "zarvo.h"

GraphLoadOptions GraphLoad = [] {
  GraphLoadOptions o{};
  o.alphaTest = 1;
  return o;
}();

void ResetGraphLoadOptions() {
  const GraphLoadOptions kept = GraphLoad;
  GraphLoad = GraphLoadOptions{};
  GraphLoad.stagingWrite = kept.stagingWrite;
  GraphLoad.creationFlag = kept.creationFlag;
  GraphLoad.noRestoreInfo = kept.noRestoreInfo;
  GraphLoad.alphaTest = 1;
  GraphLoad.colorBitDepth = 0;
}

namespace {

void WaitIfInactive() {
  if (!IsAsyncLoadThread()) WaitWhileInactive();
}

struct ApiLockScope {
  ApiLockScope() { AcquireApiLock(); }
  ~ApiLockScope() { ReleaseApiLock(); }
};

}  // namespace

int SetTransparentColor(int r, int g, int b) {
  ApiLockScope lock;
  if (GraphScreen.colorDepth == 8) return 0;
  GraphLoad.transColor = static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
                         static_cast<uint32_t>(b & 0xFF);
  return 0;
}

int SetGraphCreationFlag(int flag) {
  ApiLockScope lock;
  GraphLoad.creationFlag = static_cast<uint32_t>(flag);
  return 0;
}

void SnapshotGraphCreateSettings(GraphCreateSettings* out) {
  const GraphLoadOptions& o = GraphLoad;
  out->transColor = o.transColor;
  out->colorBitDepth = o.colorBitDepth;
  out->bitsPerChannel = o.bitsPerChannel;
  out->alphaTest = o.alphaTest;
  out->blankAlpha = o.blankAlpha;
  out->blendImage = o.blendImage;
  out->directWrite = o.stagingWrite ? 0 : 1;
  out->drawTarget = o.drawTarget;
  out->drawTargetAlpha = o.drawTargetAlpha;
  out->drawTargetFloat = o.drawTargetFloat;
  out->ownDepth = o.sharedDepth ? 0 : 1;
  out->channelKind = o.channelKind;
  out->multisampleType = o.multisampleType;
  out->multisampleQuality = o.multisampleQuality;
  out->mipLevels = o.mipLevels;
  out->maxPieceSize = o.maxPieceSize;
  out->creationFlagInverse = o.creationFlag ? 0 : 1;
}

void GetNoRestoreInfoFlag(int* out) { *out = static_cast<int>(GraphLoad.noRestoreInfo); }

void MakeLoadSettings(ImageLoadSettings* out) {
  InitImageLoadSettings(out);
  Services().movies.CopyMovieLoadSettings(&out->movieLoadSetting);
  SnapshotGraphCreateSettings(&out->graphCreateSettings);
  out->transOff = GraphLoad.transOff;
  out->alphaFromTransColor = GraphLoad.alphaFromTransColor;
  out->transColorFromPixel = GraphLoad.transColorFromPixel;
  out->noRestoreInfo = GraphLoad.noRestoreInfo;
}

// ---------------------------------------------------------------------------
// Loaded images

namespace {

struct LoadedImages {
  int owned;
  int result;
  BaseImage colourImage, alphaImage;
  BaseImage* colour;
  BaseImage* alpha;
};

// 0 with the images in `out`, -1 when none could be had.
int LoadRequestImages(const GraphLoadRequest* r, LoadedImages* out) {
  std::memset(out, 0, sizeof(*out));
  if (r->fileName != nullptr || r->memData != nullptr) {
    const int fromMemory = r->fileName == nullptr ? 1 : 0;
    const int got = LoadImagePair(&r->settings, r->fileName, r->memData, r->memSize, fromMemory, r->memAlpha,
                                  r->memAlphaSize, fromMemory ? 1 : 0, &out->colourImage, &out->alphaImage,
                                  r->mirror == 1 ? 1 : 0);
    if (got < 0) return -1;
    out->owned = 1;
    out->colour = &out->colourImage;
    out->alpha = got == 0 ? &out->alphaImage : nullptr;
    return 0;
  }
  if (r->colourBmi != nullptr) {
    out->owned = 1;
    if (CreateBaseImageFromDib(r->colourBmi, r->colourBits, &out->colourImage, 1) < 0 ||
        (r->alphaBmi != nullptr && CreateBaseImageFromDib(r->alphaBmi, r->alphaBits, &out->alphaImage, 1) < 0) ||
        (r->mirror == 1 && (MirrorBaseImage(&out->colourImage) != 0 ||
                            (r->alphaBmi != nullptr && MirrorBaseImage(&out->alphaImage) != 0)))) {
      ReleaseBaseImage(&out->colourImage);
      ReleaseBaseImage(&out->alphaImage);
      return -1;
    }
    out->colour = &out->colourImage;
    out->alpha = r->alphaBmi != nullptr ? &out->alphaImage : nullptr;
    return 0;
  }
  if (r->colour == nullptr) return -1;
  out->colour = r->colour;
  out->alpha = r->alpha;
  if (r->mirror == 1) {
    MirrorBaseImage(out->colour);
    if (out->alpha != nullptr) MirrorBaseImage(out->alpha);
  }
  return 0;
}

void ReleaseRequestImages(const GraphLoadRequest* r, LoadedImages* images) {
  if (images->owned) {
    ReleaseBaseImage(&images->colourImage);
    ReleaseBaseImage(&images->alphaImage);
  } else if (r->mirror == 1) {
    if (images->colour != nullptr) MirrorBaseImage(images->colour);
    if (images->alpha != nullptr) MirrorBaseImage(images->alpha);
  }
}

// The colour image as A8R8G8B8 with alpha 0 at the transparent colour, whose
// pixels then take the colour of their last opaque neighbour (visited row by
// row; each opaque pixel paints its transparent neighbours left, up, right, down).
int MakeAlphaFromTransColor(const BaseImage* colour, uint32_t transColor, BaseImage* out) {
  BaseImage decoded{};
  const BaseImage* src = colour;
  if (colour->format.kind != COLOR_FORMAT_PLAIN) {
    if (DecompressBaseImageTo(colour, &decoded) != 0) return -1;
    src = &decoded;
  }
  const int w = src->width, h = src->height;
  uint8_t* keyed = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(w) * h, __FILE__, __LINE__));
  if (keyed == nullptr || CreateBaseImageARGB8(w, h, out) != 0) {
    if (keyed != nullptr) TrackedFree(keyed);
    ReleaseBaseImage(&decoded);
    return -1;
  }
  const int tr = (transColor >> 16) & 0xFF, tg = (transColor >> 8) & 0xFF, tb = transColor & 0xFF;
  const bool hasAlpha = src->format.alphaWidth != 0;
  BaseImage* mutableSrc = const_cast<BaseImage*>(src);  // plain: pixel reads change nothing
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = 0, g = 0, b = 0, a = 255;
      GetBaseImagePixel(mutableSrc, x, y, &r, &g, &b, &a);
      const bool key = r == tr && g == tg && b == tb;
      keyed[static_cast<size_t>(y) * w + x] = key ? 1 : 0;
      SetBaseImagePixel(out, x, y, r, g, b, key ? 0 : (hasAlpha ? a : 255));
    }
  static const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (keyed[static_cast<size_t>(y) * w + x]) continue;
      int r = 0, g = 0, b = 0, a = 255;
      GetBaseImagePixel(mutableSrc, x, y, &r, &g, &b, &a);
      for (const auto& s : kSteps) {
        const int nx = x + s[0], ny = y + s[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !keyed[static_cast<size_t>(ny) * w + nx]) continue;
        SetBaseImagePixel(out, nx, ny, r, g, b, 0);
      }
    }
  TrackedFree(keyed);
  ReleaseBaseImage(&decoded);
  return 0;
}

}  // namespace

int SetUpGraphForImage(const GraphCreateSettings* settings, int handle, const BaseImage* colour,
                       const BaseImage* alpha, int flag, int allowLoading) {
  if (!IsGraphicsSetUp()) return -1;  // graphs exist between graphics start-up and end
  WaitIfInactive();
  if (alpha != nullptr && (alpha->width != colour->width || alpha->height != colour->height)) return -1;
  const bool alphaBits = colour->format.alphaWidth != 0;
  const int hasAlpha = alphaBits || alpha != nullptr ? 1 : 0;
  const int paletted = colour->format.bytesPerPixel == 1 && !alphaBits && alpha == nullptr ? 1 : 0;
  return SetUpGraph(settings, handle, colour->width, colour->height, flag, hasAlpha, paletted, colour->format.kind,
                    colour->mipCount != 0 ? colour->mipCount : -1, allowLoading);
}

int CreateGraphFromImages(const ImageLoadSettings* settings, int reuse, int handle, const BaseImage* colour,
                          const BaseImage* alpha, int flag, int allowLoading) {
  GraphCreateSettings create = settings->graphCreateSettings;
  BaseImage keyed{};
  BaseImage colourCopy = *colour, alphaCopy{};
  if (alpha != nullptr) alphaCopy = *alpha;
  if (!reuse && settings->alphaFromTransColor && !settings->transOff) {
    if (MakeAlphaFromTransColor(colour, create.transColor, &keyed) != 0) return -1;
    colourCopy = keyed;
  }
  // Header copies: the fixed bits are recomputed without touching the caller's images.
  UpdateFixedBits(&colourCopy.format);
  if (alpha != nullptr) UpdateFixedBits(&alphaCopy.format);
  const BaseImage* alphaUsed = alpha != nullptr ? &alphaCopy : nullptr;
  auto done = [&](int result) {
    ReleaseBaseImage(&keyed);
    return result;
  };
  if (reuse) {
    const GraphRecord* g = GetGraphRecord(handle, allowLoading);
    if (g == nullptr || colourCopy.width != g->w || colourCopy.height != g->h) return done(-1);
    if (alphaUsed != nullptr && (alphaUsed->width != g->w || alphaUsed->height != g->h)) return done(-1);
  } else {
    if (settings->transColorFromPixel)
      create.transColor = GetBaseImagePixelARGB(&colourCopy, 0, 0) & 0xFFFFFF;
    if (SetUpGraphForImage(&create, handle, &colourCopy, alphaUsed, flag, allowLoading) != 0) return done(-1);
  }
  TransferImageToGraph(&colourCopy, alphaUsed, 0, 0, handle, settings->transOff ? 0 : 1, allowLoading);
  return done(0);
}

// ---------------------------------------------------------------------------
// Requests

int RunGraphLoadRequest(const GraphLoadRequest* r, int allowLoading) {
  LoadedImages images;
  if (LoadRequestImages(r, &images) == 0) {
    const int result =
        CreateGraphFromImages(&r->settings, r->reuse, r->handle, images.colour, images.alpha, r->flag, allowLoading);
    if (result == 0) {
      const uint32_t noRestore = r->settings.noRestoreInfo;
      // Bitmaps and given images are kept as copies of the images.
      const bool asImages = r->fileName == nullptr && r->memData == nullptr;
      SaveGraphRestoreInfo(&noRestore, r->handle, r->fileName, r->memData, r->memSize, r->memAlpha,
                           r->memAlphaSize, asImages ? images.colour : nullptr, asImages ? images.alpha : nullptr,
                           r->mirror, -1, allowLoading);
    }
    ReleaseRequestImages(r, &images);
    return result;
  }
  if (r->reuse || r->fileName == nullptr) return -1;
  const FileHandle file = FileOpen(r->fileName, 0, 0, 0);
  if (file != 0) {
    FileClose(file);
    // A file that is no image may be a movie.
    return LoadGraphAsMovie(r, r->handle, r->fileName, r->flag, r->movieOption, allowLoading) == 0 ? 0 : -1;
  }
  char full[FILE_PATH_MAX];
  if (MakeFullPath(r->fileName, full, nullptr) != 0) std::snprintf(full, sizeof(full), "%s", r->fileName);
  WriteLogF("画像ファイル %s がありません", full);
  return -1;
}

namespace {

// The queued load: the request, the file name and the given image records.
void LoadGraphRequestBody(AsyncLoadEntry* entry) {
  // The queuing thread holds the graph kind's lock until it has read the entry's
  // slot: waiting for it here keeps the entry alive until then.
  HandleKindManager* m = GetHandleKindManager(KindGraph);
  EnterLock(&m->lock);
  LeaveLock(&m->lock);

  uint32_t offset = 0;
  GraphLoadRequest r;
  std::memcpy(&r, GetAsyncArgBlob(entry->args, &offset, nullptr), sizeof(r));
  r.fileName = GetAsyncArgString(entry->args, &offset);
  BaseImage colour{}, alpha{};
  const uint32_t images = GetAsyncArgU32(entry->args, &offset);
  if (images & 1) std::memcpy(&colour, GetAsyncArgBlob(entry->args, &offset, nullptr), sizeof(colour));
  if (images & 2) std::memcpy(&alpha, GetAsyncArgBlob(entry->args, &offset, nullptr), sizeof(alpha));
  r.colour = images & 1 ? &colour : nullptr;
  r.alpha = images & 2 ? &alpha : nullptr;
  const int result = RunGraphLoadRequest(&r, 1);
  DecHandleLoadCount(r.handle);
  if (result != 0 && !r.reuse) DeleteHandle(r.handle);
}

int QueueGraphLoadRequest(const GraphLoadRequest* r, int handle) {
  GraphLoadRequest copy = *r;
  copy.handle = handle;
  const uint32_t images = (r->colour != nullptr ? 1u : 0u) | (r->alpha != nullptr ? 2u : 0u);
  uint8_t* block = nullptr;
  uint32_t size = 0;
  AsyncLoadEntry* entry = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t offset = 0;
    if (PutAsyncArgBlob(block, &offset, &copy, sizeof(copy)) != 0 ||
        PutAsyncArgString(block, &offset, r->fileName) != 0 || PutAsyncArgU32(block, &offset, images) != 0 ||
        (r->colour != nullptr && PutAsyncArgBlob(block, &offset, r->colour, sizeof(BaseImage)) != 0) ||
        (r->alpha != nullptr && PutAsyncArgBlob(block, &offset, r->alpha, sizeof(BaseImage)) != 0)) {
      if (entry != nullptr) FreeAsyncLoadEntry(entry);
      return -1;
    }
    if (pass == 0) {
      size = offset;
      entry = AllocAsyncLoadEntry(size);
      if (entry == nullptr) return -1;
      block = entry->args;
    }
  }
  entry->func = LoadGraphRequestBody;
  HandleKindManager* m = GetHandleKindManager(KindGraph);
  EnterLock(&m->lock);
  if (IncHandleLoadCount(handle, -1) != 0) {
    LeaveLock(&m->lock);
    FreeAsyncLoadEntry(entry);
    return -1;
  }
  AddAsyncLoadEntry(entry);
  if (HandleHead* head = CheckHandle(KindGraph, handle, 1)) head->asyncEntryIndex = entry->slot;
  LeaveLock(&m->lock);
  return 0;
}

}  // namespace

int StartGraphLoadRequest(const GraphLoadRequest* r, int async, int inBody) {
  if (!inBody) WaitIfInactive();
  int handle = r->handle;
  if (!r->reuse) {
    handle = AddGraphHandle();
    if (handle == -1) return -1;
  } else if (GetGraphRecord(handle, 0) == nullptr) {
    return -1;  // missing, or still loading
  }
  auto fail = [&] {
    if (!r->reuse) DeleteHandle(handle);
    return -1;
  };
  if (async && !inBody) {
    if (QueueGraphLoadRequest(r, handle) != 0) return fail();
    return r->reuse ? 0 : handle;
  }
  GraphLoadRequest run = *r;
  run.handle = handle;
  if (RunGraphLoadRequest(&run, inBody) != 0) return fail();
  return r->reuse ? 0 : handle;
}

int LoadGraphFromFile(const char* file, int flag) {
  ApiLockScope lock;
  GraphLoadRequest r{};
  MakeLoadSettings(&r.settings);
  r.handle = -1;
  r.fileName = file;
  r.flag = flag ? 0 : 1;
  return StartGraphLoadRequest(&r, GetAsyncLoadFlag(), 0);
}

int CreateGraphFromMemImage(const ImageLoadSettings* settings, int reuse, int handle, const void* data, size_t size,
                            const void* alphaData, size_t alphaSize, int flag, int mirror, int async) {
  GraphLoadRequest r{};
  r.settings = *settings;
  r.reuse = reuse;
  r.handle = handle;
  r.memData = data;
  r.memSize = size;
  r.memAlpha = alphaData;
  r.memAlphaSize = alphaSize;
  r.flag = flag;
  r.mirror = mirror;
  return StartGraphLoadRequest(&r, async, 0);
}

int CreateGraphFromBaseImages(const ImageLoadSettings* settings, int reuse, int handle, BaseImage* colour,
                              BaseImage* alpha, int flag, int mirror, int async, int inBody) {
  GraphLoadRequest r{};
  r.settings = *settings;
  r.reuse = reuse;
  r.handle = handle;
  r.colour = colour;
  r.alpha = alpha;
  r.flag = flag;
  r.mirror = mirror;
  return StartGraphLoadRequest(&r, async, inBody);
}

int CreateGraphFromBaseImagePair(BaseImage* colour, BaseImage* alpha, int flag) {
  WaitIfInactive();
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  ImageLoadSettings settings;
  MakeLoadSettings(&settings);
  if (CreateGraphFromImages(&settings, 0, handle, colour, alpha, flag, 0) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int CreateBlankGraph(const GraphCreateSettings* settings, int w, int h, int flag, int async, int inBody) {
  // Set-up touches no file: a queued blank graph is set up at once all the same.
  (void)async;
  const int handle = AddGraphHandle();
  if (handle == -1) return -1;
  if (SetUpGraph(settings, handle, w, h, flag ? 0 : 1, static_cast<int>(settings->blankAlpha), 0, 0, -1, inBody) !=
      0)
    return -1;  // SetUpGraph deleted the handle
  return handle;
}
