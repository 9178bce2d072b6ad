// A 64 x 64 sprite with an alpha channel drawn 10,000 times onto a 640 x 480
// 32-bit image: BlitMemImg (alpha source, transparency on, no blend), beside
// pixman's OVER composite and SDL2's blended blit of the same pixels. Two sprites:
// mixed alpha (a quarter clear, half opaque, a quarter partly transparent) and all
// pixels partly transparent. BlitMemImg runs at each SIMD level (simd: 0 scalar,
// 1 SSE2, 2 AVX2). Reports megapixels per second.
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

constexpr int kScreenW = 640, kScreenH = 480, kSprite = 64, kDraws = 10000;

struct Pos {
  int x, y;
};

const std::vector<Pos>& Positions() {
  static const std::vector<Pos> positions = [] {
    std::vector<Pos> p(kDraws);
    uint32_t s = 33557799u;
    for (Pos& q : p) {
      s = s * 1664525u + 1013904223u;
      q.x = static_cast<int>((s >> 8) % (kScreenW - kSprite + 1));
      s = s * 1664525u + 1013904223u;
      q.y = static_cast<int>((s >> 8) % (kScreenH - kSprite + 1));
    }
    return p;
  }();
  return positions;
}

// ARGB pixels (alpha in the top byte, straight colour).
std::vector<uint32_t> MakeSprite(bool allPartial) {
  std::vector<uint32_t> px(kSprite * kSprite);
  uint32_t s = 12345u;
  for (int i = 0; i < kSprite * kSprite; ++i) {
    s = s * 1664525u + 1013904223u;
    const uint32_t colour = (s >> 8) & 0xFFFFFFu;
    uint32_t a;
    if (allPartial) {
      a = 1 + (s >> 24) % 254;
    } else {
      const int x = i % kSprite, y = i / kSprite;
      const int dx = x - 32, dy = y - 32, r2 = dx * dx + dy * dy;
      a = r2 < 20 * 20 ? 255 : r2 < 28 * 28 ? 1 + (s >> 24) % 254 : 0;  // disc, soft rim, clear corners
    }
    px[i] = (a << 24) | colour;
  }
  return px;
}

void Report(benchmark::State& state) {
  const double pixels = double(state.iterations()) * kDraws * kSprite * kSprite;
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_BlitMemImg(benchmark::State& state) {
  if (!BenchSimdLevel(state, static_cast<int>(state.range(1)))) return;
  PrepareMemImgTables();
  MEMIMG screen{}, sprite{};
  AllocateMemImg(&screen, kScreenW, kScreenH, -1, 0, 1, 0, 0, 0, nullptr);
  AllocateMemImg(&sprite, kSprite, kSprite, -1, 0, 1, 0, 1, 0, nullptr);
  std::memset(screen.pixels, 0x40, static_cast<size_t>(screen.body->pitch) * kScreenH);
  const std::vector<uint32_t> px = MakeSprite(state.range(0) != 0);
  for (int y = 0; y < kSprite; ++y) std::memcpy(sprite.pixels + y * sprite.body->pitch, &px[y * kSprite], kSprite * 4);
  const int clip[4] = {0, 0, kScreenW, kScreenH};
  StoreMemImgClipRect(clip);
  StoreMemImgBlend(0, 255);
  StoreMemImgBrightness(0xFFFFFF);
  const std::vector<Pos>& pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) BlitMemImg(&screen, &sprite, p.x, p.y, 1, nullptr);
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
  FreeMemImg(&sprite);
  FreeMemImg(&screen);
  SetMemImgSimdLevel(-1);
}
BENCHMARK(BM_BlitMemImg)
    ->ArgNames({"allPartial", "simd"})
    ->ArgsProduct({{0, 1}, {kSimdScalar, kSimdSse2, kSimdAvx2}})
    ->Unit(benchmark::kMillisecond);

#ifdef ZARVO_HAVE_PIXMAN
void BM_PixmanOver(benchmark::State& state) {
  std::vector<uint32_t> screenBits(kScreenW * kScreenH, 0x40404040u);
  std::vector<uint32_t> px = MakeSprite(state.range(0) != 0);
  for (uint32_t& v : px) {  // pixman composites premultiplied colour
    const uint32_t a = v >> 24;
    const uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
    v = (a << 24) | (r << 16) | (g << 8) | b;
  }
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, screenBits.data(), kScreenW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, px.data(), kSprite * 4);
  const std::vector<Pos>& pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSprite, kSprite);
    }
    benchmark::DoNotOptimize(screenBits.data());
    benchmark::ClobberMemory();
  }
  Report(state);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanOver)->ArgName("allPartial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_SdlBlendedBlit(benchmark::State& state) {
  std::vector<uint32_t> px = MakeSprite(state.range(0) != 0);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSprite, kSprite, 32, kSprite * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!dst || !src) {
    state.SkipWithError("SDL surfaces could not be made");
    return;
  }
  SDL_FillRect(dst, nullptr, 0x404040u);
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  const std::vector<Pos>& pos = Positions();
  for (auto _ : state) {
    for (const Pos& p : pos) {
      SDL_Rect r{p.x, p.y, kSprite, kSprite};
      SDL_BlitSurface(src, nullptr, dst, &r);
    }
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  Report(state);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlBlendedBlit)->ArgName("allPartial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
