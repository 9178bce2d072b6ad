// Screen modes and the present: the size is stored until the graphics
// lifecycle takes it over.
#include "d3d9/display.h"
#include "zarvo.h"

namespace {
int g_width = 640, g_height = 480, g_depth = 16, g_rate = 0;
}  // namespace

int SetScreenMode(int w, int h, int bpp, int rate) {
  if (w <= 0 || h <= 0 || (bpp != 8 && bpp != 16 && bpp != 32)) return -1;
  g_width = w;
  g_height = h;
  g_depth = bpp;
  g_rate = rate;
  return 0;
}

int PresentFrame() { return PresentSoftwareScreen(); }
