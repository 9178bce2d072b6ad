// The text table: code page 932 bytes that are the source's own text, byte
// lengths the drawing rests on, pages that fill the lines their scenes give,
// and lines that fit their boxes in the game's real fonts.
#include "texts.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "draw_port.h"
#include "game/game_run_fixture.h"
#include "graphics/text/font_draw.h"
#include "graphics/screen/screen_fixture.h"
#include "mainloop.h"
#include "platform/gdi/glyph_source.h"
#include "res_table.h"
#include "zarvo.h"

namespace {

TEST(Texts, AreCp932WithTheirByteLengths) {
  struct Case {
    const char* text;
    size_t bytes;
    const char* head;  // the first bytes
  } cases[] = {
      {kTextPauseTitle, 6, "\x8b\x78\x8c\x65"},
      {kTextPauseResume, 20, "\x8c\x88\x92\xe8"},
      {kTextPauseToTitle, 26, "\x8e\xe6\x8f\xc1"},
      {kTextPauseConfirm, 28, "\x96\x7b\x93\x96"},
      {kTextHiscoreTitle, 12, "\x83\x6e\x83\x43"},
      {kTextHiscoreValue, 33, "\x83\x6e\x83\x43"},
      {kTextRecordInvalid, 36, "\x8f\x88\x97\x9d"},
      {kTextPressAnyKey, 72, "Pres"},
      {kTextTitleHelp[3], 22, "\x8d\xc5\x8d\x82"},
      {kTextWindowTitle, 19, "\x82\xe0\x82\xae"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::strlen(c.text), c.bytes) << c.text;
    EXPECT_EQ(std::string(c.text, 4), std::string(c.head, 4)) << c.text;
  }
  EXPECT_STREQ(kTextTitleHelp[0], "");
  for (int i = 1; i <= 4; ++i) EXPECT_GT(std::strlen(kTextTitleHelp[i]), 0u) << i;
}

// ---- the source against what the game holds ----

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

// The text in CP932, when it converts there and back to itself (a look-alike
// comes back as another character).
bool RoundTrips(const std::string& utf8, std::string* cp932) {
  std::string back;
  return Convert("UTF-8", "CP932", utf8, cp932) && Convert("CP932", "UTF-8", *cp932, &back) && back == utf8;
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(TextSource, OnlyCharactersThatComeBackFromCp932) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {U8(u8"\uFF5E"), true},    // fullwidth tilde: the code page's wave dash
      {U8(u8"\u301C"), false},   // wave dash: encodes, comes back as U+FF5E
      {U8(u8"\uFF0D"), true},    // fullwidth hyphen-minus
      {U8(u8"\u2212"), false},   // minus sign: comes back as U+FF0D
      {U8(u8"\u266A"), true},    // the note sign
      {U8(u8"\u00E9"), false},   // not in the code page
      {U8(u8"もぐロッカ？"), true},
  };
  for (const auto& c : cases) {
    std::string cp932;
    EXPECT_EQ(RoundTrips(c.text, &cp932), c.ok) << c.text;
  }
}

// Each definition of the source with its string literals in order.
std::map<std::string, std::vector<std::string>> SourceDefinitions() {
  std::ifstream f(ZARVO_FIXTURES "/../../game/texts.cpp");
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string src = ss.str();
  std::map<std::string, std::vector<std::string>> out;
  const std::regex name(R"(\b(k[A-Z]\w*)\s*(\[[^\]]*\]\s*)*=)");
  std::string statement;
  std::vector<std::string> literals;
  bool line_start = true;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if ((line_start && c == '#') || src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
      line_start = true;
      continue;
    }
    line_start = c == '\n';
    if (c == '"') {
      const size_t end = src.find('"', i + 1);
      if (end == std::string::npos) break;
      literals.push_back(src.substr(i + 1, end - i - 1));
      statement += "\"\"";
      i = end;
    } else if (c == ';') {
      std::smatch m;
      if (std::regex_search(statement, m, name)) out[m[1].str()] = literals;
      statement.clear();
      literals.clear();
    } else {
      statement += c;
    }
  }
  return out;
}

template <size_t N>
std::vector<const char*> Pages(const char* const (&pages)[N][3]) {
  std::vector<const char*> v;
  for (const auto& page : pages) v.insert(v.end(), page, page + 3);
  return v;
}

// Every text the game holds, by its name in the source, in source order.
std::map<std::string, std::vector<const char*>> HeldTexts() {
  std::vector<const char*> staff;
  for (const StaffText& s : kTextStaff) staff.insert(staff.end(), {s.role, s.name, s.second});
  return {
      {"kTextWindowTitle", {kTextWindowTitle}},
      {"kTextPressAnyKey", {kTextPressAnyKey}},
      {"kTextTitleHelp", {kTextTitleHelp, kTextTitleHelp + 5}},
      {"kTextPauseTitle", {kTextPauseTitle}},
      {"kTextPauseResume", {kTextPauseResume}},
      {"kTextPauseToTitle", {kTextPauseToTitle}},
      {"kTextPauseConfirm", {kTextPauseConfirm}},
      {"kTextHiscoreTitle", {kTextHiscoreTitle}},
      {"kTextHiscoreValue", {kTextHiscoreValue}},
      {"kTextHiscoreBack", {kTextHiscoreBack}},
      {"kTextFps", {kTextFps}},
      {"kTextRecordInvalid", {kTextRecordInvalid}},
      {"kTextNoConfigFile", {kTextNoConfigFile}},
      {"kTextBadWindowScale", {kTextBadWindowScale}},
      {"kTextNoPicture", {kTextNoPicture}},
      {"kTextBgmCaption", {kTextBgmCaption, kTextBgmCaption + 5}},
      {"kTextStaff", staff},
      {"kBossAName", {kBossAName}},
      {"kBossBName", {kBossBName}},
      {"kBossCName", {kBossCName}},
      {"kBossDName", {kBossDName}},
      {"kBossEName", {kBossEName}},
      {"kBossAIntro", Pages(kBossAIntro)},
      {"kBossADefeat", Pages(kBossADefeat)},
      {"kBossBIntro", Pages(kBossBIntro)},
      {"kBossBDefeat", Pages(kBossBDefeat)},
      {"kBossCIntro", Pages(kBossCIntro)},
      {"kBossCDefeat", Pages(kBossCDefeat)},
      {"kBossDIntro", Pages(kBossDIntro)},
      {"kBossDDefeat", Pages(kBossDDefeat)},
      {"kBossEIntro", Pages(kBossEIntro)},
      {"kBossEDefeat", Pages(kBossEDefeat)},
  };
}

// Each literal of the source comes back from CP932, and its iconv conversion
// is, byte for byte, the string the game holds in its place.
TEST(TextSource, HeldBytesAreTheIconvConversionOfEachLiteral) {
  const auto source = SourceDefinitions();
  const auto held = HeldTexts();
  std::vector<std::string> names, held_names;
  for (const auto& [n, lits] : source) names.push_back(n);
  for (const auto& [n, texts] : held) held_names.push_back(n);
  ASSERT_EQ(names, held_names);  // no text of the table goes unchecked
  for (const auto& [n, lits] : source) {
    SCOPED_TRACE(n);
    const std::vector<const char*>& texts = held.at(n);
    ASSERT_EQ(lits.size(), texts.size());
    for (size_t i = 0; i < lits.size(); ++i) {
      ASSERT_EQ(lits[i].find('\\'), std::string::npos) << "escapes are not read: " << lits[i];
      std::string cp932;
      EXPECT_TRUE(RoundTrips(lits[i], &cp932)) << lits[i];
      EXPECT_EQ(cp932, std::string(texts[i])) << lits[i];
    }
  }
}

// ---- structure ----

TEST(Texts, FixedNamesAndEveryBossNamed) {
  EXPECT_STREQ(kBossBName, "もぐロッカ？");
  EXPECT_STREQ(kBossDName, "真のもぐロッカ(？)");
  for (const char* name : {kBossAName, kBossCName, kBossEName}) EXPECT_GT(std::strlen(name), 0u);
}

// Each caption is one line "♪title / composer" whose x, 410 - 8 x bytes, stays
// on the field.
TEST(Texts, CaptionsCarryTheNoteSignTitleAndComposerOnTheField) {
  for (int n = 0; n < kBgmCount; ++n) {
    SCOPED_TRACE(n);
    const std::string c = kTextBgmCaption[n];
    EXPECT_EQ(c.rfind("\x81\xF4", 0), 0u);  // the note sign
    const size_t slash = c.find(" / ");
    ASSERT_NE(slash, std::string::npos);
    EXPECT_GT(slash, 2u);                   // a title
    EXPECT_GT(c.size(), slash + 3);         // a composer
    EXPECT_GE(410 - 8 * static_cast<int>(c.size()), 0);
    for (int m = 0; m < n; ++m) EXPECT_STRNE(kTextBgmCaption[m], c.c_str()) << m;
  }
}

TEST(Texts, StaffRollTitleVersionSecondNamesAndCredit) {
  EXPECT_STREQ(kTextStaff[0].role, "もぐロッカ");
  EXPECT_STREQ(kTextStaff[0].name, "Ver1.20b");
  for (int k = 0; k < kStaffTextCount; ++k) {
    EXPECT_GT(std::strlen(kTextStaff[k].role), 0u) << k;
    EXPECT_GT(std::strlen(kTextStaff[k].name), 0u) << k;
    EXPECT_EQ(kTextStaff[k].second[0] != '\0', k == 5 || k == 7) << k;
  }
}

// The lines each page fills, as each boss's scenes give them ('#' filled).
TEST(Texts, EveryPageFillsTheLinesOfItsScene) {
  struct Scene {
    const char* name;
    std::vector<const char*> texts;
    std::vector<const char*> filled;
  };
  const Scene scenes[] = {
      {"A intro", Pages(kBossAIntro), {"#..", "#..", "###", "#..", "##.", "##."}},
      {"A defeat", Pages(kBossADefeat), {"###", "#..", "#..", "#..", "#..", "#.."}},
      {"B intro", Pages(kBossBIntro), {"#..", "#..", "#.."}},
      {"B defeat", Pages(kBossBDefeat), {"##.", "##.", "##.", "#..", "#..", "#..", "#..", "#..", "#.."}},
      {"C intro", Pages(kBossCIntro), {"###", "#..", "##.", "##.", "###", "#..", "###", "###"}},
      {"C defeat", Pages(kBossCDefeat), {"##.", "##.", "##.", "###"}},
      {"D intro", Pages(kBossDIntro), {"###", "#..", "##.", "##.", "###", "##.", "##.", "#.."}},
      {"D defeat", Pages(kBossDDefeat), {"###", "##.", "###", "#..", "##.", "#.."}},
      {"E intro", Pages(kBossEIntro), {"##.", "##.", "#..", "##.", "#.#", "#..", "###"}},
      {"E defeat", Pages(kBossEDefeat),
       {"##.", "##.", "###", "##.", "##.", "#..", "#..", "###", "#..", "#..", "#.#", "###"}},
  };
  for (const Scene& sc : scenes) {
    ASSERT_EQ(sc.texts.size(), 3 * sc.filled.size()) << sc.name;
    for (size_t k = 0; k < sc.filled.size(); ++k)
      for (int n = 0; n < 3; ++n) {
        const char* line = sc.texts[3 * k + n];
        ASSERT_NE(line, nullptr) << sc.name << " page " << k + 1;
        EXPECT_EQ(line[0] != '\0', sc.filled[k][n] == '#') << sc.name << " page " << k + 1 << " line " << n + 1;
      }
  }
}

// ---- widths in the game's fonts ----

bool HasJapaneseFace() {
  std::unique_ptr<GlyphSource> source = CreateSystemGlyphSource();
  std::unique_ptr<GlyphFace> face =
      source ? source->OpenFace(reinterpret_cast<const char*>(u8"ＭＳ ゴシック"), "ja", 0) : nullptr;
  return face && face->HasChar(0x3042);
}

// The engine headless with the game's fonts.
class TextWidthTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    if (!HasJapaneseFace())
      GTEST_SKIP() << "no Japanese face (fonts-ipafont-gothic): the text widths are not checked";
    ASSERT_EQ(SetScreenMode(640, 480, 32, 0), 0);
    ASSERT_EQ(InitEngine(), 0);
    port_attach_engine(true);
    port_create_fonts();
  }
  void TearDown() override {
    port_attach_engine(false);
    ScreenFixture::TearDown();
  }
  // The width the engine draws the text with, in the game's font of that size.
  static int Width(const char* text, int font_size) {
    int size[2] = {0, 0};
    const int font = port_font_handle(font_size);
    EXPECT_GE(font, 0) << font_size;
    EXPECT_GE(DrawTextFromCache(0, 0, 0, text, 0, nullptr, nullptr, font, 0, -1, 0, size), 0) << text;
    return size[0];
  }
};

// A page's lines start at x 26 in the 400-pixel window centred on x 210; they
// end before its inner border (9 pixels in), so well within 400 pixels.
TEST_F(TextWidthTest, DialogueLinesFitTheWindow) {
  constexpr int kLineX = 26, kInnerRight = 210 + 200 - 9;
  std::vector<const char*> lines;
  for (const auto& v : {Pages(kBossAIntro), Pages(kBossADefeat), Pages(kBossBIntro), Pages(kBossBDefeat),
                        Pages(kBossCIntro), Pages(kBossCDefeat), Pages(kBossDIntro), Pages(kBossDDefeat),
                        Pages(kBossEIntro), Pages(kBossEDefeat)})
    lines.insert(lines.end(), v.begin(), v.end());
  int widest = 0;
  for (const char* line : lines) {
    const int w = Width(line, 21);
    EXPECT_LE(kLineX + w, kInnerRight) << line;
    widest = std::max(widest, w);
  }
  EXPECT_LE(widest, 400);
  EXPECT_GT(widest, 0);
}

// The field is 420 pixels wide: captions (from x 410 - 8 x bytes), staff roll
// names (x 45 in the 20-pixel font) and boss names (x 5, 13-pixel font) end on it.
TEST_F(TextWidthTest, CaptionsStaffAndNamesEndOnTheField) {
  for (const char* c : kTextBgmCaption)
    EXPECT_LE(410 - 8 * static_cast<int>(std::strlen(c)) + Width(c, 16), 420) << c;
  for (const StaffText& s : kTextStaff)
    for (const char* t : {s.role, s.name, s.second}) EXPECT_LE(45 + Width(t, 20), 420) << t;
  for (const char* n : {kBossAName, kBossBName, kBossCName, kBossDName, kBossEName}) EXPECT_LE(5 + Width(n, 13), 420);
}

// ---- a page on the screen, for a person to look at ----

struct PagePicture {
  int step = 0;
  bool tapped = false;
  bool written = false;
} picture;

uint32_t Rgb(int x, int y) {
  const MEMIMG& s = ScreenMemImg;
  const uint8_t* row = s.pixels + static_cast<size_t>(y) * s.body->pitch;
  if (s.body->format == MEMIMG_FORMAT_565) {
    const uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
    return (p >> 11 & 31) << 19 | (p >> 5 & 63) << 10 | (p & 31) << 3;
  }
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Plays a story game to boss A's third intro page (the opponent's three
// lines), waits for its window to come in and writes the frame.
void PlayToThePage() {
  VirtualClockAdvanceUs(17000);
  GameState& g = G();
  StageState& s = g.stage;
  if (g.timing.frame_count > 6000) set_quit_tag("the page never came");
  if (picture.tapped) {
    ScriptReleaseAllKeys();
    picture.tapped = false;
    return;
  }
  switch (picture.step) {
    case 0:
      if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count == 10) {
        ScriptKey(DIK_C, 1);
        picture.tapped = true;
        picture.step++;
      }
      break;
    case 1:
      if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count > 360) {
        ScriptKey(DIK_Z, 1);
        picture.tapped = true;
        picture.step++;
      }
      break;
    case 2:
      if (s.game_state() == GameStateId::Stage && s.talk.event_mode && s.talk.talking(2) && s.talk.line(2, 2)[0] != '\0' &&
          g.en[0].step.timer == 60) {
        const std::string path = std::string(ZARVO_BINARY_DIR) + "/boss_a_page.png";
        picture.written = WritePngFile(path, 640, 480, 3, [](int x, int y) { return Rgb(x, y); });
        set_quit_tag("seen");
      }
      break;
    default:
      break;
  }
}

using TextPictureTest = GameRunTest;

TEST_F(TextPictureTest, BossAPageAsAPicture) {
  if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese face (fonts-ipafont-gothic): no page picture";
  picture = {};
  MakeSystemFolder();
  const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) ASSERT_EQ(symlink((data + name).c_str(), name), 0);
  trace_enable(false);
  set_frame_hook(PlayToThePage);
  EXPECT_EQ(game_main(), 0);
  set_frame_hook(nullptr);
  EXPECT_STREQ(G().exit_tag, "seen");
  EXPECT_TRUE(picture.written);
}

}  // namespace
