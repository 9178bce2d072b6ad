// Glyph rendering into the cache with the fake glyph source: round-robin reuse,
// spaces, the memory cell formats, edge shapes in both cache modes, the
// anti-aliased edge mix, the texture transfers, and the boxes cut to their cells.
#include <string>
#include <vector>

#include "core/memory.h"
#include "graphics/text/font_fixture.h"

namespace {

class GlyphRenderTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    glyphs_.SetBlank(' ', 8);
    glyphs_.SetBlank(0x3000, 16);
  }
};

TEST_F(GlyphRenderTest, CellsAreReusedRoundRobin) {
  UseMemoryCaches();
  StartFonts();
  glyphs_.info.advanceWidthMax = 990;
  const int h = Make(200, 0);  // 20 cells
  FontRecord* f = GetFontRecord(h);
  ASSERT_EQ(f->slotCount, 20);
  std::vector<uint16_t> codes;
  for (int i = 0; i < 21; ++i) codes.push_back(static_cast<uint16_t>('A' + i));
  GlyphCacheEntry* last = Render(h, codes);
  ASSERT_EQ(last, &f->glyphs[0]);  // the 21st took entry 0 again
  EXPECT_EQ(f->codeMap['A'].cached, 0u);
  EXPECT_EQ(f->codeMap['A'].entry, nullptr);
  EXPECT_EQ(f->codeMap['A' + 20].entry, &f->glyphs[0]);
  EXPECT_EQ(f->glyphs[0].owner, &f->codeMap['A' + 20]);
  EXPECT_EQ(f->codeMap['B'].entry, &f->glyphs[1]);
  EXPECT_EQ(f->nextSlot, 1);
  EXPECT_EQ(Render(h, {}), nullptr);
}

TEST_F(GlyphRenderTest, SpacesAndBlankGlyphs) {
  UseMemoryCaches();
  StartFonts();
  glyphs_.SetBlank('E', 7);  // no pixels but not a space: drawn as one
  struct Case {
    int type, edge;
    uint16_t code;
    int advance, size;
  };
  const Case cases[] = {
      {0, -1, ' ', 8, 0},     {0, -1, 0x4081, 16, 0},  // 0x81 0x40
      {1, 2, ' ', 12, 4},     {1, 2, 0x4081, 20, 4},   {3, 3, 0x4081, 22, 6},
      {0, -1, 'E', 7, 0},     {1, 2, 'E', 11, 4},
  };
  for (const Case& c : cases) {
    const int h = Make(16, c.type, c.edge);
    const GlyphCacheEntry* e = Render(h, {c.code});
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " code " << c.code);
    EXPECT_EQ(e->inUse, 1);
    EXPECT_EQ(e->advance, c.advance);
    EXPECT_EQ(e->width, c.size);
    EXPECT_EQ(e->height, c.size);
    EXPECT_EQ(GetFontRecord(h)->nextSlot, 1);  // a space takes a slot
    DeleteHandle(h);
  }
}

TEST_F(GlyphRenderTest, MemoryCellFormats) {
  UseMemoryCaches();
  StartFonts();
  glyphs_.SetGlyph('A', 1, 13, 9, {"#.#.#.#.#", ".#......#", "08f#....."});
  // Type 0: the 1-bit rows, most significant bit first.
  int h = Make(16, 0);
  const FontRecord* f = GetFontRecord(h);
  const GlyphCacheEntry* e = Render(h, {'A'});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->originX, 1);
  EXPECT_EQ(e->top, 0);  // ascent 13 - origin 13
  EXPECT_EQ(e->width, 9);
  EXPECT_EQ(e->height, 3);
  EXPECT_EQ(e->advance, 9);
  EXPECT_EQ(MemByte(f, e, 0, 0), 0xAA);
  EXPECT_EQ(MemByte(f, e, 1, 0), 0x80);
  EXPECT_EQ(MemByte(f, e, 0, 1), 0x40);
  EXPECT_EQ(MemByte(f, e, 1, 1), 0x80);
  EXPECT_EQ(MemByte(f, e, 0, 2), 0x70);  // 8 x 17 = 136 and up count as set
  // Type 2: level g stored as g - 1.
  h = Make(16, 2);
  f = GetFontRecord(h);
  e = Render(h, {'A'});
  const int row2[] = {0, 8, 15, 15, 0};  // levels 0, 9, 16, 16 less one
  for (int x = 0; x < 5; ++x) EXPECT_EQ(MemByte(f, e, x, 2), row2[x]) << x;
  EXPECT_EQ(MemByte(f, e, 0, 0), 15);
}

// Rows of an edged glyph's cell drawn as characters: memory type 1 gives '1'
// glyph, '2' edge, '.' nothing.
std::vector<std::string> MemoryRows(const FontRecord* f, const GlyphCacheEntry* e) {
  std::vector<std::string> rows;
  for (int y = 0; y < e->height; ++y) {
    std::string r;
    for (int x = 0; x < e->width; ++x) {
      int cx, cy;
      GetGlyphCellPosition(f, e->cell, &cx, &cy);
      const uint8_t v = f->memCache[static_cast<size_t>(cy + y) * f->memPitch + x];
      r += v == 0 ? '.' : static_cast<char>('0' + v);
    }
    rows.push_back(r);
  }
  return rows;
}

TEST_F(GlyphRenderTest, EdgeShapesOfOnePixel) {
  glyphs_.SetGlyph('P', 0, 13, 2, {"#"});
  struct Case {
    int edge;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, {".2.", "212", ".2."}},  // memory: the plus
      {2, {".222.", "22222", "22122", "22222", ".222."}},
      {3, {"...2...", ".22222.", ".22222.", "2221222", ".22222.", ".22222.", "...2..."}},
      {4, {"..22222..", ".2222222.", "222222222", "222222222", "222212222", "222222222", "222222222", ".2222222.",
           "..22222.."}},
      {5, std::vector<std::string>(11, "22222222222")},  // above 4: the whole square
  };
  UseMemoryCaches();
  StartFonts();
  for (Case c : cases) {
    const int h = Make(16, 1, c.edge);
    const GlyphCacheEntry* e = Render(h, {'P'});
    ASSERT_NE(e, nullptr);
    if (c.edge == 5) c.rows[5][5] = '1';
    EXPECT_EQ(MemoryRows(GetFontRecord(h), e), c.rows) << "edge " << c.edge;
    EXPECT_EQ(e->advance, 2 + 2 * c.edge);
    DeleteHandle(h);
  }
}

TEST_F(GlyphRenderTest, TextureEdgeOfOnePixelIsARing) {
  StartFonts();
  glyphs_.SetGlyph('P', 0, 13, 2, {"#"});
  const int h = Make(16, 1, 1);
  const FontRecord* f = GetFontRecord(h);
  const GlyphCacheEntry* e = Render(h, {'P'});
  ASSERT_NE(e, nullptr);
  const ColorFormat& cf = f->cacheImage.format;
  const uint32_t rgb = cf.redMask | cf.greenMask | cf.blueMask, a = cf.alphaMask;
  ASSERT_EQ(a, 0x8000u);  // 1:5:5:5
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool centre = x == 1 && y == 1;
      EXPECT_EQ(TexPixel(f, e, x, y, 0), centre ? rgb | a : rgb) << x << "," << y;
      EXPECT_EQ(TexPixel(f, e, x, y, 1), centre ? rgb : rgb | a) << x << "," << y;
    }
  // The box of each half went to the cache graph at the cell, glyph 1 pixel in.
  ASSERT_EQ(device_.transfers.size(), 2u);
  int cx, cy;
  GetGlyphCellPosition(f, e->cell, &cx, &cy);
  const TransferRecord& g = device_.transfers[0];
  EXPECT_EQ(g.src.left, cx + 1);
  EXPECT_EQ(g.src.top, cy + 1);
  EXPECT_EQ(g.src.right, cx + 4);
  EXPECT_EQ(g.src.bottom, cy + 4);
  EXPECT_EQ(g.dstX, cx + 1);
  EXPECT_EQ(g.dstY, cy + 1);
  EXPECT_EQ(device_.transfers[1].src.left, f->cacheW + cx + 1);
  EXPECT_EQ(device_.transfers[1].dstX, f->cacheW + cx + 1);
}

TEST_F(GlyphRenderTest, AntiAliasedEdgeMix) {
  // Levels: '#' 16, '8' (136) 9.
  glyphs_.SetGlyph('M', 0, 13, 3, {"#8"});
  StartFonts();
  // Texture, type 3, edge 1 (ring): full coverage hides the edge; the edge under
  // the partly covered pixel is the full pixel's.
  int h = Make(16, 3, 1);
  const FontRecord* f = GetFontRecord(h);
  const GlyphCacheEntry* e = Render(h, {'M'});
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(f->cacheImage.format.alphaMask, 0xF000u);  // 4:4:4:4
  EXPECT_EQ(TexPixel(f, e, 1, 1, 0), 0xFFFFu);  // '#': alpha of 16 is all bits
  EXPECT_EQ(TexPixel(f, e, 1, 1, 1), 0x0FFFu);  // its edge: white, transparent
  EXPECT_EQ(TexPixel(f, e, 2, 1, 0), 0x8FFFu);  // '8': (9 << 12) - 1
  EXPECT_EQ(TexPixel(f, e, 2, 1, 1), 0xFFFFu);  // covered by the ring of '#'
  EXPECT_EQ(TexPixel(f, e, 3, 1, 1), 0x8FFFu);  // only '8' reaches here: 16 x 9 >> 4
  EXPECT_EQ(TexPixel(f, e, 0, 0, 1), 0xFFFFu);  // ring of '#' only
  EXPECT_EQ(TexPixel(f, e, 1, 0, 1), 0xFFFFu);  // '#' first (16), then '8' adds nothing
  DeleteHandle(h);
  // Type 2 without an edge.
  h = Make(16, 2);
  f = GetFontRecord(h);
  e = Render(h, {'M'});
  EXPECT_EQ(TexPixel(f, e, 0, 0), 0xFFFFu);
  EXPECT_EQ(TexPixel(f, e, 1, 0), 0x8FFFu);
  EXPECT_EQ(TexPixel(f, e, 2, 0), 0u);  // outside the box: the cleared cell
}

TEST_F(GlyphRenderTest, MemoryType3Nibbles) {
  glyphs_.SetGlyph('M', 0, 13, 3, {"#8"});
  UseMemoryCaches();
  StartFonts();
  const int h = Make(16, 3, 1);  // plus-shaped edge
  const FontRecord* f = GetFontRecord(h);
  const GlyphCacheEntry* e = Render(h, {'M'});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(MemByte(f, e, 1, 1), 0x8F);  // '#': g - 1 = 15, covered by '8' (8)
  EXPECT_EQ(MemByte(f, e, 2, 1), 0xF8);  // '8': 8, covered by '#' (15)
  EXPECT_EQ(MemByte(f, e, 3, 1), 0x80);  // edge of '8' only
  EXPECT_EQ(MemByte(f, e, 1, 0), 0xF0);  // above '#'
  EXPECT_EQ(MemByte(f, e, 0, 0), 0x00);  // corners are outside the plus
}

TEST_F(GlyphRenderTest, FailedGlyphsStayUncached) {
  UseMemoryCaches();
  StartFonts();
  const int h = Make(16, 0);
  FontRecord* f = GetFontRecord(h);
  // 0x85 0x40 has no character in code page 932.
  const GlyphCacheEntry* e = Render(h, {0x4085});
  ASSERT_EQ(e, &f->glyphs[0]);  // the entry taken, not filled
  EXPECT_EQ(e->inUse, 0);
  EXPECT_EQ(e->advance, 0);
  EXPECT_EQ(f->codeMap[0x4085].cached, 0u);
  EXPECT_EQ(f->nextSlot, 0);
  EXPECT_NE(LogText().find("GetGlyphOutline 関数が失敗しました"), std::string::npos);
  // Refusals.
  EXPECT_EQ(Render(-1, {'A'}), nullptr);
  FontFrontEndCalls.drawingOff = [] { return 1; };
  EXPECT_EQ(Render(h, {'A'}), nullptr);
}

// A glyph larger than its cell, rendered into the last cell, is cut to the cell
// and writes nothing past the cache.
TEST_F(GlyphRenderTest, BoxesAreCutToTheLastCell) {
  std::vector<std::string> tall(40, std::string(30, '#'));
  glyphs_.SetGlyph('T', 0, 13, 30, tall);
  for (int texture = 0; texture < 2; ++texture) {
    for (int type : {0, 1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << "texture " << texture << " type " << type);
      hardwareMode = texture;
      StartFonts();
      const int h = Make(16, type);
      FontRecord* f = GetFontRecord(h);
      ASSERT_EQ(f->textureCache, texture);
      f->nextSlot = f->slotCount - 1;
      const GlyphCacheEntry* e = Render(h, {'T'});
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->cell, f->slotCount - 1);
      const int room = f->cellSize - texture;
      EXPECT_EQ(e->width, room);
      EXPECT_EQ(e->height, room);
      EXPECT_EQ(CheckAllMemBlocks(), 0);
      EndFontKind();
    }
  }
}

}  // namespace
