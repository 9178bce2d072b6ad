#include "platform/d3d9/gl_support.h"

#include <dirent.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/d3d9_gl_internal.h"

bool GLContextForTest() {
  const char* off = std::getenv("ZARVO_NO_GL");
  if (off && std::strcmp(off, "1") == 0) return false;
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
  return GLContextAvailable();
}

bool GLRequiredForTest() {
  const char* v = std::getenv("ZARVO_REQUIRE_GL");
  return v && std::strcmp(v, "1") == 0;
}

int RasteriserThreads(int pid) {
  const std::string tasks = pid ? "/proc/" + std::to_string(pid) + "/task" : "/proc/self/task";
  DIR* d = opendir(tasks.c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char comm[64] = {};
    if (std::FILE* f = std::fopen((tasks + "/" + e->d_name + "/comm").c_str(), "r")) {
      if (!std::fgets(comm, sizeof comm, f)) comm[0] = 0;
      std::fclose(f);
    }
    n += std::strncmp(comm, "llvmpipe", 8) == 0;
  }
  closedir(d);
  return n;
}

namespace gltest {

void OpenDevice(const DeviceParams& p, IDirect3D9Ex** d3d, IDirect3DDevice9Ex** dev) {
  *d3d = CreateGLDirect3D();
  ASSERT_NE(*d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(p.w);
  pp.BackBufferHeight = static_cast<UINT>(p.h);
  pp.BackBufferFormat = p.format;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.hDeviceWindow = p.window;
  pp.Windowed = 1;
  pp.PresentationInterval = p.interval;
  if (p.lockable) pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ((*d3d)->CreateDeviceEx(0, D3DDEVTYPE_HAL, p.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, nullptr, dev),
            D3D_OK);
}

IDirect3DTexture9* UploadTexture(IDirect3DDevice9Ex* dev, UINT w, UINT h, D3DFORMAT f, const void* bytes,
                                 size_t rowBytes) {
  IDirect3DTexture9 *sys = nullptr, *tex = nullptr;
  EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, f, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, f, D3DPOOL_DEFAULT, &tex, nullptr), D3D_OK);
  if (!sys || !tex) {
    if (sys) sys->Release();
    if (tex) tex->Release();
    return nullptr;
  }
  D3DLOCKED_RECT l{};
  sys->LockRect(0, &l, nullptr, 0);
  D3D9FormatLayout lay{};
  GetD3D9FormatLayout(f, &lay);
  const UINT rows = lay.blocks ? (h + 3) / 4 : h;
  for (UINT y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(l.pBits) + y * l.Pitch, static_cast<const uint8_t*>(bytes) + y * rowBytes,
                rowBytes);
  sys->UnlockRect(0);
  EXPECT_EQ(dev->UpdateTexture(sys, tex), D3D_OK);
  sys->Release();
  return tex;
}

std::vector<uint32_t> LockedPixels(IDirect3DSurface9* s) {
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  std::vector<uint32_t> out(static_cast<size_t>(d.Width) * d.Height);
  D3DLOCKED_RECT l{};
  if (s->LockRect(&l, nullptr, D3DLOCK_READONLY) != D3D_OK) return {};
  for (UINT y = 0; y < d.Height; ++y)
    std::memcpy(&out[y * d.Width], static_cast<uint8_t*>(l.pBits) + y * l.Pitch, d.Width * 4);
  s->UnlockRect();
  return out;
}

}  // namespace gltest

// Read by LeakSanitizer at start-up, where it runs. Besides Mesa's: the system's
// D-Bus library, which SDL's X11 video opens for the window suites, keeps a
// buffer to the end that only its own shutdown call frees, and SDL never makes it.
// The list is constant: it is read before the program's own start-up.
template <size_t A, size_t B>
constexpr std::array<char, A + B - 1> JoinLists(const char (&a)[A], const char (&b)[B]) {
  std::array<char, A + B - 1> out{};
  for (size_t i = 0; i + 1 < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A - 1 + i] = b[i];
  return out;
}
constexpr auto kLeakSuppressions = JoinLists(kMesaLeakSuppressions, "leak:libdbus-1.so\n");

extern "C" const char* __lsan_default_suppressions() { return kLeakSuppressions.data(); }
