#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/ddraw.h"
#include "platform/d3d9/gl_support.h"
#include "zvapack.h"

namespace {

// A device under the recording decorator with one resource of each kind: the
// memory core on the default profile, or the GL device on the same rules.
class CoreDevice : public ::testing::TestWithParam<D3D9Backend> {
 public:
  void SetUp() override {
    ResetD3D9Recorder();
    if (GetParam() == D3D9Backend::GL) {
      ZARVO_NEED_GL();
      d3d = WrapRecordingDirect3D(CreateGLDirect3D());
    } else {
      d3d = WrapRecordingDirect3D(CreateCoreDirect3D(GetD3D9Profile()));
    }
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = 1;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    IDirect3DDevice9Ex* dev = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, nullptr, &dev),
              D3D_OK);
    device = dev;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    Tex(&sysTex, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    Tex(&sysTex2, 16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    Tex(&sysTex565, 16, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM);
    Tex(&defTex, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    Tex(&dynTex, 16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    Tex(&managedTex, 16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    Tex(&rtTex, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
    Tex(&dxtSys, 16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sysSurf, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &defSurf, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &rt, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &lockableRt, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr),
              D3D_OK);
  }
  void TearDown() override {
    for (IUnknown* o : std::initializer_list<IUnknown*>{sysTex, sysTex2, sysTex565, defTex, dynTex, managedTex, rtTex,
                                                      dxtSys, sysSurf, defSurf, rt, lockableRt, depth, back, device,
                                                      d3d})
      if (o) o->Release();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
    EXPECT_FALSE(D3D9GLContextLive());
  }
  void Tex(IDirect3DTexture9** out, UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT f, D3DPOOL pool) {
    ASSERT_EQ(device->CreateTexture(w, h, levels, usage, f, pool, out, nullptr), D3D_OK) << D3DFormatName(f);
  }
  HRESULT LockUnlock(IDirect3DSurface9* s, const RECT* r) {
    D3DLOCKED_RECT l{};
    const HRESULT hr = s->LockRect(&l, r, 0);
    if (hr == D3D_OK) s->UnlockRect();
    return hr;
  }
  IDirect3DSurface9* Level(IDirect3DTexture9* t, UINT i = 0) {
    IDirect3DSurface9* s = nullptr;
    t->GetSurfaceLevel(i, &s);
    s->Release();  // the texture keeps it
    return s;
  }

  // A 4 x 4 x 4 volume call: with how 0 a LockBox of the box on a system-memory
  // volume; else an UpdateTexture of a system-memory volume into a default one
  // (1), from a default one (2), into one 4 x 4 x 2 (3), or into a texture (4).
  HRESULT VolumeCall(const D3DBOX& box, int how) {
    IDirect3DVolumeTexture9 *sys = nullptr, *def = nullptr, *other = nullptr;
    device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
    device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &def, nullptr);
    device->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &other, nullptr);
    HRESULT hr = D3DERR_INVALIDCALL;
    if (how == 0) {
      D3DLOCKED_BOX l{};
      hr = sys->LockBox(0, &l, &box, 0);
      if (hr == D3D_OK) sys->UnlockBox(0);
    } else if (how == 1) {
      hr = device->UpdateTexture(sys, def);
    } else if (how == 2) {
      hr = device->UpdateTexture(def, sys);
    } else if (how == 3) {
      hr = device->UpdateTexture(sys, other);
    } else {
      hr = device->UpdateTexture(sys, defTex);
    }
    sys->Release();
    def->Release();
    other->Release();
    return hr;
  }

  IDirect3D9Ex* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9 *back = nullptr, *sysSurf = nullptr, *defSurf = nullptr, *rt = nullptr, *lockableRt = nullptr,
                    *depth = nullptr;
  IDirect3DTexture9 *sysTex = nullptr, *sysTex2 = nullptr, *sysTex565 = nullptr, *defTex = nullptr,
                    *dynTex = nullptr, *managedTex = nullptr, *rtTex = nullptr, *dxtSys = nullptr;
};

struct RuleCase {
  const char* what;
  std::function<HRESULT(CoreDevice&)> call;
  HRESULT expected;
};

TEST_P(CoreDevice, AllowsAndRefusesCallsByTheRules) {
  const RECT inside{2, 2, 10, 10}, outside{8, 8, 17, 12}, empty{4, 4, 4, 8}, negative{-1, 0, 4, 4};
  const RECT dxtAligned{4, 4, 12, 8}, dxtOdd{2, 4, 12, 8};
  const POINT origin{0, 0}, tooFar{10, 10};
  const std::vector<RuleCase> cases = {
      // Locks: only lockable resources, rectangles inside, one lock at a time.
      {"lock system-memory texture", [](CoreDevice& f) { return f.LockUnlock(f.Level(f.sysTex), nullptr); }, D3D_OK},
      {"lock managed texture level 2", [](CoreDevice& f) { return f.LockUnlock(f.Level(f.managedTex, 2), nullptr); },
       D3D_OK},
      {"lock dynamic default texture", [](CoreDevice& f) { return f.LockUnlock(f.Level(f.dynTex), nullptr); }, D3D_OK},
      {"lock default texture", [](CoreDevice& f) { return f.LockUnlock(f.Level(f.defTex), nullptr); },
       D3DERR_INVALIDCALL},
      {"lock render-target texture", [](CoreDevice& f) { return f.LockUnlock(f.Level(f.rtTex), nullptr); },
       D3DERR_INVALIDCALL},
      {"lock plain default surface", [](CoreDevice& f) { return f.LockUnlock(f.defSurf, nullptr); }, D3D_OK},
      {"lock render target", [](CoreDevice& f) { return f.LockUnlock(f.rt, nullptr); }, D3DERR_INVALIDCALL},
      {"lock lockable render target", [](CoreDevice& f) { return f.LockUnlock(f.lockableRt, nullptr); }, D3D_OK},
      {"lock depth surface", [](CoreDevice& f) { return f.LockUnlock(f.depth, nullptr); }, D3DERR_INVALIDCALL},
      {"lock lockable back buffer", [](CoreDevice& f) { return f.LockUnlock(f.back, nullptr); }, D3D_OK},
      {"lock rectangle inside", [&](CoreDevice& f) { return f.LockUnlock(f.sysSurf, &inside); }, D3D_OK},
      {"lock rectangle past the edge", [&](CoreDevice& f) { return f.LockUnlock(f.sysSurf, &outside); },
       D3DERR_INVALIDCALL},
      {"lock empty rectangle", [&](CoreDevice& f) { return f.LockUnlock(f.sysSurf, &empty); }, D3DERR_INVALIDCALL},
      {"lock negative rectangle", [&](CoreDevice& f) { return f.LockUnlock(f.sysSurf, &negative); },
       D3DERR_INVALIDCALL},
      {"lock DXT on blocks", [&](CoreDevice& f) { return f.LockUnlock(f.Level(f.dxtSys), &dxtAligned); }, D3D_OK},
      {"lock DXT off blocks", [&](CoreDevice& f) { return f.LockUnlock(f.Level(f.dxtSys), &dxtOdd); },
       D3DERR_INVALIDCALL},
      {"lock twice",
       [](CoreDevice& f) {
         D3DLOCKED_RECT a{}, b{};
         f.sysSurf->LockRect(&a, nullptr, 0);
         const HRESULT hr = f.sysSurf->LockRect(&b, nullptr, 0);
         f.sysSurf->UnlockRect();
         return hr;
       },
       D3DERR_INVALIDCALL},
      {"unlock unlocked", [](CoreDevice& f) { return f.sysSurf->UnlockRect(); }, D3DERR_INVALIDCALL},
      // Updates: from system memory into the default pool, same format and levels.
      {"update texture", [](CoreDevice& f) { return f.device->UpdateTexture(f.sysTex, f.defTex); }, D3D_OK},
      {"update texture from default pool", [](CoreDevice& f) { return f.device->UpdateTexture(f.dynTex, f.defTex); },
       D3DERR_INVALIDCALL},
      {"update texture into system memory",
       [](CoreDevice& f) { return f.device->UpdateTexture(f.sysTex, f.sysTex2); }, D3DERR_INVALIDCALL},
      {"update texture other levels", [](CoreDevice& f) { return f.device->UpdateTexture(f.sysTex2, f.defTex); },
       D3DERR_INVALIDCALL},
      {"update texture other format", [](CoreDevice& f) { return f.device->UpdateTexture(f.sysTex565, f.defTex); },
       D3DERR_INVALIDCALL},
      {"update surface", [&](CoreDevice& f) { return f.device->UpdateSurface(f.sysSurf, &inside, f.defSurf, &origin); },
       D3D_OK},
      {"update surface past the edge",
       [&](CoreDevice& f) { return f.device->UpdateSurface(f.sysSurf, &inside, f.defSurf, &tooFar); },
       D3DERR_INVALIDCALL},
      {"update surface from default pool",
       [](CoreDevice& f) { return f.device->UpdateSurface(f.defSurf, nullptr, f.rt, nullptr); }, D3DERR_INVALIDCALL},
      {"update surface into depth",
       [](CoreDevice& f) { return f.device->UpdateSurface(f.sysSurf, nullptr, f.depth, nullptr); },
       D3DERR_INVALIDCALL},
      // Fills, copies and reads.
      {"fill render target", [&](CoreDevice& f) { return f.device->ColorFill(f.rt, &inside, 0xFF102030u); }, D3D_OK},
      {"fill plain default surface", [](CoreDevice& f) { return f.device->ColorFill(f.defSurf, nullptr, 0); }, D3D_OK},
      {"fill system-memory surface", [](CoreDevice& f) { return f.device->ColorFill(f.sysSurf, nullptr, 0); },
       D3DERR_INVALIDCALL},
      {"fill plain texture level", [](CoreDevice& f) { return f.device->ColorFill(f.Level(f.defTex), nullptr, 0); },
       D3DERR_INVALIDCALL},
      {"fill past the edge", [&](CoreDevice& f) { return f.device->ColorFill(f.rt, &outside, 0); },
       D3DERR_INVALIDCALL},
      {"stretch back buffer to target",
       [](CoreDevice& f) { return f.device->StretchRect(f.back, nullptr, f.rt, nullptr, D3DTEXF_NONE); }, D3D_OK},
      {"stretch into plain texture level",
       [](CoreDevice& f) { return f.device->StretchRect(f.rt, nullptr, f.Level(f.defTex), nullptr, D3DTEXF_NONE); },
       D3DERR_INVALIDCALL},
      {"stretch from system memory",
       [](CoreDevice& f) { return f.device->StretchRect(f.sysSurf, nullptr, f.rt, nullptr, D3DTEXF_NONE); },
       D3DERR_INVALIDCALL},
      {"stretch overlapping itself",
       [&](CoreDevice& f) { return f.device->StretchRect(f.rt, &inside, f.rt, &inside, D3DTEXF_NONE); },
       D3DERR_INVALIDCALL},
      {"read render target", [](CoreDevice& f) { return f.device->GetRenderTargetData(f.rt, f.sysSurf); }, D3D_OK},
      {"read plain surface", [](CoreDevice& f) { return f.device->GetRenderTargetData(f.defSurf, f.sysSurf); },
       D3DERR_INVALIDCALL},
      {"read into default pool", [](CoreDevice& f) { return f.device->GetRenderTargetData(f.rt, f.defSurf); },
       D3DERR_INVALIDCALL},
      {"read other size", [](CoreDevice& f) { return f.device->GetRenderTargetData(f.back, f.sysSurf); },
       D3DERR_INVALIDCALL},
      {"clear target", [](CoreDevice& f) { return f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }, D3D_OK},
      {"clear depth without a depth surface",
       [](CoreDevice& f) { return f.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }, D3DERR_INVALIDCALL},
      // Creation.
      {"managed render-target texture",
       [](CoreDevice& f) {
         IDirect3DTexture9* t = nullptr;
         return f.device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
       },
       D3DERR_INVALIDCALL},
      {"managed dynamic texture",
       [](CoreDevice& f) {
         IDirect3DTexture9* t = nullptr;
         return f.device->CreateTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
       },
       D3DERR_INVALIDCALL},
      {"more levels than the size has",
       [](CoreDevice& f) {
         IDirect3DTexture9* t = nullptr;
         return f.device->CreateTexture(4, 4, 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
       },
       D3DERR_INVALIDCALL},
      {"render target in a texture-only format",
       [](CoreDevice& f) {
         IDirect3DSurface9* s = nullptr;
         return f.device->CreateRenderTarget(16, 16, D3DFMT_A4R4G4B4, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr);
       },
       D3DERR_INVALIDCALL},
      {"managed plain surface",
       [](CoreDevice& f) {
         IDirect3DSurface9* s = nullptr;
         return f.device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &s, nullptr);
       },
       D3DERR_INVALIDCALL},
      // Volume textures: boxes inside, updates from system memory of the same shape.
      {"lock box inside", [](CoreDevice& f) { return f.VolumeCall(D3DBOX{1, 2, 4, 4, 0, 4}, 0); }, D3D_OK},
      {"lock box past the back", [](CoreDevice& f) { return f.VolumeCall(D3DBOX{0, 0, 4, 4, 2, 5}, 0); },
       D3DERR_INVALIDCALL},
      {"lock empty box", [](CoreDevice& f) { return f.VolumeCall(D3DBOX{2, 0, 2, 4, 0, 4}, 0); }, D3DERR_INVALIDCALL},
      {"update volume", [](CoreDevice& f) { return f.VolumeCall({}, 1); }, D3D_OK},
      {"update volume from default pool", [](CoreDevice& f) { return f.VolumeCall({}, 2); }, D3DERR_INVALIDCALL},
      {"update volume of another size", [](CoreDevice& f) { return f.VolumeCall({}, 3); }, D3DERR_INVALIDCALL},
      {"update volume into a texture", [](CoreDevice& f) { return f.VolumeCall({}, 4); }, D3DERR_INVALIDCALL},
      // Shaders: code of the right kind, at any byte address.
      {"pixel code as vertex shader",
       [](CoreDevice& f) {
         IDirect3DVertexShader9* s = nullptr;
         const uint32_t code[] = {0xFFFF0101u, 0x0000FFFFu};
         return f.device->CreateVertexShader(code, &s);
       },
       D3DERR_INVALIDCALL},
      {"vertex shader at an odd address",
       [](CoreDevice& f) {
         IDirect3DVertexShader9* s = nullptr;
         // A 1.1 container whose GLSL the GL device compiles.
         std::vector<uint8_t> code =
             zvapack::WrapShaderSource("#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n", true);
         code[0] = 0x01, code[1] = 0x01;
         std::vector<uint8_t> bytes(code.size() + 4);
         std::memcpy(bytes.data() + 1, code.data(), code.size());
         const HRESULT hr = f.device->CreateVertexShader(reinterpret_cast<const uint32_t*>(bytes.data() + 1), &s);
         if (s) s->Release();
         return hr;
       },
       D3D_OK},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(c.call(*this), c.expected) << c.what;
}

TEST_P(CoreDevice, PitchesAreRealAndCompressedRowsCountBlocks) {
  struct Case {
    D3DFORMAT format;
    UINT width;
    int pitch;
  };
  for (const Case& c : {Case{D3DFMT_R5G6B5, 17, 48}, Case{D3DFMT_X8R8G8B8, 3, 16}, Case{D3DFMT_A8R8G8B8, 16, 64},
                        Case{D3DFMT_DXT1, 18, 40}, Case{D3DFMT_DXT5, 16, 64}, Case{D3DFMT_L8, 1, 16}}) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(c.width, 8, 1, 0, c.format, D3DPOOL_SYSTEMMEM, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT l{};
    ASSERT_EQ(t->LockRect(0, &l, nullptr, 0), D3D_OK);
    EXPECT_EQ(l.Pitch, c.pitch) << D3DFormatName(c.format);
    t->UnlockRect(0);
    t->Release();
  }
  // A locked rectangle starts at its own pixel (block for DXT).
  D3DLOCKED_RECT whole{}, part{};
  ASSERT_EQ(Level(dxtSys)->LockRect(&whole, nullptr, 0), D3D_OK);
  Level(dxtSys)->UnlockRect();
  const RECT r{4, 8, 16, 16};
  ASSERT_EQ(Level(dxtSys)->LockRect(&part, &r, 0), D3D_OK);
  Level(dxtSys)->UnlockRect();
  EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 2 * whole.Pitch + 8);
}

// A clear covers the viewport only, a rectangle only its part in the
// viewport; a new target resets the viewport to the whole of it.
TEST_P(CoreDevice, AClearStaysInTheViewport) {
  ASSERT_EQ(device->ColorFill(back, nullptr, 0x00112233u), D3D_OK);
  const D3DVIEWPORT9 vp{8, 4, 16, 12, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
  const D3DRECT across{20, 0, 40, 10};
  ASSERT_EQ(device->Clear(1, &across, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  auto read = [&](int x, int y) {
    D3DLOCKED_RECT l{};
    EXPECT_EQ(back->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    if (l.pBits) std::memcpy(&v, static_cast<uint8_t*>(l.pBits) + y * l.Pitch + x * 4, 4);
    back->UnlockRect();
    return v & 0xFFFFFFu;
  };
  const struct {
    int x, y;
    uint32_t want;
  } cases[] = {{8, 4, 0x808080}, {19, 15, 0x808080}, {7, 4, 0x112233},  {8, 3, 0x112233}, {24, 15, 0x112233},
               {8, 16, 0x112233}, {20, 4, 0x0000FF}, {23, 9, 0x0000FF}, {20, 3, 0x112233}, {24, 4, 0x112233},
               {20, 10, 0x808080}};
  for (const auto& c : cases) EXPECT_EQ(read(c.x, c.y), c.want) << c.x << "," << c.y;
  ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(read(0, 0), 0u);
  EXPECT_EQ(read(63, 47), 0u);
}

// A fill sets every pixel of its rectangle and no other, at any width.
TEST_P(CoreDevice, AFillSetsItsRectangleExactly) {
  const RECT rects[] = {{0, 0, 64, 48}, {5, 7, 6, 8}, {3, 1, 6, 40}, {50, 20, 63, 21}, {1, 2, 62, 47}, {9, 9, 26, 12}};
  std::vector<uint32_t> model(64 * 48);
  uint32_t colour = 0x00010203u;
  for (const RECT& r : rects) {
    colour += 0x00111111u;
    ASSERT_EQ(device->ColorFill(back, &r, colour), D3D_OK);
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) model[y * 64 + x] = colour;
  }
  D3DLOCKED_RECT l{};
  ASSERT_EQ(back->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint32_t v;
      std::memcpy(&v, static_cast<uint8_t*>(l.pBits) + y * l.Pitch + x * 4, 4);
      if ((v & 0xFFFFFFu) != model[y * 64 + x] && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  back->UnlockRect();
  EXPECT_EQ(wrong, 0);
}

TEST_P(CoreDevice, PixelsTravelThroughFillStretchReadAndUpdate) {
  // Fill two halves of the back buffer, stretch it down onto a target, read it back.
  const RECT left{0, 0, 32, 48}, right{32, 0, 64, 48};
  ASSERT_EQ(device->ColorFill(back, &left, 0x00112233u), D3D_OK);
  ASSERT_EQ(device->ColorFill(back, &right, 0x00445566u), D3D_OK);
  ASSERT_EQ(device->StretchRect(back, nullptr, rt, nullptr, D3DTEXF_NONE), D3D_OK);
  ASSERT_EQ(device->GetRenderTargetData(rt, sysSurf), D3D_OK);
  D3DLOCKED_RECT l{};
  ASSERT_EQ(sysSurf->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto px = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(l.pBits) + y * l.Pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(px(0, 0), 0x00112233u);
  EXPECT_EQ(px(7, 15), 0x00112233u);
  EXPECT_EQ(px(8, 0), 0x00445566u);
  EXPECT_EQ(px(15, 15), 0x00445566u);
  sysSurf->UnlockRect();

  // A 5:6:5 clear keeps the top bits of each channel.
  IDirect3DSurface9* t565 = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 1, &t565, nullptr), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, t565), D3D_OK);
  const D3DRECT one{1, 1, 2, 2};
  ASSERT_EQ(device->Clear(1, &one, D3DCLEAR_TARGET, 0xFFFF8040u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(t565->LockRect(&l, nullptr, 0), D3D_OK);
  uint16_t v[2];
  std::memcpy(v, static_cast<uint8_t*>(l.pBits) + l.Pitch, 4);
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(v[1], (0x1Fu << 11) | (0x20u << 5) | 0x08u);
  t565->UnlockRect();
  ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
  t565->Release();

  // An update copies every level.
  IDirect3DTexture9 *src = nullptr, *dst = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &src, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 0, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst, nullptr), D3D_OK);
  ASSERT_EQ(src->GetLevelCount(), 4u);
  ASSERT_EQ(src->LockRect(3, &l, nullptr, 0), D3D_OK);
  std::memset(l.pBits, 0x5A, 4);
  src->UnlockRect(3);
  ASSERT_EQ(device->UpdateTexture(src, dst), D3D_OK);
  ASSERT_EQ(dst->LockRect(3, &l, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(l.pBits)[3], 0x5A);
  dst->UnlockRect(3);
  src->Release();
  dst->Release();
}

// A staging texture shared by two destinations: an update carries only what
// was locked since the last one, never what the other destination was given.
TEST_P(CoreDevice, UpdateCarriesOnlyWhatWasLockedSince) {
  IDirect3DTexture9 *staging = nullptr, *first = nullptr, *second = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &first, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second, nullptr),
            D3D_OK);
  D3DLOCKED_RECT l{};
  ASSERT_EQ(staging->LockRect(0, &l, nullptr, 0), D3D_OK);
  for (int y = 0; y < 8; ++y) std::memset(static_cast<uint8_t*>(l.pBits) + y * l.Pitch, 0x11, 32);
  staging->UnlockRect(0);
  ASSERT_EQ(device->UpdateTexture(staging, first), D3D_OK);
  const RECT cell{2, 2, 4, 4};
  ASSERT_EQ(staging->LockRect(0, &l, &cell, 0), D3D_OK);
  for (int y = 0; y < 2; ++y) std::memset(static_cast<uint8_t*>(l.pBits) + y * l.Pitch, 0x22, 8);
  staging->UnlockRect(0);
  ASSERT_EQ(device->UpdateTexture(staging, second), D3D_OK);
  // Nothing locked since: the next update leaves the destination alone.
  ASSERT_EQ(device->UpdateTexture(staging, first), D3D_OK);
  auto at = [&](IDirect3DTexture9* t, int x, int y) {
    uint32_t v = 0;
    if (t->LockRect(0, &l, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xDEADu;
    std::memcpy(&v, static_cast<uint8_t*>(l.pBits) + y * l.Pitch + x * 4, 4);
    t->UnlockRect(0);
    return v;
  };
  EXPECT_EQ(at(second, 2, 2), 0x22222222u);
  EXPECT_EQ(at(second, 3, 3), 0x22222222u);
  EXPECT_EQ(at(second, 0, 0), 0u);
  EXPECT_EQ(at(second, 4, 4), 0u);
  EXPECT_EQ(at(first, 2, 2), 0x11111111u);
  EXPECT_EQ(at(first, 7, 7), 0x11111111u);
  staging->Release();
  first->Release();
  second->Release();
}

TEST_P(CoreDevice, RegistryFollowsReferencesAndBindings) {
  const size_t before = D3D9LiveObjectCount();
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  EXPECT_EQ(D3D9LiveObjectCount(), before + 1);  // its levels are part of it
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(1, &level), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
  EXPECT_EQ(t->Release(), 2u);  // the level and the binding keep it
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(D3D9LiveObjectCount(), before + 1);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(D3D9LiveObjectCount(), before);
  EXPECT_NE(D3D9LiveObjectList().find("BackBuffer#"), std::string::npos);
}

TEST_P(CoreDevice, FaultsCountCallsOfTheirMethodOrKind) {
  FailD3D9Call("LockRect@Surface", 2, E_OUTOFMEMORY);
  EXPECT_EQ(LockUnlock(back, nullptr), D3D_OK);  // another kind
  EXPECT_EQ(LockUnlock(sysSurf, nullptr), D3D_OK);
  EXPECT_EQ(LockUnlock(sysSurf, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(LockUnlock(sysSurf, nullptr), D3D_OK);  // once only

  FailD3D9Call("CreateTexture", 1);
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);

  // Rules on the same call count together: the first and the second fail.
  FailD3D9Call("EndScene", 1);
  FailD3D9Call("EndScene", 2, E_FAIL);
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), E_FAIL);

  FailEveryD3D9Call("BeginScene", D3DERR_DEVICELOST);
  EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
}

TEST_P(CoreDevice, LostDeviceFailsPresentAndTheTestUntilRestored) {
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
  SetD3D9DeviceLost(true);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_DEVICELOST);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  SetD3D9DeviceLost(false);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  chain->Release();
}

TEST_P(CoreDevice, CallLogNamesObjectsFormatsAndResults) {
  SetD3D9CallLogging(true);
  const RECT r{0, 0, 4, 4};
  device->ColorFill(rt, &r, 0xFF000000u);
  device->ColorFill(sysSurf, nullptr, 0);
  FailD3D9Call("CreateOffscreenPlainSurface", 1, E_OUTOFMEMORY);
  IDirect3DSurface9* s = nullptr;
  device->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &s, nullptr);
  const std::string rtId = "#" + std::to_string(D3D9ObjectId(rt));
  const std::string sysId = "#" + std::to_string(D3D9ObjectId(sysSurf));
  const std::vector<std::string> expected = {
      "ColorFill(" + rtId + ", (0,0,4,4), 0xFF000000) = S_OK",
      "ColorFill(" + sysId + ", null, 0x0) = D3DERR_INVALIDCALL",
      "CreateOffscreenPlainSurface(4, 4, R5G6B5, 2) = E_OUTOFMEMORY",
  };
  EXPECT_EQ(D3D9CallLog(), expected);
}

TEST_P(CoreDevice, ChargedCallsMoveTheVirtualClock) {
  ASSERT_EQ(GetClockMode(), ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  ChargeD3D9Call("LockRect@BackBuffer", 700);
  ChargeD3D9Call("GetRenderTargetData", 50);
  int64_t t0 = 0, t1 = 0, t2 = 0;
  QueryPerformanceCounter(&t0);
  LockUnlock(back, nullptr);
  QueryPerformanceCounter(&t1);
  device->GetRenderTargetData(rt, sysSurf);
  LockUnlock(sysSurf, nullptr);
  QueryPerformanceCounter(&t2);
  EXPECT_EQ(t1 - t0, 700000);
  EXPECT_EQ(t2 - t1, 50000);
}

INSTANTIATE_TEST_SUITE_P(Devices, CoreDevice, ::testing::Values(D3D9Backend::Recording, D3D9Backend::GL),
                         [](const ::testing::TestParamInfo<D3D9Backend>& p) {
                           return p.param == D3D9Backend::GL ? "GL" : "Recording";
                         });

TEST(D3D9Library, BackendAndRemovalDecideTheCreators) {
  struct Case {
    const char* env;  // null: unset
    const char* renderer;  // the probe's answer: "" none, null the accelerated one
    bool removed;
    bool loads;
    bool creates;
    bool gl = false;  // the GL device's row
  };
  const char* const kFast = "Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)";
  const char* const kSoft = "llvmpipe (LLVM 15.0.6, 128 bits)";
  const bool gl = GLContextForTest();
  // This machine's GL renderer is accelerated.
  bool fastGL = false;
  if (IDirect3D9Ex* d3d = gl ? CreateGLDirect3D() : nullptr) {
    fastGL = !IsSoftwareGLRenderer(LastGLRendererName(), nullptr);
    d3d->Release();
  }
  // "gl" gives the GL device on any renderer; unset and any other value give
  // it where the probe found an accelerated renderer, and no device where it
  // found a software rasteriser; where it found none, the renderer of the
  // device's context decides.
  for (const Case& c : {Case{"recording", kSoft, false, true, true}, Case{"none", kFast, false, true, false},
                        Case{"gl", kSoft, false, true, gl, true}, Case{nullptr, kFast, false, true, gl, true},
                        Case{nullptr, "", false, true, fastGL, true}, Case{nullptr, kSoft, false, true, false},
                        Case{"direct3d", kFast, false, true, gl, true}, Case{"direct3d", kSoft, false, true, false},
                        Case{"recording", kSoft, true, false, false}}) {
    // Without GL for the tests (the sanitizer stage) the GL rows are left out.
    if (c.gl && !gl) continue;
    ResetD3D9Recorder();
    SetGLProbeForTest(c.renderer, "");
    if (c.env)
      setenv("ZARVO_D3D", c.env, 1);
    else
      unsetenv("ZARVO_D3D");
    SetD3D9LibraryRemoved(c.removed);
    const std::string what =
        std::string(c.env ? c.env : "unset") + " on \"" + c.renderer + "\"" + (c.removed ? " removed" : "");
    EXPECT_EQ(D3D9SoftwareChosenByProbe(), !c.gl && c.renderer == kSoft && (!c.env || !std::strcmp(c.env, "direct3d")))
        << what;
    D3D9Library* lib = LoadD3D9Library("D3D9.DLL");
    ASSERT_EQ(lib != nullptr, c.loads) << what;
    if (!lib) continue;
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(GetD3D9LibraryProc(lib, "Direct3DCreate9"));
    auto createEx = reinterpret_cast<PFN_Direct3DCreate9Ex>(GetD3D9LibraryProc(lib, "Direct3DCreate9Ex"));
    ASSERT_NE(create, nullptr) << what;
    ASSERT_NE(createEx, nullptr) << what;
    IDirect3D9* plain = create(D3D_SDK_VERSION);
    IDirect3D9Ex* ex = nullptr;
    EXPECT_EQ(createEx(D3D_SDK_VERSION, &ex) == D3D_OK, c.creates) << what;
    EXPECT_EQ(plain != nullptr, c.creates) << what;
    if (plain) plain->Release();
    if (ex) ex->Release();
    FreeD3D9Library(lib);
  }
  SetGLProbeForTest(nullptr, nullptr);
  SetD3D9LibraryRemoved(false);
  EXPECT_EQ(LoadD3D9Library("d3d8.dll"), nullptr);
  // A profile without Ex has no Ex entry.
  setenv("ZARVO_D3D", "recording", 1);
  SetD3D9Profile(MakeD3D9Profile(kD3D9NoEx));
  D3D9Library* lib = LoadD3D9Library("d3d9.dll");
  EXPECT_EQ(GetD3D9LibraryProc(lib, "Direct3DCreate9Ex"), nullptr);
  EXPECT_NE(GetD3D9LibraryProc(lib, "Direct3DCreate9"), nullptr);
  FreeD3D9Library(lib);
  EXPECT_EQ(D3D9LiveObjectCount(), 0u);
}

TEST(DirectDraw, VerticalBlankIsTheNextSixtiethOfASecond) {
  ResetD3D9Recorder();
  ASSERT_EQ(GetClockMode(), ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(CreateDirectDraw7(&dd), S_OK);
  ASSERT_EQ(dd->Initialize(nullptr), S_OK);
  SetVirtualClockNs(1000000000ull + 5000000ull);  // 5 ms past a step
  int64_t now = 0;
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), S_OK);
  QueryPerformanceCounter(&now);
  EXPECT_EQ(now, 1016667000);  // 61 sixtieths, up to the microsecond
  // After a presentation that synced itself the wait does not move the clock.
  NoteSelfSyncedPresent();
  int64_t before = 0, after = 0;
  QueryPerformanceCounter(&before);
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), S_OK);
  QueryPerformanceCounter(&after);
  EXPECT_EQ(after, before);
  // ... once: the next wait goes to the next step.
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), S_OK);
  QueryPerformanceCounter(&after);
  EXPECT_GT(after, before);
  EXPECT_LE(after - before, 16667000);

  FailD3D9Call("Initialize@DirectDraw", 1, E_FAIL);
  EXPECT_EQ(dd->Initialize(nullptr), E_FAIL);
  dd->Release();
  FailD3D9Call("CreateDirectDraw7", 1, E_FAIL);
  EXPECT_EQ(CreateDirectDraw7(&dd), E_FAIL);
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(D3D9LiveObjectCount(), 0u);
}

TEST(DirectDraw, NextStepTable) {
  struct Case {
    uint64_t now, next;
  };
  for (const Case& c : {Case{0, 16666667}, Case{16666666, 16666667}, Case{16666667, 33333334},
                        Case{1000000000, 1016666667}, Case{999999999, 1000000000}})
    EXPECT_EQ(NextVerticalBlankNs(c.now), c.next) << c.now;
}

}  // namespace
