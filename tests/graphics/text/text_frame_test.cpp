// Text through the whole engine, headless: InitEngine in software mode, fonts
// made and drawn by the game's calls, the frame presented and the kept frame
// read back. With the fake glyph source the pixels and a hash of the frame are
// exact; with the system's Japanese face only properties hold (ZARVO_CAPTURE
// writes that frame for a person to look at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/log_support.h"
#include "core/window.h"
#include "graphics/text/font.h"
#include "graphics/text/font_draw.h"
#include "graphics/screen/screen_fixture.h"
#include "graphics/text/screenlog_hooks.h"
#include "platform/gdi/font_hooks.h"
#include "platform/gdi/glyph_source.h"
#include "platform/gdi/present_hooks.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"
#include "zarvo.h"

namespace {

constexpr int kW = 640, kH = 480;

class TextFrameTest : public ScreenFixture {
 protected:
  void TearDown() override {
    ScreenFixture::TearDown();
    SetGlyphSourceForTests(nullptr);
  }
  void Start(int depth) {
    ASSERT_EQ(SetScreenMode(kW, kH, depth, 0), 0);
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(SetDrawingTarget(DRAW_SCREEN_BACK), 0);
    ASSERT_EQ(ClearDrawingTarget(nullptr), 0);
  }
  // Presents and returns the kept frame (640 x 480 XRGB).
  const PresentedFrame& Present() {
    EXPECT_EQ(PresentFrame(), 0);
    const PresentedFrame& f = GetLastPresentedFrame();
    EXPECT_EQ(f.width, kW);
    EXPECT_EQ(f.height, kH);
    EXPECT_EQ(f.pixels.size(), static_cast<size_t>(kW) * kH);
    return f;
  }
  static uint32_t At(const PresentedFrame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * kW + x] & 0xFFFFFF;
  }
};

// ---- the fake source: exact ----

struct FakeCase {
  const char* name;
  int depth, blend, param;
  uint32_t text;  // the orange text as presented
  uint32_t dark;  // the black text over the white box
  uint64_t hash;
};

void PrintTo(const FakeCase& c, std::ostream* os) { *os << c.name; }

class FakeGlyphFrame : public TextFrameTest {
 protected:
  void SetUp() override {
    TextFrameTest::SetUp();
    glyphs_.SetGlyph('A', 0, 13, 4, {"#.", ".#"});  // top offset 0 at size 16
    glyphs_.SetGlyph('B', 1, 12, 4, {"###"});       // one row down, one right
    glyphs_.SetGlyph('1', 0, 13, 4, {"#", "#"});
    glyphs_.SetGlyph('2', 0, 13, 4, {"##"});
    SetGlyphSourceForTests(&glyphs_);
  }
  FakeGlyphSource glyphs_;
};

class FakeTextFrame : public FakeGlyphFrame, public ::testing::WithParamInterface<FakeCase> {};

TEST_P(FakeTextFrame, GameTextIsPresentedExactly) {
  const FakeCase& c = GetParam();
  Start(c.depth);
  const int font = CreateFontToHandle("ＭＳ ゴシック", 16, 4, 0, -1, -1, 0, -1);
  ASSERT_GE(font, 0);
  ASSERT_EQ(DrawRectangle(100, 100, 110, 110, PackScreenColor(255, 255, 255), 1), 0);
  ASSERT_EQ(SetDrawingBlend(c.blend, c.param), 0);
  const int orange = static_cast<int>(PackScreenColor(255, 128, 0));
  ASSERT_EQ(DrawFontText(10, 20, "AB", orange, font, 0, 0), 0);
  ASSERT_EQ(DrawFontTextFormat(10, 40, orange, font, "%d", 12), 0);
  ASSERT_EQ(DrawFontText(102, 102, "A", static_cast<int>(PackScreenColor(0, 0, 0)), font, 0, 0), 0);
  ASSERT_EQ(SetDrawingBlend(BLEND_NONE, 255), 0);
  const PresentedFrame& f = Present();

  struct Pixel {
    int x, y;
    uint32_t v;
  };
  const std::vector<Pixel> text = {{10, 20, c.text}, {11, 21, c.text}, {15, 21, c.text},   {16, 21, c.text},
                                   {17, 21, c.text}, {10, 40, c.text}, {10, 41, c.text},   {14, 40, c.text},
                                   {15, 40, c.text}, {102, 102, c.dark}, {103, 103, c.dark}};
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = x >= 100 && x < 110 && y >= 100 && y < 110 ? 0xFFFFFF : 0;
      for (const Pixel& p : text)
        if (p.x == x && p.y == y) want = p.v;
      if (At(f, x, y) != want && wrong++ < 8)
        first << " (" << x << "," << y << ")=" << std::hex << At(f, x, y) << " not " << want << std::dec;
    }
  EXPECT_EQ(wrong, 0) << first.str();
  EXPECT_EQ(FrameHash(f.pixels), c.hash) << std::hex << FrameHash(f.pixels);
}

// Orange (255, 128, 0) is 0xFF8000 at 32 bits and 31, 32, 0 at 5:6:5, widened
// to 0xFF8100. Half-blended over black and black over white, as the renderer's
// 8-bit alpha rule gives them.
const FakeCase kFakeCases[] = {
    {"bits32_blend0", 32, BLEND_NONE, 255, 0xFF8000, 0x000000, 1233011198207442388ull},
    {"bits32_alpha128", 32, BLEND_ALPHA, 128, 0x7F4000, 0x7F7F7F, 17344699284432824932ull},
    {"bits16_blend0", 16, BLEND_NONE, 255, 0xFF8100, 0x000000, 13184858106652731311ull},
    {"bits16_alpha128", 16, BLEND_ALPHA, 128, 0x7B4000, 0x7B7D7B, 8134693708803829856ull},
};
INSTANTIATE_TEST_SUITE_P(DepthsAndBlends, FakeTextFrame, ::testing::ValuesIn(kFakeCases),
                         [](const ::testing::TestParamInfo<FakeCase>& i) { return std::string(i.param.name); });

// Headless, the display gate is open once graphics has started: the on-screen
// log is set up, drawn by the present only while shown, and ended with the
// library.
TEST_F(FakeGlyphFrame, ScreenLogIsDrawnByThePresentWhileShown) {
  Start(32);
  ASSERT_EQ(SetScreenLogLineForTests(1, "AB"), 0);
  const PresentedFrame& hidden = Present();
  EXPECT_EQ(std::count(hidden.pixels.begin(), hidden.pixels.end(), 0u), kW * kH);
  SetScreenLogShownForTests(1);
  const PresentedFrame& shown = Present();
  // Line 1 at y 16; each glyph pixel inside a black edge, the pen moving 4 + 2.
  for (auto [x, y] : {std::pair{1, 17}, {2, 18}, {8, 18}, {9, 18}, {10, 18}})
    EXPECT_EQ(At(shown, x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(std::count_if(shown.pixels.begin(), shown.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }),
            5);
  const int font = GetScreenLogFontForTests();
  EXPECT_GE(font, 0);
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(GetScreenLogFontForTests(), -1);
  SetScreenLogShownForTests(0);
  SetScreenLogLineForTests(1, "");
}

// ---- the system's Japanese face: properties ----

class SystemTextFrame : public TextFrameTest {
 protected:
  void SetUp() override {
    TextFrameTest::SetUp();
    std::unique_ptr<GlyphSource> source = CreateSystemGlyphSource();
    std::unique_ptr<GlyphFace> face =
        source ? source->OpenFace(reinterpret_cast<const char*>(u8"ＭＳ ゴシック"), "ja", 0) : nullptr;
    if (!face || !face->HasChar(0x3042))
      GTEST_SKIP() << "no Japanese face (fonts-ipafont-gothic): the real-font text frame is not checked";
  }
};

int Pack(uint32_t rgb) {
  return static_cast<int>(PackScreenColor(static_cast<int>(rgb >> 16), rgb >> 8 & 0xFF, rgb & 0xFF));
}

struct Line {
  int x, y, size, thick, type;
  const char* text;
  uint32_t colour, edge;
};

TEST_F(SystemTextFrame, JapaneseTextStaysInItsLineBoxesAndTheClip) {
  Start(32);
  // The game's fonts, one line each; the last line is cut by a narrow draw area.
  const Line lines[] = {
      {8, 8, 32, 9, 3, "もぐロッカ　ＨＩＧＨ ＳＣＯＲＥ", 0xFFFFFF, 0x2040C0},
      {8, 56, 24, 6, 3, "記録は無効になりました", 0xFFE040, 0x800000},
      {8, 92, 21, 5, 3, "「ここから先へは通さない！」", 0xFFFFFF, 0x000000},
      {8, 126, 20, 5, 3, "スコア　０１２３４５６７８９", 0x80FF80, 0x004000},
      {8, 160, 16, 4, 2, "ＢＧＭ：夜明けの滑走路　60.0fps", 0xC0C0FF, 0},
      {8, 190, 13, 3, 3, "ボス：鋼鉄の番人", 0xFF8080, 0x400000},
      {8, 216, 12, 1, 0, "Ｚキー：決定　Ｘキー：戻る", 0xFFFFFF, 0},
      {8, 240, 24, 6, 3, "あいうえおかきくけこさしすせそ", 0xFFFFFF, 0x0000FF},
  };
  const int clip[4] = {0, 240, 200, 256};  // cuts the last line at x 200 and y 256
  struct Box {
    int x1, y1, x2, y2;
  };
  std::vector<Box> boxes;
  for (const Line& l : lines) {
    const int font = CreateFontToHandle("ＭＳ ゴシック", l.size, l.thick, l.type, -1, -1, 0, -1);
    ASSERT_GE(font, 0) << l.text;
    const FontRecord* r = GetFontRecord(font);
    ASSERT_NE(r, nullptr);
    int size[2] = {0, 0};
    ASSERT_GE(DrawTextFromCache(0, 0, 0, l.text, 0, nullptr, nullptr, font, 0, -1, 0, size), 0);
    const int lift = r->heightGrowth / 2;
    boxes.push_back({l.x, l.y - lift, l.x + size[0], l.y - lift + size[1]});
    if (&l == &lines[7]) {
      ASSERT_EQ(SetDrawingClip(clip[0], clip[1], clip[2], clip[3]), 0);
    }
    ASSERT_EQ(DrawFontText(l.x, l.y, l.text, Pack(l.colour), font, Pack(l.edge), 0), 0) << l.text;
  }
  ASSERT_EQ(SetDrawingClip(0, 0, kW, kH), 0);
  // The formatted call with the default font.
  const int font = GetDefaultFontHandle();
  const FontRecord* r = GetFontRecord(font);
  ASSERT_NE(r, nullptr);
  char text[64];
  std::snprintf(text, sizeof text, "残り %d 機　得点 %07d", 3, 1234560);
  int size[2] = {0, 0};
  ASSERT_GE(DrawTextFromCache(0, 0, 0, text, 0, nullptr, nullptr, font, 0, -1, 0, size), 0);
  boxes.push_back({8, 270 - r->heightGrowth / 2, 8 + size[0], 270 - r->heightGrowth / 2 + size[1]});
  ASSERT_EQ(DrawFontTextFormat(8, 270, Pack(0xFFFFFF), font, "残り %d 機　得点 %07d", 3, 1234560), 0);
  const PresentedFrame& f = Present();

  Box& last = boxes[7];
  last = {std::max(last.x1, clip[0]), std::max(last.y1, clip[1]), std::min(last.x2, clip[2]),
          std::min(last.y2, clip[3])};
  std::vector<int> lit(boxes.size(), 0);
  int outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (At(f, x, y) == 0) continue;
      bool in = false;
      for (size_t i = 0; i < boxes.size(); ++i)
        if (x >= boxes[i].x1 && x < boxes[i].x2 && y >= boxes[i].y1 && y < boxes[i].y2) {
          ++lit[i];
          in = true;
        }
      outside += !in;
    }
  EXPECT_EQ(outside, 0);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    // Every line is drawn, with ink covering a fair share of its box.
    EXPECT_GT(lit[i] * 20, (b.x2 - b.x1) * (b.y2 - b.y1)) << "line " << i;
  }
}

}  // namespace
