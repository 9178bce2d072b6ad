// Integer rectangles {x1, y1, x2, y2}, right and bottom exclusive.
#pragma once

// Clamps rect into clip in place: first x2 and y2 are raised to x1 and y1 when
// smaller, then y2, y1, x2 and x1 are each clamped into the clip's range on their
// axis. Afterwards x1 <= x2 and y1 <= y2 (for an ordered clip); a result with
// x1 == x2 or y1 == y2 is empty. Always returns 0.
int ClipRectToRect(int rect[4], const int clip[4]);
