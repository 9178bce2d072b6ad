// The base blend slots' and the blend types' GLSL, formed from shared parts.
#include <string>
#include <utility>
#include <vector>

#include "zvapack.h"

namespace zvapack {
namespace {

// ---------------------------------------------------------------------------
// Base blend slots

const char* const kBlendKinds[4] = {"no blend graph", "cross-fade with the blend graph", "wipe by the blend graph",
                                    "alpha mask of the blend graph"};
const char* const kStageKinds[4] = {"plain colour", "colour towards white by its alpha", "inverted colour",
                                    "colour times four"};

const char kOneTexture[] =
    "ZV_SHADE in vec4 vDiffuse;\n"
    "in vec4 vTex0;\n"
    "uniform sampler2D s0;  // the drawn texture\n"
    "uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha\n"
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec4 d = vDiffuse;\n"
    "  vec4 f = uPsF[5].zyxw;\n"
    "  vec4 t = texture(s0, vTex0.xy);\n";

// Blend kinds 1-3: the blend graph at vTex0 on s1, the texture at vTex1 on s0.
std::string TwoTextures(int blend) {
  std::string s =
      "ZV_SHADE in vec4 vDiffuse;\n"
      "in vec4 vTex0;  // the blend graph's coordinates\n"
      "in vec4 vTex1;  // the drawn texture's\n"
      "uniform sampler2D s0;  // the drawn texture\n"
      "uniform sampler2D s1;  // the blend graph\n";
  s += blend == 2 ? "uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha; a wipe\n"
                    "// has (0, 0, steepness, edge shift) there instead\n"
                  : "uniform vec4 uPsF[6];  // c5: the texture factor as blue, green, red, alpha\n";
  s +=
      "out vec4 oColor;\n"
      "void main() {\n"
      "  vec4 d = vDiffuse;\n"
      "  vec4 t = texture(s0, vTex1.xy);\n"
      "  vec4 g = texture(s1, vTex0.xy);\n";
  if (blend == 1) s += "  vec4 f = uPsF[5].zyxw;\n";
  return s;
}

// The stage kind's colour of x times the diffuse colour.
std::string StageColour(const std::string& x, int stage) {
  switch (stage) {
    case 2: return "clamp((vec4(1.0) - " + x + ") * d, 0.0, 1.0).rgb";
    case 3: return "clamp((" + x + " * d) * 4.0, 0.0, 1.0).rgb";
    default: return "clamp(" + x + " * d, 0.0, 1.0).rgb";
  }
}

std::string NoBlendGraphBody(int stage, bool ignoreColour, bool ignoreAlpha) {
  std::string s = std::string("  vec4 arg = ") + (ignoreColour ? "f" : "t") + ";\n";
  if (stage == 2) s += "  arg = vec4(1.0) - arg;\n";
  s += "  vec3 rgb = " + StageColour("arg", stage == 2 ? 0 : stage) + ";\n";
  s += std::string("  float alpha = ") + (ignoreAlpha ? "d.a" : "clamp(t * d, 0.0, 1.0).a") + ";\n";
  s += "  vec4 cur = vec4(rgb, alpha);\n";
  if (stage == 1)
    s +=
        "  // Towards the factor (white) as the alpha falls.\n"
        "  cur = clamp(vec4(mix(f, cur, cur.a).rgb, cur.a), 0.0, 1.0);\n";
  return s + "  oColor = cur;\n";
}

// Cross-fade (1) and alpha mask (3): the mixed picture m, then the stage.
std::string MixedBody(int blend, int stage, bool ignoreColour) {
  std::string s = blend == 1 ? "  // The blend graph by the ratio in the factor's alpha over the texture.\n"
                               "  vec4 m = clamp(mix(t, g, f.a), 0.0, 1.0);\n"
                             : "  // The texture's alpha times the blend graph's.\n"
                               "  vec4 m = vec4(t.rgb, clamp(t.a * g.a, 0.0, 1.0));\n";
  s += "  vec3 rgb = " + (ignoreColour ? std::string("d.rgb") : StageColour("m", stage == 1 ? 0 : stage)) + ";\n";
  return s + "  oColor = vec4(rgb, clamp(m.a * d.a, 0.0, 1.0));\n";
}

std::string WipeBody(int stage, bool ignoreColour, bool ignoreAlpha) {
  std::string s =
      "  float steep = uPsF[5].z, shift = uPsF[5].w;\n"
      "  // The blend graph's value moved by the border, then made steeper.\n"
      "  float a0 = clamp(g.a + shift, 0.0, 1.0);\n";
  s += ignoreAlpha ? "  float alpha = clamp((d.a * a0) * steep, 0.0, 1.0);\n"
                   : "  float alpha = clamp(d.a * clamp(t.a * clamp(a0 * steep, 0.0, 1.0), 0.0, 1.0), 0.0, 1.0);\n";
  std::string rgb;
  if (ignoreColour)
    rgb = stage == 2 ? "vec3(1.0) - d.rgb" : "d.rgb";
  else
    rgb = StageColour("t", stage == 1 ? 0 : stage);
  s += "  vec3 rgb = " + rgb + ";\n";
  return s + "  oColor = vec4(rgb, alpha);\n";
}

std::string BaseBlendSource(int blend, int stage, bool ignoreColour, bool ignoreAlpha) {
  std::string s = "#version 330 core\n// Textured, ";
  s += std::string(kBlendKinds[blend]) + ", stage kind " + std::to_string(stage) + " (" + kStageKinds[stage] + ")";
  if (ignoreColour) s += ", colour ignored";
  if (ignoreAlpha) s += ", texture alpha ignored";
  s += ".\n";
  if (blend == 0) {
    s += kOneTexture;
    s += NoBlendGraphBody(stage, ignoreColour, ignoreAlpha);
  } else {
    s += TwoTextures(blend);
    s += blend == 2 ? WipeBody(stage, ignoreColour, ignoreAlpha) : MixedBody(blend, stage, ignoreColour);
  }
  return s + "}\n";
}

// ---------------------------------------------------------------------------
// Blend types

// Declarations and the integer helpers every blend type shares.
const char kBlendTypePreamble[] =
    "in vec4 vTex0;\n"
    "in vec4 vTex1;\n"
    "uniform sampler2D s0;  // the source\n"
    "uniform sampler2D s1;  // the blend graph\n"
    "uniform vec4 uPsF[2];\n"
    "out vec4 oColor;\n"
    "int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }\n"
    "int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }\n"
    "ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }\n"
    "vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }\n"
    "int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }\n";

// A colour blend: each channel moves from the source s towards formula(s, b)
// by the blend alpha times the ratio; the source's alpha stays.
struct ColourBlend {
  const char* name;
  const char* formula;
  const char* helpers;
};
const ColourBlend kColourBlends[] = {
    {"Normal", "b", ""},
    {"Multiple", "(b * s) >> 8", ""},
    {"Difference", "max(s - b, 0)", ""},
    {"Add", "min(s + b, 255)", ""},
    {"Screen", "255 - (((255 - b) * (255 - s)) >> 8)", ""},
    {"Overlay", "min(s < 128 ? (2 * b * s) >> 8 : ((((256 - s) * b + 256 * s) * 2) >> 8) - 255, 255)", ""},
    {"Dodge", "b == 255 ? 255 : min((s * 256) / (255 - b), 255)", ""},
    {"Burn", "max(tdiv((s - 255) * 256, b + 1) + 255, 0)", ""},
    {"Darken", "min(s, b)", ""},
    {"Lighten", "max(s, b)", ""},
    {"SoftLight", "softLight(s, b)",
     "int softLight(int s, int b) {\n"
     "  float e = b < 128 ? 2.0 * (1.0 - float(b) / 255.0) : 0.5 / (float(b) / 255.0);\n"
     "  return clamp(int(pow(float(s) / 255.0, e) * 255.0), 0, 255);\n"
     "}\n"},
    {"HardLight", "min(b < 128 ? (2 * b * s) >> 8 : ((((256 - s) * b + 256 * s) * 2) >> 8) - 255, 255)", ""},
    {"Exclusion", "min((((128 - s) * b + 128 * s) * 2) >> 8, 255)", ""},
};

// The blends that work on the alpha channel: what they do and their main().
struct AlphaBlend {
  const char* name;
  const char* what;
  const char* main;
};
const AlphaBlend kAlphaBlends[] = {
    {"Normal_AlphaCh", "Alpha compositing of the blend graph over the source, the blend alpha times the ratio c0.x",
     "  ivec4 s = bytes(texture(s0, vTex0.xy)), b = bytes(texture(s1, vTex1.xy));\n"
     "  int A = (b.a * int(uPsF[0].x * 256.0)) >> 8;\n"
     "  int D = s.a * (256 - A) + 256 * A;\n"
     "  // Nothing to show: transparent black, as the software path leaves it.\n"
     "  if (D == 0) {\n"
     "    oColor = vec4(0.0);\n"
     "    return;\n"
     "  }\n"
     "  ivec3 o = (s.rgb * s.a * (256 - A) + b.rgb * A * 256) / D;\n"
     "  oColor = unbytes(ivec4(o, D >> 8));\n"},
    {"Add_AlphaCh",
     "Additive alpha compositing of the blend graph over the source, the blend alpha times the ratio c0.x",
     "  ivec4 s = bytes(texture(s0, vTex0.xy)), b = bytes(texture(s1, vTex1.xy));\n"
     "  int A = (b.a * int(uPsF[0].x * 256.0)) >> 8;\n"
     "  int E = (s.a * (256 - A) + 256 * A) >> 8;\n"
     "  if (E == 0) {\n"
     "    oColor = vec4(0.0);\n"
     "    return;\n"
     "  }\n"
     "  ivec3 o = min((s.rgb * s.a + b.rgb * A) / E, 255);\n"
     "  oColor = unbytes(ivec4(o, E));\n"},
    {"Multiple_AOnly", "The source's colour with its alpha multiplied by the blend graph's, by the ratio c0.x",
     "  ivec4 s = bytes(texture(s0, vTex0.xy)), b = bytes(texture(s1, vTex1.xy));\n"
     "  int r = int(uPsF[0].x * 256.0);\n"
     "  int a = sar(s.a * 65536 + (((b.a * s.a) >> 8) - s.a) * r * 255, 16);\n"
     "  oColor = unbytes(ivec4(s.rgb, a));\n"},
};

std::string BlendTypeSource(const std::string& comment, const std::string& helpers, const std::string& main) {
  return "#version 330 core\n// " + comment + ".\n" + kBlendTypePreamble + helpers + "void main() {\n" + main + "}\n";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> BaseBlendSources() {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < 64; ++i) {
    const int blend = i / 16, stage = i / 4 % 4, colour = i / 2 % 2, alpha = i % 2;
    const std::string name = "ps_blend" + std::to_string(blend) + "_type" + std::to_string(stage) + "_igcolor" +
                             std::to_string(colour) + "_igtalpha" + std::to_string(alpha) + ".pso";
    out.emplace_back(name, BaseBlendSource(blend, stage, colour != 0, alpha != 0));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> BlendTypeSources() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ColourBlend& b : kColourBlends) {
    const std::string main = std::string(
                                 "  ivec4 s4 = bytes(texture(s0, vTex0.xy)), b4 = bytes(texture(s1, vTex1.xy));\n"
                                 "  int k = b4.a * int(uPsF[0].x * 256.0);\n"
                                 "  ivec3 o;\n"
                                 "  for (int i = 0; i < 3; ++i) {\n"
                                 "    int s = s4[i], b = b4[i];\n"
                                 "    o[i] = (s * 65536 + ((") +
                             b.formula +
                             ") - s) * k) >> 16;\n"
                             "  }\n"
                             "  oColor = unbytes(ivec4(o, s4.a));\n";
    const std::string comment = std::string("Blend type ") + b.name +
                                ": the blend graph (s1) over the source (s0) by its alpha times the ratio c0.x";
    out.emplace_back(std::string("BasBF_") + b.name + ".pso", BlendTypeSource(comment, b.helpers, main));
  }
  for (const AlphaBlend& b : kAlphaBlends) {
    out.emplace_back(std::string("BasBF_") + b.name + ".pso", BlendTypeSource(b.what, "", b.main));
  }
  return out;
}

}  // namespace zvapack
