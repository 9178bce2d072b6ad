// What the font code takes from the rest of the graphics front-end: the draw
// settings it reads, the screen depth, and the graph calls that make and fill the
// glyph-cache texture. The defaults answer from what the graph module has today
// (drawing on, the graph screen's depth, default creation words, a blank graph
// made by SetUpGraph, a rectangle written piece by piece through the display
// device); graphics start-up may point them at the full calls.
#pragma once
#include <cstdint>

#include "graphics/image/baseimage.h"
#include "graphics/draw/graphcreate.h"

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

// What string drawing reads of the draw settings.
struct FontDrawSettings {
  int drawingOff;
  int clipEmpty;
  int blendMode, blendParam;
  int bright[3];  // r, g, b 0..255
  int area[4];    // the draw area x1, y1, x2, y2 (x2, y2 exclusive)
};

// The draw-settings and graph-drawing calls of string drawing. The defaults keep
// FontFallbackDrawSettings (drawing on, the whole graph screen, no blending,
// white), pack colours in the screen's format, know no mask and no subtract
// emulation, and have no graph draws (-1): the device road draws nothing until
// the graph draws are plugged in.
struct FontDrawCalls {
  void (*getSettings)(FontDrawSettings* out);
  // The draw area and the renderer's clip.
  int (*setDrawArea)(const int rect[4]);
  int (*setDrawBright)(int r, int g, int b);
  void (*getBlendGraph)(int* graph, int* border, int* range);
  int (*setBlendGraph)(int graph, int border, int range);
  uint32_t (*packScreenColor)(int r, int g, int b);
  void (*unpackScreenColor)(uint32_t colour, int* r, int* g, int* b);
  int (*maskActive)();
  int (*prepareMask)(const int rect[4]);
  int (*applyMask)(const int rect[4]);
  int (*beginSubtract)(const int rect[4]);
  int (*endSubtract)(const int rect[4]);
  int (*blitGraphPart)(int x, int y, int srcX, int srcY, int w, int h, int graph, int trans, int turn);
  // Corners top-left, top-right, bottom-right, bottom-left (x, y).
  int (*drawGraphQuadF)(const float corners[8], int graph, int trans);
};

extern FontDrawCalls FontDrawCallsInUse;
extern FontDrawSettings FontFallbackDrawSettings;
// Puts back the defaults above (both tables and the fallback settings).
void ResetFontFrontEnd();
