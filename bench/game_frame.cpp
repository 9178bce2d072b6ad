// One game frame at its busiest: the endless run is played by the autopilot up
// to the frame with the most enemy bullets (in boss E's second pass, when the
// bosses are there), the world is copied, and update + draw are timed from that
// copy with the software renderer on one core. The peer is a 640 x 480 clear
// and copy of the screen; the counters give both in milliseconds and the ratio.
// GAME_FRAME_BITS=16 plays and times the game on a 5:6:5 screen (the default is
// the game's own 32 bits). GAME_FRAME_SLEEP_MS=n sleeps n ms before each timed
// frame, as the frame wait does on the real clock.
// BM_DrawAndPresent times draw + present of that frame, up to a finished
// read-back of the presented picture, with the software renderer and on the GL
// device with its fixed-function and its shader path: each in a process of its
// own (forked before this process starts an engine), the run played once in
// another; each loads the run's pictures itself and draws the copied world with
// them. It prints the milliseconds per frame, the ratios, LP_NUM_THREADS and
// the cores the process may use.
// GAME_FRAME_PNG=dir writes the frame each timing draws, once, as a PNG in dir:
// draw_present_<renderer>.png (the presented picture as read back),
// busiest_draw.png (draw only, in the playing process) and busiest_game.png
// (update + draw, as BM_BusiestGameFrame times it).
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

#include "child_process.h"
#include "core/system.h"
#include "e2e/autopilot.h"
#include "frame_draw.h"
#include "game_files.h"
#include "game_state.h"
#include "mainloop.h"
#include "objects.h"
#include "res_table_load.h"
#include "platform/gdi/capture.h"
#include "platform/gdi/present_hooks.h"
#include "platform/window/window.h"
#include "startup.h"
#include "zarvo.h"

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

// One core: the first the process may run on (taskset chooses it).
void PinToOneCore() {
  cpu_set_t allowed, one;
  CPU_ZERO(&one);
  int core = 0;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    while (core < CPU_SETSIZE - 1 && !CPU_ISSET(core, &allowed)) ++core;
  }
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);
}

// Headless engine start on a copy of the data.
bool StartGame() {
  setenv("ZARVO_AUDIO", "null", 0);
  setenv("ZARVO_D3D", "none", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SetClockMode(ClockMode::Virtual);
  SelectWindowBackend("headless");
  SetHeadlessDesktop(1920, 1080, 32);
  SelectInputBackend("scripted");
  char folder[] = "/tmp/zarvo-bench-XXXXXX";
  if (!mkdtemp(folder) || !CopyData(folder) || chdir(folder) != 0) return false;
  reset_game();
  return startup();
}

// Plays the run once per process and keeps the engine running for the timing.
bool Prepare() {
  Busiest& b = Best();
  if (b.ready) return true;
  PinToOneCore();
  for (int k = 0; k < 5; ++k) play.real[k] = BossIsReal(k);
  if (!StartGame()) return false;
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

// One update + draw from the copy (after the GAME_FRAME_SLEEP_MS pause); the
// copy back is not timed.
double GameFrameMs() {
  std::memcpy(static_cast<void*>(&G()), Best().world.get(), sizeof(GameState));
  static const char* pause = std::getenv("GAME_FRAME_SLEEP_MS");
  if (const int ms = pause ? std::atoi(pause) : 0; ms > 0) {
    const timespec ts{ms / 1000, ms % 1000 * 1000000L};
    nanosleep(&ts, nullptr);
  }
  const double t0 = NowMs();
  update_all();
  draw_frame();
  return NowMs() - t0;
}

// Writes the last presented picture as <name>.png when GAME_FRAME_PNG names a folder.
void WritePresented(const char* name) {
  const char* dir = std::getenv("GAME_FRAME_PNG");
  if (!dir || !*dir) return;
  const PresentedFrame& p = GetLastPresentedFrame();
  const std::string path = std::string(dir) + "/" + name + ".png";
  if (p.width <= 0 || WriteXrgbPng(path.c_str(), p.pixels.data(), p.width, p.height) != 0)
    std::fprintf(stderr, "game_frame: %s not written\n", path.c_str());
}

// The pictures BM_BusiestGameFrame draws, presented once: draw only, then update + draw.
void WriteBusiestPictures() {
  if (!std::getenv("GAME_FRAME_PNG")) return;
  std::memcpy(static_cast<void*>(&G()), Best().world.get(), sizeof(GameState));
  draw_frame();
  PresentFrame();
  WritePresented("busiest_draw");
  std::memcpy(static_cast<void*>(&G()), Best().world.get(), sizeof(GameState));
  update_all();
  draw_frame();
  PresentFrame();
  WritePresented("busiest_game");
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

// ---------------------------------------------------------------------------
// Draw + present on each renderer, one process each.

constexpr int kTimedFrames = 200, kWarmFrames = 20;
enum Renderer { kSoftware, kGLFixed, kGLShader, kRendererCount };
const char* const kRendererNames[kRendererCount] = {"software", "GL fixed-function", "GL shaders"};
const char* const kRendererFiles[kRendererCount] = {"draw_present_software", "draw_present_gl_fixed",
                                                    "draw_present_gl_shaders"};

// The busiest world as the playing process left it: a forked child shares this
// program's addresses, so the copy is valid in its siblings.
struct World {
  std::vector<uint8_t> bytes;
  bool tried = false;
  double ms[kRendererCount] = {};
} world;

bool PlayWorld() {
  if (!world.tried) {
    world.tried = true;
    world.bytes = benchchild::InChild([] {
      std::vector<uint8_t> w;
      if (Prepare()) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(Best().world.get());
        w.assign(p, p + sizeof(GameState));
      }
      return w;
    });
  }
  return world.bytes.size() == sizeof(GameState);
}

// The busiest world with this process's own pictures and sounds: the handles in
// the copied bytes belong to the playing process's engine. The sheets are loaded
// in the run's order (boot, all, title, stage), as the played frame had them.
std::unique_ptr<GameState> WorldWithOwnPictures() {
  load_boot_res();
  load_all_res();
  load_title_res();
  load_stage_res();
  auto w = std::make_unique<GameState>();
  std::memcpy(static_cast<void*>(w.get()), world.bytes.data(), sizeof(GameState));
  int differ = 0;
  for (int i = 0; i < kSpriteCount; ++i) {
    const SpriteEntry &mine = G().sprites[i], &played = w->sprites[i];
    differ += mine.width != played.width || mine.height != played.height;
  }
  if (differ) std::fprintf(stderr, "game_frame: %d sprites differ in size from the played run's\n", differ);
  std::memcpy(static_cast<void*>(w->sprites), G().sprites, sizeof w->sprites);
  std::memcpy(static_cast<void*>(w->sounds), G().sounds, sizeof w->sounds);
  std::memcpy(static_cast<void*>(w->bgm), G().bgm, sizeof w->bgm);
  return w;
}

// The milliseconds of each timed frame on one renderer.
std::vector<double> TimeRenderer(Renderer r) {
  return benchchild::Doubles(benchchild::InChild([r] {
    if (r == kSoftware) {
      PinToOneCore();
      setenv("ZARVO_D3D", "none", 1);
    } else {
      setenv("GALLIUM_DRIVER", "llvmpipe", 0);
      setenv("ZARVO_D3D", "gl", 1);
      setenv("ZARVO_GL_SHADERS", r == kGLShader ? "2" : "0", 1);
    }
    std::vector<double> ms;
    if (!StartGame()) return benchchild::Bytes(ms);
    const std::unique_ptr<GameState> w = WorldWithOwnPictures();
    for (int i = 0; i < kWarmFrames + kTimedFrames; ++i) {
      std::memcpy(static_cast<void*>(&G()), w.get(), sizeof(GameState));
      const double t0 = NowMs();
      draw_frame();
      PresentFrame();  // headless: the presented picture is read back
      if (i >= kWarmFrames) ms.push_back(NowMs() - t0);
    }
    WritePresented(kRendererFiles[r]);
    return benchchild::Bytes(ms);
  }));
}

void BM_DrawAndPresent(benchmark::State& state) {
  const Renderer r = static_cast<Renderer>(state.range(0));
  if (!PlayWorld()) {
    state.SkipWithError("the endless run did not reach the stage");
    return;
  }
  const std::vector<double> ms = TimeRenderer(r);
  if (ms.size() != static_cast<size_t>(kTimedFrames)) {
    state.SkipWithError("the renderer's process failed (no GL context?)");
    return;
  }
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const double m = ms[i++ % ms.size()];
    state.SetIterationTime(m / 1e3);
    sum += m;
  }
  world.ms[r] = sum / static_cast<double>(state.iterations());
  const int cores = benchchild::AllowedCores();
  const char* lp = std::getenv("LP_NUM_THREADS");
  state.counters["frame_ms"] = world.ms[r];
  state.counters["cores"] = cores;
  state.SetLabel(kRendererNames[r]);
  std::fprintf(stderr, "draw+present: %s %.3f ms/frame", kRendererNames[r], world.ms[r]);
  for (int o = 0; o < r; ++o)
    if (world.ms[o] > 0) std::fprintf(stderr, ", %.2f x %s", world.ms[r] / world.ms[o], kRendererNames[o]);
  std::fprintf(stderr, " (LP_NUM_THREADS=%s, %d cores; software on one of them)\n", lp ? lp : "unset", cores);
}
// Registered first: the children are forked before this process starts an engine.
BENCHMARK(BM_DrawAndPresent)
    ->Arg(kSoftware)
    ->Arg(kGLFixed)
    ->Arg(kGLShader)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
  WriteBusiestPictures();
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
