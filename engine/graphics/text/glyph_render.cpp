// Glyph rendering into a font's cache: GDI glyph bitmaps converted into texture
// cells (glyph and edge planes of the cache image, then sent to the cache graph)
// or into memory cells (bits, bytes or nibbles). Cells are reused round robin.
// A glyph box is cut to its cell on both axes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/system.h"
#include "d3d9/display.h"
#include "graphics/text/font.h"
#include "graphics/text/font_frontend.h"

namespace {

const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

struct Offset {
  int dx, dy;
};

// The pixels around a glyph pixel that its edge covers.
std::vector<Offset> EdgeShape(int e, bool texture) {
  std::vector<Offset> out;
  if (e < 1) return out;
  if (e == 1) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        if (!texture && dx != 0 && dy != 0) continue;
        out.push_back({dx, dy});
      }
    return out;
  }
  static const int kRuns2[] = {3, 5, 5, 5, 3};
  static const int kRuns3[] = {1, 5, 5, 7, 5, 5, 1};
  static const int kRuns4[] = {5, 7, 9, 9, 9, 9, 9, 7, 5};
  const int* runs = e == 2 ? kRuns2 : e == 3 ? kRuns3 : e == 4 ? kRuns4 : nullptr;
  for (int r = 0; r <= 2 * e; ++r) {
    const int half = runs != nullptr ? runs[r] / 2 : e;
    for (int dx = -half; dx <= half; ++dx) out.push_back({dx, r - e});
  }
  return out;
}

// The glyph's levels on the grown box (bitmap plus e on every side): 1 for a set
// bit of a 1-bit bitmap, else the gray level 0..16.
struct Planes {
  int w, h;  // grown size
  std::vector<int> glyph, edge;
  int& G(int x, int y) { return glyph[static_cast<size_t>(y) * w + x]; }
  int& E(int x, int y) { return edge[static_cast<size_t>(y) * w + x]; }
};

Planes ReadBitmap(const uint8_t* bits, int pitch, int bw, int bh, int e, bool gray) {
  Planes p;
  p.w = bw + 2 * e;
  p.h = bh + 2 * e;
  p.glyph.assign(static_cast<size_t>(p.w) * p.h, 0);
  p.edge.assign(static_cast<size_t>(p.w) * p.h, 0);
  for (int y = 0; y < bh; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < bw; ++x) {
      const int v = gray ? std::min<int>(row[x], 16) : (row[x >> 3] >> (7 - (x & 7))) & 1;
      p.G(x + e, y + e) = v;
    }
  }
  return p;
}

// Type 1: marks. Type 3: e := e + ((16 - e) g >> 4). Texture: sums; memory type
// 3: the largest g - 1.
void SpreadEdge(Planes* p, const std::vector<Offset>& shape, int mode) {
  for (int y = 0; y < p->h; ++y)
    for (int x = 0; x < p->w; ++x) {
      const int g = p->G(x, y);
      if (g == 0) continue;
      for (const Offset& o : shape) {
        const int ex = x + o.dx, ey = y + o.dy;
        if (ex < 0 || ey < 0 || ex >= p->w || ey >= p->h) continue;
        int& e = p->E(ex, ey);
        if (mode == 0) e = 1;
        else if (mode == 1) e = e + (((16 - e) * g) >> 4);
        else e = std::max(e, g - 1);
      }
    }
}

void Put16(BaseImage* img, int x, int y, uint32_t v) {
  uint8_t* p = img->pixels + static_cast<size_t>(y) * img->pitch + static_cast<size_t>(x) * 2;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void ConvertToTexture(FontRecord* f, Planes* p, int cx, int cy, int e, int* boxW, int* boxH) {
  const ColorFormat& cf = f->cacheImage.format;
  const uint32_t rgb = cf.redMask | cf.greenMask | cf.blueMask;
  const uint32_t a = cf.alphaMask;
  auto alpha = [&](int v) -> uint32_t {
    if (v <= 0) return 0;
    return (static_cast<uint32_t>(v) << (cf.alphaWidth + cf.alphaShift - 4)) - 1;
  };
  const bool edged = (f->type & FONT_TYPE_EDGE) != 0;
  const bool gray = (f->type & FONT_TYPE_ANTIALIAS) != 0;
  if (edged) SpreadEdge(p, EdgeShape(e, true), gray ? 1 : 0);
  // The bitmap sits at (cx + 1, cy + 1); what does not fit in the cell is cut.
  const int w = std::min(p->w, f->cellSize - 1), h = std::min(p->h, f->cellSize - 1);
  const uint32_t mask16 = 0xFFFF;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int g = p->G(x, y);
      uint32_t glyph, edge = rgb;
      if (!gray) {
        glyph = g ? rgb | a : rgb;
        if (edged && !g && p->E(x, y)) edge = rgb | a;
      } else if (g >= 16) {
        glyph = rgb | alpha(16);
      } else {
        glyph = rgb | alpha(g);
        if (edged) edge = rgb | alpha(p->E(x, y));
      }
      Put16(&f->cacheImage, cx + 1 + x, cy + 1 + y, glyph & mask16);
      if (edged) Put16(&f->cacheImage, cx + f->cacheW + 1 + x, cy + 1 + y, edge & mask16);
    }
  *boxW = w;
  *boxH = h;
  if (w <= 0 || h <= 0) return;
  const int rect[4] = {cx + 1, cy + 1, cx + 1 + w, cy + 1 + h};
  FontFrontEndCalls.transferImageRect(&f->cacheImage, rect, rect[0], rect[1], f->cacheGraph);
  if (edged) {
    const int edgeRect[4] = {rect[0] + f->cacheW, rect[1], rect[2] + f->cacheW, rect[3]};
    FontFrontEndCalls.transferImageRect(&f->cacheImage, edgeRect, edgeRect[0], edgeRect[1], f->cacheGraph);
  }
}

void ConvertToMemory(FontRecord* f, Planes* p, const uint8_t* bits, int pitch, int bw, int bh, int cy, int e,
                     int* boxW, int* boxH) {
  uint8_t* cell = f->memCache + static_cast<size_t>(cy) * f->memPitch;
  const int w = std::min(p->w, f->cellSize), h = std::min(p->h, f->cellSize);
  *boxW = w;
  *boxH = h;
  if (f->type == 0) {
    const int rowBytes = std::min((bw + 7) / 8, f->memPitch);
    for (int y = 0; y < std::min(bh, f->cellSize); ++y)
      std::memcpy(cell + static_cast<size_t>(y) * f->memPitch, bits + static_cast<size_t>(y) * pitch,
                  static_cast<size_t>(rowBytes));
    return;
  }
  const bool edged = (f->type & FONT_TYPE_EDGE) != 0;
  if (edged) SpreadEdge(p, EdgeShape(e, false), f->type == 3 ? 2 : 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = cell + static_cast<size_t>(y) * f->memPitch;
    for (int x = 0; x < w; ++x) {
      const int g = p->G(x, y);
      int v;
      switch (f->type) {
        case 1: v = g ? 1 : (p->E(x, y) ? 2 : 0); break;
        case 2: v = g > 0 ? g - 1 : 0; break;
        default: v = (g > 0 ? g - 1 : 0) | (p->E(x, y) << 4); break;
      }
      row[x] = static_cast<uint8_t>(v);
    }
  }
}

}  // namespace

GlyphCacheEntry* RenderGlyphsToCache(int handle, int count, const TextCodeEntry* codes) {
  if (FontFrontEndCalls.drawingOff() || GetDirectDrawObject() == nullptr) return nullptr;
  FontRecord* f = GetFontRecord(handle);
  if (f == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) ExitOnFatalError("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
  HGDIOBJ old = SelectObject(dc, f->hFont);
  if (old == nullptr) ExitOnFatalError("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
  GlyphCacheEntry* last = nullptr;
  if (count <= 0 || codes == nullptr) {
    SelectObject(dc, old);
    DeleteDC(dc);
    return nullptr;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const bool edged = (f->type & FONT_TYPE_EDGE) != 0;
  const int e = edged ? f->edgeSize : 0;
  const UINT format = f->type & FONT_TYPE_ANTIALIAS ? GGO_GRAY4_BITMAP : GGO_BITMAP;

  for (int i = 0; i < count; ++i) {
    const uint16_t code = codes[i].code;
    GlyphCacheEntry* entry = &f->glyphs[f->nextSlot];
    if (entry->inUse) {
      entry->owner->cached = 0;
      entry->owner->entry = nullptr;
    }
    // An entry taken but not filled shows nothing and does not move the pen.
    const int32_t cell = entry->cell;
    *entry = GlyphCacheEntry{};
    entry->cell = cell;
    last = entry;
    int cx, cy;
    GetGlyphCellPosition(f, cell, &cx, &cy);
    if (f->textureCache) {
      ClearBaseImageRect(&f->cacheImage, cx, cy, f->cellSize, f->cellSize);
      if (edged) ClearBaseImageRect(&f->cacheImage, cx + f->cacheW, cy, f->cellSize, f->cellSize);
    } else {
      std::memset(f->memCache + static_cast<size_t>(cy) * f->memPitch, 0,
                  static_cast<size_t>(f->cellSize) * f->memPitch);
    }

    const int first = code & 0xFF, trail = code >> 8;
    const UINT ch = trail != 0 ? static_cast<UINT>(first << 8 | trail) : static_cast<UINT>(first);
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineA(dc, ch, format, &gm, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) {
      WriteLog("GetGlyphOutline 関数が失敗しました\n");
      continue;
    }
    const bool space = first == ' ' || (first == 0x81 && trail == 0x40);
    // A glyph without pixels is drawn as a space.
    if (space || size == 0 || gm.gmBlackBoxX == 0 || gm.gmBlackBoxY == 0) {
      entry->advance = gm.gmCellIncX;
    } else {
      const DWORD pitch = size / gm.gmBlackBoxY / 4 * 4;
      auto* buffer = static_cast<uint8_t*>(TrackedCalloc(size + 2 * pitch, __FILE__, __LINE__));
      if (buffer == nullptr) ExitOnFatalError("アンチエイリアス文字取得用バッファの確保に失敗しました");
      uint8_t* bits = buffer + pitch;
      if (pitch == 0 || GetGlyphOutlineA(dc, ch, format, &gm, size, bits, &kIdentity) == GDI_ERROR) {
        WriteLog("GetGlyphOutline 関数が失敗しました\n");
        TrackedFree(buffer);
        continue;
      }
      const int bw = static_cast<int>(gm.gmBlackBoxX), bh = static_cast<int>(gm.gmBlackBoxY);
      entry->originX = static_cast<int16_t>(gm.gmptGlyphOrigin.x);
      entry->top = static_cast<int16_t>(tm.tmAscent - gm.gmptGlyphOrigin.y);
      entry->advance = gm.gmCellIncX;
      Planes planes = ReadBitmap(bits, static_cast<int>(pitch), bw, bh, e, format == GGO_GRAY4_BITMAP);
      int boxW = 0, boxH = 0;
      if (f->textureCache)
        ConvertToTexture(f, &planes, cx, cy, e, &boxW, &boxH);
      else
        ConvertToMemory(f, &planes, bits, static_cast<int>(pitch), bw, bh, cy, e, &boxW, &boxH);
      // The box counts the edge; it is cut where the cell ends.
      entry->width = static_cast<int16_t>(boxW - 2 * e);
      entry->height = static_cast<int16_t>(boxH - 2 * e);
      TrackedFree(buffer);
    }
    if (edged) {
      entry->advance = static_cast<int16_t>(entry->advance + 2 * e);
      entry->width = static_cast<int16_t>(entry->width + 2 * e);
      entry->height = static_cast<int16_t>(entry->height + 2 * e);
    }
    GlyphCodeMapEntry* map = &f->codeMap[code];
    map->cached = 1;
    map->entry = entry;
    entry->owner = map;
    entry->inUse = 1;
    if (++f->nextSlot >= f->slotCount) f->nextSlot = 0;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return last;
}
