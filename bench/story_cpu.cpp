// The whole story on the real clock, played by the end-to-end runs' autopilot
// with the software renderer, headless, null sound output and the frame wait
// on the vertical blank (the wait sleeps, so the processor time between two
// frames is the frame's own work). One iteration is one run of about twelve
// minutes: pin it to one core (taskset -c N) and run one colour depth per
// process (--benchmark_filter=/32 or /16), as the engine is one per process.
// It prints, per scene kind, the processor time per frame (mean and worst) of
// the process, of the main thread, of the presentation and of the mixer, and
// the resident memory after start-up and at the frame with the most enemy
// bullets, with what holds it.
// STORY_CLOCK=virtual plays the same frames without waiting between them (a
// quicker run for profiles; its memory and mixer figures are not the game's).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory_hooks.h"
#include "core/system.h"
#include "e2e/autopilot.h"
#include "game_state.h"
#include "mainloop.h"
#include "objects.h"
#include "platform/dsound/dsound_hooks.h"
#include "platform/gdi/present_hooks.h"
#include "platform/window/window.h"

namespace {

enum Kind { kTitle, kWaves, kBoss, kDialogue, kStaff, kKinds };
const char* const kKindNames[kKinds] = {"title", "stage waves", "bosses", "dialogue", "staff roll"};

struct Sum {
  int frames = 0;
  double process = 0, main = 0, present = 0, mix = 0;
  double worst = 0;
};

struct Memory {
  long rss_kb = 0, anon_kb = 0, file_kb = 0;
  std::string detail;
};

struct Run {
  Autopilot pilot{RunKind::Story};
  Sum sums[kKinds];
  uint64_t proc0 = 0, main0 = 0, present0 = 0, mix0 = 0;
  Kind kind = kTitle;
  bool started = false;
  int frame = 0, live_et = -1, busiest_frame = 0;
  Memory startup, busiest;
  long peak_rss_kb = 0;
} run;

uint64_t CpuNs(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

long StatusKb(const std::string& text, const char* key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(key));
}

std::string FileText(const char* path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Resident kilobytes by mapping kind, from smaps.
std::string SmapsSummary() {
  std::ifstream f("/proc/self/smaps");
  std::map<std::string, long> by;
  std::string line, name;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      std::istringstream in(line);
      std::string range, perms, offset, dev, inode;
      in >> range >> perms >> offset >> dev >> inode;
      std::getline(in, name);
      name.erase(0, name.find_first_not_of(' '));
      if (name.empty()) name = "[anonymous]";
      else if (name[0] == '/') name = name.substr(name.rfind('/') + 1);
      continue;
    }
    if (line.rfind("Rss:", 0) == 0) by[name] += std::atol(line.c_str() + 4);
  }
  std::vector<std::pair<long, std::string>> sorted;
  for (const auto& [n, kb] : by) sorted.push_back({kb, n});
  std::sort(sorted.rbegin(), sorted.rend());
  std::string out;
  char buf[160];
  for (size_t i = 0; i < sorted.size() && i < 12; ++i) {
    std::snprintf(buf, sizeof buf, "    %8ld kB  %s\n", sorted[i].first, sorted[i].second.c_str());
    out += buf;
  }
  return out;
}

// The engine's tracked blocks summed by the source that allocated them.
std::string TrackedSummary() {
  std::map<std::string, std::pair<uint64_t, int>> by;
  for (const TrackedBlockInfo& b : TrackedLiveBlocks()) {
    std::string n(b.name, strnlen(b.name, sizeof b.name));
    n.erase(0, n.find_first_not_of('\xA5'));
    auto& e = by[n];
    e.first += b.size;
    e.second += 1;
  }
  std::vector<std::pair<uint64_t, std::string>> sorted;
  uint64_t total = 0;
  char buf[160];
  for (const auto& [n, e] : by) {
    total += e.first;
    std::snprintf(buf, sizeof buf, "%s (%d blocks)", n.c_str(), e.second);
    sorted.push_back({e.first, buf});
  }
  std::sort(sorted.rbegin(), sorted.rend());
  std::string out;
  std::snprintf(buf, sizeof buf, "  tracked engine blocks: %.1f kB\n", total / 1024.0);
  out += buf;
  for (size_t i = 0; i < sorted.size() && i < 12; ++i) {
    std::snprintf(buf, sizeof buf, "    %10.1f kB  %s\n", sorted[i].first / 1024.0, sorted[i].second.c_str());
    out += buf;
  }
  return out;
}

Memory Measure() {
  Memory m;
  const std::string status = FileText("/proc/self/status");
  m.rss_kb = StatusKb(status, "VmRSS:");
  m.anon_kb = StatusKb(status, "RssAnon:");
  m.file_kb = StatusKb(status, "RssFile:");
  const struct mallinfo2 mi = mallinfo2();
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "  VmRSS %ld kB (anonymous %ld, files %ld), threads %ld\n"
                "  heap: %.1f kB in use, %.1f kB free held, %.1f kB in own mappings\n",
                m.rss_kb, m.anon_kb, m.file_kb, StatusKb(status, "Threads:"), mi.uordblks / 1024.0,
                mi.fordblks / 1024.0, mi.hblkhd / 1024.0);
  m.detail = buf;
  m.detail += "  resident by mapping:\n" + SmapsSummary();
  m.detail += TrackedSummary();
  return m;
}

Kind KindNow() {
  StageState& s = G().stage;
  if (s.game_state() != GameStateId::Stage) return kTitle;
  if (s.scene() == 601) return kStaff;
  if (s.talk.event_mode) return kDialogue;
  if (s.boss.present) return kBoss;
  return kWaves;
}

int LiveEt() {
  int n = 0;
  for (int i = 0; i < kEtCount; ++i) n += G().et[i].alive;
  return n;
}

// Called after each frame's work, before its presentation: the interval since
// the last call is the last frame's presentation, its wait and this frame's work.
void Hook() {
  const uint64_t proc = CpuNs(CLOCK_PROCESS_CPUTIME_ID), main = CpuNs(CLOCK_THREAD_CPUTIME_ID);
  const uint64_t present = GetPresentCpuNs(), mix = GetDsMixCpuNs();
  if (run.started) {
    Sum& s = run.sums[run.kind];
    const double p = (proc - run.proc0) / 1e6;
    s.frames += 1;
    s.process += p;
    s.main += (main - run.main0) / 1e6;
    s.present += (present - run.present0) / 1e6;
    s.mix += (mix - run.mix0) / 1e6;
    s.worst = std::max(s.worst, p);
  } else {
    run.startup = Measure();
    run.started = true;
  }
  run.kind = KindNow();
  if (G().stage.game_state() == GameStateId::Stage) {
    const int et = LiveEt();
    if (et > run.live_et) {
      run.live_et = et;
      run.busiest_frame = run.frame;
      run.busiest = Measure();
    }
  }
  if (run.frame % 600 == 0) run.peak_rss_kb = std::max(run.peak_rss_kb, Measure().rss_kb);
  run.pilot.Step();
  run.frame += 1;
  // The measurement above is left out of the next interval.
  run.proc0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
  run.main0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
  run.present0 = GetPresentCpuNs();
  run.mix0 = GetDsMixCpuNs();
}

bool CopyData(const std::string& to, int bits) {
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) {
    std::ifstream in(std::string(ZARVO_BINARY_DIR) + "/data/" + name, std::ios::binary);
    std::ofstream out(to + "/" + name, std::ios::binary);
    if (!in || !(out << in.rdbuf())) return false;
  }
  if (mkdir((to + "/system").c_str(), 0755) != 0) return false;
  // A window, the wait on the vertical blank, the colour depth asked for.
  const int32_t words[16] = {65535, 65535, 1, 1, 1, bits == 32 ? 1 : 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0};
  std::ofstream config(to + "/system/config.hsd", std::ios::binary);
  for (int32_t w : words) {
    const uint8_t b[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                          static_cast<uint8_t>(w >> 24)};
    config.write(reinterpret_cast<const char*>(b), 4);
  }
  return static_cast<bool>(config);
}

void Report(int bits, double wall_s) {
  std::fprintf(stderr, "\nstory at %d bits: %d frames in %.1f s (%.2f frames a second)\n", bits, run.frame, wall_s,
               run.frame / wall_s);
  std::fprintf(stderr, "%-12s %7s %9s %9s %9s %9s %9s\n", "scene kind", "frames", "mean ms", "worst ms", "main ms",
               "present", "mixer");
  Sum all;
  for (int k = 0; k < kKinds; ++k) {
    const Sum& s = run.sums[k];
    all.frames += s.frames;
    all.process += s.process;
    all.main += s.main;
    all.present += s.present;
    all.mix += s.mix;
    all.worst = std::max(all.worst, s.worst);
    if (s.frames == 0) continue;
    const double n = s.frames;
    std::fprintf(stderr, "%-12s %7d %9.3f %9.3f %9.3f %9.3f %9.3f\n", kKindNames[k], s.frames, s.process / n,
                 s.worst, s.main / n, s.present / n, s.mix / n);
  }
  const double n = all.frames ? all.frames : 1;
  std::fprintf(stderr, "%-12s %7d %9.3f %9.3f %9.3f %9.3f %9.3f\n", "all", all.frames, all.process / n, all.worst,
               all.main / n, all.present / n, all.mix / n);
  std::fprintf(stderr, "\nmemory after start-up:\n%s", run.startup.detail.c_str());
  std::fprintf(stderr, "\nmemory at the busiest frame (%d, %d live ET):\n%s", run.busiest_frame, run.live_et,
               run.busiest.detail.c_str());
  std::fprintf(stderr, "\npeak VmRSS seen (every 600 frames): %ld kB\n", run.peak_rss_kb);
}

void BM_StoryRealClock(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  setenv("ZARVO_AUDIO", "null", 0);
  setenv("ZARVO_D3D", "none", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  for (auto _ : state) {
    bool real[5];
    for (int k = 0; k < 5; ++k) real[k] = BossIsReal(k);
    (void)real;
    const char* clock = std::getenv("STORY_CLOCK");
    SetClockMode(clock && std::strcmp(clock, "virtual") == 0 ? ClockMode::Virtual : ClockMode::Real);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    char folder[] = "/tmp/zarvo-story-XXXXXX";
    if (!mkdtemp(folder) || !CopyData(folder, bits) || chdir(folder) != 0) {
      state.SkipWithError("no data folder");
      return;
    }
    reset_game();
    SetPresentTiming(true);
    SetDsMixTiming(true);
    const double w0 = CpuNs(CLOCK_MONOTONIC) / 1e9;
    set_frame_hook(Hook);
    game_main();
    set_frame_hook(nullptr);
    Report(bits, CpuNs(CLOCK_MONOTONIC) / 1e9 - w0);
  }
  double frames = 0, cpu = 0;
  for (const Sum& s : run.sums) frames += s.frames, cpu += s.process;
  state.counters["mean_ms"] = frames ? cpu / frames : 0;
  state.counters["frames"] = frames;
}
BENCHMARK(BM_StoryRealClock)->Arg(32)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
