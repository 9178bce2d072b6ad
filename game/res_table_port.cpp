#include "res_table_port.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw_port.h"
#include "game_trace.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "zarvo.h"

namespace {

// Stand-in handles carry the kind as the engine's do: bits 26 to 30.
constexpr int kGraphKind = 1;
constexpr int kSoundKind = 3;
constexpr int kKindShift = 26;
constexpr int kSlotMask = 0xFFFF;

struct StandIn {
  bool live;
  int kind;
  int w, h;
};
std::vector<StandIn> stand_ins;
std::string fail_file;
bool fake_sounds = false;
bool fake_graphs = false;
void (*play_hook)(int, int) = nullptr;

// Graphs come from the engine once it runs, unless a test keeps stand-ins.
bool EngineGraphs() { return port_engine_attached() && !fake_graphs; }

// A free slot is used again, so the slot number stays within its 16 bits.
int NewHandle(int kind, int w, int h) {
  size_t slot = 0;
  while (slot < stand_ins.size() && stand_ins[slot].live) slot++;
  if (slot > static_cast<size_t>(kSlotMask)) return -1;
  if (slot == stand_ins.size()) stand_ins.push_back({});
  stand_ins[slot] = {true, kind, w, h};
  return (kind << kKindShift) | static_cast<int>(slot);
}

StandIn* Find(int handle) {
  if (handle <= 0) return nullptr;
  const size_t slot = static_cast<size_t>(handle & kSlotMask);
  if (slot >= stand_ins.size() || !stand_ins[slot].live) return nullptr;
  if (handle != (stand_ins[slot].kind << kKindShift | static_cast<int>(slot))) return nullptr;
  return &stand_ins[slot];
}

void Trace(const char* what, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Trace(const char* what, const char* fmt, ...) {
  if (!trace_enabled()) return;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  trace_event(what, buf);
}

}  // namespace

int port_load_graph(const char* file) {
  int handle = -1;
  if (fail_file != file) {
    if (EngineGraphs()) {
      handle = LoadGraphFromFile(file, 0);
    } else {
      for (const SheetFile& s : kSheets) {
        if (std::strcmp(s.file, file) == 0) handle = NewHandle(kGraphKind, s.width, s.height);
      }
    }
  }
  Trace("LoadGraph", "%s -> %d", file, handle);
  return handle;
}

int port_cut_graph(int x, int y, int w, int h, int src) {
  int handle;
  if (EngineGraphs()) {
    handle = CutGraph(x, y, w, h, src);
  } else {
    handle = Find(src) ? NewHandle(kGraphKind, w, h) : -1;
  }
  Trace("CutGraph", "%d %d %d %d from %d -> %d", x, y, w, h, src, handle);
  return handle;
}

int port_query_graph_size(int graph, int* w, int* h) {
  if (EngineGraphs()) return QueryGraphSize(graph, w, h);
  const StandIn* s = Find(graph);
  if (!s) return -1;
  if (w) *w = s->w;
  if (h) *h = s->h;
  return 0;
}

int port_destroy_graph(int handle) {
  Trace("DestroyGraph", "%d", handle);
  // Stand-in sounds live beside an attached engine's graphs.
  if (StandIn* s = Find(handle)) {
    s->live = false;
    return 0;
  }
  return port_engine_attached() ? DestroyGraph(handle, 0) : -1;
}

int port_load_sound(const char* file, int buffers, int share) {
  int handle;
  if (fail_file == file) {
    handle = -1;
  } else if (fake_sounds) {
    handle = NewHandle(kSoundKind, 0, 0);
  } else {
    handle = LoadSoundFile(file, buffers, share);
  }
  Trace("LoadSoundFile", "%s %d %d -> %d", file, buffers, share, handle);
  return handle;
}

int port_set_sound_volume(int volume, int handle) {
  Trace("SetSoundVolume255", "%d %d", volume, handle);
  return fake_sounds ? 0 : SetSoundVolume255(volume, handle);
}

int port_set_sound_loop_ms(int ms, int handle) {
  Trace("SetSoundLoopStartMs", "%d %d", ms, handle);
  return fake_sounds ? 0 : SetSoundLoopStartMs(ms, handle);
}

int port_play_sound(int handle, int mode, int from_start) {
  Trace("PlaySoundHandle", "%d %d %d", handle, mode, from_start);
  if (play_hook) play_hook(handle, mode);
  return fake_sounds ? 0 : PlaySoundHandle(handle, mode, from_start);
}

int port_stop_sound(int handle) {
  Trace("StopSoundHandle", "%d", handle);
  return fake_sounds ? 0 : StopSoundHandle(handle);
}

void res_port_fail_file(const char* file) { fail_file = file ? file : ""; }
void res_port_fake_sounds(bool on) { fake_sounds = on; }
void res_port_fake_graphs(bool on) { fake_graphs = on; }
void res_port_play_hook(void (*hook)(int, int)) { play_hook = hook; }

int res_port_live_handles() {
  int n = 0;
  for (const StandIn& s : stand_ins) n += s.live;
  return n;
}

void res_port_reset() {
  stand_ins.clear();
  fail_file.clear();
  fake_sounds = false;
  fake_graphs = false;
  play_hook = nullptr;
}
