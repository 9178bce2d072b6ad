// The GL device's programmable path: shader objects made from the GLSL text
// of a shader container, vertex declarations, the constant files, and the
// programs linked from a vertex stage, a pixel shader and a vertex format.
//
// Conventions of the GLSL the containers carry (engine/d3d9/shaders/README.md):
// - The device puts "#define ZV_SHADE flat" (or "smooth", by the shade mode)
//   after the #version line; colour varyings are declared with it.
// - A pixel shader reads vDiffuse, vSpecular (ZV_SHADE in vec4) and vTex0 ..
//   vTex7 (in vec4), samples s0 .. s7 (texture units 0 .. 7), and writes oColor.
// - A vertex shader reads aPosition, aColor0, aColor1, aTexCoord0 .. 7,
//   aPosition1, aNormal, aTangent, aBinormal by its declaration, writes
//   gl_Position in Direct3D's clip space and the varyings above.
// - Constants: uVsF[256], uVsI[16] (ivec4), uVsB[16] (bool), uPsF[224],
//   uPsI[16], uPsB[16]; a stage declares only those it uses.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d9/d3d9_gl_internal.h"

namespace d3d9gl {

// The GLSL text of a container of the kind (version token 0xFFFE.... vertex,
// 0xFFFF.... pixel; the device checks the version against its caps): one
// comment block tagged "GLSL" holding NUL-terminated text, then the end token.
// False for anything else.
bool ShaderContainerText(const uint32_t* code, bool vertex, std::string* text);

// Locations of the vertex inputs, the same for every program.
enum AttributeLocation : GLuint {
  kAttrPosition = 0, kAttrColor0 = 1, kAttrColor1 = 2, kAttrTexCoord0 = 3,  // .. 10
  kAttrPosition1 = 11, kAttrNormal = 12, kAttrTangent = 13, kAttrBinormal = 14, kAttrCount = 15
};

// The six constant files: vertex float, int, bool, pixel float, int, bool.
enum ConstantFile { kVsF, kVsI, kVsB, kPsF, kPsI, kPsB, kConstantFiles };
constexpr UINT kConstantCount[kConstantFiles] = {256, 16, 16, 224, 16, 16};

struct ConstantFiles {
  float vsF[256][4] = {};
  int32_t vsI[16][4] = {};
  int32_t vsB[16] = {};
  float psF[224][4] = {};
  int32_t psI[16][4] = {};
  int32_t psB[16] = {};
  uint64_t generation[kConstantFiles] = {};  // unique over the process: raised on every change
  ConstantFiles();
  void Changed(ConstantFile file);
};

// A linked program and what it has been sent.
struct LinkedProgram {
  GLuint program = 0;
  GLint target = -1, alphaRef = -1;
  GLint constants[kConstantFiles] = {-1, -1, -1, -1, -1, -1};
  uint64_t sent[kConstantFiles] = {};
};

class GLVertexShader final : public d3d9core::Counted<IDirect3DVertexShader9> {
 public:
  explicit GLVertexShader(std::string source);
  const std::string& Source() const { return source_; }
  uint64_t Serial() const { return serial_; }

 private:
  std::string source_;
  uint64_t serial_;
};

class GLVertexDeclaration final : public d3d9core::Counted<IDirect3DVertexDeclaration9> {
 public:
  explicit GLVertexDeclaration(std::vector<D3DVERTEXELEMENT9> elements);
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }
  uint64_t Serial() const { return serial_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
  uint64_t serial_;
};

// A pixel shader keeps the programs it is linked into; they go with it.
class GLPixelShader final : public d3d9core::Counted<IDirect3DPixelShader9> {
 public:
  GLPixelShader(std::shared_ptr<Context> context, std::string source);
  const std::string& Source() const { return source_; }
  // Vertex stage (0: the device's own, else the vertex shader's serial), flat
  // shading, alpha function. The vertex format is no part of it: every input
  // has one location in every program.
  using Key = std::tuple<uint64_t, bool, uint32_t>;
  // Null when it does not link; the GL log then goes to *log.
  LinkedProgram* Program(const Key& key, const GLVertexShader* vs, std::string* log);

 private:
  ~GLPixelShader() override;
  std::shared_ptr<Context> context_;
  std::string source_;
  std::map<Key, LinkedProgram> programs_;
};

// Copies of render-target levels that draws sample, one per texture unit.
struct FeedbackCopies {
  std::shared_ptr<Context> context;
  GLuint name[8] = {};
  UINT width[8] = {}, height[8] = {};
  const FormatMap* format[8] = {};
  ~FeedbackCopies() {
    for (GLuint n : name)
      if (n) context->Delete(NameKind::Texture, n);
  }
};

// The element list of an FVF's vertices, ended by D3DDECL_END (elements of the
// position kind 0x4 carry usage POSITIONT, 9).
std::vector<D3DVERTEXELEMENT9> ElementsOfFvf(uint32_t fvf);
constexpr uint8_t kUsagePositionT = 9;

// GLSL of the comparison of the 8-bit alpha `a` with uAlphaRef.
const char* AlphaCompareGLSL(uint32_t func);

}  // namespace d3d9gl
