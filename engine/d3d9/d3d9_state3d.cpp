// Material, ambient, lights, texture transforms, user shaders and transforms:
// cached where the device keeps a value, and mirrored into the shader constants
// of area 0 for the built-in shaders that emulate the fixed-function pipeline.
#include "d3d9/d3d9_state3d.h"

#include <cstring>

#include "core/base.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_draw.h"

namespace d3d9layer {

D3D9SceneCacheRecord D3D9SceneCache{};
ShaderHandleResolver ResolveShaderHandle = ShaderHandleObject;

namespace {

constexpr int kVertexFloat = 0, kVertexBool = 2, kPixelFloat = 3;
constexpr int32_t kTsTexture0 = 16;
constexpr uint32_t kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2;
constexpr uint32_t kTtffDisable = 0, kTtffCount3 = 3;

void Write(int type, int first, const void* data, int count) {
  d3d9layer::SetShaderConstData(GetShaderConstManager(), type, 0, first, data, count, 1);
}

void WriteVec4(int type, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  Write(type, reg, v, 1);
}

void WriteColour(int type, int reg, const D3DCOLORVALUE& c) { WriteVec4(type, reg, c.r, c.g, c.b, c.a); }

D3DCOLORVALUE Product(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

D3DMATRIX ToD3D(const Mat4& m) {
  D3DMATRIX d;
  std::memcpy(d.m, m.m, sizeof d.m);
  return d;
}

// The transposed matrix into four vertex float registers.
void WriteTransposed(int first, const Mat4* m) {
  Mat4 t;
  TransposeMatrix(&t, m);
  Write(kVertexFloat, first, t.m, 4);
}

// Light i's view-space position (w 1) and direction (w 0).
void WriteLightPlacement(int i) {
  const D3DLIGHT9& l = S.lights[i];
  const Vec3 pos{l.Position.x, l.Position.y, l.Position.z};
  const Vec3 dir{l.Direction.x, l.Direction.y, l.Direction.z};
  const Vec3 p = TransformVector(&pos, &S.view);
  const Vec3 d = TransformDirection(&dir, &S.view);
  for (int type : {kVertexFloat, kPixelFloat}) {
    const int base = type == kVertexFloat ? 14 + 7 * i : 32 + 7 * i;
    WriteVec4(type, base, p.x, p.y, p.z, 1.0f);
    WriteVec4(type, base + 1, d.x, d.y, d.z, 0.0f);
  }
}

void WriteLightConstants(int i) {
  const D3DLIGHT9& l = S.lights[i];
  WriteLightPlacement(i);
  const D3DCOLORVALUE ambient = Product(l.Ambient, S.material.Ambient);
  float sinHalf, cosHalfPhi, cosHalfTheta;
  SinCosF(l.Phi * 0.5f, &sinHalf, &cosHalfPhi);
  SinCosF(l.Theta * 0.5f, &sinHalf, &cosHalfTheta);
  for (int type : {kVertexFloat, kPixelFloat}) {
    const int base = type == kVertexFloat ? 14 + 7 * i : 32 + 7 * i;
    WriteColour(type, base + 2, l.Diffuse);
    WriteColour(type, base + 3, l.Specular);
    WriteColour(type, base + 4, ambient);
    WriteVec4(type, base + 5, l.Range * l.Range, l.Falloff, l.Attenuation0, l.Attenuation1);
    WriteVec4(type, base + 6, l.Attenuation2, cosHalfPhi, 1.0f / (cosHalfTheta - cosHalfPhi), 0.0f);
  }
  WriteColour(kPixelFloat, 9 + 3 * i, l.Diffuse);
  WriteColour(kPixelFloat, 10 + 3 * i, l.Specular);
  WriteColour(kPixelFloat, 11 + 3 * i, ambient);
}

int SetSourceState(int32_t& cached, int flag, int32_t state, uint32_t sent) {
  if (!HasD3D9Device()) return 0;
  if (Unchanged(cached == flag)) return 0;
  if (!ForceStateResend) FlushVertexBatch(0);
  const HRESULT hr = D3D9DevSetRenderState(state, sent);
  cached = flag;
  DrawStatesChanged = 1;
  return hr == D3D_OK ? 0 : -1;
}

}  // namespace

int SetD3D9DiffuseMaterialSource(int flag) {
  return SetSourceState(S.diffuseMaterialSource, flag, d3dv::kRsDiffuseMaterialSource, flag ? kMcsColor1 : kMcsMaterial);
}

int SetD3D9SpecularMaterialSource(int flag) {
  return SetSourceState(S.specularMaterialSource, flag, d3dv::kRsSpecularMaterialSource,
                        flag ? kMcsColor2 : kMcsMaterial);
}

void UpdateLightAmbientConstants() {
  for (int i = 0; i < 4 && i <= S.highestLight; ++i) {
    if (!S.lightEnabled[i]) continue;
    const D3DCOLORVALUE a = Product(S.lights[i].Ambient, S.material.Ambient);
    WriteColour(kVertexFloat, 18 + 7 * i, a);
    WriteColour(kPixelFloat, 11 + 3 * i, a);
    WriteColour(kPixelFloat, 36 + 7 * i, a);
  }
  const D3DCOLORVALUE& m = S.material.Ambient;
  const D3DCOLORVALUE& e = S.material.Emissive;
  const D3DCOLORVALUE global{S.ambient[0] * m.r + e.r, S.ambient[1] * m.g + e.g, S.ambient[2] * m.b + e.b,
                             S.ambient[3] * m.a + e.a};
  WriteColour(kVertexFloat, 1, global);
  WriteColour(kPixelFloat, 1, global);
}

int SetD3D9Ambient(uint32_t argb) {
  if (!HasD3D9Device()) return 0;
  FlushVertexBatch(0);
  S.ambient[0] = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
  S.ambient[1] = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
  S.ambient[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  S.ambient[3] = static_cast<float>(argb >> 24) / 255.0f;
  UpdateLightAmbientConstants();
  return D3D9DevSetRenderState(d3dv::kRsAmbient, argb) == D3D_OK ? 0 : -1;
}

int SetD3D9Material(const D3DMATERIAL9* m) {
  if (!HasD3D9Device()) return 0;
  if (Unchanged(std::memcmp(m, &S.material, sizeof *m) == 0)) return 0;
  if (!ForceStateResend) FlushVertexBatch(0);
  S.material = *m;
  for (int type : {kVertexFloat, kPixelFloat}) {
    const int base = type == kVertexFloat ? 11 : 2;
    WriteColour(type, base, m->Diffuse);
    WriteColour(type, base + 1, m->Specular);
    WriteVec4(type, base + 2, m->Power, 0.0f, 0.0f, 0.0f);
  }
  UpdateLightAmbientConstants();
  return D3D9DevSetMaterial(m) == D3D_OK ? 0 : -1;
}

int SetD3D9Light(int index, const D3DLIGHT9* light) {
  if (!HasD3D9Device()) return 0;
  FlushVertexBatch(0);
  if (index >= 0 && index < kD3D9LightCount) S.lights[index] = *light;
  if (index >= 0 && index < 4) {
    WriteLightConstants(index);
    UpdateLightAmbientConstants();
    const BOOL b[2] = {light->Type == D3DLIGHT_POINT || light->Type == D3DLIGHT_SPOT, light->Type == D3DLIGHT_SPOT};
    Write(kVertexBool, 5 + 3 * index, b, 2);
  }
  return D3D9DevSetLight(static_cast<uint32_t>(index), light) == D3D_OK ? 0 : -1;
}

int SetD3D9LightEnable(int index, int enable) {
  if (!HasD3D9Device()) return 0;
  FlushVertexBatch(0);
  if (index >= 0 && index < kD3D9LightCount) {
    S.lightEnabled[index] = enable ? 1 : 0;
    if (enable) {
      if (index > S.highestLight) S.highestLight = index;
    } else if (index == S.highestLight) {
      int k = index;
      while (k > 0 && !S.lightEnabled[k]) --k;
      S.highestLight = k;
    }
    UpdateLightAmbientConstants();
    if (UseProgrammableShaders && index < 4) {
      const BOOL b = enable ? 1 : 0;
      Write(kVertexBool, 4 + 3 * index, &b, 1);
    }
  }
  return D3D9DevLightEnable(static_cast<uint32_t>(index), enable) == D3D_OK ? 0 : -1;
}

int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light) {
  if (!HasD3D9Device()) return 0;
  if (enable == 1) SetD3D9Light(index, light);
  SetD3D9LightEnable(index, enable);
  return 0;
}

int SetD3D9TextureTransform(int stage, int on, const Mat4* m) {
  // The device wrappers do not test for a device.
  if (!HasD3D9Device() || stage > 7 || stage < -1) return 0;
  if (stage == -1) {
    FlushVertexBatch(0);
    for (int k = 0; k < 4; ++k)
      D3D9DevSetTextureStageState(static_cast<uint32_t>(k), d3dv::kTssTransformFlags, on == 1 ? kTtffCount3 : kTtffDisable);
    if (on == 1)
      for (int k = 0; k < 4; ++k) {
        const D3DMATRIX d = ToD3D(*m);
        D3D9DevSetTransform(kTsTexture0 + k, &d);
      }
    for (int k = 0; k < 4; ++k) {
      S.texTransformOn[k] = on;
      S.texTransform[k] = *m;
    }
    return 0;
  }
  if (S.texTransformOn[stage] == 0 && on == 0) return 0;
  FlushVertexBatch(0);
  if (on == 1) {
    if (S.texTransformOn[stage] != 1)
      D3D9DevSetTextureStageState(static_cast<uint32_t>(stage), d3dv::kTssTransformFlags, kTtffCount3);
    const D3DMATRIX d = ToD3D(*m);
    D3D9DevSetTransform(kTsTexture0 + stage, &d);
  } else {
    D3D9DevSetTextureStageState(static_cast<uint32_t>(stage), d3dv::kTssTransformFlags, kTtffDisable);
  }
  S.texTransformOn[stage] = on;
  S.texTransform[stage] = *m;
  return 0;
}

int ResetD3D9TexCoordIndices() {
  if (!HasD3D9Device()) return 0;
  for (int s = 0; s < 8; ++s) {
    D3D9StageSetup& st = D3D9CurrentBlend.stages[s];
    if (st.texCoordIndex == s && !ForceStateResend) continue;
    D3D9DevSetTextureStageState(static_cast<uint32_t>(s), d3dv::kTssTexCoordIndex, static_cast<uint32_t>(s));
    st.texCoordIndex = s;
  }
  return 0;
}

int SetD3D9WorldMatrix(const Mat4* m) {
  if (!HasD3D9Device()) return 0;
  const D3DMATRIX d = ToD3D(*m);
  D3D9DevSetTransform(D3DTS_WORLD, &d);
  WriteTransposed(94, m);
  return 0;
}

int SetD3D9ViewMatrix(const Mat4* m) {
  if (!HasD3D9Device()) return 0;
  const D3DMATRIX d = ToD3D(*m);
  D3D9DevSetTransform(D3DTS_VIEW, &d);
  WriteTransposed(6, m);
  S.view = *m;
  for (int i = 0; i < 4; ++i) WriteLightPlacement(i);
  return 0;
}

int SetD3D9ProjectionMatrix(const Mat4* m) {
  if (!HasD3D9Device()) return 0;
  const D3DMATRIX d = ToD3D(*m);
  D3D9DevSetTransform(D3DTS_PROJECTION, &d);
  WriteTransposed(2, m);
  return 0;
}

int SetD3D9UserVertexShader(int handle) {
  void* object = nullptr;
  if (!HasD3D9Device()) return -1;
  if (!ResolveShaderHandle || ResolveShaderHandle(handle, 0, &object) != 0) return -1;
  auto* shader = static_cast<IDirect3DVertexShader9*>(object);
  if (shader != S.vertexShader && !ForceStateResend) {
    S.vertexShader = shader;
    D3D9DevSetVertexShader(shader);
    DrawStatesChanged = 1;
  }
  return 0;
}

int SetD3D9UserPixelShader(int handle) {
  void* object = nullptr;
  if (!HasD3D9Device()) return -1;
  if (!ResolveShaderHandle || ResolveShaderHandle(handle, 1, &object) != 0) return -1;
  auto* shader = static_cast<IDirect3DPixelShader9*>(object);
  if (shader != S.pixelShader && !ForceStateResend) {
    S.pixelShader = shader;
    D3D9DevSetPixelShader(shader);
    DrawStatesChanged = 1;
  }
  S.builtinPixelShader = 0;
  return 0;
}

void ResetD3D9SceneCache() { S = D3D9SceneCacheRecord{}; }

}  // namespace d3d9layer
