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
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// A Direct3D object on GL, or null when no GL 3.3 core context can be made.
IDirect3D9Ex* CreateGLDirect3D();
// Whether a context can be made (made once and kept in mind for the process).
bool GLContextAvailable();
// The renderer name of the last Direct3D object made; empty before the first.
const char* LastGLRendererName();

// The GL renderer that ZARVO_D3D unset rests on, probed once per process in a
// child process, the program started anew (EGL on the SDL window's display,
// else Mesa's surfaceless platform): Unknown when no GL 3.3 core context could
// be made there.
enum class GLProbeAnswer { Accelerated, Software, Unknown };
GLProbeAnswer ProbeGLRenderer();
// Where the probe could not answer, the renderer of a context the GL device
// would draw with (its own on the game's window made for OpenGL, else the
// surfaceless one), read once and let go, answers in its stead, for
// ProbeGLRenderer too from then on.
GLProbeAnswer ProbeGLRendererOnDeviceContext();
const char* ProbedGLRendererName();  // empty unless a context was made
// A software rasteriser: Mesa's llvmpipe, softpipe or swrast, or a renderer or
// EGL driver that names itself unaccelerated.
bool IsSoftwareGLRenderer(const char* renderer, const char* driver);
// The one line that says which device draws and why ("Display device: " line),
// written once per process to the log, and to standard error with
// ZARVO_DEBUG_OUTPUT=1 even while the log is off.
void NoteDisplayDevice(const std::string& line);
// Whether the Direct3D objects made from now report vertex and pixel shader
// 2.0: on unless ZARVO_GL_SHADERS=0 (read at each CreateGLDirect3D), which
// reports 1.1 / 1.4 and keeps the layer on the fixed-function stages.
bool GLShaderModel2Reported();

// Test switches: the probe's answer (renderer and EGL driver; an empty
// renderer: no context could be made; null: probe again), which also lets the
// display-device line be written again; and Mesa's surfaceless platform as if
// it were missing.
void SetGLProbeForTest(const char* renderer, const char* driver);
void SetGLSurfacelessDisabledForTest(bool disabled);

// Test access: GL names (textures, renderbuffers, framebuffers, buffers,
// samplers, programs, vertex arrays) alive now, and whether the context is up.
size_t D3D9GLLiveNameCount();
bool D3D9GLContextLive();
// While out is set, each present on a window reads the window's back buffer
// before the swap into it (XRGB8888, rows top first) and its size into width
// and height.
void SetGLWindowReadBackForTest(std::vector<uint32_t>* out, int* width, int* height);
