// The GL device's formats, capabilities and generated GLSL.
#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/d3d9/d3d9_gl_shaders.h"

namespace d3d9gl {
namespace {

constexpr GLenum kDxt1 = 0x83F1, kDxt3 = 0x83F2, kDxt5 = 0x83F3;
#define RGBA {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}
#define RGB1 {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}

const FormatMap kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, RGBA, false, false, 0, 4},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, RGB1, false, false, 0xFF000000u, 4},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, RGBA, false, false, 0, 4},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, RGB1, false, false, 0xFF000000u, 4},
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, RGB1, false, false, 0, 3},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, RGB1, false, false, 0, 2},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, RGB1, false, false, 0x8000u, 2},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, RGBA, false, false, 0, 2},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, RGBA, false, false, 0, 2},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false, false, 0, 1},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false, 0, 1},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false, false, 0, 2},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false, 0, 2},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false, false, 0, 4},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, RGBA, false, false, 0, 8},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}, false, false, 0, 2},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false, false, 0, 4},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, RGBA, false, false, 0, 8},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}, false, false, 0, 4},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false, false, 0, 8},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, RGBA, false, false, 0, 16},
    {D3DFMT_DXT1, kDxt1, 0, 0, RGBA, true, false, 0, 8},
    {D3DFMT_DXT2, kDxt3, 0, 0, RGBA, true, false, 0, 16},
    {D3DFMT_DXT3, kDxt3, 0, 0, RGBA, true, false, 0, 16},
    {D3DFMT_DXT4, kDxt5, 0, 0, RGBA, true, false, 0, 16},
    {D3DFMT_DXT5, kDxt5, 0, 0, RGBA, true, false, 0, 16},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, 0, 0, RGBA, false, true, 0, 2},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, 0, 0, RGBA, false, true, 0, 4},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, 0, 0, RGBA, false, true, 0, 4},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, 0, 0, RGBA, false, true, 0, 4},
};
#undef RGBA
#undef RGB1

// Whether GL can draw into a texture of this format.
bool Renderable(const FormatMap& f) {
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), 4, 4, 0, f.format, f.type, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glGetError();
  return ok;
}

}  // namespace

const FormatMap* FindFormat(D3DFORMAT format) {
  for (const FormatMap& f : kFormats)
    if (f.d3d == format) return &f;
  return nullptr;
}

GLInfo QueryGLInfo() {
  GLInfo i;
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return std::string(s ? reinterpret_cast<const char*>(s) : "");
  };
  i.version = str(GL_VERSION);
  i.renderer = str(GL_RENDERER);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &i.maxTexture);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &i.textureUnits);
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint k = 0; k < n; ++k) {
    const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(k));
    if (e && std::strcmp(reinterpret_cast<const char*>(e), "GL_EXT_texture_compression_s3tc") == 0) i.s3tc = true;
  }
  return i;
}

D3D9Profile MakeGLProfile(const GLInfo& info) {
  D3D9Profile p;
  D3DCAPS9& c = p.caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP;
  c.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
  c.MaxTextureWidth = c.MaxTextureHeight = static_cast<uint32_t>(std::max(info.maxTexture, 1));
  c.MaxPrimitiveCount = 0xFFFFF;  // kMaxPrimitives
  c.MaxVertexIndex = 0xFFFFF;
  c.NumSimultaneousRTs = 1;
  // Below shader model 2.0 unless switched on: the layer then draws through
  // the fixed-function stages.
  const bool sm2 = GLShaderModel2Reported();
  c.VertexShaderVersion = sm2 ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
  c.PixelShaderVersion = sm2 ? D3DPS_VERSION(2, 0) : D3DPS_VERSION(1, 4);
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = static_cast<uint32_t>(std::clamp(info.textureUnits, 1, 8));
  // Render targets where GL can draw into them; the rest are textures only.
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16,
                      D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F, D3DFMT_R16F, D3DFMT_R32F, D3DFMT_G16R16,
                      D3DFMT_G16R16F, D3DFMT_G32R32F})
    p.formats.push_back({f, true, Renderable(*FindFormat(f))});
  for (D3DFORMAT f : {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8})
    p.formats.push_back({f, true, false});
  if (info.s3tc)
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
      p.formats.push_back({f, true, false});
  p.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  p.driver = info.version;
  p.description = info.renderer;
  return p;
}

// ---- programs ----

bool ProgramKey::operator<(const ProgramKey& o) const {
  auto tie = [](const ProgramKey& k) { return std::tie(k.alphaFunc, k.flat, k.texCoords); };
  if (tie(*this) != tie(o)) return tie(*this) < tie(o);
  if (stages.size() != o.stages.size()) return stages.size() < o.stages.size();
  for (size_t i = 0; i < stages.size(); ++i) {
    const int c = std::memcmp(&stages[i], &o.stages[i], sizeof(StageKey));
    if (c != 0) return c < 0;
  }
  return false;
}

std::string VertexShaderSource(const ProgramKey& key) {
  const char* q = key.flat ? "flat " : "";
  std::string s =
      "#version 330 core\n"
      "layout(location = 0) in vec4 aPos;\n"
      "layout(location = 1) in vec4 aDiffuse;\n"
      "layout(location = 2) in vec4 aSpecular;\n"
      "uniform vec2 uTarget;\n";
  s += std::string(q) + "out vec4 vDiffuse;\n" + q + "out vec4 vSpecular;\n";
  for (int i = 0; i < key.texCoords; ++i)
    s += "layout(location = " + std::to_string(3 + i) + ") in vec2 aTex" + std::to_string(i) + ";\nout vec2 vTex" +
         std::to_string(i) + ";\n";
  // Direct3D's pixel centres lie on whole coordinates, GL's half a pixel on;
  // rows are not flipped: Direct3D row r is the target's stored row r.
  s +=
      "void main() {\n"
      "  float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;\n"
      "  vec2 ndc = (aPos.xy + 0.5) / uTarget * 2.0 - 1.0;\n"
      "  gl_Position = vec4(ndc * w, (aPos.z * 2.0 - 1.0) * w, w);\n"
      "  vDiffuse = aDiffuse;\n"
      "  vSpecular = aSpecular;\n";
  for (int i = 0; i < key.texCoords; ++i) s += "  vTex" + std::to_string(i) + " = aTex" + std::to_string(i) + ";\n";
  s += "}\n";
  return s;
}

namespace {

constexpr uint32_t kTaSelectMask = 0xF, kTaComplement = 0x10, kTaAlphaReplicate = 0x20;

std::string Arg(uint32_t arg, int stage) {
  std::string v;
  switch (arg & kTaSelectMask) {
    case 0: v = "vDiffuse"; break;
    case 1: v = "cur"; break;
    case 2: v = "tex"; break;
    case 3: v = "uFactor"; break;
    case 4: v = "vSpecular"; break;
    case 5: v = "temp"; break;
    case 6: v = "uConst[" + std::to_string(stage) + "]"; break;
    default: v = "vec4(1.0)"; break;
  }
  if (arg & kTaAlphaReplicate) v = "vec4((" + v + ").a)";
  if (arg & kTaComplement) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// The operation on a0..a2 (vec4) as a vec4 expression.
std::string Op(uint32_t op, const std::string& a0, const std::string& a1, const std::string& a2) {
  auto blend = [&](const std::string& f) { return "mix(" + a2 + ", " + a1 + ", " + f + ")"; };
  switch (op) {
    case 2: return a1;
    case 3: return a2;
    case 4: return a1 + " * " + a2;
    case 5: return "(" + a1 + " * " + a2 + ") * 2.0";
    case 6: return "(" + a1 + " * " + a2 + ") * 4.0";
    case 7: return a1 + " + " + a2;
    case 8: return a1 + " + " + a2 + " - vec4(0.5)";
    case 9: return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
    case 10: return a1 + " - " + a2;
    case 11: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case 12: return blend("vDiffuse.a");
    case 13: return blend("tex.a");
    case 14: return blend("uFactor.a");
    case 15: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case 16: return blend("cur.a");
    case 18: return a1 + " + vec4((" + a1 + ").a) * " + a2;
    case 19: return a1 + " * " + a2 + " + vec4((" + a1 + ").a)";
    case 20: return "vec4(1.0 - (" + a1 + ").a) * " + a2 + " + " + a1;
    case 21: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4((" + a1 + ").a)";
    case 24: return "vec4(dot((" + a1 + ".rgb - 0.5) * 2.0, (" + a2 + ".rgb - 0.5) * 2.0))";
    case 25: return a0 + " + " + a1 + " * " + a2;
    case 26: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // premodulate and bump mapping: the first argument
  }
}

}  // namespace

const char* AlphaCompareGLSL(uint32_t func) {
  switch (func) {
    case 1: return "false";
    case 2: return "a < uAlphaRef";
    case 3: return "a == uAlphaRef";
    case 4: return "a <= uAlphaRef";
    case 5: return "a > uAlphaRef";
    case 6: return "a != uAlphaRef";
    case 7: return "a >= uAlphaRef";
    default: return "true";
  }
}

std::string FragmentShaderSource(const ProgramKey& key) {
  const char* q = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += std::string(q) + "in vec4 vDiffuse;\n" + q + "in vec4 vSpecular;\n";
  for (int i = 0; i < key.texCoords; ++i) s += "in vec2 vTex" + std::to_string(i) + ";\n";
  s +=
      "uniform vec4 uFactor;\n"
      "uniform vec4 uConst[8];\n"
      "uniform float uAlphaRef;\n"
      "out vec4 oColor;\n";
  for (size_t i = 0; i < key.stages.size(); ++i)
    if (key.stages[i].hasTexture) s += "uniform sampler2D uTex" + std::to_string(i) + ";\n";
  s += "void main() {\n  vec4 cur = vDiffuse;\n  vec4 temp = vec4(0.0);\n  vec4 tex;\n";
  for (size_t i = 0; i < key.stages.size(); ++i) {
    const StageKey& st = key.stages[i];
    const int n = static_cast<int>(i);
    const int tc = static_cast<int>(st.texCoord & 0xFFFF);
    std::string coord = tc < key.texCoords ? "vTex" + std::to_string(tc) : "vec2(0.0)";
    // A stage without a texture reads white.
    s += "  tex = " + (st.hasTexture ? "texture(uTex" + std::to_string(i) + ", " + coord + ")" : "vec4(1.0)") +
         ";\n  {\n";
    s += "    vec4 c0 = " + Arg(st.colorArg[0], n) + ", c1 = " + Arg(st.colorArg[1], n) +
         ", c2 = " + Arg(st.colorArg[2], n) + ";\n";
    s += "    vec4 x0 = " + Arg(st.alphaArg[0], n) + ", x1 = " + Arg(st.alphaArg[1], n) +
         ", x2 = " + Arg(st.alphaArg[2], n) + ";\n";
    s += "    vec3 rc = (" + Op(st.colorOp, "c0", "c1", "c2") + ").rgb;\n";
    // Alpha disabled under an enabled colour keeps the current alpha.
    s += "    float ra = " + (st.alphaOp == 1 ? std::string("cur.a") : "(" + Op(st.alphaOp, "x0", "x1", "x2") + ").a") +
         ";\n";
    if (st.colorOp == 24) s += "    ra = rc.r;\n";  // the dot product goes to alpha too
    // Every stage saturates its result.
    s += std::string("    ") + (st.result == 5 ? "temp" : "cur") + " = clamp(vec4(rc, ra), 0.0, 1.0);\n  }\n";
  }
  if (key.alphaFunc != 8) {
    // The test compares the 8-bit alpha the target would get.
    s += "  float a = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n";
    s += std::string("  if (!(") + AlphaCompareGLSL(key.alphaFunc) + ")) discard;\n";
  }
  s += "  oColor = cur;\n}\n";
  return s;
}

}  // namespace d3d9gl
