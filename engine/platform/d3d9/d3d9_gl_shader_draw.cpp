// The GL device's programmable path: shader and declaration calls, the
// constant files, draws through a pixel shader (and a vertex shader), and the
// copy a draw samples when its texture is the render target.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_gl_device.h"
#include "platform/os/os.h"

namespace d3d9gl {
namespace {

constexpr size_t kMaxElements = 64;

// The location a declared element feeds, or -1 for an element no stage reads.
int LocationOf(const D3DVERTEXELEMENT9& e) {
  if (e.Stream != 0) return -1;
  const int i = e.UsageIndex;
  switch (e.Usage) {
    case D3DDECLUSAGE_POSITION:
      return i == 0 ? int{kAttrPosition} : i == 1 ? int{kAttrPosition1} : -1;
    case kUsagePositionT:
      return i == 0 ? int{kAttrPosition} : -1;
    case D3DDECLUSAGE_COLOR:
      return i < 2 ? int{kAttrColor0} + i : -1;
    case D3DDECLUSAGE_TEXCOORD:
      return i < 8 ? int{kAttrTexCoord0} + i : -1;
    case D3DDECLUSAGE_NORMAL:
      return i == 0 ? int{kAttrNormal} : -1;
    case D3DDECLUSAGE_TANGENT:
      return i == 0 ? int{kAttrTangent} : -1;
    case D3DDECLUSAGE_BINORMAL:
      return i == 0 ? int{kAttrBinormal} : -1;
    default:
      return -1;
  }
}

// Bytes of an element's type, 0 for a type not read.
UINT BytesOf(uint8_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
      return 4;
    case D3DDECLTYPE_FLOAT2:
      return 8;
    case D3DDECLTYPE_FLOAT3:
      return 12;
    case D3DDECLTYPE_FLOAT4:
      return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
      return 4;
    default:
      return 0;
  }
}

void LogShaderFailure(const char* what, const std::string& log) {
  PlatformLog(("GL: " + std::string(what) + ": " + log).c_str());
}

}  // namespace

// ---- declarations and shaders ----

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** out) {
  if (out) *out = nullptr;
  IDirect3DVertexDeclaration9* checked = nullptr;
  const HRESULT hr = inner_->CreateVertexDeclaration(e, &checked);
  if (hr != D3D_OK) return hr;
  checked->Release();
  std::vector<D3DVERTEXELEMENT9> elements;
  for (size_t i = 0; e[i].Stream != 0xFF; ++i) {
    if (i == kMaxElements) return D3DERR_INVALIDCALL;
    elements.push_back(e[i]);
  }
  elements.push_back(D3DDECL_END);
  *out = new GLVertexDeclaration(std::move(elements));
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* d) {
  const HRESULT hr = inner_->SetVertexDeclaration(d);
  if (hr != D3D_OK) return hr;
  decl_ = d ? dynamic_cast<GLVertexDeclaration*>(d) : nullptr;
  declActive_ = decl_ != nullptr;
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const uint32_t* code, IDirect3DVertexShader9** out) {
  if (out) *out = nullptr;
  IDirect3DVertexShader9* checked = nullptr;
  const HRESULT hr = inner_->CreateVertexShader(code, &checked);
  if (hr != D3D_OK) return hr;
  checked->Release();
  std::string text;
  if (!ShaderContainerText(code, true, &text)) return D3DERR_INVALIDCALL;
  auto* vs = new GLVertexShader(std::move(text));
  // Checked by linking it with a pixel stage that reads nothing.
  context_->Bind();
  auto* probe =
      new GLPixelShader(context_, "#version 330 core\nout vec4 oColor;\nvoid main() { oColor = vec4(1.0); }\n");
  std::string log;
  const bool ok = probe->Program(GLPixelShader::Key{vs->Serial(), true, 8}, vs, &log) != nullptr;
  probe->Release();
  if (!ok) {
    LogShaderFailure("vertex shader", log);
    vs->Release();
    return D3DERR_INVALIDCALL;
  }
  *out = vs;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const uint32_t* code, IDirect3DPixelShader9** out) {
  if (out) *out = nullptr;
  IDirect3DPixelShader9* checked = nullptr;
  const HRESULT hr = inner_->CreatePixelShader(code, &checked);
  if (hr != D3D_OK) return hr;
  checked->Release();
  std::string text;
  if (!ShaderContainerText(code, false, &text)) return D3DERR_INVALIDCALL;
  context_->Bind();
  auto* ps = new GLPixelShader(context_, std::move(text));
  // Linked now with the device's own vertex stage, flat as the layer draws.
  std::string log;
  if (!ps->Program(GLPixelShader::Key{0, true, 8}, nullptr, &log)) {
    LogShaderFailure("pixel shader", log);
    ps->Release();
    return D3DERR_INVALIDCALL;
  }
  *out = ps;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* s) {
  const HRESULT hr = inner_->SetVertexShader(s);
  if (hr == D3D_OK) vs_ = s ? dynamic_cast<GLVertexShader*>(s) : nullptr;
  return hr;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* s) {
  const HRESULT hr = inner_->SetPixelShader(s);
  if (hr == D3D_OK) ps_ = s ? dynamic_cast<GLPixelShader*>(s) : nullptr;
  return hr;
}

// ---- constants ----

namespace {

template <class T>
HRESULT Store(ConstantFiles* c, ConstantFile file, T* to, size_t width, UINT first, const T* data, UINT n) {
  if (!data || first > kConstantCount[file] || n > kConstantCount[file] - first) return D3DERR_INVALIDCALL;
  if (n == 0) return D3D_OK;
  std::memcpy(to + static_cast<size_t>(first) * width, data, sizeof(T) * width * n);
  c->Changed(file);
  return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT f, const float* d, UINT n) {
  const HRESULT hr = inner_->SetVertexShaderConstantF(f, d, n);
  return hr != D3D_OK ? hr : Store(constants_.get(), kVsF, &constants_->vsF[0][0], 4, f, d, n);
}
HRESULT Device::SetVertexShaderConstantI(UINT f, const int* d, UINT n) {
  const HRESULT hr = inner_->SetVertexShaderConstantI(f, d, n);
  return hr != D3D_OK ? hr : Store<int32_t>(constants_.get(), kVsI, &constants_->vsI[0][0], 4, f, d, n);
}
HRESULT Device::SetVertexShaderConstantB(UINT f, const BOOL* d, UINT n) {
  const HRESULT hr = inner_->SetVertexShaderConstantB(f, d, n);
  return hr != D3D_OK ? hr : Store<int32_t>(constants_.get(), kVsB, constants_->vsB, 1, f, d, n);
}
HRESULT Device::SetPixelShaderConstantF(UINT f, const float* d, UINT n) {
  const HRESULT hr = inner_->SetPixelShaderConstantF(f, d, n);
  return hr != D3D_OK ? hr : Store(constants_.get(), kPsF, &constants_->psF[0][0], 4, f, d, n);
}
HRESULT Device::SetPixelShaderConstantI(UINT f, const int* d, UINT n) {
  const HRESULT hr = inner_->SetPixelShaderConstantI(f, d, n);
  return hr != D3D_OK ? hr : Store<int32_t>(constants_.get(), kPsI, &constants_->psI[0][0], 4, f, d, n);
}
HRESULT Device::SetPixelShaderConstantB(UINT f, const BOOL* d, UINT n) {
  const HRESULT hr = inner_->SetPixelShaderConstantB(f, d, n);
  return hr != D3D_OK ? hr : Store<int32_t>(constants_.get(), kPsB, constants_->psB, 1, f, d, n);
}

// ---- feedback ----

GLuint Device::FeedbackCopy(uint32_t unit) {
  LevelMirror* t = MirrorOf(target_);
  const D3DSURFACE_DESC& d = Core(target_)->Desc();
  const FormatMap& f = *t->Image()->format;
  FeedbackCopies& c = feedback_;
  if (!c.context) c.context = context_;
  glActiveTexture(GL_TEXTURE0 + unit);
  if (!c.name[unit]) c.name[unit] = context_->Make(NameKind::Texture);
  glBindTexture(GL_TEXTURE_2D, c.name[unit]);
  if (c.width[unit] != d.Width || c.height[unit] != d.Height || c.format[unit] != &f) {
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), static_cast<GLsizei>(d.Width),
                 static_cast<GLsizei>(d.Height), 0, f.format, f.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    c.width[unit] = d.Width, c.height[unit] = d.Height, c.format[unit] = &f;
  }
  // The draw framebuffer holds the target: read it from there.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height));
  return c.name[unit];
}

// ---- draws ----

HRESULT Device::DrawProgrammable(int32_t type, UINT count, const void* data, UINT stride, UINT vertices,
                                 const void* indices, D3DFORMAT indexFormat) {
  // The device's own vertex stage takes pretransformed vertices; others are
  // left out as on the fixed-function path.
  if (!vs_ && (fvf_ & 0x400E) != 0x4) return D3D_OK;
  // A vertex shader without a pixel shader has no pixel stage here.
  if (!ps_) return D3DERR_INVALIDCALL;
  if (!MirrorOf(target_)) return D3D_OK;
  const std::vector<D3DVERTEXELEMENT9> elements = vs_ && declActive_ && decl_ ? decl_->Elements() : ElementsOfFvf(fvf_);
  for (const D3DVERTEXELEMENT9& e : elements)
    if (e.Stream == 0 && LocationOf(e) >= 0 && e.Offset + BytesOf(e.Type) > stride) return D3DERR_INVALIDCALL;

  context_->Bind();
  const bool flat = rs_[kRsShadeMode] == 1;
  const uint32_t alphaFunc = rs_[kRsAlphaTestEnable] ? rs_[kRsAlphaFunc] : 8;
  std::string log;
  LinkedProgram* p = ps_->Program(GLPixelShader::Key{vs_ ? vs_->Serial() : 0, flat, alphaFunc}, vs_, &log);
  if (!p) {
    LogShaderFailure("program", log);
    return D3DERR_INVALIDCALL;
  }

  UseDrawProgram(p->program, p->target, p->alphaRef);
  // Each constant file goes when the program lacks its latest values.
  ConstantFiles& c = *constants_;
  for (int i = 0; i < kConstantFiles; ++i) {
    if (p->constants[i] < 0 || p->sent[i] == c.generation[i]) continue;
    const GLint at = p->constants[i];
    const GLsizei n = static_cast<GLsizei>(kConstantCount[i]);
    switch (i) {
      case kVsF:
        glUniform4fv(at, n, &c.vsF[0][0]);
        break;
      case kVsI:
        glUniform4iv(at, n, &c.vsI[0][0]);
        break;
      case kVsB:
        glUniform1iv(at, n, c.vsB);
        break;
      case kPsF:
        glUniform4fv(at, n, &c.psF[0][0]);
        break;
      case kPsI:
        glUniform4iv(at, n, &c.psI[0][0]);
        break;
      default:
        glUniform1iv(at, n, c.psB);
        break;
    }
    p->sent[i] = c.generation[i];
  }
  for (uint32_t i = 0; i < kStages; ++i) BindStage(i);

  const size_t indexAt = StreamVertices(type, count, data, stride, vertices, indices, indexFormat);
  auto at = [](size_t o) { return reinterpret_cast<const void*>(o); };
  // Inputs not given: white diffuse, zero specular, (0, 0, 0, 1) otherwise.
  for (GLuint i = 0; i < kAttrCount; ++i) {
    glDisableVertexAttribArray(i);
    if (i == kAttrColor0) {
      glVertexAttrib4f(i, 1.0f, 1.0f, 1.0f, 1.0f);
    } else if (i == kAttrColor1) {
      glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
      glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  const GLsizei st = static_cast<GLsizei>(stride);
  for (const D3DVERTEXELEMENT9& e : elements) {
    const int loc = LocationOf(e);
    if (loc < 0 || BytesOf(e.Type) == 0) continue;
    const GLuint l = static_cast<GLuint>(loc);
    glEnableVertexAttribArray(l);
    switch (e.Type) {
      case D3DDECLTYPE_D3DCOLOR:
        glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(e.Offset));
        break;
      case D3DDECLTYPE_UBYTE4:
        glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, st, at(e.Offset));
        break;
      default:
        glVertexAttribPointer(l, static_cast<GLint>(BytesOf(e.Type) / 4), GL_FLOAT, GL_FALSE, st, at(e.Offset));
        break;
    }
  }
  DrawStreamed(type, count, indices, indexFormat, indexAt);
  return D3D_OK;
}

}  // namespace d3d9gl

bool GLShaderModel2Reported() {
  const char* v = std::getenv("ZARVO_GL_SHADERS");
  return !(v && std::strcmp(v, "0") == 0);
}
