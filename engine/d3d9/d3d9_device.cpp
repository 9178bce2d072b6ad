// The layer as the display device the front-end reaches through display.h.
// Without a Direct3D device it is the software presentation, waiting for the
// vertical blank through DirectDraw when the frame asks for it.
#include <cstring>

#include "core/services.h"
#include "core/window.h"
#include "d3d9/d3d9_batch.h"
#include "d3d9/d3d9_blend.h"
#include "d3d9/d3d9_draw.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_model.h"
#include "d3d9/d3d9_quads.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/d3d9_texture.h"
#include "d3d9/d3d9_state3d.h"
#include "platform/gdi/present.h"

namespace d3d9layer {

namespace {

int CountWrite(int result) {
  if (result == -1) ++TextureWriteRefusals;
  return result;
}

constexpr int kFogEnableState = 28;  // D3DRS_FOGENABLE

class LayerDisplayDevice final : public DisplayDevice {
 public:
  int SetupDisplayDevice() override {
    D3D9Screen.softwareOnly = hardwareRefused;
    const int r = d3d9layer::SetupDisplayDevice();
    ProgrammableShadersOn = UseProgrammableShaders;
    BackBufferFormat = hardwareMode ? D3D9Caps.backBufferFormat : D3DFMT_UNKNOWN;
    FillFrontEndTextureCaps();
    return r;
  }
  void TermDisplayDevice() override {
    d3d9layer::TermDisplayDevice();
    BackBufferSurface = SubBackBufferSurface = nullptr;
    MaskColorTextureFormat = MaskAlphaTextureFormat = D3DFMT_UNKNOWN;
    EndPresentation();
  }
  void* GetDirectDrawObject() override { return d3d9layer::GetDirectDrawObject(); }
  int IsDirectDrawWindowReady() override { return d3d9layer::IsDirectDrawWindowReady(); }
  int HasD3D9Device() override { return d3d9layer::HasD3D9Device(); }
  int IsD3D9DeviceLost() override { return d3d9layer::HasD3D9Device() ? d3d9layer::IsD3D9DeviceLost() : 0; }
  const ColorFormat* GetTextureColorFormat(int alpha, int alphaTest, int bits32, int drawTarget) override {
    return d3d9layer::GetTextureColorFormat(alpha, alphaTest, bits32, drawTarget);
  }
  int GetDisplayModeList(int* count, DisplayModeInfo** list) override {
    return d3d9layer::GetDisplayModeList(count, list);
  }
  int PresentScreen(const PresentArgs* args) override {
    if (hardwareMode) return PresentHardwareScreen(args);
    if (args->vsyncWait) WaitNextVBlank();
    return PresentSoftwareScreen(args);
  }
  ShaderConstManager* GetShaderConstManager() override { return d3d9layer::GetShaderConstManager(); }
  int InitShaderConstManager() override { return d3d9layer::InitShaderConstManager(GetShaderConstManager()); }
  int SelectShaderConstAreas(ShaderConstManager* m, int mask) override {
    return d3d9layer::SelectShaderConstAreas(m, static_cast<uint32_t>(mask));
  }
  int SetShaderConstData(ShaderConstManager* m, int type, int area, int first, const void* data, int count,
                         int declareUsed) override {
    return d3d9layer::SetShaderConstData(m, type, area, first, data, count, declareUsed);
  }
  int ResetShaderConstUsage(ShaderConstManager* m, int type, int area, int first, int count) override {
    return d3d9layer::ResetShaderConstUsage(m, type, area, first, count);
  }
  void FlushVertexBatch(int flag) override { d3d9layer::FlushVertexBatch(flag); }
  void BeginD3D9Scene() override { d3d9layer::BeginD3D9Scene(); }
  void EndD3D9Scene() override { d3d9layer::EndD3D9Scene(); }
  void SetDrawDiffuseColor(uint32_t argb) override { d3d9layer::DrawDiffuseColor = argb; }
  void SetDeviceFrontEndRecords(const DeviceFrontEndRecords* records) override {
    d3d9layer::FrontEndRecords = records;
  }
  void InitD3D9DrawStates(int) override { d3d9layer::InitD3D9DrawStates(); }
  void ReapplyD3D9States() override { d3d9layer::ReapplyD3D9States(); }
  void ReapplyD3D9SceneStates() override { d3d9layer::ReapplyD3D9SceneStates(); }
  int SetD3D9WorldMatrix(const Mat4* m) override { return d3d9layer::SetD3D9WorldMatrix(m); }
  int SetD3D9ViewMatrix(const Mat4* m) override { return d3d9layer::SetD3D9ViewMatrix(m); }
  int D3D9DevSetTransform(int state, const Mat4* m) override {
    if (!d3d9layer::HasD3D9Device()) return -1;
    D3DMATRIX d;
    std::memcpy(d.m, m->m, sizeof d.m);
    return d3d9layer::D3D9DevSetTransform(state, &d) == D3D_OK ? 0 : -1;
  }
  int EnableD3D9Light(int index, int enable, const D3DLIGHT9* light) override {
    return d3d9layer::EnableD3D9Light(index, enable, light);
  }
  int SetD3D9UserBlendInfo(const D3D9BlendBlock* block, int word) override {
    return d3d9layer::SetD3D9UserBlendInfo(block, static_cast<uint32_t>(word));
  }
  int ApplyD3D9BlendBlock(const BlendBlockArgs* a) override {
    return d3d9layer::ApplyD3D9BlendBlock(a->block, a->texturesOnly, a->resolveHandles);
  }
  int SetD3D9SamplerFilter(int mode) override { return d3d9layer::SetD3D9SamplerFilter(mode); }
  int SetD3D9Viewport(const D3DVIEWPORT9* vp) override { return d3d9layer::SetD3D9Viewport(vp); }
  int SetD3D9ViewportRect(int x1, int y1, int x2, int y2) override {
    return d3d9layer::SetD3D9ViewportRect(x1, y1, x2, y2);
  }
  int SetD3D9ScissorRect(const RECT* r) override { return d3d9layer::SetD3D9ScissorRect(r); }
  int SetD3D9RenderTarget(const RenderTargetArgs* args) override {
    return d3d9layer::SetD3D9RenderTarget(args->index, static_cast<IDirect3DSurface9*>(args->surface));
  }
  void* GetD3D9RenderTarget(int index) override {
    if (!HasD3D9Device() || index < 0 || index >= kD3D9RenderTargetCount) return nullptr;
    return D3D9StateCache.renderTargets[index];
  }
  // Raw device calls of the mask quad and the filter pass. The state cache
  // follows them, so the next draw sends its own format and shaders again.
  int D3D9DevSetFVF(uint32_t fvf) override {
    if (!HasD3D9Device()) return -1;
    D3D9StateCache.fvf = fvf;
    D3D9StateCache.vertexDeclaration = nullptr;
    return d3d9layer::D3D9DevSetFVF(fvf) == D3D_OK ? 0 : -1;
  }
  int D3D9DevSetVertexShader(void* shader) override {
    if (!HasD3D9Device()) return -1;
    D3D9SceneCache.vertexShader = static_cast<IDirect3DVertexShader9*>(shader);
    DrawStatesChanged = 1;
    return d3d9layer::D3D9DevSetVertexShader(D3D9SceneCache.vertexShader) == D3D_OK ? 0 : -1;
  }
  int D3D9DevSetPixelShader(void* shader) override {
    if (!HasD3D9Device()) return -1;
    D3D9SceneCache.pixelShader = static_cast<IDirect3DPixelShader9*>(shader);
    DrawStatesChanged = 1;
    return d3d9layer::D3D9DevSetPixelShader(D3D9SceneCache.pixelShader) == D3D_OK ? 0 : -1;
  }
  // The layer picks the fixed-function shader when a draw applies its states.
  void UpdateFixedShaderIndex() override { DrawStatesChanged = 1; }
  int D3D9DevDrawPrimitiveUP(int type, int count, const void* data, int stride) override {
    if (!HasD3D9Device() || count < 0 || stride < 0) return -1;
    return d3d9layer::D3D9DevDrawPrimitiveUP(type, static_cast<UINT>(count), data, static_cast<UINT>(stride)) ==
                   D3D_OK
               ? 0
               : -1;
  }
  // The clear of ClearDrawingTarget: the whole viewport.
  int D3D9DevClear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override {
    if (!HasD3D9Device()) return -1;
    return d3d9layer::D3D9DevClear(0, nullptr, flags, colour, z, stencil) == D3D_OK ? 0 : -1;
  }
  int D3D9DevStretchRect(void* src, const RECT* srcRect, void* dst, const RECT* dstRect, int filter) override {
    if (!HasD3D9Device()) return -1;
    return d3d9layer::D3D9DevStretchRect(static_cast<IDirect3DSurface9*>(src), srcRect,
                                         static_cast<IDirect3DSurface9*>(dst), dstRect,
                                         static_cast<D3DTEXTUREFILTERTYPE>(filter)) == D3D_OK
               ? 0
               : -1;
  }
  int D3D9DevSetDialogBoxMode(int on) override {
    if (!HasD3D9Device()) return -1;
    return d3d9layer::D3D9DevSetDialogBoxMode(on ? 1 : 0) == D3D_OK ? 0 : -1;
  }
  // The mask code's textures.
  int D3D9DevCreateTexture(int w, int h, int levels, uint32_t usage, D3DFORMAT format, int pool, void** out,
                           void* shared) override {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!HasD3D9Device() || w < 1 || h < 1 || levels < 0) return -1;
    IDirect3DTexture9* t = nullptr;
    if (d3d9layer::D3D9DevCreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), static_cast<UINT>(levels), usage,
                                        format, static_cast<D3DPOOL>(pool), &t, static_cast<HANDLE*>(shared)) != D3D_OK)
      return -1;
    *out = t;
    return 0;
  }
  int D3D9TexGetSurfaceLevel(void* texture, int level, void** out) override {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!HasD3D9Device() || texture == nullptr || level < 0) return -1;
    IDirect3DSurface9* s = nullptr;
    if (d3d9layer::D3D9TexGetSurfaceLevel(static_cast<IDirect3DTexture9*>(texture), static_cast<UINT>(level), &s) !=
        D3D_OK)
      return -1;
    *out = s;
    return 0;
  }
  // The movie player's YUV surfaces.
  int D3D9DevCreateOffscreenPlainSurface(int w, int h, D3DFORMAT format, int pool, void** out, void* shared) override {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!HasD3D9Device() || w < 1 || h < 1) return -1;
    IDirect3DSurface9* s = nullptr;
    if (d3d9layer::D3D9DevCreateOffscreenPlainSurface(static_cast<UINT>(w), static_cast<UINT>(h), format,
                                                      static_cast<D3DPOOL>(pool), &s,
                                                      static_cast<HANDLE*>(shared)) != D3D_OK)
      return -1;
    *out = s;
    return 0;
  }
  int D3D9DevGetDepthStencilSurface(void** out) override {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!HasD3D9Device()) return -1;
    IDirect3DSurface9* s = nullptr;
    const HRESULT hr = d3d9layer::D3D9DevGetDepthStencilSurface(&s);
    *out = hr == D3D_OK ? s : nullptr;
    return hr == D3D_OK ? 0 : -1;
  }
  int D3D9DevSetDepthStencilSurface(void* s) override {
    if (!HasD3D9Device()) return -1;
    return d3d9layer::D3D9DevSetDepthStencilSurface(static_cast<IDirect3DSurface9*>(s)) == D3D_OK ? 0 : -1;
  }
  int SetD3D9Lighting(int on) override { return d3d9layer::SetD3D9Lighting(on); }
  int SetD3D9ZEnable(int v) override { return d3d9layer::SetD3D9ZEnable(v); }
  int SetD3D9BlendTexture(void* texture, int w, int h) override {
    return d3d9layer::SetD3D9BlendTexture(static_cast<IDirect3DTexture9*>(texture), w, h);
  }
  int SetD3D9BlendGraphParam(int mode, int param1, int param2) override {
    const int params[2] = {param1, param2};
    return d3d9layer::SetD3D9BlendGraphParam(mode, params);
  }
  int SetD3D9FogVertexMode(int mode) override { return d3d9layer::SetD3D9FogVertexMode(mode); }
  int SetD3D9FogColor(uint32_t colour) override { return d3d9layer::SetD3D9FogColor(colour); }
  int SetD3D9FogStartEnd(float start, float end) override { return d3d9layer::SetD3D9FogStartEnd(start, end); }
  int D3D9DevSetRenderState(int state, uint32_t value) override {
    if (!HasD3D9Device()) return -1;
    if (state == kFogEnableState) return d3d9layer::SetD3D9FogEnable(static_cast<int32_t>(value));
    return d3d9layer::D3D9DevSetRenderState(state, value) == D3D_OK ? 0 : -1;
  }
  int GetD3D9FogEnable() override { return HasD3D9Device() ? D3D9StateCache.fogEnable : 0; }
  int SetD3D9DialogMode(int flag) override { return d3d9layer::SetD3D9DialogMode(flag); }
  int GetD3D9DialogMode() override { return d3d9layer::GetD3D9DialogMode(); }
  int SetShaderHandleCode(int handle, const void* code, int size, int vertex, int onLoaderThread) override {
    return d3d9layer::SetShaderHandleCode(handle, onLoaderThread, size, vertex, code, 0);
  }
  int LoadPixelShaderFromMem(const void* code, int size) override {
    return d3d9layer::LoadPixelShaderFromMem(code, size);
  }
  int LoadBuiltinShaderArchives() override { return d3d9layer::LoadBuiltinShaderArchives(); }
  void FreeBuiltinShaderArchives() override { d3d9layer::FreeBuiltinShaderArchives(); }
  int StartRedrawTimer(int flag) override {
    if (flag) SetTimer(GetMainWindow(), kRedrawTimerId, kRedrawTimerMs, RedrawTimerProc);
    return 0;
  }
  // Library start-up and end run the layer's own through core's model service;
  // through this door they do nothing.
  int InitModelHandles() override { return 0; }
  int TermModelHandles() override { return 0; }
  int DeleteAllModels() override { return d3d9layer::DeleteAllModels(); }
  int DeleteAllModelBases() override { return d3d9layer::DeleteAllModelBases(); }
  int RestoreModelTextures() override { return d3d9layer::RestoreModelTextures(); }
  int RestoreModelVertexBuffers() override { return d3d9layer::RestoreModelVertexBuffers(0); }
  // Graph textures (d3d9_texture.cpp).
  int CreateOriginalImageTextures(OriginalImage* o) override { return DeviceCreateOriginalImageTextures(o); }
  void ReleaseOriginalImageTextures(OriginalImage* o) override { DeviceReleaseOriginalImageTextures(o); }
  void ReleaseAllD3D9MemTextures() override { d3d9layer::ReleaseAllD3D9MemTextures(); }
  int AcquirePieceMemTexture(OriginalImagePiece* p, int, OriginalImage* o) override {
    return DeviceAcquirePieceMemTexture(p, o);
  }
  int ReleaseD3D9MemTexture(int slot, int) override { return DeviceReleaseD3D9MemTexture(slot); }
  int TransferImageToD3D9Texture(const TextureTransferArgs* a) override {
    return CountWrite(DeviceTransferImage(a, 0));
  }
  int TransferImageToD3D9TextureMips(const TextureTransferArgs* a) override {
    return CountWrite(DeviceTransferImage(a, 1));
  }
  int UpdateTextureOnMainThread(void* src, void* dst, int onLoader) override {
    return DeviceUpdateTexture(src, dst, onLoader);
  }
  int ReleaseD3D9Object(void* o) override { return DeviceReleaseObject(o); }
  int CreateOffscreenSurfaceOnMainThread(int w, int h, D3DFORMAT f, int pool, void** out, void* shared,
                                         int onLoader) override {
    return DeviceCreateOffscreenSurface(w, h, f, pool, out, shared, onLoader);
  }
  int LockSurfaceOnMainThread(void* s, D3DLOCKED_RECT* locked, const RECT* r, uint32_t flags, int onLoader) override {
    return DeviceLockSurface(s, locked, r, flags, onLoader);
  }
  int UnlockSurfaceOnMainThread(void* s, int onLoader) override { return DeviceUnlockSurface(s, onLoader); }
  int UpdateSurfaceOnMainThread(void* src, const RECT* r, void* dst, const POINT* p, int onLoader) override {
    return DeviceUpdateSurface(src, r, dst, p, onLoader);
  }
  int ColorFillOnMainThread(void* s, const RECT* r, uint32_t colour, int onLoader) override {
    return CountWrite(DeviceColorFill(s, r, colour, onLoader));
  }
  // Depth, resolve and the draw-screen lock (d3d9_surface.cpp).
  int SelectD3D9DepthSurface() override { return d3d9layer::SelectD3D9DepthSurface(); }
  int ResolveD3D9RenderTarget(OriginalImagePiece* p) override { return d3d9layer::ResolveD3D9RenderTarget(p); }
  int LockDrawScreenImage(const RECT* r, BaseImage* out, int screen, int readOnly, int piece) override {
    return d3d9layer::LockDrawScreenImage(r, out, screen, readOnly, piece);
  }
  int UnlockDrawScreenImage() override { return d3d9layer::UnlockDrawScreenImage(); }
  // Release and restore walks (d3d9_restore.cpp).
  void ReleaseAllD3D9Resources() override { d3d9layer::ReleaseAllD3D9Resources(); }
  void RestoreD3D9Resources() override { d3d9layer::RestoreD3D9Resources(); }
  // Graph draws (d3d9_draw.cpp).
  int DrawD3D9Graph(const GraphDrawArgs* a) override { return d3d9layer::DrawD3D9Graph(a); }
  int DrawD3D9GraphStretched(const GraphStretchArgs* a) override { return d3d9layer::DrawD3D9GraphStretched(a); }
  int DrawD3D9GraphRotated(const GraphRotateArgs* a) override { return d3d9layer::DrawD3D9GraphRotated(a); }
  int DrawD3D9GraphQuad(const GraphQuadArgs* a) override { return d3d9layer::DrawD3D9GraphQuad(a); }
  // Boxes and vertex arrays (d3d9_quads.cpp).
  int DrawD3D9BoxFilled(int x1, int y1, int x2, int y2, uint32_t colour) override {
    return d3d9layer::DrawD3D9BoxFilled(x1, y1, x2, y2, colour);
  }
  int DrawD3D9BoxOutline(int x1, int y1, int x2, int y2, uint32_t colour) override {
    return d3d9layer::DrawD3D9BoxOutline(x1, y1, x2, y2, colour);
  }
  int DrawD3D9VertexArray(const VertexArrayArgs* a) override { return d3d9layer::DrawD3D9VertexArray(a); }
  int PrepareD3D9UserShaderDraw(uint32_t extra, int declaration, int preTransformed, int filter) override {
    return d3d9layer::PrepareD3D9UserShaderDraw(extra, declaration, preTransformed, filter);
  }
  int UseD3D9SubBackBuffer() override { return d3d9layer::UseD3D9SubBackBuffer(); }
};

LayerDisplayDevice g_layerDevice;

}  // namespace

std::atomic<int> TextureWriteRefusals{0};

DisplayDevice* LayerDisplayDevice() { return &g_layerDevice; }

}  // namespace d3d9layer
