// What the font code takes from the rest of the graphics front-end: the draw
// settings it reads, the screen depth, and the graph calls that make and fill the
// glyph-cache texture. The defaults answer from what the graph module has today
// (drawing on, the graph screen's depth, default creation words, a blank graph
// made by SetUpGraph, a rectangle written piece by piece through the display
// device); graphics start-up may point them at the full calls.
#pragma once

#include "graphics/baseimage.h"
#include "graphics/graphcreate.h"

struct FontFrontEnd {
  int (*drawingOff)();
  int (*screenColorDepth)();  // 8, 16 or 32
  void (*graphCreateSettings)(GraphCreateSettings* out);
  // A graph without pixels of w x h, or -1.
  int (*createBlankGraph)(const GraphCreateSettings* settings, int w, int h, int allowLoading);
  int (*fillGraph)(int handle, int r, int g, int b, int a, int allowLoading);
  // Writes rect (x1, y1, x2, y2 of the image) at (dstX, dstY) of the graph, no
  // transparent colour.
  int (*transferImageRect)(const BaseImage* image, const int rect[4], int dstX, int dstY, int handle);
};

extern FontFrontEnd FontFrontEndCalls;
// Puts back the defaults above.
void ResetFontFrontEnd();
