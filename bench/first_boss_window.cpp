// The story up to the end of the first boss in a real SDL window on the real
// clock, played by the end-to-end runs' autopilot, on the display device that
// ZARVO_D3D gives (unset: the user's default). Run it on an X server (DISPLAY)
// pinned to the cores of the machine to model (taskset -c 0,1). It prints, per
// scene kind, the game's own frame-rate counter (lowest and mean), the
// processor time of the process as a share of one core, the resident memory,
// the slow frames that void the record and Mesa's rasteriser threads alive.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/system.h"
#include "e2e/autopilot.h"
#include "game_state.h"
#include "mainloop.h"
#include "platform/input/input.h"
#include "platform/window/window.h"

namespace {

enum Kind { kTitle, kWaves, kBoss, kDialogue, kKinds };
const char* const kKindNames[kKinds] = {"title", "stage waves", "first boss", "dialogue"};

struct Sum {
  int frames = 0;
  double fpsMin = 1e9, fpsSum = 0, cpuS = 0, wallS = 0;
  long rssMaxKb = 0;
};

struct Run {
  Autopilot pilot{RunKind::Story};
  Sum sums[kKinds];
  Kind kind = kTitle;
  double cpu0 = 0, wall0 = 0;
  bool bossSeen = false, done = false;
  int afterBoss = 0, threads = 0, slowFrames = 0;
} run;

double Seconds(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int RasteriserThreads() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(f, name);
    n += name.rfind("llvmpipe", 0) == 0;
  }
  closedir(d);
  return n;
}

Kind KindNow() {
  StageState& s = G().stage;
  if (s.game_state() != GameStateId::Stage) return kTitle;
  if (s.talk.event_mode) return kDialogue;
  if (s.boss.present) return kBoss;
  return kWaves;
}

void Hook() {
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall = Seconds(CLOCK_MONOTONIC);
  // The game's counter is 0 until its first 30 frames.
  if (run.wall0 > 0 && !run.done && G().timing.fps > 0) {
    Sum& s = run.sums[run.kind];
    s.frames += 1;
    s.fpsMin = std::min(s.fpsMin, G().timing.fps);
    s.fpsSum += G().timing.fps;
    s.cpuS += cpu - run.cpu0;
    s.wallS += wall - run.wall0;
    if (s.frames % 60 == 0) s.rssMaxKb = std::max(s.rssMaxKb, RssKb());
  }
  run.kind = KindNow();
  if (run.kind == kBoss) {
    if (!run.bossSeen) run.threads = RasteriserThreads();
    run.bossSeen = true;
    run.slowFrames = G().stage.slow_frames;
  }
  // A few seconds past the first boss the player leaves for the title and exits.
  if (run.bossSeen && run.kind != kBoss && ++run.afterBoss == 180) {
    run.done = true;
    run.pilot.Leave();
  }
  run.pilot.Step();
  run.cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  run.wall0 = Seconds(CLOCK_MONOTONIC);
}

bool CopyData(const std::string& to) {
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) {
    std::ifstream in(std::string(ZARVO_BINARY_DIR) + "/data/" + name, std::ios::binary);
    std::ofstream out(to + "/" + name, std::ios::binary);
    if (!in || !(out << in.rdbuf())) return false;
  }
  return mkdir((to + "/system").c_str(), 0755) == 0;  // the default configuration
}

void BM_FirstBossInAWindow(benchmark::State& state) {
  setenv("ZARVO_AUDIO", "null", 0);
  for (auto _ : state) {
    SetClockMode(ClockMode::Real);
    SelectWindowBackend("sdl");
    SelectInputBackend("scripted");
    char folder[] = "/tmp/zarvo-firstboss-XXXXXX";
    if (!mkdtemp(folder) || !CopyData(folder) || chdir(folder) != 0) {
      state.SkipWithError("no data folder");
      return;
    }
    reset_game();
    set_frame_hook(Hook);
    game_main();
    set_frame_hook(nullptr);
  }
  const char* d3d = std::getenv("ZARVO_D3D");
  std::fprintf(stderr, "\nZARVO_D3D=%s, window backend %s\n", d3d ? d3d : "(unset)", GetWindowBackendName());
  std::fprintf(stderr, "%-12s %7s %8s %8s %8s %9s\n", "scene kind", "frames", "min fps", "mean fps", "cpu %",
               "max RSS");
  for (int k = 0; k < kKinds; ++k) {
    const Sum& s = run.sums[k];
    if (s.frames == 0) continue;
    std::fprintf(stderr, "%-12s %7d %8.1f %8.1f %8.0f %6ld MB\n", kKindNames[k], s.frames, s.fpsMin,
                 s.fpsSum / s.frames, s.wallS > 0 ? 100.0 * s.cpuS / s.wallS : 0.0, s.rssMaxKb / 1024);
  }
  std::fprintf(stderr, "slow frames at the end of the first boss: %d (the record is void at 5000)\n",
               run.slowFrames);
  std::fprintf(stderr, "llvmpipe threads when the boss came: %d\n", run.threads);
  state.counters["boss_min_fps"] = run.sums[kBoss].frames ? run.sums[kBoss].fpsMin : 0;
}
BENCHMARK(BM_FirstBossInAWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
