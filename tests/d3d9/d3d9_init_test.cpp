// State initialisation and the forced re-applications on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_state3d.h"

namespace L = d3d9layer;

namespace d3d9_init_test {

TextureAddressSettingsRec g_address;
int32_t g_filterShaders[kFilterShaderHandleCount];
const int32_t g_clip[4] = {8, 4, 72, 52};

class D3D9InitTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::InitShaderConstManager(L::GetShaderConstManager());
    L::SelectShaderConstAreas(L::GetShaderConstManager(), 1);
    g_address = {};
    std::fill(std::begin(g_filterShaders), std::end(g_filterShaders), 5);
    static const DeviceFrontEndRecords records{nullptr, nullptr, nullptr, &g_address, g_filterShaders, nullptr,
                                               g_clip, nullptr, nullptr};
    L::FrontEndRecords = &records;
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    L::FrontEndRecords = nullptr;
    D3D9LayerTest::TearDown();
  }
  // The lines of want in this order within log (other lines between them allowed).
  static void ExpectInOrder(const Lines& log, const Lines& want) {
    size_t at = 0;
    for (const std::string& w : want) {
      const auto it = std::find(log.begin() + static_cast<long>(at), log.end(), w);
      ASSERT_NE(it, log.end()) << "missing or out of order: " << w;
      at = static_cast<size_t>(it - log.begin()) + 1;
    }
  }
};

TEST_F(D3D9InitTest, HardwareStart) {
  g_address.u[2] = 1;  // wrap stays wrap
  ASSERT_EQ(L::InitD3D9DrawStates(), 0);
  const Lines log = Take();
  for (int h : g_filterShaders) ASSERT_EQ(h, -1);
  EXPECT_EQ(g_address.u[2], 1);
  EXPECT_EQ(g_address.w[7], 3);  // unset: clamp
  // Stage 0: addressing, then point filtering (filter mode 0 at the first start).
  const Lines stage0{Samp(0, 1, "0x3"), Samp(0, 2, "0x3"), Samp(0, 3, "0x3"),
                     Samp(0, 5, "0x1"), Samp(0, 6, "0x1"), Samp(0, 7, "0x1")};
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(Lines(log.begin(), log.begin() + 6), stage0);
  EXPECT_EQ(log[6 * 2], Samp(2, 1, "0x1"));
  // The render states sent directly, in order, then the material read back.
  const Lines direct{Rs(22, "0x1"),  Rs(137, "0x1"), Rs(9, "0x1"),        Rs(26, "0x0"),
                     Rs(29, "0x1"),  Rs(147, "0x0"), Rs(143, "0x1"),      Rs(28, "0x0"),
                     Rs(140, "0x0"), Rs(34, "0x0"),  Rs(36, "0x0"),       Rs(37, "0x3F800000"),
                     "GetMaterial() = S_OK"};
  EXPECT_EQ(Lines(log.begin() + 48, log.begin() + 48 + static_cast<long>(direct.size())), direct);
  // Start values; the scene is open and one point waits in the batch.
  const auto& c = L::D3D9StateCache;
  EXPECT_EQ(c.viewport.Width, 640u);
  EXPECT_EQ(c.renderTargets[0], L::D3D9State.backBuffer);
  EXPECT_EQ(c.zFunc, 4);
  EXPECT_EQ(c.alphaTestFunc, -1);
  EXPECT_EQ(L::DrawDiffuseColor, 0xFFFFFFFFu);
  EXPECT_EQ(L::D3D9SceneOpen, 1);
  EXPECT_EQ(L::VertexBatch.vertexCount, 1);
  EXPECT_EQ(L::VertexBatch.primitiveType, 1);
  EXPECT_EQ(L::VertexBatch.textureCount, 0);
  EXPECT_EQ(L::ForceStateResend, 0);
  // The untextured draw kind applied the reset filter (nearest: no mip
  // filter); bilinear then gives linear, linear, none on stages 0-3.
  Take();
  EXPECT_EQ(L::SetD3D9SamplerFilter(1), 0);
  const Lines filter = Take();
  EXPECT_EQ(filter.front(), "SetFVF(0x44) = S_OK");  // the point is drawn first
  EXPECT_NE(std::find(filter.begin(), filter.end(), Samp(3, 6, "0x2")), filter.end());
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ((std::vector<uint32_t>(c.samplerFilter[s], c.samplerFilter[s] + 3)), (std::vector<uint32_t>{2, 2, 0}));
}

TEST_F(D3D9InitTest, ForcedReapplicationFollowsTheOrderOfSends) {
  ASSERT_EQ(L::InitD3D9DrawStates(), 0);
  const RECT r{1, 2, 3, 4};
  L::SetD3D9ScissorRect(&r);
  Take();
  L::ReapplyD3D9States();
  const Lines log = Take();
  ExpectInOrder(log, {"SetViewport(0, 0, 640, 480) = S_OK", "SetScissorRect((1,2,3,4)) = S_OK",
                      // base states: addressing U, V of stages 0-3, coordinate sets 0, 1, 1, 0
                      Samp(0, 1, "0x3"), Samp(0, 2, "0x3"), Samp(3, 2, "0x3"),
                      "SetTextureStageState(0, 11, 0x0) = S_OK", "SetTextureStageState(2, 11, 0x1) = S_OK",
                      // (the start's untextured 2-D draw kind turned lighting, z and specular off)
                      "SetTextureStageState(3, 11, 0x0) = S_OK", Rs(9, "0x1"), Rs(137, "0x0"), Rs(22, "0x1"),
                      Rs(26, "0x0"),
                      // the filter (none applied yet), the blend states, then the cached states
                      Rs(25, "0x0"), Rs(15, "0x0"), Rs(27, "0x0"), Rs(7, "0x0"), Rs(14, "0x0"), Rs(23, "0x4"),
                      Rs(195, "0x0"), Rs(8, "0x3"), Rs(22, "0x1"), Rs(9, "0x1"), "SetMaterial() = S_OK",
                      Rs(29, "0x0"),
                      // the material sources, not sent since the creation: colour 1 and 2
                      Rs(145, "0x1"), Rs(146, "0x2"),
                      // the shader constants, whole
                      "SetVertexShaderConstantF(0, 256) = S_OK", "SetVertexShaderConstantI(0, 16) = S_OK",
                      "SetVertexShaderConstantB(0, 16) = S_OK", "SetPixelShaderConstantF(0, 224) = S_OK",
                      "SetPixelShaderConstantI(0, 16) = S_OK", "SetPixelShaderConstantB(0, 16) = S_OK"});
  EXPECT_EQ(L::ForceStateResend, 0);
  // Without a device nothing changes, not even the force flag.
  L::TermDisplayDevice();
  Take();
  L::ReapplyD3D9States();
  EXPECT_EQ(L::ReapplyD3D9SceneStates(), -1);
  EXPECT_EQ(L::ReapplyD3D9BaseStates(), -1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::ForceStateResend, 0);
}

TEST_F(D3D9InitTest, SceneReapplicationAfterARebuild) {
  ASSERT_EQ(L::InitD3D9DrawStates(), 0);
  L::SetD3D9SamplerFilter(2);
  L::SetD3D9MaxAnisotropy(8);
  L::SetD3D9Ambient(0x40FF8001u);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, 1};
  L::EnableD3D9Light(3, 1, &light);
  L::SetD3D9LightEnable(5, 1);  // enabled, but never given a light: type 0
  L::FlushVertexBatch(0);
  L::EndD3D9Scene();
  // The device is rebuilt; the cache keeps its values.
  L::TermDisplayDevice();
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  Take();
  ASSERT_EQ(L::ReapplyD3D9SceneStates(), 0);
  const Lines log = Take();
  auto has = [&](const std::string& l) { return std::find(log.begin(), log.end(), l) != log.end(); };
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(has(Samp(s, 10, "0x8"))) << s;
  EXPECT_TRUE(has(Rs(139, "0x40FF8001")));
  EXPECT_TRUE(has("SetLight(3) = S_OK"));
  EXPECT_TRUE(has("LightEnable(3, 1) = S_OK"));
  EXPECT_FALSE(has("SetLight(5) = S_OK"));
  EXPECT_TRUE(has("SetVertexShaderConstantF(0, 256) = S_OK"));
  // Viewport and scissor from the front-end's draw clip.
  EXPECT_TRUE(has("SetViewport(8, 4, 64, 48) = S_OK"));
  EXPECT_TRUE(has("SetScissorRect((8,4,72,52)) = S_OK"));
  EXPECT_EQ(L::ForceStateResend, 0);
  EXPECT_EQ(L::D3D9StateCache.drawTexture, nullptr);
}

TEST_F(D3D9InitTest, ANewDeviceForgetsTheShadersFvfAndMaterialSourcesOfTheOld) {
  ASSERT_EQ(L::InitD3D9DrawStates(), 0);
  L::SetD3D9DiffuseMaterialSource(1);
  L::SetD3D9SpecularMaterialSource(1);
  L::FlushVertexBatch(0);  // the start's point sets the FVF
  ASSERT_EQ(L::D3D9StateCache.fvf, 0x44u);
  L::EndD3D9Scene();
  L::TermDisplayDevice();
  // Whatever the old device had bound, the cache still names it.
  auto& sc = L::D3D9SceneCache;
  sc.vertexShader = reinterpret_cast<IDirect3DVertexShader9*>(&sc);
  sc.pixelShader = reinterpret_cast<IDirect3DPixelShader9*>(&sc);
  sc.builtinPixelShader = 1;
  L::D3D9StateCache.vertexDeclaration = reinterpret_cast<IDirect3DVertexDeclaration9*>(&sc);
  DrawStatesChanged = 0;
  // A creation with no forced re-application after it.
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  EXPECT_EQ(sc.vertexShader, nullptr);
  EXPECT_EQ(sc.pixelShader, nullptr);
  EXPECT_EQ(sc.builtinPixelShader, 0);
  EXPECT_EQ(L::D3D9StateCache.vertexDeclaration, nullptr);
  EXPECT_EQ(L::D3D9StateCache.fvf, 0u);
  EXPECT_EQ(sc.diffuseMaterialSource, 255);
  EXPECT_EQ(sc.specularMaterialSource, 255);
  EXPECT_EQ(DrawStatesChanged, 1);
  // So the sources and the FVF the old device had reach the new one.
  Take();
  L::SetD3D9DiffuseMaterialSource(1);
  L::SetD3D9SpecularMaterialSource(1);
  L::SetBatchTextureCount(0);
  auto* v = static_cast<L::BatchVertexPlain*>(L::AppendBatchVertices(1, 1));
  *v = {};
  L::FlushVertexBatch(0);
  ExpectInOrder(Take(), {Rs(145, "0x1"), Rs(146, "0x2"), "SetFVF(0x44) = S_OK"});
}

}  // namespace d3d9_init_test
