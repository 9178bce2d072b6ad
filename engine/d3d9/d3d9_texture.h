// Graph textures: the device objects of an image's pieces, the system-memory
// staging pool that every upload goes through, and the uploads of base-image
// rectangles (one level, or a mip chain). Main thread only; the *OnLoaderThread
// flags send the device work to the main thread.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"
#include "d3d9/texture_image.h"
#include "types/image_records.h"

namespace d3d9layer {

constexpr int kMemTextureSlotCount = 2048;
constexpr int kMemTextureSameKindMax = 16;  // uploads of one size and format at once

struct MemTextureSlot {
  IDirect3DTexture9* texture;
  int32_t width, height, levels, formatIndex;
  int32_t valid, inUse, useCount;
  const OriginalImagePiece* piece;  // the piece whose upload holds the slot, or null
};

struct MemTexturePoolRecord {
  MemTextureSlot slots[kMemTextureSlotCount];
  int32_t count;  // valid slots
};
extern MemTexturePoolRecord MemTexturePool;

// The front-end's OriginalImage has OriginalImageTextures as its first and only
// base, so both share one address.
inline OriginalImageTextures* ImageTexturesOf(OriginalImage* image) {
  return reinterpret_cast<OriginalImageTextures*>(image);
}

// Creates what the pieces lack (textures, level-0 surfaces, draw targets'
// multisample and depth surfaces); 0, or -1 (logged). Serves re-creation too.
int CreateOriginalImageTextures(OriginalImageTextures* image, int onLoaderThread);
// Releases every piece's device objects and clears their fields.
int ReleaseOriginalImageTextures(OriginalImageTextures* image);

// A staging texture of this size, level count and format index, marked in use:
// its slot, or -1 when all like ones (16) or all 2048 slots are in use, or the
// texture cannot be made (logged). piece: the upload that holds it.
int AcquireD3D9MemTexture(int width, int height, int levels, int formatIndex, int onLoaderThread,
                          const OriginalImagePiece* piece = nullptr);
// The slot is free again; its texture is kept for the next like upload.
int ReleaseD3D9MemTexture(int slot);
int ReleaseAllD3D9MemTextures();
// The in-use slot that an upload into this piece holds, or -1.
int FindPieceMemTexture(const OriginalImagePiece* piece);

// One upload: a rectangle of the colour image (alpha from the alpha image when it
// has pixels) written at (dstX, dstY) of the texture, clipped to the image and to
// the piece's texture.
struct TextureUpload {
  IDirect3DTexture9* texture;
  const OriginalImageTextures* image;  // format index and mip levels
  const OriginalImagePiece* piece;     // used and texture size
  const BaseImage* colour;
  const BaseImage* alpha;  // null: none
  RECT srcRect;
  int dstX, dstY;
  int keyToAlpha;  // pixels of the transparent colour get alpha 0
  uint32_t transColor;
  int onLoaderThread;
};
// Level 0, with the spare column and row past the used size for bilinear edges.
int TransferImageToD3D9Texture(const TextureUpload& u);
// Every level of the image: copied from the image's own levels, else halved.
int TransferImageToD3D9TextureMips(const TextureUpload& u);

// ---------------------------------------------------------------------------
// Release and restore around a device rebuild

// Releases the staging textures (the slots stay, in use or not), every graph's
// piece objects (telling each graph's movie that its frame surface is lost),
// then the buffers and shaders. Records and system-memory copies stay.
int ReleaseAllD3D9Resources();
// Creates them again from the records; failures are logged and skipped.
int RestoreD3D9Resources();

// ---------------------------------------------------------------------------
// Depth surfaces, render-target resolve and the draw-screen lock

// Sets the depth surface that goes with the current draw screen.
int SelectD3D9DepthSurface();
// The piece's multisample render target copied into its texture.
int ResolveD3D9RenderTarget(OriginalImagePiece* piece);

struct ScreenLockStateRecord {
  int32_t locked;
  IDirect3DSurface9* lockedSurface;  // the screen's own surface, locked directly
  IDirect3DSurface9* copySurface;    // or the system-memory copy that was locked
};
extern ScreenLockStateRecord ScreenLockState;
// A rectangle of a draw screen (-1: the current one; a graph: its piece
// pieceIndex, the rectangle in that piece) as a base image to read; -1 for a bad
// rectangle or piece, a failed read (nothing left alive), a lock already held,
// or software mode (whose screens the front-end reads itself).
int LockDrawScreenImage(const RECT* rect, BaseImage* image, int screen, int readOnly, int pieceIndex);
int UnlockDrawScreenImage();

// ---------------------------------------------------------------------------
// Hardware presentation

struct PresentRects {
  RECT source;         // of the back buffer
  RECT dest;           // of the client area
  int emulate320x240;  // a 320 x 240 flag on a 640 x 480 screen
};
// Source: the screen, or its 320 x 240 quarter under the emulation. Destination:
// window mode the screen times the window scale (truncated; args->dest when
// given), full screen the screen, under the emulation 640 x 480.
PresentRects ComputePresentRects(const PresentArgs* args);
// Flushes, ends the scene, copies the sub back buffer into the back buffer and
// presents swap chain 0 (not while minimised); with always-run and the frame's
// vertical-sync wait, a present that took under 0.5 ms is followed by a wait for
// the blank. 0, or -1 when the copy or the present fails.
int PresentHardwareScreen(const PresentArgs* args);

// The display device's methods (display.h), on whichever thread calls them.
// The front-end's capability record (display.h) from the device's, zero
// without a device: the texture sizes and rules the graph set-up splits by.
void FillFrontEndTextureCaps();
int DeviceCreateOriginalImageTextures(OriginalImage* image);
void DeviceReleaseOriginalImageTextures(OriginalImage* image);
int DeviceAcquirePieceMemTexture(OriginalImagePiece* piece, OriginalImage* image);
int DeviceReleaseD3D9MemTexture(int slot);
// texture null: the staging texture the piece's upload holds.
int DeviceTransferImage(const TextureTransferArgs* args, int mips);
// src null: the staging texture held by the upload into dst's piece.
int DeviceUpdateTexture(void* src, void* dst, int onLoaderThread);
// The surface work of uploads into draw targets: a system-memory surface,
// its lock, its copy into a piece's level-0 surface, its release; and fills.
int DeviceReleaseObject(void* object);
// onLoaderThread: the caller's statement that it runs on a loader thread.
int DeviceCreateOffscreenSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared,
                                 int onLoaderThread);
int DeviceLockSurface(void* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags, int onLoaderThread);
int DeviceUnlockSurface(void* surface, int onLoaderThread);
int DeviceUpdateSurface(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint, int onLoaderThread);
int DeviceColorFill(void* surface, const RECT* rect, uint32_t colour, int onLoaderThread);

}  // namespace d3d9layer
