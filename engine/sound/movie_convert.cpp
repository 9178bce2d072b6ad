// Theora frame conversion: the stocked YUV frame into the player's XRGB image
// (BT.601 studio range, fixed-point tables) or into the display device's YUV
// surface, and that surface's life.
#include <cstring>

#include "core/asyncload.h"
#include "d3d9/display.h"
#include "platform/d3d9/d3d9.h"  // D3DLOCKED_RECT, D3DPOOL
#include "sound/movie_theora_internal.h"

TheoraFrameSlot* FindAndPinTheoraFrame(TheoraPlayer* p);

namespace {

// 2.14 fixed point.
struct YuvTables {
  int32_t luma[256];
  int32_t redFromV[256];
  int32_t greenFromU[256];
  int32_t greenFromV[256];
  int32_t blueFromU[256];
  uint8_t clamp[1280];  // index i + 512 for i = -512..767
};
YuvTables g_yuv;

inline uint8_t Clamp(int32_t v) { return g_yuv.clamp[v + 512]; }

inline void PutPixel(uint8_t* out, int32_t l, int32_t r, int32_t g, int32_t b) {
  out[0] = Clamp((l + b) / 16384);
  out[1] = Clamp((l + g) / 16384);
  out[2] = Clamp((l + r) / 16384);
  out[3] = 255;
}

void ConvertTablePath(const TheoraFrameSlot& s, BaseImage* image) {
  const int w = s.yWidth < image->width ? s.yWidth : image->width;
  const int h = s.yHeight < image->height ? s.yHeight : image->height;
  for (int y = 0; y + 1 < h; y += 2) {
    const uint8_t* y0 = s.y + static_cast<ptrdiff_t>(y) * s.yStride;
    const uint8_t* y1 = y0 + s.yStride;
    const uint8_t* u = s.u + static_cast<ptrdiff_t>(y / 2) * s.cStride;
    const uint8_t* v = s.v + static_cast<ptrdiff_t>(y / 2) * s.cStride;
    uint8_t* o0 = image->pixels + static_cast<ptrdiff_t>(y) * image->pitch;
    uint8_t* o1 = o0 + image->pitch;
    for (int x = 0; x + 1 < w; x += 2) {
      const int cu = u[x / 2], cv = v[x / 2];
      const int32_t r = g_yuv.redFromV[cv];
      const int32_t g = g_yuv.greenFromU[cu] + g_yuv.greenFromV[cv];
      const int32_t b = g_yuv.blueFromU[cu];
      PutPixel(o0 + x * 4, g_yuv.luma[y0[x]], r, g, b);
      PutPixel(o0 + x * 4 + 4, g_yuv.luma[y0[x + 1]], r, g, b);
      PutPixel(o1 + x * 4, g_yuv.luma[y1[x]], r, g, b);
      PutPixel(o1 + x * 4 + 4, g_yuv.luma[y1[x + 1]], r, g, b);
    }
  }
}

inline uint8_t ClampFloat(float v) {
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Other layouts: the chroma sample of pixel (x, y) is (x * chroma width / Y
// width, y * chroma height / Y height).
void ConvertPixelPath(const TheoraFrameSlot& s, BaseImage* image) {
  const int w = s.yWidth < image->width ? s.yWidth : image->width;
  const int h = s.yHeight < image->height ? s.yHeight : image->height;
  for (int y = 0; y < h; ++y) {
    const int cy = static_cast<int>(static_cast<int64_t>(y) * s.cHeight / s.yHeight);
    const uint8_t* yr = s.y + static_cast<ptrdiff_t>(y) * s.yStride;
    const uint8_t* ur = s.u + static_cast<ptrdiff_t>(cy) * s.cStride;
    const uint8_t* vr = s.v + static_cast<ptrdiff_t>(cy) * s.cStride;
    uint8_t* o = image->pixels + static_cast<ptrdiff_t>(y) * image->pitch;
    for (int x = 0; x < w; ++x) {
      const int cx = static_cast<int>(static_cast<int64_t>(x) * s.cWidth / s.yWidth);
      const float yy = static_cast<float>(yr[x] - 16);
      const float uu = static_cast<float>(ur[cx] - 128);
      const float vv = static_cast<float>(vr[cx] - 128);
      const float t = 1.164f * yy;
      o[x * 4 + 0] = ClampFloat(t + 2.018f * uu);
      o[x * 4 + 1] = ClampFloat(t - 0.391f * uu - 0.813f * vv);
      o[x * 4 + 2] = ClampFloat(t + 1.596f * vv);
      o[x * 4 + 3] = 255;
    }
  }
}

bool Is420(const TheoraFrameSlot& s) { return s.yWidth == 2 * s.cWidth && s.yHeight == 2 * s.cHeight; }

void CopyRows(uint8_t* dst, int dstPitch, const uint8_t* src, int srcStride, int width, int height) {
  for (int r = 0; r < height; ++r)
    std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstPitch, src + static_cast<ptrdiff_t>(r) * srcStride,
                static_cast<size_t>(width));
}

// Packed 4:2:2 rows from a 4:2:0 frame; order: the byte positions of Y0, U, Y1, V.
void PackPacked(const TheoraFrameSlot& s, uint8_t* bits, int pitch, const int order[4]) {
  for (int y = 0; y + 1 < s.yHeight; y += 2) {
    const uint8_t* u = s.u + static_cast<ptrdiff_t>(y / 2) * s.cStride;
    const uint8_t* v = s.v + static_cast<ptrdiff_t>(y / 2) * s.cStride;
    for (int row = 0; row < 2; ++row) {
      const uint8_t* yr = s.y + static_cast<ptrdiff_t>(y + row) * s.yStride;
      uint8_t* o = bits + static_cast<ptrdiff_t>(y + row) * pitch;
      for (int x = 0; x + 1 < s.yWidth; x += 2) {
        uint8_t* q = o + x * 2;
        q[order[0]] = yr[x];
        q[order[1]] = u[x / 2];
        q[order[2]] = yr[x + 1];
        q[order[3]] = v[x / 2];
      }
    }
  }
}

}  // namespace

int BuildYuvToRgbTables() {
  for (int i = 0; i < 256; ++i) {
    g_yuv.luma[i] = 19070 * (i - 16);
    g_yuv.redFromV[i] = 26148 * (i - 128);
    g_yuv.greenFromU[i] = 6406 * (128 - i);
    g_yuv.greenFromV[i] = 13320 * (128 - i);
    g_yuv.blueFromU[i] = 33062 * (i - 128);
  }
  for (int i = -512; i < 768; ++i) g_yuv.clamp[i + 512] = static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
  return 0;
}

void ConvertYuvSlotToImage(const TheoraFrameSlot& slot, BaseImage* image) {
  if (!image || !image->pixels || slot.yWidth < 1 || slot.yHeight < 1) return;
  if (Is420(slot)) {
    ConvertTablePath(slot, image);
  } else {
    ConvertPixelPath(slot, image);
  }
}

void PackYuvSlot(const TheoraFrameSlot& s, uint32_t fourcc, uint8_t* bits, int pitch) {
  if (!Is420(s) || !bits) return;
  if (fourcc == kFourCcYV12) {
    const int half = pitch / 2;
    uint8_t* vPlane = bits + static_cast<ptrdiff_t>(pitch) * s.yHeight;
    uint8_t* uPlane = vPlane + static_cast<ptrdiff_t>(half) * s.cHeight;
    CopyRows(bits, pitch, s.y, s.yStride, s.yWidth, s.yHeight);
    CopyRows(vPlane, half, s.v, s.cStride, s.cWidth, s.cHeight);
    CopyRows(uPlane, half, s.u, s.cStride, s.cWidth, s.cHeight);
  } else if (fourcc == kFourCcYUY2) {
    static constexpr int kOrder[4] = {0, 1, 2, 3};
    PackPacked(s, bits, pitch, kOrder);
  } else if (fourcc == kFourCcUYVY) {
    static constexpr int kOrder[4] = {1, 0, 3, 2};
    PackPacked(s, bits, pitch, kOrder);
  }
}

namespace {

constexpr int kDefaultPool = 0;  // the device's default memory pool

void ReleaseSurfaceNow(TheoraPlayer* p) {
  p->surfaceLost.store(0);
  if (p->surface) ReleaseD3D9Object(p->surface);
  p->surface = nullptr;
  p->fourcc = 0;
}

int CreateSurfaceNow(MainThreadRequest* request) {
  auto* p = reinterpret_cast<TheoraPlayer*>(request->args[0]);
  ReleaseSurfaceNow(p);
  if (!hardwareMode || !HasD3D9Device()) return 0;
  for (uint32_t fourcc : {kFourCcYV12, kFourCcYUY2, kFourCcUYVY}) {
    void* surface = nullptr;
    D3D9DevCreateOffscreenPlainSurface(static_cast<int>(p->info.width), static_cast<int>(p->info.height),
                                       static_cast<D3DFORMAT>(fourcc), kDefaultPool, &surface, nullptr);
    if (surface) {
      p->surface = surface;
      p->fourcc = fourcc;
      break;
    }
  }
  return 0;
}

int ReleaseSurfaceRequest(MainThreadRequest* request) {
  ReleaseSurfaceNow(reinterpret_cast<TheoraPlayer*>(request->args[0]));
  return 0;
}

// Up to three attempts: lock and pack, else make the surface again.
int UpdateSurfaceNow(MainThreadRequest* request) {
  auto* p = reinterpret_cast<TheoraPlayer*>(request->args[0]);
  const auto* slot = reinterpret_cast<const TheoraFrameSlot*>(request->args[1]);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (p->surface && !p->surfaceLost.load()) {
      // Already on the main thread (a request of its own).
      D3DLOCKED_RECT locked{};
      if (LockSurfaceOnMainThread(p->surface, &locked, nullptr, 0, 0) == 0) {
        PackYuvSlot(*slot, p->fourcc, static_cast<uint8_t*>(locked.pBits), locked.Pitch);
        UnlockSurfaceOnMainThread(p->surface, 0);
        p->surfaceUpToDate = 1;
        return 0;
      }
    }
    CreateSurfaceNow(request);
  }
  return -1;
}

// Device work runs on the main thread: through a request from a loader thread.
int OnMainThread(MainThreadRequestFunc func, TheoraPlayer* p, const void* arg, int async) {
  MainThreadRequest request{};
  request.func = func;
  request.args[0] = reinterpret_cast<uintptr_t>(p);
  request.args[1] = reinterpret_cast<uintptr_t>(arg);
  if (async && IsAsyncLoadThread()) return RequestMainThreadCall(&request);
  return func(&request);
}

}  // namespace

int CreateTheoraSurface(TheoraPlayer* p, int async) {
  if (!p) return -1;
  return OnMainThread(CreateSurfaceNow, p, nullptr, async);
}

int ReleaseTheoraSurface(TheoraPlayer* p, int async) {
  if (!p) return -1;
  return OnMainThread(ReleaseSurfaceRequest, p, nullptr, async);
}

int ConvertTheoraFrame(TheoraPlayer* p, int toImage, int toSurface, int async) {
  if (!p) return 0;
  const bool wantSurface = toSurface && p->surface && !p->surfaceUpToDate;
  const bool wantImage = toImage && !p->imageUpToDate;
  if (!wantSurface && !wantImage) return 0;
  TheoraFrameSlot* slot = FindAndPinTheoraFrame(p);
  if (!slot) return 0;
  if (wantSurface) OnMainThread(UpdateSurfaceNow, p, slot, async);
  if (wantImage) {
    ConvertYuvSlotToImage(*slot, &p->image);
    p->imageUpToDate = 1;
  }
  p->pinnedFrame.store(-1);
  return 1;
}
