// One graph filter, Gauss 16 (power 400) over a 640 x 480 draw-target graph, up
// to a finished read-back of one pixel of the result: on the GL device's shader
// path, on the GL device with the filters in software (shaders switched off:
// read back, filter, upload) and with the software renderer. Each runs in a
// process of its own; it prints the milliseconds per call, the ratios,
// LP_NUM_THREADS and the cores the process may use.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/log.h"
#include "core/system.h"
#include "core/window.h"
#include "d3d9/display.h"
#include "graphics/draw/graphload.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/image/baseimage.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"
#include "zarvo.h"

namespace {

constexpr int kW = 640, kH = 480, kCalls = 60, kWarmCalls = 5;
enum Path { kShader, kGLSoftware, kSoftware, kPathCount };
const char* const kPathNames[kPathCount] = {"GL shader path", "GL software path", "software renderer"};
double gMs[kPathCount] = {};

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A draw target holding a picture with edges in every direction.
int PictureGraph() {
  GraphCreateSettings s{};
  SnapshotGraphCreateSettings(&s);
  s.drawTarget = 1;
  s.drawTargetAlpha = 1;
  const int g = CreateBlankGraph(&s, kW, kH, 0, 0, 0);
  BaseImage img{};
  if (g == -1 || CreateBaseImageARGB8(kW, kH, &img) != 0) return -1;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      SetBaseImagePixel(&img, x, y, (x * 7) & 255, (y * 5) & 255, ((x ^ y) & 32) ? 240 : 20, 255 - (x + y) / 5);
  const int rect[4] = {0, 0, kW, kH};
  const int r = TransferImageToGraphCore(g, rect, 0, 0, &img, nullptr, 0, 0, 0);
  ReleaseBaseImage(&img);
  return r == 0 ? g : -1;
}

std::vector<double> TimePath(Path p) {
  return benchchild::Doubles(benchchild::InChild([p] {
    std::vector<double> ms;
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("ZARVO_AUDIO", "null", 0);
    setenv("ZARVO_D3D", p == kSoftware ? "none" : "gl", 1);
    setenv("ZARVO_GL_SHADERS", p == kShader ? "2" : "0", 1);
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    char folder[] = "/tmp/zarvo-bench-XXXXXX";
    if (!mkdtemp(folder) || SetLogFolder(folder) != 0) return benchchild::Bytes(ms);
    SetWindowModeFlag(1);
    if (SetScreenMode(kW, kH, 32, 60) != 0 || InitEngine() != 0) return benchchild::Bytes(ms);
    const bool expected = p == kSoftware ? hardwareMode == 0 : hardwareMode == 1 && ProgrammableShadersOn == (p == kShader);
    const int g = PictureGraph();
    if (!expected || g == -1) return benchchild::Bytes(ms);
    const int pixel[4] = {kW / 2, kH - 1, kW / 2 + 1, kH};
    for (int i = 0; i < kWarmCalls + kCalls; ++i) {
      const double t0 = NowMs();
      const int r = ApplyGraphFilter(g, GRAPH_FILTER_GAUSS, 16, 400);
      BaseImage one{};
      const int read = ReadGraphRectToImage(g, &one, pixel);
      ReleaseBaseImage(&one);
      if (r != 0 || read != 0) return benchchild::Bytes({});
      if (i >= kWarmCalls) ms.push_back(NowMs() - t0);
    }
    EndEngine();
    return benchchild::Bytes(ms);
  }));
}

void BM_Gauss16(benchmark::State& state) {
  const Path p = static_cast<Path>(state.range(0));
  const std::vector<double> ms = TimePath(p);
  if (ms.size() != static_cast<size_t>(kCalls)) {
    state.SkipWithError("the path's process failed (no GL context?)");
    return;
  }
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const double m = ms[i++ % ms.size()];
    state.SetIterationTime(m / 1e3);
    sum += m;
  }
  gMs[p] = sum / static_cast<double>(state.iterations());
  const int cores = benchchild::AllowedCores();
  const char* lp = std::getenv("LP_NUM_THREADS");
  state.counters["call_ms"] = gMs[p];
  state.counters["cores"] = cores;
  state.SetLabel(kPathNames[p]);
  std::fprintf(stderr, "Gauss 16, 640 x 480: %s %.3f ms/call", kPathNames[p], gMs[p]);
  for (int o = 0; o < p; ++o)
    if (gMs[o] > 0) std::fprintf(stderr, ", %.2f x %s", gMs[p] / gMs[o], kPathNames[o]);
  std::fprintf(stderr, " (LP_NUM_THREADS=%s, %d cores)\n", lp ? lp : "unset", cores);
}
BENCHMARK(BM_Gauss16)
    ->Arg(kShader)
    ->Arg(kGLSoftware)
    ->Arg(kSoftware)
    ->Iterations(kCalls)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
