// The built-in filter and blend-type shaders on GL (Mesa llvmpipe): every one
// compiles and links, and each pass, run with the constants its routine sends,
// gives what the software kernels give on images whose pixels all differ; then
// whole filter calls on the GL device and graphics init's self-test there.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archivedir.h"
#include "d3d9/d3d9_layer.h"
#include "d3d9/d3d9_shader.h"
#include "d3d9/display.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/filter/blendtype_kernels.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_run.h"
#include "graphics/filter/filter_run_graph.h"
#include "graphics/filter/filter_shader.h"
#include "graphics/image/baseimage.h"
#include "graphics/screen/screen_fixture.h"
#include "platform/d3d9/d3d9_gl_internal.h"
#include "platform/d3d9/gl_support.h"
#include "zarvo.h"

namespace {

const char* const kShaderNames[] = {
    "Mono.pso", "Gauss_08Pixel_PS.pso", "Gauss_16Pixel_PS.pso", "Gauss_32Pixel_PS.pso", "DownScaleX2.pso",
    "DownScaleX4.pso", "DownScaleX8.pso", "BrightClipLess.pso", "BrightClipFillLess.pso", "BrightClipGreater.pso",
    "BrightClipFillGreater.pso", "Hsb_RGB_TO_HSB.pso", "Hsb_HSB_TO_RGB.pso", "Hsb_HSB_HLOCK.pso", "Invert.pso",
    "Level.pso", "TwoColor.pso", "GradientMap.pso", "GradientMapRev.pso", "PremultipliedAlpha.pso",
    "BasBF_Normal.pso", "BasBF_Multiple.pso", "BasBF_Difference.pso", "BasBF_Add.pso", "BasBF_Screen.pso",
    "BasBF_Overlay.pso", "BasBF_Dodge.pso", "BasBF_Burn.pso", "BasBF_Darken.pso", "BasBF_Lighten.pso",
    "BasBF_SoftLight.pso", "BasBF_HardLight.pso", "BasBF_Exclusion.pso", "BasBF_Normal_AlphaCh.pso",
    "BasBF_Add_AlphaCh.pso", "BasBF_Multiple_AOnly.pso"};

constexpr char kVertexStage[] =
    "#version 330 core\n"
    "layout(location = 0) in vec2 aPos;\n"
    "layout(location = 1) in vec2 aTex;\n"
    "out vec4 vTex0;\n"
    "out vec4 vTex1;\n"
    "void main() {\n"
    "  gl_Position = vec4(aPos, 0.0, 1.0);\n"
    "  vTex0 = vec4(aTex, 0.0, 1.0);\n"
    "  vTex1 = vTex0;\n"
    "}\n";

// A BGRA image, rows packed.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> bgra;
  FilterPixels View() { return FilterPixels{bgra.data(), w, h, w * 4}; }
};

// w x h pixels that all differ, alpha among them 0 and 255.
Image Distinct(int w, int h, uint32_t seed) {
  Image img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  std::set<uint32_t> seen;
  uint32_t s = seed;
  for (int i = 0; i < w * h; ++i) {
    uint32_t p;
    do {
      s = s * 1664525u + 1013904223u;
      p = s >> 1;
    } while (!seen.insert(p).second);
    if (i == 0) p &= 0x00FFFFFFu;
    if (i == 1) p |= 0xFF000000u;
    std::memcpy(&img.bgra[static_cast<size_t>(i) * 4], &p, 4);
  }
  return img;
}

class FilterShaderGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZARVO_NEED_GL();
    context_ = d3d9gl::Context::Get();
    ASSERT_TRUE(context_ && context_->Bind());
    ASSERT_NE(d3d9layer::LoadBuiltinShaderArchives(), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    static const float kQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
  }
  void TearDown() override {
    if (!context_) return;
    for (GLuint t : textures_) glDeleteTextures(1, &t);
    for (GLuint p : programs_) glDeleteProgram(p);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    d3d9layer::FreeBuiltinShaderArchives();
  }

  // The GLSL text of an archive member, or "" when it is not there.
  static std::string Text(const char* name) {
    uint32_t offset = 0, size = 0;
    if (FindArchiveEntryData(&FilterShaderArchive, name, &offset, &size) != 0 || size < 16) return "";
    const char* text = reinterpret_cast<const char*>(GetArchiveImage(&FilterShaderArchive) + offset + 12);
    return std::string(text, strnlen(text, size - 12));
  }
  static GLuint Stage(GLenum type, std::string source, std::string* log) {
    // The device's prelude after the #version line.
    const size_t eol = source.find('\n');
    source.insert(eol + 1, "#define ZV_SHADE smooth\n");
    const GLuint s = glCreateShader(type);
    const char* p = source.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char buf[2048] = {};
      glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
      *log = buf;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }
  // The linked program of a member, or 0 with the GL log.
  GLuint Program(const char* name, std::string* log) {
    const std::string text = Text(name);
    if (text.empty()) {
      *log = "not in the archive";
      return 0;
    }
    const GLuint vs = Stage(GL_VERTEX_SHADER, kVertexStage, log);
    const GLuint fs = vs ? Stage(GL_FRAGMENT_SHADER, text, log) : 0;
    if (!fs) {
      if (vs) glDeleteShader(vs);
      return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048] = {};
      glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
      *log = buf;
      glDeleteProgram(p);
      return 0;
    }
    programs_.push_back(p);
    return p;
  }
  GLuint Texture(const Image& img) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.w, img.h, 0, GL_BGRA, GL_UNSIGNED_BYTE, img.bgra.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    textures_.push_back(t);
    return t;
  }
  static void Sampling(GLuint unit, GLuint texture, bool nearest) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint f = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  }
  // One pass of the plan into target (its contents kept where the shader
  // discards); false when the program is missing.
  bool Pass(const FilterShaderPlan& plan, GLuint source, GLuint texture1, GLuint target, int w, int h) {
    std::string log;
    const GLuint p = Program(plan.name, &log);
    EXPECT_NE(p, 0u) << plan.name << ": " << log;
    if (!p) return false;
    glUseProgram(p);
    if (plan.count > 0) glUniform4fv(glGetUniformLocation(p, "uPsF"), plan.count, &plan.constants[0][0]);
    glUniform1i(glGetUniformLocation(p, "s0"), 0);
    glUniform1i(glGetUniformLocation(p, "s1"), 1);
    Sampling(0, source, plan.nearest != 0);
    if (texture1) Sampling(1, texture1, true);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, w, h);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return true;
  }
  static Image Read(GLuint texture, int w, int h) {
    Image out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out.bgra.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return out;
  }
  // The largest difference of any byte.
 public:
  static int MaxDiffOf(const Image& a, const Image& b, std::string* where) { return MaxDiff(a, b, where); }

 protected:
  static int MaxDiff(const Image& a, const Image& b, std::string* where) {
    int worst = 0;
    for (size_t i = 0; i < a.bgra.size() && i < b.bgra.size(); ++i) {
      const int d = std::abs(a.bgra[i] - b.bgra[i]);
      if (d > worst) {
        worst = d;
        *where = "pixel " + std::to_string(i / 4) + " byte " + std::to_string(i % 4) + ": gl " +
                 std::to_string(a.bgra[i]) + ", software " + std::to_string(b.bgra[i]);
      }
    }
    return a.bgra.size() == b.bgra.size() ? worst : 999;
  }

  std::shared_ptr<d3d9gl::Context> context_;
  GLuint vao_ = 0, vbo_ = 0;
  std::vector<GLuint> textures_, programs_;
};

TEST_F(FilterShaderGLTest, EveryFilterShaderCompilesAndLinks) {
  for (const char* name : kShaderNames) {
    std::string log;
    EXPECT_NE(Program(name, &log), 0u) << name << ": " << log;
  }
}

TEST_F(FilterShaderGLTest, FiltersMatchTheSoftwareKernels) {
  struct Case {
    const char* name;
    void (*decode)(FilterParams*);
    int tolerance;
  };
  const Case cases[] = {
      {"mono", [](FilterParams* p) { DecodeMonoParams(60, -40, p); }, 0},
      {"gauss 8", [](FilterParams* p) { DecodeGaussParams(8, 150, p); }, 2},
      {"gauss 16", [](FilterParams* p) { DecodeGaussParams(16, 400, p); }, 2},
      {"gauss 32", [](FilterParams* p) { DecodeGaussParams(32, 900, p); }, 2},
      {"down-scale 2", [](FilterParams* p) { DecodeDownScaleParams(2, p); }, 1},
      {"down-scale 4", [](FilterParams* p) { DecodeDownScaleParams(4, p); }, 1},
      {"down-scale 8", [](FilterParams* p) { DecodeDownScaleParams(8, p); }, 1},
      {"bright clip less", [](FilterParams* p) { DecodeBrightClipParams(2, 100, 0, 0, 0, 0, 0, p); }, 0},
      {"bright clip less, fill", [](FilterParams* p) { DecodeBrightClipParams(2, 100, 1, 10, 200, 30, 77, p); }, 0},
      {"bright clip greater", [](FilterParams* p) { DecodeBrightClipParams(5, 150, 0, 0, 0, 0, 0, p); }, 0},
      {"bright clip greater, fill",
       [](FilterParams* p) { DecodeBrightClipParams(5, 150, 1, 250, 5, 128, 200, p); }, 0},
      {"hsb add hue", [](FilterParams* p) { DecodeHsbParams(0, 60, 100, -30, p); }, 0},
      {"hsb take away hue", [](FilterParams* p) { DecodeHsbParams(0, -150, -120, 70, p); }, 0},
      {"hsb set hue", [](FilterParams* p) { DecodeHsbParams(1, 200, -50, 40, p); }, 0},
      {"hsb set hue 360", [](FilterParams* p) { DecodeHsbParams(1, 360, 255, 0, p); }, 0},
      {"invert", [](FilterParams* p) { DecodeInvertParams(p); }, 0},
      {"level", [](FilterParams* p) { DecodeLevelParams(20, 230, 150, 10, 240, p); }, 0},
      {"level with min equal to max", [](FilterParams* p) { DecodeLevelParams(100, 100, 100, 0, 255, p); }, 0},
      {"two colour", [](FilterParams* p) { DecodeTwoColorParams(128, 255, 0, 10, 200, 0, 64, 255, 30, p); }, 0},
      {"gradient map", [](FilterParams* p) { DecodeGradientMapParams(0, FilterPixels{}, p); }, 0},
      {"gradient map reversed", [](FilterParams* p) { DecodeGradientMapParams(1, FilterPixels{}, p); }, 0},
      {"premultiplied alpha", [](FilterParams* p) { DecodePremulAlphaParams(p); }, 0},
  };
  const int w = 16, h = 16;
  Image gradient = Distinct(13, 2, 99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterParams p{};
    c.decode(&p);
    Image src = Distinct(w, h, 7);
    int outW = w, outH = h;
    FilterOutputSize(p, w, h, &outW, &outH);
    // Both results start as the source (pixels a pass leaves alone keep it).
    Image soft = Distinct(outW, outH, 7);
    if (p.type == GRAPH_FILTER_GRADIENT_MAP) p.gradientMap.gradient = gradient.View();
    ASSERT_EQ(RunFilterKernel(p, src.View(), soft.View()), 0);

    GLuint texture1 = 0;
    if (p.type == GRAPH_FILTER_LEVEL) {
      int32_t table[256];
      GetLevelTable(p.level.gamma, table);
      Image t{256, 1, std::vector<uint8_t>(1024)};
      for (int i = 0; i < 256; ++i) std::memset(&t.bgra[static_cast<size_t>(i) * 4], table[i], 4);
      texture1 = Texture(t);
    } else if (p.type == GRAPH_FILTER_GRADIENT_MAP) {
      texture1 = Texture(gradient);
    }
    const GLuint source = Texture(src);
    GLuint between = Texture(Distinct(w, h, 7));
    const GLuint result = Texture(Distinct(outW, outH, 7));
    const int passes = p.type == GRAPH_FILTER_GAUSS || (p.type == GRAPH_FILTER_HSB && p.hsb.hueMode == 0) ? 2 : 1;
    GLuint from = source;
    for (int pass = 0; pass < passes; ++pass) {
      FilterShaderPlan plan;
      ASSERT_EQ(PlanFilterShaderPass(p, pass, static_cast<float>(w), static_cast<float>(h),
                                     FilterTableInfo{gradient.w, 0, 0}, &plan),
                0);
      const GLuint to = pass == passes - 1 ? result : between;
      ASSERT_TRUE(Pass(plan, from, texture1, to, pass == passes - 1 ? outW : w, pass == passes - 1 ? outH : h));
      from = to;
    }
    std::string where;
    EXPECT_LE(MaxDiff(Read(result, outW, outH), soft, &where), c.tolerance) << where;
  }
}

TEST_F(FilterShaderGLTest, BlendTypesMatchTheSoftwareKernels) {
  const int w = 16, h = 16;
  for (int type = 0; type < GRAPH_BLEND_NUM; ++type) {
    if (type == GRAPH_BLEND_RGBA_SELECT_MIX) continue;
    for (int ratio : {0, 200, 255}) {
      SCOPED_TRACE("type " + std::to_string(type) + " ratio " + std::to_string(ratio));
      Image src = Distinct(w, h, 3), blend = Distinct(w, h, 11), soft = Distinct(w, h, 3);
      BlendParams bp{};
      const int none[4] = {0, 0, 0, 0};
      DecodeBlendParams(type, ratio, none, &bp);
      ASSERT_EQ(RunBlendKernel(bp, src.View(), blend.View(), soft.View()), 0);
      FilterShaderPlan plan;
      ASSERT_EQ(PlanBlendShaderPass(type, static_cast<float>(ratio) / 255.0f, &plan), 0);
      const GLuint result = Texture(Distinct(w, h, 3));
      ASSERT_TRUE(Pass(plan, Texture(src), Texture(blend), result, w, h));
      std::string where;
      // Soft light raises to a power: the library's and the device's may differ by a step.
      const int tolerance = type == GRAPH_BLEND_SOFTLIGHT ? 1 : 0;
      EXPECT_LE(MaxDiff(Read(result, w, h), soft, &where), tolerance) << where;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole shader path on the GL device with shader model 2.0 reported.


namespace {

class FilterEngineGLTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ZARVO_NEED_GL();
    setenv("ZARVO_D3D", "gl", 1);
    setenv("ZARVO_GL_SHADERS", "2", 1);
    SetDisplayDevice(d3d9layer::LayerDisplayDevice());
    ASSERT_EQ(SetScreenMode(64, 48, 32, 60), 0);
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(hardwareMode, 1);
    ASSERT_EQ(ProgrammableShadersOn, 1);
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    unsetenv("ZARVO_GL_SHADERS");
    setenv("ZARVO_D3D", "none", 1);
  }
  // A 16 x 16 draw target holding img.
  static int TargetWith(Image& img) {
    GraphCreateSettings s{};
    SnapshotGraphCreateSettings(&s);
    s.drawTarget = 1;
    s.drawTargetAlpha = 1;
    const int g = CreateBlankGraph(&s, img.w, img.h, 0, 0, 0);
    BaseImage b{};
    if (g == -1 || CreateBaseImageARGB8(img.w, img.h, &b) != 0) return -1;
    for (int y = 0; y < img.h; ++y) std::memcpy(b.pixels + y * b.pitch, &img.bgra[y * img.w * 4], img.w * 4);
    const int rect[4] = {0, 0, img.w, img.h};
    const int r = TransferImageToGraphCore(g, rect, 0, 0, &b, nullptr, 0, 0, 0);
    ReleaseBaseImage(&b);
    return r == 0 ? g : -1;
  }
  static Image Pixels(int g, int w, int h) {
    Image out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    BaseImage b{};
    const int rect[4] = {0, 0, w, h};
    if (ReadGraphRectToImage(g, &b, rect) != 0) return Image{};
    for (int y = 0; y < h; ++y) std::memcpy(&out.bgra[y * w * 4], b.pixels + y * b.pitch, w * 4);
    ReleaseBaseImage(&b);
    return out;
  }
};

TEST_F(FilterEngineGLTest, SelfTestPassesOnTheDevice) { EXPECT_EQ(InPlaceFilterOk, 1); }

TEST_F(FilterEngineGLTest, FiltersInPlaceMatchTheSoftwareKernels) {
  struct Case {
    const char* name;
    int type;
    int args[5];
    void (*decode)(FilterParams*);
    int tolerance;
  };
  const Case cases[] = {
      {"invert", GRAPH_FILTER_INVERT, {}, [](FilterParams* p) { DecodeInvertParams(p); }, 0},
      {"mono", GRAPH_FILTER_MONO, {60, -40}, [](FilterParams* p) { DecodeMonoParams(60, -40, p); }, 0},
      {"hsb, two passes", GRAPH_FILTER_HSB, {0, 60, 100, -30},
       [](FilterParams* p) { DecodeHsbParams(0, 60, 100, -30, p); }, 0},
      {"gauss 8", GRAPH_FILTER_GAUSS, {8, 150}, [](FilterParams* p) { DecodeGaussParams(8, 150, p); }, 2},
      {"level", GRAPH_FILTER_LEVEL, {20, 230, 150, 10, 240},
       [](FilterParams* p) { DecodeLevelParams(20, 230, 150, 10, 240, p); }, 0},
      {"premultiplied alpha", GRAPH_FILTER_PREMUL_ALPHA, {}, [](FilterParams* p) { DecodePremulAlphaParams(p); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image src = Distinct(16, 16, 5), soft = Distinct(16, 16, 5);
    FilterParams p{};
    c.decode(&p);
    ASSERT_EQ(RunFilterKernel(p, src.View(), soft.View()), 0);
    const int g = TargetWith(src);
    ASSERT_NE(g, -1);
    ASSERT_EQ(ApplyGraphFilter(g, c.type, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]), 0);
    std::string where;
    EXPECT_LE(FilterShaderGLTest::MaxDiffOf(Pixels(g, 16, 16), soft, &where), c.tolerance) << where;
    DestroyGraph(g, 0);
  }
}

int RunBlendInPlace(int src, int blend, int type, ...) {
  va_list args;
  va_start(args, type);
  const int r = RunGraphFilterOrBlend(kFilterRunBlend, src, blend, src, 200, type, 0, 0, 16, 16, 0, 0, 1, 0, 0, args);
  va_end(args);
  return r;
}

TEST_F(FilterEngineGLTest, BlendTypesInPlaceMatchTheSoftwareKernels) {
  struct Case {
    int type;
    int select[4];
  };
  const Case cases[] = {
      {GRAPH_BLEND_NORMAL, {}},
      {GRAPH_BLEND_DODGE, {}},
      {GRAPH_BLEND_NORMAL_ALPHACH, {}},
      {GRAPH_BLEND_RGBA_SELECT_MIX, {0, 1, 2, 3}},  // precompiled table
      {GRAPH_BLEND_RGBA_SELECT_MIX, {4, 5, 6, 7}},  // the graphs change places
      {GRAPH_BLEND_RGBA_SELECT_MIX, {0, 0, 0, 7}},  // formed name
      {GRAPH_BLEND_RGBA_SELECT_MIX, {4, 5, 6, 2}},  // formed name, places changed
      {GRAPH_BLEND_RGBA_SELECT_MIX, {2, 5, 0, 3}},  // the general shader
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " selectors " + std::to_string(c.select[0]) +
                 std::to_string(c.select[1]) + std::to_string(c.select[2]) + std::to_string(c.select[3]));
    Image src = Distinct(16, 16, 5), blend = Distinct(16, 16, 9), soft = Distinct(16, 16, 5);
    BlendParams bp{};
    DecodeBlendParams(c.type, 200, c.select, &bp);
    ASSERT_EQ(RunBlendKernel(bp, src.View(), blend.View(), soft.View()), 0);
    const int g = TargetWith(src), b = TargetWith(blend);
    ASSERT_NE(g, -1);
    ASSERT_NE(b, -1);
    ASSERT_EQ(RunBlendInPlace(g, b, c.type, c.select[0], c.select[1], c.select[2], c.select[3]), 0);
    std::string where;
    EXPECT_LE(FilterShaderGLTest::MaxDiffOf(Pixels(g, 16, 16), soft, &where), 0) << where;
    DestroyGraph(g, 0);
    DestroyGraph(b, 0);
  }
}

}  // namespace
