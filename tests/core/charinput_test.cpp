// The character ring (1025 bytes, double-byte pairs, peeking, control codes),
// character counting, and the editing keys through the window procedure.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/charinput.h"
#include "core/charinput_fixture.h"
#include "core/engine_support.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "core/winservice.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

void Queue(const std::string& bytes) {
  for (char c : bytes) ASSERT_EQ(PutCharCode(static_cast<uint8_t>(c)), 0);
}

// ---- the ring ----

class CharRingTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCharInput(); }
};

TEST_F(CharRingTest, HoldsAtMost1024BytesAndWrapsAroundItsEnd) {
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PutCharCode(static_cast<uint8_t>('a' + i % 26)), 0) << i;
  EXPECT_EQ(PutCharCode('z'), -1);
  EXPECT_EQ(GetCharRingCount(), 1024);
  std::string got = TakeAll();
  ASSERT_EQ(got.size(), 1024u);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<char>('a' + i % 26)) << i;
  // Both positions now stand at the last slot: the pair is split over the
  // storage's end and still comes back as one character.
  Queue("\x82\xa0");
  char two[2] = {};
  EXPECT_EQ(GetCharCode(two, 1), 2);
  EXPECT_EQ(std::string(two, 2), "\x82\xa0");
  EXPECT_EQ(GetCharRingCount(), 0);
  // After a full ring and one taken byte there is room for exactly one more.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PutCharCode('x'), 0);
  EXPECT_EQ(GetCharCode(two, 1), 1);
  EXPECT_EQ(PutCharCode('y'), 0);
  EXPECT_EQ(PutCharCode('y'), -1);
}

TEST_F(CharRingTest, LeadByteWaitsForItsTrail) {
  Queue("\x82");
  char two[2] = {};
  EXPECT_EQ(GetCharCode(two, 1), 0);
  EXPECT_EQ(GetCharCode(two, 0), 0);
  EXPECT_EQ(GetCharRingCount(), 1);
  Queue("\xa0");
  EXPECT_EQ(GetCharCode(two, 1), 2);
  EXPECT_EQ(std::string(two, 2), "\x82\xa0");
  EXPECT_EQ(GetCharCode(two, 1), 0);
}

TEST_F(CharRingTest, PeekingReturnsTheSameCharacterUntilTaken) {
  Queue("\x88\xa4" "b");
  char a[2] = {}, b[2] = {};
  EXPECT_EQ(GetCharCode(a, 0), 2);
  EXPECT_EQ(GetCharCode(b, 0), 2);
  EXPECT_EQ(std::memcmp(a, b, 2), 0);
  EXPECT_EQ(GetCharRingCount(), 3);
  EXPECT_EQ(GetCharCode(a, 1), 2);
  EXPECT_EQ(std::string(a, 2), "\x88\xa4");
  EXPECT_EQ(GetCharCode(a, 0), 1);
  EXPECT_EQ(a[0], 'b');
  EXPECT_EQ(GetCharCode(a, 1), 1);
  EXPECT_EQ(GetCharRingCount(), 0);
}

// Half-width katakana and control codes are single bytes; the lead-byte
// ranges of the character set decide.
struct RingCase {
  const char* name;
  int charSet;
  std::string queued;
  std::vector<std::string> chars;
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class RingCharTest : public CharRingTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingCharTest, SplitsIntoCharacters) {
  const RingCase& c = GetParam();
  SetCharSet(c.charSet);
  Queue(c.queued);
  std::vector<std::string> got;
  char two[2];
  for (int n; (n = GetCharCode(two, 1)) > 0;) got.emplace_back(two, static_cast<size_t>(n));
  EXPECT_EQ(got, c.chars);
  SetCharSet(CHARSET_SHIFTJIS);
}

INSTANTIATE_TEST_SUITE_P(
    Ring, RingCharTest,
    ::testing::Values(
        RingCase{"ShiftJis", CHARSET_SHIFTJIS, "a\x82\xa0\xb1\xe0\x40z", {"a", "\x82\xa0", "\xb1", "\xe0\x40", "z"}},
        RingCase{"ControlCodesBetweenPairs",
                 CHARSET_SHIFTJIS,
                 "\x1d\x82\xa0\x10\x08\x0d\x1b",
                 {"\x1d", "\x82\xa0", "\x10", "\x08", "\x0d", "\x1b"}},
        RingCase{"HangeulLeadsWithTheTopBit", CHARSET_HANGEUL, "\xb1\xa1" "a\xa4\xa1", {"\xb1\xa1", "a", "\xa4\xa1"}}),
    [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

TEST(CharCodes, ControlTableHoldsTheNineEditingKeys) {
  const std::vector<uint8_t> codes = {0x10, 0x1D, 0x1C, 0x1E, 0x1F, 0x1A, 0x19, 0x17, 0x15};
  for (int b = 0; b < 256; ++b) {
    bool in = false;
    for (uint8_t c : codes) in = in || c == b;
    EXPECT_EQ(IsControlCharCode(static_cast<uint8_t>(b)), in ? 1 : 0) << b;
  }
  int rows = 0;
  while (CtrlCodeTable[rows][0] != 0) ++rows;
  EXPECT_EQ(rows, 9);
}

struct CountCase {
  const char* text;
  int textBytes;  // the text may hold NULs
  int bytes;
  int chars;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.bytes << " bytes of a " << c.textBytes << "-byte text"; }

class CountCharsTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountCharsTest, CountsCharactersStartingWithinTheBytes) {
  const CountCase& c = GetParam();
  std::vector<char> text(c.text, c.text + c.textBytes);
  EXPECT_EQ(CountChars(text.data(), c.bytes), c.chars);
}

INSTANTIATE_TEST_SUITE_P(Count, CountCharsTest,
                         ::testing::Values(CountCase{"abc", 3, 3, 3}, CountCase{"abc", 3, 2, 2},
                                           CountCase{"abc", 3, 0, 0}, CountCase{"\x82\xa0" "a", 3, 1, 1},
                                           CountCase{"\x82\xa0" "a", 3, 2, 1}, CountCase{"\x82\xa0" "a", 3, 3, 2},
                                           CountCase{"ab\0cd", 5, 5, 2}, CountCase{"a\x82\0x", 4, 4, 2},
                                           CountCase{"\x82", 1, 1, 1}));

TEST(CountChars, NoTextIsNoCharacter) { EXPECT_EQ(CountChars(nullptr, 10), 0); }

// ---- through the window procedure ----

TEST_F(CharEngineTest, StartUpLogsTheBufferInitialisation) {
  Start();
  EXPECT_GE(CountContaining(LogLines(), "文字コードバッファの初期化を行います... 完了しました"), 1) << Log();
}

TEST_F(CharEngineTest, EditingKeysBecomeTheirCodes) {
  Start();
  for (int i = 0; CtrlCodeTable[i][0] != 0; ++i) {
    SendMessageA(GetMainWindow(), WM_KEYDOWN, CtrlCodeTable[i][0], 0);
    char c[2] = {};
    ASSERT_EQ(GetCharCode(c, 1), 1) << i;
    EXPECT_EQ(static_cast<uint8_t>(c[0]), CtrlCodeTable[i][1]) << i;
  }
  SendMessageA(GetMainWindow(), WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(GetCharRingCount(), 0);
}

}  // namespace
