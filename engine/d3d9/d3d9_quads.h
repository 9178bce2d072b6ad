// Boxes, box outlines and caller vertex arrays on the device: the boxes append
// to the vertex batch, a vertex array is drawn at once. Main thread only.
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

}  // namespace d3d9layer
