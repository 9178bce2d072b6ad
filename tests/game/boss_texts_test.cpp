// The boss texts as the game holds them (CP932 from the compiler) against an
// iconv conversion of their UTF-8 source, both ways.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "texts.h"

namespace {

// Converts with iconv; false when a character does not convert.
bool Convert(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buf(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = buf.data();
  size_t room = buf.size();
  const size_t r = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || left != 0) return false;
  out->assign(buf.data(), buf.size() - room);
  return true;
}

// The string literals of the source file, in order.
std::vector<std::string> SourceLiterals() {
  std::ifstream f(ZARVO_FIXTURES "/../../game/texts.cpp");
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> out;
  const std::regex lit("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), lit); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

TEST(BossTexts, HeldBytesAreTheSourceInCp932BothWays) {
  std::vector<const char*> held = {kBossAName};
  for (const auto* scene : {kBossAIntro, kBossADefeat})
    for (int k = 0; k < 6; ++k)
      for (int n = 0; n < 3; ++n) held.push_back(scene[k][n]);
  // Every literal of the source converts to CP932 and back unchanged (a
  // look-alike comes back as another character).
  std::vector<std::string> converted;
  for (const std::string& utf8 : SourceLiterals()) {
    std::string cp932, back;
    ASSERT_TRUE(Convert("UTF-8", "CP932", utf8, &cp932)) << utf8;
    ASSERT_TRUE(Convert("CP932", "UTF-8", cp932, &back)) << utf8;
    EXPECT_EQ(back, utf8);
    converted.push_back(cp932);
  }
  // What the game holds is one of those conversions, byte for byte.
  for (const char* h : held)
    EXPECT_NE(std::find(converted.begin(), converted.end(), std::string(h)), converted.end()) << h;
}

}  // namespace
