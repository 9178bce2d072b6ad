// One small function per DirectDraw, Direct3D and device method, the object
// taken from the layer's state or given first; and the main-thread wrappers.
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/asyncload.h"
#include "core/log.h"
#include "core/window.h"
#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

D3D9DeviceState D3D9State{};

#define S D3D9State

IDirectDraw7* GetDirectDrawObject() { return S.directDraw; }

int ReleaseDirectDrawObject() {
  if (S.directDraw) {
    S.directDraw->Release();
    S.directDraw = nullptr;
  }
  return 0;
}

int IsDirectDrawWindowReady() { return S.directDraw && GetMainWindow() ? 1 : 0; }

ULONG ReleaseD3D9Object(IUnknown* object) { return object->Release(); }

void ReleaseDirect3D9() {
  if (S.direct3D) {
    S.direct3D->Release();
    S.direct3D = nullptr;
  }
}

int HasDirect3D9() { return S.direct3D ? 1 : 0; }
int HasDirect3D9Ex() { return S.direct3DEx ? 1 : 0; }

int ReleaseD3D9Device() {
  if (S.swapChain) {
    S.swapChain->Release();
    S.swapChain = nullptr;
  }
  if (S.device) {
    WriteLog("Direct3DDevice9 の解放 2\n");
    S.device->Release();
    S.device = nullptr;
    S.deviceEx = nullptr;
  }
  return 0;
}

int HasD3D9Device() { return S.device ? 1 : 0; }
int IsD3D9DeviceLost() { return S.device->TestCooperativeLevel() != D3D_OK ? 1 : 0; }

HRESULT D3D9GetAdapterIdentifier(UINT a, uint32_t f, D3DADAPTER_IDENTIFIER9* out) {
  return S.direct3D->GetAdapterIdentifier(a, f, out);
}
HRESULT D3D9CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, uint32_t u, D3DRESOURCETYPE r, D3DFORMAT f) {
  return S.direct3D->CheckDeviceFormat(a, t, af, u, r, f);
}
HRESULT D3D9CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) {
  return S.direct3D->CheckDepthStencilMatch(a, t, af, rf, df);
}
HRESULT D3D9GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* c) { return S.direct3D->GetDeviceCaps(a, t, c); }

HRESULT D3D9DevSetDialogBoxMode(BOOL on) { return S.device->SetDialogBoxMode(on); }
HRESULT D3D9DevGetDeviceCaps(D3DCAPS9* c) { return S.device->GetDeviceCaps(c); }
HRESULT D3D9DevGetBackBuffer(UINT c, UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** out) {
  return S.device->GetBackBuffer(c, i, t, out);
}
HRESULT D3D9DevCreateTexture(UINT w, UINT h, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** out,
                             HANDLE* s) {
  return S.device->CreateTexture(w, h, l, u, f, p, out, s);
}
HRESULT D3D9DevCreateVolumeTexture(UINT w, UINT h, UINT d, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p,
                                   IDirect3DVolumeTexture9** out, HANDLE* s) {
  return S.device->CreateVolumeTexture(w, h, d, l, u, f, p, out, s);
}
HRESULT D3D9DevCreateVertexBuffer(UINT n, uint32_t u, uint32_t fvf, D3DPOOL p, IDirect3DVertexBuffer9** out,
                                  HANDLE* s) {
  return S.device->CreateVertexBuffer(n, u, fvf, p, out, s);
}
HRESULT D3D9DevCreateIndexBuffer(UINT n, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** out, HANDLE* s) {
  return S.device->CreateIndexBuffer(n, u, f, p, out, s);
}
HRESULT D3D9DevCreateRenderTarget(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL l,
                                  IDirect3DSurface9** out, HANDLE* s) {
  return S.device->CreateRenderTarget(w, h, f, m, q, l, out, s);
}
HRESULT D3D9DevCreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL d,
                                         IDirect3DSurface9** out, HANDLE* s) {
  return S.device->CreateDepthStencilSurface(w, h, f, m, q, d, out, s);
}
HRESULT D3D9DevUpdateSurface(IDirect3DSurface9* a, const RECT* r, IDirect3DSurface9* b, const POINT* p) {
  return S.device->UpdateSurface(a, r, b, p);
}
HRESULT D3D9DevUpdateTexture(IDirect3DBaseTexture9* a, IDirect3DBaseTexture9* b) {
  return S.device->UpdateTexture(a, b);
}
HRESULT D3D9DevGetRenderTargetData(IDirect3DSurface9* a, IDirect3DSurface9* b) {
  return S.device->GetRenderTargetData(a, b);
}
HRESULT D3D9DevStretchRect(IDirect3DSurface9* a, const RECT* ra, IDirect3DSurface9* b, const RECT* rb,
                           D3DTEXTUREFILTERTYPE f) {
  return S.device->StretchRect(a, ra, b, rb, f);
}
HRESULT D3D9DevColorFill(IDirect3DSurface9* s, const RECT* r, D3DCOLOR c) { return S.device->ColorFill(s, r, c); }
HRESULT D3D9DevCreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, IDirect3DSurface9** out,
                                           HANDLE* s) {
  return S.device->CreateOffscreenPlainSurface(w, h, f, p, out, s);
}
HRESULT D3D9DevSetRenderTarget(uint32_t i, IDirect3DSurface9* s) { return S.device->SetRenderTarget(i, s); }
HRESULT D3D9DevSetDepthStencilSurface(IDirect3DSurface9* s) { return S.device->SetDepthStencilSurface(s); }
HRESULT D3D9DevGetDepthStencilSurface(IDirect3DSurface9** out) { return S.device->GetDepthStencilSurface(out); }
HRESULT D3D9DevBeginScene() { return S.device->BeginScene(); }
HRESULT D3D9DevEndScene() { return S.device->EndScene(); }
HRESULT D3D9DevClear(uint32_t n, const D3DRECT* r, uint32_t f, D3DCOLOR c, float z, uint32_t s) {
  return S.device->Clear(n, r, f, c, z, s);
}
HRESULT D3D9DevSetTransform(int32_t t, const D3DMATRIX* m) { return S.device->SetTransform(t, m); }
HRESULT D3D9DevSetViewport(const D3DVIEWPORT9* v) { return S.device->SetViewport(v); }
HRESULT D3D9DevSetMaterial(const D3DMATERIAL9* m) { return S.device->SetMaterial(m); }
HRESULT D3D9DevGetMaterial(D3DMATERIAL9* m) { return S.device->GetMaterial(m); }
HRESULT D3D9DevSetLight(uint32_t i, const D3DLIGHT9* l) { return S.device->SetLight(i, l); }
HRESULT D3D9DevLightEnable(uint32_t i, BOOL on) { return S.device->LightEnable(i, on); }
HRESULT D3D9DevSetRenderState(int32_t s, uint32_t v) { return S.device->SetRenderState(s, v); }
HRESULT D3D9DevSetTexture(uint32_t i, IDirect3DBaseTexture9* t) { return S.device->SetTexture(i, t); }
HRESULT D3D9DevSetTextureStageState(uint32_t i, int32_t t, uint32_t v) {
  return S.device->SetTextureStageState(i, t, v);
}
HRESULT D3D9DevSetSamplerState(uint32_t i, int32_t t, uint32_t v) { return S.device->SetSamplerState(i, t, v); }
HRESULT D3D9DevSetScissorRect(const RECT* r) { return S.device->SetScissorRect(r); }
HRESULT D3D9DevDrawPrimitiveUP(int32_t t, UINT n, const void* d, UINT s) {
  return S.device->DrawPrimitiveUP(t, n, d, s);
}
HRESULT D3D9DevDrawIndexedPrimitiveUP(int32_t t, UINT m, UINT v, UINT n, const void* i, D3DFORMAT f, const void* d,
                                      UINT s) {
  return S.device->DrawIndexedPrimitiveUP(t, m, v, n, i, f, d, s);
}
HRESULT D3D9DevCreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) {
  return S.device->CreateVertexDeclaration(e, out);
}
HRESULT D3D9DevSetVertexDeclaration(IDirect3DVertexDeclaration9* d) { return S.device->SetVertexDeclaration(d); }
HRESULT D3D9DevSetFVF(uint32_t f) { return S.device->SetFVF(f); }
HRESULT D3D9DevCreateVertexShader(const uint32_t* c, IDirect3DVertexShader9** out) {
  return S.device->CreateVertexShader(c, out);
}
HRESULT D3D9DevSetVertexShader(IDirect3DVertexShader9* s) { return S.device->SetVertexShader(s); }
HRESULT D3D9DevSetVertexShaderConstantF(UINT a, const float* d, UINT n) {
  return S.device->SetVertexShaderConstantF(a, d, n);
}
HRESULT D3D9DevSetVertexShaderConstantI(UINT a, const int* d, UINT n) {
  return S.device->SetVertexShaderConstantI(a, d, n);
}
HRESULT D3D9DevSetVertexShaderConstantB(UINT a, const BOOL* d, UINT n) {
  return S.device->SetVertexShaderConstantB(a, d, n);
}
HRESULT D3D9DevCreatePixelShader(const uint32_t* c, IDirect3DPixelShader9** out) {
  return S.device->CreatePixelShader(c, out);
}
HRESULT D3D9DevSetPixelShader(IDirect3DPixelShader9* s) { return S.device->SetPixelShader(s); }
HRESULT D3D9DevSetPixelShaderConstantF(UINT a, const float* d, UINT n) {
  return S.device->SetPixelShaderConstantF(a, d, n);
}
HRESULT D3D9DevSetPixelShaderConstantI(UINT a, const int* d, UINT n) {
  return S.device->SetPixelShaderConstantI(a, d, n);
}
HRESULT D3D9DevSetPixelShaderConstantB(UINT a, const BOOL* d, UINT n) {
  return S.device->SetPixelShaderConstantB(a, d, n);
}

HRESULT D3D9TexGetSurfaceLevel(IDirect3DTexture9* t, UINT l, IDirect3DSurface9** out) {
  return t->GetSurfaceLevel(l, out);
}
HRESULT D3D9TexLockRect(IDirect3DTexture9* t, UINT l, D3DLOCKED_RECT* r, const RECT* rect, uint32_t f) {
  return t->LockRect(l, r, rect, f);
}
HRESULT D3D9TexUnlockRect(IDirect3DTexture9* t, UINT l) { return t->UnlockRect(l); }
HRESULT D3D9SurfGetDesc(IDirect3DSurface9* s, D3DSURFACE_DESC* d) { return s->GetDesc(d); }
HRESULT D3D9SurfLockRect(IDirect3DSurface9* s, D3DLOCKED_RECT* r, const RECT* rect, uint32_t f) {
  return s->LockRect(r, rect, f);
}
HRESULT D3D9SurfUnlockRect(IDirect3DSurface9* s) { return s->UnlockRect(); }
HRESULT D3D9BufLock(IDirect3DVertexBuffer9* b, UINT o, UINT n, void** d, uint32_t f) { return b->Lock(o, n, d, f); }
HRESULT D3D9BufLock(IDirect3DIndexBuffer9* b, UINT o, UINT n, void** d, uint32_t f) { return b->Lock(o, n, d, f); }
HRESULT D3D9BufUnlock(IDirect3DVertexBuffer9* b) { return b->Unlock(); }
HRESULT D3D9BufUnlock(IDirect3DIndexBuffer9* b) { return b->Unlock(); }

#undef S

// ---- main-thread wrappers ----

namespace {

// One argument per request word: pointers and integers as they are.
template <class T>
uintptr_t ToWord(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<uintptr_t>(v);
  else
    return static_cast<uintptr_t>(v);
}

template <class T>
T FromWord(uintptr_t w) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(w);
  else
    return static_cast<T>(w);
}

template <auto Fn, class... A, size_t... I>
int RunUnpacked(MainThreadRequest* r, std::index_sequence<I...>) {
  return static_cast<int>(Fn(FromWord<A>(r->args[I])...));
}

template <auto Fn, class... A>
int RunRequest(MainThreadRequest* r) {
  return RunUnpacked<Fn, A...>(r, std::index_sequence_for<A...>{});
}

template <auto Fn, class... A>
int OnMainThread(int onLoaderThread, A... a) {
  static_assert(sizeof...(A) <= MAIN_THREAD_REQUEST_ARGS, "too many arguments for a request");
  if (!onLoaderThread) return static_cast<int>(Fn(a...));
  MainThreadRequest request{};
  request.func = &RunRequest<Fn, A...>;
  size_t i = 0;
  ((request.args[i++] = ToWord(a)), ...);
  return RequestMainThreadCall(&request);
}

int ReleaseObject(IUnknown* o) { return static_cast<int>(ReleaseD3D9Object(o)); }

int CreateVertexBufferChecked(UINT n, uint32_t u, uint32_t fvf, D3DPOOL p, IDirect3DVertexBuffer9** out) {
  if (!HasD3D9Device()) return -1;
  return D3D9DevCreateVertexBuffer(n, u, fvf, p, out, nullptr) == D3D_OK ? 0 : -1;
}

int CreateIndexBufferChecked(UINT n, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** out) {
  if (!HasD3D9Device()) return -1;
  return D3D9DevCreateIndexBuffer(n, u, f, p, out, nullptr) == D3D_OK ? 0 : -1;
}

HRESULT LockVB(IDirect3DVertexBuffer9* b, UINT o, UINT n, void** d, uint32_t f) { return D3D9BufLock(b, o, n, d, f); }
HRESULT LockIB(IDirect3DIndexBuffer9* b, UINT o, UINT n, void** d, uint32_t f) { return D3D9BufLock(b, o, n, d, f); }
HRESULT UnlockVB(IDirect3DVertexBuffer9* b) { return D3D9BufUnlock(b); }
HRESULT UnlockIB(IDirect3DIndexBuffer9* b) { return D3D9BufUnlock(b); }

}  // namespace

int ReleaseD3D9ObjectOnMainThread(IUnknown* object, int onLoaderThread) {
  return OnMainThread<&ReleaseObject>(onLoaderThread, object);
}
HRESULT CreateRenderTargetOnMainThread(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL l,
                                       IDirect3DSurface9** out, HANDLE* s, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreateRenderTarget>(onLoaderThread, w, h, f, m, q, l, out, s);
}
HRESULT CreateDepthSurfaceOnMainThread(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, uint32_t q, BOOL d,
                                       IDirect3DSurface9** out, HANDLE* s, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreateDepthStencilSurface>(onLoaderThread, w, h, f, m, q, d, out, s);
}
HRESULT CreateTextureOnMainThread(UINT w, UINT h, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** out,
                                  HANDLE* s, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreateTexture>(onLoaderThread, w, h, l, u, f, p, out, s);
}
HRESULT ColorFillOnMainThread(IDirect3DSurface9* s, const RECT* r, D3DCOLOR c, int onLoaderThread) {
  return OnMainThread<&D3D9DevColorFill>(onLoaderThread, s, r, c);
}
HRESULT CreateOffscreenSurfaceOnMainThread(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, IDirect3DSurface9** out,
                                           HANDLE* s, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreateOffscreenPlainSurface>(onLoaderThread, w, h, f, p, out, s);
}
HRESULT UpdateSurfaceOnMainThread(IDirect3DSurface9* a, const RECT* r, IDirect3DSurface9* b, const POINT* p,
                                  int onLoaderThread) {
  return OnMainThread<&D3D9DevUpdateSurface>(onLoaderThread, a, r, b, p);
}
HRESULT UpdateTextureOnMainThread(IDirect3DBaseTexture9* a, IDirect3DBaseTexture9* b, int onLoaderThread) {
  return OnMainThread<&D3D9DevUpdateTexture>(onLoaderThread, a, b);
}
HRESULT CreateVertexShaderOnMainThread(const uint32_t* c, IDirect3DVertexShader9** out, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreateVertexShader>(onLoaderThread, c, out);
}
HRESULT CreatePixelShaderOnMainThread(const uint32_t* c, IDirect3DPixelShader9** out, int onLoaderThread) {
  return OnMainThread<&D3D9DevCreatePixelShader>(onLoaderThread, c, out);
}
int CreateVertexBufferOnMainThread(UINT n, uint32_t u, uint32_t fvf, D3DPOOL p, IDirect3DVertexBuffer9** out,
                                   int onLoaderThread) {
  return OnMainThread<&CreateVertexBufferChecked>(onLoaderThread, n, u, fvf, p, out);
}
int CreateIndexBufferOnMainThread(UINT n, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** out,
                                  int onLoaderThread) {
  return OnMainThread<&CreateIndexBufferChecked>(onLoaderThread, n, u, f, p, out);
}
HRESULT GetTextureSurfaceOnMainThread(IDirect3DTexture9* t, UINT l, IDirect3DSurface9** out, int onLoaderThread) {
  return OnMainThread<&D3D9TexGetSurfaceLevel>(onLoaderThread, t, l, out);
}
HRESULT LockTextureOnMainThread(IDirect3DTexture9* t, UINT l, D3DLOCKED_RECT* r, const RECT* rect, uint32_t f,
                                int onLoaderThread) {
  return OnMainThread<&D3D9TexLockRect>(onLoaderThread, t, l, r, rect, f);
}
HRESULT UnlockTextureOnMainThread(IDirect3DTexture9* t, UINT l, int onLoaderThread) {
  return OnMainThread<&D3D9TexUnlockRect>(onLoaderThread, t, l);
}
HRESULT LockSurfaceOnMainThread(IDirect3DSurface9* s, D3DLOCKED_RECT* r, const RECT* rect, uint32_t f,
                                int onLoaderThread) {
  return OnMainThread<&D3D9SurfLockRect>(onLoaderThread, s, r, rect, f);
}
HRESULT UnlockSurfaceOnMainThread(IDirect3DSurface9* s, int onLoaderThread) {
  return OnMainThread<&D3D9SurfUnlockRect>(onLoaderThread, s);
}
HRESULT LockBufferOnMainThread(IDirect3DVertexBuffer9* b, UINT o, UINT n, void** d, uint32_t f, int onLoaderThread) {
  return OnMainThread<&LockVB>(onLoaderThread, b, o, n, d, f);
}
HRESULT UnlockBufferOnMainThread(IDirect3DVertexBuffer9* b, int onLoaderThread) {
  return OnMainThread<&UnlockVB>(onLoaderThread, b);
}
HRESULT LockBufferOnMainThread(IDirect3DIndexBuffer9* b, UINT o, UINT n, void** d, uint32_t f, int onLoaderThread) {
  return OnMainThread<&LockIB>(onLoaderThread, b, o, n, d, f);
}
HRESULT UnlockBufferOnMainThread(IDirect3DIndexBuffer9* b, int onLoaderThread) {
  return OnMainThread<&UnlockIB>(onLoaderThread, b);
}

}  // namespace d3d9layer
