// One game frame at its busiest: the endless run is played by the autopilot up
// to the frame with the most enemy bullets (in boss E's second pass, when the
// bosses are there), the world is copied, and update + draw are timed from that
// copy with the software renderer on one core. The peer is a 640 x 480 clear
// and copy of the screen; the counters give both in milliseconds and the ratio.
// GAME_FRAME_BITS=16 plays and times the game on a 5:6:5 screen (the default is
// the game's own 32 bits).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/system.h"
#include "e2e/autopilot.h"
#include "frame_draw.h"
#include "game_files.h"
#include "game_state.h"
#include "mainloop.h"
#include "objects.h"
#include "platform/window/window.h"
#include "startup.h"

namespace {

constexpr int kFrameLimit = 300000;

struct Busiest {
  std::unique_ptr<GameState> world = std::make_unique<GameState>();
  int live_et = -1;
  int frame = 0, scene = 0, boss_kind = 0;
  uint8_t round_two = 0;
  bool ready = false;
  std::string note;
};

Busiest& Best() {
  static Busiest b;
  return b;
}

struct Play {
  Autopilot pilot{RunKind::Endless};
  bool real[5] = {};
  int frame = 0, loops = 0, last_scene = -1;
} play;

int LiveEt() {
  int n = 0;
  for (int i = 0; i < kEtCount; ++i) n += G().et[i].alive;
  return n;
}

void Hook() {
  GameState& g = G();
  StageState& s = g.stage;
  Busiest& b = Best();
  if (s.game_state() == GameStateId::Stage) {
    const int et = LiveEt();
    if (et > b.live_et) {
      b.live_et = et;
      b.frame = play.frame;
      b.scene = s.scene();
      b.round_two = s.round_two;
      const ObjRecord* boss = FindBoss();
      b.boss_kind = boss ? boss->kind : 0;
      std::memcpy(static_cast<void*>(b.world.get()), &g, sizeof g);
    }
    if (s.scene() == 310 && play.last_scene != 310 && ++play.loops == 3) {
      b.note = "two full loops";
      g.quit_flag = 1;
    }
    play.last_scene = s.scene();
    if (const ObjRecord* boss = FindBoss()) {
      static const int kinds[5] = {EN_BSA, EN_BSB, EN_BSC, EN_BSD, EN_BSE};
      for (int k = 0; k < 5; ++k) {
        if (boss->kind == kinds[k] && !play.real[k]) {
          b.note = std::string("boss ") + kBossLetters[k] + " is interim: the busiest frame before it";
          g.quit_flag = 1;
        }
      }
    }
  }
  play.pilot.Step();
  PaceVirtualClock();
  if (++play.frame > kFrameLimit) g.quit_flag = 1;
}

bool CopyData(const std::string& to) {
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) {
    std::ifstream in(std::string(ZARVO_BINARY_DIR) + "/data/" + name, std::ios::binary);
    std::ofstream out(to + "/" + name, std::ios::binary);
    if (!in || !(out << in.rdbuf())) return false;
  }
  if (mkdir((to + "/system").c_str(), 0755) != 0) return false;
  // The configuration word 5 chooses the screen's colour depth.
  const char* bits = std::getenv("GAME_FRAME_BITS");
  if (!bits || std::strcmp(bits, "16") != 0) return true;
  uint8_t config[kConfigBytes];
  encode_default_config(config);
  std::memset(config + 20, 0, 4);
  std::ofstream out(to + "/system/config.hsd", std::ios::binary);
  return static_cast<bool>(out.write(reinterpret_cast<const char*>(config), sizeof config));
}

// Plays the run once per process and keeps the engine running for the timing.
bool Prepare() {
  Busiest& b = Best();
  if (b.ready) return true;
  // One core: the first the process may run on (taskset chooses it).
  cpu_set_t allowed, one;
  CPU_ZERO(&one);
  int core = 0;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    while (core < CPU_SETSIZE - 1 && !CPU_ISSET(core, &allowed)) ++core;
  }
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);
  setenv("ZARVO_AUDIO", "null", 0);
  setenv("ZARVO_D3D", "none", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  for (int k = 0; k < 5; ++k) play.real[k] = BossIsReal(k);
  SetClockMode(ClockMode::Virtual);
  SelectWindowBackend("headless");
  SetHeadlessDesktop(1920, 1080, 32);
  SelectInputBackend("scripted");
  char folder[] = "/tmp/zarvo-bench-XXXXXX";
  if (!mkdtemp(folder) || !CopyData(folder) || chdir(folder) != 0) return false;
  reset_game();
  if (!startup()) return false;
  G().stage.set_game_state(GameStateId::Boot);
  set_frame_hook(Hook);
  while (!G().quit_flag) run_frame();
  set_frame_hook(nullptr);
  if (b.note.empty()) b.note = "the run ended early";
  b.world->quit_flag = 0;
  b.ready = b.live_et > 0;
  std::fprintf(stderr, "game_frame: %d bits, frame %d, scene %d, boss kind %d, round two %d, %d live ET (%s)\n",
               G().config.colour32 ? 32 : 16, b.frame, b.scene, b.boss_kind, b.round_two, b.live_et, b.note.c_str());
  return b.ready;
}

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One update + draw from the copy; the copy back is not timed.
double GameFrameMs() {
  std::memcpy(static_cast<void*>(&G()), Best().world.get(), sizeof(GameState));
  const double t0 = NowMs();
  update_all();
  draw_frame();
  return NowMs() - t0;
}

int PeerGraph() {
  static int graph = -1;
  if (graph < 0) graph = CutGraph(0, 0, 640, 480, G().sprites[15].graph);
  return graph;
}

double PeerMs() {
  const double t0 = NowMs();
  ClearDrawingTarget(nullptr);
  BlitGraph(0, 0, PeerGraph(), 0);
  return NowMs() - t0;
}

void BM_BusiestGameFrame(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("the endless run did not reach the stage");
    return;
  }
  double game = 0, peer = 0;
  for (auto _ : state) {
    const double g = GameFrameMs();
    const double p = PeerMs();
    state.SetIterationTime(g / 1e3);
    game += g;
    peer += p;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_ms"] = game / n;
  state.counters["peer_ms"] = peer / n;
  state.counters["ratio"] = game / peer;
  state.counters["live_et"] = Best().live_et;
  state.SetLabel(Best().note);
}
BENCHMARK(BM_BusiestGameFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeerClearAndCopy(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("the endless run did not reach the stage");
    return;
  }
  for (auto _ : state) state.SetIterationTime(PeerMs() / 1e3);
}
BENCHMARK(BM_PeerClearAndCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
