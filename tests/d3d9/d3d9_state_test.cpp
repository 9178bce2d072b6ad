// The device state cache on the recording device: what each setter sends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

class D3D9StateTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
};

TEST_F(D3D9StateTest, RenderStatesAreSentOnlyWhenTheyChange) {
  struct Case {
    const char* what;
    int (*set)(int);
    int value;
    Lines sent;
    int cached;
  };
  const Case cases[] = {
      {"z enable 1", L::SetD3D9ZEnable, 1, {Rs(7, "0x1")}, 1},
      {"z enable again", L::SetD3D9ZEnable, 1, {}, 1},
      {"z enable 2 is off", L::SetD3D9ZEnable, 2, {Rs(7, "0x0")}, 2},
      {"z enable 1 after 2", L::SetD3D9ZEnable, 1, {Rs(7, "0x1")}, 1},
      {"cull 0 none", L::SetD3D9CullMode, 0, {}, 0},  // cached 0 already
      {"cull 2 clockwise", L::SetD3D9CullMode, 2, {Rs(22, "0x2")}, 2},
      {"cull 5 counter-clockwise", L::SetD3D9CullMode, 5, {Rs(22, "0x3")}, 5},
      {"cull 0 after 5", L::SetD3D9CullMode, 0, {Rs(22, "0x1")}, 0},
      {"z write", L::SetD3D9ZWriteEnable, 1, {Rs(14, "0x1")}, 1},
      {"z func", L::SetD3D9ZFunc, 4, {Rs(23, "0x4")}, 4},
      {"fill mode", L::SetD3D9FillMode, 3, {Rs(8, "0x3")}, 3},
      {"shade mode", L::SetD3D9ShadeMode, 2, {Rs(9, "0x2")}, 2},
      {"lighting", L::SetD3D9Lighting, 1, {Rs(137, "0x1")}, 1},
      {"specular", L::SetD3D9SpecularEnable, 1, {Rs(29, "0x1")}, 1},
  };
  for (const Case& c : cases) {
    DrawStatesChanged = 0;
    EXPECT_EQ(c.set(c.value), 0) << c.what;
    const Lines sent = Take();
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(DrawStatesChanged, sent.empty() ? 0 : 1) << c.what;
  }
  EXPECT_EQ(L::D3D9StateCache.zEnable, 1);
  EXPECT_EQ(L::D3D9StateCache.cullMode, 0);
  // Forced: the cached value is sent again.
  L::ForceStateResend = 1;
  EXPECT_EQ(L::SetD3D9ZEnable(1), 0);
  L::ForceStateResend = 0;
  EXPECT_EQ(Take(), Lines{Rs(7, "0x1")});
}

TEST_F(D3D9StateTest, RefusedStatesAndNoDevice) {
  // The setters whose result is the device's give -1 when it refuses.
  FailD3D9Call("SetRenderState", 1);
  EXPECT_EQ(L::SetD3D9ShadeMode(2), -1);
  FailD3D9Call("SetRenderState", 1);
  EXPECT_EQ(L::SetD3D9ZEnable(1), 0);
  L::TermDisplayDevice();
  ClearD3D9CallLog();
  const int before = L::D3D9StateCache.zFunc;
  EXPECT_EQ(L::SetD3D9ZFunc(7), -1);
  EXPECT_EQ(L::SetD3D9ShadeMode(3), 0);
  EXPECT_EQ(L::SetD3D9SamplerFilter(1), -1);
  const D3DVIEWPORT9 vp{0, 0, 8, 8, 0, 1};
  EXPECT_EQ(L::SetD3D9Viewport(&vp), -1);
  EXPECT_EQ(L::D3D9StateCache.zFunc, before);
  EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9StateTest, FilterAndAnisotropyCoverAtLeastFourStages) {
  L::D3D9StateCache.blendStageCount = 2;
  EXPECT_EQ(L::SetD3D9SamplerFilter(1), 0);
  Lines expect;
  for (int s = 0; s < 4; ++s) {
    expect.push_back(Samp(s, 5, "0x2"));
    expect.push_back(Samp(s, 6, "0x2"));
  }  // mip stays none: already cached
  EXPECT_EQ(Take(), expect);
  // Anisotropic: only the min and mip filters change.
  EXPECT_EQ(L::SetD3D9SamplerFilter(2), 0);
  expect.clear();
  for (int s = 0; s < 4; ++s) {
    expect.push_back(Samp(s, 6, "0x3"));
    expect.push_back(Samp(s, 7, "0x2"));
  }
  EXPECT_EQ(Take(), expect);
  EXPECT_EQ(L::SetD3D9SamplerFilter(3), -1);
  EXPECT_EQ(L::D3D9StateCache.filterMode, 2);
  EXPECT_TRUE(Take().empty());

  L::D3D9StateCache.blendStageCount = 6;
  EXPECT_EQ(L::SetD3D9MaxAnisotropy(4), 0);
  Take();
  EXPECT_EQ(L::SetD3D9MaxAnisotropy(0), 0);  // sent and cached as 1
  EXPECT_EQ(Take().size(), 6u);
  EXPECT_EQ(L::D3D9StateCache.maxAnisotropy, 1);
  // 0 again differs from the cached 1, but every stage already holds 1.
  EXPECT_EQ(L::SetD3D9MaxAnisotropy(0), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::SetD3D9MaxAnisotropy(8), 0);
  EXPECT_EQ(Take().front(), Samp(0, 10, "0x8"));
}

TEST_F(D3D9StateTest, TextureAddressing) {
  EXPECT_EQ(L::SetD3D9TextureAddress(3, -1), 0);
  Lines sent = Take();
  ASSERT_EQ(sent.size(), 24u);
  EXPECT_EQ(sent[0], Samp(7, 1, "0x3"));
  EXPECT_EQ(sent[2], Samp(7, 3, "0x3"));
  EXPECT_EQ(sent[23], Samp(0, 3, "0x3"));
  EXPECT_EQ(L::SetD3D9TextureAddress(3, -1), 0);
  EXPECT_EQ(L::SetD3D9TextureAddressV(3, 2), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::SetD3D9TextureAddressV(1, 2), 0);
  EXPECT_EQ(Take(), Lines{Samp(2, 2, "0x1")});
  EXPECT_EQ(L::SetD3D9TextureAddress(1, 8), -1);
  EXPECT_EQ(L::SetD3D9TextureAddress(1, -2), -1);
  EXPECT_TRUE(Take().empty());
  // The result is that of the last call (stage 0's W).
  FailD3D9Call("SetSamplerState", 3);
  EXPECT_EQ(L::SetD3D9TextureAddress(4, 0), -1);
}

TEST_F(D3D9StateTest, ViewportScissorAndScene) {
  const D3DVIEWPORT9 vp{1, 2, 30, 40, 0, 1};
  EXPECT_EQ(L::SetD3D9Viewport(&vp), 0);
  EXPECT_EQ(Take(), Lines{"SetViewport(1, 2, 30, 40) = S_OK"});
  const D3DVIEWPORT9 depthOnly{1, 2, 30, 40, 0.5f, 0.75f};
  EXPECT_EQ(L::SetD3D9Viewport(&depthOnly), 0);
  EXPECT_TRUE(Take().empty());
  // A refused viewport is logged in hexadecimal and not cached: the retry is sent.
  Mark();
  FailD3D9Call("SetViewport", 1, E_OUTOFMEMORY);
  EXPECT_EQ(L::SetD3D9ViewportRect(0, 0, 64, 48), -1);
  EXPECT_NE(Log().find("ビューポートのセットに失敗しました ErrorCode 8007000e"), std::string::npos) << Log();
  EXPECT_EQ(L::D3D9StateCache.viewport.Width, 30u);
  Take();
  EXPECT_EQ(L::SetD3D9ViewportRect(0, 0, 64, 48), 0);
  EXPECT_EQ(Take(), Lines{"SetViewport(0, 0, 64, 48) = S_OK"});
  // An open scene is ended first.
  ASSERT_EQ(L::D3D9DevBeginScene(), D3D_OK);
  L::D3D9SceneOpen = 1;
  const RECT r{1, 1, 5, 5};
  Take();
  EXPECT_EQ(L::SetD3D9ScissorRect(&r), 0);
  EXPECT_EQ(L::SetD3D9ScissorRect(&r), 0);
  EXPECT_EQ(Take(), (Lines{"EndScene() = S_OK", "SetScissorRect((1,1,5,5)) = S_OK"}));
  EXPECT_EQ(L::D3D9SceneOpen, 0);
}

TEST_F(D3D9StateTest, RenderTargets) {
  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(L::D3D9DevCreateRenderTarget(32, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr),
            D3D_OK);
  Take();
  for (int index : {-1, 16, 100}) EXPECT_EQ(L::SetD3D9RenderTarget(index, s), -1) << index;
  EXPECT_TRUE(Take().empty());
  // Refused (one simultaneous target here): nothing cached, so a retry is sent again.
  EXPECT_EQ(L::SetD3D9RenderTarget(1, s), -1);
  EXPECT_EQ(L::D3D9StateCache.renderTargets[1], nullptr);
  EXPECT_EQ(L::SetD3D9RenderTarget(1, s), -1);
  EXPECT_EQ(Take().size(), 2u);
  FailD3D9Call("SetRenderTarget", 1);
  EXPECT_EQ(L::SetD3D9RenderTarget(0, s), -1);
  EXPECT_EQ(L::D3D9StateCache.renderTargets[0], nullptr);
  Take();
  // Index 0 also sets the viewport to the whole surface; the same surface again sends nothing.
  EXPECT_EQ(L::SetD3D9RenderTarget(0, s), 0);
  EXPECT_EQ(L::SetD3D9RenderTarget(0, s), 0);
  const std::string id = "#" + std::to_string(D3D9ObjectId(s));
  EXPECT_EQ(Take(), (Lines{"SetRenderTarget(0, " + id + ") = S_OK", "GetDesc(" + id + ") = S_OK",
                           "SetViewport(0, 0, 32, 16) = S_OK"}));
  EXPECT_EQ(L::SetD3D9RenderTarget(0, L::D3D9State.backBuffer), 0);
  L::ReleaseD3D9Object(s);
}

TEST_F(D3D9StateTest, VertexGridStrips) {
  std::vector<L::BatchVertexTex1> v(100 * 10);
  struct Case {
    int columns, rows, result;
    std::vector<int> primitiveCounts;  // one per draw
  };
  const Case cases[] = {
      {3, 2, 0, {4}},
      {1, 5, -1, {}},
      {5, 1, -1, {}},
      {499, 2, 0, {996}},
      {500, 2, -1, {}},
      // Row pairs of 200 indices, joined by a repeated index on each side:
      // four pairs (807 indices) to a draw, the last pair alone.
      {100, 10, 0, {805, 805, 198}},
  };
  for (const Case& c : cases) {
    L::D3D9StateCache.fvf = 0;
    std::vector<L::BatchVertexTex1> grid(static_cast<size_t>(c.columns * c.rows > 0 ? c.columns * c.rows : 1));
    EXPECT_EQ(L::DrawD3D9VertexGrid(c.columns, c.rows, grid.data()), c.result) << c.columns << "x" << c.rows;
    Lines expect;
    if (!c.primitiveCounts.empty()) expect.push_back("SetFVF(0x144) = S_OK");
    for (int n : c.primitiveCounts)
      expect.push_back("DrawIndexedPrimitiveUP(5, 0, " + std::to_string(c.columns * c.rows) + ", " +
                       std::to_string(n) + ", INDEX16, 28) = S_OK");
    EXPECT_EQ(Take(), expect) << c.columns << "x" << c.rows;
  }
}

}  // namespace

namespace {

class D3D9FogTest : public D3D9StateTest {
 protected:
  void SetUp() override {
    D3D9StateTest::SetUp();
    L::UseProgrammableShaders = 1;
    L::InitShaderConstManager(L::GetShaderConstManager());
    L::SelectShaderConstAreas(L::GetShaderConstManager(), 1);
    Take();
  }
  float VertexC10(int i) const {
    float f;
    std::memcpy(&f, L::GetShaderConstManager()->resolved[0].data + 10 * 16 + i * 4, 4);
    return f;
  }
};

TEST_F(D3D9FogTest, FogStatesAndTheirConstants) {
  EXPECT_EQ(L::SetD3D9FogStartEnd(10.0f, 10.0f), 0);
  EXPECT_EQ(Take(), (Lines{Rs(36, "0x41200000"), "SetVertexShaderConstantF(10, 1) = S_OK", Rs(37, "0x41200000"),
                           "SetVertexShaderConstantF(10, 1) = S_OK"}));
  // Both cached: nothing sent. Only the end changed: only the end.
  EXPECT_EQ(L::SetD3D9FogStartEnd(10.0f, 10.0f), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::SetD3D9FogStartEnd(10.0f, 20.0f), 0);
  EXPECT_EQ(Take(), (Lines{Rs(37, "0x41A00000"), "SetVertexShaderConstantF(10, 1) = S_OK"}));
  EXPECT_FLOAT_EQ(VertexC10(0), 2.0f);
  EXPECT_FLOAT_EQ(VertexC10(1), -0.1f);
  EXPECT_EQ(L::SetD3D9FogDensity(0.5f), 0);
  EXPECT_FLOAT_EQ(VertexC10(2), 0.5f);
  EXPECT_FLOAT_EQ(VertexC10(3), 2.7182817f);
  Take();

  EXPECT_EQ(L::SetD3D9FogVertexMode(3), 0);  // linear: b0 and b3
  EXPECT_EQ(Take(), (Lines{"SetVertexShaderConstantB(0, 4) = S_OK", Rs(140, "0x3")}));
  const auto* b = reinterpret_cast<const BOOL*>(L::GetShaderConstManager()->resolved[2].data);
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(L::SetD3D9FogVertexMode(3), 0);
  EXPECT_TRUE(Take().empty());

  EXPECT_EQ(L::SetD3D9FogColor(0xFF336699u), 0);
  EXPECT_EQ(Take(), (Lines{"SetPixelShaderConstantF(8, 1) = S_OK", Rs(34, "0xFF336699")}));
  DrawStatesChanged = 0;
  EXPECT_EQ(L::SetD3D9FogEnable(1), 0);
  EXPECT_EQ(Take(), Lines{Rs(28, "0x1")});
  EXPECT_EQ(DrawStatesChanged, 1);
  // Forced, the fog colour is sent again.
  L::ForceStateResend = 1;
  EXPECT_EQ(L::SetD3D9FogColor(0xFF336699u), 0);
  L::ForceStateResend = 0;
  EXPECT_EQ(Take().size(), 2u);
}

}  // namespace

namespace {

TEST_F(D3D9StateTest, TexturesAndBlendInputsOnlyMarkTheBlendStates) {
  auto& c = L::D3D9StateCache;
  auto* t1 = reinterpret_cast<IDirect3DTexture9*>(0x1000);
  auto* t2 = reinterpret_cast<IDirect3DTexture9*>(0x2000);
  struct Case {
    const char* what;
    std::function<int()> set;
    int statesDirty, texturesDirty, changed;
  };
  const int one[2] = {5, 0}, two[2] = {5, 7};
  const Case cases[] = {
      {"draw texture from null", [&] { return L::SetD3D9DrawTexture(t1); }, 1, 1, 1},
      {"the same texture", [&] { return L::SetD3D9DrawTexture(t1); }, 0, 0, 0},
      {"another texture", [&] { return L::SetD3D9DrawTexture(t2); }, 0, 1, 1},
      {"back to null", [&] { return L::SetD3D9DrawTexture(nullptr); }, 1, 1, 1},
      {"blend texture", [&] { return L::SetD3D9BlendTexture(t1, 64, 32); }, 1, 1, 1},
      {"blend graph one parameter", [&] { return L::SetD3D9BlendGraphParam(0, one); }, 1, 0, 1},
      {"the same parameter", [&] { return L::SetD3D9BlendGraphParam(0, two); }, 0, 0, 0},
      {"two parameters", [&] { return L::SetD3D9BlendGraphParam(1, two); }, 1, 0, 1},
      {"mode 3 is stored regardless", [&] { return L::SetD3D9BlendGraphParam(3, two); }, 1, 0, 1},
      {"mode 3 again", [&] { return L::SetD3D9BlendGraphParam(3, two); }, 1, 0, 1},
      {"blend mode", [&] { return L::SetD3D9BlendModeInput(2, 1, 0); }, 1, 0, 1},
      {"the same blend mode", [&] { return L::SetD3D9BlendModeInput(2, 1, 0); }, 0, 0, 0},
      {"alpha test", [&] { return L::SetD3D9AlphaTestInput(5, 128); }, 1, 0, 1},
      {"vertex colour", [&] { return L::SetD3D9VertexColorInput(1); }, 1, 0, 1},
      {"vertex alpha", [&] { return L::SetD3D9VertexAlphaInput(1); }, 1, 0, 1},
      {"extra input", [&] { return L::SetD3D9BlendExtraInput(1); }, 1, 0, 1},
      {"bit 17 leaves the draw states", [&] { return L::SetD3D9KindBit17Input(1); }, 1, 0, 0},
  };
  for (const Case& k : cases) {
    c.blendStatesDirty = c.blendTexturesDirty = DrawStatesChanged = 0;
    EXPECT_EQ(k.set(), 0) << k.what;
    EXPECT_EQ(c.blendStatesDirty, k.statesDirty) << k.what;
    EXPECT_EQ(c.blendTexturesDirty, k.texturesDirty) << k.what;
    EXPECT_EQ(DrawStatesChanged, k.changed) << k.what;
  }
  EXPECT_FLOAT_EQ(c.blendTextureInvWidth, 1.0f / 64);
  EXPECT_FLOAT_EQ(c.blendTextureHeight, 32.0f);
  EXPECT_EQ(c.blendGraphMode, 3);
  EXPECT_TRUE(Take().empty());  // nothing reaches the device
}

}  // namespace
