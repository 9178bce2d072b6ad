// The GL device's draws: pretransformed vertices through one streaming buffer,
// the stage states as a generated program, and the blend, depth, cull and
// sampler states.
#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9_gl_device.h"

namespace d3d9gl {
namespace {

constexpr uint32_t kFvfPositionMask = 0x400E, kFvfXyzRhw = 0x4, kFvfPsize = 0x20, kFvfDiffuse = 0x40,
                   kFvfSpecular = 0x80;

GLenum PrimitiveMode(int32_t type) {
  switch (type) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return GL_NONE;
  }
}

GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case 1: return GL_ZERO;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// Source and destination factors; the "both" factors set the two at once.
void BlendPair(uint32_t src, uint32_t dst, GLenum* s, GLenum* d) {
  if (src == 12) {
    *s = GL_SRC_ALPHA, *d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == 13) {
    *s = GL_ONE_MINUS_SRC_ALPHA, *d = GL_SRC_ALPHA;
  } else {
    *s = BlendFactor(src), *d = BlendFactor(dst);
  }
}

GLenum BlendOp(uint32_t op) {
  switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum CompareFunc(uint32_t f) {
  switch (f) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLint Address(uint32_t a) {
  switch (a) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3:
    case 5: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

void Colour(uint32_t argb, GLfloat out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

GLuint Compile(GLenum type, const std::string& source) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "d3d9 gl: shader does not compile: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

d3d9core::Texture* AsTexture(IDirect3DBaseTexture9* t) { return t ? dynamic_cast<d3d9core::Texture*>(t) : nullptr; }

}  // namespace

UINT Device::VertexCount(int32_t type, UINT count) {
  switch (type) {
    case 1: return count;
    case 2: return count * 2;
    case 3: return count + 1;
    case 4: return count * 3;
    case 5:
    case 6: return count + 2;
    default: return 0;
  }
}

const Device::Program* Device::ProgramFor(const ProgramKey& key) {
  auto it = programs_.find(key);
  if (it != programs_.end()) return &it->second;
  Program p;
  const GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return nullptr;
  }
  p.program = context_->Make(NameKind::Program);
  glAttachShader(p.program, vs);
  glAttachShader(p.program, fs);
  glLinkProgram(p.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    context_->Delete(NameKind::Program, p.program);
    return nullptr;
  }
  p.target = glGetUniformLocation(p.program, "uTarget");
  p.factor = glGetUniformLocation(p.program, "uFactor");
  p.constants = glGetUniformLocation(p.program, "uConst");
  p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
  glUseProgram(p.program);
  for (size_t i = 0; i < key.stages.size(); ++i) {
    const std::string name = "uTex" + std::to_string(i);
    const GLint at = glGetUniformLocation(p.program, name.c_str());
    if (at >= 0) glUniform1i(at, static_cast<GLint>(i));
  }
  return &programs_.emplace(key, p).first->second;
}

void Device::ApplyStates() {
  // Depth: only with a depth surface bound.
  if (depth_ && rs_[kRsZEnable]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(rs_[kRsZFunc]));
    glDepthMask(rs_[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Direct3D counts a clockwise turn on its y-down screen as GL's counter-clockwise.
  switch (rs_[kRsCullMode]) {
    case 2: glEnable(GL_CULL_FACE), glCullFace(GL_FRONT); break;
    case 3: glEnable(GL_CULL_FACE), glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  if (rs_[kRsAlphaBlendEnable]) {
    glEnable(GL_BLEND);
    GLenum s, d, sa, da;
    BlendPair(rs_[kRsSrcBlend], rs_[kRsDestBlend], &s, &d);
    GLenum op = BlendOp(rs_[kRsBlendOp]), opA = op;
    if (rs_[kRsSeparateAlphaBlendEnable]) {
      BlendPair(rs_[kRsSrcBlendAlpha], rs_[kRsDestBlendAlpha], &sa, &da);
      opA = BlendOp(rs_[kRsBlendOpAlpha]);
    } else {
      sa = s, da = d;
    }
    glBlendFuncSeparate(s, d, sa, da);
    glBlendEquationSeparate(op, opA);
    GLfloat c[4];
    Colour(rs_[kRsBlendFactor], c);
    glBlendColor(c[0], c[1], c[2], c[3]);
  } else {
    glDisable(GL_BLEND);
  }
  const uint32_t mask = rs_[kRsColorWriteEnable];
  const FormatMap* f = FindFormat(Core(target_)->Desc().Format);
  // The unused alpha of an X format stays one.
  const bool alpha = (mask & 8) && !(f && f->xMask);
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              alpha ? GL_TRUE : GL_FALSE);
  const RECT v = ViewportRect();
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.left, v.top, std::max(0L, static_cast<long>(v.right - v.left)),
            std::max(0L, static_cast<long>(v.bottom - v.top)));
}

void Device::BindStage(uint32_t i) {
  glActiveTexture(GL_TEXTURE0 + i);
  d3d9core::Texture* tex = AsTexture(textures_[i]);
  LevelMirror* m = tex ? MirrorOf(tex->Level(0)) : nullptr;
  LevelMirror* t = MirrorOf(target_);
  // Sampling the target itself reads a copy taken before the draw.
  if (m && t && m->Image() == t->Image() && t->Level() == 0) {
    FeedbackCopy(i);
  } else {
    glBindTexture(GL_TEXTURE_2D, m ? m->Image()->name : 0);
  }
  const uint32_t* s = samp_[i];
  const GLuint so = samplers_[i];
  const bool magLinear = s[kSampMagFilter] >= 2, minLinear = s[kSampMinFilter] >= 2;
  GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
  if (s[kSampMipFilter] == 1) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (s[kSampMipFilter] >= 2) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(so, GL_TEXTURE_WRAP_S, Address(s[kSampAddressU]));
  glSamplerParameteri(so, GL_TEXTURE_WRAP_T, Address(s[kSampAddressV]));
  GLfloat border[4];
  Colour(s[kSampBorderColor], border);
  glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
  glBindSampler(i, so);
}

HRESULT Device::Draw(int32_t type, UINT count, const void* data, UINT stride, UINT vertices, const void* indices,
                     D3DFORMAT indexFormat) {
  const GLenum mode = PrimitiveMode(type);
  if (mode == GL_NONE) return D3DERR_INVALIDCALL;
  if (vs_ || ps_) return DrawProgrammable(type, count, data, stride, vertices, indices, indexFormat);
  // Only pretransformed vertices are drawn; others are accepted and left out.
  if ((fvf_ & kFvfPositionMask) != kFvfXyzRhw || !MirrorOf(target_)) return D3D_OK;
  UINT offset = 16;
  if (fvf_ & kFvfPsize) offset += 4;
  const UINT diffuseAt = offset;
  if (fvf_ & kFvfDiffuse) offset += 4;
  const UINT specularAt = offset;
  if (fvf_ & kFvfSpecular) offset += 4;
  const int texCoords = static_cast<int>(std::min<uint32_t>((fvf_ >> 8) & 0xF, 8));
  UINT texAt[8] = {}, texSize[8] = {};
  for (int i = 0; i < texCoords; ++i) {
    static const UINT kSizes[4] = {2, 3, 4, 1};
    texAt[i] = offset;
    texSize[i] = kSizes[(fvf_ >> (16 + 2 * i)) & 3];
    offset += texSize[i] * 4;
  }
  if (stride < offset) return D3DERR_INVALIDCALL;

  // The program from the stage states, up to the first disabled stage.
  ProgramKey key;
  key.flat = rs_[kRsShadeMode] == 1;
  key.texCoords = texCoords;
  key.alphaFunc = rs_[kRsAlphaTestEnable] ? rs_[kRsAlphaFunc] : 8;
  for (uint32_t i = 0; i < kStages && tss_[i][kTssColorOp] != 1; ++i) {
    const uint32_t* t = tss_[i];
    StageKey st{};
    st.colorOp = t[kTssColorOp];
    st.colorArg[0] = t[kTssColorArg0], st.colorArg[1] = t[kTssColorArg1], st.colorArg[2] = t[kTssColorArg2];
    st.alphaOp = t[kTssAlphaOp];
    st.alphaArg[0] = t[kTssAlphaArg0], st.alphaArg[1] = t[kTssAlphaArg1], st.alphaArg[2] = t[kTssAlphaArg2];
    st.result = t[kTssResultArg];
    st.texCoord = t[kTssTexCoordIndex];
    st.hasTexture = AsTexture(textures_[i]) != nullptr;
    key.stages.push_back(st);
  }
  context_->Bind();
  const Program* p = ProgramFor(key);
  if (!p) return D3DERR_INVALIDCALL;

  UseDrawProgram(p->program, p->target, p->alphaRef);
  GLfloat c[4];
  Colour(rs_[kRsTextureFactor], c);
  glUniform4fv(p->factor, 1, c);
  GLfloat constants[kStages * 4];
  for (uint32_t i = 0; i < kStages; ++i) Colour(tss_[i][kTssConstant], constants + 4 * i);
  glUniform4fv(p->constants, kStages, constants);

  for (uint32_t i = 0; i < key.stages.size(); ++i) BindStage(i);

  const size_t indexAt = StreamVertices(type, count, data, stride, vertices, indices, indexFormat);
  auto at = [](UINT o) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(o)); };
  const GLsizei st = static_cast<GLsizei>(stride);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, st, at(0));
  if (fvf_ & kFvfDiffuse) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(diffuseAt));
  } else {
    glDisableVertexAttribArray(1);
    glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);  // white without a diffuse colour
  }
  if (fvf_ & kFvfSpecular) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, at(specularAt));
  } else {
    glDisableVertexAttribArray(2);
    glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  for (int i = 0; i < 8; ++i) {
    const GLuint loc = static_cast<GLuint>(3 + i);
    if (i < texCoords) {
      glEnableVertexAttribArray(loc);
      // The shader reads two coordinates.
      glVertexAttribPointer(loc, static_cast<GLint>(std::min<UINT>(texSize[i], 2)), GL_FLOAT, GL_FALSE, st,
                            at(texAt[i]));
    } else {
      glDisableVertexAttribArray(loc);
    }
  }
  DrawStreamed(type, count, indices, indexFormat, indexAt);
  return D3D_OK;
}

void Device::UseDrawProgram(GLuint program, GLint target, GLint alphaRef) {
  BindTarget();
  ApplyStates();
  glUseProgram(program);
  const RECT t = TargetRect();
  glUniform2f(target, static_cast<float>(t.right), static_cast<float>(t.bottom));
  glUniform1f(alphaRef, static_cast<float>(rs_[kRsAlphaRef] & 0xFF));
}

size_t Device::StreamVertices(int32_t type, UINT count, const void* data, UINT stride, UINT vertices,
                              const void* indices, D3DFORMAT indexFormat) {
  const size_t vertexBytes = static_cast<size_t>(vertices) * stride;
  const size_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  const size_t indexCount = indices ? VertexCount(type, count) : 0;
  const size_t indexAt = (vertexBytes + 3) & ~size_t{3};
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexAt + indexCount * indexSize), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), data);
  if (indices) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(indexAt), static_cast<GLsizeiptr>(indexCount * indexSize),
                    indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_);
  }
  return indexAt;
}

void Device::DrawStreamed(int32_t type, UINT count, const void* indices, D3DFORMAT indexFormat, size_t indexAt) {
  const GLsizei n = static_cast<GLsizei>(VertexCount(type, count));
  if (indices) {
    glDrawElements(PrimitiveMode(type), n, indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexAt));
  } else {
    glDrawArrays(PrimitiveMode(type), 0, n);
  }
  glBindVertexArray(0);
  MirrorOf(target_)->MarkGLNewer();
}

}  // namespace d3d9gl
