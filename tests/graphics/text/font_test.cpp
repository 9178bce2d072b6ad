// Font handles: creation defaults, the height re-fit, cell and cache sizes in
// both cache modes, the cache texture and its loss, the default font and the
// kind's lifecycle; with IPAGothic, the properties of the game's nine fonts.
#include <cstring>

#include "graphics/text/font_fixture.h"

namespace {

using FontHandleTest = FontFixture;

TEST_F(FontHandleTest, CreationDefaults) {
  StartFonts();
  struct Case {
    int size, thick, type, edge;
    int wantSize, wantThick, wantType, wantEdge;
  };
  const Case cases[] = {
      {12, 1, -1, -1, 12, 1, 0, 1},  // edge size 1 without the edge bit
      {-1, -1, -1, -1, 16, 6, 0, 1},
      {20, 5, 3, -1, 20, 5, 3, 1},   // type 3 with a 1-pixel edge
      {20, 5, 0, 2, 20, 5, 1, 2},    // an edge above 1 sets the edge bit
      {20, 5, 2, 3, 20, 5, 3, 3},
  };
  for (const Case& c : cases) {
    const int h = Make(c.size, c.type, c.edge, c.thick);
    ASSERT_NE(h, -1);
    const FontRecord* f = GetFontRecord(h);
    EXPECT_EQ(f->size, c.wantSize);
    EXPECT_EQ(f->thick, c.wantThick);
    EXPECT_EQ(f->type, c.wantType) << c.type << " edge " << c.edge;
    EXPECT_EQ(f->edgeSize, c.wantEdge);
    EXPECT_EQ(f->charSet, CHARSET_SHIFTJIS);  // the face lists itself: the charset stays
    EXPECT_EQ(f->spacing, 0);
    EXPECT_EQ(f->deletedFlag, nullptr);
    EXPECT_STREQ(f->face, "ＭＳ ゴシック");
    DeleteHandle(h);
  }
  // A face that opens but does not list itself under the defaulted set takes
  // set index 0; a set given by the caller is not checked.
  glyphs_.unlisted.push_back("Hidden");
  int h = Make(16, 0, -1, 4, "Hidden");
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetFontRecord(h)->charSet, 0);
  h = CreateFontToHandle("Hidden", 16, 4, 0, 2, -1, 0, -1);
  ASSERT_NE(h, -1);
  EXPECT_EQ(GetFontRecord(h)->charSet, 2);
}

TEST_F(FontHandleTest, RefusedCreations) {
  StartFonts();
  // A face of 255 bytes is taken (the GDI name is its first 31), one of 256 refused.
  glyphs_.families.push_back(std::string(31, 'a'));
  EXPECT_NE(Make(16, 0, -1, 4, std::string(255, 'a').c_str()), -1);
  EXPECT_EQ(Make(16, 0, -1, 4, std::string(256, 'a').c_str()), -1);
  EXPECT_EQ(Make(16, 4), -1);        // type above 3
  EXPECT_EQ(Make(16, 0, -2), -1);    // edge below -1
  EXPECT_EQ(Make(16, 0, -1, 4, "Nowhere"), -1);
  EXPECT_NE(LogText().find("指定のフォントの作成に失敗しました"), std::string::npos);
  // The refused handles are gone: only the default font and the 255-byte face remain.
  EXPECT_EQ(GetHandleKindManager(KindFont)->count, 2);
}

struct SizeCase {
  int upem, winA, winD, advMax;  // fake face
  int size, type, edge;
  int heightGrowth, fontHeight, cellSize;
};

// ppem = size after the re-fit; the cell holds the widest glyph plus 2 (and the
// edge), rounded up to 8, and at least the line height.
const SizeCase kSizeCases[] = {
    {1000, 800, 200, 1000, 16, 0, -1, 0, 16, 24},
    {1000, 1000, 250, 1000, 20, 0, -1, 5, 26, 26},  // 20 / (1 - 4/20) = 25
    {1000, 1000, 250, 1000, 20, 3, 2, 5, 30, 32},   // edge 2: 25 + 4 made even, width 20 + 2 + 4
    {1000, 800, 200, 875, 16, 0, -1, 0, 16, 16},
    {1000, 800, 200, 990, 200, 0, -1, 0, 200, 200},
    {1000, 800, 200, 750, 8, 0, -1, 0, 8, 8},
    {1000, 800, 200, 500, 15, 1, -1, 0, 18, 18},    // line height 15 + 2 made even beats 8 + 4 -> 16
};

TEST_F(FontHandleTest, RefitAndCellSizes) {
  StartFonts();
  for (const SizeCase& c : kSizeCases) {
    glyphs_.info.unitsPerEm = c.upem;
    glyphs_.info.winAscent = glyphs_.info.hheaAscender = c.winA;
    glyphs_.info.winDescent = c.winD;
    glyphs_.info.hheaDescender = -c.winD;
    glyphs_.info.advanceWidthMax = c.advMax;
    const int h = Make(c.size, c.type, c.edge);
    ASSERT_NE(h, -1);
    const FontRecord* f = GetFontRecord(h);
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " type " << c.type << " advMax " << c.advMax);
    EXPECT_EQ(f->heightGrowth, c.heightGrowth);
    EXPECT_EQ(f->fontHeight, c.fontHeight);
    EXPECT_EQ(f->cellSize, c.cellSize);
    DeleteHandle(h);
  }
}

TEST_F(FontHandleTest, NoRefitWhenTheLeadingFillsTheHeight) {
  StartFonts();
  glyphs_.info.hheaAscender = 8000;  // external leading far above the cell height
  const int h = Make(16, 0);
  ASSERT_NE(h, -1);
  const FontRecord* f = GetFontRecord(h);
  EXPECT_EQ(f->heightGrowth, 0);
  EXPECT_EQ(f->fontHeight, 16);
}

TEST_F(FontHandleTest, TextureCacheSizes) {
  StartFonts();
  struct Case {
    int advMax, size, type;
    int cell, slots, cacheW, cacheH, perColumn;
  };
  const Case cases[] = {
      {875, 16, 0, 16, 1024, 512, 512, 32},
      {990, 200, 0, 200, 10, 1024, 512, 2},  // 4 cells at 512 x 512, then 1024 x 512
      {750, 8, 2, 8, 2024, 512, 512, 64},    // 4096 capped
  };
  for (const Case& c : cases) {
    glyphs_.info.advanceWidthMax = c.advMax;
    const int h = Make(c.size, c.type);
    ASSERT_NE(h, -1);
    const FontRecord* f = GetFontRecord(h);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(f->textureCache, 1);
    EXPECT_EQ(f->cellSize, c.cell);
    EXPECT_EQ(f->slotCount, c.slots);
    EXPECT_EQ(f->cacheW, c.cacheW);
    EXPECT_EQ(f->cacheH, c.cacheH);
    EXPECT_EQ(f->slotsPerColumn, c.perColumn);
    EXPECT_EQ(f->glyphs[c.slots - 1].cell, c.slots - 1);
    EXPECT_EQ(f->glyphs[c.slots].cell, -1);
    int w = 0, hh = 0;
    ASSERT_EQ(QueryGraphSize(f->cacheGraph, &w, &hh), 0);
    EXPECT_EQ(w, c.cacheW);
    EXPECT_EQ(hh, c.cacheH);
    EXPECT_EQ(f->edgeGraph, -1);
    EXPECT_EQ(f->cacheImage.width, c.cacheW);
    EXPECT_EQ(f->cacheImage.pitch, 2 * c.cacheW);
    // Anti-aliased: 4-bit alpha; else a 1-bit alpha for the alpha test.
    EXPECT_EQ(f->cacheImage.format.alphaWidth, c.type & 2 ? 4 : 1);
    DeleteHandle(h);
  }
  // An edged font: glyphs in the left half of a graph twice as wide, edges in a
  // graph cut from its right half.
  glyphs_.info.advanceWidthMax = 875;
  const int h = Make(16, 1);
  const FontRecord* f = GetFontRecord(h);
  int w = 0, hh = 0;
  ASSERT_EQ(QueryGraphSize(f->cacheGraph, &w, &hh), 0);
  EXPECT_EQ(w, 2 * f->cacheW);
  ASSERT_EQ(QueryGraphSize(f->edgeGraph, &w, &hh), 0);
  EXPECT_EQ(w, f->cacheW);
  EXPECT_EQ(GetGraphRecord(f->edgeGraph, 0)->x, f->cacheW);
  EXPECT_EQ(f->cacheImage.width, 2 * f->cacheW);
}

TEST_F(FontHandleTest, MemoryCacheSizes) {
  UseMemoryCaches();
  StartFonts();
  struct Case {
    int advMax, size, type;
    int cell, slots, bpp, pitch;
  };
  const Case cases[] = {
      {875, 16, 0, 16, 1280, 1, 2},    // 0x50000 / 256
      {875, 16, 2, 16, 1280, 8, 16},
      {990, 200, 3, 208, 20, 8, 208},  // 7 raised to 20 (edge 1: width 198 + 4 -> 208)
      {750, 8, 0, 8, 2024, 1, 1},
  };
  for (const Case& c : cases) {
    glyphs_.info.advanceWidthMax = c.advMax;
    const int h = Make(c.size, c.type);
    ASSERT_NE(h, -1);
    const FontRecord* f = GetFontRecord(h);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(f->textureCache, 0);
    EXPECT_EQ(f->cacheGraph, -1);
    EXPECT_EQ(f->cellSize, c.cell);
    EXPECT_EQ(f->slotCount, c.slots);
    EXPECT_EQ(f->slotsPerColumn, c.slots);
    EXPECT_EQ(f->cacheW, c.cell);
    EXPECT_EQ(f->cacheH, c.slots * c.cell);
    EXPECT_EQ(f->memBpp, c.bpp);
    EXPECT_EQ(f->memPitch, c.pitch);
    DeleteHandle(h);
  }
}

TEST_F(FontHandleTest, TextureFailureFallsBackToMemory) {
  StartFonts();
  FontFrontEndCalls.createBlankGraph = [](const GraphCreateSettings*, int, int, int) { return -1; };
  const int h = Make(16, 2);
  ASSERT_NE(h, -1);
  const FontRecord* f = GetFontRecord(h);
  EXPECT_EQ(f->textureCache, 0);
  EXPECT_NE(f->memCache, nullptr);
  EXPECT_EQ(f->memBpp, 8);
  EXPECT_NE(LogText().find("テクスチャ文字キャッシュの作成に失敗しました"), std::string::npos);
}

TEST_F(FontHandleTest, LostCacheTextureIsMadeAgainEmpty) {
  StartFonts();
  const int h = Make(16, 0);
  FontRecord* f = GetFontRecord(h);
  glyphs_.SetGlyph('A', 0, 8, 8, {"##"});
  ASSERT_NE(Render(h, {'A'}), nullptr);
  EXPECT_EQ(f->codeMap['A'].cached, 1u);
  EXPECT_EQ(CreateGlyphCacheTexture(h, 0), 0);  // not lost: nothing happens
  EXPECT_EQ(f->codeMap['A'].cached, 1u);
  const int old = f->cacheGraph;
  DestroyGraph(old, 0);
  EXPECT_EQ(f->cacheLost, 1);
  ASSERT_EQ(CreateGlyphCacheTexture(h, 0), 0);
  EXPECT_EQ(f->cacheLost, 0);
  EXPECT_TRUE(IsGraphReady(f->cacheGraph));
  EXPECT_EQ(f->codeMap['A'].cached, 0u);
  EXPECT_EQ(f->nextSlot, 0);
}

TEST_F(FontHandleTest, AntiAliasDroppedOnAn8BitScreen) {
  FontFrontEndCalls.screenColorDepth = [] { return 8; };
  StartFonts();
  const int h = Make(16, 3);
  EXPECT_EQ(GetFontRecord(h)->type, 1);
}

TEST_F(FontHandleTest, DefaultFontAndLifecycle) {
  StartFonts();
  const int def = GetDefaultFontHandle();
  ASSERT_NE(def, -1);
  const FontRecord* f = GetFontRecord(def);
  EXPECT_STREQ(f->face, "");
  EXPECT_EQ(f->size, 16);
  EXPECT_EQ(f->thick, 6);
  EXPECT_EQ(f->type, 0);
  EXPECT_EQ(f->edgeSize, 1);
  const std::string log = LogText();
  const size_t begin = log.find("フォントの初期化を行います");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_NE(log.find("フォントの初期化は正常に終了しました", begin), std::string::npos);
  EXPECT_EQ(InitFontKind(), -1);

  // A new default face rebuilds the default font; the same settings keep it.
  ASSERT_EQ(SetDefaultFontFace("ＭＳ ゴシック", 20, -1), 0);
  const int second = GetDefaultFontHandle();
  EXPECT_FALSE(IsFontHandleReady(def));
  EXPECT_EQ(GetFontSize(second), 20);
  ASSERT_EQ(SetDefaultFontFace("ＭＳ ゴシック", 20, 6), 0);
  EXPECT_EQ(GetDefaultFontHandle(), second);

  // Deleting a font writes its caller's flag; the default handle variable follows
  // its handle.
  const int h = Make(16, 0);
  int deleted = 7;
  ASSERT_EQ(SetFontDeletedFlag(h, &deleted), 0);
  EXPECT_EQ(deleted, 0);
  DeleteHandle(h);
  EXPECT_EQ(deleted, 1);
  DeleteHandle(second);
  EXPECT_EQ(GetDefaultFontHandle(), -1);

  // Queries.
  const int q = Make(21, 3);
  char face[256];
  int size = 0, thick = 0;
  ASSERT_EQ(QueryFontInfo(face, &size, &thick, q), 0);
  EXPECT_STREQ(face, "ＭＳ ゴシック");
  EXPECT_EQ(size, 21);
  EXPECT_EQ(thick, 4);
  EXPECT_EQ(QueryFontInfo(nullptr, nullptr, nullptr, q), 0);
  EXPECT_EQ(GetFontSize(-1), -1);
  EXPECT_EQ(SetFontCharSpacing(3, q), 0);
  EXPECT_EQ(GetFontRecord(q)->spacing, 3);

  ASSERT_EQ(EndFontKind(), 0);
  EXPECT_FALSE(IsFontHandleReady(q));
  EXPECT_EQ(EndFontKind(), -1);
}

TEST_F(FontHandleTest, RestoreKeepsHandlesAndSpacing) {
  StartFonts();
  const int a = Make(13, 3);
  const int b = Make(20, 0);
  SetFontCharSpacing(2, b);
  int flag = 0;
  SetFontDeletedFlag(a, &flag);
  ASSERT_EQ(RestoreAllFonts(), 0);
  ASSERT_TRUE(IsFontHandleReady(a));
  ASSERT_TRUE(IsFontHandleReady(b));
  EXPECT_EQ(GetFontRecord(a)->size, 13);
  EXPECT_EQ(GetFontRecord(a)->type, 3);
  EXPECT_EQ(GetFontRecord(b)->spacing, 2);
  EXPECT_EQ(flag, 1);  // written by the deletion, not registered again
  EXPECT_EQ(GetFontRecord(a)->deletedFlag, nullptr);
  EXPECT_EQ(GetDefaultFontHandle(), -1);  // the default font's variable went with its handle
}

TEST_F(FontHandleTest, NoFontsWithoutADisplay) {
  TermDisplayDevice();
  EXPECT_EQ(ResetFonts(0), -1);
  EXPECT_EQ(SetDefaultFontFace("x", 16, 6), -1);
}

// ---- IPAGothic ----

class SystemFontHandleTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    SetGlyphSourceForTests(nullptr);
  }
};

struct GameFont {
  int size, thick, type;
};
const GameFont kGameFonts[] = {{12, 1, 0}, {13, 3, 3}, {16, 4, 2}, {18, 4, 2}, {20, 5, 3},
                               {21, 5, 3}, {24, 6, 3}, {32, 9, 3}, {48, 11, 3}};

// Texts the game draws: kana, kanji, full-width and half-width signs.
const char* const kSamples[] = {"あいうえおアイウエオ", "難易度残機得点一時停止", "ＳＣＯＲＥ０１２３", "Wgjy|_@QM",
                                "（）「」！？ー"};

void CheckGameFonts(bool texture) {
  for (const GameFont& g : kGameFonts) {
    const int h = CreateFontToHandle("ＭＳ ゴシック", g.size, g.thick, g.type, -1, -1, 0, -1);
    ASSERT_NE(h, -1) << g.size;
    const FontRecord* f = GetFontRecord(h);
    EXPECT_EQ(f->textureCache, texture ? 1 : 0);
    EXPECT_EQ(f->charSet, CHARSET_SHIFTJIS) << g.size;  // the alias counts as present
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, f->hFont);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, g.size, 1) << g.size;
    const int e = f->type & FONT_TYPE_EDGE ? f->edgeSize : 0;
    const int room = f->cellSize - (texture ? 1 : 0);
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const UINT format = f->type & FONT_TYPE_ANTIALIAS ? GGO_GRAY4_BITMAP : GGO_BITMAP;
    for (const char* s : kSamples) {
      for (const char* p = s; *p != '\0';) {
        const uint8_t b = static_cast<uint8_t>(*p);
        const bool lead = IsLeadByte(b, CHARSET_SHIFTJIS);
        const UINT ch = lead ? (b << 8 | static_cast<uint8_t>(p[1])) : b;
        p += lead ? 2 : 1;
        GLYPHMETRICS gm{};
        ASSERT_NE(GetGlyphOutlineA(dc, ch, format, &gm, 0, nullptr, &identity), GDI_ERROR) << ch;
        EXPECT_LE(static_cast<int>(gm.gmBlackBoxX) + 2 * e, room) << "size " << g.size << " char " << ch;
        EXPECT_LE(static_cast<int>(gm.gmBlackBoxY) + 2 * e, room) << "size " << g.size << " char " << ch;
      }
    }
    DeleteDC(dc);
    // Every sample renders into the cache.
    std::vector<TextCodeEntry> codes;
    for (const char* s : kSamples)
      for (const char* p = s; *p != '\0';) {
        const uint8_t b = static_cast<uint8_t>(*p);
        const bool lead = IsLeadByte(b, CHARSET_SHIFTJIS);
        codes.push_back({static_cast<uint16_t>(lead ? b | static_cast<uint8_t>(p[1]) << 8 : b), 0});
        p += lead ? 2 : 1;
      }
    ASSERT_NE(RenderGlyphsToCache(h, static_cast<int>(codes.size()), codes.data()), nullptr);
    for (const TextCodeEntry& c : codes) {
      const GlyphCodeMapEntry& m = GetFontRecord(h)->codeMap[c.code];
      ASSERT_EQ(m.cached, 1u) << c.code;
      EXPECT_GT(m.entry->advance, 0);
    }
  }
}

TEST_F(SystemFontHandleTest, GameFontsInTextureCaches) {
  StartFonts();
  CheckGameFonts(true);
}

TEST_F(SystemFontHandleTest, GameFontsInMemoryCaches) {
  UseMemoryCaches();
  StartFonts();
  CheckGameFonts(false);
}

}  // namespace
