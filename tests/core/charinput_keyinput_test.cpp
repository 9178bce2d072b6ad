// Key-input handles: editing on a table of key sequences (cursor, selection,
// character classes, full fields), the clipboard, handle validity and limits,
// and typing through the window procedure and the pump.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/charinput.h"
#include "core/engine_support.h"
#include "core/system.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/winproc.h"
#include "core/winservice.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

// Key codes written into the sequences.
#define LEFT "\x1d"
#define RIGHT "\x1c"
#define HOME "\x1a"
#define END "\x19"
#define DEL "\x10"
#define BS "\x08"
#define ESC "\x1b"
#define ENTER "\r"

struct Step {
  std::string keys;
  bool shift;
};

struct Field {
  int maxLength;
  int escapeCancels, singleByteOnly, numbersOnly, doubleByteOnly;
};

class KeyInputTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_EQ(InitEngine(), 0);
  }
  void TearDown() override {
    ScriptReleaseAllKeys();
    EngineFixture::TearDown();
  }

  Handle MakeActive(const Field& f) {
    Handle h = MakeKeyInput(f.maxLength, f.escapeCancels, f.singleByteOnly, f.numbersOnly, f.doubleByteOnly);
    EXPECT_NE(h, -1);
    EXPECT_EQ(SetActiveKeyInput(h), 0);
    return h;
  }

  static void Type(const std::string& keys, bool shift = false) {
    ScriptKey(DIK_LSHIFT, shift ? 1 : 0);
    for (char c : keys) ASSERT_EQ(PutCharCode(static_cast<uint8_t>(c)), 0);
    ASSERT_EQ(ProcessKeyInput(), 0);
    ScriptKey(DIK_LSHIFT, 0);
  }

  static std::string Text(Handle h) {
    char buf[512] = {};
    EXPECT_GE(GetKeyInputString(buf, sizeof buf, h), 0);
    return buf;
  }

  static std::string Clipboard() {
    char buf[256] = {};
    return GetClipboardText(buf, sizeof buf) == 0 ? std::string(buf) : std::string("<none>");
  }
};

struct EditCase {
  const char* name;
  Field field;
  std::vector<Step> steps;
  std::string text;
  int cursor;
  int selStart, selEnd;
  int ended;  // CheckKeyInputEnded
  int leftInRing;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

constexpr Field kPlain = {10, 0, 0, 0, 0};
constexpr Field kFour = {4, 0, 0, 0, 0};

class EditTest : public KeyInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, KeySequenceGivesTextCursorAndSelection) {
  const EditCase& c = GetParam();
  Handle h = MakeActive(c.field);
  for (const Step& s : c.steps) Type(s.keys, s.shift);
  EXPECT_EQ(Text(h), c.text);
  EXPECT_EQ(GetKeyInputCursorPosition(h), c.cursor);
  const KeyInputRecord* r = GetKeyInputRecord(h);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->length, static_cast<int>(c.text.size()));
  EXPECT_EQ(r->selStart, c.selStart);
  EXPECT_EQ(r->selEnd, c.selEnd);
  EXPECT_LE(r->displayOffset, r->length);
  EXPECT_EQ(CheckKeyInputEnded(h), c.ended);
  EXPECT_EQ(GetCharRingCount(), c.leftInRing);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditTest,
    ::testing::Values(
        EditCase{"TypeAndEnter", kPlain, {{"abc" ENTER, false}}, "abc", 3, -1, -1, 1, 0},
        EditCase{"KeysAfterEnterStayQueued", kPlain, {{"ab" ENTER "cd", false}}, "ab", 2, -1, -1, 1, 2},
        EditCase{"BackspaceTakesADoubleByteCharacter", kPlain, {{"aあ" BS, false}}, "a", 1, -1, -1, 0, 0},
        EditCase{"BackspaceAtTheStartDoesNothing", kPlain, {{"ab" HOME BS, false}}, "ab", 0, -1, -1, 0, 0},
        EditCase{"LeftStepsOverADoubleByteCharacter", kPlain, {{"あい" LEFT "x", false}}, "あxい", 3, -1, -1, 0, 0},
        EditCase{"LeftAndRightStopAtTheEnds", kPlain, {{"ab" RIGHT RIGHT HOME LEFT LEFT, false}}, "ab", 0, -1, -1, 0,
                 0},
        EditCase{"RightStepsOverADoubleByteCharacter", kPlain, {{"あい" HOME RIGHT "x", false}}, "あxい", 3, -1, -1,
                 0, 0},
        EditCase{"DeleteTakesTheCharacterAtTheCursor", kPlain, {{"あいa" HOME DEL, false}}, "いa", 0, -1, -1, 0, 0},
        EditCase{"DeleteAtTheEndDoesNothing", kPlain, {{"ab" DEL, false}}, "ab", 2, -1, -1, 0, 0},
        EditCase{"ShiftLeftSelectsAndTypingReplaces",
                 kPlain,
                 {{"abcd", false}, {LEFT LEFT, true}, {"X", false}},
                 "abX",
                 3,
                 -1,
                 -1,
                 0,
                 0},
        EditCase{"ShiftSelectionStaysUntilPlainMove", kPlain, {{"abcd", false}, {LEFT HOME, true}}, "abcd", 0, 4, 0,
                 0, 0},
        EditCase{"PlainMoveClearsTheSelection", kPlain, {{"abcd", false}, {LEFT, true}, {LEFT, false}}, "abcd", 2, -1,
                 -1, 0, 0},
        EditCase{"ShiftEndThenDeleteRemovesTheSelection",
                 kPlain,
                 {{"abcd" HOME RIGHT, false}, {END, true}, {DEL, false}},
                 "a",
                 1,
                 -1,
                 -1,
                 0,
                 0},
        EditCase{"BackspaceRemovesTheSelection", kPlain, {{"aあb", false}, {LEFT LEFT, true}, {BS, false}}, "a", 1, -1,
                 -1, 0, 0},
        EditCase{"SelectionBackToItsStartIsEmpty",
                 kPlain,
                 {{"abc", false}, {LEFT RIGHT, true}, {BS, false}},
                 "ab",
                 2,
                 -1,
                 -1,
                 0,
                 0},
        EditCase{"NumbersOnlyTakeMinusAtTheStartOnly", {10, 0, 0, 1, 0}, {{"1-2", false}}, "12", 2, -1, -1, 0, 0},
        EditCase{"NumbersOnlyTakeOneDot", {10, 0, 0, 1, 0}, {{"-1.2.3", false}}, "-1.23", 5, -1, -1, 0, 0},
        EditCase{"NumbersOnlyRefuseLettersAndDoubleBytes", {10, 0, 0, 1, 0}, {{"aあ5", false}}, "5", 1, -1, -1, 0, 0},
        EditCase{"SingleByteOnly", {10, 0, 1, 0, 0}, {{"aあb", false}}, "ab", 2, -1, -1, 0, 0},
        EditCase{"DoubleByteOnly", {10, 0, 0, 0, 1}, {{"aあb", false}}, "あ", 2, -1, -1, 0, 0},
        EditCase{"FullFieldReplacesItsLastCharacter", kFour, {{"abcde", false}}, "abce", 4, -1, -1, 0, 0},
        EditCase{"FullFieldInsertsInTheMiddle", kFour, {{"abcd" HOME "e", false}}, "eabc", 1, -1, -1, 0, 0},
        EditCase{"FullFieldDoubleByteRemovesTwoBytes", kFour, {{"abcdあ", false}}, "abあ", 4, -1, -1, 0, 0},
        EditCase{"FullFieldSingleByteRemovesADoubleByte", kFour, {{"abあc", false}}, "abc", 3, -1, -1, 0, 0},
        // A character longer than the whole field is refused; removing
        // characters until it fits would never end.
        EditCase{"DoubleByteLongerThanTheFieldIsRefused", {1, 0, 0, 0, 0}, {{"あa", false}}, "a", 1, -1, -1, 0, 0},
        EditCase{"DoubleByteIntoAFullOneByteField", {1, 0, 0, 0, 0}, {{"aあ", false}}, "a", 1, -1, -1, 0, 0},
        EditCase{"EscapeWithoutCancelDoesNothing", kPlain, {{"ab" ESC "c", false}}, "abc", 3, -1, -1, 0, 0},
        EditCase{"EscapeCancels", {10, 1, 0, 0, 0}, {{"ab" ESC "c", false}}, "ab", 2, -1, -1, 2, 1},
        EditCase{"TabUpAndDownAreIgnored", kPlain, {{"a\t\x1e\x1f" "b", false}}, "ab", 2, -1, -1, 0, 0},
        EditCase{"PageKeysAreOneByteCharacters", kPlain, {{"a\x17\x15", false}}, "a\x17\x15", 3, -1, -1, 0, 0}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

// ---- the clipboard ----

TEST_F(KeyInputTest, CopyCutAndShiftDeleteFillTheClipboard) {
  Handle h = MakeActive(kPlain);
  SetClipboardText("old");
  Type("abcd");
  Type("\x03");  // nothing selected: nothing copied
  EXPECT_EQ(Clipboard(), "old");
  Type(LEFT LEFT, true);
  Type("\x03");
  EXPECT_EQ(Clipboard(), "cd");
  EXPECT_EQ(Text(h), "abcd");
  Type(LEFT, true);
  Type("\x18");
  EXPECT_EQ(Clipboard(), "bcd");
  EXPECT_EQ(Text(h), "a");
  Type("xyz");
  Type(LEFT, true);
  Type(DEL, true);  // Shift+Delete cuts
  EXPECT_EQ(Clipboard(), "z");
  EXPECT_EQ(Text(h), "axy");
  Type(LEFT, true);
  Type(DEL);  // Delete alone does not copy
  EXPECT_EQ(Clipboard(), "z");
  EXPECT_EQ(Text(h), "ax");
}

TEST_F(KeyInputTest, PasteInsertsTheClipboardWithoutLineBreaks) {
  Handle h = MakeActive(kPlain);
  Type("[]" LEFT);
  SetClipboardText("x\r\nあy");
  Type("\x16");
  EXPECT_EQ(Text(h), "[xあy]");
  EXPECT_EQ(GetKeyInputCursorPosition(h), 5);
  EXPECT_EQ(GetCharRingCount(), 0);
}

// Control codes on the clipboard would act as keys: a paste code would paste
// again for ever, a carriage return would end the field.
TEST_F(KeyInputTest, PastedControlCodesAreLeftOut) {
  Handle h = MakeActive(kPlain);
  SetClipboardText("a\x16" "b\x08\x1b" "c");
  Type("\x16");
  EXPECT_EQ(Text(h), "abc");
  EXPECT_EQ(CheckKeyInputEnded(h), 0);
}

TEST_F(KeyInputTest, PasteIntoAFullFieldKeepsTheLastCharacters) {
  Handle h = MakeActive(kFour);
  SetClipboardText("123456");
  Type("\x16");
  EXPECT_EQ(Text(h), "1236");
}

// ---- handles ----

TEST_F(KeyInputTest, InvalidHandlesAreRefusedEverywhere) {
  Handle h = MakeKeyInput(8, 0, 0, 0, 0);
  ASSERT_NE(h, -1);
  EXPECT_EQ(static_cast<uint32_t>(h) & HANDLE_KIND_MASK, 0x24000000u);
  ASSERT_EQ(DeleteKeyInput(h), 0);
  Handle again = MakeKeyInput(8, 0, 0, 0, 0);
  ASSERT_NE(again, -1);
  EXPECT_EQ(again & 0xFFFF, h & 0xFFFF);  // the same slot with another check number
  const std::vector<Handle> bad = {-1,
                                   0,
                                   h,
                                   static_cast<Handle>((static_cast<uint32_t>(again) & ~HANDLE_KIND_MASK) | (1u << 26)),
                                   static_cast<Handle>((static_cast<uint32_t>(again) & ~HANDLE_INDEX_MASK) | 256u),
                                   static_cast<Handle>((static_cast<uint32_t>(again) & ~HANDLE_INDEX_MASK) | 5u)};
  char buf[8];
  for (Handle b : bad) {
    EXPECT_EQ(GetKeyInputRecord(b), nullptr) << b;
    EXPECT_EQ(CheckKeyInputEnded(b), -1) << b;
    EXPECT_EQ(GetKeyInputString(buf, sizeof buf, b), -1) << b;
    EXPECT_EQ(GetKeyInputCursorPosition(b), -1) << b;
    if (b != -1) {
      EXPECT_EQ(SetActiveKeyInput(b), -1) << b;
    }
    EXPECT_EQ(DrawKeyInputString(0, 0, b), -1) << b;
    EXPECT_EQ(DeleteKeyInput(b), -1) << b;
  }
  EXPECT_EQ(CheckKeyInputEnded(again), 0);
}

TEST_F(KeyInputTest, TableHolds256FieldsAndRefusesBadSizes) {
  std::vector<Handle> handles;
  for (int i = 0; i < KEY_INPUT_MAX; ++i) {
    Handle h = MakeKeyInput(4, 0, 0, 0, 0);
    ASSERT_NE(h, -1) << i;
    handles.push_back(h);
  }
  EXPECT_EQ(MakeKeyInput(4, 0, 0, 0, 0), -1);
  EXPECT_EQ(MakeKeyInput(0, 0, 0, 0, 0), -1);
  EXPECT_EQ(MakeKeyInput(-5, 0, 0, 0, 0), -1);
  EXPECT_EQ(CountContaining(LogLines(), "キー入力ハンドルの数が限界数( 256 )に達していて"), 1) << Log();
  ASSERT_EQ(DeleteKeyInput(handles[100]), 0);
  EXPECT_NE(MakeKeyInput(4, 0, 0, 0, 0), -1);
}

TEST_F(KeyInputTest, StringCopyIsBoundedOnACharacterBoundary) {
  Handle h = MakeActive(kPlain);
  Type("aあb");
  char buf[3] = {'#', '#', '#'};
  EXPECT_EQ(GetKeyInputString(buf, sizeof buf, h), 4);
  EXPECT_STREQ(buf, "a");
  EXPECT_EQ(GetKeyInputString(buf, 0, h), -1);
  EXPECT_EQ(GetKeyInputString(nullptr, 8, h), -1);
}

TEST_F(KeyInputTest, OnlyTheActiveUnendedFieldTakesCharacters) {
  Handle a = MakeKeyInput(8, 0, 0, 0, 0);
  Handle b = MakeKeyInput(8, 0, 0, 0, 0);
  Type("xy");  // none active: the ring keeps them
  EXPECT_EQ(GetCharRingCount(), 2);
  ASSERT_EQ(SetActiveKeyInput(b), 0);
  EXPECT_EQ(GetActiveKeyInput(), b);
  Type(ENTER);
  EXPECT_EQ(Text(b), "xy");
  EXPECT_EQ(Text(a), "");
  EXPECT_EQ(GetActiveKeyInput(), -1);
  // Making an ended field active again lets it edit again.
  ASSERT_EQ(SetActiveKeyInput(b), 0);
  EXPECT_EQ(CheckKeyInputEnded(b), 0);
  Type("z");
  EXPECT_EQ(Text(b), "xyz");
  ASSERT_EQ(DeleteKeyInput(b), 0);
  EXPECT_EQ(GetActiveKeyInput(), -1);
  Type("w");
  EXPECT_EQ(GetCharRingCount(), 1);
}

TEST_F(KeyInputTest, TheImeIsOnWhileATextFieldLives) {
  Handle numbers = MakeKeyInput(8, 0, 0, 1, 0);
  ASSERT_EQ(SetActiveKeyInput(numbers), 0);
  EXPECT_EQ(IsImeInUse(), 0);
  Handle text = MakeKeyInput(8, 0, 0, 0, 0);
  ASSERT_EQ(SetActiveKeyInput(text), 0);
  EXPECT_EQ(IsImeInUse(), 1);
  ASSERT_EQ(DeleteKeyInput(text), 0);
  EXPECT_EQ(IsImeInUse(), 1);  // a field is left
  ASSERT_EQ(DeleteKeyInput(numbers), 0);
  EXPECT_EQ(IsImeInUse(), 0);
}

TEST_F(KeyInputTest, FieldsAreFreedWhenTheLibraryEnds) {
  for (int i = 0; i < 3; ++i) MakeKeyInput(100, 0, 0, 0, 0);
  Handle h = MakeActive(kPlain);
  Type("abc");
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(GetKeyInputRecord(h), nullptr);
  EXPECT_EQ(GetActiveKeyInput(), -1);
  EXPECT_GE(CountContaining(LogLines(), "Total size:0(0.000kb)  Alloc num:0"), 1) << Log();
}

TEST_F(KeyInputTest, CursorBlinksEvery500MsAndTypingShowsIt) {
  Handle h = MakeActive(kPlain);
  SetVirtualClockStepNs(0);
  RestartCursorBlink();
  EXPECT_EQ(IsKeyInputCursorVisible(), 1);
  VirtualClockAdvanceUs(499 * 1000);
  DrawKeyInputString(0, 0, h);
  EXPECT_EQ(IsKeyInputCursorVisible(), 1);
  VirtualClockAdvanceUs(1000);
  DrawKeyInputString(0, 0, h);
  EXPECT_EQ(IsKeyInputCursorVisible(), 0);
  Type("a");
  EXPECT_EQ(IsKeyInputCursorVisible(), 1);
  SetVirtualClockStepNs(1000);
}

// ---- through the window ----

TEST_F(KeyInputTest, TypedMessagesAreEditedByThePump) {
  Handle h = MakeActive(kPlain);
  HWND w = GetMainWindow();
  for (WPARAM c : {WPARAM{'a'}, WPARAM{'b'}}) PostMessageA(w, WM_CHAR, c, 1);
  PostMessageA(w, WM_KEYDOWN, VK_LEFT, 1);
  PostMessageA(w, WM_CHAR, 0x82, 1);
  PostMessageA(w, WM_CHAR, 0xA0, 1);
  PostMessageA(w, WM_CHAR, 10, 1);  // a line feed ends the field like Enter
  for (int i = 0; i < 10 && CheckKeyInputEnded(h) == 0; ++i) ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(Text(h), "aあb");
  EXPECT_EQ(CheckKeyInputEnded(h), 1);
}

// Shift is read from the key table the pump keeps: waiting for activation
// inside the pump's key-input step could never end.
TEST_F(KeyInputTest, ShiftIsReadWithoutWaitingForActivation) {
  Handle h = MakeActive(kPlain);
  Type("abc");
  SetAlwaysRun(0);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_EQ(ShouldWaitWhileInactive(), 1);
  Type(LEFT, true);
  EXPECT_EQ(GetKeyInputRecord(h)->selStart, 3);
  EXPECT_EQ(GetKeyInputRecord(h)->selEnd, 2);
  SendMessageA(GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
}

}  // namespace
