// State initialisation at the hardware start and the forced re-applications
// that make the device agree with the state cache again.
#include <cmath>
#include <cstring>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_states.h"

namespace d3d9layer {

namespace {

using namespace d3dv;

constexpr int32_t kSampFilter[3] = {kSampMagFilter, kSampMinFilter, kSampMipFilter};

}  // namespace

int InitD3D9DrawStates() {
  const DeviceFrontEndRecords* fe = FrontEndRecords;
  if (fe && fe->filterShaderHandles)
    for (int i = 0; i < kFilterShaderHandleCount; ++i) fe->filterShaderHandles[i] = -1;
  PrefillVertexBatch();
  TextureAddressSettingsRec clampAll{};
  TextureAddressSettingsRec& address = fe && fe->textureAddress ? *fe->textureAddress : clampAll;
  for (int32_t* axis : {address.u, address.v, address.w})
    for (int s = 0; s < 8; ++s)
      if (axis[s] == 0) axis[s] = static_cast<int32_t>(kAddressClamp);
  if (!HasD3D9Device()) return 0;

  for (int s = 0; s < 8; ++s) {
    const uint32_t stage = static_cast<uint32_t>(s);
    const int32_t axes[3] = {address.u[s], address.v[s], address.w[s]};
    for (int k = 0; k < 3; ++k) {
      C.samplerAddress[s][k] = static_cast<uint32_t>(axes[k]);
      D3D9DevSetSamplerState(stage, kSampAddress[k], C.samplerAddress[s][k]);
    }
    uint32_t* f = C.samplerFilter[s];
    switch (C.filterMode) {
      case 0: f[0] = f[1] = f[2] = D3DTEXF_POINT; break;
      case 1: f[0] = f[1] = f[2] = D3DTEXF_LINEAR; break;
      case 2: f[0] = f[1] = kTexfAnisotropic, f[2] = D3DTEXF_LINEAR; break;
      default: break;
    }
    for (int k = 0; k < 3; ++k) D3D9DevSetSamplerState(stage, kSampFilter[k], f[k]);
    C.samplerMaxAnisotropy[s] = 1;
  }

  const struct {
    int32_t state;
    uint32_t value;
  } direct[] = {{kRsCullMode, kCullNone},        {kRsLighting, 1},        {kRsShadeMode, kShadeFlat},
                {kRsDitherEnable, 0},            {kRsSpecularEnable, 1},  {kRsAmbientMaterialSource, 0},
                {kRsNormalizeNormals, 1},        {kRsFogEnable, 0},       {kRsFogVertexMode, 0},
                {kRsFogColor, 0},                {kRsFogStart, FloatBits(0.0f)}, {kRsFogEnd, FloatBits(1.0f)}};
  for (const auto& d : direct) D3D9DevSetRenderState(d.state, d.value);
  D3D9DevGetMaterial(&S.material);

  D3D9CurrentBlend = D3D9BlendBlock{};
  for (D3D9StageSetup& st : D3D9CurrentBlend.stages)
    st = D3D9StageSetup{0, 0, 0, kTaTexture, kTaDiffuse, kTopDisable, kTaTexture, kTaDiffuse, kTopDisable};

  C.viewport = D3DVIEWPORT9{0, 0, static_cast<uint32_t>(D3D9Screen.width), static_cast<uint32_t>(D3D9Screen.height),
                            0.0f, 1.0f};
  C.renderTargets[0] = D3D9State.backBuffer;
  C.zEnable = 1, C.zWriteEnable = 0, C.zFunc = kCmpLessEqual, C.depthBias = 0, C.fillMode = kFillSolid;
  C.cullMode = 0, C.shadeMode = kShadeFlat, C.lighting = 1, C.specularEnable = 1;
  C.fogEnable = 0, C.fogVertexMode = 0, C.fogColor = 0, C.fogStart = 0.0f, C.fogEnd = 1.0f;
  C.filterMode = 3, C.maxAnisotropy = 1;
  C.drawTexture = nullptr, C.blendTexture = nullptr, C.blendGraphMode = 0;
  C.blendMode = 0, C.imageFlag16 = 0, C.imageFlag15 = 0, C.useVertexColor = 0, C.useVertexAlpha = 0;
  C.alphaTestRef = 0, C.alphaTestFunc = -1, C.blendGraphParams[0] = -1;
  C.blendStatesDirty = 1, C.blendTexturesDirty = 0;
  BatchDrawSuppressed = 0;
  DrawStatesChanged = 1;
  DrawDiffuseColor = 0xFFFFFFFFu;
  D3D9SceneOpen = 0;
  ResetVertexBatch(1);

  ReapplyD3D9States();
  if (HasDirect3D9() && !D3D9SceneOpen) BeginD3D9Scene();
  ApplyDrawKindStates(nullptr, 0);
  // One point at the origin, drawn by the next flush.
  auto* v = static_cast<BatchVertexPlain*>(AppendBatchVertices(1, 1));
  v->x = v->y = v->z = 0.0f;
  v->color = DrawDiffuseColor;
  return 0;
}

void ReapplyD3D9States() {
  if (!HasD3D9Device()) return;
  ForceStateResend = 1;
  DrawStatesChanged = 1;
  const D3DVIEWPORT9 viewport = C.viewport;
  const RECT scissor = C.scissor;
  d3d9layer::SetD3D9Viewport(&viewport);
  d3d9layer::SetD3D9ScissorRect(&scissor);
  SetD3D9DrawTexture(C.drawTexture);
  ReapplyD3D9BaseStates();
  SetD3D9SamplerFilter(C.filterMode);
  ApplyD3D9BlendStates(nullptr, 1, 0);
  SetD3D9ZEnable(C.zEnable);
  SetD3D9ZWriteEnable(C.zWriteEnable);
  SetD3D9ZFunc(C.zFunc);
  SetD3D9DepthBias(static_cast<uint32_t>(C.depthBias));
  SetD3D9FillMode(C.fillMode);
  SetD3D9CullMode(C.cullMode);
  SetD3D9ShadeMode(C.shadeMode);
  const D3DMATERIAL9 material = S.material;
  SetD3D9Material(&material);
  SetD3D9SpecularEnable(C.specularEnable);
  SetD3D9DiffuseMaterialSource(S.diffuseMaterialSource);
  SetD3D9SpecularMaterialSource(S.specularMaterialSource);
  if (HasD3D9Device()) {
    const ShaderConstManager* m = GetShaderConstManager();
    D3D9DevSetVertexShaderConstantF(0, reinterpret_cast<const float*>(m->resolved[0].data), 256);
    D3D9DevSetVertexShaderConstantI(0, reinterpret_cast<const int*>(m->resolved[1].data), 16);
    D3D9DevSetVertexShaderConstantB(0, reinterpret_cast<const BOOL*>(m->resolved[2].data), 16);
    D3D9DevSetPixelShaderConstantF(0, reinterpret_cast<const float*>(m->resolved[3].data), 224);
    D3D9DevSetPixelShaderConstantI(0, reinterpret_cast<const int*>(m->resolved[4].data), 16);
    D3D9DevSetPixelShaderConstantB(0, reinterpret_cast<const BOOL*>(m->resolved[5].data), 16);
  }
  ForceStateResend = 0;
}

int ReapplyD3D9BaseStates() {
  if (!HasD3D9Device()) return -1;
  if (!ForceStateResend) FlushVertexBatch(0);
  for (int s = 0; s < 4; ++s) {
    D3D9DevSetSamplerState(static_cast<uint32_t>(s), kSampAddress[0], C.samplerAddress[s][0]);
    D3D9DevSetSamplerState(static_cast<uint32_t>(s), kSampAddress[1], C.samplerAddress[s][1]);
  }
  constexpr int kCoordSets[4] = {0, 1, 1, 0};
  for (int s = 0; s < 4; ++s) {
    D3D9DevSetTextureStageState(static_cast<uint32_t>(s), kTssTexCoordIndex, static_cast<uint32_t>(kCoordSets[s]));
    D3D9CurrentBlend.stages[s].texCoordIndex = kCoordSets[s];
  }
  if (D3D9Caps.texTempRegister)
    for (int s = 0; s < 4; ++s) {
      D3D9DevSetTextureStageState(static_cast<uint32_t>(s), kTssResultArg, static_cast<uint32_t>(kTaCurrent));
      D3D9CurrentBlend.stages[s].resultTemp = 0;
    }
  D3D9DevSetRenderState(kRsShadeMode, static_cast<uint32_t>(C.shadeMode));
  D3D9DevSetRenderState(kRsLighting, static_cast<uint32_t>(C.lighting));
  D3D9DevSetRenderState(kRsCullMode, kCullNone);
  D3D9DevSetRenderState(kRsDitherEnable, 0);
  const float vc0[4] = {0.0f, 1.0f, 0.0f, 0.0f}, pc0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  d3d9layer::SetShaderConstData(GetShaderConstManager(), 0, 0, 0, vc0, 1, 1);
  d3d9layer::SetShaderConstData(GetShaderConstManager(), 3, 0, 0, pc0, 1, 1);
  if (S.vertexShader) {
    D3D9DevSetVertexShader(nullptr);
    S.vertexShader = nullptr;
    C.vertexDeclaration = nullptr;
  }
  if (S.pixelShader) {
    D3D9DevSetPixelShader(nullptr);
    S.pixelShader = nullptr;
    S.builtinPixelShader = 0;
    DrawStatesChanged = 1;
  }
  C.fvf = 0;
  return 0;
}

int ReapplyD3D9SceneStates() {
  if (!HasD3D9Device()) return -1;
  D3D9DevSetRenderState(kRsDitherEnable, 0);
  C.drawTexture = nullptr;
  ResetVertexBatch(VertexBatch.textureCount);
  ForceStateResend = 1;
  DrawStatesChanged = 1;

  SetD3D9BlendModeInput(C.blendMode, C.imageFlag16, C.imageFlag15);
  SetD3D9BlendExtraInput(C.blendExtraInput);
  SetD3D9CullMode(C.cullMode);
  SetD3D9SamplerFilter(C.filterMode);
  SetD3D9ShadeMode(C.shadeMode);
  SetD3D9MaxAnisotropy(C.maxAnisotropy);
  SetD3D9CullMode(C.cullMode);
  for (int s = 0; s < 8; ++s) {
    SetD3D9TextureAddressU(C.samplerAddress[s][0], s);
    SetD3D9TextureAddressV(C.samplerAddress[s][1], s);
    SetD3D9TextureAddressW(C.samplerAddress[s][2], s);
  }
  for (int s = 0; s < 8; ++s) {
    const Mat4 m = S.texTransform[s];
    SetD3D9TextureTransform(s, S.texTransformOn[s], &m);
  }
  SetD3D9FogEnable(C.fogEnable);
  SetD3D9FogVertexMode(C.fogVertexMode);
  SetD3D9FogColor(C.fogColor);
  SetD3D9FogStartEnd(C.fogStart, C.fogEnd);
  SetD3D9FogDensity(C.fogDensity);
  SetD3D9ZEnable(C.zEnable);
  SetD3D9ZWriteEnable(C.zWriteEnable);
  SetD3D9ZFunc(C.zFunc);
  SetD3D9DepthBias(static_cast<uint32_t>(C.depthBias));
  SetD3D9FillMode(C.fillMode);
  const DeviceFrontEndRecords* fe = FrontEndRecords;
  if (fe && fe->reapplyCamera) fe->reapplyCamera();
  const D3DMATERIAL9 material = S.material;
  SetD3D9Material(&material);
  SetD3D9SpecularEnable(C.specularEnable);
  SetD3D9DiffuseMaterialSource(S.diffuseMaterialSource);
  SetD3D9SpecularMaterialSource(S.specularMaterialSource);
  uint32_t ambient = 0;
  for (int k : {3, 0, 1, 2}) ambient = ambient << 8 | static_cast<uint32_t>(std::lround(S.ambient[k] * 255.0f));
  SetD3D9Ambient(ambient);
  SetD3D9Lighting(C.lighting);
  for (int slot = 0; slot < kD3D9LightCount; ++slot) {
    if (S.lights[slot].Type == 0) continue;
    const D3DLIGHT9 light = S.lights[slot];
    SetD3D9Light(slot, &light);
    SetD3D9LightEnable(slot, S.lightEnabled[slot]);
  }
  if (fe && fe->drawClip) {
    const int32_t* r = fe->drawClip;
    SetD3D9ViewportRect(r[0], r[1], r[2], r[3]);
    const RECT scissor{r[0], r[1], r[2], r[3]};
    d3d9layer::SetD3D9ScissorRect(&scissor);
  }
  // A new device starts from its own defaults: the start's direct sends that no
  // setter caches, and the filters of the stages past the blend stages.
  D3D9DevSetRenderState(kRsAmbientMaterialSource, 0);
  D3D9DevSetRenderState(kRsNormalizeNormals, 1);
  for (int s = 4; s < 8; ++s)
    for (int k = 0; k < 3; ++k)
      D3D9DevSetSamplerState(static_cast<uint32_t>(s), kSampFilter[k], C.samplerFilter[s][k]);
  ResetD3D9TexCoordIndices();
  ApplyD3D9BlendStates(nullptr, 1, 0);
  ReapplyD3D9States();
  ForceStateResend = 0;
  return 0;
}

}  // namespace d3d9layer
