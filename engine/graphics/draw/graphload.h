// Graph loading and image transfer: the creation options, load requests (file,
// memory, base images) run now or queued to the loader threads, alpha from the
// transparent colour, the pixel transfer into textures or memory images, and the
// restore information from which a graph's pixels can be loaded again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "graphics/draw/graphcreate.h"
#include "graphics/image/imageload.h"
#include "platform/gdi/dib.h"

// ---------------------------------------------------------------------------
// Creation options

// The graph-creation part of the draw settings: the stored values behind the
// 17 words of GraphCreateSettings and the transparency options of a load.
struct GraphLoadOptions {
  uint32_t transColor;  // 0x00RRGGBB
  uint32_t colorBitDepth;
  uint32_t bitsPerChannel;
  uint32_t alphaTest;
  uint32_t blankAlpha;
  uint32_t blendImage;
  uint32_t stagingWrite;  // word 6 is its inverse; kept by the reset
  uint32_t drawTarget;
  uint32_t drawTargetAlpha;
  uint32_t drawTargetFloat;
  uint32_t sharedDepth;  // word 10 is its inverse
  uint32_t channelKind;
  uint32_t multisampleType;
  uint32_t multisampleQuality;
  int32_t mipLevels;
  uint32_t maxPieceSize;
  uint32_t creationFlag;  // word 16 is its inverse; kept by the reset
  uint32_t transOff;             // no transparency
  uint32_t alphaFromTransColor;  // derive alpha from the transparent colour
  uint32_t transColorFromPixel;  // take the transparent colour from pixel (0, 0)
  uint32_t noRestoreInfo;        // graphs keep no restore information; kept by the reset
};
extern GraphLoadOptions GraphLoad;

// The draw-settings reset's share: clears the options but the kept ones; word 3
// becomes 1.
void ResetGraphLoadOptions();

// Public.
int LoadGraphFromFile(const char* file, int flag);
// Ignored (0) at a screen depth of 8.
int SetTransparentColor(int r, int g, int b);
int SetGraphCreationFlag(int flag);

void SnapshotGraphCreateSettings(GraphCreateSettings* out);
void GetNoRestoreInfoFlag(int* out);
// Loader tables (InitImageLoadSettings), movie setting 0, the creation snapshot,
// the transparency options and the no-restore flag.
void MakeLoadSettings(ImageLoadSettings* out);

// ---------------------------------------------------------------------------
// Load requests

struct GraphLoadRequest {
  ImageLoadSettings settings;
  int32_t reuse;  // 1: into the existing graph `handle` (same size), 0: a new graph
  int32_t handle;
  const char* fileName;
  const void* memData;
  size_t memSize;
  const void* memAlpha;
  size_t memAlphaSize;
  const BITMAPINFO* colourBmi;  // bitmaps, turned into images of their own
  const void* colourBits;
  const BITMAPINFO* alphaBmi;
  const void* alphaBits;
  BaseImage* colour;  // given images (mirrored in place and back when mirror is 1)
  BaseImage* alpha;
  int32_t flag;   // creation flag, passed down and ignored
  int32_t mirror;
  int32_t movieOption;
};

// The handle (0 for reuse), or -1; with async (and not inBody) the request is
// queued and the handle returned at once, marked loading until the load ends.
int StartGraphLoadRequest(const GraphLoadRequest* request, int async, int inBody);
int RunGraphLoadRequest(const GraphLoadRequest* request, int allowLoading);
int CreateGraphFromMemImage(const ImageLoadSettings* settings, int reuse, int handle, const void* data, size_t size,
                            const void* alphaData, size_t alphaSize, int flag, int mirror, int async);
int CreateGraphFromBaseImages(const ImageLoadSettings* settings, int reuse, int handle, BaseImage* colour,
                              BaseImage* alpha, int flag, int mirror, int async, int inBody);
int CreateGraphFromBaseImagePair(BaseImage* colour, BaseImage* alpha, int flag);
int CreateBlankGraph(const GraphCreateSettings* settings, int w, int h, int flag, int async, int inBody);

int CreateGraphFromImages(const ImageLoadSettings* settings, int reuse, int handle, const BaseImage* colour,
                          const BaseImage* alpha, int flag, int allowLoading);
int SetUpGraphForImage(const GraphCreateSettings* settings, int handle, const BaseImage* colour,
                       const BaseImage* alpha, int flag, int allowLoading);

// ---------------------------------------------------------------------------
// Pixel transfer

// Writes srcRect of the image pair to (dstX, dstY) of the graph (wholeImage:
// of its whole image, all pieces), honouring the transparent colour with trans.
// A block-compressed image is decoded into a temporary image when the graph
// cannot take its blocks. 0 / -1; an empty rectangle gives 0.
int TransferImageToGraphCore(int handle, const int srcRect[4], int dstX, int dstY, const BaseImage* colour,
                             const BaseImage* alpha, int trans, int wholeImage, int allowLoading);
// The rectangle (srcX, srcY, graph size) into the whole graph; srcX and srcY are
// stored in the record.
int TransferImageToGraph(const BaseImage* colour, const BaseImage* alpha, int srcX, int srcY, int handle,
                         int trans, int allowLoading);
// rect of the images (null: whole) at (dstX, dstY); transparency unless transOff.
int TransferImageRectToGraph(const BaseImage* colour, const BaseImage* alpha, const int rect[4], int dstX,
                             int dstY, int handle);
// TransferImageToGraph, then the graph's restore information becomes copies of
// the two images; the transfer's result.
int ReplaceGraphImage(const BaseImage* colour, const BaseImage* alpha, int srcX, int srcY, int handle);

// ---------------------------------------------------------------------------
// Restore information

// Where a graph's pixels came from; one block, shared by reference count.
struct GraphRestoreInfo {
  char* fileName;  // full path, or null
  BaseImage* colour;
  BaseImage* alpha;
  const void* memData;  // copies in the block
  size_t memSize;
  const void* memAlpha;
  size_t memAlphaSize;
  int32_t mirror;
  int32_t refs;
};

// Renews the graph's restore information: none (noRestoreInfo set), the source
// graph's (shared), or a new block from the file, the memory data or copies of
// the images. The new information is made before the old is let go: on failure
// (-1, logged) the graph keeps what it had.
int SaveGraphRestoreInfo(const uint32_t* noRestoreInfo, int handle, const char* file, const void* memData,
                         size_t memSize, const void* memAlpha, size_t memAlphaSize, const BaseImage* colour,
                         const BaseImage* alpha, int mirror, int sourceGraph, int allowLoading);
int SetCutGraphRestoreInfo(int handle, int srcHandle, int allowLoading);
// One reference less; freed at 0. Null is ignored.
void ReleaseGraphRestoreInfo(GraphRestoreInfo* info);
