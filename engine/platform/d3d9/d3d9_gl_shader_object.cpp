// The GL device's shader objects, declarations, constant files and programs.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_gl_shaders.h"

namespace d3d9gl {
namespace {

std::atomic<uint64_t> g_serial{0};
uint64_t NextSerial() { return ++g_serial; }

uint32_t Word(const uint32_t* code, size_t i) {
  uint32_t w = 0;
  std::memcpy(&w, reinterpret_cast<const uint8_t*>(code) + 4 * i, 4);
  return w;
}

// The text with the shading macro (and main renamed) after its #version line.
std::string WithPrelude(const std::string& source, bool flat, bool wrapMain) {
  std::string prelude = std::string("#define ZV_SHADE ") + (flat ? "flat" : "smooth") + "\n";
  if (wrapMain) prelude += "#define main zvMain\n";
  size_t at = 0;
  if (source.compare(0, 8, "#version") == 0) {
    const size_t eol = source.find('\n');
    at = eol == std::string::npos ? source.size() : eol + 1;
  }
  std::string s = source.substr(0, at);
  if (at == source.size() && !s.empty() && s.back() != '\n') s += '\n';
  return s + prelude + source.substr(at);
}

// Compiles one stage; 0 with the GL log in *log on failure.
GLuint CompileStage(GLenum type, const std::string& source, std::string* log) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0, length = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  std::string text2(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(s, length, nullptr, text2.data());
  if (log) *log = (type == GL_VERTEX_SHADER ? "vertex stage: " : "pixel stage: ") + std::string(text2.c_str());
  glDeleteShader(s);
  return 0;
}

// The device's own vertex stage for pretransformed vertices: Direct3D's pixel
// centres lie on whole coordinates, GL's half a pixel on; rows are not flipped.
std::string PretransformedVertexStage(bool flat) {
  std::string s =
      "#version 330 core\n"
      "layout(location = 0) in vec4 aPosition;\n"
      "layout(location = 1) in vec4 aColor0;\n"
      "layout(location = 2) in vec4 aColor1;\n";
  for (int i = 0; i < 8; ++i)
    s += "layout(location = " + std::to_string(kAttrTexCoord0 + i) + ") in vec4 aTexCoord" + std::to_string(i) +
         ";\nout vec4 vTex" + std::to_string(i) + ";\n";
  s += "uniform vec2 uTarget;\n"
       "ZV_SHADE out vec4 vDiffuse;\n"
       "ZV_SHADE out vec4 vSpecular;\n"
       "void main() {\n"
       "  float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;\n"
       "  vec2 ndc = (aPosition.xy + 0.5) / uTarget * 2.0 - 1.0;\n"
       "  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);\n"
       "  vDiffuse = aColor0;\n"
       "  vSpecular = aColor1;\n";
  for (int i = 0; i < 8; ++i) s += "  vTex" + std::to_string(i) + " = aTexCoord" + std::to_string(i) + ";\n";
  return WithPrelude(s + "}\n", flat, false);
}

// A user vertex shader writes Direct3D's clip space: moved half a pixel, y
// turned to the stored rows and z from [0, 1] to GL's [-1, 1].
std::string UserVertexStage(const std::string& source, bool flat) {
  return WithPrelude(source, flat, true) +
         "\n#undef main\n"
         "uniform vec2 uTarget;\n"
         "void main() {\n"
         "  zvMain();\n"
         "  vec4 p = gl_Position;\n"
         "  gl_Position = vec4(p.x + p.w / uTarget.x, -p.y + p.w / uTarget.y, 2.0 * p.z - p.w, p.w);\n"
         "}\n";
}

// The pixel shader, then the alpha test on what it wrote.
std::string PixelStage(const std::string& source, bool flat, uint32_t alphaFunc) {
  std::string s =
      WithPrelude(source, flat, true) + "\n#undef main\nuniform float uAlphaRef;\nvoid main() {\n  zvMain();\n";
  if (alphaFunc != 8) {
    s += "  float a = floor(clamp(oColor.a, 0.0, 1.0) * 255.0 + 0.5);\n";
    s += std::string("  if (!(") + AlphaCompareGLSL(alphaFunc) + ")) discard;\n";
  }
  return s + "}\n";
}

const char* const kAttributeNames[kAttrCount] = {"aPosition",  "aColor0",    "aColor1",    "aTexCoord0", "aTexCoord1",
                                                 "aTexCoord2", "aTexCoord3", "aTexCoord4", "aTexCoord5", "aTexCoord6",
                                                 "aTexCoord7", "aPosition1", "aNormal",    "aTangent",   "aBinormal"};
const char* const kConstantNames[kConstantFiles] = {"uVsF", "uVsI", "uVsB", "uPsF", "uPsI", "uPsB"};

}  // namespace

bool ShaderContainerText(const uint32_t* code, bool vertex, std::string* text) {
  if (!code || Word(code, 0) >> 16 != (vertex ? 0xFFFEu : 0xFFFFu)) return false;
  const uint32_t comment = Word(code, 1);
  const uint32_t words = (comment >> 16) & 0x7FFF;
  if ((comment & 0xFFFF) != 0xFFFE || words < 2 || Word(code, 2) != 0x4C534C47u) return false;  // "GLSL"
  if (Word(code, 2 + words) != 0x0000FFFFu) return false;
  const char* begin = reinterpret_cast<const char*>(code) + 12;
  const size_t room = (words - 1) * 4;
  const void* nul = std::memchr(begin, 0, room);
  if (!nul) return false;
  text->assign(begin, static_cast<const char*>(nul));
  return true;
}

ConstantFiles::ConstantFiles() {
  for (int f = 0; f < kConstantFiles; ++f) generation[f] = NextSerial();
}

void ConstantFiles::Changed(ConstantFile file) { generation[file] = NextSerial(); }

GLVertexShader::GLVertexShader(std::string source)
    : Counted("VertexShader"), source_(std::move(source)), serial_(NextSerial()) {}

GLVertexDeclaration::GLVertexDeclaration(std::vector<D3DVERTEXELEMENT9> elements)
    : Counted("VertexDeclaration"), elements_(std::move(elements)), serial_(NextSerial()) {}

GLPixelShader::GLPixelShader(std::shared_ptr<Context> context, std::string source)
    : Counted("PixelShader"), context_(std::move(context)), source_(std::move(source)) {}

GLPixelShader::~GLPixelShader() {
  for (auto& [key, p] : programs_) context_->Delete(NameKind::Program, p.program);
}

LinkedProgram* GLPixelShader::Program(const Key& key, const GLVertexShader* vs, std::string* log) {
  auto it = programs_.find(key);
  if (it != programs_.end()) return &it->second;
  const bool flat = std::get<1>(key);
  const GLuint v =
      CompileStage(GL_VERTEX_SHADER, vs ? UserVertexStage(vs->Source(), flat) : PretransformedVertexStage(flat), log);
  if (!v) return nullptr;
  const GLuint f = CompileStage(GL_FRAGMENT_SHADER, PixelStage(source_, flat, std::get<2>(key)), log);
  if (!f) {
    glDeleteShader(v);
    return nullptr;
  }
  LinkedProgram p;
  p.program = context_->Make(NameKind::Program);
  glAttachShader(p.program, v);
  glAttachShader(p.program, f);
  for (GLuint i = 0; i < kAttrCount; ++i) glBindAttribLocation(p.program, i, kAttributeNames[i]);
  glLinkProgram(p.program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(p.program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(p.program, length, nullptr, text.data());
    if (log) *log = "link: " + std::string(text.c_str());
    context_->Delete(NameKind::Program, p.program);
    return nullptr;
  }
  p.target = glGetUniformLocation(p.program, "uTarget");
  p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
  for (int i = 0; i < kConstantFiles; ++i) p.constants[i] = glGetUniformLocation(p.program, kConstantNames[i]);
  glUseProgram(p.program);
  for (int i = 0; i < 8; ++i) {
    const std::string name = "s" + std::to_string(i);
    const GLint at = glGetUniformLocation(p.program, name.c_str());
    if (at >= 0) glUniform1i(at, i);
  }
  return &programs_.emplace(key, p).first->second;
}

std::vector<D3DVERTEXELEMENT9> ElementsOfFvf(uint32_t fvf) {
  std::vector<D3DVERTEXELEMENT9> e;
  uint16_t at = 0;
  auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t bytes) {
    e.push_back({0, at, type, D3DDECLMETHOD_DEFAULT, usage, index});
    at = static_cast<uint16_t>(at + bytes);
  };
  switch (fvf & 0x400E) {
    case 0x2:
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
      break;
    case 0x4:
      add(D3DDECLTYPE_FLOAT4, kUsagePositionT, 0, 16);
      break;
    default:
      break;  // blend weights are not read
  }
  if (fvf & 0x10) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & 0x20) at = static_cast<uint16_t>(at + 4);  // point size
  if (fvf & 0x40) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  if (fvf & 0x80) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  const uint32_t n = std::min<uint32_t>((fvf >> 8) & 0xF, 8);
  for (uint32_t i = 0; i < n; ++i) {
    static const uint8_t kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    static const uint16_t kBytes[4] = {8, 12, 16, 4};
    const uint32_t k = (fvf >> (16 + 2 * i)) & 3;
    add(kTypes[k], D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i), kBytes[k]);
  }
  e.push_back(D3DDECL_END);
  return e;
}

}  // namespace d3d9gl
