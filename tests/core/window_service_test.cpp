// Window services: title, clipboard text, cursor and mouse position.
#include <cstring>

#include "core/base.h"
#include "window_fixture.h"

namespace {

using ServiceTest = WindowFixture;

TEST_F(ServiceTest, TitleBeforeAndAfterStart) {
  SetWindowTitle("Before");
  Start();
  EXPECT_STREQ(GetWindowClassName(), "Before");
  SetWindowTitle("もぐロッカ");
  char caption[256];
  GetWindowTextA(GetMainWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "もぐロッカ");
  EXPECT_STREQ(GetWindowClassName(), "Before");  // the class keeps its name
}

TEST_F(ServiceTest, LongTitleIsCutToTheSettingWithoutSplittingACharacter) {
  SetCharSet(CHARSET_SHIFTJIS);
  std::string title(254, 'a');
  title += "\x82\xa0\x82\xa0";  // the first double-byte character would straddle byte 255
  SetWindowTitle(title.c_str());
  EXPECT_EQ(std::strlen(GetWindowTitleSetting()), 254u);
  SetWindowTitle(nullptr);
  EXPECT_STREQ(GetWindowTitleSetting(), "");
}

TEST_F(ServiceTest, ClipboardRoundTripAndSize) {
  Start();
  EXPECT_EQ(SetClipboardText("abc"), 0);
  EXPECT_EQ(GetClipboardText(nullptr, 0), 5);  // block of "abc" and its NUL, plus 1
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetClipboardText(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "abc");
}

struct ClipCase {
  const char* name;
  const char* text;
  int bufferSize;
  int result;
  const char* expected;
};

class ClipboardBoundTest : public WindowFixture, public ::testing::WithParamInterface<ClipCase> {};

// The copy never writes past the buffer: at most size - 1 bytes and a NUL, on a
// character boundary. Bytes behind the buffer stay as they were.
TEST_P(ClipboardBoundTest, CopyIsBoundedByTheBufferSize) {
  const ClipCase& c = GetParam();
  SetCharSet(CHARSET_SHIFTJIS);
  Start();
  SetClipboardText(c.text);
  char buf[32];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetClipboardText(buf, c.bufferSize), c.result);
  if (c.result == 0) {
    EXPECT_STREQ(buf, c.expected);
  }
  for (int i = c.bufferSize > 0 ? c.bufferSize : 0; i < 32; ++i) EXPECT_EQ(buf[i], '#') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipboardBoundTest,
                         ::testing::Values(ClipCase{"Fits", "abc", 4, 0, "abc"}, ClipCase{"Cut", "abcdef", 3, 0, "ab"},
                                           ClipCase{"OneByte", "abc", 1, 0, ""},
                                           ClipCase{"ZeroSize", "abc", 0, -1, ""},
                                           ClipCase{"NegativeSize", "abc", -4, -1, ""},
                                           ClipCase{"DoubleByteNotSplit", "\x82\xa0\x82\xa2", 4, 0, "\x82\xa0"},
                                           ClipCase{"DoubleByteFits", "\x82\xa0\x82\xa2", 5, 0, "\x82\xa0\x82\xa2"}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, EmptyClipboardReadsAsFailure) {
  Start();
  char buf[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetClipboardText(nullptr, 0), -1);
  EXPECT_EQ(GetClipboardText(buf, sizeof buf), -1);
  EXPECT_EQ(buf[0], '#');
}

TEST_F(ServiceTest, ClipboardHeldOpenElsewhereFailsCleanly) {
  Start();
  SetClipboardText("abc");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardText(nullptr, 0), -1);
  EXPECT_EQ(SetClipboardText("zzz"), 0);  // ignored
  CloseClipboard();
  char buf[8];
  EXPECT_EQ(GetClipboardText(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "abc");
}

// Each real change posts one WM_SETCURSOR; a repeated request changes nothing.
TEST_F(ServiceTest, CursorHiddenTwiceHidesOnce) {
  Start();
  int before = GetQueuedMessageCount();
  EXPECT_EQ(SetCursorShown(0), 0);
  EXPECT_EQ(GetQueuedMessageCount(), before + 1);
  int count = ShowCursor(1);
  ShowCursor(0);
  EXPECT_LT(count, 1);  // the display count had gone below 0
  EXPECT_EQ(SetCursorShown(0), 0);
  EXPECT_EQ(GetQueuedMessageCount(), before + 1);
  EXPECT_EQ(SetCursorShown(-1), 0);  // re-applies
  EXPECT_EQ(GetQueuedMessageCount(), before + 2);
  EXPECT_EQ(SetCursorShown(1), 0);
  EXPECT_EQ(ShowCursor(0) + 1, 0);  // shown again: the count is back at 0
}

TEST_F(ServiceTest, MouseMessagesHideTheCursorAgainWhileHidden) {
  Start();
  SetCursorShown(0);
  ShowCursor(1);
  ShowCursor(1);  // someone showed it
  SendMessageA(GetMainWindow(), WM_MOUSEMOVE, 0, 0);
  EXPECT_LT(ShowCursor(1), 1);
}

TEST_F(ServiceTest, MouseIsReadInClientPixelsDividedByTheScale) {
  SetWindowScale(2.0, 2.0);
  Start();
  RECT c = Client();
  SetCursorPos(c.left + 100, c.top + 41);
  int x = -1, y = -1;
  GetMouseInWindow(&x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 20);
  SetCursorPos(c.left - 3, c.top);
  GetMouseInWindow(&x, nullptr);
  EXPECT_EQ(x, -1);  // truncation toward zero
}

TEST_F(ServiceTest, FullScreenMouseIsTheScreenPosition) {
  SetWindowScale(2.0, 2.0);
  Start(0);
  SetCursorPos(100, 41);
  int x = -1, y = -1;
  GetMouseInWindow(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 41);
}

TEST_F(ServiceTest, DormantExtrasReturnEarly) {
  Start();
  EXPECT_EQ(GetToolBarHeight(), 0);
  EXPECT_EQ(GetDroppedFileCount(), 0);
  char name[16];
  EXPECT_EQ(GetDroppedFileName(0, name, sizeof name), -1);
  EXPECT_EQ(GetSelectedMenuItemCount(), 0);
  EXPECT_EQ(UpdateLayeredWindowOutput(), -1);
  EXPECT_EQ(FreeDroppedFiles(), 0);
}

}  // namespace
