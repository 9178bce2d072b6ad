// RasterizeMemImgQuad: the whole source pinned to four corners and drawn as two
// triangles, after a rejection of figures whose box misses the clip rectangle.
#include <cstdint>

#include "softrender/softrender.h"

void RasterizeMemImgQuad(MEMIMG* dst, const MEMIMG* src, const int corners[8], int trans, const MEMIMG* blendImage) {
  if (!dst || !src || !corners) return;
  // The box with the rotated blit's margins: 2 left and top, 4 right and bottom.
  int64_t minX = corners[0], maxX = corners[0], minY = corners[1], maxY = corners[1];
  for (int i = 1; i < 4; ++i) {
    const int64_t x = corners[2 * i], y = corners[2 * i + 1];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  int box[4] = {ClampToInt(minX - 2), ClampToInt(minY - 2), ClampToInt(maxX + 4), ClampToInt(maxY + 4)};
  ClipRectToRect(box, MemImgDrawState.clipRect);
  if (box[2] <= box[0] || box[3] <= box[1]) return;

  // Corners 0..3 take the source's top-left, top-right, bottom-left, bottom-right.
  const int w = src->width, h = src->height;
  const MemImgVertex v[4] = {{corners[0], corners[1], 0, 0},
                             {corners[2], corners[3], w, 0},
                             {corners[4], corners[5], 0, h},
                             {corners[6], corners[7], w, h}};
  RasterizeMemImgTriangle(dst, src, &v[0], trans, blendImage, 0);
  RasterizeMemImgTriangle(dst, src, &v[1], trans, blendImage, 0);
}
