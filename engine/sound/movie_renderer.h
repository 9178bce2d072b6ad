// The movie renderer filter: decoded video samples (RGB24, RGB32 and the YUV
// layouts) into a top-down frame store of 24 or 32 bits per pixel, with a
// new-frame flag the movie refresh polls. A second store of the same size holds
// the frame last handed on: the refresh swaps the two under the frame lock and
// hands the frame on without it, so that the frame callback may pause, stop,
// seek or delete the movie, all of which wait for the streaming thread. The
// frame lock comes last: rendering takes it inside the base renderer's render
// lock, format changes and the swap take it alone, and nothing else is locked
// while it is held.
#pragma once
#include <cstdint>
#include <utility>

#include "graphics/image/baseimage.h"
#include "platform/dshow/dshow_base.h"

constexpr GUID CLSID_MovieRenderer{0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

enum MovieFrameFormat : int32_t {
  MovieRGB24 = 0,
  MovieRGB32 = 1,
  MovieYV12 = 2,
  MovieNV12 = 3,
  MovieYUY2 = 4,
  MovieUYVY = 5,
  MovieYVYU = 6,
  MovieNV11 = 7,
};

class MovieRenderer final : public D_CBaseVideoRenderer {
 public:
  MovieRenderer();
  ~MovieRenderer() override;
  // E_POINTER, E_INVALIDARG (not a VIDEOINFOHEADER type), E_FAIL (not video, a
  // subtype not taken, a format block too short, sides outside 1 .. kImageMaxSide).
  HRESULT CheckMediaType(const D_CMediaType* mt) override;
  HRESULT SetMediaType(const D_CMediaType* mt) override;
  // E_INVALIDARG for a sample shorter than a frame (nothing stored).
  HRESULT DoRenderSample(IMediaSample* sample) override;

  void LockFrame() { frameLock_.lock(); }
  void UnlockFrame() { frameLock_.unlock(); }
  // Under the frame lock: the newest frame becomes the shown store, which
  // rendering leaves alone, and the old shown store takes the next frame.
  void SwapShownFrame() { std::swap(frameStore, shownStore); }
  // Read under the frame lock.
  int32_t format = MovieRGB24;
  uint8_t* frameStore = nullptr;  // tracked memory, pitch x height: rendering writes it
  uint8_t* shownStore = nullptr;  // the same size: the frame last handed on
  std::atomic<int32_t> newFrame{0};
  int32_t bottomUp = 0;
  int32_t width = 0, height = 0, pitch = 0;

 private:
  BaseImage* conversion_ = nullptr;
  std::recursive_mutex frameLock_;
};

// No reference yet: a graph that adds it holds it. Null with E_OUTOFMEMORY.
MovieRenderer* CreateMovieRenderer(void* outer, HRESULT* result);
