// Graph textures: piece objects, the staging pool and the uploads.
#include "d3d9/d3d9_texture.h"

#include <algorithm>
#include <cstring>

#include "core/asyncload.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/services.h"

namespace d3d9layer {

MemTexturePoolRecord MemTexturePool{};

namespace {

D3DFORMAT DxtFormatOfKind(int kind) {
  static const D3DFORMAT kFormats[5] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  return kind >= 1 && kind <= 5 ? kFormats[kind - 1] : D3DFMT_UNKNOWN;
}

bool IsDxtFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

template <class T>
void ReleaseField(T*& object) {
  if (object != nullptr) {
    ReleaseD3D9Object(object);
    object = nullptr;
  }
}

void ReleaseField(void*& object) {
  if (object != nullptr) {
    ReleaseD3D9Object(static_cast<IUnknown*>(object));
    object = nullptr;
  }
}

// Runs fn(args) on the main thread when on a loader thread.
template <int (*Fn)(const uintptr_t*)>
int PoolCall(int onLoaderThread, std::initializer_list<uintptr_t> args) {
  uintptr_t words[MAIN_THREAD_REQUEST_ARGS] = {};
  std::copy(args.begin(), args.end(), words);
  if (!onLoaderThread) return Fn(words);
  MainThreadRequest request{};
  request.func = [](MainThreadRequest* r) { return Fn(r->args); };
  std::copy(words, words + MAIN_THREAD_REQUEST_ARGS, request.args);
  return RequestMainThreadCall(&request);
}

int SelectMultiSampleOnMain(const uintptr_t* a) {
  return SelectMultiSampleType(static_cast<D3DFORMAT>(a[0]), reinterpret_cast<int*>(a[1]),
                               reinterpret_cast<uint32_t*>(a[2]), 0);
}

int AcquireOnMain(const uintptr_t* a) {
  const int w = static_cast<int>(a[0]), h = static_cast<int>(a[1]);
  const int levels = static_cast<int>(a[2]), format = static_cast<int>(a[3]);
  const auto* piece = reinterpret_cast<const OriginalImagePiece*>(a[4]);
  MemTexturePoolRecord& pool = MemTexturePool;
  int firstFree = -1, walked = 0, matches = 0, i = 0;
  for (; i < kMemTextureSlotCount && walked < pool.count; ++i) {
    MemTextureSlot& s = pool.slots[i];
    if (!s.valid) {
      if (firstFree == -1) firstFree = i;
      continue;
    }
    ++walked;
    if (s.width != w || s.height != h || s.levels != levels || s.formatIndex != format) continue;
    if (!s.inUse) {
      ++s.useCount;
      s.inUse = 1;
      s.piece = piece;
      return i;
    }
    if (++matches == kMemTextureSameKindMax) return -1;
  }
  int slot;
  if (pool.count >= kMemTextureSlotCount) {
    slot = -1;
    for (int k = 0; k < kMemTextureSlotCount; ++k) {
      const MemTextureSlot& s = pool.slots[k];
      if (!s.inUse && (slot == -1 || s.useCount <= pool.slots[slot].useCount)) slot = k;
    }
    if (slot == -1) return -1;
    MemTextureSlot& s = pool.slots[slot];
    ReleaseField(s.texture);
    s.valid = s.inUse = s.useCount = 0;
    --pool.count;
  } else {
    slot = firstFree != -1 ? firstFree : i;
  }
  MemTextureSlot& s = pool.slots[slot];
  s = MemTextureSlot{nullptr, w, h, levels, format, 1, 1, 1, piece};
  if (format < 0 || format >= kTextureFormatCount ||
      D3D9DevCreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), static_cast<UINT>(levels), D3DUSAGE_DYNAMIC,
                           TextureFormatTable[format], D3DPOOL_SYSTEMMEM, &s.texture, nullptr) != D3D_OK) {
    WriteLog("メモリテクスチャの作成に失敗しました\n");
    s = MemTextureSlot{};
    return -1;
  }
  ++pool.count;
  return slot;
}

// Bytes of one 4 x 4 block of a DXT kind.
int BlockBytes(int kind) { return kind == 1 ? 8 : 16; }

// Copies a rectangle of raw texels (or of 4 x 4 blocks when blockBytes is not 0)
// from src at (sx, sy) to dst, which points at the rectangle's first texel;
// w and h in pixels.
void CopyRaw(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int sx, int sy, int w, int h,
             int bytes, bool blocks) {
  if (blocks) {
    const int cols = (w + 3) / 4, rows = (h + 3) / 4;
    for (int r = 0; r < rows; ++r)
      std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstPitch,
                  src + static_cast<ptrdiff_t>(sy / 4 + r) * srcPitch + static_cast<ptrdiff_t>(sx / 4) * bytes,
                  static_cast<size_t>(cols) * bytes);
    return;
  }
  for (int r = 0; r < h; ++r)
    std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstPitch,
                src + static_cast<ptrdiff_t>(sy + r) * srcPitch + static_cast<ptrdiff_t>(sx) * bytes,
                static_cast<size_t>(w) * bytes);
}

// The rectangle of an upload after clipping to the image and the texture.
struct Clipped {
  int sx, sy, w, h;
};

bool ClipUpload(const TextureUpload& u, Clipped* c) {
  const RECT& r = u.srcRect;
  if (u.colour == nullptr || u.colour->pixels == nullptr || u.piece == nullptr || u.texture == nullptr) return false;
  if (u.image == nullptr || u.image->formatIndex < 0 || u.image->formatIndex >= kTextureFormatCount) return false;
  if (r.left < 0 || r.top < 0 || u.dstX < 0 || u.dstY < 0) return false;
  c->sx = r.left;
  c->sy = r.top;
  c->w = std::min({static_cast<int>(r.right - r.left), u.colour->width - c->sx, u.piece->texW - u.dstX});
  c->h = std::min({static_cast<int>(r.bottom - r.top), u.colour->height - c->sy, u.piece->texH - u.dstY});
  return c->w > 0 && c->h > 0;
}

ConvertPixelRectArgs ConvertArgs(const TextureUpload& u, uint8_t* dst, int dstPitch, const ColorFormat* dstFormat,
                                 const Clipped& c) {
  ConvertPixelRectArgs a;
  a.dst = dst;
  a.dstPitch = dstPitch;
  a.dstFormat = dstFormat;
  a.src = u.colour->pixels;
  a.srcPitch = u.colour->pitch;
  a.srcFormat = &u.colour->format;
  if (u.alpha != nullptr && u.alpha->pixels != nullptr) {
    a.alphaPixels = u.alpha->pixels;
    a.alphaPitch = u.alpha->pitch;
    a.alphaFormat = &u.alpha->format;
  }
  a.srcRect = PixelRect{c.sx, c.sy, c.sx + c.w, c.sy + c.h};
  a.keyToAlpha = u.keyToAlpha;
  a.key = u.transColor;
  return a;
}

// Bytes of level `level` of an image stored level after level.
int64_t LevelBytes(const BaseImage* img, int level) {
  const int w = std::max(1, img->width >> level), h = std::max(1, img->height >> level);
  if (img->format.kind != COLOR_FORMAT_PLAIN)
    return static_cast<int64_t>((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(img->format.kind);
  if (level == 0) return static_cast<int64_t>(img->pitch) * h;
  return static_cast<int64_t>(img->format.bytesPerPixel) * w * h;
}

int LevelPitch(const BaseImage* img, int level) {
  const int w = std::max(1, img->width >> level);
  if (img->format.kind != COLOR_FORMAT_PLAIN) return ((w + 3) / 4) * BlockBytes(img->format.kind);
  return level == 0 ? img->pitch : img->format.bytesPerPixel * w;
}

// Steps 1 and 3 of the mip upload: each level's rectangle copied from the
// image's own level, within the smaller of image level and texture level.
int CopyImageLevels(const TextureUpload& u, const Clipped& c, int levels, bool blocks) {
  const BaseImage* img = u.colour;
  const int bytes = blocks ? BlockBytes(img->format.kind) : img->format.bytesPerPixel;
  int64_t offset = 0;
  for (int level = 0; level < levels; ++level) {
    const int iw = std::max(1, img->width >> level), ih = std::max(1, img->height >> level);
    const int tw = std::max(1, u.piece->texW >> level), th = std::max(1, u.piece->texH >> level);
    const int sx = c.sx >> level, sy = c.sy >> level, dx = u.dstX >> level, dy = u.dstY >> level;
    const int w = std::min({std::max(1, c.w >> level), iw - sx, tw - dx});
    const int h = std::min({std::max(1, c.h >> level), ih - sy, th - dy});
    D3DLOCKED_RECT locked{};
    if (LockTextureOnMainThread(u.texture, static_cast<UINT>(level), &locked, nullptr, 0, u.onLoaderThread) !=
        D3D_OK) {
      WriteLog("ミップマップテクスチャのロックに失敗しました\n");
      return -1;
    }
    if (w > 0 && h > 0) {
      uint8_t* dst = static_cast<uint8_t*>(locked.pBits);
      dst += blocks ? static_cast<ptrdiff_t>(dy / 4) * locked.Pitch + static_cast<ptrdiff_t>(dx / 4) * bytes
                    : static_cast<ptrdiff_t>(dy) * locked.Pitch + static_cast<ptrdiff_t>(dx) * bytes;
      CopyRaw(dst, locked.Pitch, img->pixels + offset, LevelPitch(img, level), sx, sy, w, h, bytes, blocks);
    }
    UnlockTextureOnMainThread(u.texture, static_cast<UINT>(level), u.onLoaderThread);
    offset += LevelBytes(img, level);
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Piece objects

int CreateOriginalImageTextures(OriginalImageTextures* image, int onLoaderThread) {
  if (!HasD3D9Device()) return -1;
  if (!image->req.hardware) return 0;
  const int index = image->formatIndex;
  const D3DFORMAT format = index >= 0 && index < kTextureFormatCount ? TextureFormatTable[index] : D3DFMT_UNKNOWN;
  if (format == D3DFMT_UNKNOWN) {
    WriteLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    return -1;
  }
  const bool target = image->req.drawTarget != 0;
  for (int i = 0; i < image->pieceCount; ++i) {
    OriginalImagePiece& p = image->pieces[i];
    if (HasDirect3D9Ex()) image->req.managedPool = 0;
    const UINT tw = static_cast<UINT>(p.texW), th = static_cast<UINT>(p.texH);
    int msType = image->req.multisampleCount;
    uint32_t msQuality = image->req.multisampleQuality;
    if (target) {
      if (msType != 0)
        PoolCall<&SelectMultiSampleOnMain>(onLoaderThread, {static_cast<uintptr_t>(format),
                                                            reinterpret_cast<uintptr_t>(&msType),
                                                            reinterpret_cast<uintptr_t>(&msQuality)});
      if (image->req.multisampleCount != 0 && p.surfaces[1] == nullptr) {
        IDirect3DSurface9* s = nullptr;
        if (CreateRenderTargetOnMainThread(tw, th, format, static_cast<D3DMULTISAMPLE_TYPE>(msType), msQuality, 0,
                                           &s, nullptr, onLoaderThread) != D3D_OK) {
          WriteLog("書き込み専用サーフェスの作成に失敗しました\n");
          return -1;
        }
        p.surfaces[1] = s;
      }
      const bool ownDepth = image->ownDepth != 0 ||
                            ((image->req.multisampleCount == 0) != (D3D9Creation.multiSampleType == 0));
      if (ownDepth && p.surfaces[2] == nullptr) {
        IDirect3DSurface9* s = nullptr;
        if (CreateDepthSurfaceOnMainThread(tw, th, D3DFMT_D16, static_cast<D3DMULTISAMPLE_TYPE>(msType), msQuality,
                                           0, &s, nullptr, onLoaderThread) != D3D_OK) {
          WriteLog("書き込み専用マルチサンプル深度サーフェスの作成に失敗しました\n");
          return -1;
        }
        p.surfaces[2] = s;
      } else if (!ownDepth && p.surfaces[2] != nullptr) {
        ReleaseD3D9ObjectOnMainThread(static_cast<IUnknown*>(p.surfaces[2]), onLoaderThread);
        p.surfaces[2] = nullptr;
      }
    }
    if (p.texture == nullptr) {
      const D3DPOOL pool = image->req.managedPool && !target ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
      IDirect3DTexture9* t = nullptr;
      if (CreateTextureOnMainThread(tw, th, static_cast<UINT>(image->mipLevels),
                                    target ? D3DUSAGE_RENDERTARGET : 0, format, pool, &t, nullptr,
                                    onLoaderThread) != D3D_OK) {
        WriteLog("テクスチャの作成に失敗しました\n");
        return -1;
      }
      p.texture = t;
    }
    if (p.surfaces[0] == nullptr) {
      IDirect3DSurface9* s = nullptr;
      if (GetTextureSurfaceOnMainThread(static_cast<IDirect3DTexture9*>(p.texture), 0, &s, onLoaderThread) !=
          D3D_OK) {
        WriteLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
        return -1;
      }
      p.surfaces[0] = s;
    }
    if (target) ColorFillOnMainThread(static_cast<IDirect3DSurface9*>(p.surfaces[0]), nullptr, 0, onLoaderThread);
  }
  return 0;
}

int ReleaseOriginalImageTextures(OriginalImageTextures* image) {
  if (image == nullptr || !image->req.hardware || image->pieceCount < 1) return 0;
  for (int i = 0; i < image->pieceCount; ++i) {
    OriginalImagePiece& p = image->pieces[i];
    for (void*& s : p.surfaces) ReleaseField(s);
    ReleaseField(p.texture);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Staging pool

int AcquireD3D9MemTexture(int width, int height, int levels, int formatIndex, int onLoaderThread,
                          const OriginalImagePiece* piece) {
  return PoolCall<&AcquireOnMain>(onLoaderThread,
                                  {static_cast<uintptr_t>(width), static_cast<uintptr_t>(height),
                                   static_cast<uintptr_t>(levels), static_cast<uintptr_t>(formatIndex),
                                   reinterpret_cast<uintptr_t>(piece)});
}

int ReleaseD3D9MemTexture(int slot) {
  if (slot < 0 || slot >= kMemTextureSlotCount || !MemTexturePool.slots[slot].valid) return -1;
  MemTexturePool.slots[slot].inUse = 0;
  MemTexturePool.slots[slot].piece = nullptr;
  return 0;
}

int ReleaseAllD3D9MemTextures() {
  for (MemTextureSlot& s : MemTexturePool.slots) {
    if (!s.valid) continue;
    ReleaseField(s.texture);
    s = MemTextureSlot{};
  }
  MemTexturePool.count = 0;
  return 0;
}

int FindPieceMemTexture(const OriginalImagePiece* piece) {
  if (piece == nullptr) return -1;
  for (int i = 0; i < kMemTextureSlotCount; ++i) {
    const MemTextureSlot& s = MemTexturePool.slots[i];
    if (s.valid && s.inUse && s.piece == piece) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Uploads

int TransferImageToD3D9Texture(const TextureUpload& u) {
  Clipped c{};
  if (!ClipUpload(u, &c)) return 0;
  const D3DFORMAT format = TextureFormatTable[u.image->formatIndex];
  const OriginalImagePiece& p = *u.piece;
  const int kind = u.colour->format.kind;
  if (IsDxtFormat(format)) {
    // Whole blocks: the lock starts on a block and runs to a block edge or the side.
    const RECT lock{u.dstX & ~3, u.dstY & ~3, std::min(p.texW, (u.dstX + c.w + 3) & ~3),
                    std::min(p.texH, (u.dstY + c.h + 3) & ~3)};
    D3DLOCKED_RECT locked{};
    if (LockTextureOnMainThread(u.texture, 0, &locked, &lock, 0, u.onLoaderThread) != D3D_OK) {
      WriteLog("テクスチャのロックに失敗しました\n");
      return -1;
    }
    if (format == DxtFormatOfKind(kind))
      CopyRaw(static_cast<uint8_t*>(locked.pBits), locked.Pitch, u.colour->pixels, LevelPitch(u.colour, 0), c.sx,
              c.sy, c.w, c.h, BlockBytes(kind), true);
    else
      WriteLog("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
    UnlockTextureOnMainThread(u.texture, 0, u.onLoaderThread);
    return 0;
  }
  const ColorFormat* dstFormat = GetD3D9ColorFormat(format);
  if (dstFormat == nullptr) return -1;
  const int spareX = p.w < p.texW && u.dstX + c.w == p.w ? 1 : 0;
  const int spareY = p.h < p.texH && u.dstY + c.h == p.h ? 1 : 0;
  const RECT lock{u.dstX, u.dstY, u.dstX + c.w + spareX, u.dstY + c.h + spareY};
  D3DLOCKED_RECT locked{};
  if (LockTextureOnMainThread(u.texture, 0, &locked, &lock, 0, u.onLoaderThread) != D3D_OK) {
    WriteLog("テクスチャのロックに失敗しました\n");
    return -1;
  }
  auto* bits = static_cast<uint8_t*>(locked.pBits);
  const ConvertPixelRectArgs a = ConvertArgs(u, bits, locked.Pitch, dstFormat, c);
  Services().graphics.ConvertPixelRect(&a);
  const int bpp = dstFormat->bytesPerPixel;
  auto at = [&](int x, int y) { return bits + static_cast<ptrdiff_t>(y) * locked.Pitch + static_cast<ptrdiff_t>(x) * bpp; };
  if (spareY) std::memcpy(at(0, c.h), at(0, c.h - 1), static_cast<size_t>(c.w) * bpp);
  if (spareX && (bpp == 2 || bpp == 4))
    for (int y = 0; y < c.h; ++y) std::memcpy(at(c.w, y), at(c.w - 1, y), static_cast<size_t>(bpp));
  if (spareX && spareY) std::memcpy(at(c.w, c.h), at(c.w - 1, c.h - 1), static_cast<size_t>(bpp));
  UnlockTextureOnMainThread(u.texture, 0, u.onLoaderThread);
  return 0;
}

int TransferImageToD3D9TextureMips(const TextureUpload& u) {
  Clipped c{};
  if (!ClipUpload(u, &c)) return 0;
  const D3DFORMAT format = TextureFormatTable[u.image->formatIndex];
  const int levels = u.image->mipLevels;
  const BaseImage* img = u.colour;
  const bool ownLevels = img->mipCount >= levels;
  if (ownLevels && IsDxtFormat(format) && format == DxtFormatOfKind(img->format.kind))
    return CopyImageLevels(u, c, levels, true);
  if (IsDxtFormat(format)) {
    WriteLog("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
    return 0;
  }
  if (ownLevels && img->format.kind == COLOR_FORMAT_PLAIN) return CopyImageLevels(u, c, levels, false);

  const ColorFormat* dstFormat = GetD3D9ColorFormat(format);
  if (dstFormat == nullptr) return -1;
  int pw = 1, ph = 1;
  while (pw < c.w) pw *= 2;
  while (ph < c.h) ph *= 2;
  const int bpp = dstFormat->bytesPerPixel;
  const int pitch = bpp * pw;
  const size_t bytes = static_cast<size_t>(pitch) * ph;
  uint8_t* buffers[2] = {static_cast<uint8_t*>(TrackedCalloc(bytes, __FILE__, __LINE__)),
                         static_cast<uint8_t*>(TrackedCalloc(bytes, __FILE__, __LINE__))};
  auto done = [&](int result) {
    TrackedFree(buffers[0]);
    TrackedFree(buffers[1]);
    return result;
  };
  if (buffers[0] == nullptr || buffers[1] == nullptr) {
    WriteLog("テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    return done(-1);
  }
  int w = pw, h = ph, prevW = pw, prevH = ph;
  for (int level = 0; level < levels; ++level) {
    uint8_t* buffer = buffers[level & 1];
    if (level == 0) {
      const ConvertPixelRectArgs a = ConvertArgs(u, buffer, pitch, dstFormat, c);
      Services().graphics.ConvertPixelRect(&a);
    } else {
      Services().graphics.HalveImage(dstFormat, buffer, pitch, buffers[(level - 1) & 1], pitch, prevW, prevH);
    }
    RECT r{u.dstX >> level, u.dstY >> level, (u.dstX + c.w) >> level, (u.dstY + c.h) >> level};
    if (r.right == r.left) ++r.right;
    if (r.bottom == r.top) ++r.bottom;
    D3DLOCKED_RECT locked{};
    if (LockTextureOnMainThread(u.texture, static_cast<UINT>(level), &locked, &r, 0, u.onLoaderThread) != D3D_OK) {
      WriteLog("ミップマップテクスチャのロックに失敗しました\n");
      return done(-1);
    }
    // Only the level rectangle's size: the buffer may be wider and higher.
    const int cw = std::min(w, static_cast<int>(r.right - r.left)), ch = std::min(h, static_cast<int>(r.bottom - r.top));
    ConvertPixelRectArgs a;
    a.dst = static_cast<uint8_t*>(locked.pBits);
    a.dstPitch = locked.Pitch;
    a.dstFormat = dstFormat;
    a.src = buffer;
    a.srcPitch = pitch;
    a.srcFormat = dstFormat;
    a.srcRect = PixelRect{0, 0, cw, ch};
    Services().graphics.ConvertPixelRect(&a);
    UnlockTextureOnMainThread(u.texture, static_cast<UINT>(level), u.onLoaderThread);
    prevW = w;
    prevH = h;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return done(0);
}

// ---------------------------------------------------------------------------
// The front-end's door (display.h)

namespace {

int ReleaseSlotOnMain(const uintptr_t* a) { return ReleaseD3D9MemTexture(static_cast<int>(a[0])); }

int FindPieceOnMain(const uintptr_t* a) {
  return FindPieceMemTexture(reinterpret_cast<const OriginalImagePiece*>(a[0]));
}

// The texture of the in-use slot whose piece has this device texture.
int FindTextureOnMain(const uintptr_t* a) {
  for (int i = 0; i < kMemTextureSlotCount; ++i) {
    const MemTextureSlot& s = MemTexturePool.slots[i];
    if (s.valid && s.inUse && s.piece != nullptr && s.piece->texture == reinterpret_cast<void*>(a[0])) return i;
  }
  return -1;
}

IDirect3DTexture9* SlotTexture(int slot) { return slot < 0 ? nullptr : MemTexturePool.slots[slot].texture; }

// A default-pool texture that is not dynamic does not lock (an extended device
// creates graph textures there): it is written through a staging texture.
int LockableOnMain(const uintptr_t* a) {
  D3DSURFACE_DESC d{};
  auto* t = reinterpret_cast<IDirect3DTexture9*>(a[0]);
  return t->GetLevelDesc(0, &d) == D3D_OK && (d.Pool != D3DPOOL_DEFAULT || (d.Usage & D3DUSAGE_DYNAMIC) != 0);
}

bool Lockable(IDirect3DTexture9* t, int onLoader) {
  return PoolCall<&LockableOnMain>(onLoader, {reinterpret_cast<uintptr_t>(t)}) != 0;
}

int Upload(const TextureTransferArgs* args, int mips) {
  if (args == nullptr || args->orig == nullptr || args->piece == nullptr) return -1;
  const int onLoader = IsAsyncLoadThread() ? 1 : 0;
  TextureUpload u{};
  u.texture = static_cast<IDirect3DTexture9*>(args->texture);
  int staged = -1;
  if (u.texture != nullptr && !Lockable(u.texture, onLoader)) {
    const OriginalImageTextures* t = ImageTexturesOf(args->orig);
    staged = AcquireD3D9MemTexture(args->piece->texW, args->piece->texH, t->mipLevels, t->formatIndex, onLoader,
                                   args->piece);
    if (staged == -1) return -1;
    u.texture = SlotTexture(staged);
  }
  if (u.texture == nullptr)
    u.texture = SlotTexture(PoolCall<&FindPieceOnMain>(onLoader, {reinterpret_cast<uintptr_t>(args->piece)}));
  if (u.texture == nullptr) return -1;
  u.image = ImageTexturesOf(args->orig);
  u.piece = args->piece;
  u.colour = args->image;
  u.alpha = args->alphaImage;
  u.srcRect = args->srcRect;
  u.dstX = args->dstX;
  u.dstY = args->dstY;
  u.keyToAlpha = args->useTransColor;
  u.transColor = args->transColor;
  u.onLoaderThread = onLoader;
  int r = mips ? TransferImageToD3D9TextureMips(u) : TransferImageToD3D9Texture(u);
  if (staged != -1) {
    if (r == 0 && UpdateTextureOnMainThread(u.texture, static_cast<IDirect3DTexture9*>(args->texture), onLoader) !=
                      D3D_OK)
      r = -1;
    PoolCall<&ReleaseSlotOnMain>(onLoader, {static_cast<uintptr_t>(staged)});
  }
  return r;
}

}  // namespace

int DeviceCreateOriginalImageTextures(OriginalImage* image) {
  return CreateOriginalImageTextures(ImageTexturesOf(image), IsAsyncLoadThread() ? 1 : 0);
}

void DeviceReleaseOriginalImageTextures(OriginalImage* image) { ReleaseOriginalImageTextures(ImageTexturesOf(image)); }

int DeviceAcquirePieceMemTexture(OriginalImagePiece* piece, OriginalImage* image) {
  const OriginalImageTextures* t = ImageTexturesOf(image);
  return AcquireD3D9MemTexture(piece->texW, piece->texH, t->mipLevels, t->formatIndex, IsAsyncLoadThread() ? 1 : 0,
                               piece);
}

int DeviceReleaseD3D9MemTexture(int slot) {
  return PoolCall<&ReleaseSlotOnMain>(IsAsyncLoadThread() ? 1 : 0, {static_cast<uintptr_t>(slot)});
}

int DeviceTransferImage(const TextureTransferArgs* args, int mips) { return Upload(args, mips); }

int DeviceUpdateTexture(void* src, void* dst, int onLoader) {
  if (src == nullptr) src = SlotTexture(PoolCall<&FindTextureOnMain>(onLoader, {reinterpret_cast<uintptr_t>(dst)}));
  if (src == nullptr || dst == nullptr) return -1;
  return UpdateTextureOnMainThread(static_cast<IDirect3DBaseTexture9*>(src), static_cast<IDirect3DBaseTexture9*>(dst),
                                   onLoader) == D3D_OK
             ? 0
             : -1;
}

void FillFrontEndTextureCaps() {
  D3D9DeviceCapsRec& f = D3D9DeviceCaps;
  f = D3D9DeviceCapsRec{};
  if (!hardwareMode) return;
  const D3DCAPS9& c = D3D9Caps.caps;
  f.maxTextureWidth = static_cast<int>(c.MaxTextureWidth);
  f.maxTextureHeight = static_cast<int>(c.MaxTextureHeight);
  f.pow2Required = D3D9Caps.pow2Only;
  f.nonPow2Conditional = D3D9Caps.nonPow2Conditional;
  f.squareOnly = (c.TextureCaps & 0x20) ? 1 : 0;
  f.reverseSubtract = D3D9Caps.nativeBlendOp;
  f.simultaneousRenderTargets = D3D9Caps.maxRenderTargets > 0 ? D3D9Caps.maxRenderTargets : 1;
  f.shadersUsable = D3D9Caps.vertexShader20 && D3D9Caps.pixelShader20 ? 1 : 0;
}

int DeviceReleaseObject(void* object) {
  if (object == nullptr) return 0;
  return static_cast<int>(ReleaseD3D9ObjectOnMainThread(static_cast<IUnknown*>(object), IsAsyncLoadThread() ? 1 : 0));
}

int DeviceCreateOffscreenSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared, int onLoader) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (!HasD3D9Device() || w < 1 || h < 1) return -1;
  IDirect3DSurface9* s = nullptr;
  if (CreateOffscreenSurfaceOnMainThread(static_cast<UINT>(w), static_cast<UINT>(h), format,
                                         static_cast<D3DPOOL>(pool), &s, static_cast<HANDLE*>(shared),
                                         onLoader) != D3D_OK)
    return -1;
  *out = s;
  return 0;
}

int DeviceLockSurface(void* surface, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags, int onLoader) {
  if (surface == nullptr || locked == nullptr) return -1;
  return LockSurfaceOnMainThread(static_cast<IDirect3DSurface9*>(surface), locked, rect, flags, onLoader) == D3D_OK
             ? 0
             : -1;
}

int DeviceUnlockSurface(void* surface, int onLoader) {
  if (surface == nullptr) return -1;
  return UnlockSurfaceOnMainThread(static_cast<IDirect3DSurface9*>(surface), onLoader) == D3D_OK ? 0 : -1;
}

int DeviceUpdateSurface(void* src, const RECT* srcRect, void* dst, const POINT* dstPoint, int onLoader) {
  if (src == nullptr || dst == nullptr) return -1;
  return UpdateSurfaceOnMainThread(static_cast<IDirect3DSurface9*>(src), srcRect, static_cast<IDirect3DSurface9*>(dst),
                                   dstPoint, onLoader) == D3D_OK
             ? 0
             : -1;
}

int DeviceColorFill(void* surface, const RECT* rect, uint32_t colour, int onLoader) {
  if (surface == nullptr || !HasD3D9Device()) return -1;
  return ColorFillOnMainThread(static_cast<IDirect3DSurface9*>(surface), rect, colour, onLoader) == D3D_OK ? 0 : -1;
}

}  // namespace d3d9layer
