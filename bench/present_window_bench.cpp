// The whole present of one 640 x 480 screen into a 640 x 480 window: the
// widening into the kept frame and the upload through the SDL renderer (SDL's
// dummy video driver, so its software renderer), at 16 and 32 bits.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/present.h"
#include "platform/gdi/present_hooks.h"

namespace {

void BM_PresentIntoWindow(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0));
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("ZARVO_CAPTURE");
  SelectWindowBackend("sdl");
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "PresentBench";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, "PresentBench", "present", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
  DibInfoBlock block{};
  block.info.bmiHeader = {40, 640, -480, 1, static_cast<uint16_t>(bpp), BI_BITFIELDS, 0, 0, 0, 0, 0};
  const uint32_t masks16[3] = {0xF800, 0x07E0, 0x001F}, masks32[3] = {0xFF0000, 0xFF00, 0xFF};
  std::memcpy(block.info.bmiColors, bpp == 16 ? masks16 : masks32, sizeof masks16);
  std::vector<uint8_t> bits(static_cast<size_t>(640) * 480 * (bpp / 8));
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 131 + 7);
  HDC dc = reinterpret_cast<HDC>(window);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        SetDIBitsToDevice(dc, 0, 0, 640, 480, 0, 0, 0, 480, bits.data(), &block.info, DIB_RGB_COLORS));
  if (!GetLastPresentedFrame().shown) state.SkipWithError("the frame did not reach the renderer");
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  EndPresentation();
  DestroyWindow(window);
  ShutdownWindowSystem();
}
BENCHMARK(BM_PresentIntoWindow)->Arg(16)->Arg(32);

}  // namespace
