// Pixel transfer of an image pair into a graph: into its texture pieces through
// the display device, or into its memory image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "platform/d3d9/d3d9.h"  // D3DLOCKED_RECT, D3DPOOL
#include "graphics/image/dxt.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/draw/memimg_transfer.h"
#include "graphics/image/pixelconvert.h"
#include "platform/os/os.h"

namespace {

// Header copies of the pair, decoded into images of their own when the graph
// cannot take the blocks; the caller's images are never changed.
struct LocalImages {
  BaseImage colour{}, alpha{};
  BaseImage decodedColour{}, decodedAlpha{};
  bool hasAlpha = false;
  ~LocalImages() {
    ReleaseBaseImage(&decodedColour);
    ReleaseBaseImage(&decodedAlpha);
  }
  int Decode(BaseImage* img, BaseImage* decoded) {
    if (DecompressBaseImageTo(img, decoded) != 0) {
      WriteLog("標準イメージ用のメモリ確保に失敗しました\n");
      return -1;
    }
    *img = *decoded;
    return 0;
  }
};

// The first palette index of the image's colour transColor (0 when none).
uint32_t PaletteTransIndex(const MemImgBody* body, uint32_t transColor) {
  const uint32_t r = (transColor >> 16) & 0xFF, g = (transColor >> 8) & 0xFF, b = transColor & 0xFF;
  for (int i = 0; i < 256; ++i) {
    if (body->format == MEMIMG_FORMAT_565) {
      uint16_t e;
      std::memcpy(&e, body->palette + 2 * i, 2);
      if (e == (((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3))) return static_cast<uint32_t>(i);
    } else {
      uint32_t e;
      std::memcpy(&e, body->palette + 4 * i, 4);
      if ((e & 0xFFFFFF) == (transColor & 0xFFFFFF)) return static_cast<uint32_t>(i);
    }
  }
  return 0;
}

int SoftwareTransfer(GraphRecord* g, const int rect[4], int dstX, int dstY, const BaseImage* colour,
                     const BaseImage* alpha, int trans, int wholeImage) {
  OriginalImage* o = g->orig;
  // Destination in image coordinates, cut to the graph (or the image) and to the source.
  const int64_t areaX = wholeImage ? 0 : g->x, areaY = wholeImage ? 0 : g->y;
  const int64_t areaW = wholeImage ? o->width : g->w, areaH = wholeImage ? o->height : g->h;
  int64_t sx = rect[0], sy = rect[1], w = static_cast<int64_t>(rect[2]) - rect[0], h = static_cast<int64_t>(rect[3]) - rect[1];
  int64_t dx = dstX, dy = dstY;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  w = std::min({w, areaW - dx, static_cast<int64_t>(colour->width) - sx});
  h = std::min({h, areaH - dy, static_cast<int64_t>(colour->height) - sy});
  if (alpha != nullptr) {
    w = std::min(w, static_cast<int64_t>(alpha->width) - sx);
    h = std::min(h, static_cast<int64_t>(alpha->height) - sy);
  }
  if (w < 1 || h < 1) return 0;
  if (WriteBaseImageToMemImg(colour, alpha, &o->image, static_cast<int>(sx), static_cast<int>(sy),
                             static_cast<int>(w), static_cast<int>(h), static_cast<int>(areaX + dx),
                             static_cast<int>(areaY + dy), trans) < 0)
    return -1;
  MemImgBody* body = o->image.body;
  if (body->paletteFlag) body->transValue = PaletteTransIndex(body, o->transColor);
  return 0;
}

// One overlapped part: graph (or image) rectangle [x1, x2) x [y1, y2) that the
// piece shows at texture position (texX, texY) for graph position (areaX, areaY).
struct Part {
  OriginalImagePiece* piece;
  int areaX, areaY;  // where the piece's texX, texY lie in destination coordinates
  int texX, texY;
  int w, h;
};

int HardwareTransfer(GraphRecord* g, const int rect[4], int dstX, int dstY, const BaseImage* colour,
                     const BaseImage* alpha, int trans, int wholeImage, int allowLoading) {
  if (!HasD3D9Device()) return -1;
  OriginalImage* o = g->orig;
  const int rw = rect[2] - rect[0], rh = rect[3] - rect[1];
  // The parts to write, in the destination's coordinates.
  std::vector<Part> parts;
  if (wholeImage) {
    for (int i = 0; i < o->pieceCount; ++i) {
      OriginalImagePiece* p = &o->pieces[i];
      parts.push_back(Part{p, p->x, p->y, 0, 0, p->w, p->h});
    }
  } else {
    for (int i = 0; i < g->pieceCount; ++i) {
      const GraphDrawInfo& d = g->drawInfo[i];
      parts.push_back(Part{d.piece, d.dstX, d.dstY, d.texX, d.texY, d.w, d.h});
    }
  }
  const D3DFORMAT format = TextureFormatTable[o->formatIndex];
  void* surface = nullptr;
  auto release = [&](int result) {
    if (surface != nullptr) ReleaseD3D9Object(surface);
    return result;
  };
  if (o->req.drawTarget) {
    if (CreateOffscreenSurfaceOnMainThread(rw, rh, format, D3DPOOL_SYSTEMMEM, &surface, nullptr, 0) != 0) {
      WriteLog("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
      return -1;
    }
    D3DLOCKED_RECT locked{};
    if (LockSurfaceOnMainThread(surface, &locked, nullptr, 0, 0) != 0) return release(-1);
    void* bits = locked.pBits;
    const int pitch = locked.Pitch;
    const ColorFormat* cf = GetD3D9ColorFormat(format);
    if (bits != nullptr && cf != nullptr) {
      ConvertPixelRectArgs a;
      a.dst = static_cast<uint8_t*>(bits);
      a.dstPitch = pitch;
      a.dstFormat = cf;
      a.src = colour->pixels;
      a.srcPitch = colour->pitch;
      a.srcFormat = &colour->format;
      if (alpha != nullptr) {
        a.alphaPixels = alpha->pixels;
        a.alphaPitch = alpha->pitch;
        a.alphaFormat = &alpha->format;
      }
      a.srcRect = {rect[0], rect[1], rect[2], rect[3]};
      a.keyToAlpha = trans;
      a.key = o->transColor;
      ConvertPixelRect(a);
    }
    UnlockSurfaceOnMainThread(surface, 0);
  }
  for (const Part& p : parts) {
    // Overlap of the part and the destination rectangle.
    const int x1 = std::max(p.areaX, dstX), y1 = std::max(p.areaY, dstY);
    const int x2 = std::min(p.areaX + p.w, dstX + rw), y2 = std::min(p.areaY + p.h, dstY + rh);
    if (x1 >= x2 || y1 >= y2) continue;
    const int tx = p.texX + (x1 - p.areaX), ty = p.texY + (y1 - p.areaY);
    const int sx = rect[0] + (x1 - dstX), sy = rect[1] + (y1 - dstY);
    if (o->req.drawTarget) {
      const RECT from{x1 - dstX, y1 - dstY, x2 - dstX, y2 - dstY};
      const POINT to{tx, ty};
      if (UpdateSurfaceOnMainThread(surface, &from, p.piece->surfaces[0], &to, 0) != 0) {
        WriteLog("描画可能テクスチャへの画像の転送に失敗しました\n");
        return release(-1);
      }
      continue;
    }
    int slot = -1;
    if (!o->req.directWrite) {
      while ((slot = AcquirePieceMemTexture(p.piece, allowLoading, o)) == -1) {
        if (PumpMessagesUnlocked() == -1) return release(-1);
        Sleep(1);
      }
    }
    TextureTransferArgs t{};
    t.texture = slot == -1 ? p.piece->texture : nullptr;  // a pooled texture is the device's (by piece)
    t.level = 0;
    t.image = colour;
    t.alphaImage = alpha;
    t.srcRect = RECT{sx, sy, sx + (x2 - x1), sy + (y2 - y1)};
    t.dstX = tx;
    t.dstY = ty;
    t.useTransColor = trans;
    t.transColor = o->transColor;
    t.orig = o;
    t.piece = p.piece;
    const int r = o->mipLevels >= 2 ? TransferImageToD3D9TextureMips(&t) : TransferImageToD3D9Texture(&t);
    if (slot != -1) {
      if (r == 0) UpdateTextureOnMainThread(nullptr, p.piece->texture, 0);
      ReleaseD3D9MemTexture(slot, allowLoading);
    }
    if (r != 0) return release(-1);
  }
  return release(0);
}

}  // namespace

int TransferImageToGraphCore(int handle, const int srcRect[4], int dstX, int dstY, const BaseImage* colour,
                             const BaseImage* alpha, int trans, int wholeImage, int allowLoading) {
  if (!IsGraphicsSetUp() || colour == nullptr) return -1;
  GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr || g->orig == nullptr) return -1;
  if (hardwareMode) FlushVertexBatch(0);
  if (srcRect[2] - srcRect[0] < 1 || srcRect[3] - srcRect[1] < 1) return 0;

  LocalImages local;
  local.colour = *colour;
  if (alpha != nullptr) {
    local.alpha = *alpha;
    local.hasAlpha = true;
  }
  const OriginalImage* o = g->orig;
  auto mustDecode = [&](const BaseImage& img) {
    if (img.format.kind == COLOR_FORMAT_PLAIN) return false;
    return !o->req.hardware || o->formatIndex != 5 + img.format.kind;  // 6..10: the five block kinds
  };
  if (mustDecode(local.colour) && local.Decode(&local.colour, &local.decodedColour) != 0) return -1;
  if (local.hasAlpha && mustDecode(local.alpha) && local.Decode(&local.alpha, &local.decodedAlpha) != 0) return -1;
  const BaseImage* a = local.hasAlpha ? &local.alpha : nullptr;
  if (o->req.hardware) return HardwareTransfer(g, srcRect, dstX, dstY, &local.colour, a, trans, wholeImage, allowLoading);
  return SoftwareTransfer(g, srcRect, dstX, dstY, &local.colour, a, trans, wholeImage);
}

int TransferImageToGraph(const BaseImage* colour, const BaseImage* alpha, int srcX, int srcY, int handle,
                         int trans, int allowLoading) {
  GraphRecord* g = GetGraphRecord(handle, allowLoading);
  if (g == nullptr) return -1;
  const int rect[4] = {srcX, srcY, srcX + g->w, srcY + g->h};
  const int result = TransferImageToGraphCore(handle, rect, 0, 0, colour, alpha, trans, 0, allowLoading);
  if ((g = GetGraphRecord(handle, allowLoading)) != nullptr) {
    g->srcX = srcX;
    g->srcY = srcY;
  }
  return result;
}

int TransferImageRectToGraph(const BaseImage* colour, const BaseImage* alpha, const int rect[4], int dstX,
                             int dstY, int handle) {
  if (colour == nullptr) return -1;
  const int whole[4] = {0, 0, colour->width, colour->height};
  const int* r = rect != nullptr ? rect : whole;
  const int result =
      TransferImageToGraphCore(handle, r, dstX, dstY, colour, alpha, GraphLoad.transOff ? 0 : 1, 0, 1);
  if (GraphRecord* g = GetGraphRecord(handle, 1)) {
    g->srcX = rect != nullptr ? rect[0] - dstX : 0;
    g->srcY = rect != nullptr ? rect[1] - dstY : 0;
  }
  return result;
}

int ReplaceGraphImage(const BaseImage* colour, const BaseImage* alpha, int srcX, int srcY, int handle) {
  const int result = TransferImageToGraph(colour, alpha, srcX, srcY, handle, GraphLoad.transOff ? 0 : 1, 0);
  const uint32_t noRestore = GraphLoad.noRestoreInfo;
  SaveGraphRestoreInfo(&noRestore, handle, nullptr, nullptr, 0, nullptr, 0, colour, alpha, 0, -1, 0);
  return result;
}
