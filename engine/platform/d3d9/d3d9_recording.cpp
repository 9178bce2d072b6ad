// The recording decorator: each call of the Direct3D object and of its devices
// passes the call hooks (faults, loss, charged time, call log) and then goes to
// the device underneath.
#include <atomic>

#include "platform/d3d9/d3d9_core.h"

namespace {

#define D3D9_CALL(kind, name, args, expr)                                                    \
  return RunD3D9Call(                                                                        \
      {name, kind}, [&] { return D3D9ArgText{} args.text; }, [&]() -> HRESULT { return expr; })

template <class I>
class Forwarding : public I {
 public:
  explicit Forwarding(I* inner) : inner_(inner) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

 protected:
  I* inner_;

 private:
  std::atomic<ULONG> refs_{1};
};

#define DEV(name, args, expr) D3D9_CALL("Device", name, args, expr)

// The calls of one shader stage: make, set, and its float, integer and boolean
// constants.
#define SHADER_CONSTANT(stage, kind, T)                                           \
  HRESULT Set##stage##ShaderConstant##kind(UINT a, const T* d, UINT n) override { \
    DEV("Set" #stage "ShaderConstant" #kind, .Int(a).Int(n),                      \
        inner_->Set##stage##ShaderConstant##kind(a, d, n));                       \
  }
#define SHADER_STAGE(stage)                                                                         \
  HRESULT Create##stage##Shader(const uint32_t* c, IDirect3D##stage##Shader9** out) override {      \
    DEV("Create" #stage "Shader", , inner_->Create##stage##Shader(c, out));                         \
  }                                                                                                 \
  HRESULT Set##stage##Shader(IDirect3D##stage##Shader9* s) override {                               \
    DEV("Set" #stage "Shader", .Object(s), inner_->Set##stage##Shader(s));                          \
  }                                                                                                 \
  SHADER_CONSTANT(stage, F, float) SHADER_CONSTANT(stage, I, int) SHADER_CONSTANT(stage, B, BOOL)

class RecordingDevice final : public Forwarding<IDirect3DDevice9Ex> {
 public:
  using Forwarding::Forwarding;
  HRESULT TestCooperativeLevel() override { DEV("TestCooperativeLevel", , inner_->TestCooperativeLevel()); }
  HRESULT GetSwapChain(UINT i, IDirect3DSwapChain9** out) override {
    DEV("GetSwapChain", .Int(i), inner_->GetSwapChain(i, out));
  }
  HRESULT Present(const RECT* s, const RECT* d, HWND w, const void* r) override {
    DEV("Present", .Rect(s).Rect(d), inner_->Present(s, d, w, r));
  }
  HRESULT GetBackBuffer(UINT c, UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** out) override {
    DEV("GetBackBuffer", .Int(c).Int(i).Int(t), inner_->GetBackBuffer(c, i, t, out));
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { DEV("GetDeviceCaps", , inner_->GetDeviceCaps(caps)); }
  HRESULT SetDialogBoxMode(BOOL on) override { DEV("SetDialogBoxMode", .Int(on), inner_->SetDialogBoxMode(on)); }
  HRESULT CreateTexture(UINT w, UINT h, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** out,
                        HANDLE* s) override {
    DEV("CreateTexture", .Int(w).Int(h).Int(l).Hex(u).Format(f).Int(p),
        inner_->CreateTexture(w, h, l, u, f, p, out, s));
  }
  HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p,
                              IDirect3DVolumeTexture9** out, HANDLE* s) override {
    DEV("CreateVolumeTexture", .Int(w).Int(h).Int(d).Int(l).Hex(u).Format(f).Int(p),
        inner_->CreateVolumeTexture(w, h, d, l, u, f, p, out, s));
  }
  HRESULT CreateVertexBuffer(UINT n, uint32_t u, uint32_t fvf, D3DPOOL p, IDirect3DVertexBuffer9** out,
                             HANDLE* s) override {
    DEV("CreateVertexBuffer", .Int(n).Hex(u).Hex(fvf).Int(p), inner_->CreateVertexBuffer(n, u, fvf, p, out, s));
  }
  HRESULT CreateIndexBuffer(UINT n, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** out,
                            HANDLE* s) override {
    DEV("CreateIndexBuffer", .Int(n).Hex(u).Format(f).Int(p), inner_->CreateIndexBuffer(n, u, f, p, out, s));
  }
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL l,
                             IDirect3DSurface9** out, HANDLE* s) override {
    DEV("CreateRenderTarget", .Int(w).Int(h).Format(f).Int(m).Int(q).Int(l),
        inner_->CreateRenderTarget(w, h, f, m, q, l, out, s));
  }
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL d,
                                    IDirect3DSurface9** out, HANDLE* s) override {
    DEV("CreateDepthStencilSurface", .Int(w).Int(h).Format(f).Int(m).Int(q).Int(d),
        inner_->CreateDepthStencilSurface(w, h, f, m, q, d, out, s));
  }
  HRESULT UpdateSurface(IDirect3DSurface9* a, const RECT* r, IDirect3DSurface9* b, const POINT* p) override {
    DEV("UpdateSurface", .Object(a).Rect(r).Object(b), inner_->UpdateSurface(a, r, b, p));
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture9* a, IDirect3DBaseTexture9* b) override {
    DEV("UpdateTexture", .Object(a).Object(b), inner_->UpdateTexture(a, b));
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* a, IDirect3DSurface9* b) override {
    DEV("GetRenderTargetData", .Object(a).Object(b), inner_->GetRenderTargetData(a, b));
  }
  HRESULT StretchRect(IDirect3DSurface9* a, const RECT* ra, IDirect3DSurface9* b, const RECT* rb,
                      D3DTEXTUREFILTERTYPE f) override {
    DEV("StretchRect", .Object(a).Rect(ra).Object(b).Rect(rb).Int(f), inner_->StretchRect(a, ra, b, rb, f));
  }
  HRESULT ColorFill(IDirect3DSurface9* s, const RECT* r, D3DCOLOR c) override {
    DEV("ColorFill", .Object(s).Rect(r).Hex(c), inner_->ColorFill(s, r, c));
  }
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, IDirect3DSurface9** out,
                                      HANDLE* s) override {
    DEV("CreateOffscreenPlainSurface", .Int(w).Int(h).Format(f).Int(p),
        inner_->CreateOffscreenPlainSurface(w, h, f, p, out, s));
  }
  HRESULT SetRenderTarget(uint32_t i, IDirect3DSurface9* s) override {
    DEV("SetRenderTarget", .Int(i).Object(s), inner_->SetRenderTarget(i, s));
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* s) override {
    DEV("SetDepthStencilSurface", .Object(s), inner_->SetDepthStencilSurface(s));
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override {
    DEV("GetDepthStencilSurface", , inner_->GetDepthStencilSurface(out));
  }
  HRESULT BeginScene() override { DEV("BeginScene", , inner_->BeginScene()); }
  HRESULT EndScene() override { DEV("EndScene", , inner_->EndScene()); }
  HRESULT Clear(uint32_t n, const D3DRECT* r, uint32_t f, D3DCOLOR c, float z, uint32_t s) override {
    DEV("Clear", .Int(n).Hex(f).Hex(c).Float(z).Int(s), inner_->Clear(n, r, f, c, z, s));
  }
  HRESULT SetTransform(int32_t t, const D3DMATRIX* m) override {
    DEV("SetTransform", .Int(t), inner_->SetTransform(t, m));
  }
  HRESULT SetViewport(const D3DVIEWPORT9* v) override {
    DEV("SetViewport", .Int(v ? v->X : 0).Int(v ? v->Y : 0).Int(v ? v->Width : 0).Int(v ? v->Height : 0),
        inner_->SetViewport(v));
  }
  HRESULT SetMaterial(const D3DMATERIAL9* m) override { DEV("SetMaterial", , inner_->SetMaterial(m)); }
  HRESULT GetMaterial(D3DMATERIAL9* m) override { DEV("GetMaterial", , inner_->GetMaterial(m)); }
  HRESULT SetLight(uint32_t i, const D3DLIGHT9* l) override { DEV("SetLight", .Int(i), inner_->SetLight(i, l)); }
  HRESULT LightEnable(uint32_t i, BOOL on) override {
    DEV("LightEnable", .Int(i).Int(on), inner_->LightEnable(i, on));
  }
  HRESULT SetRenderState(int32_t s, uint32_t v) override {
    DEV("SetRenderState", .Int(s).Hex(v), inner_->SetRenderState(s, v));
  }
  HRESULT SetTexture(uint32_t i, IDirect3DBaseTexture9* t) override {
    DEV("SetTexture", .Int(i).Object(t), inner_->SetTexture(i, t));
  }
  HRESULT SetTextureStageState(uint32_t i, int32_t t, uint32_t v) override {
    DEV("SetTextureStageState", .Int(i).Int(t).Hex(v), inner_->SetTextureStageState(i, t, v));
  }
  HRESULT SetSamplerState(uint32_t i, int32_t t, uint32_t v) override {
    DEV("SetSamplerState", .Int(i).Int(t).Hex(v), inner_->SetSamplerState(i, t, v));
  }
  HRESULT SetScissorRect(const RECT* r) override { DEV("SetScissorRect", .Rect(r), inner_->SetScissorRect(r)); }
  HRESULT DrawPrimitiveUP(int32_t t, UINT n, const void* d, UINT s) override {
    DEV("DrawPrimitiveUP", .Int(t).Int(n).Int(s), inner_->DrawPrimitiveUP(t, n, d, s));
  }
  HRESULT DrawIndexedPrimitiveUP(int32_t t, UINT m, UINT v, UINT n, const void* i, D3DFORMAT f, const void* d,
                                 UINT s) override {
    DEV("DrawIndexedPrimitiveUP", .Int(t).Int(m).Int(v).Int(n).Format(f).Int(s),
        inner_->DrawIndexedPrimitiveUP(t, m, v, n, i, f, d, s));
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) override {
    DEV("CreateVertexDeclaration", , inner_->CreateVertexDeclaration(e, out));
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* d) override {
    DEV("SetVertexDeclaration", .Object(d), inner_->SetVertexDeclaration(d));
  }
  HRESULT SetFVF(uint32_t f) override { DEV("SetFVF", .Hex(f), inner_->SetFVF(f)); }
  SHADER_STAGE(Vertex)
  SHADER_STAGE(Pixel)
  HRESULT SetMaximumFrameLatency(UINT n) override {
    DEV("SetMaximumFrameLatency", .Int(n), inner_->SetMaximumFrameLatency(n));
  }
};

#define D3D(name, args, expr) D3D9_CALL("Direct3D", name, args, expr)

class RecordingDirect3D final : public Forwarding<IDirect3D9Ex> {
 public:
  using Forwarding::Forwarding;
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override {
    D3D("GetAdapterDisplayMode", .Int(a), inner_->GetAdapterDisplayMode(a, m));
  }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
    // A count, not a result: a fault makes it 0.
    UINT count = 0;
    RunD3D9Call(
        {"GetAdapterModeCount", "Direct3D"}, [&] { return D3D9ArgText{}.Int(a).Format(f).text; },
        [&]() -> HRESULT {
          count = inner_->GetAdapterModeCount(a, f);
          return D3D_OK;
        });
    return count;
  }
  HRESULT GetAdapterIdentifier(UINT a, uint32_t f, D3DADAPTER_IDENTIFIER9* out) override {
    D3D("GetAdapterIdentifier", .Int(a).Hex(f), inner_->GetAdapterIdentifier(a, f, out));
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, uint32_t u, D3DRESOURCETYPE r,
                            D3DFORMAT f) override {
    D3D("CheckDeviceFormat", .Int(a).Int(t).Format(af).Hex(u).Int(r).Format(f),
        inner_->CheckDeviceFormat(a, t, af, u, r, f));
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override {
    D3D("CheckDepthStencilMatch", .Int(a).Int(t).Format(af).Format(rf).Format(df),
        inner_->CheckDepthStencilMatch(a, t, af, rf, df));
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                     uint32_t* l) override {
    D3D("CheckDeviceMultiSampleType", .Int(a).Int(t).Format(f).Int(w).Int(m),
        inner_->CheckDeviceMultiSampleType(a, t, f, w, m, l));
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* c) override {
    D3D("GetDeviceCaps", .Int(a).Int(t), inner_->GetDeviceCaps(a, t, c));
  }
  static D3D9ArgText Params(UINT a, uint32_t flags, const D3DPRESENT_PARAMETERS* p) {
    D3D9ArgText t;
    t.Int(a).Hex(flags);
    if (!p) return t.Object(nullptr);
    return t.Int(p->BackBufferWidth)
        .Int(p->BackBufferHeight)
        .Format(p->BackBufferFormat)
        .Int(p->SwapEffect)
        .Int(p->Windowed)
        .Hex(p->Flags)
        .Int(p->FullScreen_RefreshRateInHz)
        .Hex(p->PresentationInterval);
  }
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, uint32_t f, D3DPRESENT_PARAMETERS* p,
                       IDirect3DDevice9** out) override {
    return RunD3D9Call(
        {"CreateDevice", "Direct3D"}, [&] { return Params(a, f, p).text; },
        [&]() -> HRESULT {
          IDirect3DDevice9* inner = nullptr;
          const HRESULT hr = inner_->CreateDevice(a, t, w, f, p, &inner);
          if (out) *out = hr == D3D_OK ? WrapRecordingDevice(static_cast<IDirect3DDevice9Ex*>(inner)) : nullptr;
          return hr;
        });
  }
  HRESULT CreateDeviceEx(UINT a, D3DDEVTYPE t, HWND w, uint32_t f, D3DPRESENT_PARAMETERS* p, D3DDISPLAYMODEEX* m,
                         IDirect3DDevice9Ex** out) override {
    return RunD3D9Call(
        {"CreateDeviceEx", "Direct3D"}, [&] { return Params(a, f, p).text; },
        [&]() -> HRESULT {
          IDirect3DDevice9Ex* inner = nullptr;
          const HRESULT hr = inner_->CreateDeviceEx(a, t, w, f, p, m, &inner);
          if (out) *out = hr == D3D_OK ? WrapRecordingDevice(inner) : nullptr;
          return hr;
        });
  }
};

}  // namespace

IDirect3D9Ex* WrapRecordingDirect3D(IDirect3D9Ex* inner) { return inner ? new RecordingDirect3D(inner) : nullptr; }
IDirect3DDevice9Ex* WrapRecordingDevice(IDirect3DDevice9Ex* inner) {
  return inner ? new RecordingDevice(inner) : nullptr;
}
