// Draw-kind states: the cached device states brought in line with what a draw
// is (its texture and DrawKindFlags word) and the front-end's draw settings.
#include <cstring>

#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_states.h"

namespace d3d9layer {

const DeviceFrontEndRecords* FrontEndRecords = nullptr;

namespace {

using namespace drawkind;

DeviceDrawSettings ResetSettings() {
  DeviceDrawSettings s{};
  s.bright[0] = s.bright[1] = s.bright[2] = 255;
  s.alphaTestFunc = -1;
  s.maxAnisotropy = 1;
  s.fillMode = 3;  // solid
  s.depth2D = {0, 0, 4, 0};
  s.depth3D = {1, 1, 4, 0};
  return s;
}

}  // namespace

DeviceDrawSettings CurrentDeviceDrawSettings() {
  DeviceDrawSettings s = ResetSettings();
  if (FrontEndRecords && FrontEndRecords->fillDrawSettings) FrontEndRecords->fillDrawSettings(&s);
  return s;
}

int DrawKindStatesStale(IDirect3DTexture9* texture, uint32_t flags) {
  return DrawStatesChanged || texture != LastDrawKindTexture || flags != LastDrawKindFlags ? 1 : 0;
}

void ApplyDrawKindStates(IDirect3DTexture9* texture, uint32_t flags) {
  const DeviceDrawSettings s = CurrentDeviceDrawSettings();
  D3D9SceneCacheRecord& sc = D3D9SceneCache;
  DrawStatesChanged = 0;

  if (!(flags & kUserShaders) && HasD3D9Device()) {
    if (sc.vertexShader) {
      D3D9DevSetVertexShader(nullptr);
      sc.vertexShader = nullptr;
      C.fvf = 0;
      C.vertexDeclaration = nullptr;
    }
    if (sc.pixelShader && !sc.builtinPixelShader) {
      D3D9DevSetPixelShader(nullptr);
      sc.pixelShader = nullptr;
    }
  }

  if ((flags & kLighting) && !s.lightingDisabled) {
    if (s.lightsInUse && FrontEndRecords && FrontEndRecords->applyLightTable)
      FrontEndRecords->applyLightTable();
    else if (!s.lightsInUse && !C.lighting)
      SetD3D9Lighting(1);
    if (s.materialDirty) {
      if (FrontEndRecords && FrontEndRecords->materialApplied) FrontEndRecords->materialApplied();
      const D3DMATERIAL9 m{s.materialDiffuse, s.materialAmbient, s.materialSpecular, s.materialEmissive,
                           s.materialPower};
      SetD3D9Material(&m);
    }
    SetD3D9DiffuseMaterialSource(s.diffuseMaterialSourceOff == 0);
    SetD3D9SpecularMaterialSource(s.specularMaterialSourceOff == 0);
  } else if (C.lighting) {
    SetD3D9Lighting(0);
  }
  SetD3D9SpecularEnable((flags & kSpecular) && !s.specularDisabled ? 1 : 0);

  const DeviceDepthSettings& d = flags & kDepth3D ? s.depth3D : s.depth2D;
  if (d.zEnable) {
    SetD3D9ZEnable(d.zEnable);
    SetD3D9ZWriteEnable(d.zWriteEnable);
    SetD3D9ZFunc(d.zFunc);
    SetD3D9DepthBias(d.depthBias);
  } else {
    if (C.zEnable == 1) SetD3D9ZEnable(0);
    if (!(flags & kDepth3D)) SetD3D9ZWriteEnable(0);
  }
  SetD3D9FillMode(s.fillMode);
  if (flags & kFog)
    SetD3D9FogEnable(s.fogEnable);
  else if (C.fogEnable)
    SetD3D9FogEnable(0);

  if (!(flags & kNoBlend)) {
    int colourKey = 0, textureAlpha = 0;
    if (texture && (flags & kTextured) && (flags & (kAlphaChannel | kColourKey))) {
      // A filtered or blended cut-out is drawn by alpha blending.
      if ((s.blendMode != 0 && s.blendMode != 8) || (!(flags & kKeepCutOut) && s.filterMode == 1)) {
        textureAlpha = 1;
      } else {
        colourKey = flags & kColourKey ? 1 : 0;
        textureAlpha = flags & kAlphaChannel ? 1 : 0;
      }
    }
    const bool white = s.bright[0] == 255 && s.bright[1] == 255 && s.bright[2] == 255;
    SetD3D9VertexColorInput((flags & kVertexColour) || !white ? 1 : 0);
    SetD3D9VertexAlphaInput((flags & kVertexAlpha) || s.blendMode != 0 || s.diffuseAlphaOption ? 1 : 0);
    SetD3D9DrawTexture(texture);
    SetD3D9BlendExtraInput(s.ignoreColor);
    if (C.blendMode != s.blendMode || C.imageFlag16 != colourKey || C.imageFlag15 != textureAlpha)
      SetD3D9BlendModeInput(s.blendMode, colourKey, textureAlpha);
    SetD3D9KindBit17Input(flags & kBit17 ? 1 : 0);
    SetD3D9AlphaTestInput(s.alphaTestFunc, s.alphaTestRef);
    if (C.blendStatesDirty || C.blendTexturesDirty || (UseProgrammableShaders && !sc.pixelShader))
      ApplyD3D9BlendStates(nullptr, 1, 0);
  }

  SetD3D9ShadeMode(flags & kGouraud ? kShadeGouraud : kShadeFlat);
  SetD3D9SamplerFilter(s.filterMode);
  SetD3D9MaxAnisotropy(s.maxAnisotropy);
  if (flags & kCulling)
    SetD3D9CullMode(s.cullMode);
  else if (C.cullMode != 0)
    SetD3D9CullMode(0);

  if (flags & kAddressing) {
    const TextureAddressSettingsRec* a = FrontEndRecords ? FrontEndRecords->textureAddress : nullptr;
    for (int stage = 0; stage < 8; ++stage) {
      SetD3D9TextureAddressU(a ? static_cast<uint32_t>(a->u[stage]) : kAddressClamp, stage);
      SetD3D9TextureAddressV(a ? static_cast<uint32_t>(a->v[stage]) : kAddressClamp, stage);
    }
  } else {
    for (int stage = 0; stage < 4; ++stage)
      if (C.samplerAddress[stage][0] != kAddressClamp || C.samplerAddress[stage][1] != kAddressClamp)
        SetD3D9TextureAddress(kAddressClamp, stage);
  }
  LastDrawKindTexture = texture;
  LastDrawKindFlags = flags;
  // What this application changed itself needs no second one.
  DrawStatesChanged = 0;
}

}  // namespace d3d9layer
