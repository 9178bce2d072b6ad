// The base blend slots', the blend types' and the filter passes' GLSL, formed
// from shared parts.
#include <string>
#include <utility>
#include <vector>

#include "zvapack.h"

namespace zvapack {
namespace {

// The integer helpers of the shaders that work on whole 0..255 steps (the
// blend types and most filter passes): shifts and divisions as the software
// path rounds them, bytes to and from colours, luminance times 4096.
const char kIntegerHelpers[] =
    "int sar(int x, int n) { return x >= 0 ? x >> n : ~((~x) >> n); }\n"
    "int tdiv(int a, int b) { int q = abs(a) / abs(b); return (a < 0) != (b < 0) ? -q : q; }\n"
    "ivec4 bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }\n"
    "vec4 unbytes(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }\n"
    "int luma4096(ivec4 c) { return 1224 * c.r + 2404 * c.g + 466 * c.b; }\n";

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

// The declarations every blend type shares.
const char kBlendTypeDeclarations[] =
    "in vec4 vTex0;\n"
    "in vec4 vTex1;\n"
    "uniform sampler2D s0;  // the source\n"
    "uniform sampler2D s1;  // the blend graph\n"
    "uniform vec4 uPsF[2];\n"
    "out vec4 oColor;\n";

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
  return "#version 330 core\n// " + comment + ".\n" + kBlendTypeDeclarations + kIntegerHelpers + helpers +
         "void main() {\n" + main + "}\n";
}

// ---------------------------------------------------------------------------
// Filter passes

// "// " before each line of a comment.
std::string Comment(const std::string& text) {
  std::string s = "// ";
  for (char c : text) s += c == '\n' ? std::string("\n// ") : std::string(1, c);
  return s + "\n";
}

// A pass reads its source on s0 at vTex0; uniforms are its sampler and
// constant declarations. A pass on whole 0..255 steps (integer) gets the
// integer helpers.
std::string PassSource(const std::string& comment, const std::string& uniforms, bool integer, const std::string& main) {
  return "#version 330 core\n" + Comment(comment) + "in vec4 vTex0;\n" + uniforms + "out vec4 oColor;\n" +
         (integer ? kIntegerHelpers : "") + "void main() {\n" + main + "}\n";
}

std::string Constants(int count) { return "uniform vec4 uPsF[" + std::to_string(count) + "];\n"; }

// The uniforms of a pass on whole steps: the pass source, s1 when it has a
// note, then the constants.
std::string StepUniforms(int constants, const char* s1Note = nullptr) {
  std::string s = "uniform sampler2D s0;  // the pass source\n";
  if (s1Note) s += std::string("uniform sampler2D s1;  // ") + s1Note + "\n";
  return constants ? s + Constants(constants) : s;
}

const char kFetchBytes[] = "  ivec4 c = bytes(texture(s0, vTex0.xy));\n";

// Pixels past the luminance threshold c0.x are filled with c2 or not written.
std::pair<std::string, std::string> BrightClip(bool fill, bool greater) {
  const std::string name = std::string("BrightClip") + (fill ? "Fill" : "") + (greater ? "Greater" : "Less");
  const std::string comment = std::string("Pixels whose luminance is ") + (greater ? "above" : "below") + " c0.x " +
                              (fill ? "become the fill colour c2" : "are not written") + "; the others stay.";
  std::string main = std::string(kFetchBytes) +
                     "  int t = int(uPsF[0].x * 255.0 * 4096.0);\n"
                     "  bool clipped = luma4096(c) " +
                     (greater ? ">" : "<") + " t;\n";
  main += fill ? "  oColor = clipped ? unbytes(ivec4(clamp(uPsF[2] * 255.0, 0.0, 255.0))) : unbytes(c);\n"
               : "  if (clipped) discard;\n"
                 "  oColor = unbytes(c);\n";
  return {name, PassSource(comment, StepUniforms(3), true, main)};
}

std::pair<std::string, std::string> GradientMap(bool reversed) {
  const std::string comment =
      std::string("Each pixel takes the colour of the gradient's first row (s1) at its luminance") +
      (reversed ? " reversed" : "") + ";\nc1 = (gradient width, its first texel x, y).";
  // The plain map keeps the reversal's line, blank but for its indent.
  const std::string main = std::string(kFetchBytes) + "  int i = luma4096(c) >> 12;\n  " +
                           (reversed ? "i = 255 - i;" : "") +
                           "\n"
                           "  int x = (i * int(uPsF[1].x)) >> 8;\n"
                           "  oColor = texelFetch(s1, ivec2(int(uPsF[1].y) + x, int(uPsF[1].z)), 0);\n";
  return {reversed ? "GradientMapRev" : "GradientMap",
          PassSource(comment, StepUniforms(2, "the gradient"), true, main)};
}

// The HSB filter's colour pass: brightness, then to hue, saturation and
// lightness, the hue set (lock) or added, the saturation scaled, and back.
std::pair<std::string, std::string> Hsb(bool lockHue) {
  const std::string comment =
      lockHue ? "The HSB filter with the hue set: c0 = (6 hue, saturation, brightness)."
              : "The HSB filter's first pass with the hue added: c0 = (6 hue, saturation, brightness).\n"
                "It writes the final colour; the second pass copies it.";
  std::string main =
      "  ivec4 s = bytes(texture(s0, vTex0.xy));\n"
      "  int B = int(clamp(uPsF[0].z, -1.0, 1.0) * 256.0);\n"
      "  ivec3 c = s.rgb;\n"
      "  for (int i = 0; i < 3; ++i) c[i] = B <= 0 ? (c[i] * (B + 256)) >> 8 : c[i] + (((255 - c[i]) * B) >> 8);\n"
      "  int mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));\n"
      "  int L = (mx + mn) >> 1;\n"
      "  int H = 0, S = 0;\n"
      "  if (mx != mn) {\n"
      "    int d = mx - mn;\n"
      "    S = (d * 256) / (L > 128 ? 512 - mx - mn : mx + mn);\n"
      "    int rc = ((mx - c.r) * 256) / d, gc = ((mx - c.g) * 256) / d, bc = ((mx - c.b) * 256) / d;\n"
      "    if (c.r == mx)\n"
      "      H = bc - gc;\n"
      "    else if (c.g == mx)\n"
      "      H = rc - bc + 512;\n"
      "    else\n"
      "      H = gc - rc + 1024;\n"
      "    if (H < 0) H += 1536;\n"
      "  }\n"
      "  int hue = int(uPsF[0].x * 256.0);\n";
  main += lockHue ? "  H = hue;\n"
                    "  if (H > 1535) H -= 1536;\n"
                  : "  H = H + hue;\n"
                    "  H -= tdiv(H, 1536) * 1536;\n"
                    "  if (H < 0) H += 1536;\n";
  main +=
      "  S = min(sar((int(uPsF[0].y * 256.0) + 256) * S, 8), 256);\n"
      "  int f = H & 255;\n"
      "  ivec3 o;\n"
      "  int sector = H >> 8;\n"
      "  if (sector == 0) o = ivec3(255, f, 0);\n"
      "  else if (sector == 1) o = ivec3(255 - f, 255, 0);\n"
      "  else if (sector == 2) o = ivec3(0, 255, f);\n"
      "  else if (sector == 3) o = ivec3(0, 255 - f, 255);\n"
      "  else if (sector == 4) o = ivec3(f, 0, 255);\n"
      "  else o = ivec3(255, 0, 255 - f);\n"
      "  int k = 256 - S;\n"
      "  for (int i = 0; i < 3; ++i) {\n"
      "    o[i] += sar((128 - o[i]) * k, 8);\n"
      "    o[i] = L <= 128 ? (2 * L * o[i]) >> 8 : o[i] + (((255 - o[i]) * (L - 128) * 2) >> 8);\n"
      "  }\n"
      "  oColor = unbytes(ivec4(o & 255, s.a));\n";
  return {lockHue ? "Hsb_HSB_HLOCK" : "Hsb_RGB_TO_HSB", PassSource(comment, StepUniforms(3), true, main)};
}

// The mean of a number of bilinear fetches, one per offset constant.
std::pair<std::string, std::string> DownScale(int factor, int fetches) {
  const std::string n = std::to_string(fetches);
  const std::string comment = "The mean of " + n +
                              " bilinear fetches at the output pixel's centre plus c0.. (offsets in texture units),\n"
                              "rounded down to whole steps.";
  const std::string main = "  vec4 sum = vec4(0.0);\n  for (int i = 0; i < " + n +
                           "; ++i) sum += texture(s0, vTex0.xy + uPsF[i].xy);\n"
                           "  // The software sum is shifted down: the mean rounded toward zero.\n"
                           "  oColor = floor(sum / " +
                           n + ".0 * 255.0 + 0.001) / 255.0;\n";
  return {"DownScaleX" + std::to_string(factor),
          PassSource(comment, "uniform sampler2D s0;\n" + Constants(fetches), false, main)};
}

// One direction of a blur of width pixels: the centre and width / 2 - 1 offset pairs.
std::pair<std::string, std::string> Gauss(int width) {
  const std::string w = std::to_string(width);
  const std::string comment = "One direction of a " + w +
                              "-pixel Gauss blur: c0.xy the texture size, c1..c4 the weights,\n"
                              "c5.. the sample offsets; each offset fetch is the mean of two texels.";
  const std::string main =
      "  vec2 p = vTex0.xy;\n"
      "  vec4 sum = uPsF[1].x * texture(s0, p);\n"
      "  for (int k = 1; k < " +
      std::to_string(width / 2) +
      "; ++k) {\n"
      "    vec2 d = uPsF[5 + k].xy;\n"
      "    sum += uPsF[1 + k / 4][k % 4] * (texture(s0, p + d) + texture(s0, p - d));\n"
      "  }\n"
      "  oColor = sum;\n";
  return {std::string("Gauss_") + (width < 10 ? "0" : "") + w + "Pixel_PS",
          PassSource(comment, "uniform sampler2D s0;\n" + Constants(21), false, main)};
}

// The passes of no family. A pass on whole steps starts from the source's bytes c.
struct SinglePass {
  const char* name;
  const char* comment;
  int constants;
  const char* s1Note;
  bool integer;
  const char* main;  // after the fetch of c
};
const SinglePass kSinglePasses[] = {
    {"Hsb_HSB_TO_RGB", "The HSB filter's second pass: the first pass wrote the final colour.", 0, nullptr, false,
     "  oColor = texture(s0, vTex0.xy);\n"},
    {"Invert", "R, G and B inverted; alpha kept.", 0, nullptr, true, "  oColor = unbytes(ivec4(255 - c.rgb, c.a));\n"},
    {"Level",
     "Levels through the gamma table at s1 (256 x 1, the entry in every channel):\n"
     "c0 = (input min, 1 / (max - min), output min, output max), c1 = the same as whole\n"
     "0..255 steps (min, range, output min, output range); a range of 0 is a step at min.",
     2, "the gamma table", true,
     "  ivec4 k = ivec4(uPsF[1]);\n"
     "  ivec3 o;\n"
     "  for (int i = 0; i < 3; ++i) {\n"
     "    int x = k.y <= 0 ? (c[i] <= k.x ? 0 : 255) : clamp(tdiv((c[i] - k.x) * 256, k.y), -1, 256);\n"
     "    int v = int(texelFetch(s1, ivec2(clamp(x, 0, 255), 0), 0).r * 255.0 + 0.5);\n"
     "    o[i] = (v * k.w + k.z * 256) >> 8;\n"
     "  }\n"
     "  oColor = unbytes(ivec4(o & 255, c.a));\n"},
    {"Mono", "Luminance plus a tint: c0 the weights, c1 the tint (R, G, B).", 2, nullptr, true,
     "  int y = luma4096(c);\n"
     "  ivec3 o = ivec3(uPsF[1].xyz * 255.0 * 4096.0);\n"
     "  oColor = unbytes(ivec4(sar(y + o.x, 12), sar(y + o.y, 12), sar(y + o.z, 12), c.a));\n"},
    {"PremultipliedAlpha", "R, G and B multiplied by alpha.", 0, nullptr, true,
     "  oColor = unbytes(ivec4((c.rgb * c.a) >> 8, c.a));\n"},
    {"TwoColor", "Colour c1 below the threshold c0.w (luminance weights c0.xyz), else colour c2, alpha included.", 3,
     nullptr, true,
     "  int t = int(uPsF[0].w * 255.0 + 0.5) * 4096;\n"
     "  vec4 colour = luma4096(c) >= t ? uPsF[2] : uPsF[1];\n"
     "  oColor = unbytes(ivec4(clamp(colour * 255.0, 0.0, 255.0)));\n"},
};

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

std::vector<std::pair<std::string, std::string>> FilterPassSources() {
  std::vector<std::pair<std::string, std::string>> out;
  for (int fill = 0; fill < 2; ++fill)
    for (int greater = 0; greater < 2; ++greater) out.push_back(BrightClip(fill != 0, greater != 0));
  for (int factor = 2, fetches = 1; factor <= 8; factor *= 2, fetches *= 4) out.push_back(DownScale(factor, fetches));
  for (int width = 8; width <= 32; width *= 2) out.push_back(Gauss(width));
  out.push_back(GradientMap(false));
  out.push_back(GradientMap(true));
  out.push_back(Hsb(true));
  out.push_back(Hsb(false));
  for (const SinglePass& p : kSinglePasses) {
    std::string main = p.main;
    if (p.integer) main = kFetchBytes + main;
    out.emplace_back(p.name, PassSource(p.comment, StepUniforms(p.constants, p.s1Note), p.integer, main));
  }
  for (auto& named : out) named.first += ".pso";
  return out;
}

}  // namespace zvapack
