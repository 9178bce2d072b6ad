// One graph draw as the draw calls carry it from the call to its path, and the
// software path: the draw handed to its kernel with the target and blend image
// it goes to. The kernels refuse an empty target or source. Main thread only.
#pragma once
#include <cstdint>

#include "graphics/draw/drawsettings.h"  // SoftDrawTarget

struct GraphRecord;

enum class DrawKind { Blit, Stretch, Rotate, Quad };

// Integers for the software path and the rectangle, floats for the device.
struct GraphDraw {
  DrawKind kind;
  int x1, y1, x2, y2;      // blit and rotate: x1, y1; stretch: the corners
  float fx1, fy1, fx2, fy2;
  int intCorners;          // stretch: 1 integer corners, 0 float corners
  double scale, angle;
  int turn;
  float quad[8];           // top-left, top-right, bottom-right, bottom-left
  int trans;
};

// Draws g's view by d. A rotated draw's centre stays whole and its angle and
// scale go to the kernel as floats; a quad's float corners are truncated and
// take the texels (0, 0), (w, 0), (w, h), (0, h) as two triangles. Returns 0.
int DrawGraphInSoftware(const SoftDrawTarget& to, const GraphDraw& d, const GraphRecord* g);
// The filled box, and its outline as four lines; right and bottom exclusive.
// Return 0.
int PaintBoxInSoftware(const SoftDrawTarget& to, int x1, int y1, int x2, int y2, uint32_t colour);
int FrameBoxInSoftware(const SoftDrawTarget& to, int x1, int y1, int x2, int y2, uint32_t colour);
