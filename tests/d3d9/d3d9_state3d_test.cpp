// Material, lights, ambient, texture transforms, user shaders and transforms on
// the recording device: the sends of each setter and the constants it keeps.
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace d3d9_state3d_test {

class D3D9State3DTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::InitShaderConstManager(L::GetShaderConstManager());
    L::SelectShaderConstAreas(L::GetShaderConstManager(), 1);
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  // Register reg of a float type (0 vertex, 3 pixel) as area 0 holds it.
  static std::vector<float> Reg(int type, int reg) {
    std::vector<float> v(4);
    std::memcpy(v.data(), L::GetShaderConstManager()->blocks[type][0].data + reg * 16, 16);
    return v;
  }
  static int Bool(int reg) {
    BOOL b;
    std::memcpy(&b, L::GetShaderConstManager()->blocks[2][0].data + reg * 4, 4);
    return b;
  }
  static std::string Tss(int stage, int type, const char* hex) {
    return "SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " + hex + ") = S_OK";
  }
};

using V = std::vector<float>;

TEST_F(D3D9State3DTest, MaterialSourcesAmbientAndMaterial) {
  D3DMATERIAL9 m{};
  m.Diffuse = {0.5f, 0.25f, 1, 1};
  m.Ambient = {0.5f, 0.5f, 0.5f, 1};
  m.Emissive = {0.1f, 0, 0, 0};
  m.Power = 8;
  struct Case {
    const char* what;
    std::function<int()> set;
    Lines sent;
  };
  const Case cases[] = {
      {"diffuse source colour 1", [] { return L::SetD3D9DiffuseMaterialSource(1); }, {Rs(145, "0x1")}},
      {"diffuse source again", [] { return L::SetD3D9DiffuseMaterialSource(1); }, {}},
      {"specular source colour 2", [] { return L::SetD3D9SpecularMaterialSource(5); }, {Rs(146, "0x2")}},
      {"specular source material", [] { return L::SetD3D9SpecularMaterialSource(0); }, {Rs(146, "0x0")}},
      {"ambient", [] { return L::SetD3D9Ambient(0x80FF0033u); }, {Rs(139, "0x80FF0033")}},
      {"the same ambient is sent again", [] { return L::SetD3D9Ambient(0x80FF0033u); }, {Rs(139, "0x80FF0033")}},
      {"material", [&] { return L::SetD3D9Material(&m); }, {"SetMaterial() = S_OK"}},
      {"the same material", [&] { return L::SetD3D9Material(&m); }, {}},
      {"forced material", [&] {
         L::ForceStateResend = 1;
         const int r = L::SetD3D9Material(&m);
         L::ForceStateResend = 0;
         return r;
       }, {"SetMaterial() = S_OK"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(), 0) << c.what;
    EXPECT_EQ(Take(), c.sent) << c.what;
  }
  EXPECT_FLOAT_EQ(L::D3D9SceneCache.ambient[3], 128.0f / 255.0f);
  // Material constants, and the global ambient x material ambient + emissive.
  EXPECT_EQ(Reg(0, 11), (V{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(Reg(3, 4), (V{8, 0, 0, 0}));
  const V c1 = Reg(0, 1);
  EXPECT_FLOAT_EQ(c1[0], 0.5f + 0.1f);
  EXPECT_FLOAT_EQ(c1[2], 0.2f / 2 * 1.0f);  // 0x33 / 255 x 0.5
  EXPECT_EQ(Reg(3, 1), c1);
  // A refused material gives -1.
  m.Power = 2;
  FailD3D9Call("SetMaterial", 1);
  EXPECT_EQ(L::SetD3D9Material(&m), -1);
}

TEST_F(D3D9State3DTest, LightsTheirConstantsAndTheHighestIndex) {
  D3DLIGHT9 spot{};
  spot.Type = D3DLIGHT_SPOT;
  spot.Diffuse = {1, 0.5f, 0, 1};
  spot.Ambient = {1, 1, 1, 1};
  spot.Position = {1, 2, 3};
  spot.Direction = {0, 0, 1};
  spot.Range = 3;
  spot.Phi = 2.0f;
  spot.Theta = 1.0f;
  D3DMATERIAL9 m{};
  m.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
  L::SetD3D9Material(&m);
  Mat4 view{};  // a translation by (10, 0, 0)
  SetIdentityMatrix(&view);
  view.m[3][0] = 10;
  L::SetD3D9ViewMatrix(&view);
  Take();

  EXPECT_EQ(L::EnableD3D9Light(1, 1, &spot), 0);
  EXPECT_EQ(Take(), (Lines{"SetLight(1) = S_OK", "LightEnable(1, 1) = S_OK"}));
  EXPECT_EQ(Reg(0, 14 + 7), (V{11, 2, 3, 1}));  // view-space position
  EXPECT_EQ(Reg(3, 33 + 7), (V{0, 0, 1, 0}));   // the direction has no translation
  EXPECT_EQ(Reg(0, 19 + 7)[0], 9.0f);           // range squared
  const V spotTerms = Reg(0, 20 + 7);
  EXPECT_FLOAT_EQ(spotTerms[1], std::cos(1.0f));
  EXPECT_FLOAT_EQ(spotTerms[2], 1.0f / (std::cos(0.5f) - std::cos(1.0f)));
  EXPECT_EQ(Reg(0, 18 + 7), (V{0.5f, 0.5f, 0.5f, 0.5f}));  // light ambient x material ambient
  EXPECT_EQ(Reg(3, 9 + 3), (V{1, 0.5f, 0, 1}));
  EXPECT_EQ(Bool(5 + 3), 1);
  EXPECT_EQ(Bool(6 + 3), 1);

  // A new view moves the position constants only.
  view.m[3][0] = 0;
  L::SetD3D9ViewMatrix(&view);
  EXPECT_EQ(Reg(0, 14 + 7), (V{1, 2, 3, 1}));

  // Highest enabled index: 2 and 5 on, 5 off -> 2; 2 off -> 0.
  struct Step {
    int index, enable, highest;
  };
  const Step steps[] = {{1, 0, 0}, {2, 1, 2}, {5, 1, 5}, {5, 0, 2}, {2, 0, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(L::SetD3D9LightEnable(s.index, s.enable), 0);
    EXPECT_EQ(L::D3D9SceneCache.highestLight, s.highest) << s.index << " " << s.enable;
  }
  // Index 300 is not cached, but the device still gets the call.
  Take();
  EXPECT_EQ(L::SetD3D9Light(300, &spot), 0);
  EXPECT_EQ(Take(), Lines{"SetLight(300) = S_OK"});
  // Disabled with a light of the same index: no SetLight first.
  EXPECT_EQ(L::EnableD3D9Light(1, 0, &spot), 0);
  EXPECT_EQ(Take(), Lines{"LightEnable(1, 0) = S_OK"});
}

TEST_F(D3D9State3DTest, TextureTransformsAndCoordinateIndices) {
  Mat4 m{};
  SetIdentityMatrix(&m);
  struct Case {
    const char* what;
    int stage, on;
    Lines sent;
  };
  const Case cases[] = {
      {"off while off sends nothing", 2, 0, {}},
      {"on", 2, 1, {Tss(2, 24, "0x3"), "SetTransform(18) = S_OK"}},
      {"on again: the matrix only", 2, 1, {"SetTransform(18) = S_OK"}},
      {"off", 2, 0, {Tss(2, 24, "0x0")}},
      {"stage 8 is ignored", 8, 1, {}},
      {"all of 0-3 on",
       -1,
       1,
       {Tss(0, 24, "0x3"), Tss(1, 24, "0x3"), Tss(2, 24, "0x3"), Tss(3, 24, "0x3"), "SetTransform(16) = S_OK",
        "SetTransform(17) = S_OK", "SetTransform(18) = S_OK", "SetTransform(19) = S_OK"}},
      {"all of 0-3 off", -1, 0, {Tss(0, 24, "0x0"), Tss(1, 24, "0x0"), Tss(2, 24, "0x0"), Tss(3, 24, "0x0")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L::SetD3D9TextureTransform(c.stage, c.on, &m), 0) << c.what;
    EXPECT_EQ(Take(), c.sent) << c.what;
  }
  // Coordinate indices: stage s gets s where the blend block holds another.
  L::D3D9CurrentBlend.stages[3].texCoordIndex = 3;
  EXPECT_EQ(L::ResetD3D9TexCoordIndices(), 0);
  EXPECT_EQ(Take(), (Lines{Tss(1, 11, "0x1"), Tss(2, 11, "0x2"), Tss(4, 11, "0x4"), Tss(5, 11, "0x5"),
                           Tss(6, 11, "0x6"), Tss(7, 11, "0x7")}));
  EXPECT_EQ(L::ResetD3D9TexCoordIndices(), 0);
  EXPECT_TRUE(Take().empty());
  L::ForceStateResend = 1;
  L::ResetD3D9TexCoordIndices();
  L::ForceStateResend = 0;
  EXPECT_EQ(Take().size(), 8u);
}

TEST_F(D3D9State3DTest, TransformsGoToTheDeviceAndTheirConstants) {
  Mat4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(r * 4 + c);
  EXPECT_EQ(L::SetD3D9WorldMatrix(&m), 0);
  EXPECT_EQ(L::SetD3D9ProjectionMatrix(&m), 0);
  EXPECT_EQ(Take(), (Lines{"SetTransform(256) = S_OK", "SetTransform(3) = S_OK"}));
  EXPECT_EQ(Reg(0, 94), (V{0, 4, 8, 12}));  // transposed: column 0
  EXPECT_EQ(Reg(0, 97), (V{3, 7, 11, 15}));
  EXPECT_EQ(Reg(0, 3), (V{1, 5, 9, 13}));
  L::TermDisplayDevice();
  Take();  // the teardown's own sends
  EXPECT_EQ(L::SetD3D9WorldMatrix(&m), 0);
  EXPECT_EQ(L::SetD3D9TextureTransform(1, 1, &m), 0);  // no device: nothing, no crash
  EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9State3DTest, UserShadersGoThroughTheHandleResolver) {
  IDirect3DVertexShader9* vs = nullptr;
  const uint32_t code[] = {0xFFFE0101u, 0x0000FFFFu};
  ASSERT_EQ(L::D3D9DevCreateVertexShader(code, &vs), D3D_OK);
  static IDirect3DVertexShader9* shader;
  shader = vs;
  EXPECT_EQ(L::SetD3D9UserVertexShader(7), -1);  // not a shader handle
  L::ResolveShaderHandle = [](int handle, int pixel, void** out) {
    if (handle != 7 || pixel) return -1;
    *out = shader;
    return 0;
  };
  Take();
  EXPECT_EQ(L::SetD3D9UserVertexShader(8), -1);
  EXPECT_EQ(L::SetD3D9UserPixelShader(7), -1);  // a vertex shader's handle
  DrawStatesChanged = 0;
  EXPECT_EQ(L::SetD3D9UserVertexShader(7), 0);
  EXPECT_EQ(L::SetD3D9UserVertexShader(7), 0);
  EXPECT_EQ(DrawStatesChanged, 1);
  EXPECT_EQ(Take(), Lines{"SetVertexShader(#" + std::to_string(D3D9ObjectId(vs)) + ") = S_OK"});
  // Forced, nothing is sent.
  L::D3D9SceneCache.vertexShader = nullptr;
  L::ForceStateResend = 1;
  EXPECT_EQ(L::SetD3D9UserVertexShader(7), 0);
  L::ForceStateResend = 0;
  EXPECT_TRUE(Take().empty());
  L::ResolveShaderHandle = L::ShaderHandleObject;
  L::D3D9DevSetVertexShader(nullptr);
  L::ReleaseD3D9Object(vs);
}

}  // namespace d3d9_state3d_test
