// The fake glyph source: hand-drawn glyphs with set metrics.
#include <algorithm>

#include "platform/gdi/glyph_source.h"

namespace {

class FakeFace : public GlyphFace {
 public:
  explicit FakeFace(const FakeGlyphSource* source) : source_(source) {}
  const GlyphFaceInfo& Info() const override { return source_->info; }
  int HasChar(char32_t cp) const override { return source_->glyphs.count(cp) != 0 ? 1 : 0; }

  int Render(char32_t cp, int ppem, int mono, int embolden, int italic, GlyphBitmap* out) override {
    (void)ppem, (void)italic;
    auto it = source_->glyphs.find(cp);
    const FakeGlyph& g = it == source_->glyphs.end() ? source_->missing : it->second;
    std::vector<uint8_t> gray = g.gray;
    int w = g.width;
    const int h = g.rows;
    if (embolden && w > 0 && h > 0) {
      // One more column; each pixel takes the stronger of itself and its left neighbour.
      std::vector<uint8_t> wide(static_cast<size_t>(w + 1) * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x <= w; ++x) {
          const uint8_t self = x < w ? gray[static_cast<size_t>(y) * w + x] : 0;
          const uint8_t left = x > 0 ? gray[static_cast<size_t>(y) * w + x - 1] : 0;
          wide[static_cast<size_t>(y) * (w + 1) + x] = std::max(self, left);
        }
      gray.swap(wide);
      ++w;
    }
    out->width = w;
    out->rows = h;
    out->left = g.left;
    out->top = g.top;
    out->advance = g.advance + (embolden ? 1 : 0);
    out->mono = mono;
    if (mono) {
      out->pitch = (w + 7) / 8;
      out->bits.assign(static_cast<size_t>(out->pitch) * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (gray[static_cast<size_t>(y) * w + x] >= 128)
            out->bits[static_cast<size_t>(y) * out->pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else {
      out->pitch = w;
      out->bits = std::move(gray);
    }
    return 0;
  }

 private:
  const FakeGlyphSource* source_;
};

}  // namespace

FakeGlyphSource::FakeGlyphSource() {
  info.unitsPerEm = 1000;
  info.winAscent = 800;
  info.winDescent = 200;
  info.hheaAscender = 800;
  info.hheaDescender = -200;
  info.lineGap = 0;
  info.advanceWidthMax = 1000;
  info.avgCharWidth = 500;
  info.hasBold = 0;
  families = {std::string(reinterpret_cast<const char*>(u8"ＭＳ ゴシック"))};
  // The missing glyph: a hollow 4 x 6 box.
  missing.left = 1;
  missing.top = 6;
  missing.advance = 6;
  missing.width = 4;
  missing.rows = 6;
  missing.gray.assign(24, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x)
      if (y == 0 || y == 5 || x == 0 || x == 3) missing.gray[static_cast<size_t>(y) * 4 + x] = 255;
}

void FakeGlyphSource::SetGlyph(char32_t cp, int left, int top, int advance, const std::vector<std::string>& rows) {
  FakeGlyph g;
  g.left = left;
  g.top = top;
  g.advance = advance;
  g.rows = static_cast<int>(rows.size());
  g.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  g.gray.assign(static_cast<size_t>(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width && x < static_cast<int>(rows[y].size()); ++x) {
      const char c = rows[y][x];
      int v = 0;
      if (c == '#') v = 255;
      else if (c >= '0' && c <= '9') v = (c - '0') * 17;
      else if (c >= 'a' && c <= 'f') v = (c - 'a' + 10) * 17;
      g.gray[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(v);
    }
  glyphs[cp] = std::move(g);
}

void FakeGlyphSource::SetBlank(char32_t cp, int advance) {
  FakeGlyph g;
  g.advance = advance;
  glyphs[cp] = std::move(g);
}

std::unique_ptr<GlyphFace> FakeGlyphSource::OpenFace(const std::string& family, const std::string& lang, int bold) {
  (void)lang, (void)bold;
  if (!family.empty() && std::find(families.begin(), families.end(), family) == families.end() &&
      std::find(unlisted.begin(), unlisted.end(), family) == unlisted.end())
    return nullptr;
  return std::make_unique<FakeFace>(this);
}

std::vector<std::string> FakeGlyphSource::ListFullNames(const std::string& family, const std::string& lang) {
  (void)lang;
  if (family.empty()) return families;
  if (std::find(families.begin(), families.end(), family) != families.end()) return {family};
  return {};
}
