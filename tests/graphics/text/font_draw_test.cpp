// String drawing with the fake glyph source: software pixels by depth and font
// type, vertical text, the two-step road, long strings, strings with more
// characters than cells, a trailing lone lead byte, the formatted call's bound,
// and the device road's graph draws.
#include "graphics/text/font_draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw/drawsettings.h"
#include "graphics/screen/screenimg.h"
#include "graphics/text/font_fixture.h"

namespace {

constexpr uint32_t kSentinel32 = 0x00123456;
constexpr uint32_t kSentinel16 = 0x1234;

class FontDrawTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    glyphs_.SetBlank(' ', 8);
    glyphs_.SetGlyph('A', 0, 13, 3, {"#.", ".#"});       // top offset 0 at size 16
    glyphs_.SetGlyph('B', 1, 12, 4, {"###"});            // one row down, one right
    glyphs_.SetGlyph('G', 0, 13, 3, {"#8"});             // levels 16 and 9
    PrepareMemImgTables();
  }
  void TearDown() override {
    SoftDraw.target = nullptr;
    GraphScreen = {640, 480, 32};
    FreeMemImg(&screen_);
    FreeMemImg(&TextMemImg);
    FreeMemImg(&TextAlphaMemImg);
    FontFixture::TearDown();
  }
  // A software screen of the depth, filled with the sentinel, and its scratch images.
  void Screen(int depth, int w = 64, int h = 32) {
    UseMemoryCaches();
    GraphScreen = {w, h, depth};
    FontFallbackDrawSettings.area[2] = w;
    FontFallbackDrawSettings.area[3] = h;
    const int format = depth == 16 ? MEMIMG_FORMAT_565 : MEMIMG_FORMAT_XRGB8;
    ASSERT_EQ(AllocateMemImg(&screen_, w, h, -1, 0, format, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(AllocateMemImg(&TextMemImg, w, h, -1, 0, format, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(AllocateMemImg(&TextAlphaMemImg, w, h, -1, 0, format, 0, 1, 0, nullptr), 0);
    FillMemImgRaw(&screen_, nullptr, depth == 16 ? kSentinel16 : kSentinel32);
    SoftDraw.target = &screen_;
    const int clip[4] = {0, 0, w, h};
    StoreMemImgClipRect(clip);
    StoreMemImgBlend(0, 255);
    StoreMemImgBrightness(0xFFFFFF);
    StartFonts();
  }
  uint32_t At(const MEMIMG* img, int x, int y) {
    const int bytes = img->body->format == MEMIMG_FORMAT_565 && !img->body->alphaFlag ? 2 : 4;
    uint32_t v = 0;
    std::memcpy(&v, img->pixels + static_cast<size_t>(y) * img->body->pitch + static_cast<size_t>(x) * bytes, bytes);
    return v;
  }
  // The pixels that differ from the sentinel, as "x,y" strings.
  std::vector<std::string> Changed() {
    std::vector<std::string> out;
    const uint32_t sentinel = screen_.body->format == MEMIMG_FORMAT_565 ? kSentinel16 : kSentinel32;
    for (int y = 0; y < screen_.height; ++y)
      for (int x = 0; x < screen_.width; ++x)
        if (At(&screen_, x, y) != sentinel) out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
  }
  uint32_t Pack(int r, int g, int b) { return FontDrawCallsInUse.packScreenColor(r, g, b); }

  MEMIMG screen_{};
};

using Pixels = std::vector<std::string>;

TEST_F(FontDrawTest, DirectRoadPixelsByDepthAndType) {
  struct Case {
    int depth, type;
    uint32_t text, edge;  // prepared values expected in the target
  };
  const Case cases[] = {
      {32, 0, 0xFF0000, 0},
      {32, 1, 0xFF0000, 0x0000FF},
      {16, 0, 0xF800, 0},
      {16, 1, 0xF800, 0x001F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " type " << c.type);
    Screen(c.depth);
    const int h = Make(16, c.type);
    ASSERT_EQ(DrawFontText(10, 5, "AB", static_cast<int>(Pack(255, 0, 0)), h, static_cast<int>(Pack(0, 0, 255)), 0), 0);
    if (c.type == 0) {
      // 'A' at 10, 'B' at pen 3 plus origin 1, one row lower.
      EXPECT_EQ(Changed(), (Pixels{"10,5", "11,6", "14,6", "15,6", "16,6"}));
      EXPECT_EQ(At(&screen_, 10, 5), c.text);
    } else {
      // Edged: the glyph 1 pixel in, the plus around each glyph pixel.
      EXPECT_EQ(At(&screen_, 11, 6), c.text);
      EXPECT_EQ(At(&screen_, 12, 6), c.edge);
      EXPECT_EQ(At(&screen_, 11, 5), c.edge);
      EXPECT_EQ(At(&screen_, 10, 5), screen_.body->format == MEMIMG_FORMAT_565 ? kSentinel16 : kSentinel32);
    }
    EndFontKind();
    TearDown();
    SetUp();
  }
}

TEST_F(FontDrawTest, AlphaCellsOfAntiAliasedTypes) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    Screen(depth);
    const uint32_t t = Pack(255, 0, 0), e = Pack(0, 0, 255);
    const int clip[4] = {0, 0, 64, 32};
    // Type 2: the text with alpha v x 16 (v = level - 1).
    int h = Make(16, 2);
    FillMemImgRaw(&TextAlphaMemImg, nullptr, 0);
    ASSERT_EQ(DrawTextFromCache(1, 0, 0, "G", t, &TextAlphaMemImg, clip, h, e, -1, 0, nullptr), 3);
    const uint32_t tv = depth == 16 ? 0xF800 : 0xFF0000, ev = depth == 16 ? 0x001F : 0x0000FF;
    const int alphaShift = depth == 16 ? 16 : 24;
    EXPECT_EQ(At(&TextAlphaMemImg, 0, 0), tv | 240u << alphaShift);
    EXPECT_EQ(At(&TextAlphaMemImg, 1, 0), tv | 128u << alphaShift);
    // Type 3 with a 1-pixel edge: full coverage hides the edge; a partly covered
    // pixel mixes: A = (15 - g) k + 16 g, q = (g << 12) / A.
    h = Make(16, 3, 1);
    FillMemImgRaw(&TextAlphaMemImg, nullptr, 0);
    ASSERT_EQ(DrawTextFromCache(1, 0, 0, "G", t, &TextAlphaMemImg, clip, h, e, -1, 0, nullptr), 5);
    EXPECT_EQ(At(&TextAlphaMemImg, 1, 1), tv | 255u << alphaShift);  // g 15
    EXPECT_EQ(At(&TextAlphaMemImg, 3, 1), ev | 128u << alphaShift);  // edge only, k 8
    // g 8 under k 15: A = 7 x 15 + 128 = 233, q = 32768 / 233 = 140.
    const uint32_t mixed = At(&TextAlphaMemImg, 2, 1);
    EXPECT_EQ(mixed >> alphaShift, 233u);
    if (depth == 32) {
      EXPECT_EQ(mixed & 0xFFFFFF, (255u * 140 / 256) << 16 | (255u - (255u * 140 + 255) / 256));
    } else {
      EXPECT_EQ(mixed & 0xFFFF, (31u * 140 / 256) << 11 | (31u - (31u * 140 + 255) / 256));
    }
    EXPECT_EQ(At(&TextAlphaMemImg, 0, 0), 0u);  // outside the plus
    EndFontKind();
    TearDown();
    SetUp();
  }
}

TEST_F(FontDrawTest, VerticalTextTurnsClockwise) {
  Screen(32);
  const int h = Make(16, 0);
  const FontRecord* f = GetFontRecord(h);
  ASSERT_EQ(DrawFontText(10, 2, "AB", static_cast<int>(Pack(255, 255, 255)), h, 0, 1), 0);
  // X0 = x + fontHeight - top; pixel (u, v) lands at (X0 - 1 - v, Y0 + u).
  const int X0 = 10 + f->fontHeight;
  const std::string a0 = std::to_string(X0 - 1) + ",2", a1 = std::to_string(X0 - 2) + ",3";
  const int XB = X0 - 1 - 1;  // 'B' has top offset 1
  Pixels expected = {a0, a1};
  for (int u = 0; u < 3; ++u) expected.push_back(std::to_string(XB) + "," + std::to_string(2 + 3 + 1 + u));
  std::vector<std::string> got = Changed();
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

TEST_F(FontDrawTest, BlackTextOnTheTwoStepRoad) {
  Screen(32);
  const int h = Make(16, 0);
  FontFallbackDrawSettings.blendMode = 1;
  FontFallbackDrawSettings.blendParam = 128;
  StoreMemImgBlend(1, 128);
  // White asked for, made black by the brightness: the scratch's transparent
  // value must differ from the black written, not from the white asked for.
  FontFallbackDrawSettings.bright[0] = FontFallbackDrawSettings.bright[1] = FontFallbackDrawSettings.bright[2] = 0;
  const int white = static_cast<int>(Pack(255, 255, 255)), black = static_cast<int>(Pack(0, 0, 0));
  ASSERT_EQ(DrawFontText(10, 5, "A", white, h, white, 0), 0);
  EXPECT_EQ(Changed(), (Pixels{"10,5", "11,6"}));
  EXPECT_LT(At(&screen_, 10, 5) & 0xFF, kSentinel32 & 0xFF);  // darkened
  // Black asked for directly.
  FillMemImgRaw(&screen_, nullptr, kSentinel32);
  FontFallbackDrawSettings.bright[0] = FontFallbackDrawSettings.bright[1] = FontFallbackDrawSettings.bright[2] = 255;
  ASSERT_EQ(DrawFontText(20, 5, "A", black, h, black, 0), 0);
  EXPECT_EQ(Changed(), (Pixels{"20,5", "21,6"}));
  // The draw area and the renderer's clip are put back.
  EXPECT_EQ(FontFallbackDrawSettings.area[2], 64);
  EXPECT_EQ(MemImgDrawState.clipRect[2], 64);
  // Without its scratch image the road refuses.
  FreeMemImg(&TextMemImg);
  EXPECT_EQ(DrawFontText(20, 5, "A", 0, h, 0, 0), -1);
}

TEST_F(FontDrawTest, LongStringsManyCharactersAndALoneLeadByte) {
  Screen(32, 1200, 20);
  glyphs_.info.advanceWidthMax = 990;
  const int big = Make(200, 0);  // 20 cells
  ASSERT_EQ(GetFontRecord(big)->slotCount, 20);
  int size[2];
  // 30 distinct characters: the first 20 in one batch, the rest one by one.
  const std::string many = "abcdefghijklmnopqrstuvwxyz0123";
  EXPECT_EQ(DrawTextFromCache(0, 0, 0, many.c_str(), 0, nullptr, nullptr, big, 0, -1, 0, size), 30 * 6);
  EXPECT_EQ(GetFontRecord(big)->codeMap['3'].cached, 1u);
  EXPECT_EQ(GetFontRecord(big)->codeMap['a'].cached, 0u);  // its cell was taken again

  const int h = Make(16, 0);
  // 300 bytes: allocated lists, same result as the short string.
  std::string longText(300, 'A');
  EXPECT_EQ(DrawTextFromCache(0, 0, 0, longText.c_str(), 0, nullptr, nullptr, h, 0, -1, 0, size), 900);
  EXPECT_EQ(size[0], 900);
  EXPECT_EQ(size[1], 16);
  ASSERT_EQ(DrawFontText(0, 0, longText.c_str(), static_cast<int>(Pack(255, 255, 255)), h, 0, 0), 0);
  EXPECT_NE(At(&screen_, 897, 0), kSentinel32);   // the 300th glyph
  EXPECT_EQ(At(&screen_, 900, 0), kSentinel32);
  // A lead byte at the end stands alone: it cannot be fetched, draws nothing
  // and does not move the pen.
  EXPECT_EQ(DrawTextFromCache(0, 0, 0, "AA\x82", 0, nullptr, nullptr, h, 0, -1, 0, size), 6);
  // Spacing adds to every advance, spaces included.
  SetFontCharSpacing(2, h);
  EXPECT_EQ(DrawTextFromCache(0, 0, 0, "A A", 0, nullptr, nullptr, h, 0, -1, 0, size), 3 + 8 + 3 + 6);
}

TEST_F(FontDrawTest, FormattedTextIsBoundedOnACharacterBoundary) {
  Screen(32);
  const int h = Make(16, 0);
  // "AB" then 'あ' x 1100: 2202 bytes; the 2047th byte would be a lead byte.
  std::string text = "AB";
  for (int i = 0; i < 1100; ++i) text += "あ";
  ASSERT_EQ(DrawFontTextFormat(0, 0, static_cast<int>(Pack(255, 255, 255)), h, "%s", text.c_str()), 0);
  EXPECT_EQ(LogText().find("GetGlyphOutline"), std::string::npos);  // no half character reached the font
  EXPECT_EQ(DrawFontTextFormat(0, 0, 0, h, "%d", 12), 0);
}

TEST_F(FontDrawTest, NothingToDrawAndBadHandles) {
  Screen(32);
  const int h = Make(16, 0);
  EXPECT_EQ(DrawFontText(0, 0, "", 0, h, 0, 0), 0);
  EXPECT_EQ(DrawFontText(0, 0, nullptr, 0, h, 0, 0), 0);
  EXPECT_EQ(DrawFontText(0, 0, "A", 0, -1, 0, 0), -1);
  EXPECT_NE(LogText().find("フォントハンドル値が異常です"), std::string::npos);
  FontFallbackDrawSettings.drawingOff = 1;
  EXPECT_EQ(DrawFontText(0, 0, "A", 0, h, 0, 0), 0);
  EXPECT_TRUE(Changed().empty());
  // Glyphs clipped by the draw area, and off the image.
  FontFallbackDrawSettings.drawingOff = 0;
  const int area[4] = {0, 0, 11, 32};
  FontDrawCallsInUse.setDrawArea(area);
  ASSERT_EQ(DrawFontText(10, 5, "A", static_cast<int>(Pack(255, 255, 255)), h, 0, 0), 0);
  EXPECT_EQ(Changed(), Pixels{"10,5"});
  FontDrawCallsInUse.setDrawArea(std::array<int, 4>{-100, -100, 1000, 1000}.data());
  EXPECT_EQ(DrawFontText(63, 31, "AB", static_cast<int>(Pack(255, 255, 255)), h, 0, 0), 0);
  EXPECT_EQ(DrawFontText(-1, -1, "A", static_cast<int>(Pack(255, 255, 255)), h, 0, 0), 0);
}

// ---- the device road ----

struct DeviceDraw {
  std::string kind;
  std::vector<double> args;
};
std::vector<DeviceDraw> g_draws;

class FontDeviceTest : public FontDrawTest {
 protected:
  void SetUp() override {
    FontDrawTest::SetUp();
    g_draws.clear();
    FontDrawCallsInUse.blitGraphPart = [](int x, int y, int sx, int sy, int w, int h, int graph, int trans, int turn) {
      int r, g, b;
      r = FontFallbackDrawSettings.bright[0];
      g = FontFallbackDrawSettings.bright[1];
      b = FontFallbackDrawSettings.bright[2];
      g_draws.push_back({"blit", {double(x), double(y), double(sx), double(sy), double(w), double(h), double(graph),
                                  double(trans), double(turn), double(r << 16 | g << 8 | b)}});
      return 0;
    };
    FontDrawCallsInUse.drawGraphQuadF = [](const float c[8], int graph, int trans) {
      std::vector<double> a(c, c + 8);
      a.push_back(graph);
      a.push_back(trans);
      for (int i = 0; i < 4; ++i) a.push_back(FontFallbackDrawSettings.area[i]);
      g_draws.push_back({"quad", a});
      return 0;
    };
  }
};

TEST_F(FontDeviceTest, HorizontalGlyphsAreGraphBlits) {
  StartFonts();
  const int h = Make(16, 1);  // edged: edge graph first, in the edge colour
  const FontRecord* f = GetFontRecord(h);
  FontFallbackDrawSettings.bright[1] = 128;
  ASSERT_EQ(DrawFontText(10, 5, "A B", static_cast<int>(Pack(255, 255, 255)), h, static_cast<int>(Pack(0, 0, 255)), 0), 0);
  ASSERT_EQ(g_draws.size(), 4u);  // the space draws nothing
  const GlyphCacheEntry* a = f->codeMap['A'].entry;
  const GlyphCacheEntry* b = f->codeMap['B'].entry;
  int cx, cy;
  GetGlyphCellPosition(f, a->cell, &cx, &cy);
  EXPECT_EQ(g_draws[0].args, (std::vector<double>{10, 5, double(cx + 1), double(cy + 1), 4, 4, double(f->edgeGraph),
                                                 1, 0, double(0x0000FF)}));
  EXPECT_EQ(g_draws[1].args[6], f->cacheGraph);
  EXPECT_EQ(g_draws[1].args[9], double(0xFF80FF));  // brightness applied to the text colour
  // 'B' after 'A' (3 + 2) and the space (8 + 2): pen 15, origin 1, one row down.
  EXPECT_EQ(g_draws[3].args[0], 10 + 15 + 1);
  EXPECT_EQ(g_draws[3].args[1], 5 + 1);
  EXPECT_EQ(g_draws[3].args[4], b->width);
  // Brightness and the blend graph are put back.
  EXPECT_EQ(FontFallbackDrawSettings.bright[1], 128);
}

TEST_F(FontDeviceTest, VerticalGlyphsAreTurnedQuadsInANarrowArea) {
  StartFonts();
  const int h = Make(16, 0);
  const FontRecord* f = GetFontRecord(h);
  ASSERT_EQ(DrawFontText(10, 5, "A", static_cast<int>(Pack(255, 255, 255)), h, 0, 1), 0);
  ASSERT_EQ(g_draws.size(), 1u);
  const GlyphCacheEntry* a = f->codeMap['A'].entry;
  int cx, cy;
  GetGlyphCellPosition(f, a->cell, &cx, &cy);
  cx += 1;
  cy += 1;
  const double X0 = 10 + f->fontHeight - a->top, Y0 = 5 + a->originX;
  const double W = f->cacheW, H = f->cacheH;
  const std::vector<double>& q = g_draws[0].args;
  const std::vector<double> corners = {X0 + cy - 0.5, Y0 - cx - 0.5,     X0 + cy - 0.5,     Y0 - cx + W - 0.5,
                                       X0 + cy - H - 0.5, Y0 - cx + W - 0.5, X0 + cy - H - 0.5, Y0 - cx - 0.5};
  EXPECT_EQ(std::vector<double>(q.begin(), q.begin() + 8), corners);
  EXPECT_EQ(q[8], f->cacheGraph);
  // The area while drawing: {X0 - h - 1, Y0, X0 + 1, Y0 + w}; put back after.
  EXPECT_EQ(std::vector<double>(q.begin() + 10, q.end()),
            (std::vector<double>{X0 - a->height - 1, Y0, X0 + 1, Y0 + a->width}));
  EXPECT_EQ(FontFallbackDrawSettings.area[2], GraphScreen.width);
}

}  // namespace

namespace {

std::vector<std::vector<int>> g_rects;

TEST_F(FontDeviceTest, MaskAndSubtractEmulationWrapTheDraw) {
  StartFonts();
  const int h = Make(16, 0);
  g_rects.clear();
  FontDrawCallsInUse.maskActive = [] { return 1; };
  FontDrawCallsInUse.prepareMask = [](const int r[4]) {
    g_rects.push_back({'p', r[0], r[1], r[2], r[3]});
    return 0;
  };
  FontDrawCallsInUse.applyMask = [](const int r[4]) {
    g_rects.push_back({'a', r[0], r[1], r[2], r[3]});
    return 0;
  };
  FontDrawCallsInUse.beginSubtract = [](const int r[4]) {
    g_rects.push_back({'b', r[0], r[1], r[2], r[3]});
    return 0;
  };
  FontDrawCallsInUse.endSubtract = [](const int r[4]) {
    g_rects.push_back({'e', r[0], r[1], r[2], r[3]});
    return 0;
  };
  FontFallbackDrawSettings.blendMode = 3;
  D3D9DeviceCaps.reverseSubtract = 0;
  ASSERT_EQ(DrawFontText(10, 5, "A", 0, h, 0, 0), 0);
  // The affected line: {x, y - half growth, right edge, y - half + size + 3}.
  const std::vector<int> line = {10, 5, 640, 24};
  ASSERT_EQ(g_rects.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_rects[i][0], "pbea"[i]);
    EXPECT_EQ(std::vector<int>(g_rects[i].begin() + 1, g_rects[i].end()), line);
  }
  EXPECT_EQ(g_draws.size(), 1u);
  // Vertical: {x + half, y, x + half + size + 3, bottom}.
  g_rects.clear();
  ASSERT_EQ(DrawFontText(10, 5, "A", 0, h, 0, 1), 0);
  ASSERT_EQ(g_rects.size(), 4u);
  EXPECT_EQ(std::vector<int>(g_rects[0].begin() + 1, g_rects[0].end()), (std::vector<int>{10, 5, 29, 480}));
  // Starting at or right of the area's right edge: nothing at all.
  g_rects.clear();
  g_draws.clear();
  EXPECT_EQ(DrawFontText(640, 5, "A", 0, h, 0, 0), 0);
  EXPECT_TRUE(g_rects.empty());
  EXPECT_TRUE(g_draws.empty());
}

}  // namespace
