// The hardware branch of the frame presentation: the rectangles of swap chain 0
// and the wait for the vertical blank.
#include "core/timer.h"
#include "core/window.h"
#include "core/winservice.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_texture.h"

namespace d3d9layer {

#define S D3D9State

PresentRects ComputePresentRects(const PresentArgs* args) {
  const int w = D3D9Screen.width, h = D3D9Screen.height;
  PresentRects r{};
  r.emulate320x240 = args != nullptr && args->emulate320x240 && w == 640 && h == 480 ? 1 : 0;
  r.source = RECT{0, 0, w, h};
  if (GetWindowModeFlag()) {
    double xs = 1.0, ys = 1.0;
    GetWindowScale(&xs, &ys);
    r.dest = args != nullptr && args->dest != nullptr
                 ? *args->dest
                 : RECT{0, 0, static_cast<LONG>(w * xs), static_cast<LONG>(h * ys)};
  } else {
    r.dest = RECT{0, 0, w, h};
  }
  if (r.emulate320x240) {
    r.source = RECT{0, 0, 320, 240};
    r.dest = RECT{0, 0, 640, 480};
  }
  return r;
}

int PresentHardwareScreen(const PresentArgs* args) {
  FlushVertexBatch(0);
  EndD3D9Scene();
  const PresentRects r = ComputePresentRects(args);
  if (S.subBackBuffer != nullptr &&
      D3D9DevStretchRect(S.subBackBuffer, nullptr, S.backBuffer, nullptr, D3DTEXF_NONE) != D3D_OK)
    return -1;
  if (S.swapChain == nullptr) return 0;
  const uint64_t t0 = GetTimeUs();
  if (!IsWindowMinimised()) {
    // Full screen shows the whole back buffer, but for the emulation's quarter.
    const bool rects = GetWindowModeFlag() || r.emulate320x240;
    if (S.swapChain->Present(rects ? &r.source : nullptr, rects ? &r.dest : nullptr, GetDisplayWindow(), nullptr,
                             0) != D3D_OK)
      return -1;
  }
  if (GetAlwaysRun() && args != nullptr && args->vsyncWait && GetTimeUs() - t0 < 500) WaitNextVBlank();
  return 0;
}

#undef S

}  // namespace d3d9layer
