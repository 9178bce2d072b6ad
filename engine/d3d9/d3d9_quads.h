// Boxes, box outlines and caller vertex arrays on the device (the boxes append
// to the vertex batch, a vertex array is drawn at once), the user-shader draw
// preparation and the sub back buffer. Main thread only.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

// The right and bottom edges are exclusive. colour is a packed screen colour,
// scaled by DrawDiffuseColor. -1 without a device.
int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour);
int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour);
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
