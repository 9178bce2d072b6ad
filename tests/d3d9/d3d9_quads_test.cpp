// Boxes, box outlines, caller vertex arrays and graphs on free quads on the
// recording device.
#include "d3d9/d3d9_quads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/system.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_engine_fixture.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/texture_image.h"
#include "d3d9/vertex_capture_support.h"
#include "graphics/draw/drawcalls.h"
#include "graphics/draw/drawsettings.h"

namespace L = d3d9layer;

namespace {

struct V {
  float x, y, z;
  uint32_t colour;
  bool operator==(const V&) const = default;
};

class D3D9QuadsTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    // Left by other suites in the same process.
    L::BatchDrawSuppressed = 0;
    L::ForceStateResend = 0;
    ClearQuitMirror();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    records_.drawClip = clip_;
    L::FrontEndRecords = &records_;
    L::DrawDiffuseColor = 0xFFFFFFFFu;
    L::FlushVertexBatch(0);
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    L::FrontEndRecords = nullptr;
    D3D9LayerTest::TearDown();
  }
  // The pending batch vertices (position, z and colour).
  static std::vector<V> Pending() {
    std::vector<V> out;
    const int kind = L::VertexBatch.textureCount, stride = L::kBatchStride[kind];
    for (int i = 0; i < L::VertexBatch.vertexCount; ++i) {
      const uint8_t* p = L::VertexBatch.buffers[kind] + i * stride;
      V v;
      std::memcpy(&v.x, p, 12);
      std::memcpy(&v.colour, p + 16, 4);
      out.push_back(v);
    }
    return out;
  }
  // Marks every colour slot, so that the untouched ones show.
  static void MarkColours(uint32_t mark) {
    for (int kind = 0; kind < L::kBatchKinds; ++kind)
      for (int i = 0; i < 64; ++i) std::memcpy(L::VertexBatch.buffers[kind] + i * L::kBatchStride[kind] + 16, &mark, 4);
  }
  static std::vector<V> Quad(float l, float t, float r, float b, uint32_t c0, uint32_t c1) {
    const float z = 0.2f;
    return {{l, t, z, c0}, {r, t, z, c1}, {l, b, z, c1}, {r, b, z, c0}, {l, b, z, c1}, {r, t, z, c1}};
  }

  int32_t clip_[4] = {0, 0, 640, 480};
  DeviceFrontEndRecords records_{};
};

TEST_F(D3D9QuadsTest, WithoutADeviceEveryDrawRefuses) {
  L::TermDisplayDevice();
  Take();
  Vertex2D v[3]{};
  VertexArrayArgs a{v, 3, 4, 0, 0, 0, nullptr, 0, {}, 0};
  EXPECT_EQ(L::DrawD3D9BoxFilled(0, 0, 4, 4, 0), -1);
  EXPECT_EQ(L::DrawD3D9BoxOutline(0, 0, 4, 4, 0), -1);
  EXPECT_EQ(L::DrawD3D9VertexArray(&a), -1);
  EXPECT_TRUE(Take().empty());
}

// Each axis is ordered, then clipped; an empty result touches nothing. The
// colour is scaled by the diffuse colour and sits in vertices 0 and 3 only.
TEST_F(D3D9QuadsTest, FilledBoxIsOrderedClippedAndColouredFlat) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<float> box;  // empty: nothing drawn
  };
  const Case cases[] = {
      {10, 20, 30, 40, {10, 20, 30, 40}},
      {30, 20, 10, 40, {10, 20, 30, 40}},      // x2 < x1
      {30, 40, 10, 20, {10, 20, 30, 40}},      // both reversed
      {-5, 470, 8, 500, {0, 470, 8, 480}},     // clipped
      {700, 10, 800, 20, {}},                  // right of the clip
      {5, 5, 5, 50, {}},                       // no width
  };
  L::DrawDiffuseColor = 0x80FF8040u;
  const uint32_t colour = 0x00FF40C0u;  // red 255, green 64, blue 192
  const uint32_t expect = 0x80000000u | 255u << 16 | (0x80u * 64 / 255) << 8 | (0x40u * 192 / 255);
  const uint32_t mark = 0x12345678u;
  for (const Case& c : cases) {
    L::FlushVertexBatch(0);
    MarkColours(mark);
    Take();
    EXPECT_EQ(L::DrawD3D9BoxFilled(c.x1, c.y1, c.x2, c.y2, colour), 0);
    if (c.box.empty()) {
      EXPECT_TRUE(Pending().empty()) << c.x1;
      EXPECT_TRUE(Take().empty()) << c.x1;  // no state touched
    } else {
      EXPECT_EQ(Pending(), Quad(c.box[0], c.box[1], c.box[2], c.box[3], expect, mark)) << c.x1;
      EXPECT_EQ(L::VertexBatch.primitiveType, 4);
    }
  }
}

// A 16-bit screen's packed colour widens as the front-end's unpacking does
// (16 of 31 is 131), and z is the front-end's 2-D draw depth.
TEST_F(D3D9QuadsTest, BoxColourFromA16BitScreenAndTheDrawDepth) {
  const D3DFORMAT saved = L::D3D9Caps.backBufferFormat;
  L::D3D9Caps.backBufferFormat = D3DFMT_R5G6B5;
  const float depth = 0.75f;
  records_.drawDepth = &depth;
  L::DrawDiffuseColor = 0xC0FFFFFFu;
  EXPECT_EQ(L::DrawD3D9BoxFilled(0, 0, 2, 2, 0xF800u | 32u << 5 | 16u), 0);
  L::D3D9Caps.backBufferFormat = saved;
  const std::vector<V> p = Pending();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].colour, 0xC0000000u | 255u << 16 | (32u * 255 / 63) << 8 | 131u);
  EXPECT_EQ(p[0].z, 0.75f);
  EXPECT_EQ(p[5].z, 0.75f);
}

TEST_F(D3D9QuadsTest, BoxesInOneStateAreOneDrawCall) {
  L::BeginD3D9Scene();
  L::DrawD3D9BoxFilled(0, 0, 4, 4, 0);
  Take();
  L::DrawD3D9BoxFilled(10, 0, 14, 4, 0);
  L::DrawD3D9BoxOutline(20, 0, 24, 4, 0);
  EXPECT_TRUE(Take().empty());  // same draw-kind key: no state sent
  const int stride = L::kBatchStride[L::VertexBatch.textureCount];
  L::FlushVertexBatch(0);
  const Lines calls = Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "DrawPrimitiveUP(4, 12, " + std::to_string(stride) + ") = S_OK");
  for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].find("DrawPrimitiveUP"), std::string::npos);
}

// Four edge quads, every vertex coloured, no clipping; reversed corners give
// the ordered outline. At width 1 the right edge is the left edge's column and
// the bottom edge runs backwards.
TEST_F(D3D9QuadsTest, OutlineEdges) {
  struct Case {
    int x1, y1, x2, y2;
    int l, t, r, b;
  };
  const Case cases[] = {{2, 3, 12, 8, 2, 3, 12, 8}, {12, 3, 2, 8, 2, 3, 12, 8}, {5, 3, 6, 9, 5, 3, 6, 9},
                        {-10, -10, 700, 500, -10, -10, 700, 500}};
  L::DrawDiffuseColor = 0xFF808080u;
  const uint32_t c = 0xFF000000u | 0x80u * 255 / 255 << 16;
  for (const Case& k : cases) {
    L::FlushVertexBatch(0);
    ASSERT_EQ(L::DrawD3D9BoxOutline(k.x1, k.y1, k.x2, k.y2, 0x00FF0000u), 0);
    std::vector<V> expect;
    const auto add = [&](float l, float t, float r, float b) {
      const auto q = Quad(l, t, r, b, c, c);
      expect.insert(expect.end(), q.begin(), q.end());
    };
    const float l = k.l, t = k.t, r = k.r, b = k.b;
    add(l, t, r, t + 1);
    add(r - 1, t + 1, r, b);
    add(l, t + 1, l + 1, b);
    add(l + 1, b - 1, r - 1, b);
    EXPECT_EQ(Pending(), expect) << k.x1;
  }
  // The width-1 case: right and left edges share column 5; the bottom edge is from 6 to 5.
  L::FlushVertexBatch(0);
  L::DrawD3D9BoxOutline(5, 3, 6, 9, 0);
  const std::vector<V> p = Pending();
  EXPECT_EQ(p[6].x, p[12].x);
  EXPECT_EQ(p[18].x, 6.0f);
  EXPECT_EQ(p[19].x, 5.0f);
}

TEST_F(D3D9QuadsTest, OutlineDropsABoundDrawTexture) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  L::ApplyDrawKindStates(t, L::drawkind::kTextured);
  EXPECT_EQ(L::D3D9StateCache.drawTexture, t);
  EXPECT_EQ(L::DrawD3D9BoxOutline(0, 0, 4, 4, 0), 0);
  EXPECT_EQ(L::D3D9StateCache.drawTexture, nullptr);
  EXPECT_EQ(L::LastDrawKindTexture, nullptr);
  EXPECT_EQ(L::LastDrawKindFlags, 0x20u);
  L::FlushVertexBatch(0);
  L::ReleaseD3D9Object(t);
}

class D3D9VertexArrayTest : public D3D9QuadsTest {
 protected:
  void SetUp() override {
    D3D9QuadsTest::SetUp();
    for (auto*& t : textures_)
      ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    pieces_[0].texture = textures_[0];
    pieces_[1].texture = textures_[1];
    image_.pieceCount = 2;
    image_.pieces = pieces_;
    image_.req.hardware = 1;
    image_.req.alpha = 1;
    Take();
  }
  void TearDown() override {
    L::FlushVertexBatch(0);
    L::SetD3D9BlendTexture(nullptr, 0, 0);
    L::ApplyDrawKindStates(nullptr, 0x20);
    for (auto* t : textures_) L::ReleaseD3D9Object(t);
    D3D9QuadsTest::TearDown();
  }
  VertexArrayArgs Args(Vertex2D* v, int count, int piece) {
    return VertexArrayArgs{v, count, 4, 0, 0, 0, &image_, piece, {0.25f, 0.125f, 0.75f, 0.5f}, 0};
  }

  IDirect3DTexture9* textures_[2]{};
  OriginalImagePiece pieces_[2]{};
  OriginalImageTextures image_{};
};

TEST_F(D3D9VertexArrayTest, PieceOutsideTheImageRefusesWithoutACall) {
  Vertex2D v[6]{};
  for (int piece : {-1, 2, 100}) {
    VertexArrayArgs a = Args(v, 6, piece);
    EXPECT_EQ(L::DrawD3D9VertexArray(&a), -1) << piece;
  }
  EXPECT_TRUE(Take().empty());
  VertexArrayArgs last = Args(v, 6, 1);
  EXPECT_EQ(L::DrawD3D9VertexArray(&last), 0);
  EXPECT_EQ(L::LastDrawKindTexture, textures_[1]);
  EXPECT_EQ(L::LastDrawKindFlags, 0x5078u | 0x8000u);
  EXPECT_EQ(Take().back(), "DrawPrimitiveUP(4, 2, 28) = S_OK");
}

// Complete groups of six get the coordinates (mirrored with flip); the rest is
// left alone and still drawn.
TEST_F(D3D9VertexArrayTest, FilledCoordinatesOnCompleteQuadsOnly) {
  struct Case {
    int flip;
    float uL, uR;
  };
  for (const Case c : {Case{0, 0.25f, 0.75f}, Case{1, 0.75f, 0.25f}}) {
    Vertex2D v[7];
    for (Vertex2D& x : v) x = Vertex2D{0, 0, 0, 1, 0, -1.0f, -1.0f};
    VertexArrayArgs a = Args(v, 7, 0);
    a.fillTexcoords = 1;
    a.flip = c.flip;
    ASSERT_EQ(L::DrawD3D9VertexArray(&a), 0);
    const float expect[6][2] = {{c.uL, 0.125f}, {c.uR, 0.125f}, {c.uL, 0.5f},
                                {c.uR, 0.5f},   {c.uL, 0.5f},   {c.uR, 0.125f}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].u, expect[i][0]) << c.flip << " " << i;
      EXPECT_EQ(v[i].v, expect[i][1]) << c.flip << " " << i;
    }
    EXPECT_EQ(v[6].u, -1.0f);
    EXPECT_EQ(v[6].v, -1.0f);
    EXPECT_EQ(L::LastDrawKindFlags, 0x1000u | 0x8000u);
    EXPECT_EQ(Take().back(), "DrawPrimitiveUP(4, 2, 28) = S_OK");
  }
}

// Pending batch vertices go first; the FVF is set once; the blend texture is
// dropped; a world array adds depth and fog bits; without an image no texture.
TEST_F(D3D9VertexArrayTest, FlushesDropsTheBlendTextureAndSetsTheFormat) {
  L::SetD3D9BlendTexture(textures_[1], 8, 8);
  L::DrawD3D9BoxFilled(0, 0, 4, 4, 0);
  Vertex2D v[4]{};
  VertexArrayArgs a{v, 4, 5, 0x1, 0, 0, nullptr, 0, {}, 1};
  Take();
  L::D3D9StateCache.fvf = 0;
  ASSERT_EQ(L::DrawD3D9VertexArray(&a), 0);
  const Lines calls = Take();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "SetFVF(0x44) = S_OK");  // the pending box first, in its own format
  EXPECT_EQ(calls[1], "DrawPrimitiveUP(4, 2, 20) = S_OK");
  EXPECT_EQ(calls[calls.size() - 2], "SetFVF(0x144) = S_OK");
  EXPECT_EQ(calls.back(), "DrawPrimitiveUP(5, 2, 28) = S_OK");
  EXPECT_EQ(L::D3D9StateCache.blendTexture, nullptr);
  EXPECT_EQ(L::LastDrawKindTexture, nullptr);
  EXPECT_EQ(L::LastDrawKindFlags, 0x1u | 0x880u | 0x5078u);
  ASSERT_EQ(L::DrawD3D9VertexArray(&a), 0);
  EXPECT_EQ(Take(), Lines{"DrawPrimitiveUP(5, 2, 28) = S_OK"});
}

}  // namespace

namespace {

class D3D9SubBackBufferTest : public D3D9QuadsTest {};

// The copy is made once; drawing goes to it with the viewport on its whole
// surface, and the mask code sees it.
TEST_F(D3D9SubBackBufferTest, MadeAndCopiedOnce) {
  IDirect3DSurface9* back = L::D3D9State.backBuffer;
  EXPECT_EQ(L::UseD3D9SubBackBuffer(), 0);
  IDirect3DSurface9* sub = L::D3D9State.subBackBuffer;
  ASSERT_NE(sub, nullptr);
  const std::string backId = "#" + std::to_string(D3D9ObjectId(back)), subId = "#" + std::to_string(D3D9ObjectId(sub));
  Lines calls = Take();
  int copies = 0;
  for (const std::string& c : calls) copies += c.rfind("StretchRect(" + backId + ", null, " + subId, 0) == 0;
  EXPECT_EQ(copies, 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(L::D3D9StateCache.renderTargets[0], sub);
  EXPECT_EQ(L::D3D9StateCache.viewport.Width, static_cast<DWORD>(L::D3D9Screen.width));
  EXPECT_EQ(L::D3D9StateCache.viewport.Height, static_cast<DWORD>(L::D3D9Screen.height));
  EXPECT_EQ(L::ForceStateResend, 0);
  EXPECT_EQ(SubBackBufferSurface, sub);
  EXPECT_EQ(L::UseD3D9SubBackBuffer(), 0);
  EXPECT_TRUE(Take().empty());
  L::TermDisplayDevice();
  SubBackBufferSurface = nullptr;
}

TEST_F(D3D9SubBackBufferTest, RefusedSurfaceLeavesTheBackBuffer) {
  IDirect3DSurface9* target = L::D3D9StateCache.renderTargets[0];
  FailD3D9Call("CreateRenderTarget", 1);
  EXPECT_EQ(L::UseD3D9SubBackBuffer(), -1);
  EXPECT_EQ(L::D3D9State.subBackBuffer, nullptr);
  EXPECT_EQ(L::D3D9StateCache.renderTargets[0], target);
  for (const std::string& c : Take()) EXPECT_EQ(c.find("StretchRect"), std::string::npos) << c;
}

// The user-shader preparation: the draw-kind word, the constant areas, the
// vertex format and a blend block of the user textures, textures only.
class D3D9UserShaderDrawTest : public D3D9QuadsTest {
 protected:
  void SetUp() override {
    D3D9QuadsTest::SetUp();
    for (auto*& t : textures_)
      ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    g_textures = textures_;
    records_.fillDrawSettings = [](DeviceDrawSettings* s) {
      s->blendMode = g_blendMode;
      s->userTextures[0] = 11;
      s->userTextures[2] = 12;
      s->userPixelShader = 5;
    };
    L::ResolveGraphTexture = [](int handle) -> IDirect3DTexture9* {
      return handle == 11 ? g_textures[0] : handle == 12 ? g_textures[1] : nullptr;
    };
    L::ResolveShaderHandle = [](int handle, int, void** out) {
      *out = nullptr;
      return handle == 5 ? 0 : -1;
    };
    Take();
  }
  void TearDown() override {
    Unbind();
    L::ResolveGraphTexture = L::GraphFirstPieceTexture;
    L::ResolveShaderHandle = L::ShaderHandleObject;
    D3D9QuadsTest::TearDown();
  }
  void Unbind() {
    if (textures_[0] == nullptr) return;
    for (int s = 0; s < 8; ++s) L::D3D9DevSetTexture(static_cast<uint32_t>(s), nullptr);
    for (auto*& t : textures_) L::ReleaseD3D9Object(t), t = nullptr;
  }
  static inline IDirect3DTexture9** g_textures = nullptr;
  static inline int g_blendMode = 0;
  IDirect3DTexture9* textures_[2]{};
};

TEST_F(D3D9UserShaderDrawTest, StatesForTheUserShaders) {
  struct Case {
    uint32_t extra;
    int declaration, preTransformed, filter, blendMode;
    uint32_t word, areas, fvf;
    int blendOn;
  };
  const Case cases[] = {
      {0x0, -1, 1, 1, 0, 0x3500, 0x3, 0x2C4, 0},
      {0x1, -1, 0, 0, 1, 0x7501, 0x9, 0x2D2, 1},
      {0x0, -1, 1, 0, 6, 0x3500, 0x9, 0x2C4, 0},
      {0x0, 0, 1, 1, 2, 0x3500, 0x3, 0x0, 1},  // a declaration: no vertex format
  };
  for (const Case& c : cases) {
    g_blendMode = c.blendMode;
    L::D3D9StateCache.blendStatesDirty = L::D3D9StateCache.blendTexturesDirty = 0;
    DrawStatesChanged = 0;
    EXPECT_EQ(L::PrepareD3D9UserShaderDraw(c.extra, c.declaration, c.preTransformed, c.filter), 0) << c.word;
    EXPECT_EQ(L::LastDrawKindFlags, c.word);
    EXPECT_EQ(L::GetShaderConstManager()->areaMask, c.areas);
    EXPECT_EQ(L::D3D9StateCache.fvf, c.fvf);
    const L::D3D9BlendBlock& b = L::D3D9CurrentBlend;
    EXPECT_EQ(b.stageCount, 3);
    EXPECT_EQ(b.stages[0].texture, reinterpret_cast<uintptr_t>(textures_[0]));
    EXPECT_EQ(b.stages[2].texture, reinterpret_cast<uintptr_t>(textures_[1]));
    EXPECT_EQ(b.alphaTestEnable, 1);
    EXPECT_EQ(b.alphaRef, 8);
    EXPECT_EQ(b.alphaFunc, 5);
    EXPECT_EQ(b.alphaBlendEnable, c.blendOn) << c.blendMode;
    for (int s = 0; s < 8; ++s) EXPECT_EQ(b.stages[s].texCoordIndex, s);
    // The next ordinary draw derives its states again.
    EXPECT_EQ(L::D3D9StateCache.blendStatesDirty, 1);
    EXPECT_EQ(L::D3D9StateCache.blendTexturesDirty, 1);
    EXPECT_EQ(DrawStatesChanged, 1);
  }
}

TEST_F(D3D9UserShaderDrawTest, Refusals) {
  EXPECT_EQ(L::PrepareD3D9UserShaderDraw(0, 2, 1, 0), -1);  // past the declaration table
  EXPECT_TRUE(Take().empty());
  records_.fillDrawSettings = [](DeviceDrawSettings* s) { s->userPixelShader = 6; };
  EXPECT_EQ(L::PrepareD3D9UserShaderDraw(0, -1, 1, 0), -1);  // the pixel shader's answer
  Unbind();
  L::TermDisplayDevice();
  Take();
  EXPECT_EQ(L::PrepareD3D9UserShaderDraw(0, -1, 1, 0), -1);
  EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------------------
// Graphs on free quads, in the whole engine

class LayerQuadTest : public LayerEngineFixture {
 protected:
  void SetUp() override {
    LayerEngineFixture::SetUp();
    StartHardware();
    L::FlushVertexBatch(0);
  }
  static const L::BatchVertexTex1* Pending1() {
    return reinterpret_cast<const L::BatchVertexTex1*>(L::VertexBatch.buffers[1]);
  }
  // Corners top-left, top-right, bottom-left, bottom-right.
  static GraphQuadArgs Args(const GraphRecord* g, std::array<float, 8> c, const GraphRecord* blend = nullptr) {
    GraphQuadArgs a{{}, g, blend, 0, 0};
    std::copy(c.begin(), c.end(), a.corners);
    return a;
  }
};

struct XYUV {
  float x, y, u, v;
};

// Six batched vertices of corners 1, 2, 3, 4, 3, 2, with the piece's own
// coordinates; a mirrored quad exchanges the middle two of each triangle;
// opposite edges within a pixel of each other still make a parallelogram.
TEST_F(LayerQuadTest, ParallelogramsGoIntoTheBatch) {
  const int g = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  const GraphDrawInfo& info = Graph(g)->drawInfo[0];
  const float uL = info.corners[0].u, vT = info.corners[0].v, uR = info.corners[1].u, vB = info.corners[2].v;
  struct Case {
    const char* what;
    std::array<float, 8> corners;
    std::array<int, 6> order;  // corner of each vertex
  };
  const Case cases[] = {
      {"sheared", {10, 10, 20, 12, 12, 30, 22, 32}, {0, 1, 2, 3, 2, 1}},
      {"0.9 apart", {10, 10, 20, 10, 10, 20, 20.9f, 20}, {0, 1, 2, 3, 2, 1}},
      {"mirrored", {20, 10, 10, 10, 20, 20, 10, 20}, {0, 2, 1, 3, 1, 2}},
  };
  const float uv[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  L::DrawDiffuseColor = 0x80FF4020u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    L::FlushVertexBatch(0);
    for (int k = 0; k < 6; ++k) const_cast<L::BatchVertexTex1*>(Pending1())[k].color = 0xDEADBEEFu;
    const GraphQuadArgs a = Args(Graph(g), c.corners);
    ASSERT_EQ(L::DrawD3D9GraphQuad(&a), 0);
    ASSERT_EQ(L::VertexBatch.textureCount, 1);
    ASSERT_EQ(L::VertexBatch.vertexCount, 6);
    for (int k = 0; k < 6; ++k) {
      const L::BatchVertexTex1& v = Pending1()[k];
      const int o = c.order[k];
      EXPECT_EQ(v.x, c.corners[2 * o]) << "V" << k;
      EXPECT_EQ(v.y, c.corners[2 * o + 1]) << "V" << k;
      EXPECT_EQ(v.u, uv[o][0]) << "V" << k;
      EXPECT_EQ(v.v, uv[o][1]) << "V" << k;
      EXPECT_EQ(v.z, 0.2f) << "V" << k;
      EXPECT_EQ(v.rhw, 1.0f) << "V" << k;
      EXPECT_EQ(v.color, k == 0 || k == 3 ? 0x80FF4020u : 0xDEADBEEFu) << "V" << k;
    }
  }
}

// A quad whose opposite edges differ by a pixel or more is an 8 x 8 grid drawn
// at once; coordinates are pulled in by a thousandth of a texel except at the
// texture's own border.
TEST_F(LayerQuadTest, GeneralQuadIsAnEightByEightGrid) {
  struct Case {
    const char* what;
    int w, h;
    float uFar, vFar;  // the bottom-right corner's coordinates
  };
  const Case cases[] = {{"texture filled", 4, 4, 1.0f, 1.0f}, {"texture larger", 5, 6, 0.625f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int g = MakeGraph(c.w, c.h);
    ASSERT_NE(g, -1);
    const GraphDrawInfo& info = Graph(g)->drawInfo[0];
    ASSERT_EQ(info.corners[0].u, 0.0f);
    ASSERT_EQ(info.corners[3].u, c.uFar);
    ASSERT_EQ(info.corners[3].v, c.vFar);
    const float u1 = c.uFar < 1.0f ? c.uFar - 0.001f * c.uFar / static_cast<float>(c.w) : c.uFar;
    const float v1 = c.vFar < 1.0f ? c.vFar - 0.001f * c.vFar / static_cast<float>(c.h) : c.vFar;
    L::FlushVertexBatch(0);
    VertexCaptureDevice capture;
    // Right edge 49 longer at the bottom: row i runs from (0, 10i) to (70 + 7i, 10i).
    const GraphQuadArgs a = Args(Graph(g), {0, 0, 70, 0, 0, 70, 119, 70});
    ASSERT_EQ(L::DrawD3D9GraphQuad(&a), 0);
    EXPECT_EQ(L::VertexBatch.vertexCount, 0);
    ASSERT_EQ(capture.draws.size(), 1u);
    const VertexCaptureDevice::Draw& d = capture.draws[0];
    EXPECT_EQ(d.type, 5);
    EXPECT_FALSE(d.indices.empty());
    ASSERT_EQ(d.VertexCount(), 64u);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        const auto v = d.Vertex<L::BatchVertexTex1>(static_cast<size_t>(i * 8 + j));
        EXPECT_EQ(v.x, static_cast<float>((10 + i) * j)) << i << "," << j;
        EXPECT_EQ(v.y, static_cast<float>(10 * i)) << i << "," << j;
        EXPECT_EQ(v.rhw, 1.0f);
        if (j == 0) {
          EXPECT_EQ(v.u, 0.0f) << "no inset at the texture's left border";
        }
        if (j == 7) {
          EXPECT_EQ(v.u, u1) << i;
        }
        if (i == 7) {
          EXPECT_EQ(v.v, v1) << j;
        }
      }
    ASSERT_EQ(DestroyGraph(g, 0), 0);
  }
}

// Each piece of a graph in two textures gets its corners placed over the quad
// and its own texture: the switch draws the first piece's six vertices.
TEST_F(LayerQuadTest, PiecesAcrossTwoTexturesArePlacedOverTheQuad) {
  const int g = MakeGraphInPieces(16, 8, 8);
  ASSERT_NE(g, -1);
  const GraphRecord* r = Graph(g);
  ASSERT_EQ(r->pieceCount, 2);
  VertexCaptureDevice capture;
  const GraphQuadArgs a = Args(r, {100, 100, 132, 100, 100, 116, 132, 116});
  ASSERT_EQ(L::DrawD3D9GraphQuad(&a), 0);
  EXPECT_EQ(L::D3D9StateCache.drawTexture, r->drawInfo[1].piece->texture);
  L::FlushVertexBatch(0);
  ASSERT_EQ(capture.draws.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const VertexCaptureDevice::Draw& d = capture.draws[static_cast<size_t>(p)];
    EXPECT_EQ(d.type, 4);
    ASSERT_EQ(d.VertexCount(), 6u);
    const GraphDrawCorner* c = r->drawInfo[p].corners;
    const float l = 100.0f + 16.0f * static_cast<float>(p), rgt = l + 16.0f;
    const XYUV want[6] = {{l, 100, c[0].u, c[0].v},   {rgt, 100, c[1].u, c[0].v}, {l, 116, c[0].u, c[2].v},
                          {rgt, 116, c[1].u, c[2].v}, {l, 116, c[0].u, c[2].v},   {rgt, 100, c[1].u, c[0].v}};
    for (int k = 0; k < 6; ++k) {
      const auto v = d.Vertex<L::BatchVertexTex1>(static_cast<size_t>(k));
      EXPECT_EQ(v.x, want[k].x) << "V" << k;
      EXPECT_EQ(v.y, want[k].y) << "V" << k;
      EXPECT_EQ(v.u, want[k].u) << "V" << k;
      EXPECT_EQ(v.v, want[k].v) << "V" << k;
    }
  }
}

// While a blend graph is set the corners are truncated and the graph is bent
// along its diagonal from corner 2 to corner 3: one strip of two-texture
// vertices per piece, drawn at once.
TEST_F(LayerQuadTest, BlendGraphQuadDrawsAStripPerPiece) {
  const int g = MakeGraph(4, 4), b = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);
  ASSERT_EQ(SetBlendGraphParam(b, 0, 128, 0), 0);
  const GraphDrawCorner* c = Graph(g)->drawInfo[0].corners;
  const float bw = static_cast<float>(Graph(b)->drawInfo[0].piece->texW);
  struct Case {
    const char* what;
    std::array<float, 8> corners;
    std::array<XYUV, 4> placed;  // corners 0-3: position and own coordinates
    std::array<int, 4> order;
  };
  const Case cases[] = {
      // Corner 4 (below the diagonal) by the map through corners 4, 3, 2.
      {"bent", {10.7f, 10.2f, 18, 10, 10, 18.9f, 20, 22},
       {{{9.5f, 9.5f, c[0].u, c[0].v}, {17.5f, 9.5f, c[1].u, c[1].v}, {9.5f, 17.5f, c[2].u, c[2].v},
         {19.5f, 21.5f, c[3].u, c[3].v}}},
       {0, 1, 2, 3}},
      // Mirrored: the strip's middle vertices are exchanged.
      {"mirrored", {18, 10, 10, 10, 18, 18, 8, 22},
       {{{17.5f, 9.5f, c[0].u, c[0].v}, {9.5f, 9.5f, c[1].u, c[1].v}, {17.5f, 17.5f, c[2].u, c[2].v},
         {7.5f, 21.5f, c[3].u, c[3].v}}},
       {0, 2, 1, 3}},
  };
  L::DrawDiffuseColor = 0xFF102030u;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VertexCaptureDevice capture;
    const GraphQuadArgs a = Args(Graph(g), k.corners, Graph(b));
    ASSERT_EQ(L::DrawD3D9GraphQuad(&a), 0);
    EXPECT_EQ(L::VertexBatch.vertexCount, 0);
    ASSERT_EQ(capture.draws.size(), 1u);
    const VertexCaptureDevice::Draw& d = capture.draws[0];
    EXPECT_EQ(d.type, 5);
    EXPECT_EQ(d.count, 2u);
    ASSERT_EQ(d.stride, 40u);
    for (int n = 0; n < 4; ++n) {
      const auto v = d.Vertex<L::BatchVertexTex2>(static_cast<size_t>(n));
      const int o = k.order[n];
      const XYUV& w = k.placed[o];
      EXPECT_EQ(v.x, w.x) << "V" << n;
      EXPECT_EQ(v.y, w.y) << "V" << n;
      EXPECT_EQ(v.z, 0.2f);
      EXPECT_EQ(v.rhw, 1.0f);
      EXPECT_EQ(v.color, 0xFF102030u);
      EXPECT_EQ(v.specular, 0xFFFFFFFFu);
      EXPECT_EQ(v.u2, w.u) << "V" << n;
      EXPECT_EQ(v.v2, w.v) << "V" << n;
      EXPECT_EQ(v.u1, (o == 1 || o == 3 ? 4.0f : 0.0f) / bw) << "V" << n;
    }
  }
  EXPECT_EQ(L::D3D9StateCache.fvf, 0x2C4u);
}

// A rectangle goes to the stretched draw (batched); without the blend graph's
// record two bound textures draw nothing and give -1; a blend graph of another
// piece count blends every piece with its first piece.
TEST_F(LayerQuadTest, BlendGraphQuadEdges) {
  const int g = MakeGraphInPieces(16, 8, 8);
  const int b = MakeGraph(16, 8);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);
  ASSERT_EQ(Graph(g)->pieceCount, 2);
  ASSERT_EQ(Graph(b)->pieceCount, 1);
  ASSERT_EQ(SetBlendGraphParam(b, 0, 128, 0), 0);
  VertexCaptureDevice capture;

  const GraphQuadArgs rect = Args(Graph(g), {10.5f, 10, 26, 10, 10, 18, 26, 18.2f}, Graph(b));
  ASSERT_EQ(L::DrawD3D9GraphQuad(&rect), 0);
  EXPECT_EQ(L::VertexBatch.textureCount, 2);
  EXPECT_EQ(L::VertexBatch.vertexCount, 6);  // the second piece; the first went with the texture switch
  for (const VertexCaptureDevice::Draw& d : capture.draws) EXPECT_EQ(d.type, 4);
  L::FlushVertexBatch(0);
  capture.draws.clear();

  const int refusals = L::GraphDrawRefusals;
  const GraphQuadArgs noRecord = Args(Graph(g), {10, 10, 26, 12, 10, 18, 26, 20});
  EXPECT_EQ(L::DrawD3D9GraphQuad(&noRecord), -1);
  EXPECT_TRUE(capture.draws.empty());
  EXPECT_EQ(L::GraphDrawRefusals, refusals + 1);

  const GraphQuadArgs pieces = Args(Graph(g), {10, 10, 26, 12, 10, 18, 26, 20}, Graph(b));
  ASSERT_EQ(L::DrawD3D9GraphQuad(&pieces), 0);
  ASSERT_EQ(capture.draws.size(), 2u);
  const OriginalImagePiece* bp = Graph(b)->drawInfo[0].piece;
  EXPECT_EQ(L::D3D9StateCache.blendTexture, bp->texture);
  const float bw = static_cast<float>(bp->texW);
  // The second piece starts 8 pixels into the blend graph's only piece.
  EXPECT_EQ(capture.draws[1].Vertex<L::BatchVertexTex2>(0).u1, 8.0f / bw);
}

TEST_F(LayerQuadTest, WithoutADeviceTheQuadIsRefused) {
  const int g = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  IDirect3DDevice9* device = L::D3D9State.device;
  L::EndD3D9Scene();
  L::D3D9State.device = nullptr;
  const int refusals = L::GraphDrawRefusals;
  const GraphQuadArgs a = Args(Graph(g), {0, 0, 4, 0, 0, 4, 4, 4});
  EXPECT_EQ(L::DrawD3D9GraphQuad(&a), -1);
  EXPECT_EQ(L::GraphDrawRefusals, refusals + 1);
  L::D3D9State.device = device;
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
}

// The front-end's free-quad call reaches the device, its corners reordered.
TEST_F(LayerQuadTest, PublicQuadCallReachesTheDevice) {
  const int g = MakeGraph(4, 4);
  ASSERT_NE(g, -1);
  ASSERT_EQ(DrawGraphQuadF(10, 10, 20, 12, 22, 32, 12, 30, g, 1), 0);
  ASSERT_EQ(L::VertexBatch.vertexCount, 6);
  EXPECT_EQ(Pending1()[2].x, 12.0f);  // bottom-left
  EXPECT_EQ(Pending1()[3].y, 32.0f);  // bottom-right
  EXPECT_EQ(L::LastDrawKindFlags & 0x1u, 0x1u);
}

}  // namespace
