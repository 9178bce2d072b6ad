// Graph records and handles (kind 1): a graph shows a rectangle of an image held
// once in an OriginalImage. Hardware mode: the image is in texture pieces and
// each graph keeps one GraphDrawInfo per overlapped piece. Software mode: the
// image is a MEMIMG and each graph keeps a view of its rectangle. Also the soft
// image kind (2). Main thread only.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "d3d9/texture_image.h"
#include "d3d9/texture_request.h"
#include "graphics/draw/graphcreate.h"
#include "softrender/softrender.h"

struct GraphRestoreInfo;

// The device part first (d3d9/texture_image.h), then the software image.
struct OriginalImage : OriginalImageTextures {
  MEMIMG image;  // software
};

struct GraphDrawCorner {
  float x, y, u, v;
};

struct GraphDrawInfo {
  int32_t dstX, dstY;  // in graph coordinates
  int32_t texX, texY;  // in the piece's texture
  int32_t w, h;
  GraphDrawCorner corners[4];  // top-left, top-right, bottom-left, bottom-right
  uint8_t upperLeft[4];        // 1: on or above the bottom-left to top-right diagonal
  OriginalImagePiece* piece;
};

// Trivially copyable: the handle manager callocs and reallocs it. The draw
// information lives in a block the record owns.
struct GraphRecord {
  HandleHead head;
  int* deletedFlag;
  int32_t movieHandle;
  GraphRestoreInfo* restoreInfo;
  int32_t srcX, srcY;
  OriginalImage* orig;
  int32_t x, y, w, h;
  void* buffers[2];
  MEMIMG view;  // software
  int32_t pieceCount;
  GraphDrawInfo* drawInfo;
};

constexpr int kGraphHandleMax = 32768;
constexpr int kSoftImageHandleMax = 8192;
constexpr int kMaxTexturePieces = 256;
constexpr int kDrawScreenBack = -2;
constexpr int kDrawScreenFront = -4;

// What the graph code reads of the screen; set by the screen-mode code.
struct GraphScreenInfo {
  int32_t width, height;  // the screen size (not the logical one)
  int32_t colorDepth;     // 16 or 32
};
extern GraphScreenInfo GraphScreen;

// Public.
int DestroyGraph(int handle, int ignored);
int CutGraph(int x, int y, int w, int h, int srcHandle);
int QueryGraphSize(int handle, int* w, int* h);

// Internal.
int InitGraphHandleKind();  // kind 1 with the callbacks below
int AddGraphHandle();
int InitGraphRecord(HandleHead* record);
int DeleteGraphRecord(HandleHead* record);
GraphRecord* GetGraphRecord(int handle, int allowLoading);
int IsGraphReady(int handle);
// The device's view of a graph (graphics service slot); -1 for no such graph.
int GetGraphTextureView(int handle, int allowLoading, GraphTextureView* out);
int IsMultiSampleTargetGraph(int handle);
int QueryGraphTextureSize(int handle, int* w, int* h);
int SetGraphDeletedFlag(int handle, int* flag);
int MakeTextureFormatRequest(const GraphCreateSettings* s, int w, int h, int alpha, int paletted, int compressedKind,
                             TextureFormatRequest* out, int mipCount);
// Piece sizes along one axis into sizes (room for kMaxTexturePieces); the count,
// or -1 when more pieces would be needed.
int SplitTextureSize(int length, int maximum, int exactAllowed, uint16_t* sizes);
int SetUpGraph(const GraphCreateSettings* s, int handle, int w, int h, int ignored, int alpha, int paletted,
               int compressedKind, int mipCount, int allowLoading);
int BuildGraphDrawInfo(int handle, int allowLoading);
int CutGraphEx(int x, int y, int w, int h, int srcHandle, int allowLoading);
int SetUpCutGraph(int newHandle, int x, int y, int w, int h, int srcHandle, int allowLoading);
int ShareGraphImage(int newHandle, int srcHandle, int x, int y, int w, int h, int allowLoading);

// Soft images (kind 2): a HandleHead and one BaseImage.
int InitSoftImageKind();
int DeleteAllSoftImages();
int EndSoftImageKind();
