// The service tables and, in one place, the answers of a machine without the
// subsystem behind each of them.
#include "core/services.h"

#include <type_traits>

namespace {

// ---- answers that fit any slot ----
template <typename R, typename... A>
R Zero(A...) {
  if constexpr (!std::is_void_v<R>) return R{};
}
template <typename... A>
int MinusOne(A...) {
  return -1;
}
template <typename... A>
int One(A...) {
  return 1;
}

// ---- graphics and screen: software mode, nothing drawn, a 640 x 480 16-bit screen ----
struct NullScreen {
  int width = 640, height = 480, colorDepth = 16;
  int emulate320x240 = 0;
  int drawTarget = -2;
  int vsyncWait = 0;
  int maskScreenUsed = 0;
};
NullScreen g_screen;

constexpr DisplayModeInfo kNullDisplayModes[] = {{640, 480, 16, 60}, {640, 480, 32, 60}};
constexpr int kNullDisplayModeCount = static_cast<int>(sizeof kNullDisplayModes / sizeof kNullDisplayModes[0]);

int NullCountDisplayModes() { return kNullDisplayModeCount; }
DisplayModeInfo NullGetDisplayModeEntry(int index) {
  if (index < 0 || index >= kNullDisplayModeCount) return DisplayModeInfo{-1, -1, -1, -1};
  return kNullDisplayModes[index];
}
void NullSetScreenSizeVars(int w, int h) {
  g_screen.width = w;
  g_screen.height = h;
}
void NullGetScreenSizeVars(int* w, int* h) {
  if (w) *w = g_screen.width;
  if (h) *h = g_screen.height;
}
int NullQueryColorDepth() { return g_screen.colorDepth; }
int NullIs320x240Emulation() { return g_screen.emulate320x240; }
void NullSet320x240Emulation(int flag) { g_screen.emulate320x240 = flag; }
int NullSetDrawingTarget(int target) {
  g_screen.drawTarget = target;
  return 0;
}
int NullGetDrawingTarget() { return g_screen.drawTarget; }
int NullSetVSyncWait(int flag) {
  g_screen.vsyncWait = flag;
  return 0;
}
int NullIsVSyncWait() { return g_screen.vsyncWait; }
int NullSetMaskScreenUsed(int on) {
  g_screen.maskScreenUsed = on;
  return 0;
}
int NullIsMaskScreenUsed() { return g_screen.maskScreenUsed; }

// ---- display device: none ----
int g_dialogMode = 0;

int NullSetD3D9DialogMode(int flag) {
  g_dialogMode = flag;
  return 0;
}
int NullGetD3D9DialogMode() { return g_dialogMode; }

// ---- movies: none ----
void NullCopyMovieLoadSettings(uint32_t* out) {
  if (out) *out = 0;
}

// The null table of each service: a slot's own null answer, else Zero.
#define NULL_ANSWER(answer, ...) answer
#define NULL_SLOT(ret, name, params, ...) .name = NULL_ANSWER(__VA_ARGS__ __VA_OPT__(, ) Zero),
#define NULL_TABLE(Table, member, SLOTS) constexpr Table kNull##Table = {SLOTS(NULL_SLOT)};
ZARVO_SERVICES(NULL_TABLE)
#undef NULL_TABLE
#undef NULL_SLOT
#undef NULL_ANSWER

#define NULL_MEMBER(Table, member, SLOTS) kNull##Table,
constinit EngineServices g_services = {ZARVO_SERVICES(NULL_MEMBER)};
#undef NULL_MEMBER

}  // namespace

const EngineServices& Services() { return g_services; }

// Each slot of the table given, else the null one.
#define TAKE_SLOT(ret, name, params, ...) s.name = t.name ? t.name : n.name;
#define REGISTER(Table, member, SLOTS)       \
  void Register##Table(const Table* table) { \
    const Table& n = kNull##Table;           \
    const Table& t = table ? *table : n;     \
    Table& s = g_services.member;            \
    SLOTS(TAKE_SLOT)                         \
  }
ZARVO_SERVICES(REGISTER)
#undef REGISTER
#undef TAKE_SLOT
