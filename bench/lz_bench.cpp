// The archive LZ method against zlib on the same data: expansion (inflate)
// speed, packing speed, and the packed size as a share of the input (counter
// "ratio", lower is better). Data: sprite-sheet-like pixels, text, and 16-bit
// sound, all made here.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive.h"
#include "zvapack.h"

namespace {

// 256 x 256 BGRA cells: flat shapes with outlines and gradients on black, a
// little noise, as the generated sprite sheets look.
std::vector<uint8_t> Sprites() {
  const int w = 512, h = 512;
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4, 0);
  uint32_t noise = 1;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const int cx = x % 64 - 32, cy = y % 64 - 32;
      const int cell = (x / 64) + (y / 64) * 8;
      const int r2 = cx * cx + cy * cy;
      uint8_t* p = &v[(static_cast<size_t>(y) * w + x) * 4];
      if (r2 > (12 + cell % 16) * (12 + cell % 16)) continue;
      noise = noise * 1103515245u + 12345u;
      const int shade = 255 - r2 / 6;
      p[0] = static_cast<uint8_t>(std::max(8, (shade * (cell * 37 % 255)) / 255));
      p[1] = static_cast<uint8_t>(std::max(8, (shade * (cell * 91 % 255)) / 255));
      p[2] = static_cast<uint8_t>(std::max(8, shade));
      p[3] = 255;
      if ((noise >> 16) % 16 == 0) p[1] ^= 1;
    }
  }
  return v;
}

std::vector<uint8_t> Text() {
  static const char* lines[] = {
      "このステージの敵は右から現れます。", "ボスの攻撃を避けてゲージを貯めよう。",
      "score=%d hiscore=%d gauge=%d\n", "弾幕が激しくなってきた……", "Stage clear! Bonus +10000\n",
      "グラフィックの読み込みに失敗しました\n",
  };
  std::string s;
  uint32_t x = 7;
  while (s.size() < 400000) {
    x = x * 1664525u + 1013904223u;
    s += lines[(x >> 24) % 6];
    s += std::to_string((x >> 8) % 1000);
    s += "\r\n";
  }
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> Sound() {
  const int frames = 44100 * 3;
  std::vector<uint8_t> v(static_cast<size_t>(frames) * 4);
  uint32_t noise = 3;
  for (int i = 0; i < frames; i++) {
    const double t = i / 44100.0;
    noise = noise * 1103515245u + 12345u;
    const double env = std::exp(-2.0 * std::fmod(t, 0.75));
    const double s = env * (0.5 * std::sin(2 * M_PI * 440 * t) + 0.25 * std::sin(2 * M_PI * 660 * t)) +
                     ((noise >> 16) % 64 - 32) / 32768.0;
    const int16_t l = static_cast<int16_t>(s * 20000), r = static_cast<int16_t>(s * 18000);
    std::memcpy(&v[static_cast<size_t>(i) * 4], &l, 2);
    std::memcpy(&v[static_cast<size_t>(i) * 4 + 2], &r, 2);
  }
  return v;
}

const std::vector<uint8_t>& Data(int which) {
  static const std::vector<uint8_t> sets[] = {Sprites(), Text(), Sound()};
  return sets[which];
}
const char* DataName(int which) {
  static const char* names[] = {"sprites", "text", "sound"};
  return names[which];
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, int level) {
  uLongf size = compressBound(in.size());
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, in.data(), in.size(), level);
  out.resize(size);
  return out;
}

void ZvaExpand(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  const auto block = zvapack::PackLz(in.data(), in.size(), static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    ExpandArchiveLz(block.data(), static_cast<uint32_t>(block.size()), out.data(), static_cast<uint32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(block.size()) / in.size();
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void ZlibInflate(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  const auto packed = Deflate(in, static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / in.size();
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void ZvaPack(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    auto block = zvapack::PackLz(in.data(), in.size(), static_cast<int>(state.range(1)));
    size = block.size();
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(size) / in.size();
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void ZlibDeflate(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    auto packed = Deflate(in, static_cast<int>(state.range(1)));
    size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(size) / in.size();
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

// Second argument: packer effort (0 to 3) or zlib level (1 to 9).
BENCHMARK(ZvaExpand)->ArgsProduct({{0, 1, 2}, {2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibInflate)->ArgsProduct({{0, 1, 2}, {6}})->Unit(benchmark::kMicrosecond);
BENCHMARK(ZvaPack)->ArgsProduct({{0, 1, 2}, {0, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibDeflate)->ArgsProduct({{0, 1, 2}, {1, 6, 9}})->Unit(benchmark::kMillisecond);

}  // namespace
