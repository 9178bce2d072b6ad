// The RGBA-mix shaders' GLSL, formed from one template.
#include <string>
#include <utility>
#include <vector>

#include "zvapack.h"

namespace zvapack {
namespace {

const char kTemplate[] =
    "#version 330 core\n"
    "// RGBA mix: @WHAT@.\n"
    "in vec4 vTex0;  // the source's coordinates\n"
    "in vec4 vTex1;  // the blend graph's\n"
    "uniform sampler2D s0;  // the source\n"
    "uniform sampler2D s1;  // the blend graph\n"
    "@DECL@"
    "out vec4 oColor;\n"
    "void main() {\n"
    "  vec4 src = texture(s0, vTex0.xy), blend = texture(s1, vTex1.xy);\n"
    "  oColor = vec4(@R@, @G@, @B@, @A@);\n"
    "}\n";

const char kLetters[] = "RGBA";

void Replace(std::string* s, const std::string& key, const std::string& value) {
  for (size_t at = s->find(key); at != std::string::npos; at = s->find(key, at + value.size()))
    s->replace(at, key.size(), value);
}

// A selector's pick: 0..3 the source's channel, 4..7 the blend graph's.
std::string Pick(int selector) {
  static const char* const kChannels[4] = {"r", "g", "b", "a"};
  return std::string(selector < 4 ? "src." : "blend.") + kChannels[selector & 3];
}

std::string Form(const std::string& what, const std::string& decl, const std::string picks[4]) {
  std::string s = kTemplate;
  Replace(&s, "@WHAT@", what);
  Replace(&s, "@DECL@", decl);
  Replace(&s, "@R@", picks[0]);
  Replace(&s, "@G@", picks[1]);
  Replace(&s, "@B@", picks[2]);
  Replace(&s, "@A@", picks[3]);
  return s;
}

std::string Fixed(const int sel[4]) {
  std::string picks[4], what = "channels";
  for (int i = 0; i < 4; ++i) {
    picks[i] = Pick(sel[i]);
    what += std::string(" ") + picks[i];
  }
  return Form(what, "", picks);
}

}  // namespace

std::vector<std::string> RgbaMixTableSources() {
  std::vector<std::string> out;
  for (int e = 0; e < 256; ++e) {
    const int sel[4] = {e >> 6 & 3, e >> 4 & 3, e >> 2 & 3, e & 3};
    out.push_back(Fixed(sel));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> RgbaMixNamedSources() {
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const int colour[3], int alpha) {
    std::string name = "RGBAMix_";
    for (int i = 0; i < 3; ++i) name += std::string("S") + kLetters[colour[i]];
    name += std::string("B") + kLetters[alpha] + ".pso";
    const int sel[4] = {colour[0], colour[1], colour[2], 4 + alpha};
    out.emplace_back(name, Fixed(sel));
  };
  // One colour channel of the source as grey, and the source's colour, each
  // under one channel of the blend graph as alpha.
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 4; ++a) {
      const int colour[3] = {c, c, c};
      add(colour, a);
    }
  for (int a = 0; a < 4; ++a) {
    const int colour[3] = {0, 1, 2};
    add(colour, a);
  }
  // Any selectors: c1 holds each selector plus 0.5.
  const std::string picks[4] = {"Pick(src, blend, uPsF[1].x)", "Pick(src, blend, uPsF[1].y)",
                                "Pick(src, blend, uPsF[1].z)", "Pick(src, blend, uPsF[1].w)"};
  const std::string decl =
      "uniform vec4 uPsF[2];  // c1: the selectors plus 0.5\n"
      "float Pick(vec4 src, vec4 blend, float selector) {\n"
      "  int i = clamp(int(selector), 0, 7);\n"
      "  return i < 4 ? src[i] : blend[i - 4];\n"
      "}\n";
  out.emplace_back("RGBAMix_Base.pso", Form("the channels the selectors in c1 pick", decl, picks));
  return out;
}

}  // namespace zvapack
