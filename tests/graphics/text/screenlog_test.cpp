// The on-screen log over the fake glyph source on a software screen: set-up
// without and with a display, its font, the lines the screen height allows,
// the font re-made after deletion, re-entry, and the end.
#include "graphics/text/screenlog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/handle.h"
#include "graphics/text/font_frontend.h"
#include "graphics/text/screenlog_hooks.h"
#include "graphics/text/text_screen_fixture.h"

namespace {

class ScreenLogTest : public TextScreenTest {
 protected:
  void SetUp() override {
    TextScreenTest::SetUp();
    glyphs_.SetGlyph('A', 0, 13, 4, {"#"});  // top offset 0 at size 16
    glyphs_.SetBlank(' ', 4);
  }
  void TearDown() override {
    EndScreenLog();
    for (int i = 0; i < kScreenLogLines; ++i) SetScreenLogLineForTests(i, "");
    SetScreenLogShownForTests(0);
    TextScreenTest::TearDown();
  }
};

TEST_F(ScreenLogTest, SetUpNeedsADisplay) {
  Start(32, 32, false);
  EXPECT_EQ(InitScreenLog(), -1);
  EXPECT_EQ(DrawScreenLog(), 0);  // never set up: nothing to draw
  EXPECT_EQ(GetScreenLogFontForTests(), -1);
}

TEST_F(ScreenLogTest, LinesAreWhiteWithABlackEdgeInItsOwnFont) {
  Start(16, 48);
  ASSERT_EQ(InitScreenLog(), 0);
  EXPECT_EQ(IsScreenLogShown(), 0);
  ASSERT_EQ(SetScreenLogLineForTests(0, "A A"), 0);
  ASSERT_EQ(SetScreenLogLineForTests(2, "A"), 0);
  ASSERT_EQ(DrawScreenLog(), 0);
  const FontRecord* f = GetFontRecord(GetScreenLogFontForTests());
  ASSERT_NE(f, nullptr);
  EXPECT_NE(GetScreenLogFontForTests(), GetDefaultFontHandle());
  EXPECT_EQ(f->size, 16);
  EXPECT_EQ(f->thick, 4);
  EXPECT_EQ(f->type, FONT_TYPE_EDGE);
  EXPECT_EQ(f->edgeSize, 1);
  EXPECT_EQ(f->charSet, CHARSET_SHIFTJIS);
  EXPECT_EQ(f->face[0], 0);
  // Each glyph is its pixel inside a black edge; the pen moves 4 + 2 x edge
  // for each character, the space included.
  const std::vector<std::string> line = {".o...........o..", "o#o.........o#o.", ".o...........o..",
                                         "................"};
  EXPECT_EQ(Rows(0, 4, 16), line);
  EXPECT_EQ(Changed(4, 32), 0);
  const std::vector<std::string> third = {".o..............", "o#o.............", ".o..............",
                                          "................"};
  EXPECT_EQ(Rows(32, 36, 16), third);
  EXPECT_EQ(Changed(36, 48), 0);
  SetScreenLogShownForTests(1);
  EXPECT_EQ(IsScreenLogShown(), 1);
}

TEST_F(ScreenLogTest, ScreenHeightOver16GivesTheLineCount) {
  struct Case {
    int height, line;
    bool drawn;
  };
  // 40 / 16 = 2 lines; a screen of 81 lines still shows the table's 80.
  const Case cases[] = {{40, 1, true}, {40, 2, false}, {48, 2, true}, {16 * 81, 79, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " line " << c.line);
    Start(8, c.height);
    ASSERT_EQ(InitScreenLog(), 0);
    ASSERT_EQ(SetScreenLogLineForTests(c.line, "A"), 0);
    ASSERT_EQ(DrawScreenLog(), 0);
    EXPECT_EQ(Changed(0, c.height) != 0, c.drawn);
    if (c.drawn) {
      EXPECT_EQ(Screen(1, c.line * 16 + 1) & 0xFFFFFF, 0xFFFFFFu);
    }
    EndScreenLog();
    EndFontKind();
    TermDisplayDevice();
    FreeMemImg(&ScreenMemImg);
    SetScreenLogLineForTests(c.line, "");
  }
  EXPECT_EQ(SetScreenLogLineForTests(80, "A"), -1);
  EXPECT_EQ(SetScreenLogLineForTests(-1, "A"), -1);
}

TEST_F(ScreenLogTest, LostFontIsMadeAgain) {
  Start(16, 16);
  ASSERT_EQ(InitScreenLog(), 0);
  ASSERT_EQ(SetScreenLogLineForTests(0, "A"), 0);
  ASSERT_EQ(DrawScreenLog(), 0);
  const int first = GetScreenLogFontForTests();
  ASSERT_GE(first, 0);
  // A font reset (as after a device rebuild) deletes every font.
  ASSERT_EQ(ResetFonts(0), 0);
  EXPECT_EQ(GetScreenLogFontForTests(), -1);
  screen_->Fill(kGrey);
  ASSERT_EQ(DrawScreenLog(), 0);
  EXPECT_GE(GetScreenLogFontForTests(), 0);
  EXPECT_NE(GetScreenLogFontForTests(), first);
  EXPECT_EQ(Screen(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  ASSERT_EQ(DeleteHandle(GetScreenLogFontForTests()), 0);
  ASSERT_EQ(DrawScreenLog(), 0);
  EXPECT_TRUE(IsFontHandleReady(GetScreenLogFontForTests()));
}

// A draw that reaches the log again while it draws (a present from inside)
// returns 0 at once: the settings hook is never entered a second time.
int g_innerResult = -2;
int g_depth = 0, g_maxDepth = 0;
void (*g_settings)(FontDrawSettings*) = nullptr;
void ReenteringSettings(FontDrawSettings* out) {
  g_maxDepth = std::max(g_maxDepth, ++g_depth);
  if (g_depth < 4) g_innerResult = DrawScreenLog();
  g_settings(out);
  --g_depth;
}

TEST_F(ScreenLogTest, ReentryReturnsZero) {
  Start(16, 16);
  ASSERT_EQ(InitScreenLog(), 0);
  ASSERT_EQ(SetScreenLogLineForTests(0, "A"), 0);
  g_settings = FontDrawCallsInUse.getSettings;
  FontDrawCallsInUse.getSettings = ReenteringSettings;
  EXPECT_EQ(DrawScreenLog(), 0);
  EXPECT_EQ(g_innerResult, 0);
  EXPECT_EQ(g_maxDepth, 1);
  EXPECT_EQ(Screen(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ScreenLogTest, EndDeletesTheFontAndStopsDrawing) {
  Start(16, 16);
  ASSERT_EQ(InitScreenLog(), 0);
  ASSERT_EQ(SetScreenLogLineForTests(0, "A"), 0);
  ASSERT_EQ(DrawScreenLog(), 0);
  const int font = GetScreenLogFontForTests();
  ASSERT_EQ(EndScreenLog(), 0);
  EXPECT_FALSE(IsFontHandleReady(font));
  screen_->Fill(kGrey);
  EXPECT_EQ(DrawScreenLog(), 0);
  EXPECT_EQ(GetScreenLogFontForTests(), -1);
  EXPECT_EQ(Changed(0, 16), 0);
  // Started again, the table starts empty.
  ASSERT_EQ(InitScreenLog(), 0);
  ASSERT_EQ(DrawScreenLog(), 0);
  EXPECT_EQ(Changed(0, 16), 0);
}

}  // namespace
