// The device state cache: the last value sent for every device state the layer
// changes, and the setters that send a state only when it changes (or while
// ForceStateResend is up). A real change first draws the pending vertices.
#include <cstring>

#include "core/log.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_state3d.h"
#include "d3d9/d3d9_states.h"

namespace d3d9layer {

D3D9StateCacheRecord D3D9StateCache{};
int ForceStateResend = 0;

namespace {

constexpr int kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3;
constexpr uint32_t kFvfScreenTex1 = 0x144;
constexpr int kGridIndexCapacity = 1000;

void FlushUnlessForced() {
  if (!ForceStateResend) FlushVertexBatch(0);
}

// The common render-state setter: compare, flush, send, store.
enum Flush { kNoFlush, kFlushUnlessForced, kFlushAlways };

int SetCachedRenderState(int32_t& cached, int32_t v, int32_t state, uint32_t sent, int noDevice, bool deviceResult,
                         int flush, bool marksChanged = true) {
  if (!HasD3D9Device()) return noDevice;
  if (Unchanged(cached == v)) return 0;
  if (flush == kFlushAlways)
    FlushVertexBatch(0);
  else if (flush == kFlushUnlessForced)
    FlushUnlessForced();
  const HRESULT hr = D3D9DevSetRenderState(state, sent);
  cached = v;
  if (marksChanged) DrawStatesChanged = 1;
  return deviceResult && hr != D3D_OK ? -1 : 0;
}

int HandledStageCount() { return C.blendStageCount > 4 ? C.blendStageCount : 4; }

// Sends mode to the given coordinates (bit i = U, V, W) of one stage or, for
// -1, of stages 7 down to 0.
int SetAddress(uint32_t mode, int stage, unsigned coords) {
  if (!HasD3D9Device()) return 0;
  if (stage < -1 || stage > 7) return -1;
  const int first = stage < 0 ? 0 : stage, last = stage < 0 ? 7 : stage;
  bool equal = true;
  for (int s = first; s <= last; ++s)
    for (int k = 0; k < 3; ++k)
      if ((coords >> k & 1) && C.samplerAddress[s][k] != mode) equal = false;
  if (Unchanged(equal)) return 0;
  FlushVertexBatch(0);
  DrawStatesChanged = 1;
  HRESULT hr = D3D_OK;
  for (int s = last; s >= first; --s)
    for (int k = 0; k < 3; ++k)
      if (coords >> k & 1) {
        C.samplerAddress[s][k] = mode;
        hr = D3D9DevSetSamplerState(static_cast<uint32_t>(s), kSampAddress[k], mode);
      }
  return hr == D3D_OK ? 0 : -1;
}

void CloseOpenScene() {
  if (HasDirect3D9() && D3D9SceneOpen) {
    D3D9DevEndScene();
    D3D9SceneOpen = 0;
  }
}

void WriteConstants(int type, int first, const void* data, int count) {
  d3d9layer::SetShaderConstData(GetShaderConstManager(), type, 0, first, data, count, 1);
}

// Vertex c10: the linear fog terms, the density and e.
void WriteFogConstants() {
  const float range = C.fogEnd - C.fogStart;
  const float c10[4] = {C.fogEnd / range, -1.0f / range, C.fogDensity, 2.7182817f};
  WriteConstants(0, 10, c10, 1);
}

}  // namespace

int SetD3D9ZEnable(int v) {
  return SetCachedRenderState(C.zEnable, v, kRsZEnable, v == 1 ? 1u : 0u, -1, false, kFlushUnlessForced);
}
int SetD3D9ZWriteEnable(int v) {
  return SetCachedRenderState(C.zWriteEnable, v, kRsZWriteEnable, static_cast<uint32_t>(v), -1, false, kFlushUnlessForced);
}
int SetD3D9ZFunc(int v) {
  return SetCachedRenderState(C.zFunc, v, kRsZFunc, static_cast<uint32_t>(v), -1, false, kFlushUnlessForced);
}
int SetD3D9DepthBias(uint32_t v) {
  return SetCachedRenderState(C.depthBias, static_cast<int32_t>(v), kRsDepthBias, v, -1, false, kFlushUnlessForced);
}
int SetD3D9FillMode(int v) {
  return SetCachedRenderState(C.fillMode, v, kRsFillMode, static_cast<uint32_t>(v), -1, false, kFlushUnlessForced);
}
int SetD3D9ShadeMode(int v) {
  return SetCachedRenderState(C.shadeMode, v, kRsShadeMode, static_cast<uint32_t>(v), 0, true, kFlushUnlessForced);
}
int SetD3D9CullMode(int v) {
  const uint32_t sent = v == 0 ? kCullNone : v == 2 ? kCullCw : kCullCcw;
  return SetCachedRenderState(C.cullMode, v, kRsCullMode, sent, 0, false, kFlushUnlessForced);
}
int SetD3D9Lighting(int v) {
  return SetCachedRenderState(C.lighting, v, kRsLighting, static_cast<uint32_t>(v), 0, true, kNoFlush);
}
int SetD3D9SpecularEnable(int v) {
  return SetCachedRenderState(C.specularEnable, v, kRsSpecularEnable, static_cast<uint32_t>(v), 0, true, kFlushUnlessForced);
}

int SetD3D9FogEnable(int v) {
  return SetCachedRenderState(C.fogEnable, v, kRsFogEnable, static_cast<uint32_t>(v), 0, true, kFlushAlways);
}

int SetD3D9FogVertexMode(int mode) {
  if (!HasD3D9Device()) return 0;
  if (Unchanged(mode == C.fogVertexMode)) return 0;
  FlushVertexBatch(0);
  if (UseProgrammableShaders) {
    const BOOL b[4] = {mode == kFogLinear, mode == kFogExp, mode == kFogExp2, mode != kFogNone};
    WriteConstants(2, 0, b, 4);
  }
  C.fogVertexMode = mode;
  return D3D9DevSetRenderState(kRsFogVertexMode, static_cast<uint32_t>(mode)) == D3D_OK ? 0 : -1;
}

int SetD3D9FogColor(uint32_t colour) {
  if (!HasD3D9Device()) return 0;
  if (Unchanged(colour == C.fogColor)) return 0;
  FlushVertexBatch(0);
  const float c8[4] = {float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                       float(colour & 0xFF) / 255.0f, 1.0f};
  WriteConstants(3, 8, c8, 1);
  C.fogColor = colour;
  return D3D9DevSetRenderState(kRsFogColor, colour) == D3D_OK ? 0 : -1;
}

int SetD3D9FogStartEnd(float start, float end) {
  if (!HasD3D9Device()) return 0;
  FlushVertexBatch(0);
  if (start != C.fogStart || ForceStateResend) {
    C.fogStart = start;
    D3D9DevSetRenderState(kRsFogStart, FloatBits(start));
    WriteFogConstants();
  }
  if (end != C.fogEnd || ForceStateResend) {
    C.fogEnd = end;
    D3D9DevSetRenderState(kRsFogEnd, FloatBits(end));
    WriteFogConstants();
  }
  return 0;
}

int SetD3D9FogDensity(float density) {
  if (!HasD3D9Device()) return 0;
  if (Unchanged(density == C.fogDensity)) return 0;
  FlushVertexBatch(0);
  C.fogDensity = density;
  WriteFogConstants();
  return D3D9DevSetRenderState(kRsFogDensity, FloatBits(density)) == D3D_OK ? 0 : -1;
}

namespace {

// The pending blend inputs: compared, flushed always, stored; the blend states
// must be derived again.
template <class Store>
int SetBlendInput(bool equal, bool marksChanged, Store store) {
  if (!HasD3D9Device()) return -1;
  if (Unchanged(equal)) return 0;
  FlushVertexBatch(0);
  store();
  C.blendStatesDirty = 1;
  if (marksChanged) DrawStatesChanged = 1;
  return 0;
}

}  // namespace

int SetD3D9DrawTexture(IDirect3DTexture9* texture) {
  if (!HasD3D9Device()) return -1;
  if (Unchanged(texture == C.drawTexture)) return 0;
  FlushUnlessForced();
  C.blendTexturesDirty = 1;
  if ((texture == nullptr) != (C.drawTexture == nullptr)) C.blendStatesDirty = 1;
  C.drawTexture = texture;
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9BlendTexture(IDirect3DTexture9* texture, int width, int height) {
  if (!HasD3D9Device()) return -1;
  if (Unchanged(texture == C.blendTexture)) return 0;
  FlushUnlessForced();
  C.blendTexturesDirty = 1;
  if ((texture == nullptr) != (C.blendTexture == nullptr)) C.blendStatesDirty = 1;
  C.blendTexture = texture;
  if (texture) {
    C.blendTextureWidth = static_cast<float>(width);
    C.blendTextureHeight = static_cast<float>(height);
    C.blendTextureInvWidth = 1.0f / static_cast<float>(width);
    C.blendTextureInvHeight = 1.0f / static_cast<float>(height);
  }
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9BlendGraphParam(int mode, const int* params) {
  if (!HasD3D9Device()) return -1;
  const int n = mode == 0 ? 1 : mode == 1 ? 2 : 0;
  if (mode >= 0 && mode <= 2) {
    bool equal = mode == C.blendGraphMode;
    for (int i = 0; i < n && equal; ++i) equal = params[i] == C.blendGraphParams[i];
    if (Unchanged(equal)) return 0;
    FlushUnlessForced();
  }
  C.blendGraphMode = mode;
  for (int i = 0; i < n; ++i) C.blendGraphParams[i] = params[i];
  C.blendStatesDirty = 1;
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9BlendModeInput(int mode, int imageFlag16, int imageFlag15) {
  return SetBlendInput(
      mode == C.blendMode && imageFlag16 == C.imageFlag16 && imageFlag15 == C.imageFlag15, true, [&] {
        C.blendMode = mode;
        C.imageFlag16 = imageFlag16;
        C.imageFlag15 = imageFlag15;
      });
}
int SetD3D9BlendExtraInput(int v) {
  return SetBlendInput(v == C.blendExtraInput, true, [&] { C.blendExtraInput = v; });
}
int SetD3D9AlphaTestInput(int function, int reference) {
  return SetBlendInput(function == C.alphaTestFunc && reference == C.alphaTestRef, true, [&] {
    C.alphaTestFunc = function;
    C.alphaTestRef = reference;
  });
}
int SetD3D9VertexAlphaInput(int flag) {
  return SetBlendInput(flag == C.useVertexAlpha, true, [&] { C.useVertexAlpha = flag; });
}
int SetD3D9VertexColorInput(int flag) {
  return SetBlendInput(flag == C.useVertexColor, true, [&] { C.useVertexColor = flag; });
}
int SetD3D9KindBit17Input(int flag) {
  return SetBlendInput(flag == C.kindBit17, false, [&] { C.kindBit17 = flag; });
}

int SetD3D9SamplerFilter(int mode) {
  if (!HasD3D9Device()) return -1;
  if (Unchanged(mode == C.filterMode)) return 0;
  FlushUnlessForced();
  uint32_t values[3];
  switch (mode) {
    case 0: values[0] = D3DTEXF_POINT, values[1] = D3DTEXF_POINT, values[2] = D3DTEXF_NONE; break;
    case 1: values[0] = D3DTEXF_LINEAR, values[1] = D3DTEXF_LINEAR, values[2] = D3DTEXF_NONE; break;
    case 2: values[0] = D3DTEXF_LINEAR, values[1] = kTexfAnisotropic, values[2] = D3DTEXF_LINEAR; break;
    default: return -1;
  }
  constexpr int32_t states[3] = {kSampMagFilter, kSampMinFilter, kSampMipFilter};
  for (int s = 0; s < HandledStageCount(); ++s)
    for (int k = 0; k < 3; ++k)
      if (C.samplerFilter[s][k] != values[k] || ForceStateResend) {
        D3D9DevSetSamplerState(static_cast<uint32_t>(s), states[k], values[k]);
        C.samplerFilter[s][k] = values[k];
      }
  C.filterMode = mode;
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9MaxAnisotropy(int n) {
  if (!HasD3D9Device()) return -1;
  if (Unchanged(n == C.maxAnisotropy)) return 0;
  if (n < 1) n = 1;
  FlushVertexBatch(0);
  for (int s = 0; s < HandledStageCount(); ++s)
    if (C.samplerMaxAnisotropy[s] != static_cast<uint32_t>(n) || ForceStateResend) {
      D3D9DevSetSamplerState(static_cast<uint32_t>(s), kSampMaxAnisotropy, static_cast<uint32_t>(n));
      C.samplerMaxAnisotropy[s] = static_cast<uint32_t>(n);
    }
  C.maxAnisotropy = n;
  DrawStatesChanged = 1;
  return 0;
}

int SetD3D9TextureAddress(uint32_t mode, int stage) { return SetAddress(mode, stage, 7); }
int SetD3D9TextureAddressU(uint32_t mode, int stage) { return SetAddress(mode, stage, 1); }
int SetD3D9TextureAddressV(uint32_t mode, int stage) { return SetAddress(mode, stage, 2); }
int SetD3D9TextureAddressW(uint32_t mode, int stage) { return SetAddress(mode, stage, 4); }

int SetD3D9Viewport(const D3DVIEWPORT9* vp) {
  if (!HasD3D9Device()) return -1;
  const D3DVIEWPORT9& c = C.viewport;
  if (Unchanged(vp->X == c.X && vp->Y == c.Y && vp->Width == c.Width && vp->Height == c.Height)) return 0;
  FlushUnlessForced();
  CloseOpenScene();
  const HRESULT hr = D3D9DevSetViewport(vp);
  if (hr != D3D_OK) {
    WriteLogF("ビューポートのセットに失敗しました ErrorCode %x", static_cast<unsigned>(hr));
    return -1;
  }
  C.viewport = *vp;
  return 0;
}

int SetD3D9ViewportRect(int x1, int y1, int x2, int y2) {
  const D3DVIEWPORT9 vp{static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2 - x1),
                        static_cast<uint32_t>(y2 - y1), 0.0f, 1.0f};
  return d3d9layer::SetD3D9Viewport(&vp);
}

int SetD3D9ScissorRect(const RECT* r) {
  if (!HasD3D9Device()) return -1;
  const RECT& c = C.scissor;
  if (Unchanged(r->left == c.left && r->top == c.top && r->right == c.right && r->bottom == c.bottom)) return 0;
  FlushUnlessForced();
  CloseOpenScene();
  D3D9DevSetScissorRect(r);
  C.scissor = *r;
  return 0;
}

int SetD3D9RenderTarget(int index, IDirect3DSurface9* surface) {
  if (!HasD3D9Device()) return -1;
  // A negative index would reach below the cache.
  if (index < 0 || index >= kD3D9RenderTargetCount) return -1;
  if (Unchanged(C.renderTargets[index] == surface)) return 0;
  FlushVertexBatch(0);
  // A refused surface is not cached, so a retry is sent again.
  if (D3D9DevSetRenderTarget(static_cast<uint32_t>(index), surface) != D3D_OK) return -1;
  C.renderTargets[index] = surface;
  if (index == 0 && surface) {
    D3DSURFACE_DESC desc{};
    if (D3D9SurfGetDesc(surface, &desc) == D3D_OK)
      d3d9layer::SetD3D9ViewportRect(0, 0, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
  }
  return 0;
}

int DrawD3D9VertexGrid(int columns, int rows, const BatchVertexTex1* vertices) {
  if (!HasD3D9Device()) return 0;
  if (columns < 2 || rows < 2) return -1;
  // One row pair (2 x columns + 2 indices) must fit the index list.
  if (2 * columns + 2 > kGridIndexCapacity) return -1;
  FlushVertexBatch(0);
  uint16_t list[kGridIndexCapacity];
  int n = 0;
  auto draw = [&] {
    if (C.fvf != kFvfScreenTex1) {
      D3D9DevSetFVF(kFvfScreenTex1);
      C.fvf = kFvfScreenTex1;
      C.vertexDeclaration = nullptr;
    }
    D3D9DevDrawIndexedPrimitiveUP(kTriangleStrip, 0, static_cast<UINT>(columns * rows), static_cast<UINT>(n - 2),
                                  list, D3DFMT_INDEX16, vertices, sizeof(BatchVertexTex1));
    n = 0;
  };
  for (int r = 0; r + 1 < rows; ++r) {
    if (n > 0 && n + 2 * columns + 2 > kGridIndexCapacity) draw();
    if (n > 0) list[n++] = static_cast<uint16_t>((r + 1) * columns);
    for (int c = 0; c < columns; ++c) {
      list[n++] = static_cast<uint16_t>((r + 1) * columns + c);
      list[n++] = static_cast<uint16_t>(r * columns + c);
    }
    if (r + 2 < rows) {
      list[n] = list[n - 1];
      ++n;
    }
  }
  if (n > 0) draw();
  return 0;
}

void ResetD3D9StateCache() {
  C = D3D9StateCacheRecord{};
  ForceStateResend = 0;
  ResetD3D9SceneCache();
  ResetD3D9BlendState();
  ResetD3D9BatchState();
}

}  // namespace d3d9layer
