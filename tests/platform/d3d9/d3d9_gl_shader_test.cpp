#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/log_support.h"
#include "core/syslib.h"
#include "platform/d3d9/d3d9_core.h"
#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/gl_shader_support.h"
#include "platform/d3d9/gl_support.h"

namespace glshader {
namespace {

const char* const kDiffuseShader = R"(#version 330 core
ZV_SHADE in vec4 vDiffuse;
out vec4 oColor;
void main() { oColor = vDiffuse; }
)";

TEST(GLShaderCaps, ShaderModelTwoUnlessSwitchedOff) {
  ZARVO_NEED_GL();
  struct Case {
    const char* value;  // null: unset
    uint32_t version;
  };
  for (const Case& c : {Case{nullptr, 0x200u}, Case{"0", 0x101u}, Case{"2", 0x200u}}) {
    if (c.value) {
      setenv("ZARVO_GL_SHADERS", c.value, 1);
    } else {
      unsetenv("ZARVO_GL_SHADERS");
    }
    IDirect3D9Ex* d3d = CreateGLDirect3D();
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, c.version) << (c.value ? c.value : "unset");
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, c.version == 0x200u ? 0x200u : 0x104u);
    d3d->Release();
  }
  unsetenv("ZARVO_GL_SHADERS");
}

// Switched off, a 2.0 container is refused as the caps say.
TEST_F(ShaderScene, TwoPointZeroCodeIsRefusedWhenSwitchedOff) {
  Close();
  setenv("ZARVO_GL_SHADERS", "0", 1);
  Open();
  const std::vector<uint8_t> c = Container(kDiffuseShader, false);
  IDirect3DPixelShader9* s = nullptr;
  EXPECT_EQ(dev->CreatePixelShader(Code(c), &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(s, nullptr);
}

TEST_F(ShaderScene, BadCodeIsRefusedWithTheGLLogInTheEngineLog) {
  LoadSysLibs();
  const std::string folder = MakeTempFolder();
  ASSERT_EQ(SetLogFolder(folder.c_str()), 0);
  ASSERT_EQ(StartLog(), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    bool vertex;
    const char* logged;  // null: refused before GL
  };
  std::vector<uint8_t> untagged = Container(kDiffuseShader, false);
  untagged[8] = 'X';
  std::vector<uint8_t> unended = Container(kDiffuseShader, false);
  unended[unended.size() - 1] = 1;
  const Case cases[] = {
      {"syntax", Container("#version 330 core\nout vec4 oColor;\nvoid main() { oColor = 1.0 }\n", false), false,
       "GL: pixel shader: pixel stage:"},
      // vDiffuse is a vec4 of the device's vertex stage.
      {"link",
       Container("#version 330 core\nZV_SHADE in vec3 vDiffuse;\nout vec4 oColor;\n"
                 "void main() { oColor = vec4(vDiffuse, 1.0); }\n",
                 false),
       false, "GL: pixel shader: link:"},
      {"vertex syntax", Container("#version 330 core\nvoid main() { gl_Position = 1; }\n", true), true,
       "GL: vertex shader: vertex stage:"},
      {"vertex token for a pixel shader", Container(kDiffuseShader, true), false, nullptr},
      {"no GLSL tag", untagged, false, nullptr},
      {"no end token", unended, false, nullptr},
  };
  for (const Case& c : cases) {
    IUnknown* made = nullptr;
    HRESULT hr;
    if (c.vertex) {
      hr = dev->CreateVertexShader(Code(c.code), reinterpret_cast<IDirect3DVertexShader9**>(&made));
    } else {
      hr = dev->CreatePixelShader(Code(c.code), reinterpret_cast<IDirect3DPixelShader9**>(&made));
    }
    EXPECT_EQ(hr, D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(made, nullptr) << c.what;
    const std::string log = ReadFileBytes(folder + "/Log.txt");
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
    }
  }
  // The log has the compiler's own words, not only ours.
  EXPECT_NE(ReadFileBytes(folder + "/Log.txt").find("error"), std::string::npos);
  SetLogFolder("");
  RemoveFolder(folder);
}

TEST_F(ShaderScene, PixelShaderDrawsThroughTheHalfPixelMapping) {
  dev->SetPixelShader(Pixel(kDiffuseShader));
  dev->SetRenderState(kShadeMode, 1);
  ASSERT_EQ(Draw(TexQuad(3, 4, 1, 1, 0xFF20A040u), 0x144), D3D_OK);
  ASSERT_EQ(Draw(TexQuad(6, 6, 3, 2, 0xFF102030u), 0x144), D3D_OK);
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = 0;
      if (x == 3 && y == 4) want = 0x20A040u;
      if (x >= 6 && x < 9 && y >= 6 && y < 8) want = 0x102030u;
      ASSERT_EQ(px[y * kW + x] & 0xFFFFFF, want) << x << "," << y;
    }
}

// After the shader the alpha test runs on what it wrote; one program per
// vertex stage, shading and alpha function, made once.
TEST_F(ShaderScene, AlphaTestFollowsTheShaderAndProgramsAreMadeOnce) {
  IDirect3DPixelShader9* ps = Pixel(kDiffuseShader);
  dev->SetPixelShader(ps);
  dev->SetRenderState(kShadeMode, 1);
  const size_t made = D3D9GLLiveNameCount();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Draw(TexQuad(0, 0, 1, 1, 0xFF000010u), 0x144), D3D_OK);
  EXPECT_EQ(D3D9GLLiveNameCount(), made);  // linked when it was made
  dev->SetRenderState(kShadeMode, 2);
  ASSERT_EQ(Draw(TexQuad(1, 0, 1, 1, 0xFF000020u), 0x144), D3D_OK);
  EXPECT_EQ(D3D9GLLiveNameCount(), made + 1);
  // Equal to 0x80: only the quads whose alpha is 0x80 land.
  dev->SetRenderState(kAlphaTestEnable, 1);
  dev->SetRenderState(kAlphaFunc, 3);
  dev->SetRenderState(kAlphaRef, 0x80);
  ASSERT_EQ(Draw(TexQuad(2, 0, 1, 1, 0x80000030u), 0x144), D3D_OK);
  ASSERT_EQ(Draw(TexQuad(3, 0, 1, 1, 0x81000040u), 0x144), D3D_OK);
  ASSERT_EQ(Draw(TexQuad(4, 0, 1, 1, 0x7F000050u), 0x144), D3D_OK);
  EXPECT_EQ(D3D9GLLiveNameCount(), made + 2);
  const std::vector<uint32_t> px = Pixels();
  const uint32_t want[5] = {0x10, 0x20, 0x30, 0, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(px[x] & 0xFFFFFF, want[x]) << x;
}

// Every constant file reaches the stage that declares it; a register change is
// sent again to a program already bound, and to another program that uses it.
TEST_F(ShaderScene, ConstantFilesReachTheirStages) {
  IDirect3DPixelShader9* floats = Pixel(R"(#version 330 core
uniform vec4 uPsF[224];
out vec4 oColor;
void main() { oColor = uPsF[223] + uPsF[5]; }
)");
  IDirect3DPixelShader9* ints = Pixel(R"(#version 330 core
uniform ivec4 uPsI[16];
uniform bool uPsB[16];
out vec4 oColor;
void main() { oColor = vec4(uPsI[15]) / 255.0 * (uPsB[7] ? 1.0 : 0.5); }
)");
  IDirect3DVertexShader9* vs = Vertex(R"(#version 330 core
in vec4 aPosition;
uniform vec4 uVsF[256];
uniform ivec4 uVsI[16];
uniform bool uVsB[16];
ZV_SHADE out vec4 vDiffuse;
void main() {
  gl_Position = aPosition;
  vDiffuse = uVsF[255] + vec4(uVsI[3]) / 255.0 + (uVsB[15] ? vec4(0.0, 0.0, 128.0 / 255.0, 0.0) : vec4(0.0));
}
)");
  IDirect3DPixelShader9* passes = Pixel(kDiffuseShader);
  const float f223[4] = {64 / 255.0f, 0.0f, 0.0f, 1.0f}, f5[4] = {0.0f, 128 / 255.0f, 0.0f, 0.0f};
  ASSERT_EQ(dev->SetPixelShaderConstantF(223, f223, 1), D3D_OK);
  ASSERT_EQ(dev->SetPixelShaderConstantF(5, f5, 1), D3D_OK);
  const int i15[4] = {10, 20, 30, 255};
  const BOOL b7 = 1;
  ASSERT_EQ(dev->SetPixelShaderConstantI(15, i15, 1), D3D_OK);
  ASSERT_EQ(dev->SetPixelShaderConstantB(7, &b7, 1), D3D_OK);
  dev->SetPixelShader(floats);
  Draw(TexQuad(0, 0, 1, 1, 0), 0x144);
  dev->SetPixelShader(ints);
  Draw(TexQuad(1, 0, 1, 1, 0), 0x144);
  // Changed while bound, and after the program had them.
  const BOOL b7off = 0;
  ASSERT_EQ(dev->SetPixelShaderConstantB(7, &b7off, 1), D3D_OK);
  Draw(TexQuad(2, 0, 1, 1, 0), 0x144);
  const float f5b[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  ASSERT_EQ(dev->SetPixelShaderConstantF(5, f5b, 1), D3D_OK);
  dev->SetPixelShader(floats);
  Draw(TexQuad(3, 0, 1, 1, 0), 0x144);
  // The vertex files, through a user vertex shader.
  const float v255[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const int v3[4] = {64, 128, 0, 0};
  const BOOL b15 = 1;
  ASSERT_EQ(dev->SetVertexShaderConstantF(255, v255, 1), D3D_OK);
  ASSERT_EQ(dev->SetVertexShaderConstantI(3, v3, 1), D3D_OK);
  ASSERT_EQ(dev->SetVertexShaderConstantB(15, &b15, 1), D3D_OK);
  dev->SetVertexShader(vs);
  dev->SetPixelShader(passes);
  // Pixel (4, 0) of the 16 x 16 target in Direct3D's clip space.
  const float cx = (4.0f / 8.0f) - 1.0f, cy = 1.0f;
  struct P {
    float x, y, z;
  };
  const float d = 1.0f / 8.0f;
  const P tri[3] = {
      {cx - 0.4f * d, cy + 0.4f * d, 0}, {cx + 0.8f * d, cy + 0.4f * d, 0}, {cx - 0.4f * d, cy - 0.8f * d, 0}};
  dev->SetFVF(0x2);
  ASSERT_EQ(dev->DrawPrimitiveUP(4, 1, tri, sizeof(P)), D3D_OK);

  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x408000u);
  EXPECT_EQ(px[1] & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(px[2] & 0xFFFFFF, 0x050A0Fu);
  EXPECT_EQ(px[3] & 0xFFFFFF, 0x4000FFu);
  EXPECT_EQ(px[4] & 0xFFFFFF, 0x408080u);
  // Out of range is refused.
  EXPECT_EQ(dev->SetPixelShaderConstantF(224, f5, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetPixelShaderConstantF(220, f5, 5), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetVertexShaderConstantB(16, &b7, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetVertexShaderConstantF(256, f5, 1), D3DERR_INVALIDCALL);
}

// s0 .. s7 are units 0 .. 7 with the stage's sampler states.
TEST_F(ShaderScene, SamplersAreTheStagesUnitsWithTheirStates) {
  std::vector<IDirect3DTexture9*> tex;
  for (uint32_t i = 0; i < 8; ++i) {
    tex.push_back(Texture(2, 1, {0xFF000000u | (i * 30u) << 16 | 0x40u, 0xFF000000u | 0x0000FF00u}));
    dev->SetTexture(i, tex.back());
  }
  PointClamp();
  dev->SetSamplerState(6, kSampAddressU, 1);  // wrap
  std::string src = "#version 330 core\nin vec4 vTex0;\nout vec4 oColor;\n";
  for (int i = 0; i < 8; ++i) src += "uniform sampler2D s" + std::to_string(i) + ";\n";
  src += "void main() {\n  vec2 t = vTex0.xy * 0.5;\n  oColor = texture(s0, t) * 0.0";
  // Each pixel of a row picks one sampler by its x.
  for (int i = 0; i < 8; ++i)
    src += " + (int(gl_FragCoord.x) == " + std::to_string(i) + " ? texture(s" + std::to_string(i) + ", t) : vec4(0.0))";
  src += ";\n}\n";
  dev->SetPixelShader(Pixel(src));
  // Texture coordinates 0 .. 0.5 over eight pixels: the first texel everywhere.
  ASSERT_EQ(Draw(TexQuad(0, 0, 8, 1, 0xFFFFFFFFu), 0x144), D3D_OK);
  // Coordinates past the edge: clamped reads the last texel, wrapped (s6) the first.
  std::vector<TexVertex> q = TexQuad(0, 1, 8, 1, 0xFFFFFFFFu);
  for (TexVertex& v : q) v.u = v.u * 0.4f + 2.6f;  // t.x = 1.3 .. 1.5
  ASSERT_EQ(Draw(q, 0x144), D3D_OK);
  const std::vector<uint32_t> px = Pixels();
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(px[i] & 0xFFFFFF, (i * 30u) << 16 | 0x40u) << i;
    EXPECT_EQ(px[kW + i] & 0xFFFFFF, i == 6 ? ((i * 30u) << 16 | 0x40u) : 0xFF00u) << i;
  }
}

// A user vertex shader reads the two declarations of the user-shader draws.
TEST_F(ShaderScene, UserVertexShaderTakesTheShaderDeclarations) {
  IDirect3DPixelShader9* ps = Pixel(R"(#version 330 core
ZV_SHADE in vec4 vDiffuse;
in vec4 vTex0;
in vec4 vTex1;
out vec4 oColor;
void main() { oColor = vec4(vDiffuse.rg, vTex0.x, 1.0) + vec4(0.0, 0.0, vTex1.y, 0.0); }
)");
  IDirect3DVertexShader9* vs0 = Vertex(R"(#version 330 core
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor0;
in vec4 aColor1;
in vec2 aTexCoord0;
in vec2 aTexCoord1;
ZV_SHADE out vec4 vDiffuse;
out vec4 vTex0;
out vec4 vTex1;
void main() {
  gl_Position = vec4(aPosition + aNormal, 1.0);
  vDiffuse = vec4(aColor0.r, aColor1.g, 0.0, 1.0);
  vTex0 = vec4(aTexCoord0, 0.0, 1.0);
  vTex1 = vec4(aTexCoord1, 0.0, 1.0);
}
)");
  IDirect3DVertexShader9* vs1 = Vertex(R"(#version 330 core
in vec3 aPosition;
in vec4 aPosition1;
in vec3 aNormal;
in vec3 aTangent;
in vec3 aBinormal;
in vec4 aColor0;
in vec4 aColor1;
in vec2 aTexCoord0;
in vec2 aTexCoord1;
ZV_SHADE out vec4 vDiffuse;
out vec4 vTex0;
out vec4 vTex1;
void main() {
  gl_Position = vec4(aPosition, 1.0) + aPosition1;
  vDiffuse = vec4(aNormal.x + aTangent.y + aBinormal.z, aColor0.g + aColor1.b, 0.0, 1.0);
  vTex0 = vec4(aTexCoord0, 0.0, 1.0);
  vTex1 = vec4(aTexCoord1, 0.0, 1.0);
}
)");
  const D3DVERTEXELEMENT9 decl0[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                     {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                     {0, 28, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
                                     {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     {0, 40, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                     D3DDECL_END};
  const D3DVERTEXELEMENT9 decl1[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 1},
                                     {0, 28, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                     {0, 40, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                     {0, 52, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                     {0, 64, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                     {0, 68, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
                                     {0, 72, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     {0, 80, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                     D3DDECL_END};
  IDirect3DVertexDeclaration9 *d0 = nullptr, *d1 = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(decl0, &d0), D3D_OK);
  ASSERT_EQ(dev->CreateVertexDeclaration(decl1, &d1), D3D_OK);
  owned.push_back(d0), owned.push_back(d1);
  dev->SetPixelShader(ps);
  dev->SetRenderState(kShadeMode, 1);
  // A clip-space box over pixels 2..5 x 1..2 (y up in clip space: row 1 is near
  // the top), its edges on the pixels' borders.
  const float l = 1.5f / 8.0f - 1.0f, r = 5.5f / 8.0f - 1.0f, t = 1.0f - 0.5f / 8.0f, b = 1.0f - 2.5f / 8.0f;
  const float corners[6][2] = {{l, t}, {r, t}, {l, b}, {r, t}, {r, b}, {l, b}};
  {
    struct V0 {
      float p[3], n[3];
      uint32_t c0, c1;
      float t0[2], t1[2];
    };
    static_assert(sizeof(V0) == 48);
    std::vector<V0> v;
    // The normal is added to the position: half of x moves in through it.
    for (auto& c : corners)
      v.push_back(
          {{c[0] - 0.25f, c[1], 0}, {0.25f, 0, 0}, 0xFF800000u, 0xFF004000u, {64 / 255.0f, 0}, {0, 32 / 255.0f}});
    dev->SetVertexShader(vs0);
    dev->SetVertexDeclaration(d0);
    ASSERT_EQ(dev->DrawPrimitiveUP(4, 2, v.data(), sizeof(V0)), D3D_OK);
  }
  const std::vector<uint32_t> px = Pixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(px[y * kW + x] & 0xFFFFFF, in ? 0x804060u : 0u) << x << "," << y;
    }
  {
    struct V1 {
      float p[3], p1[4], n[3], tg[3], bn[3];
      uint32_t c0, c1;
      float t0[2], t1[2];
    };
    static_assert(sizeof(V1) == 88);
    std::vector<V1> v;
    for (auto& c : corners)
      v.push_back({{c[0], c[1] - 0.25f, 0},
                   {0, -0.25f, 0, 0},
                   {16 / 255.0f, 0, 0},
                   {0, 16 / 255.0f, 0},
                   {0, 0, 32 / 255.0f},
                   0xFF002000u,
                   0xFF000020u,
                   {128 / 255.0f, 0},
                   {0, 0}});
    dev->SetVertexShader(vs1);
    dev->SetVertexDeclaration(d1);
    ASSERT_EQ(dev->DrawPrimitiveUP(4, 2, v.data(), sizeof(V1)), D3D_OK);
  }
  // Moved down by 0.5 in clip space: 4 rows, to rows 5 and 6.
  const std::vector<uint32_t> px2 = Pixels();
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x < 6 && y >= 5 && y < 7;
      EXPECT_EQ(px2[y * kW + x] & 0xFFFFFF, in ? 0x404080u : 0u) << x << "," << y;
    }
  // A vertex shader alone has no pixel stage.
  dev->SetPixelShader(nullptr);
  std::vector<float> dummy(12 * 3, 0.0f);
  dev->SetVertexDeclaration(d0);
  EXPECT_EQ(dev->DrawPrimitiveUP(4, 1, dummy.data(), 48), D3DERR_INVALIDCALL);
}

// A draw that samples the render target's own texture reads it as it was
// before the draw, on both paths.
TEST_F(ShaderScene, FeedbackDrawReadsTheTargetAsItWas) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  owned.push_back(target);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  owned.push_back(level);
  PointClamp();
  IDirect3DPixelShader9* sample = Pixel(R"(#version 330 core
in vec4 vTex0;
uniform sampler2D s0;
out vec4 oColor;
void main() { oColor = texture(s0, vTex0.xy); }
)");
  for (bool programmable : {false, true}) {
    SCOPED_TRACE(programmable ? "pixel shader" : "stages");
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    // Rows 0..3 get 0x10, 0x20, 0x30, 0x40 in red.
    for (LONG y = 0; y < 4; ++y) {
      const D3DRECT r{0, y, 4, y + 1};
      dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF000000u | static_cast<uint32_t>(0x10 * (y + 1)) << 16, 1.0f, 0);
    }
    dev->SetPixelShader(programmable ? sample : nullptr);
    dev->SetTextureStageState(0, kColorOp, 2);
    dev->SetTextureStageState(0, kColorArg1, 2);
    dev->SetTextureStageState(0, kAlphaOp, 2);
    dev->SetTextureStageState(0, kAlphaArg1, 2);
    dev->SetTexture(0, target);
    // Rows 1..3 read the row above them, one quad: a draw that saw its own
    // writes would smear row 0 down.
    std::vector<TexVertex> q = TexQuad(0, 1, 4, 3, 0xFFFFFFFFu);
    for (TexVertex& v : q) v.v = v.v * 0.75f;
    ASSERT_EQ(Draw(q, 0x144), D3D_OK);
    dev->SetTexture(0, nullptr);
    const std::vector<uint32_t> px = Pixels(level);
    ASSERT_EQ(px.size(), 16u);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(px[y * 4 + 2], 0xFF000000u | (0x10u * (y == 0 ? 1 : y)) << 16) << y;
  }
}

// The device is rebuilt, never reset: shader objects are made again from their
// code on the new device, constants sent again, and the picture is the same.
TEST_F(ShaderScene, LossRebuildsShadersFromTheirCodeAndConstants) {
  const std::string src = R"(#version 330 core
ZV_SHADE in vec4 vDiffuse;
uniform vec4 uPsF[8];
out vec4 oColor;
void main() { oColor = vDiffuse * uPsF[5]; }
)";
  const float c5[4] = {0.5f, 1.0f, 0.25f, 1.0f};
  auto scene = [&] {
    dev->SetPixelShader(Pixel(src));
    dev->SetPixelShaderConstantF(5, c5, 1);
    Draw(TexQuad(1, 1, 2, 2, 0xFF80C0FFu), 0x144);
    return Pixels();
  };
  const std::vector<uint32_t> before = scene();
  EXPECT_EQ(before[kW + 1] & 0xFFFFFF, 0x40C040u);
  SetD3D9DeviceLost(true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  Close();
  EXPECT_EQ(D3D9GLLiveNameCount(), 0u);
  SetD3D9DeviceLost(false);
  Open();
  // The new device starts from zero constants: nothing of the old one is left.
  dev->SetPixelShader(Pixel(src));
  Draw(TexQuad(1, 1, 2, 2, 0xFF80C0FFu), 0x144);
  EXPECT_EQ(At(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(scene(), before);
}

}  // namespace
}  // namespace glshader
