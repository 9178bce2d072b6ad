// Masks: while a mask screen is active every draw goes into it, and the hooks
// around each draw copy the target's rectangle in first and put back only the
// pixels the mask plane allows. Nothing in this system creates a mask screen, so
// the hooks normally return at once. Also the mask handle kind (7). Main thread
// only.
#pragma once
#include <cstdint>

#include "softrender/softrender.h"

struct MaskStateRec {
  int setUp;
  int created;   // a mask screen is wanted
  int used;      // drawing should go through the mask
  int active;    // used and created
  int reverse;   // draw where the plane byte is not 0
  int nesting;   // before/after pairs in progress
  uint8_t* plane;  // one byte per screen pixel, rows padded to 4 bytes
  int planeW, planeH, planePitch;
  MEMIMG image;    // software: the mask screen
  int imageMade;
  void* imageTexture;   // hardware: the plane as an alpha texture
  void* screenTexture;  // hardware: the mask screen
  void* screenSurface;
  int texW, texH;
  void* savedTarget;  // the real target's surface saved by the before-hook
};
extern MaskStateRec MaskState;

int InitMaskKind();
int EndMaskKind();
int CreateMaskScreen(int create);
int ReleaseMaskScreen();
int RestoreMaskScreen();
int SetMaskScreenUsed(int on);
int IsMaskScreenUsed();
int PrepareMaskBeforeDraw(const int rect[4]);
int ApplyMaskAfterDraw(int x1, int y1, int x2, int y2);

// The real target's image in software mode: the draw-target graph's view, or the
// screen image.
MEMIMG* GetRealSoftTarget();
// The real target's surface in hardware mode: the draw-target graph's
// multisample or texture surface, else the sub back buffer or the back buffer.
void* GetRealTargetSurface();
