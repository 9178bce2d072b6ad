#include "core/base.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

class SjisTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCharSet(CHARSET_SHIFTJIS); }
};

TEST(BaseLeadByte, RulesPerCharSet) {
  struct Case { uint8_t byte; int set; int lead; } cases[] = {
      {0x80, 1, 0}, {0x81, 1, 1}, {0x9F, 1, 1}, {0xA0, 1, 0}, {0xDF, 1, 0}, {0xE0, 1, 1},
      {0xFC, 1, 1}, {0xFD, 1, 0}, {0x41, 1, 0}, {0x81, 0, 1}, {0xA0, 5, 0},
      {0x80, 2, 1}, {0xA0, 3, 1}, {0xFF, 4, 1}, {0x7F, 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeadByte(c.byte, c.set), c.lead) << std::hex << int(c.byte) << " set " << c.set;
}

TEST_F(SjisTest, CharKindWalksFromTheStart) {
  const char* s = "表a";  // 0x95 0x5C 'a'
  EXPECT_EQ(GetCharKindAt(s, 0, 1), 1);
  EXPECT_EQ(GetCharKindAt(s, 1, 1), 2);
  EXPECT_EQ(GetCharKindAt(s, 2, 1), 0);
  EXPECT_EQ(GetCharKindAt(s, 3, 1), -1);
  EXPECT_EQ(GetCharKindAt("", 0, 1), -1);
}

TEST_F(SjisTest, FindCharStepsOverDoubleByteCharacters) {
  const char* s = "表\\x";  // second byte of the kanji is 0x5C
  ASSERT_EQ(static_cast<uint8_t>(s[1]), 0x5C);
  EXPECT_EQ(StrFindChar(s, '\\'), s + 2);
  EXPECT_EQ(StrFindChar("表", '\\'), nullptr);
}

TEST_F(SjisTest, ToUpperLeavesTrailBytes) {
  char s[] = "ab\x83\x61z";  // 0x83 0x61: trail byte is 'a'
  StrToUpper(s);
  EXPECT_STREQ(s, "AB\x83\x61Z");
}

TEST(BaseStrings, CopyFindCompare) {
  char buf[16];
  StrCopyN(buf, "abcdef", 3);
  EXPECT_STREQ(buf, "abc");
  StrCopyN(buf, "ab", 5);
  EXPECT_STREQ(buf, "ab");
  StrCopyN(buf, "ab", 0);
  EXPECT_STREQ(buf, "");
  StrCopyN(buf, "ab", -4);
  EXPECT_STREQ(buf, "");
  StrCopy(buf, "xy");
  StrAppend(buf, "z");
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(StrLength(buf), 3u);

  const char* text = "hello world";
  EXPECT_EQ(StrFind(text, "world"), text + 6);
  EXPECT_EQ(StrFind(text, ""), text);
  EXPECT_EQ(StrFind(text, "worlds"), nullptr);
  EXPECT_EQ(StrFind("", "a"), nullptr);

  EXPECT_EQ(StrDiffer("abc", "abc"), 0);
  EXPECT_EQ(StrDiffer("abc", "abd"), 1);
  EXPECT_EQ(StrDiffer("ab", "abc"), 1);
  EXPECT_EQ(StrDifferN("abcx", "abcy", 3), 0);
  EXPECT_EQ(StrDifferN("abcx", "abcy", 4), 1);
  EXPECT_EQ(StrDifferN("a", "b", 0), 0);
  EXPECT_EQ(StrDifferN("a", "a", -1), 1);
}

TEST(BaseFormat, BoundedFormattingNeverOverflows) {
  char buf[8];
  std::memset(buf, 'Z', sizeof(buf));
  char big[64];
  int n = FormatStrN(buf, 6, "%s", "abcdefghij");
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(buf[6], 'Z');
  FormatStr(big, "%d-%s", 12, "x");
  EXPECT_STREQ(big, "12-x");
}

TEST_F(SjisTest, BoundedFormattingCutsOnCharacterBoundary) {
  char buf[4];
  // "あい" is 4 bytes; 3 bytes of room keep only "あ".
  FormatStrN(buf, 4, "%s", "あい");
  EXPECT_STREQ(buf, "あ");
}

TEST(BaseMemory, FillCopyMoveCompare) {
  uint8_t a[8] = {};
  MemFill(a, 0x7E, 5);
  EXPECT_EQ(a[4], 0x7E);
  EXPECT_EQ(a[5], 0);
  MemFill(a, 1, 0);
  uint32_t w[3] = {};
  MemFill32(w, 0xDEADBEEF, 2);
  EXPECT_EQ(w[1], 0xDEADBEEFu);
  EXPECT_EQ(w[2], 0u);
  EXPECT_EQ(MemDiffer("abc", "abd", 2), 0);
  EXPECT_EQ(MemDiffer("abc", "abd", 3), 1);
  EXPECT_EQ(MemDiffer("a", "b", 0), 0);

  char s[] = "0123456789";
  EXPECT_EQ(MemMove(s + 2, s, 5), 5u);  // source below destination: backwards
  EXPECT_STREQ(s, "0101234789");
  char t[] = "0123456789";
  MemMove(t, t + 3, 5);
  EXPECT_STREQ(t, "3456756789");
  char u[] = "abc";
  MemCopy(u, "xy", 2);
  EXPECT_STREQ(u, "xyc");
}

TEST(BaseNumbers, TruncationWhateverTheRoundingMode) {
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (int mode : modes) {
    std::fesetround(mode);
    EXPECT_EQ(DoubleToInt(-1.7), -1);
    EXPECT_EQ(DoubleToInt(1.7), 1);
    EXPECT_EQ(FloatToInt(-2.5f), -2);
    EXPECT_EQ(FloatToInt(2.99f), 2);
    EXPECT_EQ(std::fegetround(), mode);
  }
  std::fesetround(FE_TONEAREST);
}

TEST(BaseNumbers, OutOfRangeAndNanGiveIntMin) {
  const double cases[] = {std::nan(""), 1e300, -1e300, 2147483648.0, -2147483649.0,
                          std::numeric_limits<double>::infinity()};
  for (double v : cases) EXPECT_EQ(DoubleToInt(v), INT_MIN) << v;
  EXPECT_EQ(DoubleToInt(2147483647.9), INT_MAX);
  EXPECT_EQ(DoubleToInt(-2147483648.9), INT_MIN);
  EXPECT_EQ(FloatToInt(std::nanf("")), INT_MIN);
  EXPECT_EQ(FloatToInt(3e9f), INT_MIN);
  int out[4];
  const double d[4] = {0.5, -0.5, 7.9, -7.9};
  Double4ToInt4(d, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], -7);
  const float f[4] = {1.5f, -1.5f, 100.25f, -0.0f};
  Float4ToInt4(f, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[2], 100);
  EXPECT_EQ(out[3], 0);
}

TEST(BaseNumbers, IntToString) {
  struct Case { int v; int radix; const char* text; } cases[] = {
      {0, 10, "0"}, {255, 16, "ff"}, {-10, 10, "-10"}, {35, 36, "z"},
      {INT_MIN, 10, "-2147483648"}, {INT_MAX, 2, "1111111111111111111111111111111"},
  };
  char buf[40];
  for (const auto& c : cases) {
    EXPECT_EQ(IntToString(c.v, buf, c.radix), buf);
    EXPECT_STREQ(buf, c.text);
  }
}

TEST(BaseNumbers, WideArithmetic) {
  uint64_t a = 0xFFFFFFFFFFFFFFFFull, b = 0xFFFFFFFFFFFFFFFFull;
  uint32_t p[4];
  MulU64(&a, &b, p);  // (2^64-1)^2 = 2^128 - 2^65 + 1
  EXPECT_EQ(p[0], 1u);
  EXPECT_EQ(p[1], 0u);
  EXPECT_EQ(p[2], 0xFFFFFFFEu);
  EXPECT_EQ(p[3], 0xFFFFFFFFu);

  struct Case { uint64_t x, y, d; } cases[] = {
      {123456789ull, 1000000ull, 1000000000ull},
      {0xFFFFFFFFFFFFull, 1000000ull, 3579545ull},
      {7, 3, 2},
      {1, 1, 1},
      {0, 5, 3},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull},
      // A quotient past 64 bits keeps its low 64.
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 3},
  };
  for (const auto& c : cases) {
    MulU64(&c.x, &c.y, p);
    uint64_t q = 0;
    DivU128(p, &c.d, &q);
    unsigned __int128 expect = (static_cast<unsigned __int128>(c.x) * c.y) / c.d;
    EXPECT_EQ(q, static_cast<uint64_t>(expect)) << c.x << "*" << c.y << "/" << c.d;
  }
}

TEST(BaseNumbers, MathWrappers) {
  float s, c;
  SinCosF(0.0f, &s, &c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_FLOAT_EQ(PowF(2.0f, 10.0f), 1024.0f);
  EXPECT_FLOAT_EQ(Atan2F(1.0f, 1.0f), 0.785398163f);
  EXPECT_DOUBLE_EQ(Log10D(1000.0), 3.0);
  EXPECT_EQ(AbsInt(-5), 5);
  EXPECT_EQ(AbsF(-0.5f), 0.5f);
  EXPECT_EQ(SqrtF(9.0f), 3.0f);
}

TEST(BaseCodePage, RoundTripThroughUtf16) {
  const char* text = "もぐロッカ";
  char16_t wide[16];
  int n = MultiByteToWide(932, text, wide, 16);
  ASSERT_EQ(n, 6);  // five characters and the NUL
  EXPECT_EQ(wide[0], u'も');
  EXPECT_EQ(wide[4], u'カ');
  EXPECT_EQ(wide[5], 0);
  char back[16];
  EXPECT_EQ(WideToMultiByte(932, wide, back, 16), 11);
  EXPECT_STREQ(back, text);
  EXPECT_EQ(MultiByteToWide(932, text, nullptr, 0), 6);  // size query
  EXPECT_EQ(MultiByteToWide(932, text, wide, 3), 0);     // too small: failure
}

}  // namespace
