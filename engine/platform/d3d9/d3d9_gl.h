// The OpenGL 3.3 core device behind "d3d9.dll" when ZARVO_D3D=gl: the memory
// core's resources, each default-pool or managed surface with a GL texture (a
// renderbuffer for depth) that is the truth for its pixels; the memory is
// brought up to date before a lock and uploaded after the unlock. Pretransformed
// draws (DrawPrimitiveUP, DrawIndexedPrimitiveUP) through one streaming buffer
// and GLSL programs generated from the texture-stage states. Headless the
// context is EGL on Mesa's surfaceless platform and every picture lives in
// FBOs; a present reads the frame back and hands it to the GDI presentation
// stand-in, which keeps, numbers and captures it. On a desktop a device on the
// game's SDL window draws with its own context there and presents by a blit
// onto the window and a swap at the presentation interval, reading the frame
// back only when it is captured. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

// A Direct3D object on GL, or null when no GL 3.3 core context can be made.
IDirect3D9Ex* CreateGLDirect3D();
// Whether a context can be made (made once and kept in mind for the process).
bool GLContextAvailable();
// Whether the Direct3D objects made from now report vertex and pixel shader
// 2.0: on unless ZARVO_GL_SHADERS=0 (read at each CreateGLDirect3D), which
// reports 1.1 / 1.4 and keeps the layer on the fixed-function stages.
bool GLShaderModel2Reported();

// Test access: GL names (textures, renderbuffers, framebuffers, buffers,
// samplers, programs, vertex arrays) alive now, and whether the context is up.
size_t D3D9GLLiveNameCount();
bool D3D9GLContextLive();
// While out is set, each present on a window reads the window's back buffer
// before the swap into it (XRGB8888, rows top first) and its size into width
// and height.
void SetGLWindowReadBackForTest(std::vector<uint32_t>* out, int* width, int* height);
