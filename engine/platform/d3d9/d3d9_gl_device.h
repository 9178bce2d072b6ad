// The GL device class, shared by its resource, present and draw sources.
#pragma once
#include <atomic>
#include <vector>

#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/d3d9/d3d9_gl_shaders.h"

namespace d3d9gl {

constexpr GLuint kScratchUnit = 8;  // texture unit for uploads and read-backs
constexpr uint32_t kStages = 8;
constexpr UINT kMaxPrimitives = 0xFFFFF;  // the caps' MaxPrimitiveCount

enum : int32_t {
  kRsZEnable = 7, kRsShadeMode = 9, kRsZWriteEnable = 14, kRsAlphaTestEnable = 15, kRsSrcBlend = 19,
  kRsDestBlend = 20, kRsCullMode = 22, kRsZFunc = 23, kRsAlphaRef = 24, kRsAlphaFunc = 25,
  kRsAlphaBlendEnable = 27, kRsTextureFactor = 60, kRsColorWriteEnable = 168, kRsBlendOp = 171,
  kRsBlendFactor = 193, kRsSeparateAlphaBlendEnable = 206, kRsSrcBlendAlpha = 207, kRsDestBlendAlpha = 208,
  kRsBlendOpAlpha = 209, kRsCount = 256
};
enum : int32_t {
  kTssColorOp = 1, kTssColorArg1 = 2, kTssColorArg2 = 3, kTssAlphaOp = 4, kTssAlphaArg1 = 5, kTssAlphaArg2 = 6,
  kTssTexCoordIndex = 11, kTssColorArg0 = 26, kTssAlphaArg0 = 27, kTssResultArg = 28, kTssConstant = 32,
  kTssCount = 33
};
enum : int32_t {
  kSampAddressU = 1, kSampAddressV = 2, kSampAddressW = 3, kSampBorderColor = 4, kSampMagFilter = 5,
  kSampMinFilter = 6, kSampMipFilter = 7, kSampMaxAnisotropy = 10, kSampCount = 14
};

class Device;

// Swap chain 0: its present reads the back buffer back and hands it on.
class SwapChain final : public IDirect3DSwapChain9 {
 public:
  explicit SwapChain(Device* device) : device_(device) {}
  // Counted with the device that owns it.
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty, uint32_t flags) override;

 private:
  Device* device_;
};

class Device final : public IDirect3DDevice9Ex {
 public:
  Device(std::shared_ptr<Context> context, IDirect3DDevice9Ex* inner, const D3DPRESENT_PARAMETERS& params);
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT c, UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** out) override {
    return inner_->GetBackBuffer(c, i, t, out);
  }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner_->GetDeviceCaps(caps); }
  HRESULT SetDialogBoxMode(BOOL on) override { return inner_->SetDialogBoxMode(on); }
  HRESULT CreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, HANDLE* shared) override;
  HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT l, uint32_t u, D3DFORMAT f, D3DPOOL p,
                              IDirect3DVolumeTexture9** out, HANDLE* s) override {
    return inner_->CreateVolumeTexture(w, h, d, l, u, f, p, out, s);
  }
  HRESULT CreateVertexBuffer(UINT n, uint32_t u, uint32_t fvf, D3DPOOL p, IDirect3DVertexBuffer9** out,
                             HANDLE* s) override {
    return inner_->CreateVertexBuffer(n, u, fvf, p, out, s);
  }
  HRESULT CreateIndexBuffer(UINT n, uint32_t u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** out,
                            HANDLE* s) override {
    return inner_->CreateIndexBuffer(n, u, f, p, out, s);
  }
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                             BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                    BOOL discard, IDirect3DSurface9** out, HANDLE* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                        const POINT* dstPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dst) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) override;
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                      HANDLE* shared) override;
  HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override { return inner_->GetDepthStencilSurface(out); }
  HRESULT BeginScene() override { return inner_->BeginScene(); }
  HRESULT EndScene() override { return inner_->EndScene(); }
  HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float z,
                uint32_t stencil) override;
  HRESULT SetTransform(int32_t s, const D3DMATRIX* m) override { return inner_->SetTransform(s, m); }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* m) override { return inner_->SetMaterial(m); }
  HRESULT GetMaterial(D3DMATERIAL9* m) override { return inner_->GetMaterial(m); }
  HRESULT SetLight(uint32_t i, const D3DLIGHT9* l) override { return inner_->SetLight(i, l); }
  HRESULT LightEnable(uint32_t i, BOOL on) override { return inner_->LightEnable(i, on); }
  HRESULT SetRenderState(int32_t state, uint32_t value) override;
  HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetTextureStageState(uint32_t stage, int32_t type, uint32_t value) override;
  HRESULT SetSamplerState(uint32_t sampler, int32_t type, uint32_t value) override;
  // The scissor rectangle is only stored: SCISSORTESTENABLE is never applied.
  HRESULT SetScissorRect(const RECT* r) override { return inner_->SetScissorRect(r); }
  HRESULT DrawPrimitiveUP(int32_t type, UINT count, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(int32_t type, UINT minIndex, UINT vertexCount, UINT count, const void* indices,
                                 D3DFORMAT indexFormat, const void* data, UINT stride) override;
  // Declarations, shaders and constants: d3d9_gl_shader_draw.cpp.
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* d) override;
  HRESULT SetFVF(uint32_t fvf) override;
  HRESULT CreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* s) override;
  HRESULT SetVertexShaderConstantF(UINT f, const float* d, UINT n) override;
  HRESULT SetVertexShaderConstantI(UINT f, const int* d, UINT n) override;
  HRESULT SetVertexShaderConstantB(UINT f, const BOOL* d, UINT n) override;
  HRESULT CreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* s) override;
  HRESULT SetPixelShaderConstantF(UINT f, const float* d, UINT n) override;
  HRESULT SetPixelShaderConstantI(UINT f, const int* d, UINT n) override;
  HRESULT SetPixelShaderConstantB(UINT f, const BOOL* d, UINT n) override;
  HRESULT SetMaximumFrameLatency(UINT n) override { return inner_->SetMaximumFrameLatency(n); }

  HRESULT PresentFrame(const RECT* source, const RECT* dest, HWND window);

 private:
  struct Program {
    GLuint program = 0;
    GLint target = -1, factor = -1, constants = -1, alphaRef = -1;
  };

  ~Device() override;
  // Reads the source rectangle back and hands it to the GDI presentation.
  HRESULT KeepFrame(const RECT& source, const RECT& dest, HWND window);
  // Blits it onto the context's window and swaps.
  HRESULT PresentOnWindow(const RECT& source, const RECT* dest);
  void DefaultStates();
  bool Attach(d3d9core::Surface* s);
  HRESULT Attached(HRESULT hr, IDirect3DSurface9** out);
  void Allocate(const GLImage& img, UINT levels, UINT w, UINT h);
  void AttachColour(GLenum binding, IDirect3DSurface9* s);
  // The draw framebuffer with s alone on it: GL limits a clear or a blit to the
  // smallest attachment, and a depth surface may be smaller than s.
  void BindColourOnly(IDirect3DSurface9* s);
  void BindTarget();
  RECT TargetRect() const;
  RECT ViewportRect() const;
  static UINT VertexCount(int32_t type, UINT count);
  HRESULT Draw(int32_t type, UINT count, const void* data, UINT stride, UINT vertices, const void* indices,
               D3DFORMAT indexFormat);
  const Program* ProgramFor(const ProgramKey& key);
  void ApplyStates();
  // Binds the texture and sampler of stage i on unit i.
  void BindStage(uint32_t i);
  // A copy of the target's level, for a draw that samples the texture it is in.
  GLuint FeedbackCopy(uint32_t unit);
  HRESULT DrawProgrammable(int32_t type, UINT count, const void* data, UINT stride, UINT vertices,
                           const void* indices, D3DFORMAT indexFormat);
  // Shared by both draw paths: the target, the states and the program in use,
  // with its target size and alpha reference set.
  void UseDrawProgram(GLuint program, GLint target, GLint alphaRef);
  // Vertices, then indices, in the one streaming buffer, its vertex array
  // bound; the byte offset of the indices.
  size_t StreamVertices(int32_t type, UINT count, const void* data, UINT stride, UINT vertices, const void* indices,
                        D3DFORMAT indexFormat);
  // Draws what StreamVertices put in; GL then holds the target's newer pixels.
  void DrawStreamed(int32_t type, UINT count, const void* indices, D3DFORMAT indexFormat, size_t indexAt);

  std::shared_ptr<Context> context_;
  IDirect3DDevice9Ex* inner_;
  D3DPRESENT_PARAMETERS params_;
  std::atomic<ULONG> refs_{1};
  SwapChain* chain_ = nullptr;
  GLuint fbo_ = 0, readFbo_ = 0, vao_ = 0, stream_ = 0;
  GLuint samplers_[kStages] = {};
  std::map<ProgramKey, Program> programs_;
  // What is bound, as the core device underneath holds it (it keeps the references).
  IDirect3DSurface9* backBuffer_ = nullptr;
  IDirect3DSurface9* target_ = nullptr;
  IDirect3DSurface9* depth_ = nullptr;
  IDirect3DBaseTexture9* textures_[kStages] = {};
  const void* attachedTarget_ = nullptr;
  const void* attachedDepth_ = nullptr;
  uint64_t attachedGone_ = 0;  // the context's count of images gone when they were attached
  uint32_t rs_[kRsCount];
  uint32_t tss_[kStages][kTssCount];
  uint32_t samp_[kStages][kSampCount];
  D3DVIEWPORT9 viewport_{};
  uint32_t fvf_ = 0;
  // The programmable path: what is bound (the core device keeps the references).
  GLVertexShader* vs_ = nullptr;
  GLPixelShader* ps_ = nullptr;
  GLVertexDeclaration* decl_ = nullptr;
  bool declActive_ = false;  // the last of SetFVF and SetVertexDeclaration was the declaration
  std::unique_ptr<ConstantFiles> constants_ = std::make_unique<ConstantFiles>();
  FeedbackCopies feedback_;
  std::vector<uint8_t> kept_;  // the frame KeepFrame reads back, reused
  friend class SwapChain;
};

inline ULONG SwapChain::AddRef() { return device_->AddRef(); }
inline ULONG SwapChain::Release() { return device_->Release(); }

}  // namespace d3d9gl
