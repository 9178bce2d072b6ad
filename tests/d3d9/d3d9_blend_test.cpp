// Blend-state application on the recording device: what a combination of
// blend inputs sends, the quick re-bind, caller blocks and the kind change.
#include "d3d9/d3d9_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_state3d.h"

namespace L = d3d9layer;
using namespace d3d9layer::d3dv;

namespace {

const char* OpName(int op) {
  switch (op) {
    case 1: return "DIS";
    case 2: return "SEL1";
    case 3: return "SEL2";
    case 4: return "MOD";
    case 5: return "MOD2X";
    case 6: return "MOD4X";
    case 7: return "ADD";
    case 10: return "SUB";
    case 12: return "BDA";
    case 14: return "BFA";
    case 16: return "BCA";
    default: return "?";
  }
}

std::string ArgName(int a) {
  static const char* names[] = {"D", "C", "T", "F", "S", "TMP"};
  std::string s = a & 0x10 ? "~" : "";
  return s + ((a & 0xF) < 6 ? names[a & 0xF] : "?");
}

// What the device received, read back from the call log.
struct Sent {
  std::map<int, uint32_t> rs;                    // render states
  std::map<std::pair<int, int>, uint32_t> tss;  // (stage, type)
  std::map<int, std::string> textures;           // stage -> "#n" or "null"
  std::string c5;

  bool Has(int stage, int type) const { return tss.count({stage, type}) != 0; }
  std::string Operation(int stage, int op, int a1, int a2) const {
    if (!Has(stage, op)) return "";
    std::string s = OpName(static_cast<int>(tss.at({stage, op}))) + std::string("(");
    if (Has(stage, a1)) s += ArgName(static_cast<int>(tss.at({stage, a1})));
    if (Has(stage, a2)) s += "," + ArgName(static_cast<int>(tss.at({stage, a2})));
    return s + ")";
  }
  // "colour/alpha@set" of one stage.
  std::string Stage(int s) const {
    std::string r = Operation(s, kTssColorOp, kTssColorArg1, kTssColorArg2) + "/" +
                    Operation(s, kTssAlphaOp, kTssAlphaArg1, kTssAlphaArg2);
    if (Has(s, kTssTexCoordIndex)) r += "@" + std::to_string(tss.at({s, kTssTexCoordIndex}));
    return r;
  }
};

Sent Parse(const Lines& log) {
  Sent out;
  for (const std::string& l : log) {
    int a, b;
    unsigned v;
    char obj[32];
    if (std::sscanf(l.c_str(), "SetRenderState(%d, 0x%X)", &a, &v) == 2) out.rs[a] = v;
    if (std::sscanf(l.c_str(), "SetTextureStageState(%d, %d, 0x%X)", &a, &b, &v) == 3) out.tss[{a, b}] = v;
    if (std::sscanf(l.c_str(), "SetTexture(%d, %31[^)])", &a, obj) == 2) out.textures[a] = obj;
  }
  return out;
}

class D3D9BlendTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::InitShaderConstManager(L::GetShaderConstManager());
    L::SelectShaderConstAreas(L::GetShaderConstManager(), 1);
    for (IDirect3DTexture9** t : {&draw_, &blend_, &white_})
      ASSERT_EQ(L::D3D9DevCreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t, nullptr), D3D_OK);
    const uint32_t code[] = {0xFFFF0101u, 0x0000FFFFu};
    ASSERT_EQ(L::D3D9DevCreatePixelShader(code, &shader_), D3D_OK);
    self_ = this;
    L::GetWhiteTexture = [] { return self_->white_; };
    L::PickBuiltinPixelShader = [](int textured, int blendEntry, int stageKind, int ignore, int alphaIgnored) {
      self_->picked_ = {textured, blendEntry, stageKind, ignore, alphaIgnored};
      return self_->shader_;
    };
    SetD3D9CallLogging(true);
    ClearD3D9CallLog();
  }
  void TearDown() override {
    L::GetWhiteTexture = L::WhiteGraphTexture;
    L::PickBuiltinPixelShader = L::BuiltinPixelShader;
    L::ResolveGraphTexture = L::GraphFirstPieceTexture;
    for (int s = 0; s < 8; ++s) L::D3D9DevSetTexture(static_cast<uint32_t>(s), nullptr);
    L::D3D9DevSetPixelShader(nullptr);
    for (IUnknown* o : std::initializer_list<IUnknown*>{draw_, blend_, white_, shader_}) L::ReleaseD3D9Object(o);
    L::UseProgrammableShaders = 0;
    D3D9LayerTest::TearDown();
  }
  std::string Id(const void* o) const { return o ? "#" + std::to_string(D3D9ObjectId(o)) : "null"; }

  IDirect3DTexture9* draw_ = nullptr;
  IDirect3DTexture9* blend_ = nullptr;
  IDirect3DTexture9* white_ = nullptr;
  IDirect3DPixelShader9* shader_ = nullptr;
  std::vector<int> picked_;
  static D3D9BlendTest* self_;
};
D3D9BlendTest* D3D9BlendTest::self_ = nullptr;

constexpr uint32_t kNone = 0xDEAD;  // render state not sent

TEST_F(D3D9BlendTest, DerivationTable) {
  enum Tex { kNoTex, kDraw, kBoth };
  struct Case {
    const char* what;
    int mode;
    Tex tex;
    int graphKind, p1, p2;  // blend graph kind and parameters (with kBoth)
    int colourKey, texAlpha, vertexColour, vertexAlpha, ignoreColour;
    int native, shaders, zOn;
    int alphaFunc, alphaRef;  // front-end override, -1 none
    // Expected sends.
    uint32_t testOn, ref, func, blendOn, src, dest, op, factor;
    std::vector<std::string> stages;    // stages in use
    std::vector<std::string> textures;  // per stage: "draw", "blend", "white", "-"
    int textureCount, suppressed;
    std::vector<float> c5;        // checked when given
    std::vector<int> picked;      // built-in shader asked for, when given
  };
  const uint32_t W = 0xFFFFFFFFu;
  const Case cases[] = {
      {"mode 0 untextured", 0, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 0, kNone, kNone, 1, 0, {"SEL2(,D)/SEL2(,D)@0"}, {"-"}, 0, 0, {}, {}},
      {"mode 3 inverts without a native operation", 3, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendInvDestColor, kBlendZero, 1, 0, {"SEL1(D)/SEL2(,D)@0"}, {"-"}, 0, 0, {}, {}},
      {"mode 3 with a native operation", 3, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract, 0, {"SEL1(D)/SEL2(,D)@0"}, {"-"}, 0, 0, {}, {}},
      {"mode 11 untextured: white factor", 11, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendZero, kBlendSrcColor, 1, W, {"BDA(D,F)/SEL2(,D)@0"}, {"-"}, 0, 0, {}, {}},
      {"mode 10 untextured", 10, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0, {"SEL1(~D)/SEL2(,D)@0"}, {"-"}, 0, 0, {}, {}},
      {"mode 12 untextured: the white texture", 12, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0, {"MOD4X(D,T)/SEL2(,D)@0"}, {"white"}, 0, 0, {}, {}},
      {"mode 0, texture alpha blends", 0, kDraw, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, W, {"SEL1(T)/SEL1(T)@0"}, {"draw"}, 1, 0, {}, {}},
      {"colour key without blend: alpha test 16", 0, kDraw, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       1, 16, kCmpGreater, 0, kNone, kNone, 1, W, {"SEL1(T)/SEL1(T)@0"}, {"draw"}, 1, 0, {}, {}},
      {"depth on, plain texture: tested alpha variant", 0, kDraw, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, -1, 0,
       0, 0, 0, 0, kNone, kNone, 1, W, {"MOD(T,D)/MOD(T,D)@0"}, {"draw"}, 1, 0, {}, {}},
      {"mode 1, ignored colour", 1, kDraw, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, W, {"MOD(F,D)/SEL2(,D)@0"}, {"draw"}, 1, 0, {}, {}},
      {"mode 11 textured: blend towards white", 11, kDraw, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendZero, kBlendSrcColor, 1, W, {"SEL1(T)/SEL2(,D)@0", "BCA(C,F)/SEL1(C)@1"},
       {"draw", "-"}, 1, 0, {}, {}},
      {"front-end alpha test override", 0, kDraw, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 50,
       1, 50, 7, 0, kNone, kNone, 1, W, {"SEL1(T)/SEL2(,D)@0"}, {"draw"}, 1, 0, {}, {}},
      {"cross-fade", 0, kBoth, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 0, kNone, kNone, 1, 0x80000000u, {"SEL1(T)/SEL1(T)@0", "BFA(C,T)/BFA(C,T)@1"}, {"blend", "draw"}, 2, 0,
       {}, {}},
      {"cross-fade, mode 10 with vertex colour", 10, kBoth, 0, 0x40, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x40000000u,
       {"SEL1(T)/SEL1(T)@0", "BFA(C,T)/BFA(C,T)@1", "MOD(~C,D)/MOD(C,D)@0"}, {"blend", "draw", "-"}, 2, 0, {}, {}},
      {"cross-fade, mode 12: drawn texture at 1 and 3", 12, kBoth, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0xFF000000u,
       {"SEL1(T)/SEL1(T)@0", "SUB(C,T)/SUB(C,T)@1", "MOD(C,F)/MOD(C,F)@0", "ADD(C,T)/ADD(C,T)@1",
        "MOD4X(C,D)/MOD(C,D)@0"},
       {"blend", "draw", "-", "draw", "-"}, 2, 0, {}, {}},
      {"alpha mask, mode 1", 1, kBoth, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, W,
       {"SEL1(T)/SEL1(T)@1", "SEL1(C)/MOD(C,T)@0", "MOD(C,D)/MOD(C,D)@0"}, {"draw", "blend", "-"}, 2, 0, {}, {}},
      {"alpha mask, mode 13 without diffuse", 13, kBoth, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendOne, 1, W, {"SEL1(T)/SEL1(T)@1", "MOD4X(C,D)/MOD(C,T)@0"},
       {"draw", "blend"}, 2, 0, {}, {}},
      {"wipe border 255: suppressed, hard edge", 0, kBoth, 1, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       1, 255, kCmpGreaterEqual, 0, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x00FFFFFFu,
       {"SEL2(,D)/MOD(T,F)@0", "SEL1(T)/MOD(D,C)@1"}, {"blend", "draw"}, 2, 1, {}, {}},
      {"wipe border 0 range 1 with texture alpha: reference 1", 0, kBoth, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, -1, 0,
       1, 1, kCmpGreaterEqual, 0, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x00FFFFFFu,
       {"SEL2(,D)/ADD(T,F)@0", "SEL1(C)/MOD(S,C)@1", "SEL1(T)/MOD(T,C)@1"}, {"blend", "-", "draw"}, 2, 0, {}, {}},
      // S 1280: t = 1280 - 642 = 638 < 1024: a = 255 - 158 = 97, subtract, x4.
      {"wipe soft edge, range 32", 1, kBoth, 1, 128, 32, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x61FFFFFFu, {"SEL2(,D)/SUB(T,F)@0", "SEL1(T)/MOD4X(D,C)@1"},
       {"blend", "draw"}, 2, 0, {}, {}},
      // S 768: t = 768 - 60 = 708 >= 512: a = (708 - 512) x 128 / 256 = 98, add, x2.
      {"wipe soft edge, range 100, vertex alpha", 1, kBoth, 1, 20, 100, 0, 1, 0, 1, 0, 0, 0, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x62FFFFFFu,
       {"SEL2(,D)/ADD(T,F)@0", "SEL1(C)/MOD2X(S,C)@1", "SEL1(T)/MOD(T,C)@1", "SEL1(C)/MOD(D,C)@0"},
       {"blend", "-", "draw", "-"}, 2, 0, {}, {}},
      {"wipe with ignored colour", 1, kBoth, 1, 20, 1, 0, 0, 1, 0, 1, 0, 0, 0, -1, 0,
       1, 20, kCmpGreaterEqual, 0, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 0x00FFFFFFu,
       {"SEL2(,D)/ADD(T,F)@0", "SEL2(T,D)/MOD(D,C)@1"}, {"blend", "draw"}, 2, 0, {}, {}},
      // Built-in pixel shaders: no texture factor, c5 instead; no stage operations.
      {"shaders, untextured mode 12", 12, kNoTex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, kNone, {}, {}, 0, 0, {0, 0, 0, 0}, {0, 0, 3, 0, 0}},
      {"shaders, mode 1 textured", 1, kDraw, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, kNone, {"/"}, {"draw"}, 1, 0, {1, 1, 1, 1},
       {1, 0, 0, 1, 1}},
      {"shaders, cross-fade", 0, kBoth, 0, 0x33, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0,
       1, 0, kCmpGreater, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, kNone, {"/", "/"}, {"draw", "blend"}, 2, 0,
       {0, 0, 0, 0.2f}, {1, 1, 0, 0, 0}},
      {"shaders, soft wipe: c5 is (0, 0, s, w)", 1, kBoth, 1, 20, 100, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0,
       0, 0, 0, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, kNone, {"/", "/"}, {"draw", "blend"}, 2, 0,
       {0, 0, 2.0f, 98 / 255.0f}, {1, 2, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    L::ResetD3D9StateCache();
    L::ResetVertexBatch(1);
    L::InitShaderConstManager(L::GetShaderConstManager());
    L::SelectShaderConstAreas(L::GetShaderConstManager(), 1);
    auto& k = L::D3D9StateCache;
    k.blendMode = c.mode;
    k.drawTexture = c.tex != kNoTex ? draw_ : nullptr;
    k.blendTexture = c.tex == kBoth ? blend_ : nullptr;
    k.blendGraphMode = c.graphKind;
    k.blendGraphParams[0] = c.p1;
    k.blendGraphParams[1] = c.p2;
    k.imageFlag16 = c.colourKey;
    k.imageFlag15 = c.texAlpha;
    k.useVertexColor = c.vertexColour;
    k.useVertexAlpha = c.vertexAlpha;
    k.blendExtraInput = c.ignoreColour;
    k.zEnable = c.zOn;
    k.alphaTestFunc = c.alphaFunc;
    k.alphaTestRef = c.alphaRef;
    L::D3D9Caps.nativeBlendOp = c.native;
    L::UseProgrammableShaders = c.shaders;
    picked_.clear();
    Take();
    // Forced, so that every value reaches the log.
    L::ForceStateResend = 1;
    ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
    L::ForceStateResend = 0;
    const Sent s = Parse(Take());
    auto rs = [&](int state) { return s.rs.count(state) ? s.rs.at(state) : kNone; };
    EXPECT_EQ(rs(kRsAlphaTestEnable), c.testOn);
    EXPECT_EQ(rs(kRsAlphaRef), c.ref);
    EXPECT_EQ(rs(kRsAlphaFunc), c.func);
    EXPECT_EQ(rs(kRsAlphaBlendEnable), c.blendOn);
    EXPECT_EQ(rs(kRsSrcBlend), c.src);
    EXPECT_EQ(rs(kRsDestBlend), c.dest);
    EXPECT_EQ(rs(kRsBlendOp), c.op);
    EXPECT_EQ(rs(kRsTextureFactor), c.factor);
    const int used = static_cast<int>(c.stages.size());
    EXPECT_EQ(L::D3D9CurrentBlend.stageCount, used < 8 ? used + 1 : 8);
    for (int i = 0; i < used; ++i) {
      if (!c.shaders) {
        EXPECT_EQ(s.Stage(i), c.stages[i]) << "stage " << i;
      }
      const std::string& t = c.textures[i];
      const void* want = t == "draw" ? draw_ : t == "blend" ? blend_ : t == "white" ? white_ : nullptr;
      EXPECT_EQ(s.textures.count(i) ? s.textures.at(i) : "", Id(want)) << "texture " << i;
    }
    // The stage after the last one used is disabled: a template's record
    // leaves the arguments, the untextured set-up names them.
    if (!c.shaders && used < 8) {
      EXPECT_EQ(s.Stage(used), c.tex == kNoTex ? "DIS(D,D)/DIS(D,D)@0" : "DIS()/DIS()");
    }
    EXPECT_EQ(L::VertexBatch.textureCount, c.textureCount);
    EXPECT_EQ(L::VertexBatch.writePtr, L::VertexBatch.buffers[c.textureCount]);
    EXPECT_EQ(L::BatchDrawSuppressed, c.suppressed);
    if (!c.c5.empty()) {
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(L::D3D9BlendC5[i], c.c5[i]) << "c5 " << i;
    }
    if (!c.picked.empty()) {
      EXPECT_EQ(picked_, c.picked);
    }
  }
}

TEST_F(D3D9BlendTest, WipeArithmeticOverTheBorder) {
  // S 1280, 768, 512 (F 64, 128, 255) for ranges up to 64, up to 128, above;
  // t = S - border x S / 255; below S - 256 the edge subtracts, else it adds.
  struct Case {
    int border, range, a;
    int stage0Op, stage1Op;
    float s;
  };
  const Case cases[] = {
      {0, 2, 64, kTopAdd, kTopModulate4x, 4},          // t 1280: 256 x 64 / 256
      {51, 64, 0, kTopAdd, kTopModulate4x, 4},         // t 1024 = S - 256
      {52, 64, 2, kTopSubtract, kTopModulate4x, 4},    // t 1019: 255 - 253
      {0, 65, 128, kTopAdd, kTopModulate2x, 2},        // t 768
      {128, 128, 65, kTopSubtract, kTopModulate2x, 2},  // t 383: 255 - 190
      {0, 129, 255, kTopAdd, kTopModulate, 1},         // t 512
      {127, 255, 1, kTopAdd, kTopModulate, 1},         // t 258
      {128, 255, 1, kTopSubtract, kTopModulate, 1},    // t 255: 255 - 254
      {254, 200, 253, kTopSubtract, kTopModulate, 1},  // t 3
  };
  for (int shaders = 0; shaders < 2; ++shaders)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.border) + " " + std::to_string(c.range) + (shaders ? " shaders" : ""));
      L::ResetD3D9StateCache();
      auto& k = L::D3D9StateCache;
      k.blendMode = 1;
      k.drawTexture = draw_;
      k.blendTexture = blend_;
      k.blendGraphMode = 1;
      k.blendGraphParams[0] = c.border;
      k.blendGraphParams[1] = c.range;
      k.alphaTestFunc = -1;
      k.blendStatesDirty = 1;
      L::UseProgrammableShaders = shaders;
      Take();
      ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
      const Sent s = Parse(Take());
      EXPECT_EQ(L::D3D9CurrentBlend.textureFactor, static_cast<uint32_t>(c.a) << 24 | 0xFFFFFFu);
      const float w = (c.stage0Op == kTopSubtract ? -1.0f : 1.0f) * static_cast<float>(c.a) / 255.0f;
      if (shaders) {
        EXPECT_EQ(s.rs.count(kRsTextureFactor), 0u);
        EXPECT_FLOAT_EQ(L::D3D9BlendC5[2], c.s);
        EXPECT_FLOAT_EQ(L::D3D9BlendC5[3], w);
      } else {
        EXPECT_EQ(s.tss.at({0, kTssAlphaOp}), static_cast<uint32_t>(c.stage0Op));
        EXPECT_EQ(s.tss.at({1, kTssAlphaOp}), static_cast<uint32_t>(c.stage1Op));
        EXPECT_EQ(s.rs.at(kRsTextureFactor), static_cast<uint32_t>(c.a) << 24 | 0xFFFFFFu);
      }
    }
}

TEST_F(D3D9BlendTest, GeneratedTemplatesMatchRowsWrittenFromTheRules) {
  struct Row {
    const char* what;
    int av, dA, dC, bk, sk;
    int count;
    std::vector<L::D3D9StageSetup> stages;  // the used records
  };
  const int16_t T = kTaTexture, D = kTaDiffuse, Cu = kTaCurrent, F = kTaTFactor, S = kTaSpecular;
  const int16_t nT = static_cast<int16_t>(T | kTaComplement), nC = static_cast<int16_t>(Cu | kTaComplement);
  // Fields: texture, set, result, alpha arg 1, arg 2, op, colour arg 1, arg 2, op.
  const Row rows[] = {
      {"plain, texture alpha, both diffuse flags, inverted", 1, 1, 1, 0, 2, 1,
       {{1, 0, 0, T, D, kTopModulate, nT, D, kTopModulate}}},
      {"plain, alpha ignored", 0, 0, 0, 0, 0, 1, {{1, 0, 0, -1, D, kTopSelectArg2, T, -1, kTopSelectArg1}}},
      {"plain, times four", 2, 0, 0, 0, 3, 1, {{1, 0, 0, T, -1, kTopSelectArg1, T, D, kTopModulate4x}}},
      {"plain, towards white", 0, 0, 0, 0, 1, 2,
       {{2, 0, 0, -1, D, kTopSelectArg2, T, -1, kTopSelectArg1},
        {0, 1, 0, Cu, -1, kTopSelectArg1, Cu, F, kTopBlendCurrentAlpha}}},
      {"cross-fade, stage kind 1: none", 0, 0, 0, 1, 1, 0, {}},
      {"cross-fade, diffuse alpha", 0, 1, 0, 1, 0, 3,
       {{3, 0, 0, T, -1, kTopSelectArg1, T, -1, kTopSelectArg1},
        {0, 1, 0, Cu, T, kTopBlendFactorAlpha, Cu, T, kTopBlendFactorAlpha},
        {0, 0, 0, Cu, D, kTopModulate, Cu, D, kTopModulate}}},
      {"alpha mask, inverted", 0, 0, 0, 3, 2, 3,
       {{3, 1, 0, T, -1, kTopSelectArg1, T, -1, kTopSelectArg1},
        {0, 0, 0, Cu, T, kTopModulate, Cu, -1, kTopSelectArg1},
        {0, 0, 0, Cu, D, kTopModulate, nC, D, kTopModulate}}},
      {"wipe, the one modulated template", 0, 0, 0, 2, 0, 2,
       {{2, 0, 0, T, F, kTopModulate, -1, D, kTopSelectArg2},
        {0, 1, 0, D, Cu, kTopModulate, T, -1, kTopSelectArg1}}},
      {"wipe, texture alpha, diffuse alpha, inverted", 1, 1, 0, 2, 2, 4,
       {{4, 0, 0, T, F, kTopAdd, -1, D, kTopSelectArg2},
        {0, 1, 0, S, Cu, kTopModulate, Cu, -1, kTopSelectArg1},
        {0, 1, 0, T, Cu, kTopModulate, nT, -1, kTopSelectArg1},
        {0, 0, 0, D, Cu, kTopModulate, Cu, -1, kTopSelectArg1}}},
      {"wipe, tested alpha, diffuse alpha, times four", 2, 1, 0, 2, 3, 3,
       {{3, 0, 0, T, F, kTopAdd, -1, D, kTopSelectArg2},
        {0, 1, 0, T, Cu, kTopModulate, T, D, kTopModulate4x},
        {0, 1, 0, D, Cu, kTopModulate, Cu, -1, kTopSelectArg1}}},
  };
  auto text = [](const L::D3D9StageSetup& s) {
    char b[96];
    std::snprintf(b, sizeof b, "tex %lu set %d res %d a %d %d %d c %d %d %d", static_cast<unsigned long>(s.texture),
                  s.texCoordIndex, s.resultTemp, s.alphaArg1, s.alphaArg2, s.alphaOp, s.colorArg1, s.colorArg2,
                  s.colorOp);
    return std::string(b);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const L::D3D9StageSetup* t = L::GetStageTemplate(L::StageTemplateIndex(r.av, r.dA, r.dC, r.bk, r.sk));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].texture, static_cast<uintptr_t>(r.count));
    for (size_t i = 0; i < r.stages.size(); ++i) EXPECT_EQ(text(t[i]), text(r.stages[i])) << i;
    // Then one record that disables both operations and leaves everything else.
    const L::D3D9StageSetup end{r.count == 0 ? 0u : 0u, -1, -1, -1, -1, kTopDisable, -1, -1, kTopDisable};
    if (r.count < 8) {
      EXPECT_EQ(text(t[r.count]), text(end));
    }
  }
  EXPECT_EQ(L::GetStageTemplate(192), nullptr);
}

TEST_F(D3D9BlendTest, ChangesOnlyAndTheQuickRebind) {
  auto& k = L::D3D9StateCache;
  k.alphaTestFunc = -1;
  k.filterMode = 1;
  k.maxAnisotropy = 1;
  // Mode 11 textured: two stages (stage count 2 + the disabling one).
  k.blendMode = 11;
  k.drawTexture = draw_;
  k.blendStatesDirty = 1;
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  Take();
  // Nothing marked: -1, nothing sent.
  EXPECT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), -1);
  EXPECT_TRUE(Take().empty());
  // Back to mode 0: one stage, so filter and anisotropy are sent again forced to
  // stages 0-3, and stage 1 is disabled.
  k.blendMode = 0;
  k.blendStatesDirty = 1;
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  Lines expect;
  for (int s = 0; s < 4; ++s)
    for (int type : {5, 6, 7})
      expect.push_back("SetSamplerState(" + std::to_string(s) + ", " + std::to_string(type) + ", " +
                       (type == 7 ? "0x0" : "0x2") + ") = S_OK");
  for (int s = 0; s < 4; ++s) expect.push_back("SetSamplerState(" + std::to_string(s) + ", 10, 0x1) = S_OK");
  for (const char* l : {"SetRenderState(15, 0x0) = S_OK", "SetRenderState(27, 0x0) = S_OK",
                        "SetTextureStageState(1, 4, 0x1) = S_OK", "SetTextureStageState(1, 1, 0x1) = S_OK"})
    expect.push_back(l);
  EXPECT_EQ(Take(), expect);
  EXPECT_EQ(k.blendStageCount, 1);

  // Only a texture changed: re-bound, nothing derived.
  k.drawTexture = blend_;
  k.blendTexturesDirty = 1;
  DrawStatesChanged = 0;
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  EXPECT_EQ(Take(), Lines{"SetTexture(0, " + Id(blend_) + ") = S_OK"});
  EXPECT_EQ(k.blendTexturesDirty, 0);
  EXPECT_EQ(DrawStatesChanged, 1);
  // Cross-fade re-bind: blend at 0, drawn at 1 and 3; wipe with texture alpha: drawn at 2.
  k.blendTexture = white_;
  k.blendGraphMode = 0;
  k.blendTexturesDirty = 1;
  L::ApplyD3D9BlendStates(nullptr, 1, 0);
  EXPECT_EQ(Take(), (Lines{"SetTexture(0, " + Id(white_) + ") = S_OK", "SetTexture(1, " + Id(blend_) + ") = S_OK",
                           "SetTexture(3, " + Id(blend_) + ") = S_OK"}));
  k.blendGraphMode = 1;
  k.imageFlag15 = 1;
  k.blendTexturesDirty = 1;
  L::ApplyD3D9BlendStates(nullptr, 1, 0);
  EXPECT_EQ(Take(), Lines{"SetTexture(2, " + Id(blend_) + ") = S_OK"});
}

TEST_F(D3D9BlendTest, CallerBlocks) {
  static IDirect3DTexture9* resolved;
  resolved = white_;
  L::ResolveGraphTexture = [](int handle) { return handle == 42 ? resolved : nullptr; };
  L::D3D9BlendBlock block{};
  block.alphaTestEnable = 1;
  block.alphaRef = 0x40;
  block.alphaFunc = 3;
  block.textureFactor = 0x11223344u;
  block.srcBlend = -1;
  block.destBlend = -1;
  block.blendOp = -1;
  block.stageCount = 2;
  block.stages[0] = {42, 0, 0, -1, -1, -1, kTaTexture, -1, kTopSelectArg1};
  block.stages[1] = {7, 1, 0, -1, -1, -1, kTaTexture, kTaCurrent, kTopModulate};
  L::D3D9StateCache.alphaTestFunc = -1;

  // More than eight stages would walk past the stage records: refused.
  L::D3D9BlendBlock nine = block;
  nine.stageCount = 9;
  EXPECT_EQ(L::SetD3D9UserBlendInfo(&nine, 0), -1);
  EXPECT_EQ(L::D3D9UserBlend.installed, 0);
  EXPECT_EQ(L::ApplyD3D9BlendStates(&nine, 1, 0), -1);
  EXPECT_TRUE(Take().empty());

  // Installed: applied unchanged, handles resolved, no extra disabling stage.
  ASSERT_EQ(L::SetD3D9UserBlendInfo(&block, 0), 0);
  const Lines first = Take();
  const Sent s = Parse(first);
  EXPECT_EQ(s.rs.at(kRsAlphaRef), 0x40u);
  EXPECT_EQ(s.rs.at(kRsTextureFactor), 0x11223344u);
  EXPECT_EQ(s.rs.count(kRsSrcBlend), 0u);
  EXPECT_EQ(s.textures.at(0), Id(white_));
  EXPECT_EQ(s.textures.count(1), 0u);  // handle 7 is no graph: none, as bound already
  EXPECT_EQ(s.Stage(1), "MOD(T,C)/@1");
  EXPECT_EQ(L::D3D9CurrentBlend.stageCount, 2);
  EXPECT_EQ(L::VertexBatch.textureCount, 1);  // the batch is not touched
  // Every re-application applies it again, forced: all of it.
  L::ForceStateResend = 1;
  L::D3D9StateCache.blendStatesDirty = 1;
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  L::ForceStateResend = 0;
  EXPECT_EQ(Parse(Take()).Stage(2), "DIS(D,D)/DIS(D,D)@0");
  // Uninstalled: the derivation is back.
  ASSERT_EQ(L::SetD3D9UserBlendInfo(nullptr, 0), 0);
  EXPECT_EQ(L::D3D9UserBlend.installed, 0);

  // ApplyD3D9BlendBlock: the given block, then everything marked for the next draw.
  L::D3D9StateCache.blendStatesDirty = 0;
  L::D3D9BlendBlock pointers = block;  // texture words as pointers
  pointers.stages[0].texture = reinterpret_cast<uintptr_t>(draw_);
  pointers.stages[1].texture = 0;
  Take();
  EXPECT_EQ(L::ApplyD3D9BlendBlock(&pointers, 0, 0), 0);
  EXPECT_EQ(Parse(Take()).textures.at(0), Id(draw_));
  EXPECT_EQ(L::D3D9StateCache.blendStatesDirty, 1);
  EXPECT_EQ(L::D3D9StateCache.blendTexturesDirty, 1);
}

TEST_F(D3D9BlendTest, KindChangeAfterAnUnflushedBlendGraphModeDrawsThePendingVerticesFirst) {
  // 3000 untextured vertices pending; the textures were bound while forced
  // (no flush); blend-graph mode 3 is stored without a flush either.
  L::ResetVertexBatch(0);
  L::BeginD3D9Scene();
  L::D3D9StateCache.fvf = 0x44;
  L::AppendBatchVertices(4, 3000);
  auto& k = L::D3D9StateCache;
  k.alphaTestFunc = -1;
  L::ForceStateResend = 1;
  L::SetD3D9DrawTexture(draw_);
  L::SetD3D9BlendTexture(blend_, 8, 8);
  L::ForceStateResend = 0;
  const int params[2] = {0, 0};
  ASSERT_EQ(L::SetD3D9BlendGraphParam(3, params), 0);
  Take();
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  const Lines sent = Take();
  ASSERT_FALSE(sent.empty());
  // Drawn with their own stride before the kind changes; never with kind 2's 40 bytes.
  EXPECT_EQ(sent[0], "DrawPrimitiveUP(4, 1000, 20) = S_OK");
  EXPECT_EQ(L::VertexBatch.textureCount, 2);
  EXPECT_EQ(L::VertexBatch.vertexCount, 0);
  // A mode outside 0-2 is derived as the alpha mask: drawn texture at 0, blend at 1.
  EXPECT_EQ(L::D3D9CurrentBlend.stages[0].texture, reinterpret_cast<uintptr_t>(draw_));
  EXPECT_EQ(L::D3D9CurrentBlend.stages[1].texture, reinterpret_cast<uintptr_t>(blend_));
  L::FlushVertexBatch(0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9BlendTest, WhiteTextureLoadDoesNotReenterTheApplication) {
  // Loading the white graph may reach the blend application again (its graph
  // loader draws); the nested call does nothing and the outer one goes on.
  static int nested;
  static IDirect3DTexture9* white;
  nested = 0;
  white = white_;
  L::GetWhiteTexture = [] {
    L::D3D9StateCache.blendStatesDirty = 1;
    nested = L::ApplyD3D9BlendStates(nullptr, 1, 0);
    return white;
  };
  auto& k = L::D3D9StateCache;
  k.alphaTestFunc = -1;
  k.blendMode = 13;  // untextured stage kind 3
  k.blendStatesDirty = 1;
  ASSERT_EQ(L::ApplyD3D9BlendStates(nullptr, 1, 0), 0);
  EXPECT_EQ(nested, -1);
  const Sent s = Parse(Take());
  EXPECT_EQ(s.textures.at(0), Id(white_));
  const L::D3D9StageSetup& st = L::D3D9CurrentBlend.stages[0];
  EXPECT_EQ(st.colorOp, kTopModulate4x);
  EXPECT_EQ(st.colorArg1, kTaDiffuse);
  EXPECT_EQ(st.colorArg2, kTaTexture);
  EXPECT_EQ(L::D3D9SceneOpen, 1);  // the scene is opened after the load
}

}  // namespace
