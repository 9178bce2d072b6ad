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
#include "d3d9/d3d9_engine_fixture.h"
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
  EXPECT_EQ(Take(),
            (Lines{"SetPixelShader(" + Id(pObject) + ") = S_OK", "SetVertexShader(" + Id(vObject) + ") = S_OK"}));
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

  // On the device: a textured blend with shaders in use binds the picked object
  // (the set-up's own objects are put back after).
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
  L::BasePixelShaders = saved;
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

class LayerDrawTest : public LayerEngineFixture {
 protected:
  void SetUp() override {
    LayerEngineFixture::SetUp();
    StartHardware();
  }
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
    int turn = 0;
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
      {"5x4 90",
       5,
       4,
       1.0,
       kPi / 2,
       {{{11.5f, 7.5f}, {11.5f, 12.5f}, {7.5f, 7.5f}, {7.5f, 12.5f}, {7.5f, 7.5f}, {11.5f, 12.5f}}}},
      // 1 x 1 at scale 0.1: at 3 degrees its edges are upright within 0.01 and
      // the angle is in the window around 0, so rule A shifts both axes; at 5
      // degrees the angle is outside every window.
      {"1x1 3",
       1,
       1,
       0.1,
       3 * kPi / 180,
       {{{0x1.1e7c66p+3f, 0x1.1e5186p+3f},
         {0x1.21ae7ap+3f, 0x1.1e7c66p+3f},
         {0x1.1e5186p+3f, 0x1.21839ap+3f},
         {0x1.21839ap+3f, 0x1.21ae7ap+3f},
         {0x1.1e5186p+3f, 0x1.21839ap+3f},
         {0x1.21ae7ap+3f, 0x1.1e7c66p+3f}}}},
      {"1x1 5",
       1,
       1,
       0.1,
       5 * kPi / 180,
       {{{0x1.2e8ba8p+3f, 0x1.2e4442p+3f},
         {0x1.31bbbep+3f, 0x1.2e8ba8p+3f},
         {0x1.2e4442p+3f, 0x1.317458p+3f},
         {0x1.317458p+3f, 0x1.31bbbep+3f},
         {0x1.2e4442p+3f, 0x1.317458p+3f},
         {0x1.31bbbep+3f, 0x1.2e8ba8p+3f}}}},
      // turn 1 mirrors left to right, any other value does not; a negative
      // scale reflects through the centre.
      {"4x4 turn 1", 4, 4, 1.0, 0.0, Quad(11.5f, 7.5f, 7.5f, 11.5f), 1},
      {"4x4 turn 2", 4, 4, 1.0, 0.0, Quad(7.5f, 7.5f, 11.5f, 11.5f), 2},
      {"4x4 scale -1", 4, 4, -1.0, 0.0, Quad(11.5f, 11.5f, 7.5f, 7.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int g = MakeGraph(c.w, c.h);
    ASSERT_NE(g, -1);
    Settle();
    const GraphRotateArgs a{10, 10, 10, 10, c.scale, c.angle, nullptr, c.turn, Graph(g), 0};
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

TEST_F(LayerDrawTest, PlainDrawClipsOnTheProcessorAndMovesTheCoordinates) {
  const int g = MakeGraph(32, 32);
  ASSERT_NE(g, -1);
  const GraphRecord* r = Graph(g);
  const GraphDrawInfo& info = r->drawInfo[0];
  const float texW = static_cast<float>(info.piece->texW);
  ASSERT_EQ(SetDrawingClip(0, 0, 640, 480), 0);
  Settle();
  const GraphDrawArgs a{-8, 0, -8, 0, r, 0, nullptr};
  ASSERT_EQ(DrawD3D9Graph(&a), 0);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  const L::BatchVertexTex1* v = Vertices1();
  // V0 and V2 (and V4) move from -8.5 to 0; their u grows by 8.5 texels. Once
  // clipped, the top edge at -0.5 is clamped to the clip's 0 as well.
  const float u0 = info.corners[0].u + 8.5f / texW, u1 = info.corners[1].u;
  const float want[6][3] = {{0.0f, 0.0f, u0}, {23.5f, 0.0f, u1}, {0.0f, 31.5f, u0},
                            {23.5f, 31.5f, u1}, {0.0f, 31.5f, u0}, {23.5f, 0.0f, u1}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].x, want[k][0]) << "V" << k;
    EXPECT_EQ(v[k].y, want[k][1]) << "V" << k;
    EXPECT_EQ(v[k].u, want[k][2]) << "V" << k;
    EXPECT_EQ(v[k].z, 0.2f) << "V" << k;
  }
  EXPECT_EQ(v[0].v, info.corners[0].v + 0.5f / static_cast<float>(info.piece->texH));
  EXPECT_EQ(v[2].v, info.corners[2].v);
  // Only V0 and V3 carry the colour: the others keep the buffer's.
  EXPECT_EQ(v[0].color, L::DrawDiffuseColor);
  EXPECT_EQ(v[3].color, L::DrawDiffuseColor);

  // Wholly left of the clip: nothing appended, the scene already open.
  Settle();
  L::EndD3D9Scene();
  const GraphDrawArgs left{-32, 0, -32, 0, r, 0, nullptr};
  EXPECT_EQ(DrawD3D9Graph(&left), 0);
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  EXPECT_EQ(L::D3D9SceneOpen, 1);
}

TEST_F(LayerDrawTest, StretchedDrawMirrorsAndRefusesAnEmptyRectangle) {
  const int g = MakeGraph(10, 8);
  ASSERT_NE(g, -1);
  const GraphRecord* r = Graph(g);
  Settle();
  const GraphStretchArgs a{100, 0, 100, 0, 50, 40, r, nullptr, 0, 1};
  ASSERT_EQ(DrawD3D9GraphStretched(&a), 0);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  const QuadXY want = Quad(99.5f, -0.5f, 49.5f, 39.5f);
  const L::BatchVertexTex1* v = Vertices1();
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].x, want[k][0]) << "V" << k;
    EXPECT_EQ(v[k].y, want[k][1]) << "V" << k;
  }
  EXPECT_EQ(v[0].u, r->drawInfo[0].corners[0].u);  // texel 0 at the right edge

  struct Case {
    int x1, y1;
    float fx1, fy1, fx2, fy2;
    int intCorners;
  };
  const Case refused[] = {{5, 5, 5, 5, 5, 20, 1}, {5, 5, 5, 5, 20, 5, 1}, {10, 0, 10.2f, 0, 10.8f, 20, 0}};
  Settle();
  for (const Case& c : refused) {
    const GraphStretchArgs e{c.x1, c.y1, c.fx1, c.fy1, c.fx2, c.fy2, r, nullptr, 0, c.intCorners};
    EXPECT_EQ(DrawD3D9GraphStretched(&e), -1) << c.fx1 << " " << c.fx2;
  }
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
}

TEST_F(LayerDrawTest, WithoutADeviceOrWithScaleZeroNothingIsTouched) {
  const int g = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  const GraphRecord* r = Graph(g);
  Settle();
  const GraphRotateArgs zero{10, 10, 10, 10, 0.0, 0.5, nullptr, 0, r, 0};
  const GraphRotateArgs negativeZero{10, 10, 10, 10, -0.0, 0.5, nullptr, 0, r, 0};
  EXPECT_EQ(DrawD3D9GraphRotated(&zero), -1);
  EXPECT_EQ(DrawD3D9GraphRotated(&negativeZero), -1);
  IDirect3DDevice9* device = L::D3D9State.device;
  L::EndD3D9Scene();
  L::D3D9State.device = nullptr;
  const GraphDrawArgs plain{0, 0, 0, 0, r, 0, nullptr};
  const GraphStretchArgs stretched{0, 0, 0, 0, 8, 8, r, nullptr, 0, 1};
  const GraphRotateArgs rotated{10, 10, 10, 10, 1.0, 0.0, nullptr, 0, r, 0};
  EXPECT_EQ(DrawD3D9Graph(&plain), -1);
  EXPECT_EQ(DrawD3D9GraphStretched(&stretched), -1);
  EXPECT_EQ(DrawD3D9GraphRotated(&rotated), -1);
  L::D3D9State.device = device;
  EXPECT_EQ(L::D3D9SceneOpen, 0);
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
}

TEST_F(LayerDrawTest, BlendGraphDrawsTwoTextureVerticesWithoutTheSnap) {
  const int g = MakeGraph(5, 5);
  const int b = MakeGraph(8, 8);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);
  const GraphRecord* r = Graph(g);
  const GraphRecord* br = Graph(b);
  const OriginalImagePiece* bp = br->drawInfo[0].piece;
  const int params[2] = {128, 0};
  L::SetD3D9BlendGraphParam(0, params);
  L::SetD3D9BlendTexture(static_cast<IDirect3DTexture9*>(bp->texture), bp->texW, bp->texH);
  Settle();
  const GraphRotateArgs a{10, 10, 10, 10, 1.0, 3.141592653589793 / 2, br, 0, r, 0};
  ASSERT_EQ(DrawD3D9GraphRotated(&a), 0);
  ASSERT_EQ(L::VertexBatch.textureCount, 2);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  const L::BatchVertexTex2* v = Vertices2();
  const QuadXY want = {{{12.5f, 7.5f}, {12.5f, 12.5f}, {7.5f, 7.5f}, {7.5f, 12.5f}, {7.5f, 7.5f}, {12.5f, 12.5f}}};
  // Blend coordinates from the graph's own corners over the blend texture.
  const float bu[6] = {0, 5, 0, 5, 0, 5}, bv[6] = {0, 0, 5, 5, 5, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].x, want[k][0]) << "V" << k;
    EXPECT_EQ(v[k].y, want[k][1]) << "V" << k;
    EXPECT_EQ(v[k].u1, bu[k] * (1.0f / static_cast<float>(bp->texW))) << "V" << k;
    EXPECT_EQ(v[k].v1, bv[k] * (1.0f / static_cast<float>(bp->texH))) << "V" << k;
  }
  EXPECT_EQ(v[0].u2, r->drawInfo[0].corners[0].u);
  EXPECT_EQ(v[1].u2, r->drawInfo[0].corners[1].u);
}

TEST_F(LayerDrawTest, PiecesDrawOneQuadEachAndPairWithTheBlendGraph) {
  const int g = MakeGraphInPieces(16, 8, 8);
  const int b = MakeGraph(16, 8);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);
  const GraphRecord* r = Graph(g);
  const GraphRecord* br = Graph(b);
  ASSERT_EQ(r->pieceCount, 2);
  ASSERT_EQ(br->pieceCount, 1);
  // One texture: each piece binds its own texture; the switch draws the
  // first piece's quad, and the second one is pending.
  auto draws = [] {
    int n = 0;
    for (const std::string& l : D3D9CallLog()) n += l.rfind("DrawPrimitiveUP(4, 2, ", 0) == 0;
    return n;
  };
  SetD3D9CallLogging(true);
  Settle();
  ClearD3D9CallLog();
  const GraphDrawArgs a{10, 10, 10, 10, r, 0, nullptr};
  ASSERT_EQ(DrawD3D9Graph(&a), 0);
  EXPECT_EQ(draws(), 1);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  EXPECT_EQ(Vertices1()[0].x, 17.5f);
  EXPECT_EQ(L::D3D9StateCache.drawTexture, r->drawInfo[1].piece->texture);

  // A blend graph of one piece: both pieces use it, at their own offsets.
  const OriginalImagePiece* bp = br->drawInfo[0].piece;
  const int params[2] = {128, 0};
  L::SetD3D9BlendGraphParam(0, params);
  L::SetD3D9BlendTexture(static_cast<IDirect3DTexture9*>(bp->texture), bp->texW, bp->texH);
  Settle();
  ClearD3D9CallLog();
  const GraphDrawArgs blended{10, 10, 10, 10, r, 0, br};
  ASSERT_EQ(DrawD3D9Graph(&blended), 0);
  EXPECT_EQ(draws(), 1);
  ASSERT_EQ(L::VertexBatch.textureCount, 2);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  const float inv = 1.0f / static_cast<float>(bp->texW);
  EXPECT_EQ(Vertices2()[0].u1, 8.0f * inv);
  EXPECT_EQ(Vertices2()[1].u1, 16.0f * inv);
  EXPECT_EQ(L::D3D9StateCache.blendTexture, bp->texture);
}

TEST_F(LayerDrawTest, PublicDrawCallsReachTheDevice) {
  const int g = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  Settle();
  EXPECT_EQ(BlitGraph(10, 10, g, 0), 0);
  EXPECT_EQ(BlitGraphStretched(10, 10, 30, 30, g, 0), 0);
  EXPECT_EQ(BlitGraphRotated(10, 10, 1.0, 0.5, g, 0, 0), 0);
  EXPECT_EQ(L::VertexBatch.vertexCount, 18);
}

}  // namespace
