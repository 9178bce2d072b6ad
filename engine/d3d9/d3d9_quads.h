// Boxes, box outlines and caller vertex arrays on the device (the boxes append
// to the vertex batch, a vertex array is drawn at once), graphs on free quads,
// the user-shader draw preparation and the sub back buffer. Main thread only.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"

struct GraphDrawView;

namespace d3d9layer {

// The right and bottom edges are exclusive. colour is a packed screen colour,
// scaled by DrawDiffuseColor. -1 without a device.
int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour);
int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour);
// Box draws that gave -1 since program start (tests read it).
extern int BoxDrawRefusals;

// A graph on the quadrilateral of corners top-left, top-right, bottom-left,
// bottom-right (x, y each). While a blend texture is set the corners are
// truncated toward zero and drawn by DrawD3D9BlendGraphQuad. Parallelograms
// (opposite edges within a pixel) go into the batch; other quads are drawn at
// once as an 8 x 8 vertex grid. -1 without a device; refusals count in
// GraphDrawRefusals.
int DrawD3D9GraphQuad(const GraphQuadArgs* args);
// Integer corners, the graph bent along its diagonal from corner 2 to corner 3;
// each piece is drawn at once. An axis-aligned quad is the stretched draw
// (extra: its integer-corner argument); without a blend texture set, the
// float quad. -1 without a device, and with two textures bound but no blend
// graph record (nothing drawn).
int DrawD3D9BlendGraphQuad(const int corners[8], const GraphRecord* graph, const GraphRecord* blendGraph,
                           uint32_t flags, int extra);
// One texture piece on a quad: six batched vertices for a parallelogram (or
// when twoTriangles is set), else the vertex grid. Draws nothing unless the
// batch takes one-texture vertices. Not reentrant (one static grid).
void DrawD3D9GraphPieceQuad(const float corners[8], const GraphDrawView& piece, int twoTriangles);
// -1 without a device, and for an image piece outside [0, piece count).
int DrawD3D9VertexArray(const VertexArrayArgs* args);

// The device states for one primitive of the user's shaders; nothing drawn.
// declaration: a ShaderVertexDecl entry, or negative for a flexible vertex
// format. The user pixel shader's result; -1 without a device or for a
// declaration past the table.
int PrepareD3D9UserShaderDraw(uint32_t extraFlags, int declaration, int preTransformed, int filter);
// Draws into the sub back buffer from now on (a copy of the back buffer, made
// once): 0, or -1 when it cannot be made (the back buffer stays the target).
int UseD3D9SubBackBuffer();

}  // namespace d3d9layer
