// A 640 x 480 4:2:0 movie frame into 32-bit pixels: the table path of the
// Theora frame conversion beside SDL_ConvertPixels from YV12, in one run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/image/baseimage.h"
#include "sound/movie_theora_internal.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Planes {
  std::vector<uint8_t> y = std::vector<uint8_t>(kW * kH), u = std::vector<uint8_t>(kW * kH / 4),
                       v = std::vector<uint8_t>(kW * kH / 4);
  Planes() {
    for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    for (size_t i = 0; i < u.size(); ++i) {
      u[i] = static_cast<uint8_t>(i * 3 + 40);
      v[i] = static_cast<uint8_t>(200 - i * 5);
    }
  }
};

void TablePath(benchmark::State& state) {
  BuildYuvToRgbTables();
  Planes p;
  TheoraFrameSlot slot{};
  slot.y = p.y.data();
  slot.u = p.u.data();
  slot.v = p.v.data();
  slot.yWidth = kW, slot.yHeight = kH, slot.yStride = kW;
  slot.cWidth = kW / 2, slot.cHeight = kH / 2, slot.cStride = kW / 2;
  BaseImage image{};
  CreateBaseImageXRGB8(kW, kH, &image);
  for (auto _ : state) {
    ConvertYuvSlotToImage(slot, &image);
    benchmark::DoNotOptimize(image.pixels);
    benchmark::ClobberMemory();
  }
  ReleaseBaseImage(&image);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(TablePath);

void SdlFromYv12(benchmark::State& state) {
  Planes p;
  std::vector<uint8_t> yv12(p.y);
  yv12.insert(yv12.end(), p.v.begin(), p.v.end());
  yv12.insert(yv12.end(), p.u.begin(), p.u.end());
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 4);
  for (auto _ : state) {
    SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_YV12, yv12.data(), kW, SDL_PIXELFORMAT_ARGB8888, out.data(), kW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(SdlFromYv12);

}  // namespace
