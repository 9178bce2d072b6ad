#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/d3d9/gl_support.h"
#include "platform/gdi/present_hooks.h"

namespace {

// Direct3D numbers the scenes set.
enum : int32_t {
  kZEnable = 7, kShadeMode = 9, kAlphaTestEnable = 15, kSrcBlend = 19, kDestBlend = 20, kCullMode = 22,
  kZFunc = 23, kAlphaRef = 24, kAlphaFunc = 25, kAlphaBlendEnable = 27, kTextureFactor = 60, kBlendOp = 171
};
enum : int32_t { kColorOp = 1, kColorArg1 = 2, kColorArg2 = 3, kAlphaOp = 4, kAlphaArg1 = 5, kAlphaArg2 = 6 };
enum : uint32_t { kDiffuse = 0, kCurrent = 1, kTexture = 2, kFactor = 3 };
enum : uint32_t { kDisable = 1, kSelect1 = 2, kSelect2 = 3, kModulate = 4, kAdd = 7, kSubtract = 10 };
constexpr int32_t kTriangleList = 4, kTriangleStrip = 5;

struct Vertex {  // FVF 0x44
  float x, y, z, rhw;
  uint32_t colour;
};
using gltest::Tex2Vertex;
using gltest::TexVertex;

// Six vertices covering pixels x0..x1-1, y0..y1-1 by Direct3D's rule; every
// vertex but the first of each triangle carries `other`.
std::vector<Vertex> Quad(int x0, int y0, int x1, int y1, uint32_t colour, float z = 0.0f, uint32_t other = 0) {
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  const uint32_t o = other ? other : colour;
  return {{l, t, z, 1, colour}, {r, t, z, 1, o}, {l, b, z, 1, o},
          {r, t, z, 1, colour}, {r, b, z, 1, o}, {l, b, z, 1, o}};
}

std::vector<TexVertex> TexQuad(float x0, float y0, float w, float h, uint32_t colour = 0xFFFFFFFFu) {
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = l + w, b = t + h;
  return {{l, t, 0, 1, colour, 0, 0}, {r, t, 0, 1, colour, 1, 0}, {l, b, 0, 1, colour, 0, 1},
          {r, t, 0, 1, colour, 1, 0}, {r, b, 0, 1, colour, 1, 1}, {l, b, 0, 1, colour, 0, 1}};
}

class GLScene : public ::testing::Test {
 public:
  static constexpr int kW = 32, kH = 24;

  void SetUp() override {
    ResetD3D9Recorder();
    ResetPresentationForTest();
    ZARVO_NEED_GL();
    Open();
  }
  void Open() {
    ASSERT_NO_FATAL_FAILURE(gltest::OpenDevice({kW, kH, backFormat}, &d3d, &dev));
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    dev->SetRenderState(kCullMode, 1);
  }
  void Close() {
    for (IUnknown* o : std::initializer_list<IUnknown*>{texture, depth, back, dev, d3d})
      if (o) o->Release();
    texture = nullptr, depth = nullptr, back = nullptr, dev = nullptr, d3d = nullptr;
  }
  void TearDown() override {
    Close();
    // Nothing is left: no Direct3D object, no GL name, no context.
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
    EXPECT_FALSE(D3D9GLContextLive());
  }

  template <class V>
  void Draw(const std::vector<V>& v, uint32_t fvf) {
    ASSERT_EQ(dev->SetFVF(fvf), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(kTriangleList, static_cast<UINT>(v.size() / 3), v.data(), sizeof(V)), D3D_OK);
  }
  void Untextured() {
    dev->SetTextureStageState(0, kColorOp, kSelect1);
    dev->SetTextureStageState(0, kColorArg1, kDiffuse);
    dev->SetTextureStageState(0, kAlphaOp, kSelect1);
    dev->SetTextureStageState(0, kAlphaArg1, kDiffuse);
  }
  // The back buffer as XRGB, read through a lock.
  std::vector<uint32_t> Pixels(IDirect3DSurface9* s = nullptr) { return gltest::LockedPixels(s ? s : back); }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y, int w = kW) { return px[y * w + x]; }
  // A texture in the default pool, filled through a system-memory twin.
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, D3DFORMAT f, const void* bytes, size_t rowBytes) {
    return gltest::UploadTexture(dev, w, h, f, bytes, rowBytes);
  }

  D3DFORMAT backFormat = D3DFMT_X8R8G8B8;
  IDirect3D9Ex* d3d = nullptr;
  IDirect3DDevice9Ex* dev = nullptr;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* depth = nullptr;
  IDirect3DTexture9* texture = nullptr;
};

// ---- the traps ----

TEST_F(GLScene, OnePixelBoxLandsOnItsPixel) {
  Untextured();
  Draw(Quad(10, 5, 11, 6, 0xFFFFFFFFu), 0x44);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      EXPECT_EQ(At(px, x, y), x == 10 && y == 5 ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST_F(GLScene, ViewportSmallerThanTargetClipsWithoutMoving) {
  Untextured();
  const D3DVIEWPORT9 vp{8, 4, 16, 12, 0.0f, 1.0f};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  Draw(Quad(0, 0, kW, kH, 0xFF0000FFu), 0x44);    // clipped to the viewport
  Draw(Quad(10, 6, 11, 7, 0xFFFFFFFFu), 0x44);    // stays where it is
  // A scissor rectangle is stored, never applied.
  const RECT scissor{0, 0, 1, 1};
  ASSERT_EQ(dev->SetScissorRect(&scissor), D3D_OK);
  dev->SetRenderState(174, 1);
  Draw(Quad(12, 8, 13, 9, 0xFF00FF00u), 0x44);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = x >= 8 && x < 24 && y >= 4 && y < 16 ? 0x0000FFu : 0u;
      if (x == 10 && y == 6) want = 0xFFFFFF;
      if (x == 12 && y == 8) want = 0x00FF00;
      EXPECT_EQ(At(px, x, y), want) << x << "," << y;
    }
  // A cleared target is limited to the viewport too.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
  const std::vector<uint32_t> cleared = Pixels();
  EXPECT_EQ(At(cleared, 8, 4), 0x808080u);
  EXPECT_EQ(At(cleared, 7, 4), 0u);
  EXPECT_EQ(At(cleared, 23, 15), 0x808080u);
  EXPECT_EQ(At(cleared, 24, 15), 0u);
}

TEST_F(GLScene, FlatShadingTakesTheFirstVertexAndABlendStaysFlat) {
  Untextured();
  dev->SetRenderState(kShadeMode, 1);
  // Stale colours in vertices 1, 2, 4 and 5.
  Draw(Quad(0, 0, 16, 12, 0xFFFF0000u, 0.0f, 0xFF00FF00u), 0x44);
  // A 50 % blend of white over black, its other vertices stale and opaque.
  dev->SetRenderState(kAlphaBlendEnable, 1);
  dev->SetRenderState(kSrcBlend, 5);   // source alpha
  dev->SetRenderState(kDestBlend, 6);  // inverse source alpha
  Draw(Quad(16, 0, 32, 12, 0x80FFFFFFu, 0.0f, 0xFF0000FFu), 0x44);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(At(px, x, y), 0xFF0000u) << x << "," << y;
  const uint32_t blended = At(px, 16, 0);
  const int v = static_cast<int>(blended & 0xFF);
  EXPECT_NEAR(v, 0x80, 1);
  EXPECT_EQ(blended, static_cast<uint32_t>(v * 0x010101));
  for (int y = 0; y < 12; ++y)
    for (int x = 16; x < 32; ++x) EXPECT_EQ(At(px, x, y), blended) << x << "," << y;
}

TEST_F(GLScene, RowZeroMarkerIsReadBackAndPresentedAtTheTop) {
  Untextured();
  Draw(Quad(0, 0, 1, 1, 0xFFFF0000u), 0x44);
  Draw(Quad(kW - 1, kH - 1, kW, kH, 0xFF0000FFu), 0x44);
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(At(px, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(px, kW - 1, kH - 1), 0x0000FFu);
  // Through a system-memory copy too.
  IDirect3DSurface9* sys = nullptr;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(kW, kH, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(back, sys), D3D_OK);
  EXPECT_EQ(Pixels(sys), px);
  sys->Release();
  // The present keeps the frame top row first, numbered like the software presents.
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(dev->GetSwapChain(0, &chain), D3D_OK);
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  chain->Release();
  const PresentedFrame& f = GetLastPresentedFrame();
  EXPECT_EQ(f.number, 2u);
  ASSERT_EQ(f.width, kW);
  ASSERT_EQ(f.height, kH);
  EXPECT_EQ(f.pixels, px);
}

TEST_F(GLScene, FiveSixFiveFramesArePresentedAsTheSoftwareWidensThem) {
  Close();
  backFormat = D3DFMT_R5G6B5;
  Open();
  // Red and blue 16 of 31 widen to 131 (truncated), not 132 (bits repeated or
  // rounded); green 32 of 63 to 129, not 130.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const PresentedFrame& f = GetLastPresentedFrame();
  ASSERT_EQ(f.pixels.size(), static_cast<size_t>(kW * kH));
  EXPECT_EQ(f.pixels[0], 0x838183u);
  EXPECT_EQ(f.pixels.back(), 0x838183u);
  // An odd width: rows of the 16-bit frame are padded to four bytes.
  const RECT odd{1, 1, 4, 3};
  ASSERT_EQ(dev->Present(&odd, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(f.width, 3);
  ASSERT_EQ(f.height, 2);
  EXPECT_EQ(f.pixels, std::vector<uint32_t>(6, 0x838183u));
}

TEST_F(GLScene, XByteOfATextureReadsAsOpaque) {
  // Junk in the X byte must not reach the alpha a blend reads.
  const uint32_t texels[4] = {0x37FF0000u, 0x00FF0000u, 0x0000FF00u, 0x80000080u};
  texture = MakeTexture(2, 2, D3DFMT_X8R8G8B8, texels, 8);
  ASSERT_NE(texture, nullptr);
  dev->SetTexture(0, texture);
  dev->SetTextureStageState(0, kColorOp, kSelect1);
  dev->SetTextureStageState(0, kColorArg1, kTexture);
  dev->SetTextureStageState(0, kAlphaOp, kSelect1);
  dev->SetTextureStageState(0, kAlphaArg1, kTexture);
  dev->SetRenderState(kAlphaBlendEnable, 1);
  dev->SetRenderState(kSrcBlend, 5);
  dev->SetRenderState(kDestBlend, 6);
  Draw(TexQuad(0, 0, 2, 2), 0x144);
  dev->SetTexture(0, nullptr);
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(At(px, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(px, 1, 0), 0xFF0000u);
  EXPECT_EQ(At(px, 0, 1), 0x00FF00u);
  EXPECT_EQ(At(px, 1, 1), 0x000080u);
  // An X target's alpha reads one in a blend, cleared or not.
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt, nullptr), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, rt), D3D_OK);
  Untextured();
  dev->SetRenderState(kSrcBlend, 7);   // destination alpha
  dev->SetRenderState(kDestBlend, 1);  // zero
  Draw(Quad(0, 0, 4, 4, 0x00FFFFFFu), 0x44);
  ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
  EXPECT_EQ(Pixels(rt)[5], 0xFFFFFFu);
  rt->Release();
}

TEST_F(GLScene, DepthTestsAgainstALargerDepthSurface) {
  ASSERT_EQ(dev->CreateDepthStencilSurface(2 * kW, 2 * kH, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr),
            D3D_OK);
  ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  Untextured();
  dev->SetRenderState(kZEnable, 1);
  dev->SetRenderState(kZFunc, 4);  // less or equal
  Draw(Quad(0, kH - 8, kW, kH, 0xFFFF0000u, 0.2f), 0x44);    // in front of the cleared 1.0
  Draw(Quad(0, kH - 8, kW, kH, 0xFF00FF00u, 0.5f), 0x44);    // behind the first
  Draw(Quad(0, kH - 8, 4, kH, 0xFF0000FFu, 0.1f), 0x44);     // in front again
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(At(px, 0, kH - 1), 0x0000FFu);
  EXPECT_EQ(At(px, 3, kH - 8), 0x0000FFu);
  EXPECT_EQ(At(px, 4, kH - 8), 0xFF0000u);
  EXPECT_EQ(At(px, kW - 1, kH - 1), 0xFF0000u);
  EXPECT_EQ(At(px, kW - 1, kH - 9), 0u);
}

// ---- textures, stages, blends, draws ----

TEST_F(GLScene, TexturesSampleAsTheirFormat) {
  struct Case {
    D3DFORMAT format;
    std::vector<uint8_t> texel;  // one pixel (a 4 x 4 block for DXT), repeated over the texture
    uint32_t argb;
  };
  const std::vector<Case> cases = {
      {D3DFMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x80}, 0x80102030u},
      {D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0xFF102030u},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000u},
      {D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x000000FFu},
      {D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0x88FF0000u},
      {D3DFMT_L8, {0x40}, 0xFF404040u},
      {D3DFMT_A8L8, {0x40, 0x80}, 0x80404040u},
      {D3DFMT_A8, {0x80}, 0x80000000u},
      {D3DFMT_DXT1, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}, 0xFFFF0000u},
  };
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &target, nullptr), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
  dev->SetTextureStageState(0, kColorOp, kSelect1);
  dev->SetTextureStageState(0, kColorArg1, kTexture);
  dev->SetTextureStageState(0, kAlphaOp, kSelect1);
  dev->SetTextureStageState(0, kAlphaArg1, kTexture);
  for (const Case& c : cases) {
    const bool dxt = c.format == D3DFMT_DXT1;
    const size_t rowBytes = dxt ? 8 : 4 * c.texel.size();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < (dxt ? 1 : 16); ++i) bytes.insert(bytes.end(), c.texel.begin(), c.texel.end());
    IDirect3DTexture9* t = MakeTexture(4, 4, c.format, bytes.data(), rowBytes);
    ASSERT_NE(t, nullptr) << D3DFormatName(c.format);
    dev->SetTexture(0, t);
    Draw(TexQuad(0, 0, 4, 4), 0x144);
    dev->SetTexture(0, nullptr);
    t->Release();
    const std::vector<uint32_t> px = Pixels(target);
    EXPECT_EQ(px[5], c.argb) << D3DFormatName(c.format);
  }
  dev->SetRenderTarget(0, back);
  target->Release();
}

TEST_F(GLScene, NearestSamplingCopiesTexelsAndOffsetsByWholePixels) {
  std::vector<uint32_t> texels(16 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
  texture = MakeTexture(16, 4, D3DFMT_A8R8G8B8, texels.data(), 64);
  ASSERT_NE(texture, nullptr);
  dev->SetTexture(0, texture);
  // The plain draw at (-8, 0): pixel 0 shows texel 8.
  Draw(TexQuad(-8, 0, 16, 4), 0x144);
  // Mirrored (u runs backwards) at (10, 10).
  std::vector<TexVertex> m = TexQuad(10, 10, 16, 4);
  for (TexVertex& v : m) v.u = 1.0f - v.u;
  Draw(m, 0x144);
  dev->SetTexture(0, nullptr);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(px, x, y), texels[y * 16 + x + 8] & 0xFFFFFF) << x << "," << y;
  EXPECT_EQ(At(px, 8, 0), 0u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(At(px, 10 + x, 10 + y), texels[y * 16 + 15 - x] & 0xFFFFFF) << x << "," << y;
}

TEST_F(GLScene, CullModesCountTurnsOnTheYDownScreen) {
  struct Case {
    uint32_t cull;
    bool clockwise;
    bool drawn;
  };
  Untextured();
  for (const Case& c : {Case{1, true, true}, Case{1, false, true}, Case{2, true, false}, Case{2, false, true},
                        Case{3, true, true}, Case{3, false, false}}) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->SetRenderState(kCullMode, c.cull);
    // (0, 0), (8, 0), (0, 8) turns clockwise on a screen whose y runs down.
    std::vector<Vertex> v = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu}, {7.5f, -0.5f, 0, 1, 0xFFFFFFFFu},
                             {-0.5f, 7.5f, 0, 1, 0xFFFFFFFFu}};
    if (!c.clockwise) std::swap(v[1], v[2]);
    Draw(v, 0x44);
    EXPECT_EQ(At(Pixels(), 1, 1), c.drawn ? 0xFFFFFFu : 0u) << c.cull << (c.clockwise ? " clockwise" : " counter");
  }
}

TEST_F(GLScene, SamplerAddressModesRepeatClampAndMirror) {
  struct Case {
    uint32_t address;
    const char* row;  // texel per pixel: r red, g green
  };
  const uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};
  texture = MakeTexture(2, 1, D3DFMT_A8R8G8B8, texels, 8);
  ASSERT_NE(texture, nullptr);
  dev->SetTexture(0, texture);
  for (const Case& c : {Case{1, "rgrgrgrg"}, Case{3, "rggggggg"}, Case{2, "rggrrggr"}}) {
    dev->SetSamplerState(0, 1, c.address);
    dev->SetSamplerState(0, 2, c.address);
    std::vector<TexVertex> v = TexQuad(0, 0, 8, 1);
    for (TexVertex& q : v) q.u *= 4.0f;  // four times across
    Draw(v, 0x144);
    const std::vector<uint32_t> px = Pixels();
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(At(px, x, 0), c.row[x] == 'r' ? 0xFF0000u : 0x00FF00u) << c.address << " at " << x;
  }
  dev->SetTexture(0, nullptr);
}

TEST_F(GLScene, StagesSaturateAndAlphaTestsTheEightBitAlpha) {
  struct Stage {
    uint32_t colorOp, arg1, arg2;
  };
  struct Case {
    const char* what;
    std::vector<Stage> stages;
    uint32_t diffuse, factor, want;
  };
  const std::vector<Case> cases = {
      {"modulate", {{kModulate, kDiffuse, kFactor}}, 0xFF808080u, 0xFF8040FFu, 0x402080u},
      {"add saturates", {{kAdd, kDiffuse, kFactor}}, 0xFFC0C0C0u, 0xFFC04000u, 0xFFFFC0u},
      // 0xC0 + 0xC0 saturates to 0xFF before the next stage takes 0x40 away.
      {"saturate between stages",
       {{kAdd, kDiffuse, kDiffuse}, {kSubtract, kCurrent, kFactor}},
       0xFFC0C0C0u, 0xFF404040u, 0xBFBFBFu},
      {"second argument", {{kSelect2, kDiffuse, kFactor}}, 0xFF112233u, 0xFF445566u, 0x445566u},
  };
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    for (uint32_t i = 0; i < 3; ++i) {
      dev->SetTextureStageState(i, kColorOp, i < c.stages.size() ? c.stages[i].colorOp : kDisable);
      if (i >= c.stages.size()) continue;
      dev->SetTextureStageState(i, kColorArg1, c.stages[i].arg1);
      dev->SetTextureStageState(i, kColorArg2, c.stages[i].arg2);
      dev->SetTextureStageState(i, kAlphaOp, kSelect1);
      dev->SetTextureStageState(i, kAlphaArg1, kDiffuse);
    }
    dev->SetRenderState(kTextureFactor, c.factor);
    Draw(Quad(0, 0, 2, 2, c.diffuse), 0x44);
    const uint32_t got = At(Pixels(), 1, 1);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.want >> shift) & 0xFF), 1) << c.what;
  }
  // Alpha test: greater or equal to 0x80 passes 0x80 and stops 0x7F.
  Untextured();
  dev->SetRenderState(kAlphaTestEnable, 1);
  dev->SetRenderState(kAlphaFunc, 7);
  dev->SetRenderState(kAlphaRef, 0x80);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  Draw(Quad(0, 0, 1, 1, 0x80FFFFFFu), 0x44);
  Draw(Quad(1, 0, 2, 1, 0x7FFFFFFFu), 0x44);
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(At(px, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(px, 1, 0), 0u);
}

TEST_F(GLScene, BlendFactorsAndOperations) {
  struct Case {
    const char* what;
    uint32_t src, dst, op;
    uint32_t want;  // over 0x404040 with source 0x80C0C0C0
  };
  const std::vector<Case> cases = {
      {"add one one", 2, 2, 1, 0x0000FFu + 0x000000u},
      {"source alpha", 5, 6, 1, 0x808080u},
      {"reverse subtract", 2, 2, 3, 0u},
      {"subtract", 2, 2, 2, 0x808080u},
      {"max", 2, 2, 5, 0xC0C0C0u},
      {"dest colour", 9, 1, 1, 0x303030u},
  };
  Untextured();
  dev->SetRenderState(kAlphaBlendEnable, 1);
  for (const Case& c : cases) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040u, 1.0f, 0);
    dev->SetRenderState(kSrcBlend, c.src);
    dev->SetRenderState(kDestBlend, c.dst);
    dev->SetRenderState(kBlendOp, c.op);
    Draw(Quad(0, 0, 2, 2, 0x80C0C0C0u), 0x44);
    uint32_t want = c.want;
    if (c.src == 2 && c.dst == 2 && c.op == 1) want = 0xFFFFFFu;  // 0xC0 + 0x40 saturates
    const uint32_t got = At(Pixels(), 0, 0);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 1) << c.what;
  }
}

TEST_F(GLScene, IndexedStripsOfTheTwoTextureVertexKind) {
  // A 2 x 1 grid of cells as one indexed triangle strip, specular and a second
  // coordinate pair along.
  const float l = -0.5f, t = -0.5f;
  std::vector<Tex2Vertex> v;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      v.push_back({l + col * 8.0f, t + row * 6.0f, 0, 1, 0xFF20A040u, 0xFF000000u, 0, 0, 0, 0});
  const uint16_t idx[] = {0, 3, 1, 4, 2, 5};
  Untextured();
  ASSERT_EQ(dev->SetFVF(0x2C4), D3D_OK);
  ASSERT_EQ(dev->DrawIndexedPrimitiveUP(kTriangleStrip, 0, 6, 4, idx, D3DFMT_INDEX16, v.data(), sizeof(Tex2Vertex)),
            D3D_OK);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      EXPECT_EQ(At(px, x, y), x < 16 && y < 6 ? 0x20A040u : 0u) << x << "," << y;
  // An index past the vertices given, or below the first, is refused.
  const uint16_t past[] = {0, 3, 1, 4, 2, 6};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(kTriangleStrip, 0, 6, 4, past, D3DFMT_INDEX16, v.data(), sizeof(Tex2Vertex)),
            D3DERR_INVALIDCALL);
  const uint32_t below[] = {0, 3, 1, 4, 2, 5};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(kTriangleStrip, 1, 5, 4, below, D3DFMT_INDEX32, v.data(), sizeof(Tex2Vertex)),
            D3DERR_INVALIDCALL);
}

TEST_F(GLScene, StretchRectAndColorFillMatchTheMemoryCore) {
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt, nullptr), D3D_OK);
  const RECT a{0, 0, 16, 24}, b{16, 0, 32, 24};
  ASSERT_EQ(dev->ColorFill(back, &a, 0xFF112233u), D3D_OK);
  ASSERT_EQ(dev->ColorFill(back, &b, 0xFF445566u), D3D_OK);
  const RECT src{12, 0, 20, 8};
  ASSERT_EQ(dev->StretchRect(back, &src, rt, nullptr, D3DTEXF_NONE), D3D_OK);
  const std::vector<uint32_t> px = Pixels(rt);
  EXPECT_EQ(At(px, 3, 7, 8), 0x112233u);
  EXPECT_EQ(At(px, 4, 0, 8), 0x445566u);
  rt->Release();
}

TEST_F(GLScene, ColorFillCoversATargetLargerThanTheDepthSurface) {
  // The depth surface is on the draw framebuffer from the last clear: GL would
  // clip the fill to its 64 x 64 pixels.
  for (D3DFORMAT f : {D3DFMT_D24X8, D3DFMT_D24S8}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(dev->CreateDepthStencilSurface(64, 64, f, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 0.5f, 0), D3D_OK);
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(256, 256, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt, nullptr), D3D_OK);
    ASSERT_EQ(dev->ColorFill(rt, nullptr, 0xFF00FF00u), D3D_OK);
    const std::vector<uint32_t> px = Pixels(rt);
    EXPECT_EQ(At(px, 10, 10, 256), 0x00FF00u);
    EXPECT_EQ(At(px, 200, 200, 256), 0x00FF00u);
    EXPECT_EQ(At(px, 255, 255, 256), 0x00FF00u);
    // The next draw tests against the depth surface again: behind the cleared
    // 0.5 it leaves the target as it was.
    Untextured();
    dev->SetRenderState(kZEnable, 1);
    Draw(Quad(0, 0, kW, kH, 0xFFFF0000u, 0.7f), 0x44);
    EXPECT_EQ(At(Pixels(), 5, 5), 0u);
    dev->SetRenderState(kZEnable, 0);
    ASSERT_EQ(dev->SetDepthStencilSurface(nullptr), D3D_OK);
    rt->Release();
    depth->Release();
    depth = nullptr;
  }
}

TEST_F(GLScene, AnErrorLeftOnTheContextFailsNoCreation) {
  struct Case {
    const char* what;
    std::function<HRESULT(IUnknown**)> make;
  };
  auto surface = [](IUnknown** o, const std::function<HRESULT(IDirect3DSurface9**)>& make) {
    IDirect3DSurface9* s = nullptr;
    const HRESULT hr = make(&s);
    *o = s;
    return hr;
  };
  const Case cases[] = {
      {"texture",
       [&](IUnknown** o) {
         IDirect3DTexture9* t = nullptr;
         const HRESULT hr = dev->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
         *o = t;
         return hr;
       }},
      {"render target",
       [&](IUnknown** o) {
         return surface(o, [&](IDirect3DSurface9** s) {
           return dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, s, nullptr);
         });
       }},
      {"depth surface",
       [&](IUnknown** o) {
         return surface(o, [&](IDirect3DSurface9** s) {
           return dev->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, s, nullptr);
         });
       }},
      {"plain surface",
       [&](IUnknown** o) {
         return surface(o, [&](IDirect3DSurface9** s) {
           return dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, s, nullptr);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another user of the context left an error unread.
    ASSERT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    glEnable(0xFFFF);
    IUnknown* made = nullptr;
    EXPECT_EQ(c.make(&made), D3D_OK);
    EXPECT_NE(made, nullptr);
    if (made) made->Release();
  }
}

TEST_F(GLScene, CallsTakeTheContextBackFromWhoeverHasIt) {
  // A window's renderer in the same thread may leave its own context current,
  // or none.
  Untextured();
  EGLDisplay d = eglGetCurrentDisplay();
  ASSERT_NE(d, EGL_NO_DISPLAY);
  ASSERT_TRUE(eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  Draw(Quad(2, 2, 3, 3, 0xFF00FF00u), 0x44);
  ASSERT_TRUE(eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  EXPECT_EQ(At(Pixels(), 2, 2), 0x00FF00u);
}

TEST_F(GLScene, SimulatedLossRebuildsEveryGLObject) {
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  auto scene = [&] {
    texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels, 8);
    dev->SetTexture(0, texture);
    Draw(TexQuad(3, 3, 2, 2), 0x144);
    dev->SetTexture(0, nullptr);
    return Pixels();
  };
  const std::vector<uint32_t> before = scene();
  const size_t names = D3D9GLLiveNameCount();
  EXPECT_GT(names, 0u);
  SetD3D9DeviceLost(true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The device is rebuilt, never reset: everything goes, then comes again.
  Close();
  EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
  EXPECT_FALSE(D3D9GLContextLive());
  SetD3D9DeviceLost(false);
  Open();
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(scene(), before);
  EXPECT_EQ(D3D9GLLiveNameCount(), names);
}

TEST(GLDevice, CapsAndFormatsComeFromGL) {
  ZARVO_NEED_GL();
  IDirect3D9Ex* d3d = CreateGLDirect3D();
  ASSERT_NE(d3d, nullptr);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x200u);
  EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x200u);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  D3DADAPTER_IDENTIFIER9 id{};
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_NE(std::strstr(id.Driver, "Core Profile"), nullptr) << id.Driver;
  EXPECT_STRNE(id.Description, "");
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                                   D3DFMT_X8R8G8B8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
  EXPECT_NE(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                                   D3DFMT_A4R4G4B4),
            D3D_OK);
  d3d->Release();
  EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
}

}  // namespace
