// Throughput of the pixel-rectangle conversions (a 256 x 256 texture upload),
// DXT decompression and YUV frame conversion.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/dxt.h"
#include "graphics/image/pixelconvert.h"
#include "graphics/image/yuv.h"

namespace {

constexpr int kSide = 256;

ColorFormat Masks(int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  ColorFormat f;
  SetColorFormatFromMasks(&f, depth, r, g, b, a, 0, 0, 0);
  return f;
}

void RunConvert(benchmark::State& state, ColorFormat src, ColorFormat dst, int keyToAlpha, int dither) {
  if (src.bytesPerPixel == 1)
    for (int i = 0; i < 256; i++) std::memset(src.palette[i], i, 3);
  std::vector<uint8_t> in(static_cast<size_t>(kSide) * kSide * src.bytesPerPixel);
  for (size_t i = 0; i < in.size(); i++) in[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide * dst.bytesPerPixel);
  ConvertPixelRectArgs a;
  a.dst = out.data();
  a.dstPitch = kSide * dst.bytesPerPixel;
  a.dstFormat = &dst;
  a.src = in.data();
  a.srcPitch = kSide * src.bytesPerPixel;
  a.srcFormat = &src;
  a.srcRect = {0, 0, kSide, kSide};
  a.keyToAlpha = keyToAlpha;
  a.dither = dither;
  for (auto _ : state) {
    ConvertPixelRect(a);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

const ColorFormat kP8 = [] {
  ColorFormat f;
  std::memset(&f, 0, sizeof(f));
  SetColorFormatP8(&f);
  return f;
}();
const ColorFormat kRgb24 = Masks(24, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kXrgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorFormat kArgb = Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
const ColorFormat k565 = Masks(16, 0xF800, 0x7E0, 0x1F, 0);
const ColorFormat kX555 = Masks(16, 0x7C00, 0x3E0, 0x1F, 0);
const ColorFormat kA4444 = Masks(16, 0xF00, 0xF0, 0xF, 0xF000);

void BM_PalettedToXrgb(benchmark::State& s) { RunConvert(s, kP8, kXrgb, 0, 0); }
void BM_Rgb24ToArgb(benchmark::State& s) { RunConvert(s, kRgb24, kArgb, 0, 0); }
void BM_Rgb24ToArgbKeyed(benchmark::State& s) { RunConvert(s, kRgb24, kArgb, 1, 0); }
void BM_XrgbToArgbKeyedSameLayout(benchmark::State& s) { RunConvert(s, kXrgb, kArgb, 1, 0); }
void BM_SameLayoutCopy(benchmark::State& s) { RunConvert(s, kArgb, kArgb, 0, 0); }
void BM_XrgbTo565(benchmark::State& s) { RunConvert(s, kXrgb, k565, 0, 0); }
void BM_565ToX555(benchmark::State& s) {
  SetPixelConvertMmxOverride(static_cast<int>(s.range(0)));
  RunConvert(s, k565, kX555, 0, 0);
  SetPixelConvertMmxOverride(-1);
}
void BM_GeneralArgbToA4444(benchmark::State& s) { RunConvert(s, kArgb, kA4444, 0, 0); }
void BM_GeneralArgbToA4444Dithered(benchmark::State& s) { RunConvert(s, kArgb, kA4444, 0, 1); }

BENCHMARK(BM_PalettedToXrgb);
BENCHMARK(BM_Rgb24ToArgb);
BENCHMARK(BM_Rgb24ToArgbKeyed);
BENCHMARK(BM_XrgbToArgbKeyedSameLayout);
BENCHMARK(BM_SameLayoutCopy);
BENCHMARK(BM_XrgbTo565);
BENCHMARK(BM_565ToX555)->Arg(0)->Arg(1);
BENCHMARK(BM_GeneralArgbToA4444);
BENCHMARK(BM_GeneralArgbToA4444Dithered);

void BM_DecompressDxt5(benchmark::State& state) {
  BaseImage src;
  std::memset(&src, 0, sizeof(src));
  src.format.kind = COLOR_FORMAT_DXT5;
  src.width = kSide;
  src.height = kSide;
  const size_t bytes = static_cast<size_t>(kSide / 4) * (kSide / 4) * 16;
  src.pixels = static_cast<uint8_t*>(TrackedAlloc(bytes, __FILE__, __LINE__));
  for (size_t i = 0; i < bytes; i++) src.pixels[i] = static_cast<uint8_t>(i * 197 + 3);
  for (auto _ : state) {
    BaseImage out;
    DecompressBaseImageTo(&src, &out);
    benchmark::DoNotOptimize(out.pixels);
    ReleaseBaseImage(&out);
  }
  ReleaseBaseImage(&src);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DecompressDxt5);

void BM_Yv12Frame(benchmark::State& state) {
  const int w = 640, h = 480;
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3 / 2);
  for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<uint8_t>(i * 29);
  BaseImage out;
  std::memset(&out, 0, sizeof(out));
  CreateBaseImageXRGB8(w, h, &out);
  for (auto _ : state) {
    ConvertYV12ToBGRA(frame.data(), frame.size(), w, h, 0, &out);
    benchmark::DoNotOptimize(out.pixels);
  }
  ReleaseBaseImage(&out);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Yv12Frame);

}  // namespace
