// Key-input fields drawn through DrawKeyInputString with the default font over
// the fake glyph source: text from the display offset, the selection on its
// background, the cursor after double-byte characters, and no default font.
#include "graphics/text/keyinput_draw.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/charinput.h"
#include "platform/os/os.h"
#include "graphics/text/text_screen_fixture.h"

namespace {

class KeyInputDrawTest : public TextScreenTest {
 protected:
  void SetUp() override {
    TextScreenTest::SetUp();
    glyphs_.SetGlyph('A', 2, 13, 4, {"#"});     // one pixel at x + 2 of its cell
    glyphs_.SetGlyph(U'あ', 2, 13, 8, {"##"});  // two pixels, a wider advance
    InitCharInput();
  }
  void TearDown() override {
    DeleteAllKeyInputs();
    TextScreenTest::TearDown();
  }
  Handle Field(const char* text, int cursor, int selStart, int selEnd, int offset) {
    const Handle h = MakeKeyInput(16, 0, 0, 0, 0);
    KeyInputRecord* r = GetKeyInputRecord(h);
    std::strcpy(r->text, text);
    r->length = static_cast<int>(std::strlen(text));
    r->cursor = cursor;
    r->selStart = selStart;
    r->selEnd = selEnd;
    r->displayOffset = offset;
    return h;
  }
};

TEST_F(KeyInputDrawTest, TextSelectionAndCursor) {
  struct Case {
    const char* name;
    const char* text;
    int cursor, selStart, selEnd, offset;
    bool cursorShown;
    std::string row0, row1;  // row 1 repeats down to row 15
  };
  // The default font is thick 6: the fake face has no bold, so each glyph is
  // one pixel wider and advances one more ('A': 2 pixels at +2, advance 5).
  const Case cases[] = {
      {"cursor after the first", "AAA", 1, -1, -1, 0, true, "..##.####...##..", ".....##........."},
      {"cursor hidden", "AAA", 1, -1, -1, 0, false, "..##...##...##..", "................"},
      {"selection on white, text black", "AAA", 2, 1, 2, 0, false, "..##.##oo#..##..", ".....#####......"},
      {"selection made backwards", "AAA", 1, 2, 1, 0, false, "..##.##oo#..##..", ".....#####......"},
      {"from the display offset", "AAA", 3, -1, -1, 1, true, "..##...##.##....", "..........##...."},
      {"selection before the offset is cut", "AAA", 3, 0, 2, 1, false, "##oo#..##.......", "#####..........."},
      {"cursor after a double-byte character", "Aあ", 3, -1, -1, 0, true, "..##...###....##",
       "..............##"},
  };
  Start(16, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_->Fill(kGrey);
    const Handle h = Field(c.text, c.cursor, c.selStart, c.selEnd, c.offset);
    ASSERT_NE(h, -1);
    // The blink turns visible or hidden at the next draw.
    RestartCursorBlink();
    if (!c.cursorShown) {
      VirtualClockAdvanceUs(600 * 1000);
    }
    ASSERT_EQ(DrawKeyInputString(0, 0, h), 0);
    ASSERT_EQ(IsKeyInputCursorVisible(), c.cursorShown ? 1 : 0);
    const std::vector<std::string> rows = Rows(0, 17, 16);
    EXPECT_EQ(rows[0], c.row0);
    for (int y = 1; y < 16; ++y) EXPECT_EQ(rows[y], c.row1) << "row " << y;
    EXPECT_EQ(rows[16], std::string(16, '.'));
    DeleteKeyInput(h);
  }
}

TEST_F(KeyInputDrawTest, WithoutADefaultFontNothingIsDrawn) {
  Start(16, 20, false);
  const Handle h = Field("AAA", 1, -1, -1, 0);
  EXPECT_EQ(DrawKeyInputString(0, 0, h), -1);
  EXPECT_EQ(Changed(0, 20), 0);
}

}  // namespace
