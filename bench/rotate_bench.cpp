// Alpha sprites of 16, 32 and 64 pixels turned by 2,000 seeded angles about 2,000
// seeded centres of a 640 x 480 image, scale 1, 32-bit and 5:6:5: RotateBlitMemImg
// (alpha source, transparency on, blend mode 0, no blend image), beside pixman's
// transformed nearest-filter OVER of the same sprites at the same angles and
// centres. Reports sprites per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef ZARVO_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "simd_bench.h"
#include "softrender/softrender.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480, kDraws = 2000;

struct Draw {
  int cx, cy;
  float angle;
};

std::vector<Draw> Draws() {
  std::vector<Draw> d(kDraws);
  uint32_t s = 33557799u;
  for (Draw& q : d) {
    s = s * 1664525u + 1013904223u;
    q.cx = static_cast<int>((s >> 8) % kScreenW);
    s = s * 1664525u + 1013904223u;
    q.cy = static_cast<int>((s >> 8) % kScreenH);
    s = s * 1664525u + 1013904223u;
    q.angle = static_cast<float>((s >> 8) % 3600) * 3.14159265f / 1800.0f;
  }
  return d;
}

// ARGB pixels (alpha in the top byte, straight colour): an opaque disc, a soft rim,
// clear corners.
std::vector<uint32_t> MakeSprite(int size) {
  std::vector<uint32_t> px(static_cast<size_t>(size) * size);
  uint32_t s = 12345u;
  const int c = size / 2, r1 = size * 5 / 16, r2 = size * 7 / 16;
  for (int i = 0; i < size * size; ++i) {
    s = s * 1664525u + 1013904223u;
    const uint32_t colour = (s >> 8) & 0xFFFFFFu;
    const int dx = i % size - c, dy = i / size - c, d2 = dx * dx + dy * dy;
    const uint32_t a = d2 < r1 * r1 ? 255 : d2 < r2 * r2 ? 1 + (s >> 24) % 254 : 0;
    px[i] = (a << 24) | colour;
  }
  return px;
}

uint32_t To565(uint32_t argb) {
  return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu);
}

void Report(benchmark::State& state) {
  state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
}

void BM_RotateBlitMemImg(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(2)))) return;
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  const int format = bits == 32 ? 1 : 0;
  PrepareMemImgTables();
  MEMIMG screen{}, sprite{};
  AllocateMemImg(&screen, kScreenW, kScreenH, -1, 0, format, 0, 0, 0, nullptr);
  AllocateMemImg(&sprite, size, size, -1, 0, format, 0, 1, 0, nullptr);
  std::memset(screen.pixels, 0x40, static_cast<size_t>(screen.body->pitch) * kScreenH);
  const std::vector<uint32_t> px = MakeSprite(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t v = px[static_cast<size_t>(y) * size + x];
      const uint32_t cell = format == 1 ? v : ((v >> 24) << 16) | To565(v);  // 5:6:5 cell: alpha in bits 16-23
      std::memcpy(sprite.pixels + y * sprite.body->pitch + 4 * x, &cell, 4);
    }
  }
  const int clip[4] = {0, 0, kScreenW, kScreenH};
  StoreMemImgClipRect(clip);
  StoreMemImgBlend(0, 255);
  StoreMemImgBrightness(0xFFFFFF);
  const std::vector<Draw> draws = Draws();
  for (auto _ : state) {
    for (const Draw& d : draws) RotateBlitMemImg(&screen, &sprite, d.cx, d.cy, d.angle, 1.0f, 1, 0, nullptr);
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
  FreeMemImg(&sprite);
  FreeMemImg(&screen);
  SetMemImgSimdLevel(-1);
}

#ifdef ZARVO_HAVE_PIXMAN
void BM_PixmanNearestOver(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  std::vector<uint32_t> screenBits(kScreenW * kScreenH, 0x40404040u);  // 16-bit rows use half of it
  std::vector<uint32_t> px = MakeSprite(size);
  for (uint32_t& v : px) {  // pixman composites premultiplied colour
    const uint32_t a = v >> 24;
    const uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
    v = (a << 24) | (r << 16) | (g << 8) | b;
  }
  pixman_image_t* dst = pixman_image_create_bits(bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kScreenW, kScreenH,
                                                 screenBits.data(), kScreenW * bits / 8);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, px.data(), size * 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Per draw: the inverse mapping from screen to sprite, as the rotated blit's, and
  // the screen box of the turned sprite.
  struct Job {
    pixman_transform_t t;
    int x, y, w, h;
  };
  std::vector<Job> jobs;
  const double half = size * 0.5, reach = half * std::sqrt(2.0) + 1;
  for (const Draw& d : Draws()) {
    const double c = std::cos(d.angle), s = std::sin(d.angle);
    Job j;
    const double m[2][3] = {{c, s, -c * d.cx - s * d.cy + half}, {-s, c, s * d.cx - c * d.cy + half}};
    for (int r = 0; r < 2; ++r) {
      for (int k = 0; k < 3; ++k) j.t.matrix[r][k] = pixman_double_to_fixed(m[r][k]);
    }
    j.t.matrix[2][0] = 0, j.t.matrix[2][1] = 0, j.t.matrix[2][2] = pixman_fixed_1;
    const int x1 = std::max(0, int(std::floor(d.cx - reach))), y1 = std::max(0, int(std::floor(d.cy - reach)));
    const int x2 = std::min(kScreenW, int(std::ceil(d.cx + reach))), y2 = std::min(kScreenH, int(std::ceil(d.cy + reach)));
    j.x = x1, j.y = y1, j.w = x2 - x1, j.h = y2 - y1;
    jobs.push_back(j);
  }
  for (auto _ : state) {
    for (const Job& j : jobs) {
      if (j.w <= 0 || j.h <= 0) continue;
      pixman_image_set_transform(src, &j.t);
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, j.x, j.y, 0, 0, j.x, j.y, j.w, j.h);
    }
    benchmark::DoNotOptimize(screenBits.data());
    benchmark::ClobberMemory();
  }
  Report(state);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "size"});
  for (int bits : {32, 16}) {
    for (int size : {16, 32, 64}) b->Args({bits, size});
  }
  b->Unit(benchmark::kMillisecond);
}

// Our kernel at each SIMD level (simd: 0 scalar, 1 SSE2, 2 AVX2).
void SizesAndLevels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "size", "simd"});
  b->ArgsProduct({{32, 16}, {16, 32, 64}, {kSimdScalar, kSimdSse2, kSimdAvx2}});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RotateBlitMemImg)->Apply(SizesAndLevels);
#ifdef ZARVO_HAVE_PIXMAN
BENCHMARK(BM_PixmanNearestOver)->Apply(Sizes);
#endif

}  // namespace
