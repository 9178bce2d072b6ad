// Draw-kind states on the recording device, with the front-end's draw
// settings given by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_state3d.h"

namespace L = d3d9layer;
using namespace d3d9layer::drawkind;

namespace {

DeviceDrawSettings g_settings;
TextureAddressSettingsRec g_address;
int g_lightTableCalls;

class D3D9DrawKindTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    g_settings = L::CurrentDeviceDrawSettings();  // the reset values
    g_address = {};
    g_lightTableCalls = 0;
    static const DeviceFrontEndRecords records{[](DeviceDrawSettings* out) { *out = g_settings; }, nullptr,
                                               [] { return ++g_lightTableCalls; }, &g_address, nullptr, nullptr,
                                               nullptr, nullptr, nullptr};
    L::FrontEndRecords = &records;
    ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex_, nullptr), D3D_OK);
    L::D3D9StateCache.alphaTestFunc = -1;
    L::D3D9StateCache.filterMode = 3;
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    L::FrontEndRecords = nullptr;
    for (int s = 0; s < 8; ++s) L::D3D9DevSetTexture(static_cast<uint32_t>(s), nullptr);
    L::ReleaseD3D9Object(tex_);
    D3D9LayerTest::TearDown();
  }
  static bool Has(const Lines& l, const std::string& line) {
    for (const std::string& x : l)
      if (x == line) return true;
    return false;
  }
  IDirect3DTexture9* tex_ = nullptr;
};

TEST_F(D3D9DrawKindTest, TwoBoxesApplyOnce) {
  EXPECT_EQ(L::DrawKindStatesStale(nullptr, kVertexColour), 1);
  L::ApplyDrawKindStates(nullptr, kVertexColour);
  EXPECT_FALSE(Take().empty());
  EXPECT_EQ(L::DrawKindStatesStale(nullptr, kVertexColour), 0);
  EXPECT_EQ(L::LastDrawKindFlags, kVertexColour);
  // Applied again anyway, nothing changes on the device.
  L::ApplyDrawKindStates(nullptr, kVertexColour);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(L::DrawKindStatesStale(tex_, kVertexColour), 1);
  // A new scene forgets the key.
  L::BeginD3D9Scene();
  EXPECT_EQ(L::DrawKindStatesStale(nullptr, kVertexColour), 1);
}

TEST_F(D3D9DrawKindTest, TransparencyOfTheTexture) {
  struct Case {
    const char* what;
    int blendMode, filter;
    uint32_t flags;
    int colourKey, textureAlpha;
    uint32_t alphaRef;  // alpha test on with this reference; 0xFF off
  };
  const Case cases[] = {
      {"colour key, nearest: alpha tested", 0, 0, kTextured | kColourKey, 1, 0, 16},
      {"colour key, bilinear: blended by its alpha", 0, 1, kTextured | kColourKey, 0, 1, 0},
      {"colour key, bilinear, cut-out kept", 0, 1, kTextured | kColourKey | kKeepCutOut, 1, 0, 16},
      {"colour key, blend mode 8 keeps the alpha test", 8, 0, kTextured | kColourKey, 1, 0, 16},
      {"colour key, blend mode 1: blended", 1, 0, kTextured | kColourKey, 0, 1, 0},
      {"alpha channel, nearest", 0, 0, kTextured | kAlphaChannel, 0, 1, 0},
      {"not a textured draw: bits ignored", 0, 0, kColourKey, 0, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_settings.blendMode = c.blendMode;
    g_settings.filterMode = c.filter;
    L::ApplyDrawKindStates(tex_, c.flags);
    EXPECT_EQ(L::D3D9StateCache.imageFlag16, c.colourKey);
    EXPECT_EQ(L::D3D9StateCache.imageFlag15, c.textureAlpha);
    const auto& b = L::D3D9CurrentBlend;
    EXPECT_EQ(b.alphaTestEnable, c.alphaRef != 0xFF ? 1 : 0);
    if (c.alphaRef != 0xFF) {
      EXPECT_EQ(b.alphaRef, static_cast<int>(c.alphaRef));
    }
    EXPECT_EQ(L::D3D9StateCache.blendStatesDirty, 0);
  }
}

TEST_F(D3D9DrawKindTest, LightingDepthAndShaders) {
  // 3-D with lighting, then 2-D: lighting goes off before anything is drawn.
  g_settings.depth3D = {1, 1, 4, 0};
  L::ApplyDrawKindStates(nullptr, kLighting | kDepth3D);
  EXPECT_EQ(L::D3D9StateCache.lighting, 1);
  EXPECT_EQ(L::D3D9StateCache.zEnable, 1);
  L::BeginD3D9Scene();
  L::AppendBatchVertices(4, 3);
  Take();
  L::ApplyDrawKindStates(nullptr, 0);
  const Lines sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], Rs(137, "0x0"));
  // The 2-D depth setting of the reset has z off: z writing goes off too.
  EXPECT_TRUE(Has(sent, Rs(7, "0x0")));
  EXPECT_EQ(L::D3D9StateCache.zWriteEnable, 0);
  // 3-D with z off turns only the test off.
  L::ApplyDrawKindStates(nullptr, kDepth3D);
  g_settings.depth3D = {0, 1, 4, 0};
  L::SetD3D9ZWriteEnable(1);
  L::ApplyDrawKindStates(nullptr, kDepth3D);
  EXPECT_EQ(L::D3D9StateCache.zEnable, 0);
  EXPECT_EQ(L::D3D9StateCache.zWriteEnable, 1);
  // With the lights in use the front-end's light table binds them.
  g_settings.lightsInUse = 1;
  L::ApplyDrawKindStates(nullptr, kLighting);
  EXPECT_EQ(g_lightTableCalls, 1);

  // User shaders stay with 0x2000 and go without it.
  IDirect3DVertexShader9* vs = nullptr;
  const uint32_t code[] = {0xFFFE0101u, 0x0000FFFFu};
  ASSERT_EQ(L::D3D9DevCreateVertexShader(code, &vs), D3D_OK);
  L::D3D9DevSetVertexShader(vs);
  L::D3D9SceneCache.vertexShader = vs;
  L::D3D9StateCache.fvf = 0x144;
  Take();
  L::ApplyDrawKindStates(nullptr, kUserShaders);
  EXPECT_FALSE(Has(Take(), "SetVertexShader(null) = S_OK"));
  EXPECT_EQ(L::D3D9SceneCache.vertexShader, vs);
  L::ApplyDrawKindStates(nullptr, 0);
  EXPECT_TRUE(Has(Take(), "SetVertexShader(null) = S_OK"));
  EXPECT_EQ(L::D3D9SceneCache.vertexShader, nullptr);
  EXPECT_EQ(L::D3D9StateCache.fvf, 0u);
  L::ReleaseD3D9Object(vs);
}

TEST_F(D3D9DrawKindTest, AddressingShadingCullingAndFilter) {
  for (int s = 0; s < 8; ++s) g_address.u[s] = g_address.v[s] = 1;  // wrap
  g_settings.filterMode = 1;
  g_settings.cullMode = 2;
  L::ApplyDrawKindStates(nullptr, kAddressing | kGouraud | kCulling);
  EXPECT_EQ(L::D3D9StateCache.samplerAddress[7][0], 1u);
  EXPECT_EQ(L::D3D9StateCache.samplerAddress[7][2], 0u);  // W untouched
  EXPECT_EQ(L::D3D9StateCache.shadeMode, 2);
  EXPECT_EQ(L::D3D9StateCache.cullMode, 2);
  EXPECT_EQ(L::D3D9StateCache.filterMode, 1);
  // Without the bits: clamp on stages 0-3 (all three coordinates), flat, no culling.
  L::ApplyDrawKindStates(nullptr, 0);
  EXPECT_EQ(L::D3D9StateCache.samplerAddress[3][0], 3u);
  EXPECT_EQ(L::D3D9StateCache.samplerAddress[3][2], 3u);
  EXPECT_EQ(L::D3D9StateCache.samplerAddress[4][0], 1u);
  EXPECT_EQ(L::D3D9StateCache.shadeMode, 1);
  EXPECT_EQ(L::D3D9StateCache.cullMode, 0);
}

}  // namespace
