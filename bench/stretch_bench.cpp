// A 64 x 64 sprite with mixed alpha (a quarter clear, half opaque, a quarter partly
// transparent) stretched to 96 x 96 and to 48 x 48 at 2,000 seeded places of a
// 640 x 480 image, 32-bit and 5:6:5: StretchBlitMemImg (alpha source, transparency
// on, no blend image), beside SDL2's SDL_BlitScaled with blending and pixman's
// nearest-neighbour scaled OVER of the same pixels. Reports destination megapixels
// per second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef ZARVO_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "simd_bench.h"
#include "sprite_scene.h"

namespace {

constexpr int kSprite = 64, kDraws = 2000;

struct Pos {
  int x, y;
};

std::vector<Pos> Positions(int size) {
  std::vector<Pos> p(kDraws);
  uint32_t s = 33557799u;
  for (Pos& q : p) {
    q.x = static_cast<int>((NextSeed(s) >> 8) % (kScreenW - size + 1));
    q.y = static_cast<int>((NextSeed(s) >> 8) % (kScreenH - size + 1));
  }
  return p;
}

void Report(benchmark::State& state, int size) {
  const double pixels = double(state.iterations()) * kDraws * size * size;
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_StretchBlitMemImg(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(2)))) return;
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  SpriteScene scene(bits, kSprite);
  MEMIMG &screen = scene.screen, &sprite = scene.sprite;
  const std::vector<Pos> pos = Positions(size);
  for (auto _ : state) {
    for (const Pos& p : pos) {
      const int rect[4] = {p.x, p.y, p.x + size, p.y + size};
      StretchBlitMemImg(&screen, &sprite, rect, 1, nullptr);
    }
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
  Report(state, size);
}

void BM_SdlBlitScaled(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  std::vector<uint32_t> px = MakeSprite(kSprite);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, bits,
                                                    bits == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSprite, kSprite, 32, kSprite * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!dst || !src) {
    state.SkipWithError("SDL surfaces could not be made");
    return;
  }
  SDL_FillRect(dst, nullptr, SDL_MapRGB(dst->format, 0x40, 0x40, 0x40));
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  const std::vector<Pos> pos = Positions(size);
  for (auto _ : state) {
    for (const Pos& p : pos) {
      SDL_Rect r{p.x, p.y, size, size};
      SDL_BlitScaled(src, nullptr, dst, &r);
    }
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  Report(state, size);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}

#ifdef ZARVO_HAVE_PIXMAN
void BM_PixmanNearestOver(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  std::vector<uint32_t> screenBits(kScreenW * kScreenH, 0x40404040u);  // 16-bit rows use half of it
  std::vector<uint32_t> px = MakeSprite(kSprite);
  for (uint32_t& v : px) {  // pixman composites premultiplied colour
    const uint32_t a = v >> 24;
    const uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
    v = (a << 24) | (r << 16) | (g << 8) | b;
  }
  pixman_image_t* dst = pixman_image_create_bits(bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kScreenW, kScreenH,
                                                 screenBits.data(), kScreenW * bits / 8);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, px.data(), kSprite * 4);
  pixman_transform_t scale;
  const pixman_fixed_t f = pixman_double_to_fixed(double(kSprite) / size);
  pixman_transform_init_scale(&scale, f, f);
  pixman_image_set_transform(src, &scale);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  const std::vector<Pos> pos = Positions(size);
  for (auto _ : state) {
    for (const Pos& p : pos) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, p.x, p.y, size, size);
    }
    benchmark::DoNotOptimize(screenBits.data());
    benchmark::ClobberMemory();
  }
  Report(state, size);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "size"});
  for (int bits : {32, 16}) {
    for (int size : {96, 48}) b->Args({bits, size});
  }
  b->Unit(benchmark::kMillisecond);
}

// Our kernel at each SIMD level (simd: 0 scalar, 1 SSE2, 2 AVX2).
void SizesAndLevels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "size", "simd"});
  b->ArgsProduct({{32, 16}, {96, 48}, {kSimdScalar, kSimdSse2, kSimdAvx2}});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StretchBlitMemImg)->Apply(SizesAndLevels);
BENCHMARK(BM_SdlBlitScaled)->Apply(Sizes);
#ifdef ZARVO_HAVE_PIXMAN
BENCHMARK(BM_PixmanNearestOver)->Apply(Sizes);
#endif

}  // namespace
