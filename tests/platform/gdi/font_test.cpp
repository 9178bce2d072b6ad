// GDI font metrics and glyph formats over the fake glyph source (exact), and the
// system source with IPAGothic (properties only).
#include "platform/gdi/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/font_hooks.h"
#include "platform/gdi/glyph_source.h"

namespace {

const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class GdiFontTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGlyphSourceForTests(&fake_); }
  void TearDown() override {
    if (dc_ != nullptr) DeleteDC(dc_);
    if (font_ != nullptr) DeleteObject(font_);
    SetGlyphSourceForTests(nullptr);
  }
  // Creates the font and selects it into a fresh memory DC.
  void Select(int height, int weight = 400, int charSet = SHIFTJIS_CHARSET, const char* face = "ＭＳ ゴシック") {
    font_ = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, charSet, 0, 0, NONANTIALIASED_QUALITY, FIXED_PITCH, face);
    ASSERT_NE(font_, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(SelectObject(dc_, font_), nullptr);
  }
  TEXTMETRICA Metrics() {
    TEXTMETRICA tm{};
    EXPECT_EQ(GetTextMetricsA(dc_, &tm), 1);
    return tm;
  }
  // The glyph in a buffer of exactly the size asked for.
  DWORD Glyph(UINT ch, UINT format, GLYPHMETRICS* gm, std::vector<uint8_t>* bits) {
    const DWORD size = GetGlyphOutlineA(dc_, ch, format, gm, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return size;
    bits->assign(size, 0xEE);
    if (size == 0) return 0;
    return GetGlyphOutlineA(dc_, ch, format, gm, size, bits->data(), &kIdentity);
  }

  FakeGlyphSource fake_;
  HFONT font_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(GdiFontTest, MetricsFollowTheWindowsAscentAndDescent) {
  struct Case {
    int upem, winA, winD, hheaA, hheaD, gap, advMax;
    int height, weight, hasBold;
    LONG ppem, ascent, internal, external, maxWidth, tmWeight;
  };
  const Case cases[] = {
      // s = height / (winA + winD); ppem = round(upem s).
      {1000, 800, 200, 800, -200, 0, 1000, 16, 400, 0, 16, 13, 0, 0, 16, 400},
      {1000, 880, 120, 880, -120, 0, 1000, 20, 400, 0, 20, 18, 0, 0, 20, 400},
      {1000, 1000, 250, 1000, -250, 0, 1000, 20, 400, 0, 16, 16, 4, 0, 16, 400},
      // line gap and hhea taller than the Windows box give external leading
      {1000, 800, 200, 900, -300, 100, 1000, 20, 400, 0, 20, 16, 0, 6, 20, 400},
      {2048, 1802, 246, 1802, -246, 0, 2048, 12, 400, 0, 12, 11, 0, 0, 12, 400},
      // weight 600 and more on a face without bold: one more pixel of width
      {1000, 800, 200, 800, -200, 0, 1000, 16, 600, 0, 16, 13, 0, 0, 17, 600},
      {1000, 800, 200, 800, -200, 0, 1000, 16, 600, 1, 16, 13, 0, 0, 16, 600},
      {1000, 800, 200, 800, -200, 0, 1000, 16, 1100, 0, 16, 13, 0, 0, 17, 1000},
      {1000, 800, 200, 800, -200, 0, 1000, 16, 0, 0, 16, 13, 0, 0, 16, 400},
  };
  for (const Case& c : cases) {
    fake_.info = {c.upem, c.winA, c.winD, c.hheaA, c.hheaD, c.gap, c.advMax, c.advMax / 2, c.hasBold};
    Select(c.height, c.weight);
    const TEXTMETRICA tm = Metrics();
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " winA " << c.winA << " weight " << c.weight);
    EXPECT_EQ(tm.tmHeight, c.height);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.ppem);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.height - c.ascent);
    EXPECT_EQ(tm.tmInternalLeading, c.internal);
    EXPECT_EQ(tm.tmExternalLeading, c.external);
    EXPECT_EQ(tm.tmMaxCharWidth, c.maxWidth);
    EXPECT_EQ(tm.tmWeight, c.tmWeight);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
    TearDown();
    SetUp();
  }
}

TEST_F(GdiFontTest, BitmapRowsAreDwordAlignedHighBitFirst) {
  // 33 pixels wide: two DWORDs a row.
  fake_.SetGlyph('A', 2, 3, 40, {std::string(33, '#'), "#" + std::string(30, '.') + "#.", "8" + std::string(32, '.')});
  Select(16);
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;
  ASSERT_EQ(Glyph('A', GGO_BITMAP, &gm, &bits), 3u * 8);
  EXPECT_EQ(gm.gmBlackBoxX, 33u);
  EXPECT_EQ(gm.gmBlackBoxY, 3u);
  EXPECT_EQ(gm.gmptGlyphOrigin.x, 2);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 3);
  EXPECT_EQ(gm.gmCellIncX, 40);
  const std::vector<uint8_t> expected = {
      0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,  // 33 set
      0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // pixels 0 and 31
      0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 8 x 17 = 136 counts as set
  };
  EXPECT_EQ(bits, expected);
}

TEST_F(GdiFontTest, Gray4LevelsRoundTheCoverage) {
  fake_.SetGlyph('B', 0, 1, 8, {"0123456789abcdef#"});
  Select(16);
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;
  ASSERT_EQ(Glyph('B', GGO_GRAY4_BITMAP, &gm, &bits), 20u);  // 17 rounded up to 4
  for (int x = 0; x < 17; ++x) {
    const int v = x < 16 ? x * 17 : 255;
    EXPECT_EQ(bits[x], (v * 16 + 127) / 255) << x;
  }
  EXPECT_EQ(bits[16], 16);
  EXPECT_EQ(bits[17], 0);  // row padding
}

TEST_F(GdiFontTest, BlankMissingAndUnconvertibleCharacters) {
  fake_.SetBlank(' ', 8);
  fake_.SetBlank(0x3000, 16);
  Select(16);
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;
  struct Blank {
    UINT ch;
    int advance;
  };
  for (const Blank& b : {Blank{' ', 8}, Blank{0x8140, 16}}) {
    for (UINT format : {GGO_BITMAP, GGO_GRAY4_BITMAP}) {
      gm = {};
      EXPECT_EQ(Glyph(b.ch, format, &gm, &bits), 0u) << b.ch;
      EXPECT_EQ(gm.gmBlackBoxX, 0u);
      EXPECT_EQ(gm.gmBlackBoxY, 0u);
      EXPECT_EQ(gm.gmCellIncX, b.advance);
    }
  }
  // 'Z' has no glyph: the missing-glyph box.
  ASSERT_EQ(Glyph('Z', GGO_GRAY4_BITMAP, &gm, &bits), 4u * 6);
  EXPECT_EQ(gm.gmBlackBoxX, 4u);
  EXPECT_EQ(gm.gmBlackBoxY, 6u);
  EXPECT_EQ(gm.gmCellIncX, 6);
  EXPECT_EQ(bits[0], 16);
  EXPECT_EQ(bits[5], 0);
  // A lone lead byte, an unassigned double-byte code and a code past 16 bits.
  for (UINT ch : {0x81u, 0x8540u, 0x10041u}) EXPECT_EQ(GetGlyphOutlineA(dc_, ch, GGO_BITMAP, &gm, 0, nullptr, &kIdentity), GDI_ERROR) << ch;
}

TEST_F(GdiFontTest, RefusedCalls) {
  fake_.SetGlyph('A', 0, 2, 4, {"##", "##"});
  Select(16);
  GLYPHMETRICS gm{};
  uint8_t small[4];
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'A', GGO_BITMAP, &gm, 4, small, &kIdentity), GDI_ERROR);  // needs 8
  const MAT2 turned = {{0, 0}, {0, 1}, {0, (int16_t)-1}, {0, 0}};
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'A', GGO_BITMAP, &gm, 0, nullptr, &turned), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'A', GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc_, 'A', 2 /* native outline */, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
  HDC bare = CreateCompatibleDC(nullptr);
  TEXTMETRICA tm;
  EXPECT_EQ(GetTextMetricsA(bare, &tm), 0);
  EXPECT_EQ(GetGlyphOutlineA(bare, 'A', GGO_BITMAP, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
  // Selecting back the stock font the first selection returned empties the DC.
  HGDIOBJ stock = SelectObject(bare, font_);
  EXPECT_EQ(SelectObject(bare, stock), font_);
  EXPECT_EQ(GetTextMetricsA(bare, &tm), 0);
  EXPECT_EQ(DeleteDC(bare), 1);
  EXPECT_EQ(SelectObject(bare, font_), nullptr);
  // A font deleted while selected stays usable by its DC.
  EXPECT_EQ(DeleteObject(font_), 1);
  font_ = nullptr;
  EXPECT_EQ(GetTextMetricsA(dc_, &tm), 1);
  // No face, an unknown face and a character set without a code page.
  EXPECT_EQ(CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 3, 1, "Nowhere"), nullptr);
  EXPECT_EQ(CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 2, 0, 0, 3, 1, "ＭＳ ゴシック"), nullptr);
}

int CollectNames(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
  auto* e = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  reinterpret_cast<std::vector<std::string>*>(param)->push_back(reinterpret_cast<const char*>(e->elfFullName));
  return 1;
}

std::vector<std::string> Enumerate(const char* face, int charSet) {
  LOGFONTA lf{};
  lf.lfCharSet = static_cast<BYTE>(charSet);
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", face);
  std::vector<std::string> names;
  EnumFontFamiliesExA(nullptr, &lf, CollectNames, reinterpret_cast<LPARAM>(&names), 0);
  return names;
}

TEST_F(GdiFontTest, EnumerationGivesCodePage932FullNames) {
  fake_.families.push_back("Plain");
  EXPECT_EQ(Enumerate("ＭＳ ゴシック", SHIFTJIS_CHARSET), std::vector<std::string>{"ＭＳ ゴシック"});
  EXPECT_EQ(Enumerate("Plain", DEFAULT_CHARSET), std::vector<std::string>{"Plain"});
  EXPECT_TRUE(Enumerate("Unknown", DEFAULT_CHARSET).empty());
}

// ---- the system source ----

class SystemFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = CreateSystemGlyphSource();
    ASSERT_NE(source_, nullptr);
  }
  std::unique_ptr<GlyphSource> source_;
};

TEST_F(SystemFontTest, AliasNamesGiveAFaceCoveringHiragana) {
  for (const std::string& name : {U8(u8"ＭＳ ゴシック"), U8(u8"MS Gothic"), std::string()}) {
    auto face = source_->OpenFace(name, "ja", 0);
    ASSERT_NE(face, nullptr) << name;
    EXPECT_EQ(face->HasChar(0x3042), 1) << name;
  }
  EXPECT_EQ(source_->ListFullNames(U8(u8"ＭＳ ゴシック"), "ja"), std::vector<std::string>{U8(u8"ＭＳ ゴシック")});
  EXPECT_EQ(Enumerate("ＭＳ ゴシック", SHIFTJIS_CHARSET), std::vector<std::string>{"ＭＳ ゴシック"});
}

TEST_F(SystemFontTest, AdvancesFollowTheEmSize) {
  for (int height : {12, 13, 16, 20, 21, 24, 32, 48}) {
    HFONT font = CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 3, 1, "ＭＳ ゴシック");
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_EQ(GetTextMetricsA(dc, &tm), 1);
    const int ppem = tm.tmHeight - tm.tmInternalLeading;
    GLYPHMETRICS full{}, half{};
    ASSERT_NE(GetGlyphOutlineA(dc, 0x82A0, GGO_GRAY4_BITMAP, &full, 0, nullptr, &kIdentity), GDI_ERROR);  // あ
    ASSERT_NE(GetGlyphOutlineA(dc, 'A', GGO_BITMAP, &half, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_NEAR(full.gmCellIncX, ppem, 1) << height;
    EXPECT_NEAR(half.gmCellIncX, ppem / 2, 1) << height;
    EXPECT_GT(full.gmBlackBoxX, 0u);
    EXPECT_LE(static_cast<LONG>(full.gmBlackBoxY), tm.tmHeight);
    DeleteDC(dc);
    DeleteObject(font);
  }
}

}  // namespace
