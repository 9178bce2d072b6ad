// Graph draws on the device (plain, stretched, scaled and turned), and what
// the blend and shader code look up of the objects other modules own: graph
// textures, shader handles, the built-in pixel shaders and the white graph.
// Main thread only.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

// The texture of a graph handle's first piece; null for an invalid or loading
// handle or one without pieces.
IDirect3DTexture9* GraphFirstPieceTexture(int handle);
// 0 and the object of a valid, loaded shader handle of the kind (pixel 1 or
// vertex 0) whose object exists; else -1.
int ShaderHandleObject(int handle, int pixel, void** object);
// textured 0: the no-texture shader of the stage kind 0-3; else the blend
// shader [blendEntry 0-3][stageKind 0-3][ignoreColor 0-1][alphaIgnored 0-1].
// Null outside those ranges or when the shader is not made.
IDirect3DPixelShader9* BuiltinPixelShader(int textured, int blendEntry, int stageKind, int ignoreColor,
                                          int alphaIgnored);

// The 8 x 8 opaque white graph: loaded through the front-end's graph loader
// on first need (transparent colour 0xFF00FF), and again after its handle is
// deleted, which sets the variable back to -1.
extern int WhiteTextureGraph;
constexpr uint32_t kWhiteTextureTransColor = 0xFF00FF;
// Its texture, or null when it cannot be loaded.
IDirect3DTexture9* WhiteGraphTexture();

// The draw-kind states of a draw of the image: flags plus the image's alpha
// channel and transparent colour bits, keyed by its first piece's texture;
// applied only when stale.
void ApplyGraphDrawKindStates(const OriginalImageTextures& image, uint32_t flags);

// The three draws: 0 when handled (also when nothing was appended); -1 without
// a device, for a stretched rectangle without width or height (in integers)
// and for scale 0.
int DrawD3D9Graph(const GraphDrawArgs* args);
int DrawD3D9GraphStretched(const GraphStretchArgs* args);
int DrawD3D9GraphRotated(const GraphRotateArgs* args);
// Draws that gave -1 since program start (tests read it).
extern int GraphDrawRefusals;

// The rotated draw's snap windows: whether the angle (radians) is within four
// degrees of a right angle, or below -4 or above 364 degrees; bounds excluded.
bool RotationSnapAngle(double angle);

}  // namespace d3d9layer
