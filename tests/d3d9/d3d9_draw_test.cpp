// Graph draws on the recording device, read back as the vertices of the batch
// buffer that the next DrawPrimitiveUP sends; and the look-ups behind the
// blend and shader hooks: shader handles, built-in shaders, graph textures and
// the white graph.
#include "d3d9/d3d9_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/services.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_texture.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen_fixture.h"
#include "zarvo.h"
#include "zvapack.h"

namespace L = d3d9layer;

namespace {

using Lines = std::vector<std::string>;

std::string Id(const void* object) { return "#" + std::to_string(D3D9ObjectId(object)); }

bool Has(const Lines& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Hooks on the layer alone

class D3D9HookTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    const DeviceHandleKindInfo info = GetDeviceHandleKindInfo(KindShader);
    ASSERT_EQ(InitHandleKind(KindShader, info.recordSize, 64, nullptr, info.deleteRecord, "shader"), 0);
    L::UseProgrammableShaders = 1;
    SetD3D9CallLogging(true);
  }
  void TearDown() override {
    L::D3D9DevSetVertexShader(nullptr);
    L::D3D9DevSetPixelShader(nullptr);
    DeleteAllHandles(KindShader, nullptr);
    EndHandleKind(KindShader);
    RegisterGraphicsService(nullptr);
    D3D9LayerTest::TearDown();
  }
  Lines Take() {
    Lines l = D3D9CallLog();
    ClearD3D9CallLog();
    return l;
  }
};

TEST_F(D3D9HookTest, UserShadersResolveRealShaderHandles) {
  const auto ps = zvapack::WrapShaderSource("pixel", false), vs = zvapack::WrapShaderSource("vertex", true);
  const int p = L::CreateShaderHandleFromMem(0, ps.data(), static_cast<int>(ps.size()), 0, 0);
  const int v = L::CreateShaderHandleFromMem(1, vs.data(), static_cast<int>(vs.size()), 0, 0);
  ASSERT_NE(p, -1);
  ASSERT_NE(v, -1);
  const void* pObject = reinterpret_cast<L::ShaderRecord*>(GetHandleRecord(p))->shader;
  const void* vObject = reinterpret_cast<L::ShaderRecord*>(GetHandleRecord(v))->shader;
  Take();
  EXPECT_EQ(L::SetD3D9UserPixelShader(p), 0);
  EXPECT_EQ(L::SetD3D9UserVertexShader(v), 0);
  EXPECT_EQ(Take(), (Lines{"SetPixelShader(" + Id(pObject) + ") = S_OK", "SetVertexShader(" + Id(vObject) + ") = S_OK"}));
  // The other kind's handle, a deleted handle and a handle of no shader are refused.
  EXPECT_EQ(L::SetD3D9UserPixelShader(v), -1);
  EXPECT_EQ(L::SetD3D9UserVertexShader(p), -1);
  ASSERT_EQ(DeleteHandle(p), 0);
  EXPECT_EQ(L::SetD3D9UserPixelShader(p), -1);
  EXPECT_EQ(L::SetD3D9UserPixelShader(-1), -1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9HookTest, BuiltinShaderEntriesFollowTheirNames) {
  // Names run ps_blend<B>_type<T>_igcolor<C>_igtalpha<A> over B*16 + T*4 + C*2 + A.
  L::BasePixelShadersRecord saved = L::BasePixelShaders;
  auto fake = [](int n) { return reinterpret_cast<IDirect3DPixelShader9*>(uintptr_t{0x1000} + n * 16); };
  for (int i = 0; i < 64; ++i) L::BasePixelShaders.blend[i] = fake(i);
  for (int i = 0; i < 4; ++i) L::BasePixelShaders.nonetex[i] = fake(100 + i);
  struct Case {
    int textured, blend, kind, ignoreColor, alphaIgnored;
    IDirect3DPixelShader9* want;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, fake(0)},  {1, 2, 3, 1, 0, fake(46)}, {1, 3, 3, 1, 1, fake(63)},
      {1, 1, 0, 0, 1, fake(17)}, {0, 3, 2, 1, 1, fake(102)}, {0, 0, 4, 0, 0, nullptr},
      {1, 4, 0, 0, 0, nullptr},  {1, 0, 0, 2, 0, nullptr},  {1, -1, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(L::PickBuiltinPixelShader(c.textured, c.blend, c.kind, c.ignoreColor, c.alphaIgnored), c.want)
        << c.textured << c.blend << c.kind << c.ignoreColor << c.alphaIgnored;
  L::BasePixelShaders = saved;

  // On the device: a textured blend with shaders in use binds the picked object.
  IDirect3DPixelShader9* object = nullptr;
  const auto ps = zvapack::WrapShaderSource("pixel", false);
  ASSERT_EQ(L::D3D9DevCreatePixelShader(reinterpret_cast<const uint32_t*>(ps.data()), &object), D3D_OK);
  for (auto*& s : L::BasePixelShaders.blend) s = object;
  L::UseProgrammableShaders = 1;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  L::D3D9StateCache.blendMode = 1;
  L::D3D9StateCache.alphaTestFunc = -1;
  L::SetD3D9DrawTexture(texture);
  Take();
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  EXPECT_TRUE(Has(Take(), "SetPixelShader(" + Id(object) + ") = S_OK"));
  L::D3D9DevSetTexture(0, nullptr);
  for (auto*& s : L::BasePixelShaders.blend) s = nullptr;
  L::ReleaseD3D9Object(texture);
  L::ReleaseD3D9Object(object);
  L::D3D9SceneCache.pixelShader = nullptr;
}

TEST_F(D3D9HookTest, CallerBlockStagesResolveGraphHandlesToTheirFirstPiece) {
  static OriginalImagePiece piece{};
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  piece.texture = texture;
  GraphicsService graphics = Services().graphics;
  graphics.GetGraphTextureView = [](int handle, int allowLoading, GraphTextureView* out) {
    // Only a handle that is not loading is asked for.
    if (handle != 42 || allowLoading != 0) return -1;
    *out = GraphTextureView{8, 8, nullptr, &piece, -1};
    return 0;
  };
  RegisterGraphicsService(&graphics);
  L::D3D9BlendBlock block{};
  block.srcBlend = block.destBlend = block.blendOp = -1;
  block.stageCount = 2;
  block.stages[0] = {42, 0, 0, 2, 0, 4, 2, 0, 4};
  block.stages[1] = {43, 0, 0, 2, 0, 4, 2, 0, 4};
  Take();
  L::ApplyD3D9BlendBlock(&block, 1, 1);
  const Lines log = Take();
  EXPECT_TRUE(Has(log, "SetTexture(0, " + Id(texture) + ") = S_OK"));
  for (int s = 0; s < 8; ++s) L::D3D9DevSetTexture(static_cast<uint32_t>(s), nullptr);
  L::ReleaseD3D9Object(texture);
}

// ---------------------------------------------------------------------------
// The whole engine on the layer and the recording device

class LayerDrawTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    setenv("ZARVO_D3D", "recording", 1);
    SetD3D9LibraryRemoved(false);
    ResetD3D9Recorder();
    L::ResetD3D9LayerState();
    SetDisplayDevice(L::LayerDisplayDevice());
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(hardwareMode, 1);
    SetDefaultGraphCreateSettings(&settings_);
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
    ResetD3D9Recorder();
  }
  int MakeGraph(int w, int h) {
    const int handle = AddGraphHandle();
    if (handle == -1) return -1;
    return SetUpGraph(&settings_, handle, w, h, 0, 0, 0, 0, -1, 0) == 0 ? handle : -1;
  }
  const GraphRecord* Graph(int handle) { return GetGraphRecord(handle, 0); }
  // An empty batch of one-texture vertices with the states of a draw applied.
  void Settle() {
    L::FlushVertexBatch(0);
    ASSERT_EQ(L::VertexBatch.vertexCount, 0);
  }
  const L::BatchVertexTex1* Vertices1() const {
    return reinterpret_cast<const L::BatchVertexTex1*>(L::VertexBatch.buffers[1]);
  }
  const L::BatchVertexTex2* Vertices2() const {
    return reinterpret_cast<const L::BatchVertexTex2*>(L::VertexBatch.buffers[2]);
  }
  GraphCreateSettings settings_{};
};

// Positions of V0..V5 of one quad.
using QuadXY = std::array<std::array<float, 2>, 6>;

QuadXY Quad(float l, float t, float r, float b) {
  // V0 top-left, V1 top-right, V2 bottom-left, V3 bottom-right, V4 = V2, V5 = V1.
  return {{{l, t}, {r, t}, {l, b}, {r, b}, {l, b}, {r, t}}};
}

TEST_F(LayerDrawTest, WhiteGraphIsLoadedOnceAndBoundByTheUntexturedStageKind3) {
  ASSERT_EQ(L::WhiteTextureGraph, -1);
  IDirect3DTexture9* white = L::WhiteGraphTexture();
  ASSERT_NE(white, nullptr);
  const int handle = L::WhiteTextureGraph;
  ASSERT_GE(handle, 0);
  int w = 0, h = 0;
  ASSERT_EQ(QueryGraphSize(handle, &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(Graph(handle)->orig->transColor, L::kWhiteTextureTransColor);
  EXPECT_EQ(L::WhiteGraphTexture(), white);  // kept
  EXPECT_EQ(L::WhiteTextureGraph, handle);

  // Blend mode 13 without a texture: stage 0 modulates the white texture.
  SetD3D9CallLogging(true);
  L::D3D9StateCache.blendMode = 13;
  L::D3D9StateCache.drawTexture = nullptr;
  L::D3D9StateCache.blendTexture = nullptr;
  L::D3D9StateCache.blendStatesDirty = 1;
  ClearD3D9CallLog();
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  EXPECT_TRUE(Has(D3D9CallLog(), "SetTexture(0, " + Id(white) + ") = S_OK"));

  // Deleting the graph forgets it; the next need loads it again.
  ASSERT_EQ(DeleteHandle(handle), 0);
  EXPECT_EQ(L::WhiteTextureGraph, -1);
  EXPECT_NE(L::WhiteGraphTexture(), nullptr);
  EXPECT_GE(L::WhiteTextureGraph, 0);
}

TEST_F(LayerDrawTest, RotatedDrawPlacesTheCentreByParityAndSnapsRightAngles) {
  const double kPi = 3.141592653589793;
  struct Case {
    const char* what;
    int w, h;
    double scale, angle;
    QuadXY want;
  };
  const Case cases[] = {
      {"4x4", 4, 4, 1.0, 0.0, Quad(7.5f, 7.5f, 11.5f, 11.5f)},
      {"5x5", 5, 5, 1.0, 0.0, Quad(7.5f, 7.5f, 12.5f, 12.5f)},
      {"5x4", 5, 4, 1.0, 0.0, Quad(7.5f, 8.5f, 12.5f, 12.5f)},
      // Turned a quarter clockwise: V0 (top-left) goes to the top-right; rule A
      // moves both axes by half a pixel.
      {"5x5 90", 5, 5, 1.0, kPi / 2, {{{12, 7}, {12, 12}, {7, 7}, {7, 12}, {7, 7}, {12, 12}}}},
      // Below the windows: snapped like a quarter turn.
      {"5x5 -90", 5, 5, 1.0, -kPi / 2, {{{7, 12}, {7, 7}, {12, 12}, {12, 7}, {12, 12}, {7, 7}}}},
      // Edges not upright: nothing is snapped; the f32 steps are kept.
      {"5x5 45",
       5,
       5,
       1.0,
       kPi / 4,
       {{{10.0f, 0x1.9db9dp+2f},
         {0x1.b12318p+3f, 10.0f},
         {0x1.9db9dp+2f, 10.0f},
         {10.0f, 0x1.b12318p+3f},
         {0x1.9db9dp+2f, 10.0f},
         {0x1.b12318p+3f, 10.0f}}}},
      // 5 wide and 4 high at a quarter turn: rule B, V0.x halfway between
      // whole numbers, so nothing is shifted.
      {"5x4 90", 5, 4, 1.0, kPi / 2, {{{11.5f, 7.5f}, {11.5f, 12.5f}, {7.5f, 7.5f}, {7.5f, 12.5f}, {7.5f, 7.5f}, {11.5f, 12.5f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int g = MakeGraph(c.w, c.h);
    ASSERT_NE(g, -1);
    Settle();
    const GraphRotateArgs a{10, 10, 10, 10, c.scale, c.angle, nullptr, 0, Graph(g), 0};
    ASSERT_EQ(DrawD3D9GraphRotated(&a), 0);
    ASSERT_EQ(L::VertexBatch.textureCount, 1);
    ASSERT_EQ(L::VertexBatch.vertexCount, 6);
    const L::BatchVertexTex1* v = Vertices1();
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(v[k].x, c.want[k][0]) << "V" << k;
      EXPECT_EQ(v[k].y, c.want[k][1]) << "V" << k;
    }
    ASSERT_EQ(DestroyGraph(g, 0), 0);
  }
}

}  // namespace
