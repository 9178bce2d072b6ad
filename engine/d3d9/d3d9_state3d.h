// The rest of the device state cache: material, ambient, material sources,
// lights, texture transforms and coordinate indices, user shaders and the
// world, view and projection transforms, with the built-in shaders' constants
// that follow them. Main thread only.
#pragma once
#include <cstdint>

#include "d3d9/d3d9_layer.h"
#include "types/matrix.h"

namespace d3d9layer {

constexpr int kD3D9LightCount = 256;

struct D3D9SceneCacheRecord {
  D3DMATERIAL9 material;
  float ambient[4];  // red, green, blue, alpha, each 0..1
  int32_t diffuseMaterialSource, specularMaterialSource;  // flags; 255: not sent to this device yet
  D3DLIGHT9 lights[kD3D9LightCount];
  uint8_t lightEnabled[kD3D9LightCount];
  int32_t highestLight;
  int32_t texTransformOn[8];
  Mat4 texTransform[8];
  Mat4 view;  // the last view matrix given, for the lights' view-space constants
  IDirect3DVertexShader9* vertexShader;
  IDirect3DPixelShader9* pixelShader;
  int32_t builtinPixelShader;  // the pixel shader is one of the built-in ones
};
extern D3D9SceneCacheRecord D3D9SceneCache;
inline D3D9SceneCacheRecord& S = D3D9SceneCache;  // the state code's short name

int SetD3D9DiffuseMaterialSource(int flag);
int SetD3D9SpecularMaterialSource(int flag);
int SetD3D9Ambient(uint32_t argb);  // always sent
int SetD3D9Material(const D3DMATERIAL9* m);
int SetD3D9Light(int index, const D3DLIGHT9* light);
int SetD3D9LightEnable(int index, int enable);
int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light);
void UpdateLightAmbientConstants();

// Stage 0-7 or -1 (stages 0-3); above 7 ignored.
int SetD3D9TextureTransform(int stage, int on, const Mat4* m);
int ResetD3D9TexCoordIndices();

int SetD3D9WorldMatrix(const Mat4* m);
int SetD3D9ViewMatrix(const Mat4* m);
int SetD3D9ProjectionMatrix(const Mat4* m);

// Shader handles are resolved by the shader-handle code: 0 and the object, or
// -1 for a handle that is not valid, still loading or of the other kind. Null
// until that code installs itself.
using ShaderHandleResolver = int (*)(int handle, int pixel, void** object);
extern ShaderHandleResolver ResolveShaderHandle;
int SetD3D9UserVertexShader(int handle);
int SetD3D9UserPixelShader(int handle);

void ResetD3D9SceneCache();

// Start values into the cache and the device at the hardware start, and the
// forced re-applications (all of the cache; after a device rebuild also the
// scene: transforms, lights, fog, ambient).
int InitD3D9DrawStates();
void ReapplyD3D9States();
int ReapplyD3D9BaseStates();
int ReapplyD3D9SceneStates();

}  // namespace d3d9layer
