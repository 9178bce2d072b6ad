#include "sound/movie_renderer.h"

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "graphics/image/imageload.h"
#include "graphics/image/yuv.h"

namespace {

struct SubtypeCode {
  GUID subtype;
  int32_t code;
};
// Matched in this order.
const SubtypeCode kSubtypes[] = {
    {MEDIASUBTYPE_NV11, MovieNV11}, {MEDIASUBTYPE_YVYU, MovieYVYU}, {MEDIASUBTYPE_UYVY, MovieUYVY},
    {MEDIASUBTYPE_YUY2, MovieYUY2}, {MEDIASUBTYPE_NV12, MovieNV12}, {MEDIASUBTYPE_YV12, MovieYV12},
    {MEDIASUBTYPE_RGB32, MovieRGB32}, {MEDIASUBTYPE_RGB24, MovieRGB24},
};

bool IsYuv(int32_t code) { return code >= MovieYV12; }

using YuvConverter = int (*)(const uint8_t*, size_t, int, int, int, BaseImage*);
YuvConverter ConverterFor(int32_t code) {
  switch (code) {
    case MovieYV12:
      return ConvertYV12ToBGRA;
    case MovieNV12:
      return ConvertNV12ToBGRA;
    case MovieYUY2:
      return ConvertYUY2ToBGRA;
    case MovieUYVY:
      return ConvertUYVYToBGRA;
    case MovieYVYU:
      return ConvertYVYUToBGRA;
    default:
      return ConvertYUV411ToBGRA;
  }
}

void DropConversion(BaseImage*& img) {
  if (!img) return;
  ReleaseBaseImage(img);
  delete img;
  img = nullptr;
}

}  // namespace

MovieRenderer::MovieRenderer() : D_CBaseVideoRenderer(CLSID_MovieRenderer, nullptr) {}

MovieRenderer::~MovieRenderer() {
  if (frameStore) TrackedFree(frameStore);
  if (shownStore) TrackedFree(shownStore);
  DropConversion(conversion_);
}

HRESULT MovieRenderer::CheckMediaType(const D_CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (!(mt->formattype == FORMAT_VideoInfo)) return E_INVALIDARG;
  if (!(mt->majortype == MEDIATYPE_Video)) return E_FAIL;
  int32_t code = -1;
  for (const SubtypeCode& s : kSubtypes) {
    if (mt->subtype == s.subtype) {
      code = s.code;
      break;
    }
  }
  if (code < 0) return E_FAIL;
  // The bitmap header is trusted below: check it here.
  if (!mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_FAIL;
  VIDEOINFOHEADER vih;
  std::memcpy(&vih, mt->pbFormat, sizeof vih);
  const int64_t w = vih.bmiHeader.biWidth;
  const int64_t h = vih.bmiHeader.biHeight < 0 ? -static_cast<int64_t>(vih.bmiHeader.biHeight) : vih.bmiHeader.biHeight;
  if (w < 1 || h == 0 || w > kImageMaxSide || h > kImageMaxSide) return E_FAIL;
  format = code;
  return S_OK;
}

HRESULT MovieRenderer::SetMediaType(const D_CMediaType* mt) {
  if (CheckMediaType(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  std::lock_guard<std::recursive_mutex> l(frameLock_);
  VIDEOINFOHEADER vih;
  std::memcpy(&vih, mt->pbFormat, sizeof vih);
  width = vih.bmiHeader.biWidth;
  if (vih.bmiHeader.biHeight >= 0) {
    bottomUp = 1;
    height = vih.bmiHeader.biHeight;
  } else {
    bottomUp = 0;
    height = static_cast<int32_t>(-static_cast<int64_t>(vih.bmiHeader.biHeight));
  }
  DropConversion(conversion_);
  if (format == MovieRGB24) {
    pitch = ((width + 1) * 3) & ~3;
  } else {
    pitch = 4 * width;
  }
  if (IsYuv(format)) {
    bottomUp = 0;
    conversion_ = new (std::nothrow) BaseImage{};
    if (!conversion_ || CreateBaseImageXRGB8(width, height, conversion_) != 0) {
      delete conversion_;
      conversion_ = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  if (frameStore) TrackedFree(frameStore);
  if (shownStore) TrackedFree(shownStore);
  const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  frameStore = static_cast<uint8_t*>(TrackedAlloc(bytes, __FILE__, __LINE__));
  shownStore = static_cast<uint8_t*>(TrackedAlloc(bytes, __FILE__, __LINE__));
  newFrame = 0;
  if (frameStore && shownStore) return S_OK;
  if (frameStore) TrackedFree(frameStore);
  if (shownStore) TrackedFree(shownStore);
  frameStore = shownStore = nullptr;
  return E_OUTOFMEMORY;
}

HRESULT MovieRenderer::DoRenderSample(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::lock_guard<std::recursive_mutex> l(frameLock_);
  if (!frameStore) return S_OK;
  uint8_t* src = nullptr;
  if (FAILED(sample->GetPointer(&src)) || !src) return E_POINTER;
  const int32_t length = sample->GetActualDataLength();
  const size_t frameBytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  if (IsYuv(format)) {
    if (!conversion_ || ConverterFor(format)(src, static_cast<size_t>(length), width, height, 0, conversion_) != 0)
      return E_INVALIDARG;
    src = conversion_->pixels;
  } else if (length < 0 || static_cast<size_t>(length) < frameBytes) {
    return E_INVALIDARG;  // a short sample would be read past its end
  }
  if (bottomUp) {
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(frameStore + static_cast<size_t>(height - 1 - y) * pitch, src + static_cast<size_t>(y) * pitch, pitch);
  } else {
    std::memcpy(frameStore, src, frameBytes);
  }
  newFrame = 1;
  return S_OK;
}

MovieRenderer* CreateMovieRenderer(void*, HRESULT* result) {
  auto* r = new (std::nothrow) MovieRenderer();
  if (result) *result = r ? S_OK : E_OUTOFMEMORY;
  return r;
}
