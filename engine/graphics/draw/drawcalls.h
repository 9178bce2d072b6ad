// The drawing calls: graphs, boxes, vertex arrays, clearing and copying the
// target. Each follows one road: the settings gates, the handle, the blend
// graph's size, the wait while inactive, then the device (a graph in textures)
// or the software renderer (a graph in a memory image), with the mask hooks and
// the subtractive-blend emulation around the draw when they apply. Main thread
// only.
#pragma once
#include <cstdint>

#include "d3d9/display.h"  // Vertex2D

// Public.
int BlitGraph(int x, int y, int handle, int trans);
int BlitGraphStretched(int x1, int y1, int x2, int y2, int handle, int trans);
int BlitGraphStretchedF(float x1, float y1, float x2, float y2, int handle, int trans);
// Angle in radians; the graph's centre goes to (x, y).
int BlitGraphRotated(int x, int y, double scale, double angle, int handle, int trans, int turn);
int BlitGraphTurned(int x, int y, int handle, int trans);
int BlitGraphPart(int x, int y, int srcX, int srcY, int w, int h, int handle, int trans, int turn);
// Corners top-left, top-right, bottom-right, bottom-left.
int DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                   int trans);
int DrawGraphPartStretchedF(float x1, float y1, float x2, float y2, int srcX, int srcY, int w, int h, int handle,
                            int trans);
// colour: a packed screen colour (PackScreenColor).
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int fill);
// handle -5: no texture (device only).
int DrawVertexArray2D(const Vertex2D* vertices, int count, int primitive, int handle, int trans);
// rect {x1, y1, x2, y2} or null; a negative x1 or y1 counts as null.
int ClearDrawingTarget(const int* rect);
int CopyTargetToGraph(int x1, int y1, int x2, int y2, int handle, int ignored);
int FillGraph(int handle, int r, int g, int b, int a, int allowLoading);

// Internal.
int DrawBoxFilled(int x1, int y1, int x2, int y2, uint32_t colour);
int DrawBoxOutline(int x1, int y1, int x2, int y2, uint32_t colour);
int CopyTargetRectToGraph(int target, int x1, int y1, int x2, int y2, int dstX, int dstY, int handle);
// Around a hardware draw in blend mode 3 on a device without reverse subtract:
// the target rectangle is inverted, the draw is additive, then inverted back.
void BeginSubtractEmulation(const int rect[4]);
void EndSubtractEmulation(const int rect[4]);
bool SubtractEmulationNeeded();
// Points the font code's draw-settings and graph calls at these (graphics
// start-up).
void ConnectFontToDrawing();
// Frees the recoloured-vertex scratch array (graphics end).
void FreeDrawCallScratch();
