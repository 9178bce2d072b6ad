// The memory-core device and the Direct3D object that answers from a profile.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_core_internal.h"

namespace d3d9core {
namespace {

Surface* AsSurface(IDirect3DSurface9* s) { return static_cast<Surface*>(s); }

// Holds a reference to what is bound.
template <class T>
void Bind(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

bool FormatKnown(D3DFORMAT f) { return GetD3D9FormatLayout(f, nullptr); }

const D3D9FormatSupport* FindSupport(const D3D9Profile& p, D3DFORMAT f) {
  for (const auto& s : p.formats)
    if (s.format == f) return &s;
  return nullptr;
}

class Device final : public Counted<IDirect3DDevice9Ex> {
 public:
  Device(const D3D9Profile& profile, const D3DPRESENT_PARAMETERS& params) : Counted("Device"), profile_(profile) {
    D3DSURFACE_DESC d{};
    d.Format = params.BackBufferFormat;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Pool = D3DPOOL_DEFAULT;
    d.Width = params.BackBufferWidth;
    d.Height = params.BackBufferHeight;
    auto* back = new Surface(d, (params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, "BackBuffer", nullptr);
    chain_ = new SwapChain(back);
    Bind<IDirect3DSurface9>(targets_[0], back);
    view_ = Whole(back);
  }

  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override {
    if (index != 0 || !out) return D3DERR_INVALIDCALL;
    chain_->AddRef();
    *out = chain_;
    return D3D_OK;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return D3D_OK; }
  HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) override {
    if (chain != 0 || index != 0 || !out) return D3DERR_INVALIDCALL;
    chain_->BackBuffer()->AddRef();
    *out = chain_->BackBuffer();
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = profile_.caps;
    return D3D_OK;
  }
  HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }

  HRESULT CreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, HANDLE*) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (w == 0 || h == 0 || !FormatKnown(format)) return D3DERR_INVALIDCALL;
    if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (w > profile_.caps.MaxTextureWidth || h > profile_.caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    const D3D9FormatSupport* s = FindSupport(profile_, format);
    if (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH && (!s || !(target ? s->renderTarget : s->texture)))
      return D3DERR_INVALIDCALL;
    auto* t = new Texture(w, h, levels, usage, format, pool);
    if (!t->Valid()) {
      t->Release();
      return D3DERR_INVALIDCALL;
    }
    *out = t;
    return D3D_OK;
  }
  HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, uint32_t, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DVolumeTexture9** out, HANDLE*) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3D9FormatLayout l{};
    if (w == 0 || h == 0 || d == 0 || levels > 1 || !GetD3D9FormatLayout(format, &l) || l.blocks)
      return D3DERR_INVALIDCALL;
    *out = new VolumeTexture(w, h, d, format, l.bytes, pool);
    return D3D_OK;
  }
  HRESULT CreateVertexBuffer(UINT length, uint32_t, uint32_t, D3DPOOL, IDirect3DVertexBuffer9** out,
                             HANDLE*) override {
    if (!out || length == 0) return D3DERR_INVALIDCALL;
    *out = new Buffer<IDirect3DVertexBuffer9>(length, "VertexBuffer");
    return D3D_OK;
  }
  HRESULT CreateIndexBuffer(UINT length, uint32_t, D3DFORMAT format, D3DPOOL, IDirect3DIndexBuffer9** out,
                            HANDLE*) override {
    if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *out = new Buffer<IDirect3DIndexBuffer9>(length, "IndexBuffer");
    return D3D_OK;
  }
  HRESULT MakeSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, uint32_t usage, bool lockable,
                      const char* kind, IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (w == 0 || h == 0 || !FormatKnown(format)) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC d{};
    d.Format = format;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = usage;
    d.Pool = pool;
    d.Width = w;
    d.Height = h;
    *out = new Surface(d, lockable, kind, nullptr);
    return D3D_OK;
  }
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t,
                             BOOL lockable, IDirect3DSurface9** out, HANDLE*) override {
    const D3D9FormatSupport* s = FindSupport(profile_, format);
    if (!s || !s->renderTarget || (ms != D3DMULTISAMPLE_NONE && lockable)) {
      if (out) *out = nullptr;
      return D3DERR_INVALIDCALL;
    }
    return MakeSurface(w, h, format, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable != 0, "RenderTarget", out);
  }
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE, uint32_t, BOOL,
                                    IDirect3DSurface9** out, HANDLE*) override {
    if (std::find(profile_.depthFormats.begin(), profile_.depthFormats.end(), format) ==
        profile_.depthFormats.end()) {
      if (out) *out = nullptr;
      return D3DERR_INVALIDCALL;
    }
    return MakeSurface(w, h, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false, "DepthStencil", out);
  }
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      HANDLE*) override {
    if (pool == D3DPOOL_MANAGED) {
      if (out) *out = nullptr;
      return D3DERR_INVALIDCALL;
    }
    return MakeSurface(w, h, format, pool, 0, true, "Surface", out);
  }

  // Rows of a rectangle from one surface to another of the same format.
  static void CopyRect(Surface* src, const RECT& sr, Surface* dst, LONG dx, LONG dy) {
    D3D9FormatLayout l{};
    GetD3D9FormatLayout(src->Desc().Format, &l);
    const int unit = l.blocks ? 4 : 1;
    const size_t bytes = static_cast<size_t>((sr.right - sr.left + unit - 1) / unit) * l.bytes;
    for (LONG y = sr.top; y < sr.bottom; y += unit) {
      const uint8_t* from = src->Bits() + static_cast<size_t>(y / unit) * src->Pitch() +
                            static_cast<size_t>(sr.left / unit) * l.bytes;
      uint8_t* to = dst->Bits() + static_cast<size_t>((dy + y - sr.top) / unit) * dst->Pitch() +
                    static_cast<size_t>(dx / unit) * l.bytes;
      std::memmove(to, from, bytes);
    }
  }
  static RECT Whole(Surface* s) {
    return RECT{0, 0, static_cast<LONG>(s->Desc().Width), static_cast<LONG>(s->Desc().Height)};
  }

  HRESULT UpdateSurface(IDirect3DSurface9* srcI, const RECT* srcRect, IDirect3DSurface9* dstI,
                        const POINT* dstPoint) override {
    Surface* src = AsSurface(srcI);
    Surface* dst = AsSurface(dstI);
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    if (src->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Desc().Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->Desc().Format != dst->Desc().Format || dst->IsDepth() || src->Locked() || dst->Locked())
      return D3DERR_INVALIDCALL;
    const RECT sr = srcRect ? *srcRect : Whole(src);
    const POINT p = dstPoint ? *dstPoint : POINT{0, 0};
    const RECT dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
    if (!RectInside(sr, src->Desc().Width, src->Desc().Height) ||
        !RectInside(dr, dst->Desc().Width, dst->Desc().Height))
      return D3DERR_INVALIDCALL;
    D3D9FormatLayout l{};
    GetD3D9FormatLayout(src->Desc().Format, &l);
    if (l.blocks && (sr.left % 4 || sr.top % 4 || dr.left % 4 || dr.top % 4)) return D3DERR_INVALIDCALL;
    CopyRect(src, sr, dst, dr.left, dr.top);
    return D3D_OK;
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture9* srcI, IDirect3DBaseTexture9* dstI) override {
    auto* srcV = dynamic_cast<VolumeTexture*>(srcI);
    auto* dstV = dynamic_cast<VolumeTexture*>(dstI);
    if (srcV || dstV) {
      if (!srcV || !dstV || srcV == dstV || srcV->Pool() != D3DPOOL_SYSTEMMEM || dstV->Pool() != D3DPOOL_DEFAULT ||
          !srcV->SameShape(*dstV) || srcV->Locked() || dstV->Locked())
        return D3DERR_INVALIDCALL;
      dstV->CopyFrom(*srcV);
      return D3D_OK;
    }
    auto* src = dynamic_cast<Texture*>(srcI);
    auto* dst = dynamic_cast<Texture*>(dstI);
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    Surface* s0 = src->Level(0);
    Surface* d0 = dst->Level(0);
    if (s0->Desc().Pool != D3DPOOL_SYSTEMMEM || d0->Desc().Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (s0->Desc().Format != d0->Desc().Format || src->GetLevelCount() != dst->GetLevelCount() ||
        s0->Desc().Width != d0->Desc().Width || s0->Desc().Height != d0->Desc().Height)
      return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < src->GetLevelCount(); ++i)
      if (src->Level(i)->Locked() || dst->Level(i)->Locked()) return D3DERR_INVALIDCALL;
    // Only what was locked since the last update goes over, as the rest of the
    // source may hold what another texture left there.
    for (UINT i = 0; i < src->GetLevelCount(); ++i) {
      RECT r;
      if (!src->Level(i)->Dirty(&r)) continue;
      CopyRect(src->Level(i), r, dst->Level(i), r.left, r.top);
      src->Level(i)->ClearDirty();
    }
    return D3D_OK;
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* targetI, IDirect3DSurface9* dstI) override {
    Surface* t = AsSurface(targetI);
    Surface* d = AsSurface(dstI);
    if (!t || !d || !t->IsRenderTarget() || t->Desc().Pool != D3DPOOL_DEFAULT ||
        d->Desc().Pool != D3DPOOL_SYSTEMMEM || t->Desc().Format != d->Desc().Format ||
        t->Desc().Width != d->Desc().Width || t->Desc().Height != d->Desc().Height || t->Locked() || d->Locked())
      return D3DERR_INVALIDCALL;
    CopyRect(t, Whole(t), d, 0, 0);
    return D3D_OK;
  }
  HRESULT StretchRect(IDirect3DSurface9* srcI, const RECT* srcRect, IDirect3DSurface9* dstI, const RECT* dstRect,
                      D3DTEXTUREFILTERTYPE filter) override {
    Surface* s = AsSurface(srcI);
    Surface* d = AsSurface(dstI);
    if (!s || !d || filter < D3DTEXF_NONE || filter > D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    if (s->Desc().Pool != D3DPOOL_DEFAULT || d->Desc().Pool != D3DPOOL_DEFAULT || s->IsDepth() || d->IsDepth())
      return D3DERR_INVALIDCALL;
    // The destination is a render target, or a plain surface fed from a plain surface.
    const bool plainToPlain = !s->IsTextureLevel() && !d->IsTextureLevel() && !s->IsRenderTarget() &&
                              !d->IsRenderTarget();
    if (!d->IsRenderTarget() && !plainToPlain) return D3DERR_INVALIDCALL;
    if (s->Desc().Format != d->Desc().Format || s->Locked() || d->Locked()) return D3DERR_INVALIDCALL;
    D3D9FormatLayout l{};
    GetD3D9FormatLayout(s->Desc().Format, &l);
    if (l.blocks) return D3DERR_INVALIDCALL;
    const RECT sr = srcRect ? *srcRect : Whole(s);
    const RECT dr = dstRect ? *dstRect : Whole(d);
    if (!RectInside(sr, s->Desc().Width, s->Desc().Height) || !RectInside(dr, d->Desc().Width, d->Desc().Height))
      return D3DERR_INVALIDCALL;
    if (s == d && sr.left < dr.right && dr.left < sr.right && sr.top < dr.bottom && dr.top < sr.bottom)
      return D3DERR_INVALIDCALL;
    // Point sampling: destination pixel i takes source pixel floor(i * sw / dw).
    const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const int b = l.bytes;
    for (LONG y = 0; y < dh; ++y) {
      const LONG sy = sr.top + static_cast<LONG>(static_cast<int64_t>(y) * sh / dh);
      const uint8_t* from = s->Bits() + static_cast<size_t>(sy) * s->Pitch();
      uint8_t* to = d->Bits() + static_cast<size_t>(dr.top + y) * d->Pitch();
      for (LONG x = 0; x < dw; ++x) {
        const LONG sx = sr.left + static_cast<LONG>(static_cast<int64_t>(x) * sw / dw);
        std::memcpy(to + static_cast<size_t>(dr.left + x) * b, from + static_cast<size_t>(sx) * b,
                    static_cast<size_t>(b));
      }
    }
    return D3D_OK;
  }
  HRESULT ColorFill(IDirect3DSurface9* surfaceI, const RECT* rect, D3DCOLOR colour) override {
    Surface* s = AsSurface(surfaceI);
    if (!s || s->Desc().Pool != D3DPOOL_DEFAULT || s->IsDepth() || s->Locked()) return D3DERR_INVALIDCALL;
    if (s->IsTextureLevel() && !s->IsRenderTarget()) return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : Whole(s);
    if (!RectInside(r, s->Desc().Width, s->Desc().Height)) return D3DERR_INVALIDCALL;
    uint8_t packed[4];
    int bytes = 0;
    if (!PackColour(s->Desc().Format, colour, packed, &bytes)) return D3DERR_INVALIDCALL;
    FillRect(s, r, packed, bytes);
    return D3D_OK;
  }
  HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override {
    if (index >= 16 || index >= std::max<uint32_t>(1, profile_.caps.NumSimultaneousRTs)) return D3DERR_INVALIDCALL;
    if (index == 0 && !surface) return D3DERR_INVALIDCALL;
    if (surface && !AsSurface(surface)->IsRenderTarget()) return D3DERR_INVALIDCALL;
    Bind(targets_[index], surface);
    // A new target resets the viewport to the whole of it.
    if (index == 0) view_ = Whole(AsSurface(surface));
    return D3D_OK;
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override {
    if (surface && !AsSurface(surface)->IsDepth()) return D3DERR_INVALIDCALL;
    Bind(depth_, surface);
    return D3D_OK;
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depth_;
    if (!depth_) return static_cast<HRESULT>(0x88760866u);  // D3DERR_NOTFOUND
    depth_->AddRef();
    return D3D_OK;
  }
  HRESULT BeginScene() override {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
  }
  HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float, uint32_t) override {
    if ((count != 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    Surface* t = AsSurface(targets_[0]);
    uint8_t packed[4];
    int bytes = 0;
    if (!PackColour(t->Desc().Format, colour, packed, &bytes)) return D3D_OK;
    // Only the viewport is cleared.
    const RECT whole = Whole(t), view{std::max(view_.left, whole.left), std::max(view_.top, whole.top),
                                      std::min(view_.right, whole.right), std::min(view_.bottom, whole.bottom)};
    auto fill = [&](RECT r) {
      r.left = std::max(r.left, view.left), r.top = std::max(r.top, view.top);
      r.right = std::min(r.right, view.right), r.bottom = std::min(r.bottom, view.bottom);
      if (r.left < r.right && r.top < r.bottom) FillRect(t, r, packed, bytes);
    };
    if (count == 0) fill(view);
    for (uint32_t i = 0; i < count; ++i) fill(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    return D3D_OK;
  }
  HRESULT SetTransform(int32_t, const D3DMATRIX* m) override { return m ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetViewport(const D3DVIEWPORT9* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    view_ = RECT{static_cast<LONG>(v->X), static_cast<LONG>(v->Y), static_cast<LONG>(v->X + v->Width),
                 static_cast<LONG>(v->Y + v->Height)};
    return D3D_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    material_ = *m;
    return D3D_OK;
  }
  HRESULT GetMaterial(D3DMATERIAL9* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
  }
  HRESULT SetLight(uint32_t, const D3DLIGHT9* l) override { return l ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT LightEnable(uint32_t, BOOL) override { return D3D_OK; }
  HRESULT SetRenderState(int32_t, uint32_t) override { return D3D_OK; }
  HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override {
    if (stage >= 16) return D3DERR_INVALIDCALL;
    Bind(textures_[stage], texture);
    return D3D_OK;
  }
  HRESULT SetTextureStageState(uint32_t stage, int32_t, uint32_t) override {
    return stage < 8 ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT SetSamplerState(uint32_t, int32_t, uint32_t) override { return D3D_OK; }
  HRESULT SetScissorRect(const RECT* r) override { return r ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitiveUP(int32_t, UINT count, const void* data, UINT stride) override {
    return count && data && stride ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT DrawIndexedPrimitiveUP(int32_t, UINT, UINT, UINT count, const void* indices, D3DFORMAT, const void* data,
                                 UINT stride) override {
    return count && indices && data && stride ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) override {
    if (!e || !out) return D3DERR_INVALIDCALL;
    *out = new Plain<IDirect3DVertexDeclaration9>("VertexDeclaration");
    return D3D_OK;
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override {
    Bind(decl_, decl);
    return D3D_OK;
  }
  HRESULT SetFVF(uint32_t) override { return D3D_OK; }
  // Code of the right kind (0xFFFE vertex, 0xFFFF pixel in the version token's
  // high half); shader model 2.0 code needs a device that offers it. The code
  // may sit at any byte address.
  bool ShaderAllowed(const uint32_t* code, uint32_t have, uint32_t kind) const {
    if (!code) return false;
    uint32_t version = 0;
    std::memcpy(&version, code, sizeof version);
    return (version >> 16) == kind && (version & 0xFFFF) <= (have & 0xFFFF);
  }
  HRESULT CreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out) override {
    if (!out || !ShaderAllowed(code, profile_.caps.VertexShaderVersion, 0xFFFE)) return D3DERR_INVALIDCALL;
    *out = new Plain<IDirect3DVertexShader9>("VertexShader");
    return D3D_OK;
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
    Bind(vs_, shader);
    return D3D_OK;
  }
  HRESULT SetVertexShaderConstantF(UINT, const float* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstantI(UINT, const int* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstantB(UINT, const BOOL* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT CreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out) override {
    if (!out || !ShaderAllowed(code, profile_.caps.PixelShaderVersion, 0xFFFF)) return D3DERR_INVALIDCALL;
    *out = new Plain<IDirect3DPixelShader9>("PixelShader");
    return D3D_OK;
  }
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
    Bind(ps_, shader);
    return D3D_OK;
  }
  HRESULT SetPixelShaderConstantF(UINT, const float* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstantI(UINT, const int* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstantB(UINT, const BOOL* d, UINT) override { return d ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT SetMaximumFrameLatency(UINT) override { return D3D_OK; }

 private:
  ~Device() override {
    for (auto*& t : targets_) Bind<IDirect3DSurface9>(t, nullptr);
    for (auto*& t : textures_) Bind<IDirect3DBaseTexture9>(t, nullptr);
    Bind<IDirect3DSurface9>(depth_, nullptr);
    Bind<IDirect3DVertexDeclaration9>(decl_, nullptr);
    Bind<IDirect3DVertexShader9>(vs_, nullptr);
    Bind<IDirect3DPixelShader9>(ps_, nullptr);
    chain_->Release();
  }

  D3D9Profile profile_;
  SwapChain* chain_ = nullptr;
  IDirect3DSurface9* targets_[16] = {};
  IDirect3DSurface9* depth_ = nullptr;
  IDirect3DBaseTexture9* textures_[16] = {};
  IDirect3DVertexDeclaration9* decl_ = nullptr;
  IDirect3DVertexShader9* vs_ = nullptr;
  IDirect3DPixelShader9* ps_ = nullptr;
  D3DMATERIAL9 material_{};
  bool inScene_ = false;
  RECT view_{};  // the viewport
};

class Direct3D final : public Counted<IDirect3D9Ex> {
 public:
  explicit Direct3D(const D3D9Profile& profile) : Counted("Direct3D"), profile_(profile) {}

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    mode->Width = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    mode->Height = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    mode->RefreshRate = profile_.desktopRefresh;
    mode->Format = profile_.desktopFormat;
    return D3D_OK;
  }
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    if (adapter != 0) return 0;
    if (format == D3DFMT_R5G6B5) return profile_.r5g6b5ModeCount;
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_X1R5G5B5 ? 4 : 0;
  }
  HRESULT GetAdapterIdentifier(UINT adapter, uint32_t, D3DADAPTER_IDENTIFIER9* out) override {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    *out = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(out->Driver, sizeof out->Driver, "%s", profile_.driver.c_str());
    std::snprintf(out->Description, sizeof out->Description, "%s", profile_.description.c_str());
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, uint32_t usage, D3DRESOURCETYPE,
                            D3DFORMAT format) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return std::find(profile_.depthFormats.begin(), profile_.depthFormats.end(), format) !=
                     profile_.depthFormats.end()
                 ? D3D_OK
                 : D3DERR_NOTAVAILABLE;
    const D3D9FormatSupport* s = FindSupport(profile_, format);
    const bool ok = s && ((usage & D3DUSAGE_RENDERTARGET) ? s->renderTarget : s->texture);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    return std::find(profile_.depthFormats.begin(), profile_.depthFormats.end(), depth) !=
                   profile_.depthFormats.end()
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE ms,
                                     uint32_t* levels) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (ms != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    if (levels) *levels = 1;
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    *caps = profile_.caps;
    return D3D_OK;
  }
  HRESULT Check(UINT adapter, uint32_t flags, const D3DPRESENT_PARAMETERS* p, bool ex,
                const D3DDISPLAYMODEEX* mode) {
    if (adapter != 0 || !p) return D3DERR_INVALIDCALL;
    const uint32_t vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                 D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
      return D3DERR_INVALIDCALL;
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0 || p->BackBufferCount > 1)
      return D3DERR_INVALIDCALL;
    const D3D9FormatSupport* s = FindSupport(profile_, p->BackBufferFormat);
    if (!s || !s->renderTarget) return D3DERR_NOTAVAILABLE;
    if (ex && !p->Windowed && (!mode || mode->Size != sizeof(D3DDISPLAYMODEEX))) return D3DERR_INVALIDCALL;
    if (!p->Windowed) {
      // Full screen needs a mode the display lists.
      D3D9FormatLayout l{};
      GetD3D9FormatLayout(p->BackBufferFormat, &l);
      DEVMODEA m{};
      m.dmSize = sizeof m;
      m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
      m.dmPelsWidth = p->BackBufferWidth;
      m.dmPelsHeight = p->BackBufferHeight;
      m.dmBitsPerPel = static_cast<DWORD>(l.bytes * 8);
      m.dmDisplayFrequency = p->FullScreen_RefreshRateInHz;
      if (ChangeDisplaySettingsA(&m, CDS_TEST) != DISP_CHANGE_SUCCESSFUL) return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const HRESULT hr = Check(adapter, flags, p, false, nullptr);
    if (hr != D3D_OK) return hr;
    *out = new Device(profile_, *p);
    return D3D_OK;
  }
  HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE, HWND, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                         D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const HRESULT hr = Check(adapter, flags, p, true, mode);
    if (hr != D3D_OK) return hr;
    *out = new Device(profile_, *p);
    return D3D_OK;
  }

 private:
  D3D9Profile profile_;
};

}  // namespace
}  // namespace d3d9core

IDirect3D9Ex* CreateCoreDirect3D(const D3D9Profile& profile) { return new d3d9core::Direct3D(profile); }
