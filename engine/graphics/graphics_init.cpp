// INTERIM stand-ins for graphics start-up and end; see graphics_init.h.
#include "graphics/graphics_init.h"

#include "core/system.h"
#include "core/winhooks.h"

InterimGraphicsState& InterimGraphics() {
  static InterimGraphicsState s;
  return s;
}

int InitGraphics() {
  InterimGraphicsState& g = InterimGraphics();
  ++g.initCount;
  if (g.initResult < 0) return g.initResult;
  InterimState().hardwareMode = 0;  // software mode: no device
  g.started = 1;
  return 0;
}

int EndGraphics() {
  InterimGraphicsState& g = InterimGraphics();
  ++g.endCount;
  if (g.fatalInEnd) ExitOnFatalError("グラフィックスの終了処理で回復できないエラーが起きました");
  g.started = 0;
  return 0;
}

int SetRestoreCallback(void (*)()) {
  InterimState().hasRestoreCallback = 1;
  return 0;
}

int SetDrawingTarget(int target) {
  InterimState().drawTarget = target;
  return 0;
}

int InitSoftImageKind() {
  InterimGraphicsState& g = InterimGraphics();
  if (g.softImageKind) return -1;
  g.softImageKind = 1;
  return 0;
}

int EndSoftImageKind() {
  InterimGraphicsState& g = InterimGraphics();
  if (!g.softImageKind) return -1;
  g.softImageKind = 0;
  return 0;
}

int DeleteAllSoftImages() { return 0; }
