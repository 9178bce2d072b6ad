// GL suites: a context or a skip (a failure under ZARVO_REQUIRE_GL=1).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Sets GALLIUM_DRIVER=llvmpipe and LP_NATIVE_VECTOR_WIDTH=128 when unset, then
// tells whether a GL context can be made (the device's first context keeps
// Mesa's libraries loaded to the end of the program, so leak reports name them).
bool GLContextForTest();
bool GLRequiredForTest();
// Threads of process pid (0: this one) named as Mesa's llvmpipe rasteriser's; -1
// when the process cannot be read.
int RasteriserThreads(int pid = 0);

// LeakSanitizer lines for Mesa's own allocations, kept to the end of a
// program: its EGL and GL libraries, the dispatch layers and the drivers
// (mesa_leaks.supp, which the sanitizer build also gives the game program's
// runs). Programs that link this support answer them as their default
// suppressions.
#include "mesa_leaks.h"

#define ZARVO_NEED_GL()                                                 \
  do {                                                                  \
    if (!GLContextForTest()) {                                          \
      if (GLRequiredForTest()) FAIL() << "no GL context, and ZARVO_REQUIRE_GL=1"; \
      GTEST_SKIP() << "no GL context";                                  \
    }                                                                   \
  } while (0)

namespace gltest {

struct TexVertex {  // FVF 0x144
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
struct Tex2Vertex {  // FVF 0x2C4
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};

// A windowed GL device with one w x h back buffer and the copy swap; on window
// when given, else headless. The back buffer is lockable when asked.
struct DeviceParams {
  int w = 0, h = 0;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  HWND window = nullptr;
  UINT interval = 0;
  bool lockable = true;
};
void OpenDevice(const DeviceParams& p, IDirect3D9Ex** d3d, IDirect3DDevice9Ex** dev);

// A default-pool texture filled through a system-memory twin (rowBytes a row
// of blocks for the block formats); null on failure.
IDirect3DTexture9* UploadTexture(IDirect3DDevice9Ex* dev, UINT w, UINT h, D3DFORMAT f, const void* bytes,
                                 size_t rowBytes);

// A lockable surface's pixels as 32-bit words, rows tight; empty when it does not lock.
std::vector<uint32_t> LockedPixels(IDirect3DSurface9* s);

}  // namespace gltest
