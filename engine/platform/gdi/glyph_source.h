// Where the GDI font stand-in gets its faces and glyph bitmaps: the system's
// fonts through FreeType and fontconfig, or a fake with hand-drawn glyphs and set
// metrics for exact tests. Faces are asked for by family name (UTF-8).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A face's design metrics (font units; hheaDescender is negative).
struct GlyphFaceInfo {
  int unitsPerEm;
  int winAscent, winDescent;
  int hheaAscender, hheaDescender, lineGap;
  int advanceWidthMax;
  int avgCharWidth;
  int hasBold;  // the face is a bold face of its own (no emboldening needed)
};

// One rendered glyph: width x rows pixels, 1-bit (MSB first, pitch bytes a row)
// or 8-bit coverage 0..255. left and top place the bitmap against the pen on the
// baseline (top counts upwards); advance is whole pixels.
struct GlyphBitmap {
  int width = 0, rows = 0, pitch = 0;
  int left = 0, top = 0;
  int advance = 0;
  int mono = 0;
  std::vector<uint8_t> bits;
};

class GlyphFace {
 public:
  virtual ~GlyphFace() = default;
  virtual const GlyphFaceInfo& Info() const = 0;
  // Renders code point cp at ppem pixels per em; a character the face lacks gives
  // its missing-glyph box. embolden widens strokes by one pixel (advance + 1).
  // 0, or -1 when nothing can be rendered.
  virtual int Render(char32_t cp, int ppem, int mono, int embolden, int italic, GlyphBitmap* out) = 0;
  virtual int HasChar(char32_t cp) const = 0;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The face a family name stands for (aliases resolved), or null. lang is a
  // language tag the face should cover ("ja"), or empty; bold asks for the
  // family's bold face (Info().hasBold tells whether one was found).
  virtual std::unique_ptr<GlyphFace> OpenFace(const std::string& family, const std::string& lang, int bold) = 0;
  // The full names of the faces of a family that cover lang (empty: any).
  virtual std::vector<std::string> ListFullNames(const std::string& family, const std::string& lang) = 0;
};

// FreeType + fontconfig. "ＭＳ ゴシック", "MS Gothic" and "" stand for IPAGothic,
// else for any Japanese monospace face; such a face covers U+3042. Null when
// fontconfig cannot be set up.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource();

// ---- the fake ----
// Glyphs are fixed bitmaps whatever the size; a character without a glyph shows
// the missing glyph. Metrics scale with the size as for a real face.
struct FakeGlyph {
  int left = 0, top = 0, advance = 0;
  int width = 0, rows = 0;
  std::vector<uint8_t> gray;  // width x rows, 0..255
};

class FakeGlyphSource : public GlyphSource {
 public:
  FakeGlyphSource();
  GlyphFaceInfo info;
  std::vector<std::string> families;  // names that open and list (an empty name always opens)
  std::vector<std::string> unlisted;  // names that open but do not list
  std::map<char32_t, FakeGlyph> glyphs;
  FakeGlyph missing;

  // rows: '.' 0, '#' 255, a hexadecimal digit h gives h x 17.
  void SetGlyph(char32_t cp, int left, int top, int advance, const std::vector<std::string>& rows);
  void SetBlank(char32_t cp, int advance);

  std::unique_ptr<GlyphFace> OpenFace(const std::string& family, const std::string& lang, int bold) override;
  std::vector<std::string> ListFullNames(const std::string& family, const std::string& lang) override;
};
