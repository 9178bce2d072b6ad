// Blend-state application: the pending blend inputs of the state cache become
// render states, the texture factor or pixel constant c5, and the stage set-ups.
#include "d3d9/d3d9_blend.h"

#include <array>
#include <cstring>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_state3d.h"

namespace d3d9layer {

using namespace d3dv;

D3D9BlendBlock D3D9CurrentBlend{};
D3D9UserBlendRecord D3D9UserBlend{};
float D3D9BlendC5[4] = {};
IDirect3DTexture9* (*ResolveGraphTexture)(int handle) = GraphFirstPieceTexture;
IDirect3DPixelShader9* (*PickBuiltinPixelShader)(int, int, int, int, int) = BuiltinPixelShader;
IDirect3DTexture9* (*GetWhiteTexture)() = WhiteGraphTexture;

const D3D9BlendModeRow D3D9BlendModeTable[17] = {
    {-1, -1, 0, kBlendOpAdd},
    {kBlendInvSrcAlpha, kBlendSrcAlpha, 0, kBlendOpAdd},
    {kBlendOne, kBlendSrcAlpha, 0, kBlendOpAdd},
    {kBlendZero, kBlendInvDestColor, 0, kBlendOpAdd},
    {kBlendSrcColor, kBlendZero, 0, kBlendOpAdd},
    {kBlendOne, kBlendSrcAlpha, 0, kBlendOpAdd},
    {-1, -1, 0, kBlendOpAdd},
    {-1, -1, 0, kBlendOpAdd},
    {kBlendOne, kBlendZero, 0, kBlendOpAdd},
    {kBlendZero, kBlendInvDestColor, 0, kBlendOpAdd},
    {kBlendInvSrcAlpha, kBlendSrcAlpha, 2, kBlendOpAdd},
    {kBlendSrcColor, kBlendZero, 1, kBlendOpAdd},
    {kBlendInvSrcAlpha, kBlendSrcAlpha, 3, kBlendOpAdd},
    {kBlendOne, kBlendSrcAlpha, 3, kBlendOpAdd},
    {kBlendZero, kBlendOne, 0, kBlendOpAdd},
    {kBlendInvSrcAlpha, kBlendOne, 0, kBlendOpAdd},
    {kBlendOne, kBlendSrcAlpha, 0, kBlendOpRevSubtract},
};

const uint8_t WhiteTextureImage[84] = {
    // header: no id, no palette, run-length true colour, 8 x 8, 32 bits, 8 alpha bits
    0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8,
    // eight runs of eight opaque white pixels
    0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF,
    0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87,
    0xFF, 0xFF, 0xFF, 0xFF,
    // footer: no extension or developer area, then the signature
    0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

namespace {

// ---------------------------------------------------------------------------
// Templates, made at compile time from the combination rules.

using Template = std::array<D3D9StageSetup, 8>;

constexpr int16_t Not(int16_t arg) { return static_cast<int16_t>(arg | kTaComplement); }

struct Op {
  int16_t op, arg1, arg2;
};
constexpr Op Sel1(int16_t a) { return {kTopSelectArg1, a, -1}; }
constexpr Op Sel2(int16_t a) { return {kTopSelectArg2, -1, a}; }
constexpr Op Mod(int16_t a, int16_t b) { return {kTopModulate, a, b}; }
constexpr Op Mod4(int16_t a, int16_t b) { return {kTopModulate4x, a, b}; }

constexpr D3D9StageSetup Stage(Op colour, Op alpha, int set) {
  return D3D9StageSetup{0, set, 0, alpha.arg1, alpha.arg2, alpha.op, colour.arg1, colour.arg2, colour.op};
}
constexpr D3D9StageSetup kDisableStage{0, -1, -1, -1, -1, kTopDisable, -1, -1, kTopDisable};

struct TemplateBuilder {
  Template t{};
  int n = 0;
  constexpr void Add(Op colour, Op alpha, int set) { t[n++] = Stage(colour, alpha, set); }
  constexpr Template Done() {
    for (int i = n; i < 8; ++i) t[i] = kDisableStage;
    t[0].texture = static_cast<uintptr_t>(n);
    return t;
  }
};

// Coordinate sets: 0 carries the blend graph's, 1 the drawn texture's; every
// stage reads the set of the texture bound to it.
constexpr int kSetBlend = 0, kSetDrawn = 1;

constexpr Template MakeTemplate(int index) {
  const int av = index % 3, dA = index / 3 % 2, dC = index / 6 % 2, bk = index / 12 % 4, sk = index / 48;
  TemplateBuilder b;
  const Op diffuseStage = Mod(kTaCurrent, kTaDiffuse);
  if (bk == 0) {
    Op colour = Mod4(kTaTexture, kTaDiffuse);
    if (sk != 3) {
      const int16_t t = sk == 2 ? Not(kTaTexture) : kTaTexture;
      colour = dC ? Mod(t, kTaDiffuse) : Sel1(t);
    }
    const Op alpha = av == 0 ? Sel2(kTaDiffuse) : dA ? Mod(kTaTexture, kTaDiffuse) : Sel1(kTaTexture);
    b.Add(colour, alpha, 0);
    if (sk == 1) b.Add({kTopBlendCurrentAlpha, kTaCurrent, kTaTFactor}, Sel1(kTaCurrent), 1);
    return b.Done();
  }
  if (sk == 1) return b.Done();  // never selected
  if (bk == 1) {  // cross-fade: blend texture at stage 0, the drawn one at 1 (and 3)
    if (sk == 3) {
      b.Add(Sel1(kTaTexture), Sel1(kTaTexture), kSetBlend);
      b.Add({kTopSubtract, kTaCurrent, kTaTexture}, {kTopSubtract, kTaCurrent, kTaTexture}, kSetDrawn);
      b.Add(Mod(kTaCurrent, kTaTFactor), Mod(kTaCurrent, kTaTFactor), 0);
      b.Add({kTopAdd, kTaCurrent, kTaTexture}, {kTopAdd, kTaCurrent, kTaTexture}, kSetDrawn);
      b.Add(Mod4(kTaCurrent, kTaDiffuse), Mod(kTaCurrent, kTaDiffuse), 0);
      return b.Done();
    }
    b.Add(Sel1(kTaTexture), Sel1(kTaTexture), kSetBlend);
    const Op fade{kTopBlendFactorAlpha, kTaCurrent, kTaTexture};
    b.Add(fade, fade, kSetDrawn);
    if (sk == 2)
      b.Add(Mod(Not(kTaCurrent), kTaDiffuse), Mod(kTaCurrent, kTaDiffuse), 0);
    else if (dC || dA)
      b.Add(diffuseStage, diffuseStage, 0);
    return b.Done();
  }
  if (bk == 3) {  // alpha mask: the drawn texture at stage 0, the blend texture at 1
    b.Add(Sel1(kTaTexture), Sel1(kTaTexture), kSetDrawn);
    if (sk == 3 && !dA && !dC) {
      b.Add(Mod4(kTaCurrent, kTaDiffuse), Mod(kTaCurrent, kTaTexture), kSetBlend);
      return b.Done();
    }
    b.Add(Sel1(kTaCurrent), Mod(kTaCurrent, kTaTexture), kSetBlend);
    if (sk == 2)
      b.Add(Mod(Not(kTaCurrent), kTaDiffuse), Mod(kTaCurrent, kTaDiffuse), 0);
    else if (sk == 3)
      b.Add(Mod4(kTaCurrent, kTaDiffuse), Mod(kTaCurrent, kTaDiffuse), 0);
    else if (dC || dA)
      b.Add(diffuseStage, diffuseStage, 0);
    return b.Done();
  }
  // Wipe.
  const Op stage0Alpha = sk == 0 && av == 0 && !dA && !dC ? Mod(kTaTexture, kTaTFactor)
                                                          : Op{kTopAdd, kTaTexture, kTaTFactor};
  b.Add(Sel2(kTaDiffuse), stage0Alpha, 0);
  if (av == 1) b.Add(Sel1(kTaCurrent), Mod(kTaSpecular, kTaCurrent), 1);
  const int16_t w = sk == 2 ? Not(kTaTexture) : kTaTexture;
  const Op colour = sk == 3 ? Mod4(w, kTaDiffuse) : dC ? Mod(w, kTaDiffuse) : Sel1(w);
  b.Add(colour, av == 0 ? Mod(kTaDiffuse, kTaCurrent) : Mod(kTaTexture, kTaCurrent), 1);
  if (dA && av != 0) b.Add(Sel1(kTaCurrent), Mod(kTaDiffuse, kTaCurrent), av == 1 ? 0 : 1);
  return b.Done();
}

constexpr std::array<Template, kStageTemplateCount> MakeTemplates() {
  std::array<Template, kStageTemplateCount> all{};
  for (int i = 0; i < kStageTemplateCount; ++i) all[i] = MakeTemplate(i);
  return all;
}

constexpr std::array<Template, kStageTemplateCount> kTemplates = MakeTemplates();

// ---------------------------------------------------------------------------
// Sending

auto& Cur = D3D9CurrentBlend;
bool g_inWhiteTexture = false;

uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

// A render state of the header: sent when it differs or while forced.
void SendHeader(int32_t& cached, int32_t v, int32_t state) {
  if (v == -1) {
    // -1 leaves the factor; forced, a cached value above 1 is sent again.
    if (ForceStateResend && cached > 1) D3D9DevSetRenderState(state, U(cached));
    return;
  }
  if (v == cached && !ForceStateResend) return;
  D3D9DevSetRenderState(state, U(v));
  cached = v;
}

void SendStageState(int stage, int32_t& cached, int32_t v, int32_t type) {
  if (v == -1 || (v == cached && !ForceStateResend)) return;
  D3D9DevSetTextureStageState(static_cast<uint32_t>(stage), type, U(v));
  cached = v;
}
void SendStageState16(int stage, int16_t& cached, int16_t v, int32_t type) {
  if (v == -1 || (v == cached && !ForceStateResend)) return;
  D3D9DevSetTextureStageState(static_cast<uint32_t>(stage), type, static_cast<uint32_t>(static_cast<uint16_t>(v)));
  cached = v;
}

void SendTexture(int stage, uintptr_t texture) {
  D3D9StageSetup& c = Cur.stages[stage];
  if (texture == c.texture && !ForceStateResend) return;
  D3D9DevSetTexture(static_cast<uint32_t>(stage), reinterpret_cast<IDirect3DTexture9*>(texture));
  c.texture = texture;
}

void SendPixelShader(IDirect3DPixelShader9* shader) {
  D3D9SceneCacheRecord& s = D3D9SceneCache;
  if (shader != s.pixelShader || ForceStateResend) {
    D3D9DevSetPixelShader(shader);
    s.pixelShader = shader;
  }
  s.builtinPixelShader = 1;
  DrawStatesChanged = 1;
}

void SendStage(int i, const D3D9StageSetup& st, bool texturesOnly, IDirect3DPixelShader9* shader) {
  D3D9StageSetup& c = Cur.stages[i];
  SendTexture(i, st.texture);
  if (!UseProgrammableShaders) SendStageState(i, c.texCoordIndex, st.texCoordIndex, kTssTexCoordIndex);
  if (texturesOnly) return;
  if (UseProgrammableShaders) {
    if (i == 0) SendPixelShader(shader);
    return;
  }
  if (D3D9Caps.texTempRegister && st.resultTemp != -1)
    SendStageState(i, c.resultTemp, st.resultTemp ? kTaTemp : kTaCurrent, kTssResultArg);
  SendStageState16(i, c.alphaOp, st.alphaOp, kTssAlphaOp);
  SendStageState16(i, c.alphaArg1, st.alphaArg1, kTssAlphaArg1);
  SendStageState16(i, c.alphaArg2, st.alphaArg2, kTssAlphaArg2);
  SendStageState16(i, c.colorOp, st.colorOp, kTssColorOp);
  SendStageState16(i, c.colorArg1, st.colorArg1, kTssColorArg1);
  SendStageState16(i, c.colorArg2, st.colorArg2, kTssColorArg2);
}

// Step D: the alpha-test override, then every output that differs (all while forced).
int Send(D3D9BlendBlock& b, bool texturesOnly, const float* wipeC5, IDirect3DPixelShader9* shader) {
  if (C.alphaTestFunc != -1) {
    b.alphaTestEnable = 1;
    b.alphaFunc = C.alphaTestFunc;
    b.alphaRef = C.alphaTestRef;
  }
  SendHeader(Cur.alphaFunc, b.alphaFunc, kRsAlphaFunc);
  SendHeader(Cur.alphaRef, b.alphaRef, kRsAlphaRef);
  SendHeader(Cur.alphaTestEnable, b.alphaTestEnable, kRsAlphaTestEnable);
  SendHeader(Cur.alphaBlendEnable, b.alphaBlendEnable, kRsAlphaBlendEnable);
  if (b.textureFactor != Cur.textureFactor || ForceStateResend) {
    if (!UseProgrammableShaders) D3D9DevSetRenderState(kRsTextureFactor, b.textureFactor);
    Cur.textureFactor = b.textureFactor;
  }
  float c5[4];
  if (wipeC5) {
    std::memcpy(c5, wipeC5, sizeof c5);
  } else {
    const uint32_t f = b.textureFactor;
    c5[0] = static_cast<float>(f & 0xFF) / 255.0f;
    c5[1] = static_cast<float>(f >> 8 & 0xFF) / 255.0f;
    c5[2] = static_cast<float>(f >> 16 & 0xFF) / 255.0f;
    c5[3] = static_cast<float>(f >> 24) / 255.0f;
  }
  if (std::memcmp(c5, D3D9BlendC5, sizeof c5) != 0 || ForceStateResend) {
    std::memcpy(D3D9BlendC5, c5, sizeof c5);
    d3d9layer::SetShaderConstData(GetShaderConstManager(), 3, 0, 5, c5, 1, 1);
  }
  SendHeader(Cur.srcBlend, b.srcBlend, kRsSrcBlend);
  SendHeader(Cur.destBlend, b.destBlend, kRsDestBlend);
  SendHeader(Cur.blendOp, b.blendOp, kRsBlendOp);
  Cur.stageCount = b.stageCount;

  if (!ForceStateResend) {
    for (int i = 0; i < b.stageCount; ++i) {
      if (i >= 2 && !texturesOnly && (UseProgrammableShaders || b.stages[i - 1].alphaOp == kTopDisable)) break;
      SendStage(i, b.stages[i], texturesOnly, shader);
    }
    return 0;
  }
  for (int i = 0; i < 8; ++i) {
    if (i < b.stageCount) {
      SendStage(i, b.stages[i], texturesOnly, shader);
      continue;
    }
    D3D9StageSetup& c = Cur.stages[i];
    SendTexture(i, 0);
    SendStageState(i, c.texCoordIndex, 0, kTssTexCoordIndex);
    if (UseProgrammableShaders || texturesOnly) continue;
    if (D3D9Caps.texTempRegister) SendStageState(i, c.resultTemp, kTaCurrent, kTssResultArg);
    SendStageState16(i, c.alphaOp, kTopDisable, kTssAlphaOp);
    SendStageState16(i, c.alphaArg1, kTaDiffuse, kTssAlphaArg1);
    SendStageState16(i, c.alphaArg2, kTaDiffuse, kTssAlphaArg2);
    SendStageState16(i, c.colorOp, kTopDisable, kTssColorOp);
    SendStageState16(i, c.colorArg1, kTaDiffuse, kTssColorArg1);
    SendStageState16(i, c.colorArg2, kTaDiffuse, kTssColorArg2);
  }
  return 0;
}

uintptr_t P(const void* texture) { return reinterpret_cast<uintptr_t>(texture); }

// Step B: only the texture bindings changed.
void Rebind() {
  const uintptr_t draw = P(C.drawTexture), blend = P(C.blendTexture);
  if (!C.blendTexture) {
    SendTexture(0, draw);
  } else if (C.blendGraphMode == 0) {
    SendTexture(0, blend);
    SendTexture(1, draw);
    SendTexture(3, draw);
  } else if (C.blendGraphMode == 1) {
    SendTexture(0, blend);
    SendTexture(C.imageFlag15 ? 2 : 1, draw);
  } else {
    SendTexture(0, draw);
    SendTexture(1, blend);
  }
}

IDirect3DPixelShader9* Shader(int textured, int blendEntry, int stageKind, int ignoreColor, int alphaIgnored) {
  return PickBuiltinPixelShader ? PickBuiltinPixelShader(textured, blendEntry, stageKind, ignoreColor, alphaIgnored)
                                : nullptr;
}

IDirect3DTexture9* WhiteTexture() {
  if (!GetWhiteTexture) return nullptr;
  g_inWhiteTexture = true;
  IDirect3DTexture9* t = GetWhiteTexture();
  g_inWhiteTexture = false;
  BeginD3D9Scene();
  return t;
}

void CopyTemplate(D3D9BlendBlock& b, int index) {
  const Template& t = kTemplates[index];
  for (int i = 0; i < 8; ++i) b.stages[i] = t[i];
  b.stageCount = static_cast<int32_t>(t[0].texture);
  b.stages[0].texture = 0;
}

// The wipe's soft edge: stage operations, texture-factor alpha and c5's w.
struct WipeEdge {
  int16_t stage0AlphaOp, stage1AlphaOp;
  int a;
  float s, w;
};
WipeEdge SoftWipeEdge(int border, int range) {
  int S, F;
  WipeEdge e{};
  if (range <= 64) {
    S = 1280, F = 64, e.stage1AlphaOp = kTopModulate4x, e.s = 4.0f;
  } else if (range <= 128) {
    S = 768, F = 128, e.stage1AlphaOp = kTopModulate2x, e.s = 2.0f;
  } else {
    S = 512, F = 255, e.stage1AlphaOp = kTopModulate, e.s = 1.0f;
  }
  const int t = S - border * S / 255;
  if (t < S - 256) {
    e.a = 255 - t * 255 / (S - 256);
    e.stage0AlphaOp = kTopSubtract;
    e.w = -static_cast<float>(e.a) / 255.0f;
  } else {
    e.a = (t - (S - 256)) * F / 256;
    e.stage0AlphaOp = kTopAdd;
    e.w = static_cast<float>(e.a) / 255.0f;
  }
  return e;
}

// Step C: the full derivation into b; the pixel shader and a wipe's c5 beside it.
void Derive(D3D9BlendBlock& b, IDirect3DPixelShader9*& shader, float* c5, bool& wipeC5) {
  const int mode = C.blendMode >= 0 && C.blendMode <= 16 ? C.blendMode : 0;
  const D3D9BlendModeRow& row = D3D9BlendModeTable[mode];
  C.blendTexturesDirty = 0;
  C.blendStatesDirty = 0;
  DrawStatesChanged = 1;
  b.textureFactor = 0xFFFFFFFFu;
  b.destBlend = row.destBlend;
  b.srcBlend = row.srcBlend;
  b.blendOp = row.blendOp;
  if (mode == 3 && D3D9Caps.nativeBlendOp) b.destBlend = kBlendOne, b.srcBlend = kBlendSrcAlpha, b.blendOp = kBlendOpRevSubtract;
  const bool blendSet = mode != 0 && mode != 6;
  const bool ta = C.imageFlag15 != 0, ck = C.imageFlag16 != 0, ignore = C.blendExtraInput != 0;
  const int dC = C.useVertexColor ? 1 : 0, dA = C.useVertexAlpha ? 1 : 0;
  const bool depth = C.zEnable == 1;
  const int av = ta ? 1 : ck ? 2 : !depth ? 0 : C.blendTexture ? 0 : 2;
  const bool shaders = UseProgrammableShaders != 0;

  if (!C.drawTexture) {
    SetBatchTextureCount(0);
    BatchDrawSuppressed = 0;
    b.alphaTestEnable = 0;
    b.alphaBlendEnable = blendSet;
    b.textureFactor = Cur.textureFactor;
    if (shaders) {
      shader = Shader(0, 0, row.stageKind, 0, 0);
      b.stageCount = 0;
    } else {
      Op colour = Sel2(kTaDiffuse);
      if (mode == 3)
        colour = Sel1(kTaDiffuse);
      else if (row.stageKind == 1)
        colour = {kTopBlendDiffuseAlpha, kTaDiffuse, kTaTFactor};
      else if (row.stageKind == 2)
        colour = Sel1(Not(kTaDiffuse));
      else if (row.stageKind == 3)
        colour = Mod4(kTaDiffuse, kTaTexture);
      b.stages[0] = Stage(colour, Sel2(kTaDiffuse), 0);
      if (mode != 3 && row.stageKind == 3) b.stages[0].texture = P(WhiteTexture());
      b.stages[1] = D3D9StageSetup{0, 0, 0, kTaDiffuse, kTaDiffuse, kTopDisable, kTaDiffuse, kTaDiffuse, kTopDisable};
      b.stageCount = 1;
      if (mode != 3 && row.stageKind == 1) b.textureFactor = 0xFFFFFFFFu;
    }
    return;
  }

  if (!C.blendTexture) {
    SetBatchTextureCount(1);
    BatchDrawSuppressed = 0;
    if (shaders) {
      b.stageCount = 1;
      shader = Shader(1, 0, row.stageKind, ignore, av == 0);
    } else {
      CopyTemplate(b, StageTemplateIndex(av, dA, dC, 0, row.stageKind));
      if (ignore) {
        int16_t& arg = b.stages[0].colorArg1;
        if (arg == kTaTexture) arg = kTaTFactor;
        else if (arg == Not(kTaTexture)) arg = Not(kTaTFactor);
      }
    }
    if (ck)
      b.alphaTestEnable = 1, b.alphaRef = 16, b.alphaFunc = kCmpGreater;
    else if (blendSet || ta)
      b.alphaTestEnable = 1, b.alphaRef = 0, b.alphaFunc = kCmpGreater;
    else
      b.alphaTestEnable = 0;
    if (ta && !blendSet) b.destBlend = kBlendInvSrcAlpha, b.srcBlend = kBlendSrcAlpha;
    b.alphaBlendEnable = ta || blendSet;
    b.stages[0].texture = P(C.drawTexture);
    return;
  }

  const int sk = mode == 12 || mode == 13 ? 3 : mode == 10 ? 2 : 0;
  const int kind = C.blendGraphMode >= 0 && C.blendGraphMode <= 2 ? C.blendGraphMode : 2;
  const uintptr_t draw = P(C.drawTexture), blend = P(C.blendTexture);
  SetBatchTextureCount(2);
  if (shaders) {
    b.stageCount = 2;
    b.stages[0].texture = draw;
    b.stages[1].texture = blend;
  } else {
    CopyTemplate(b, StageTemplateIndex(av, dA, dC, kind + 1, sk));
  }
  if (kind == 0 || kind == 2) {
    BatchDrawSuppressed = 0;
    if (ck || blendSet || ta)
      b.alphaTestEnable = 1, b.alphaRef = 0, b.alphaFunc = kCmpGreater;
    else
      b.alphaTestEnable = 0;
    if ((ck || ta) && !blendSet) b.destBlend = kBlendInvSrcAlpha, b.srcBlend = kBlendSrcAlpha;
    b.alphaBlendEnable = ck || ta || blendSet;
    if (kind == 0)
      b.textureFactor = !shaders && row.stageKind == 1 ? 0xFFFFFFFFu : U(C.blendGraphParams[0] & 0xFF) << 24;
    if (shaders) {
      shader = Shader(1, kind == 0 ? 1 : 3, sk, ignore, av == 0);
      return;
    }
    if (kind == 0) {
      b.stages[0].texture = blend;
      b.stages[1].texture = draw;
      if (sk == 3) b.stages[3].texture = draw;  // the stage that adds the drawn texture back
    } else {
      b.stages[0].texture = draw;
      b.stages[1].texture = blend;
    }
    if (ignore) {
      b.stages[0].colorOp = kTopSelectArg1, b.stages[0].colorArg1 = kTaDiffuse;
      b.stages[1].colorOp = kTopSelectArg1, b.stages[1].colorArg1 = kTaCurrent;
      if (b.stageCount >= 3) b.stages[2].colorOp = kTopSelectArg1, b.stages[2].colorArg1 = kTaCurrent;
    }
    return;
  }

  // Wipe.
  const int border = C.blendGraphParams[0], range = C.blendGraphParams[1];
  if (!blendSet) b.destBlend = kBlendInvSrcAlpha, b.srcBlend = kBlendSrcAlpha;
  BatchDrawSuppressed = border == 255 ? 1 : 0;
  wipeC5 = shaders;
  const int drawnStage = ta ? 2 : 1;
  if (!shaders) {
    b.stages[0].texture = blend;
    b.stages[drawnStage].texture = draw;
  }
  if (range < 2) {
    b.alphaTestEnable = 1;
    b.alphaRef = (ta || ck) && border == 0 ? 1 : border;
    b.alphaFunc = kCmpGreaterEqual;
    b.alphaBlendEnable = 0;
    b.textureFactor = 0x00FFFFFFu;
    c5[0] = 0, c5[1] = 0, c5[2] = 1.0f, c5[3] = 0;
  } else {
    const WipeEdge e = SoftWipeEdge(border, range);
    b.alphaTestEnable = 0;
    b.alphaBlendEnable = 1;
    if (!shaders) {
      b.stages[0].alphaOp = e.stage0AlphaOp;
      b.stages[1].alphaOp = e.stage1AlphaOp;
    }
    b.textureFactor = U(e.a) << 24 | 0x00FFFFFFu;
    c5[0] = 0, c5[1] = 0, c5[2] = e.s, c5[3] = e.w;
  }
  if (shaders) {
    shader = Shader(1, 2, sk, ignore, av == 0);
    return;
  }
  if (ignore) {
    D3D9StageSetup& st = b.stages[drawnStage];
    if (st.colorOp == kTopSelectArg1 && st.colorArg1 == kTaTexture)
      st.colorArg1 = kTaCurrent;
    else if (st.colorOp == kTopSelectArg1 && st.colorArg1 == Not(kTaTexture))
      st.colorArg1 = Not(kTaCurrent);
    else if (st.colorArg1 == kTaTexture &&
             (st.colorOp == kTopModulate || st.colorOp == kTopModulate2x || st.colorOp == kTopModulate4x))
      st.colorOp = kTopSelectArg2;
  }
}

// Step A: a caller's block, its textures resolved from graph handles or taken as given.
bool TakeBlock(D3D9BlendBlock& b, const D3D9BlendBlock& given, int resolveHandles) {
  // A count above 8 would walk past the eight stage records.
  if (given.stageCount < 0 || given.stageCount > 8) return false;
  b = given;
  for (int i = 0; i < b.stageCount; ++i) {
    if (!resolveHandles) continue;
    const int handle = static_cast<int>(b.stages[i].texture);
    b.stages[i].texture = P(ResolveGraphTexture ? ResolveGraphTexture(handle) : nullptr);
  }
  return true;
}

}  // namespace

const D3D9StageSetup* GetStageTemplate(int index) {
  return index >= 0 && index < kStageTemplateCount ? kTemplates[index].data() : nullptr;
}

int ApplyD3D9BlendStates(const D3D9BlendBlock* block, int resolveHandles, int texturesOnly) {
  if (!HasD3D9Device() || g_inWhiteTexture) return -1;
  if (!block && D3D9UserBlend.installed) {
    block = &D3D9UserBlend.block;
    texturesOnly = static_cast<int>(D3D9UserBlend.word);
  }
  D3D9BlendBlock b = Cur;
  IDirect3DPixelShader9* shader = D3D9SceneCache.pixelShader;
  float c5[4] = {};
  bool wipeC5 = false;
  if (block) {
    if (!TakeBlock(b, *block, resolveHandles)) return -1;
    return Send(b, texturesOnly != 0, nullptr, shader);
  }
  if (!ForceStateResend && !C.blendStatesDirty) {
    if (!C.blendTexturesDirty) return -1;
    Rebind();
    C.blendTexturesDirty = 0;
    DrawStatesChanged = 1;
    return 0;
  }
  for (D3D9StageSetup& st : b.stages) st = kDisableStage;
  Derive(b, shader, c5, wipeC5);
  if (b.stageCount != C.blendStageCount) {
    C.blendStageCount = b.stageCount;
    const int saved = ForceStateResend;
    ForceStateResend = 1;
    SetD3D9SamplerFilter(C.filterMode);
    SetD3D9MaxAnisotropy(C.maxAnisotropy);
    ForceStateResend = saved;
  }
  if (b.stageCount < 8) ++b.stageCount;
  return Send(b, texturesOnly != 0, wipeC5 ? c5 : nullptr, shader);
}

int ApplyD3D9BlendBlock(const D3D9BlendBlock* block, int texturesOnly, int resolveHandles) {
  FlushVertexBatch(0);
  ApplyD3D9BlendStates(block, resolveHandles, texturesOnly);
  C.blendStatesDirty = 1;
  C.blendTexturesDirty = 1;
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, uint32_t texturesOnlyWord) {
  FlushVertexBatch(0);
  if (!block) {
    D3D9UserBlend.installed = 0;
    return 0;
  }
  if (block->stageCount < 0 || block->stageCount > 8) return -1;
  D3D9UserBlend.block = *block;
  D3D9UserBlend.word = texturesOnlyWord;
  D3D9UserBlend.installed = 1;
  DrawStatesChanged = 1;
  C.blendStatesDirty = 1;
  C.blendTexturesDirty = 1;
  ApplyD3D9BlendStates(nullptr, 1, 0);
  return 0;
}

void ResetD3D9BlendState() {
  D3D9CurrentBlend = D3D9BlendBlock{};
  D3D9UserBlend = D3D9UserBlendRecord{};
  std::memset(D3D9BlendC5, 0, sizeof D3D9BlendC5);
}

}  // namespace d3d9layer
