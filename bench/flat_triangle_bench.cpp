// Rectangle fills, box outlines and triangles into a 640 x 480 image at 2,000 seeded
// places, 32-bit and 5:6:5: PaintMemImgRect (64 x 64 boxes, plain and added),
// PlotMemImgLines (64 x 64 outlines) and RasterizeMemImgTriangle (a 64 x 64 sprite on
// a quad as two triangles, and the same quad in a flat colour). Reports destination
// megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "softrender/softrender.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480, kSize = 64, kDraws = 2000;

struct Pos {
  int x, y;
};

std::vector<Pos> Positions() {
  std::vector<Pos> p(kDraws);
  uint32_t s = 77001u;
  for (Pos& q : p) {
    s = s * 1664525u + 1013904223u;
    q.x = static_cast<int>((s >> 8) % (kScreenW - kSize + 1));
    s = s * 1664525u + 1013904223u;
    q.y = static_cast<int>((s >> 8) % (kScreenH - kSize + 1));
  }
  return p;
}

struct Screen {
  MEMIMG img{}, sprite{};
  explicit Screen(int bits) {
    const int format = bits == 32 ? 1 : 0;
    PrepareMemImgTables();
    AllocateMemImg(&img, kScreenW, kScreenH, -1, 0, format, 0, 0, 0, nullptr);
    AllocateMemImg(&sprite, kSize, kSize, -1, 0, format, 0, 0, 0, nullptr);
    std::memset(img.pixels, 0x40, static_cast<size_t>(img.body->pitch) * kScreenH);
    uint32_t s = 12345u;
    for (int y = 0; y < kSize; ++y) {
      for (int i = 0; i < sprite.body->pitch; ++i) {
        s = s * 1664525u + 1013904223u;
        sprite.pixels[y * sprite.body->pitch + i] = static_cast<uint8_t>(s >> 24);
      }
    }
    const int clip[4] = {0, 0, kScreenW, kScreenH};
    StoreMemImgClipRect(clip);
    StoreMemImgBrightness(0xFFFFFF);
  }
  ~Screen() {
    FreeMemImg(&sprite);
    FreeMemImg(&img);
  }
};

void Report(benchmark::State& state, double pixelsPerDraw) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kDraws * pixelsPerDraw / 1e6, benchmark::Counter::kIsRate);
}

void BM_PaintMemImgRect(benchmark::State& state) {
  Screen sc(static_cast<int>(state.range(0)));
  StoreMemImgBlend(static_cast<int>(state.range(1)), 128);
  const std::vector<Pos> pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) {
      const int r[4] = {p.x, p.y, p.x + kSize, p.y + kSize};
      PaintMemImgRect(&sc.img, r, 0x00306090u);
    }
    benchmark::DoNotOptimize(sc.img.pixels);
    benchmark::ClobberMemory();
  }
  Report(state, kSize * kSize);
}

void BM_PlotMemImgLines(benchmark::State& state) {
  Screen sc(static_cast<int>(state.range(0)));
  StoreMemImgBlend(static_cast<int>(state.range(1)), 128);
  const std::vector<Pos> pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) {
      const int x1 = p.x, y1 = p.y, x2 = p.x + kSize - 1, y2 = p.y + kSize - 1;
      const MemImgLineRec box[4] = {
          {x1, y1, x2, y1, 0x306090, 0}, {x2, y1, x2, y2, 0x306090, 0}, {x2, y2, x1, y2, 0x306090, 0},
          {x1, y2, x1, y1, 0x306090, 0}};
      PlotMemImgLines(&sc.img, box, 4);
    }
    benchmark::DoNotOptimize(sc.img.pixels);
    benchmark::ClobberMemory();
  }
  Report(state, 4 * (kSize - 1));
}

// range(2): 1 textured, 0 flat.
void BM_RasterizeMemImgTriangle(benchmark::State& state) {
  Screen sc(static_cast<int>(state.range(0)));
  StoreMemImgBlend(static_cast<int>(state.range(1)), 128);
  const bool textured = state.range(2) != 0;
  const std::vector<Pos> pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) {
      const MemImgVertex q[4] = {{p.x, p.y, 0, 0},
                                 {p.x + kSize, p.y, kSize, 0},
                                 {p.x, p.y + kSize, 0, kSize},
                                 {p.x + kSize, p.y + kSize, kSize, kSize}};
      const MemImgVertex a[3] = {q[0], q[1], q[2]}, b[3] = {q[1], q[2], q[3]};
      RasterizeMemImgTriangle(&sc.img, textured ? &sc.sprite : nullptr, a, 0, nullptr, 0x306090);
      RasterizeMemImgTriangle(&sc.img, textured ? &sc.sprite : nullptr, b, 0, nullptr, 0x306090);
    }
    benchmark::DoNotOptimize(sc.img.pixels);
    benchmark::ClobberMemory();
  }
  Report(state, kSize * kSize);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "mode"});
  for (int bits : {32, 16}) {
    for (int mode : {0, 2}) b->Args({bits, mode});
  }
  b->Unit(benchmark::kMillisecond);
}
void TriangleModes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "mode", "textured"});
  for (int bits : {32, 16}) {
    for (int mode : {0, 1}) {
      for (int textured : {1, 0}) b->Args({bits, mode, textured});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PaintMemImgRect)->Apply(Modes);
BENCHMARK(BM_PlotMemImgLines)->Apply(Modes);
BENCHMARK(BM_RasterizeMemImgTriangle)->Apply(TriangleModes);

}  // namespace
