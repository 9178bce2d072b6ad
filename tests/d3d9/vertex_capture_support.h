// A device put in front of the layer's device for a while: every call goes on
// to it, and each DrawPrimitiveUP and DrawIndexedPrimitiveUP leaves a copy of
// the vertices (and indices) it sends, so tests read exact vertex tables.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/d3d9_layer.h"

class VertexCaptureDevice final : public IDirect3DDevice9 {
 public:
  struct Draw {
    int32_t type;
    UINT count;
    UINT stride;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;  // empty for DrawPrimitiveUP
    // Vertex i as T (a vertex layout of the stride's size).
    template <typename T>
    T Vertex(size_t i) const {
      T v{};
      if ((i + 1) * stride <= vertices.size() && sizeof(T) == stride) std::memcpy(&v, &vertices[i * stride], sizeof v);
      return v;
    }
    size_t VertexCount() const { return stride ? vertices.size() / stride : 0; }
  };

  // Installs itself as the layer's device; the destructor puts the old one back.
  VertexCaptureDevice() : inner_(d3d9layer::D3D9State.device) { d3d9layer::D3D9State.device = this; }
  ~VertexCaptureDevice() override { d3d9layer::D3D9State.device = inner_; }
  VertexCaptureDevice(const VertexCaptureDevice&) = delete;
  VertexCaptureDevice& operator=(const VertexCaptureDevice&) = delete;

  std::vector<Draw> draws;

  // Vertices a primitive type of count primitives uses.
  static UINT VerticesOf(int32_t type, UINT count) {
    switch (type) {
      case 1:
        return count;
      case 2:
        return 2 * count;
      case 3:
        return count + 1;
      case 4:
        return 3 * count;
      case 5:
      case 6:
        return count + 2;
      default:
        return 0;
    }
  }

  HRESULT DrawPrimitiveUP(int32_t type, UINT count, const void* data, UINT stride) override {
    Draw d{type, count, stride, {}, {}};
    if (data != nullptr) {
      const auto* p = static_cast<const uint8_t*>(data);
      d.vertices.assign(p, p + VerticesOf(type, count) * stride);
    }
    draws.push_back(d);
    return inner_->DrawPrimitiveUP(type, count, data, stride);
  }
  HRESULT DrawIndexedPrimitiveUP(int32_t type, UINT minIndex, UINT vertexCount, UINT count, const void* indices,
                                 D3DFORMAT indexFormat, const void* data, UINT stride) override {
    Draw d{type, count, stride, {}, {}};
    if (data != nullptr) {
      const auto* p = static_cast<const uint8_t*>(data);
      d.vertices.assign(p, p + (minIndex + vertexCount) * stride);
    }
    if (indices != nullptr && indexFormat == D3DFMT_INDEX16) {
      const auto* i = static_cast<const uint16_t*>(indices);
      d.indices.assign(i, i + VerticesOf(type, count));
    }
    draws.push_back(d);
    return inner_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, indexFormat, data, stride);
  }

  ULONG AddRef() override { return inner_->AddRef(); }
  ULONG Release() override { return inner_->Release(); }
  HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override { return inner_->GetSwapChain(index, out); }
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
    return inner_->Present(source, dest, window, dirty);
  }
  HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override {
    return inner_->GetBackBuffer(chain, index, type, out);
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner_->GetDeviceCaps(caps); }
  HRESULT SetDialogBoxMode(BOOL on) override { return inner_->SetDialogBoxMode(on); }
  HRESULT CreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, HANDLE* shared) override {
    return inner_->CreateTexture(w, h, levels, usage, format, pool, out, shared);
  }
  HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DVolumeTexture9** out, HANDLE* shared) override {
    return inner_->CreateVolumeTexture(w, h, d, levels, usage, format, pool, out, shared);
  }
  HRESULT CreateVertexBuffer(UINT length, uint32_t usage, uint32_t fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                             HANDLE* shared) override {
    return inner_->CreateVertexBuffer(length, usage, fvf, pool, out, shared);
  }
  HRESULT CreateIndexBuffer(UINT length, uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                            HANDLE* shared) override {
    return inner_->CreateIndexBuffer(length, usage, format, pool, out, shared);
  }
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality, BOOL lockable,
                             IDirect3DSurface9** out, HANDLE* shared) override {
    return inner_->CreateRenderTarget(w, h, format, ms, quality, lockable, out, shared);
  }
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                    BOOL discard, IDirect3DSurface9** out, HANDLE* shared) override {
    return inner_->CreateDepthStencilSurface(w, h, format, ms, quality, discard, out, shared);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                        const POINT* dstPoint) override {
    return inner_->UpdateSurface(src, srcRect, dst, dstPoint);
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) override {
    return inner_->UpdateTexture(src, dst);
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dst) override {
    return inner_->GetRenderTargetData(target, dst);
  }
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                      D3DTEXTUREFILTERTYPE filter) override {
    return inner_->StretchRect(src, srcRect, dst, dstRect, filter);
  }
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) override {
    return inner_->ColorFill(surface, rect, colour);
  }
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      HANDLE* shared) override {
    return inner_->CreateOffscreenPlainSurface(w, h, format, pool, out, shared);
  }
  HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override {
    return inner_->SetRenderTarget(index, surface);
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override {
    return inner_->SetDepthStencilSurface(surface);
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override { return inner_->GetDepthStencilSurface(out); }
  HRESULT BeginScene() override { return inner_->BeginScene(); }
  HRESULT EndScene() override { return inner_->EndScene(); }
  HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float z,
                uint32_t stencil) override {
    return inner_->Clear(count, rects, flags, colour, z, stencil);
  }
  HRESULT SetTransform(int32_t state, const D3DMATRIX* matrix) override { return inner_->SetTransform(state, matrix); }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner_->SetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL9* material) override { return inner_->SetMaterial(material); }
  HRESULT GetMaterial(D3DMATERIAL9* material) override { return inner_->GetMaterial(material); }
  HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) override { return inner_->SetLight(index, light); }
  HRESULT LightEnable(uint32_t index, BOOL enable) override { return inner_->LightEnable(index, enable); }
  HRESULT SetRenderState(int32_t state, uint32_t value) override { return inner_->SetRenderState(state, value); }
  HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override {
    return inner_->SetTexture(stage, texture);
  }
  HRESULT SetTextureStageState(uint32_t stage, int32_t type, uint32_t value) override {
    return inner_->SetTextureStageState(stage, type, value);
  }
  HRESULT SetSamplerState(uint32_t sampler, int32_t type, uint32_t value) override {
    return inner_->SetSamplerState(sampler, type, value);
  }
  HRESULT SetScissorRect(const RECT* rect) override { return inner_->SetScissorRect(rect); }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override {
    return inner_->CreateVertexDeclaration(elements, out);
  }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override {
    return inner_->SetVertexDeclaration(decl);
  }
  HRESULT SetFVF(uint32_t fvf) override { return inner_->SetFVF(fvf); }
  HRESULT CreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out) override {
    return inner_->CreateVertexShader(code, out);
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return inner_->SetVertexShader(shader); }
  HRESULT SetVertexShaderConstantF(UINT first, const float* data, UINT count) override {
    return inner_->SetVertexShaderConstantF(first, data, count);
  }
  HRESULT SetVertexShaderConstantI(UINT first, const int* data, UINT count) override {
    return inner_->SetVertexShaderConstantI(first, data, count);
  }
  HRESULT SetVertexShaderConstantB(UINT first, const BOOL* data, UINT count) override {
    return inner_->SetVertexShaderConstantB(first, data, count);
  }
  HRESULT CreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out) override {
    return inner_->CreatePixelShader(code, out);
  }
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return inner_->SetPixelShader(shader); }
  HRESULT SetPixelShaderConstantF(UINT first, const float* data, UINT count) override {
    return inner_->SetPixelShaderConstantF(first, data, count);
  }
  HRESULT SetPixelShaderConstantI(UINT first, const int* data, UINT count) override {
    return inner_->SetPixelShaderConstantI(first, data, count);
  }
  HRESULT SetPixelShaderConstantB(UINT first, const BOOL* data, UINT count) override {
    return inner_->SetPixelShaderConstantB(first, data, count);
  }

 private:
  IDirect3DDevice9* inner_;
};
