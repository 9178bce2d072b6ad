// The software present of one 640 x 480 screen, headless: the DIB's source
// rectangle widened into the kept XRGB frame (what every frame costs before
// the renderer's upload), at 16 and 32 bits, unscaled and as the 320 x 240
// emulation's quarter.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/present.h"
#include "platform/gdi/present_hooks.h"

namespace {

struct Screen {
  DibInfoBlock block{};
  std::vector<uint8_t> bits;
  explicit Screen(int bpp) : bits(static_cast<size_t>(640) * 480 * (bpp / 8)) {
    block.info.bmiHeader = {40, 640, -480, 1, static_cast<uint16_t>(bpp), BI_BITFIELDS, 0, 0, 0, 0, 0};
    const uint32_t masks16[3] = {0xF800, 0x07E0, 0x001F}, masks32[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(block.info.bmiColors, bpp == 16 ? masks16 : masks32, sizeof masks16);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 131 + 7);
  }
};

void BM_PresentWhole(benchmark::State& state) {
  SelectWindowBackend("headless");
  const Screen s(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(SetDIBitsToDevice(GetDC(nullptr), 0, 0, 640, 480, 0, 0, 0, 480, s.bits.data(),
                                               &s.block.info, DIB_RGB_COLORS));
  benchmark::DoNotOptimize(GetLastPresentedFrame().pixels.data());
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  ResetPresentationForTest();
}
BENCHMARK(BM_PresentWhole)->Arg(16)->Arg(32);

void BM_PresentEmulatedQuarter(benchmark::State& state) {
  SelectWindowBackend("headless");
  const Screen s(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(StretchDIBits(GetDC(nullptr), 0, 0, 640, 480, 0, 240, 320, 240, s.bits.data(),
                                           &s.block.info, DIB_RGB_COLORS, SRCCOPY));
  state.SetItemsProcessed(state.iterations() * 320 * 240);
  ResetPresentationForTest();
}
BENCHMARK(BM_PresentEmulatedQuarter)->Arg(16)->Arg(32);

}  // namespace
