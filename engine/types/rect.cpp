#include "types/rect.h"

namespace {

int ClampInto(int v, int lo, int hi) {
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

}  // namespace

int ClipRectToRect(int rect[4], const int clip[4]) {
  if (rect[2] < rect[0]) rect[2] = rect[0];
  if (rect[3] < rect[1]) rect[3] = rect[1];
  rect[3] = ClampInto(rect[3], clip[1], clip[3]);
  rect[1] = ClampInto(rect[1], clip[1], clip[3]);
  rect[2] = ClampInto(rect[2], clip[0], clip[2]);
  rect[0] = ClampInto(rect[0], clip[0], clip[2]);
  return 0;
}
