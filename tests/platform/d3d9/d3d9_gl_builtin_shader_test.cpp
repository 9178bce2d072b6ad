// The engine's built-in shaders on the GL device: all of them compile and
// link, and each base slot computes what the fixed-function stages compute.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archivedir.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/display.h"
#include "platform/d3d9/gl_shader_support.h"
#include "zvapack.h"

namespace glshader {
namespace {

enum : uint32_t {
  kDisable = 1, kSelect1 = 2, kSelect2 = 3, kModulate = 4, kModulate2x = 5, kModulate4x = 6, kAdd = 7,
  kSubtract = 10, kBlendDiffuseAlpha = 12, kBlendFactorAlpha = 14, kBlendCurrentAlpha = 16
};
enum : uint32_t { kDiffuse = 0, kCurrent = 1, kTexture = 2, kFactor = 3, kSpecular = 4, kComplement = 0x10 };

// The archive's members in its root folder.
std::vector<std::string> Members(ArchiveState* st) {
  std::vector<std::string> names;
  const ZvaDirRecord* root = ZvaDirAt(st, 0);
  for (uint32_t i = 0; i < ZvaDirCount(root); ++i) {
    const ZvaFileEntry* e = ZvaDirEntry(st, root, i);
    if (ZvaEntryAttributes(e) & ZVA_ATTR_DIRECTORY) continue;
    uint32_t bytes = 0;
    const uint8_t* n = ZvaEntryCaseName(st, e, &bytes);
    names.emplace_back(reinterpret_cast<const char*>(n), strnlen(reinterpret_cast<const char*>(n), bytes));
  }
  return names;
}

class BuiltinShaders : public ShaderScene {
 public:
  void SetUp() override {
    ShaderScene::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(d3d9layer::LoadBuiltinShaderArchives(), 1);
  }
  void TearDown() override {
    d3d9layer::FreeBuiltinShaderArchives();
    ShaderScene::TearDown();
  }
  // A shader from an archive member; vertex when its name starts with "vs_".
  IUnknown* FromArchive(ArchiveState* st, const std::string& name) {
    uint32_t offset = 0, size = 0;
    if (FindArchiveEntryData(st, name.c_str(), &offset, &size) != 0) return nullptr;
    const auto* code = reinterpret_cast<const uint32_t*>(GetArchiveImage(st) + offset);
    IUnknown* made = nullptr;
    HRESULT hr;
    if (strncasecmp(name.c_str(), "vs_", 3) == 0) {
      hr = dev->CreateVertexShader(code, reinterpret_cast<IDirect3DVertexShader9**>(&made));
    } else {
      hr = dev->CreatePixelShader(code, reinterpret_cast<IDirect3DPixelShader9**>(&made));
    }
    if (hr != D3D_OK) return nullptr;
    owned.push_back(made);
    return made;
  }
};

TEST_F(BuiltinShaders, EveryShaderInTheArchivesCompilesAndLinks) {
  size_t made = 0;
  for (ArchiveState* st : {&d3d9layer::BaseShaderArchive, &FilterShaderArchive})
    for (const std::string& name : Members(st)) {
      EXPECT_NE(FromArchive(st, name), nullptr) << name;
      ++made;
    }
  // The base archive holds the 69 slots by their names.
  std::vector<std::string> slots = {"ps_mask_blend.pso"};
  for (int n = 0; n < 4; ++n) slots.push_back("ps_nonetex_type" + std::to_string(n) + ".pso");
  for (int i = 0; i < 64; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", i >> 4, i >> 2 & 3, i >> 1 & 1,
                  i & 1);
    slots.push_back(name);
  }
  const std::vector<std::string> base = Members(&d3d9layer::BaseShaderArchive);
  for (const std::string& s : slots) EXPECT_NE(std::find(base.begin(), base.end(), s), base.end()) << s;
  EXPECT_EQ(base.size(), 69u);
  // The formed RGBA-mix names and the general one are in the filter archive.
  for (const auto& [name, text] : zvapack::RgbaMixNamedSources()) {
    uint32_t offset = 0;
    EXPECT_EQ(FindArchiveEntryData(&FilterShaderArchive, name.c_str(), &offset, nullptr), 0) << name;
  }
  // The mix table's 256 entries and the two fixed entries.
  for (int e = 0; e < 256; ++e) {
    ASSERT_NE(RgbaMixShaderTable.code[e / 4][e % 4], nullptr) << e;
    IDirect3DPixelShader9* s = nullptr;
    EXPECT_EQ(dev->CreatePixelShader(reinterpret_cast<const uint32_t*>(RgbaMixShaderTable.code[e / 4][e % 4]), &s),
              D3D_OK)
        << e;
    if (s) s->Release();
  }
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  using d3d9layer::FixedShaderTables;
  EXPECT_EQ(dev->CreateVertexShader(reinterpret_cast<const uint32_t*>(
                                        FixedShaderTables.vertexCode[d3d9layer::kFixedVertexShaderEntry]),
                                    &vs),
            D3D_OK);
  EXPECT_EQ(dev->CreatePixelShader(
                reinterpret_cast<const uint32_t*>(FixedShaderTables.pixelCode[d3d9layer::kFixedPixelShaderEntry]), &ps),
            D3D_OK);
  if (vs) vs->Release();
  if (ps) ps->Release();
  EXPECT_GE(made, 69u + zvapack::RgbaMixNamedSources().size());
}

// ---- the base slots against the fixed-function stages ----

struct Stage {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, texCoord;
  int texture;  // 0 none, 1 the drawn texture, 2 the blend graph, 3 white
};

// What the layer's stage templates set for a slot, both diffuse flags set
// (the shaders always apply the diffuse colour). variant: the alpha variant.
struct Fixed {
  std::vector<Stage> stages;
  uint32_t factor;
};

struct Wipe {
  int border, range;
  // Derived as the layer derives them.
  uint32_t factor = 0;
  uint32_t stage0Alpha = kAdd, scaleOp = kModulate;
  float c5[4] = {};
};

Wipe MakeWipe(int border, int range) {
  Wipe w{border, range};
  if (range < 2) {
    w.factor = 0x00FFFFFFu;
    w.c5[2] = 1.0f;
    return w;
  }
  const int S = range <= 64 ? 1280 : range <= 128 ? 768 : 512;
  const int F = S == 1280 ? 64 : S == 768 ? 128 : 255;
  w.scaleOp = S == 1280 ? kModulate4x : S == 768 ? kModulate2x : kModulate;
  w.c5[2] = S == 1280 ? 4.0f : S == 768 ? 2.0f : 1.0f;
  const int t = S - border * S / 255;
  int a;
  if (t < S - 256) {
    a = 255 - t * 255 / (S - 256);
    w.stage0Alpha = kSubtract;
    w.c5[3] = -static_cast<float>(a) / 255.0f;
  } else {
    a = (t - (S - 256)) * F / 256;
    w.stage0Alpha = kAdd;
    w.c5[3] = static_cast<float>(a) / 255.0f;
  }
  w.factor = static_cast<uint32_t>(a) << 24 | 0x00FFFFFFu;
  return w;
}

Fixed Template(int b, int t, int c, int variant, uint32_t factor, const Wipe& wipe) {
  Fixed f{{}, factor};
  auto& s = f.stages;
  const uint32_t w = t == 2 ? kTexture | kComplement : kTexture;
  if (b == 0) {
    uint32_t arg = c ? (t == 2 ? kFactor | kComplement : kFactor) : w;
    const uint32_t op = t == 3 ? kModulate4x : kModulate;
    if (variant == 0) {
      s.push_back({op, arg, kDiffuse, kSelect2, kTexture, kDiffuse, 0, 1});
    } else {
      s.push_back({op, arg, kDiffuse, kModulate, kTexture, kDiffuse, 0, 1});
    }
    if (t == 1) s.push_back({kBlendCurrentAlpha, kCurrent, kFactor, kSelect1, kCurrent, kCurrent, 1, 0});
    return f;
  }
  if (b == 1 || b == 3) {
    // Cross-fade: blend graph, then the texture by the factor's alpha.
    // Alpha mask: the texture, then its alpha times the blend graph's.
    if (b == 1) {
      s.push_back({kSelect1, kTexture, kCurrent, kSelect1, kTexture, kCurrent, 0, 2});
      s.push_back({kBlendFactorAlpha, kCurrent, kTexture, kBlendFactorAlpha, kCurrent, kTexture, 1, 1});
    } else {
      s.push_back({kSelect1, kTexture, kCurrent, kSelect1, kTexture, kCurrent, 1, 1});
      s.push_back({kSelect1, kCurrent, kCurrent, kModulate, kCurrent, kTexture, 0, 2});
    }
    const uint32_t last = t == 3 ? kModulate4x : kModulate;
    s.push_back({last, t == 2 ? kCurrent | kComplement : kCurrent, kDiffuse, kModulate, kCurrent, kDiffuse, 0, 0});
    if (c) {
      s[0].colorOp = kSelect1, s[0].colorArg1 = kDiffuse;
      s[1].colorOp = kSelect1, s[1].colorArg1 = kCurrent;
      s[2].colorOp = kSelect1, s[2].colorArg1 = kCurrent;
    }
    return f;
  }
  // Wipe.
  f.factor = wipe.factor;
  s.push_back({kSelect2, kTexture, kDiffuse, wipe.stage0Alpha, kTexture, kFactor, 0, 2});
  if (variant == 1) s.push_back({kSelect1, kCurrent, kCurrent, wipe.scaleOp, kSpecular, kCurrent, 1, 0});
  Stage drawn{t == 3 ? kModulate4x : kModulate, w, kDiffuse, kModulate, kTexture, kCurrent, 1, 1};
  if (variant == 0) drawn.alphaArg1 = kDiffuse;
  if (variant != 1) drawn.alphaOp = wipe.scaleOp;
  if (c && t == 2) {
    drawn.colorOp = kSelect1, drawn.colorArg1 = kCurrent | kComplement;  // the form without the diffuse flag
  } else if (c) {
    drawn.colorOp = kSelect2;
  }
  s.push_back(drawn);
  if (variant != 0)
    s.push_back({kSelect1, kCurrent, kCurrent, kModulate, kDiffuse, kCurrent, variant == 1 ? 0u : 1u, 0});
  return f;
}

class BaseSlots : public BuiltinShaders {
 public:
  static constexpr int kTile = 4;
  void SetUp() override {
    BuiltinShaders::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PointClamp();
    ASSERT_EQ(dev->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_, nullptr),
              D3D_OK);
    owned.push_back(target_);
    target_->GetSurfaceLevel(0, &level_);
    owned.push_back(level_);
    dev->SetRenderTarget(0, level_);
    // Texels of every kind: zero, full, middles, odd values, alphas across.
    std::vector<uint32_t> drawn, blend, keyed;
    for (uint32_t i = 0; i < kTile * kTile; ++i) {
      drawn.push_back((i * 17u) << 24 | (255 - i * 13u) << 16 | (i * 29u % 256) << 8 | (i * 61u % 256));
      blend.push_back((255 - i * 16u) << 24 | (i * 7u) << 16 | (i * 97u % 256) << 8 | 0x80u);
      keyed.push_back((i % 3 == 0 ? 0u : 0xFFu) << 24 | (drawn.back() & 0xFFFFFF));
    }
    drawn_ = Texture(kTile, kTile, drawn);
    keyed_ = Texture(kTile, kTile, keyed);
    blend_ = Texture(kTile, kTile, blend);
    white_ = Texture(kTile, kTile, std::vector<uint32_t>(kTile * kTile, 0xFFFFFFFFu));
  }

  // The tile at (x, y) on the target, coordinate set 1 mirrored so that a
  // stage reading the wrong set shows.
  void Tile(int x, int y, uint32_t diffuse) {
    std::vector<Tex2Vertex> q = Tex2Quad(x, y, kTile, kTile, diffuse);
    for (Tex2Vertex& v : q) v.u1 = 1.0f - v.u0;
    dev->SetRenderState(kShadeMode, 1);
    ASSERT_EQ(Draw(q, 0x2C4), D3D_OK);
  }
  void FixedTile(const Fixed& f, IDirect3DTexture9* drawn, int x, int y, uint32_t diffuse) {
    dev->SetPixelShader(nullptr);
    dev->SetRenderState(kTextureFactor, f.factor);
    for (size_t i = 0; i <= f.stages.size() && i < 8; ++i) {
      const uint32_t n = static_cast<uint32_t>(i);
      if (i == f.stages.size()) {
        dev->SetTextureStageState(n, kColorOp, kDisable);
        dev->SetTextureStageState(n, kAlphaOp, kDisable);
        dev->SetTexture(n, nullptr);
        break;
      }
      const Stage& s = f.stages[i];
      dev->SetTextureStageState(n, kColorOp, s.colorOp);
      dev->SetTextureStageState(n, kColorArg1, s.colorArg1);
      dev->SetTextureStageState(n, kColorArg2, s.colorArg2);
      dev->SetTextureStageState(n, kAlphaOp, s.alphaOp);
      dev->SetTextureStageState(n, kAlphaArg1, s.alphaArg1);
      dev->SetTextureStageState(n, kAlphaArg2, s.alphaArg2);
      dev->SetTextureStageState(n, kTexCoordIndex, s.texCoord);
      IDirect3DTexture9* const textures[4] = {nullptr, drawn, blend_, white_};
      dev->SetTexture(n, textures[s.texture]);
    }
    Tile(x, y, diffuse);
  }
  void ShaderTile(IDirect3DPixelShader9* ps, const float c5[4], IDirect3DTexture9* drawn, bool blend, int x, int y,
                  uint32_t diffuse) {
    ASSERT_NE(ps, nullptr);
    dev->SetPixelShader(ps);
    dev->SetPixelShaderConstantF(5, c5, 1);
    dev->SetTexture(0, drawn);
    dev->SetTexture(1, blend ? blend_ : nullptr);
    for (uint32_t i = 2; i < 8; ++i) dev->SetTexture(i, nullptr);
    Tile(x, y, diffuse);
  }
  IDirect3DPixelShader9* Slot(const std::string& name) {
    return static_cast<IDirect3DPixelShader9*>(FromArchive(&d3d9layer::BaseShaderArchive, name));
  }
  // The tiles drawn so far, on the two paths, compared pixel by pixel.
  void ExpectSame(const std::string& what) {
    const std::vector<uint32_t> px = Pixels(level_);
    int bad = 0, drawn = 0;
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t fixed = px[y * kW + x], shader = px[(y + kTile) * kW + x];
        drawn += shader != kClear;
        if (fixed != shader && ++bad <= 3)
          ADD_FAILURE() << what << " at " << x << "," << y << ": stages " << std::hex << fixed << ", shader " << shader;
      }
    EXPECT_GT(drawn, 0) << what << ": nothing drawn";
  }
  static constexpr uint32_t kClear = 0x5A5A5A5Au;
  void Clear() { dev->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0); }

  IDirect3DTexture9* target_ = nullptr;
  IDirect3DSurface9* level_ = nullptr;
  IDirect3DTexture9 *drawn_ = nullptr, *keyed_ = nullptr, *blend_ = nullptr, *white_ = nullptr;
};

const uint32_t kDiffuses[] = {0xFFFFFFFFu, 0x80FF4020u, 0x40C08010u, 0xC07FC0FFu};
const uint32_t kFactors[] = {0xFFFFFFFFu, 0x80000000u, 0x3F40A0E0u, 0xC0102030u};

void FactorConstant(uint32_t argb, float c5[4]) {
  c5[0] = static_cast<float>(argb & 0xFF) / 255.0f;
  c5[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  c5[2] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  c5[3] = static_cast<float>(argb >> 24) / 255.0f;
}

TEST_F(BaseSlots, NoTextureSlotsMatchTheStages) {
  for (int n = 0; n < 4; ++n) {
    Clear();
    IDirect3DPixelShader9* ps = Slot("ps_nonetex_type" + std::to_string(n) + ".pso");
    for (int k = 0; k < 4; ++k) {
      std::vector<Stage> stages;
      switch (n) {
        case 0: stages = {{kSelect2, kTexture, kDiffuse, kSelect2, kTexture, kDiffuse, 0, 0}}; break;
        case 1: stages = {{kBlendDiffuseAlpha, kDiffuse, kFactor, kSelect2, kTexture, kDiffuse, 0, 0}}; break;
        case 2: stages = {{kSelect1, kDiffuse | kComplement, kDiffuse, kSelect2, kTexture, kDiffuse, 0, 0}}; break;
        default: stages = {{kModulate4x, kDiffuse, kTexture, kSelect2, kTexture, kDiffuse, 0, 3}}; break;
      }
      // The stages take a white factor; the shader must not read c5.
      FixedTile(Fixed{stages, 0xFFFFFFFFu}, nullptr, k * kTile, 0, kDiffuses[k]);
      float c5[4];
      FactorConstant(kFactors[k], c5);
      ShaderTile(ps, c5, nullptr, false, k * kTile, kTile, kDiffuses[k]);
    }
    ExpectSame("nonetex " + std::to_string(n));
  }
}

// Every blend slot over the table, with the alpha variants a slot stands for;
// the rare combinations the stages leave open are checked in their intended
// coordinate sets (cross-fade with colour times four has its own test below).
TEST_F(BaseSlots, BlendSlotsMatchTheStages) {
  const Wipe wipes[] = {MakeWipe(100, 0), MakeWipe(128, 40), MakeWipe(200, 100), MakeWipe(30, 200)};
  for (int i = 0; i < 64; ++i) {
    const int b = i >> 4, t = i >> 2 & 3, c = i >> 1 & 1, a = i & 1;
    if (b != 0 && t == 1) continue;  // never selected: the stages have no program for it
    if (b == 1 && t == 3) continue;
    char name[64];
    std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d_igtalpha%d.pso", b, t, c, a);
    IDirect3DPixelShader9* ps = Slot(name);
    // A slot that keeps the texture alpha stands for the variants blended and
    // tested; the tested one only ever sees alpha 0 or 255 (a colour key).
    std::vector<int> variants = a ? std::vector<int>{0} : std::vector<int>{1, 2};
    for (int variant : variants) {
      Clear();
      IDirect3DTexture9* drawn = variant == 2 ? keyed_ : drawn_;
      for (int k = 0; k < 4; ++k) {
        const Wipe& w = wipes[k];
        const Fixed f = Template(b, t, c, variant, kFactors[k], w);
        float c5[4];
        FactorConstant(kFactors[k], c5);
        if (b == 2) std::memcpy(c5, w.c5, sizeof c5);
        FixedTile(f, drawn, k * kTile, 0, kDiffuses[k]);
        ShaderTile(ps, c5, drawn, b != 0, k * kTile, kTile, kDiffuses[k]);
      }
      ExpectSame(std::string(name) + " variant " + std::to_string(variant));
    }
  }
}

// Cross-fade with colour times four (modes 12 and 13 with a blend graph): the
// stages' program for it is left open; the slot is the cross-fade times the
// diffuse colour four times, with the alpha times the diffuse alpha.
TEST_F(BaseSlots, CrossFadeTimesFourIsTheCrossFadeFourTimes) {
  Clear();
  for (int c = 0; c < 2; ++c) {
    IDirect3DPixelShader9* ps = Slot("ps_blend1_type3_igcolor" + std::to_string(c) + "_igtalpha0.pso");
    // The same through the stages: cross-fade, then times the diffuse four times.
    Fixed f = Template(1, 0, c, 1, kFactors[1], Wipe{});
    if (!c) f.stages[2].colorOp = kModulate4x;
    FixedTile(f, drawn_, c * kTile, 0, kDiffuses[2]);
    float c5[4];
    FactorConstant(kFactors[1], c5);
    ShaderTile(ps, c5, drawn_, true, c * kTile, kTile, kDiffuses[2]);
  }
  ExpectSame("cross-fade times four");
}

TEST_F(BaseSlots, MaskBlendTakesColourFromTheFirstAndAlphaFromTheSecond) {
  Clear();
  Fixed f{{{kSelect1, kTexture, kCurrent, kSelect1, kTexture, kCurrent, 0, 1},
           {kSelect1, kCurrent, kCurrent, kSelect1, kTexture, kCurrent, 0, 2}},
          0xFFFFFFFFu};
  FixedTile(f, drawn_, 0, 0, 0x80402010u);
  const float c5[4] = {};
  ShaderTile(Slot("ps_mask_blend.pso"), c5, drawn_, true, 0, kTile, 0x80402010u);
  ExpectSame("mask blend");
}

// The RGBA-mix shaders pick channels exactly: the table entries, the formed
// names and the general shader against the software rule.
TEST_F(BaseSlots, RgbaMixEntriesPickTheirChannels) {
  std::vector<uint32_t> src, blend;
  for (uint32_t i = 0; i < kTile * kTile; ++i) {
    src.push_back((i * 16u + 1) << 24 | (i * 16u + 2) << 16 | (i * 16u + 3) << 8 | (i * 16u + 4));
    blend.push_back((i * 16u + 9) << 24 | (i * 16u + 10) << 16 | (i * 16u + 11) << 8 | (i * 16u + 12));
  }
  IDirect3DTexture9* s = Texture(kTile, kTile, src);
  IDirect3DTexture9* b = Texture(kTile, kTile, blend);
  auto channel = [](uint32_t argb, int sel) {  // R, G, B, A
    const int shift[4] = {16, 8, 0, 24};
    return argb >> shift[sel & 3] & 0xFF;
  };
  auto expect = [&](const int sel[4], const std::string& what) {
    const std::vector<uint32_t> px = Pixels(level_);
    for (uint32_t i = 0; i < kTile * kTile; ++i) {
      uint32_t want = 0;
      const int shift[4] = {16, 8, 0, 24};
      for (int k = 0; k < 4; ++k) want |= channel(sel[k] < 4 ? src[i] : blend[i], sel[k]) << shift[k];
      ASSERT_EQ(px[(i / kTile) * kW + i % kTile], want) << what << " texel " << i;
    }
  };
  auto draw = [&](IDirect3DPixelShader9* ps, const float c1[4]) {
    ASSERT_NE(ps, nullptr);
    dev->SetPixelShader(ps);
    if (c1) dev->SetPixelShaderConstantF(1, c1, 1);
    dev->SetTexture(0, s);
    dev->SetTexture(1, b);
    Draw(Tex2Quad(0, 0, kTile, kTile, 0xFFFFFFFFu), 0x2C4);
  };
  for (int e = 0; e < 256; ++e) {
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(dev->CreatePixelShader(reinterpret_cast<const uint32_t*>(RgbaMixShaderTable.code[e / 4][e % 4]), &ps),
              D3D_OK);
    owned.push_back(ps);
    draw(ps, nullptr);
    const int sel[4] = {e >> 6 & 3, e >> 4 & 3, e >> 2 & 3, e & 3};
    expect(sel, "entry " + std::to_string(e));
  }
  const char* const letters = "RGBA";
  for (const auto& [name, text] : zvapack::RgbaMixNamedSources()) {
    IDirect3DPixelShader9* ps = static_cast<IDirect3DPixelShader9*>(FromArchive(&FilterShaderArchive, name));
    if (name == "RGBAMix_Base.pso") {
      for (const auto& sel : std::vector<std::array<int, 4>>{{0, 5, 2, 7}, {7, 6, 5, 4}, {3, 3, 4, 0}}) {
        const float c1[4] = {sel[0] + 0.5f, sel[1] + 0.5f, sel[2] + 0.5f, sel[3] + 0.5f};
        draw(ps, c1);
        expect(sel.data(), name);
      }
      continue;
    }
    // "RGBAMix_S?S?S?B?.pso": colour from the source, alpha from the blend graph.
    int sel[4];
    for (int k = 0; k < 3; ++k) sel[k] = static_cast<int>(std::strchr(letters, name[9 + 2 * k]) - letters);
    sel[3] = 4 + static_cast<int>(std::strchr(letters, name[15]) - letters);
    draw(ps, nullptr);
    expect(sel, name);
  }
}

}  // namespace
}  // namespace glshader
