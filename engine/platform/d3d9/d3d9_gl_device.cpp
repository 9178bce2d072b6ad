// The GL device and its Direct3D object. Every call first goes to a memory-core
// device underneath, which checks it by Direct3D 9's rules and holds the
// resources and bindings; what succeeds is then done on GL.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include <SDL.h>

#include "platform/d3d9/d3d9_gl_device.h"
#include "platform/d3d9/ddraw.h"
#include "platform/gdi/capture.h"
#include "platform/gdi/present.h"
#include "platform/gdi/present_internal.h"

namespace d3d9gl {

// ---- the GL side of surfaces ----

namespace {

// Binds a texture on the unit kept for uploads and read-backs.
void BindScratch(GLuint name) {
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, name);
}

// Forgets errors that earlier calls left, so that the next check sees only its
// own. Bounded: a lost context may keep answering with an error.
void ClearGLErrors() {
  for (int i = 0; i < 16; ++i)
    if (glGetError() == GL_NO_ERROR) return;
}

RECT WholeOf(const D3DSURFACE_DESC& d) {
  return RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
}

}  // namespace

std::vector<uint8_t> ReadLevel(const GLImage& image, UINT level, UINT w, UINT h) {
  const FormatMap& f = *image.format;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * static_cast<size_t>(f.bytes));
  BindScratch(image.name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, out.data());
  // Bits a format leaves unused read back as 0, as the memory core writes them.
  if (f.xMask) {
    for (size_t i = 0; i + f.bytes <= out.size(); i += static_cast<size_t>(f.bytes)) {
      uint32_t v = 0;
      std::memcpy(&v, &out[i], static_cast<size_t>(f.bytes));
      v &= ~f.xMask;
      std::memcpy(&out[i], &v, static_cast<size_t>(f.bytes));
    }
  }
  return out;
}

void LevelMirror::SyncToMemory(d3d9core::Surface* s) {
  GLImage& img = *image_;
  if (!img.glNewer[level_] || img.renderbuffer || img.format->compressed || !img.context->Bind()) return;
  const D3DSURFACE_DESC& d = s->Desc();
  const std::vector<uint8_t> px = ReadLevel(img, level_, d.Width, d.Height);
  const size_t row = static_cast<size_t>(d.Width) * static_cast<size_t>(img.format->bytes);
  for (UINT y = 0; y < d.Height; ++y)
    std::memcpy(s->Bits() + static_cast<size_t>(y) * s->Pitch(), px.data() + y * row, row);
  img.glNewer[level_] = false;
}

void LevelMirror::Upload(d3d9core::Surface* s, const RECT* rect) {
  GLImage& img = *image_;
  if (img.renderbuffer || !img.context->Bind()) return;
  const FormatMap& f = *img.format;
  const D3DSURFACE_DESC& d = s->Desc();
  const RECT whole = WholeOf(d);
  BindScratch(img.name);
  const GLint lv = static_cast<GLint>(level_);
  if (f.compressed) {
    const GLsizei rows = static_cast<GLsizei>((d.Height + 3) / 4);
    glCompressedTexSubImage2D(GL_TEXTURE_2D, lv, 0, 0, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height),
                              f.internal, rows * s->Pitch(), s->Bits());
    img.glNewer[level_] = false;
    return;
  }
  const RECT r = rect ? *rect : whole;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<uint8_t> tight;
  const uint8_t* from = s->Bits() + static_cast<size_t>(r.top) * s->Pitch() + static_cast<size_t>(r.left) * f.bytes;
  if (s->Pitch() % f.bytes == 0 && !f.xMask) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s->Pitch() / f.bytes);
  } else {
    const size_t row = static_cast<size_t>(r.right - r.left) * static_cast<size_t>(f.bytes);
    tight.resize(row * static_cast<size_t>(r.bottom - r.top));
    for (LONG y = 0; y < r.bottom - r.top; ++y)
      std::memcpy(tight.data() + static_cast<size_t>(y) * row, from + static_cast<size_t>(y) * s->Pitch(), row);
    // Unused bits go in as ones: a target's alpha then reads one in a blend.
    for (size_t i = 0; f.xMask && i + f.bytes <= tight.size(); i += static_cast<size_t>(f.bytes)) {
      uint32_t v = 0;
      std::memcpy(&v, &tight[i], static_cast<size_t>(f.bytes));
      v |= f.xMask;
      std::memcpy(&tight[i], &v, static_cast<size_t>(f.bytes));
    }
    from = tight.data();
  }
  glTexSubImage2D(GL_TEXTURE_2D, lv, r.left, r.top, r.right - r.left, r.bottom - r.top, f.format, f.type, from);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (!rect) img.glNewer[level_] = false;
}

// ---- swap chain ----

HRESULT SwapChain::Present(const RECT* source, const RECT* dest, HWND window, const void*, uint32_t flags) {
  return RunD3D9Call(
      {"Present", "SwapChain"}, [&] { return D3D9ArgText{}.Object(this).Rect(source).Rect(dest).Hex(flags).text; },
      [&] { return device_->PresentFrame(source, dest, window); });
}

// ---- device ----

Device::Device(std::shared_ptr<Context> context, IDirect3DDevice9Ex* inner, const D3DPRESENT_PARAMETERS& params)
    : context_(std::move(context)), inner_(inner), params_(params) {
  context_->Bind();
  fbo_ = context_->Make(NameKind::Framebuffer);
  readFbo_ = context_->Make(NameKind::Framebuffer);
  vao_ = context_->Make(NameKind::VertexArray);
  stream_ = context_->Make(NameKind::Buffer);
  for (GLuint& s : samplers_) s = context_->Make(NameKind::Sampler);
  glDisable(GL_DITHER);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
  glFrontFace(GL_CCW);
  DefaultStates();
  IDirect3DSurface9* back = nullptr;
  if (inner_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK) {
    backBuffer_ = back;
    target_ = back;
    Attach(Core(back));
    back->Release();  // the core's swap chain keeps it
  }
  if (params.EnableAutoDepthStencil) rs_[kRsZEnable] = 1;
  viewport_ = D3DVIEWPORT9{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
  chain_ = new SwapChain(this);
}

Device::~Device() {
  delete chain_;
  for (auto& [key, p] : programs_) context_->Delete(NameKind::Program, p.program);
  for (GLuint s : samplers_) context_->Delete(NameKind::Sampler, s);
  context_->Delete(NameKind::Buffer, stream_);
  context_->Delete(NameKind::VertexArray, vao_);
  context_->Delete(NameKind::Framebuffer, readFbo_);
  context_->Delete(NameKind::Framebuffer, fbo_);
  inner_->Release();
}

ULONG Device::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void Device::DefaultStates() {
  std::fill(std::begin(rs_), std::end(rs_), 0u);
  rs_[kRsZEnable] = 0;
  rs_[kRsShadeMode] = 2;  // Gouraud
  rs_[kRsZWriteEnable] = 1;
  rs_[kRsSrcBlend] = 2;   // one
  rs_[kRsDestBlend] = 1;  // zero
  rs_[kRsCullMode] = 3;   // counter-clockwise
  rs_[kRsZFunc] = 4;      // less or equal
  rs_[kRsAlphaFunc] = 8;  // always
  rs_[kRsTextureFactor] = 0xFFFFFFFFu;
  rs_[kRsColorWriteEnable] = 0xF;
  rs_[kRsBlendOp] = 1;
  rs_[kRsBlendFactor] = 0xFFFFFFFFu;
  rs_[kRsSrcBlendAlpha] = 2;
  rs_[kRsDestBlendAlpha] = 1;
  rs_[kRsBlendOpAlpha] = 1;
  for (uint32_t i = 0; i < kStages; ++i) {
    uint32_t* t = tss_[i];
    std::fill(t, t + kTssCount, 0u);
    t[kTssColorOp] = i == 0 ? 4 : 1;  // modulate, then disabled
    t[kTssColorArg1] = 2;             // texture
    t[kTssColorArg2] = 1;             // current
    t[kTssAlphaOp] = i == 0 ? 2 : 1;  // select the first argument, then disabled
    t[kTssAlphaArg1] = 2;
    t[kTssAlphaArg2] = 1;
    t[kTssTexCoordIndex] = i;
    t[kTssColorArg0] = t[kTssAlphaArg0] = t[kTssResultArg] = 1;
    uint32_t* s = samp_[i];
    std::fill(s, s + kSampCount, 0u);
    s[kSampAddressU] = s[kSampAddressV] = s[kSampAddressW] = 1;  // wrap
    s[kSampMagFilter] = s[kSampMinFilter] = 1;                    // point
    s[kSampMaxAnisotropy] = 1;
  }
}

bool Device::Attach(d3d9core::Surface* s) {
  context_->Bind();
  ClearGLErrors();
  const FormatMap* f = FindFormat(s->Desc().Format);
  if (!f || f->compressed) return false;
  auto img = std::make_shared<GLImage>();
  img->context = context_;
  img->format = f;
  img->glNewer.assign(1, false);
  const D3DSURFACE_DESC& d = s->Desc();
  if (f->depth) {
    img->renderbuffer = true;
    img->name = context_->Make(NameKind::Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, img->name);
    glRenderbufferStorage(GL_RENDERBUFFER, f->internal, static_cast<GLsizei>(d.Width),
                          static_cast<GLsizei>(d.Height));
  } else {
    img->name = context_->Make(NameKind::Texture);
    Allocate(*img, 1, d.Width, d.Height);
  }
  auto mirror = std::make_unique<LevelMirror>(img, 0);
  if (!f->depth) mirror->Upload(s, nullptr);
  s->SetMirror(std::move(mirror));
  return glGetError() == GL_NO_ERROR;
}

void Device::Allocate(const GLImage& img, UINT levels, UINT w, UINT h) {
  const FormatMap& f = *img.format;
  BindScratch(img.name);
  for (UINT i = 0; i < levels; ++i) {
    const GLsizei lw = static_cast<GLsizei>(std::max(w >> i, 1u)), lh = static_cast<GLsizei>(std::max(h >> i, 1u));
    if (f.compressed) {
      const std::vector<uint8_t> zero(static_cast<size_t>((lw + 3) / 4) * ((lh + 3) / 4) * f.bytes);
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, lw, lh, 0,
                             static_cast<GLsizei>(zero.size()), zero.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(f.internal), lw, lh, 0, f.format, f.type,
                   nullptr);
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** out) {
  if (index != 0 || !out) return D3DERR_INVALIDCALL;
  chain_->AddRef();
  *out = chain_;
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
  const HRESULT hr = inner_->CreateTexture(w, h, levels, usage, format, pool, out, shared);
  if (hr != D3D_OK || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) return hr;
  auto* t = static_cast<d3d9core::Texture*>(*out);
  const FormatMap* f = FindFormat(format);
  context_->Bind();
  ClearGLErrors();
  if (!f || f->depth) {
    (*out)->Release();
    *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  auto img = std::make_shared<GLImage>();
  img->context = context_;
  img->format = f;
  img->name = context_->Make(NameKind::Texture);
  const UINT n = t->GetLevelCount();
  img->glNewer.assign(n, false);
  Allocate(*img, n, w, h);
  for (UINT i = 0; i < n; ++i) {
    auto mirror = std::make_unique<LevelMirror>(img, i);
    mirror->Upload(t->Level(i), nullptr);
    t->Level(i)->SetMirror(std::move(mirror));
  }
  if (glGetError() != GL_NO_ERROR) {
    (*out)->Release();
    *out = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::Attached(HRESULT hr, IDirect3DSurface9** out) {
  if (hr != D3D_OK) return hr;
  if (!Attach(Core(*out))) {
    (*out)->Release();
    *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, uint32_t quality,
                                   BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
  return Attached(inner_->CreateRenderTarget(w, h, format, ms, quality, lockable, out, shared), out);
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          uint32_t quality, BOOL discard, IDirect3DSurface9** out, HANDLE* shared) {
  return Attached(inner_->CreateDepthStencilSurface(w, h, format, ms, quality, discard, out, shared), out);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                            HANDLE* shared) {
  const HRESULT hr = inner_->CreateOffscreenPlainSurface(w, h, format, pool, out, shared);
  if (hr != D3D_OK || pool != D3DPOOL_DEFAULT) return hr;
  return Attached(hr, out);
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                              const POINT* dstPoint) {
  const HRESULT hr = inner_->UpdateSurface(src, srcRect, dst, dstPoint);
  if (hr != D3D_OK) return hr;
  if (LevelMirror* m = MirrorOf(dst)) {
    const RECT sr = srcRect ? *srcRect : WholeOf(Core(src)->Desc());
    const POINT p = dstPoint ? *dstPoint : POINT{0, 0};
    const RECT dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
    m->Upload(Core(dst), &dr);
  }
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* src, IDirect3DBaseTexture9* dst) {
  const HRESULT hr = inner_->UpdateTexture(src, dst);
  if (hr != D3D_OK) return hr;
  auto* t = dynamic_cast<d3d9core::Texture*>(dst);
  for (UINT i = 0; t && i < t->GetLevelCount(); ++i)
    if (LevelMirror* m = MirrorOf(t->Level(i))) m->Upload(t->Level(i), nullptr);
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dst) {
  if (LevelMirror* m = MirrorOf(target)) m->SyncToMemory(Core(target));
  return inner_->GetRenderTargetData(target, dst);
}

void Device::AttachColour(GLenum binding, IDirect3DSurface9* s) {
  LevelMirror* m = MirrorOf(s);
  glFramebufferTexture2D(binding, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m ? m->Image()->name : 0,
                         m ? static_cast<GLint>(m->Level()) : 0);
}

void Device::BindColourOnly(IDirect3DSurface9* s) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  AttachColour(GL_DRAW_FRAMEBUFFER, s);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  attachedTarget_ = nullptr;  // the next draw attaches its target and depth again
  attachedDepth_ = nullptr;
}

HRESULT Device::StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst, const RECT* dstRect,
                            D3DTEXTUREFILTERTYPE filter) {
  const HRESULT hr = inner_->StretchRect(src, srcRect, dst, dstRect, filter);
  if (hr != D3D_OK) return hr;
  const RECT sr = srcRect ? *srcRect : WholeOf(Core(src)->Desc());
  const RECT dr = dstRect ? *dstRect : WholeOf(Core(dst)->Desc());
  context_->Bind();
  context_->DrainDeletes();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  AttachColour(GL_READ_FRAMEBUFFER, src);
  BindColourOnly(dst);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                    filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  if (LevelMirror* m = MirrorOf(dst)) m->MarkGLNewer();
  return D3D_OK;
}

namespace {

// The colour as the format stores it, as GL clears it: the memory core's
// truncation, so that both devices fill alike. Unused alpha reads as one.
void ClearColour(D3DFORMAT format, D3DCOLOR c, GLfloat out[4]) {
  const float a = static_cast<float>(c >> 24), r = static_cast<float>((c >> 16) & 0xFF),
              g = static_cast<float>((c >> 8) & 0xFF), b = static_cast<float>(c & 0xFF);
  auto q = [](float v, int bits) {
    const int top = static_cast<int>(v) >> (8 - bits);
    return static_cast<float>(top) / static_cast<float>((1 << bits) - 1);
  };
  switch (format) {
    case D3DFMT_R5G6B5: out[0] = q(r, 5), out[1] = q(g, 6), out[2] = q(b, 5), out[3] = 1.0f; return;
    case D3DFMT_X1R5G5B5: out[0] = q(r, 5), out[1] = q(g, 5), out[2] = q(b, 5), out[3] = 1.0f; return;
    case D3DFMT_A1R5G5B5: out[0] = q(r, 5), out[1] = q(g, 5), out[2] = q(b, 5), out[3] = q(a, 1); return;
    case D3DFMT_A4R4G4B4: out[0] = q(r, 4), out[1] = q(g, 4), out[2] = q(b, 4), out[3] = q(a, 4); return;
    default: break;
  }
  const FormatMap* f = FindFormat(format);
  out[0] = r / 255.0f, out[1] = g / 255.0f, out[2] = b / 255.0f;
  out[3] = f && f->xMask ? 1.0f : a / 255.0f;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) {
  const HRESULT hr = inner_->ColorFill(surface, rect, colour);
  if (hr != D3D_OK) return hr;
  LevelMirror* m = MirrorOf(surface);
  if (!m) return D3D_OK;
  const RECT r = rect ? *rect : WholeOf(Core(surface)->Desc());
  context_->Bind();
  context_->DrainDeletes();
  BindColourOnly(surface);
  GLfloat c[4];
  ClearColour(Core(surface)->Desc().Format, colour, c);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearBufferfv(GL_COLOR, 0, c);
  m->MarkGLNewer();
  return D3D_OK;
}

RECT Device::TargetRect() const {
  return target_ ? WholeOf(Core(target_)->Desc()) : RECT{0, 0, 0, 0};
}

RECT Device::ViewportRect() const {
  const RECT v{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
               static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
  return Intersect(v, TargetRect());
}

void Device::BindTarget() {
  context_->Bind();
  context_->DrainDeletes();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  // A surface made where a released one was is another image.
  if (attachedGone_ != context_->ImagesGone()) {
    attachedTarget_ = attachedDepth_ = nullptr;
    attachedGone_ = context_->ImagesGone();
  }
  if (attachedTarget_ != target_) {
    AttachColour(GL_DRAW_FRAMEBUFFER, target_);
    attachedTarget_ = target_;
  }
  if (attachedDepth_ != depth_) {
    LevelMirror* m = MirrorOf(depth_);
    const bool stencil = m && m->Image()->format->d3d == D3DFMT_D24S8;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m)
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, m->Image()->name);
    attachedDepth_ = depth_;
  }
  // The viewport is the scissor; GL's viewport always covers the whole target.
  const RECT t = TargetRect();
  glViewport(0, 0, t.right, t.bottom);
}

HRESULT Device::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR colour, float z,
                      uint32_t stencil) {
  const HRESULT hr = inner_->Clear(count, rects, flags, colour, z, stencil);
  if (hr != D3D_OK || !MirrorOf(target_)) return hr;
  BindTarget();
  GLfloat c[4];
  ClearColour(Core(target_)->Desc().Format, colour, c);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glEnable(GL_SCISSOR_TEST);
  const RECT view = ViewportRect();
  auto clear = [&](const RECT& r) {
    const RECT c2 = Intersect(r, view);
    if (Empty(c2)) return;
    glScissor(c2.left, c2.top, c2.right - c2.left, c2.bottom - c2.top);
    if (flags & D3DCLEAR_TARGET) glClearBufferfv(GL_COLOR, 0, c);
    if ((flags & D3DCLEAR_ZBUFFER) && depth_) glClearBufferfv(GL_DEPTH, 0, &z);
    if ((flags & D3DCLEAR_STENCIL) && depth_) {
      const GLint s = static_cast<GLint>(stencil);
      glClearBufferiv(GL_STENCIL, 0, &s);
    }
  };
  if (count == 0) clear(view);
  for (uint32_t i = 0; i < count; ++i) clear(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  if (flags & D3DCLEAR_TARGET) MirrorOf(target_)->MarkGLNewer();
  glGetError();  // a stencil clear without stencil bits is not an error of ours
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
  const HRESULT hr = inner_->SetRenderTarget(index, surface);
  if (hr != D3D_OK || index != 0) return hr;
  target_ = surface;
  // Setting the target resets the viewport to the whole of it.
  const D3DSURFACE_DESC& d = Core(surface)->Desc();
  viewport_ = D3DVIEWPORT9{0, 0, d.Width, d.Height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  const HRESULT hr = inner_->SetDepthStencilSurface(surface);
  if (hr == D3D_OK) depth_ = surface;
  return hr;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  const HRESULT hr = inner_->SetViewport(v);
  if (hr == D3D_OK) viewport_ = *v;
  return hr;
}

HRESULT Device::SetRenderState(int32_t state, uint32_t value) {
  const HRESULT hr = inner_->SetRenderState(state, value);
  if (hr == D3D_OK && state >= 0 && state < kRsCount) rs_[state] = value;
  return hr;
}

HRESULT Device::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) {
  const HRESULT hr = inner_->SetTexture(stage, texture);
  if (hr == D3D_OK && stage < kStages) textures_[stage] = texture;
  return hr;
}

HRESULT Device::SetTextureStageState(uint32_t stage, int32_t type, uint32_t value) {
  const HRESULT hr = inner_->SetTextureStageState(stage, type, value);
  if (hr == D3D_OK && stage < kStages && type >= 0 && type < kTssCount) tss_[stage][type] = value;
  return hr;
}

HRESULT Device::SetSamplerState(uint32_t sampler, int32_t type, uint32_t value) {
  const HRESULT hr = inner_->SetSamplerState(sampler, type, value);
  if (hr == D3D_OK && sampler < kStages && type >= 0 && type < kSampCount) samp_[sampler][type] = value;
  return hr;
}

HRESULT Device::SetFVF(uint32_t fvf) {
  const HRESULT hr = inner_->SetFVF(fvf);
  if (hr == D3D_OK) fvf_ = fvf, declActive_ = false;
  return hr;
}

HRESULT Device::TestCooperativeLevel() {
  if (IsD3D9DeviceLostNow()) return D3DERR_DEVICELOST;
  return inner_->TestCooperativeLevel();
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND window, const void*) {
  return PresentFrame(source, dest, window);
}

HRESULT Device::PresentFrame(const RECT* source, const RECT* dest, HWND window) {
  if (IsD3D9DeviceLostNow()) return D3DERR_DEVICELOST;
  if (!MirrorOf(backBuffer_)) return D3DERR_INVALIDCALL;
  const RECT whole = WholeOf(Core(backBuffer_)->Desc());
  const RECT sr = source ? Intersect(*source, whole) : whole;
  if (Empty(sr)) return D3DERR_INVALIDCALL;
  if (context_->Window()) return PresentOnWindow(sr, dest);
  HWND wnd = window ? window : params_.hDeviceWindow;
  RECT dr{0, 0, sr.right - sr.left, sr.bottom - sr.top};
  if (dest) {
    dr = *dest;
  } else if (wnd) {
    RECT client{};
    if (GetClientRect(wnd, &client) && !Empty(client)) dr = client;
  }
  return KeepFrame(sr, dr, wnd);
}

HRESULT Device::KeepFrame(const RECT& sr, const RECT& dr, HWND wnd) {
  const int w = sr.right - sr.left, h = sr.bottom - sr.top;
  // The back buffer's rows are stored top first: read back as they are.
  context_->Bind();
  context_->DrainDeletes();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  AttachColour(GL_READ_FRAMEBUFFER, backBuffer_);
  // A 5:6:5 frame goes on as it is stored, so that the presentation widens it
  // as it widens the software renderer's; any other as 32-bit XRGB.
  const bool r565 = Core(backBuffer_)->Desc().Format == D3DFMT_R5G6B5;
  const int stride = r565 ? (w * 2 + 3) / 4 * 4 : w * 4;
  // The presentation ignores the top byte of 32-bit pixels, as GDI does, so
  // the alpha read back can stay.
  std::vector<uint8_t>& pixels = kept_;
  pixels.resize(static_cast<size_t>(stride) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (r565) {
    glReadPixels(sr.left, sr.top, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels.data());
  } else {
    glReadPixels(sr.left, sr.top, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  }
  struct {
    BITMAPINFOHEADER header;
    uint32_t masks[3];  // the bit fields of a 5:6:5 frame
  } info{};
  static_assert(offsetof(BITMAPINFO, bmiColors) == sizeof(BITMAPINFOHEADER), "masks follow the header");
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = w;
  info.header.biHeight = -h;  // top row first
  info.header.biPlanes = 1;
  info.header.biBitCount = r565 ? 16 : 32;
  info.header.biCompression = r565 ? BI_BITFIELDS : BI_RGB;
  info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
  // A window's renderer shows the frame with a context of its own.
  if (!context_->Window() && GetNativeWindow(wnd)) context_->Unbind();
  HDC dc = GetDC(wnd);
  const int rows = StretchDIBits(dc, dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top, 0, 0, w, h,
                                 pixels.data(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(wnd, dc);
  return rows > 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

namespace {

// The swap interval of a presentation interval: immediate 0, default and one 1.
int SwapIntervalOf(UINT interval) {
  if (interval == D3DPRESENT_INTERVAL_IMMEDIATE) return 0;
  if (interval >= 2 && interval <= 4) return static_cast<int>(interval);
  return 1;
}

struct WindowReadBack {
  std::vector<uint32_t>* pixels = nullptr;
  int *width = nullptr, *height = nullptr;
} g_windowReadBack;

}  // namespace

HRESULT Device::PresentOnWindow(const RECT& sr, const RECT* dest) {
  HWND wnd = context_->WindowHandle();
  SDL_Window* sw = static_cast<SDL_Window*>(context_->Window());
  // The window was made again under the device: it cannot show there.
  if (GetNativeWindow(wnd) != sw || !context_->Bind()) return D3DERR_INVALIDCALL;
  context_->DrainDeletes();
  RECT dr{0, 0, sr.right - sr.left, sr.bottom - sr.top};
  RECT client{};
  if (dest)
    dr = *dest;
  else if (GetClientRect(wnd, &client) && !Empty(client))
    dr = client;
  if (Empty(dr)) return D3DERR_INVALIDCALL;  // as the presentation refuses an empty or mirrored one
  int ow = 0, oh = 0;
  SDL_GL_GetDrawableSize(sw, &ow, &oh);
  if (ow <= 0 || oh <= 0) return D3DERR_INVALIDCALL;
  // Where the software presentation puts the picture; GL's rows count from the
  // bottom, so the blit flips, and only here.
  const RECT o = DestInOutput(wnd, dr, ow, oh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  AttachColour(GL_READ_FRAMEBUFFER, backBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glClearBufferfv(GL_COLOR, 0, black);
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, o.left, oh - o.top, o.right, oh - o.bottom,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (g_windowReadBack.pixels) {
    std::vector<uint8_t> rows(static_cast<size_t>(ow) * oh * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, ow, oh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint32_t>& out = *g_windowReadBack.pixels;
    out.assign(static_cast<size_t>(ow) * oh, 0);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        uint32_t v = 0;
        std::memcpy(&v, &rows[(static_cast<size_t>(oh - 1 - y) * ow + x) * 4], 4);
        out[static_cast<size_t>(y) * ow + x] = v & 0xFFFFFF;
      }
    if (g_windowReadBack.width) *g_windowReadBack.width = ow;
    if (g_windowReadBack.height) *g_windowReadBack.height = oh;
  }
  const int interval = SwapIntervalOf(params_.PresentationInterval);
  const bool synced = context_->SetSwapInterval(interval) && interval == 1;
  SetPresentVSync(interval == 1);
  // A captured frame is read back and kept as a present keeps it; the others
  // only take their number.
  HRESULT hr = D3D_OK;
  if (CaptureWanted(NextPresentNumber()))
    hr = KeepFrame(sr, dr, wnd);
  else
    CountFrameShownByGL(wnd, dr);
  context_->Bind();
  SDL_GL_SwapWindow(sw);
  // The swap waited for the blank: the next DirectDraw wait returns at once.
  if (synced) NoteSelfSyncedPresent();
  return hr;
}

HRESULT Device::DrawPrimitiveUP(int32_t type, UINT count, const void* data, UINT stride) {
  const HRESULT hr = inner_->DrawPrimitiveUP(type, count, data, stride);
  if (hr != D3D_OK) return hr;
  if (count > kMaxPrimitives) return D3DERR_INVALIDCALL;
  return Draw(type, count, data, stride, VertexCount(type, count), nullptr, D3DFMT_INDEX16);
}

HRESULT Device::DrawIndexedPrimitiveUP(int32_t type, UINT minIndex, UINT vertexCount, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride) {
  const HRESULT hr =
      inner_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, indexFormat, data, stride);
  if (hr != D3D_OK) return hr;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  // Every index must name one of the vertices given.
  const UINT n = VertexCount(type, count);
  const UINT end = minIndex + vertexCount;
  if (count > kMaxPrimitives || end < minIndex) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < n; ++i) {
    const uint32_t v = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[i]
                                                     : static_cast<const uint16_t*>(indices)[i];
    if (v < minIndex || v >= end) return D3DERR_INVALIDCALL;
  }
  return Draw(type, count, data, stride, minIndex + vertexCount, indices, indexFormat);
}

// ---- Direct3D ----

namespace {

class Direct3D final : public IDirect3D9Ex {
 public:
  Direct3D(std::shared_ptr<Context> context, IDirect3D9Ex* inner) : context_(std::move(context)), inner_(inner) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override { return inner_->GetAdapterDisplayMode(a, m); }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return inner_->GetAdapterModeCount(a, f); }
  HRESULT GetAdapterIdentifier(UINT a, uint32_t fl, D3DADAPTER_IDENTIFIER9* out) override {
    return inner_->GetAdapterIdentifier(a, fl, out);
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, uint32_t u, D3DRESOURCETYPE r,
                            D3DFORMAT f) override {
    return inner_->CheckDeviceFormat(a, t, af, u, r, f);
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT tf, D3DFORMAT df) override {
    return inner_->CheckDepthStencilMatch(a, t, af, tf, df);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE ms,
                                     uint32_t* levels) override {
    return inner_->CheckDeviceMultiSampleType(a, t, f, w, ms, levels);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override { return inner_->GetDeviceCaps(a, t, caps); }
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                       IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    IDirect3DDevice9Ex* ex = nullptr;
    const HRESULT hr = Make(a, t, focus, flags, p, nullptr, false, &ex);
    *out = ex;
    return hr;
  }
  HRESULT CreateDeviceEx(UINT a, D3DDEVTYPE t, HWND focus, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                         D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** out) override {
    return Make(a, t, focus, flags, p, mode, true, out);
  }

 private:
  ~Direct3D() override { inner_->Release(); }
  HRESULT Make(UINT a, D3DDEVTYPE t, HWND focus, uint32_t flags, D3DPRESENT_PARAMETERS* p, D3DDISPLAYMODEEX* mode,
               bool ex, IDirect3DDevice9Ex** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    IDirect3DDevice9Ex* inner = nullptr;
    HRESULT hr;
    if (ex) {
      hr = inner_->CreateDeviceEx(a, t, focus, flags, p, mode, &inner);
    } else {
      IDirect3DDevice9* plain = nullptr;
      hr = inner_->CreateDevice(a, t, focus, flags, p, &plain);
      inner = static_cast<IDirect3DDevice9Ex*>(plain);
    }
    if (hr != D3D_OK) return hr;
    D3DPRESENT_PARAMETERS params = *p;
    if (!params.hDeviceWindow) params.hDeviceWindow = focus;
    // On a desktop the device draws with a context of its own on the window;
    // headless, or where none can be made there, with the surfaceless one.
    std::shared_ptr<Context> context = Context::ForWindow(params.hDeviceWindow);
    if (!context) context = context_;
    if (!context) {
      inner->Release();
      return D3DERR_NOTAVAILABLE;
    }
    *out = new Device(context, inner, params);
    return D3D_OK;
  }

  std::shared_ptr<Context> context_;
  IDirect3D9Ex* inner_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace
}  // namespace d3d9gl

void SetGLWindowReadBackForTest(std::vector<uint32_t>* out, int* width, int* height) {
  d3d9gl::g_windowReadBack = {out, width, height};
}

namespace {
std::string g_lastRenderer;
}  // namespace

const char* LastGLRendererName() { return g_lastRenderer.c_str(); }

IDirect3D9Ex* CreateGLDirect3D() {
  std::shared_ptr<d3d9gl::Context> context = d3d9gl::Context::Get();
  d3d9gl::GLInfo info;
  D3D9Profile profile;
  if (context) {
    if (!context->Bind()) return nullptr;
    info = d3d9gl::QueryGLInfo();
    profile = d3d9gl::MakeGLProfile(info);
    // Each call binds it again; a window's renderer may need the thread meanwhile.
    context->Unbind();
  } else {
    // Without the surfaceless platform (a vendor's driver) the capabilities
    // come from a context on the game's window, let go at once: the device
    // makes its own there.
    std::shared_ptr<d3d9gl::Context> window = d3d9gl::Context::ForWindow(GetFirstLiveWindow());
    if (!window) return nullptr;
    info = d3d9gl::QueryGLInfo();
    profile = d3d9gl::MakeGLProfile(info);
  }
  g_lastRenderer = info.renderer;
  return new d3d9gl::Direct3D(context, CreateCoreDirect3D(profile));
}
