// 2,000 seeded boxes of up to 160 x 40 pixels on a 640 x 480 32-bit image:
// PaintMemImgRect in blend modes 0 (store) and 1 (p = 100) at each SIMD level
// (simd: 0 scalar, 1 SSE2, 2 AVX2), beside SDL_FillRect and pixman's OVER of a
// solid colour of the same weight. Reports megapixels per second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef ZARVO_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "simd_bench.h"
#include "softrender/softrender.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480, kBoxes = 2000;

struct Box {
  int x, y, w, h;
};

const std::vector<Box>& Boxes() {
  static const std::vector<Box> boxes = [] {
    std::vector<Box> b(kBoxes);
    uint32_t s = 4242u;
    auto next = [&s](int n) {
      s = s * 1664525u + 1013904223u;
      return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
    };
    for (Box& q : b) {
      q.w = 1 + next(160), q.h = 1 + next(40);
      q.x = next(kScreenW - q.w + 1), q.y = next(kScreenH - q.h + 1);
    }
    return b;
  }();
  return boxes;
}

void Report(benchmark::State& state) {
  double area = 0;
  for (const Box& b : Boxes()) area += double(b.w) * b.h;
  state.counters["Mpix/s"] = benchmark::Counter(double(state.iterations()) * area / 1e6, benchmark::Counter::kIsRate);
}

void BM_PaintMemImgRect(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(1)))) return;
  PrepareMemImgTables();
  MEMIMG screen{};
  AllocateMemImg(&screen, kScreenW, kScreenH, -1, 0, 1, 0, 0, 0, nullptr);
  std::memset(screen.pixels, 0x40, static_cast<size_t>(screen.body->pitch) * kScreenH);
  const int clip[4] = {0, 0, kScreenW, kScreenH};
  StoreMemImgClipRect(clip);
  StoreMemImgBlend(static_cast<int>(state.range(0)), 100);
  StoreMemImgBrightness(0xFFFFFF);
  for (auto _ : state) {
    for (const Box& b : Boxes()) {
      const int r[4] = {b.x, b.y, b.x + b.w, b.y + b.h};
      PaintMemImgRect(&screen, r, 0x00336699u);
    }
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
  FreeMemImg(&screen);
  SetMemImgSimdLevel(-1);
}
BENCHMARK(BM_PaintMemImgRect)
    ->ArgNames({"mode", "simd"})
    ->ArgsProduct({{0, 1}, {kSimdScalar, kSimdSse2, kSimdAvx2}})
    ->Unit(benchmark::kMillisecond);

void BM_SdlFillRect(benchmark::State& state) {
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_RGB888);
  if (!dst) {
    state.SkipWithError("SDL surface could not be made");
    return;
  }
  for (auto _ : state) {
    for (const Box& b : Boxes()) {
      SDL_Rect r{b.x, b.y, b.w, b.h};
      SDL_FillRect(dst, &r, 0x336699u);
    }
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlFillRect)->Unit(benchmark::kMillisecond);

#ifdef ZARVO_HAVE_PIXMAN
void BM_PixmanSolidOver(benchmark::State& state) {
  std::vector<uint32_t> bits(kScreenW * kScreenH, 0x40404040u);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, bits.data(), kScreenW * 4);
  const pixman_color_t colour{0x3333 * 100 / 255, 0x6666 * 100 / 255, 0x9999 * 100 / 255, 0xFFFF * 100 / 255};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  for (auto _ : state) {
    for (const Box& b : Boxes()) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, b.x, b.y, b.w, b.h);
    }
    benchmark::DoNotOptimize(bits.data());
    benchmark::ClobberMemory();
  }
  Report(state);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanSolidOver)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
