// Alpha sprites of 16, 32 and 64 pixels turned by 2,000 seeded angles about 2,000
// seeded centres of a 640 x 480 image, scale 1, 32-bit and 5:6:5: RotateBlitMemImg
// (alpha source, transparency on, blend mode 0, no blend image), beside pixman's
// transformed nearest-filter OVER of the same sprites at the same angles and
// centres; the same sprites unturned, enlarged and added, as the game's bursts; and
// turned, enlarged and added from an atlas, as its glows.
// Reports sprites per second.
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
#include "sprite_scene.h"

namespace {

constexpr int kDraws = 2000;

struct Draw {
  int cx, cy;
  float angle;
};

std::vector<Draw> Draws() {
  std::vector<Draw> d(kDraws);
  uint32_t s = 33557799u;
  for (Draw& q : d) {
    q.cx = static_cast<int>((NextSeed(s) >> 8) % kScreenW);
    q.cy = static_cast<int>((NextSeed(s) >> 8) % kScreenH);
    q.angle = static_cast<float>((NextSeed(s) >> 8) % 3600) * 3.14159265f / 1800.0f;
  }
  return d;
}

void Report(benchmark::State& state) {
  state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
}

// Draws the seeded sequence at the given scale (turned by its angles, or not) on
// every iteration, and reports the rate.
void RunDraws(benchmark::State& state, MEMIMG& screen, MEMIMG& sprite, bool turned, float scale) {
  const std::vector<Draw> draws = Draws();
  for (auto _ : state) {
    for (const Draw& d : draws) {
      RotateBlitMemImg(&screen, &sprite, d.cx, d.cy, turned ? d.angle : 0.0f, scale, 1, 0, nullptr);
    }
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
}

void BM_RotateBlitMemImg(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(2)))) return;
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  SpriteScene scene(bits, size);
  RunDraws(state, scene.screen, scene.sprite, true, 1.0f);
}

// The game's bursts: the same sprites unturned, enlarged 2.5 times and added (blend
// mode 2, p = 192), so that each texel row serves two or three screen rows.
void BM_RotateBlitMemImgBurst(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(2)))) return;
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  SpriteScene scene(bits, size);
  StoreMemImgBlend(2, 192);
  RunDraws(state, scene.screen, scene.sprite, false, 2.5f);
  StoreMemImgBlend(0, 255);
}

// The game's turned glows: the sprite cut from a 1,024-pixel-wide atlas, turned by
// the seeded angles, enlarged 2.5 times and added (blend mode 2, p = 26).
void BM_RotateBlitMemImgAtlasGlow(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(2)))) return;
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  SpriteScene scene(bits, size);
  MEMIMG atlas{}, glow{};
  AllocateMemImg(&atlas, 1024, size, 4096, 0, scene.sprite.body->format, 0, 1, 0, nullptr);
  for (int y = 0; y < size; ++y) {
    std::memcpy(atlas.pixels + y * 4096 + 4 * 300, scene.sprite.pixels + y * scene.sprite.body->pitch, 4 * size);
  }
  MakeMemImgSubView(&glow, &atlas, 300, 0, size, size);
  StoreMemImgBlend(2, 26);
  RunDraws(state, scene.screen, glow, true, 2.5f);
  StoreMemImgBlend(0, 255);
  FreeMemImg(&glow);
  FreeMemImg(&atlas);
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
BENCHMARK(BM_RotateBlitMemImgBurst)->Apply(SizesAndLevels);
BENCHMARK(BM_RotateBlitMemImgAtlasGlow)->Apply(SizesAndLevels);
#ifdef ZARVO_HAVE_PIXMAN
BENCHMARK(BM_PixmanNearestOver)->Apply(Sizes);
#endif

}  // namespace
