// String drawing with font handles: the string's missing glyphs are cached in
// one batch, then each glyph's cell is drawn at the pen: through graph draws of
// the cache texture (device road) or written straight into a memory image
// (software road). Main thread only.
#include "graphics/text/font_draw.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "core/base.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/drawgate.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/screen/screenimg.h"
#include "graphics/text/font_frontend.h"
#include "types/rect.h"
#include "zarvo.h"

namespace {

constexpr int kStaticBytes = 256;
TextCodeEntry g_charList[kStaticBytes];
TextCodeEntry g_missingList[kStaticBytes];

bool IsSpace(uint16_t code) { return (code & 0xFF) == ' ' || code == 0x4081; }

struct TextColours {
  uint32_t deviceText, deviceEdge;  // 0xFFRRGGBB
  uint32_t softText, softEdge;      // packed screen values without the fixed bits
};

TextColours PrepareColours(uint32_t colour, uint32_t edgeColour) {
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  TextColours out{};
  const uint32_t fixed = FontDrawCallsInUse.packScreenColor(0, 0, 0);
  for (int which = 0; which < 2; ++which) {
    int c[3];
    FontDrawCallsInUse.unpackScreenColor(which == 0 ? colour : edgeColour, &c[0], &c[1], &c[2]);
    for (int i = 0; i < 3; ++i) c[i] = c[i] * s.bright[i] / 255;
    const uint32_t device = 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
                            static_cast<uint32_t>(c[2]);
    const uint32_t soft = FontDrawCallsInUse.packScreenColor(c[0], c[1], c[2]) & ~fixed;
    (which == 0 ? out.deviceText : out.deviceEdge) = device;
    (which == 0 ? out.softText : out.softEdge) = soft;
  }
  return out;
}

// ---- software pixel writer ----

struct SoftTarget {
  uint8_t* pixels;
  int pitch;
  int bytes;    // 1, 2 or 4
  bool wide16;  // 5:6:5 channels (in a 2- or 4-byte cell)
};

void Store(const SoftTarget& t, int x, int y, uint32_t v) {
  uint8_t* p = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + static_cast<ptrdiff_t>(x) * t.bytes;
  if (t.bytes == 1) *p = static_cast<uint8_t>(v);
  else if (t.bytes == 2) std::memcpy(p, &v, 2);  // little-endian hosts
  else std::memcpy(p, &v, 4);
}

// Glyph over edge by the type-3 rule, in 5:6:5 or 8:8:8 channels.
uint32_t MixType3(uint32_t t, uint32_t e, int g, int k, bool wide16) {
  const int a = (15 - g) * k + 16 * g;
  const int q = (g << 12) / a;
  static const int kShift16[3] = {11, 5, 0}, kBits16[3] = {5, 6, 5};
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const int shift = wide16 ? kShift16[i] : 16 - 8 * i;
    const uint32_t mask = wide16 ? (1u << kBits16[i]) - 1 : 0xFFu;
    const int tc = static_cast<int>((t >> shift) & mask), ec = static_cast<int>((e >> shift) & mask);
    const int c = ec + (((tc - ec) * q) >> 8);  // floor
    out |= static_cast<uint32_t>(c) << shift;
  }
  return wide16 ? out | static_cast<uint32_t>(a) << 16 : out | static_cast<uint32_t>(a) << 24;
}

// One glyph pixel of value v (as stored in the memory cell); false: transparent.
bool GlyphPixel(int type, uint32_t v, const TextColours& c, bool wide16, int bytes, uint32_t* out) {
  switch (type) {
    case 0:
      if (!v) return false;
      *out = c.softText;
      return true;
    case 1:
      if (v == 0) return false;
      *out = (v == 1 ? c.softText : c.softEdge) & (bytes == 4 ? 0xFFFFFFu : 0xFFFFFFFFu);
      return true;
    case 2:
      if (v == 0) return false;
      *out = bytes == 4 && !wide16 ? (c.softText & 0xFFFFFFu) | (v * 16) << 24
                                   : (c.softText & 0xFFFFu) | (v * 16) << 16;
      return true;
    default: {
      const int g = static_cast<int>(v & 15), k = static_cast<int>(v >> 4);
      if (g == 0 && k == 0) return false;
      if (g == 0) {
        *out = wide16 ? (c.softEdge & 0xFFFFu) | static_cast<uint32_t>(k * 16) << 16
                      : (c.softEdge & 0xFFFFFFu) | static_cast<uint32_t>(k * 16) << 24;
      } else if (g == 15) {
        *out = wide16 ? (c.softText & 0xFFFFu) | 0xFFu << 16 : (c.softText & 0xFFFFFFu) | 0xFFu << 24;
      } else {
        *out = MixType3(c.softText, c.softEdge, g, k, wide16);
      }
      return true;
    }
  }
}

// A horizontal glyph's bitmap and the target rectangle r it covers, clipped.
struct GlyphBox {
  const uint8_t* cell;
  int pitch;
  int left, top;  // the target position of the bitmap's top-left pixel
  int r[4];
};

// The rows of a horizontal glyph, with its type and the target's pixel size fixed.
// Type 3's mixed pixels repeat within a glyph: each value is mixed once.
template <int Type, int Bytes, bool Wide16>
void GlyphRows(const GlyphBox& g, const SoftTarget& t, const TextColours& colours) {
  uint32_t mixed[256];
  uint8_t known[256] = {};
  for (int dy = g.r[1]; dy < g.r[3]; ++dy) {
    const uint8_t* row = g.cell + static_cast<size_t>(dy - g.top) * g.pitch;
    uint8_t* d = t.pixels + static_cast<ptrdiff_t>(dy) * t.pitch;
    for (int dx = g.r[0]; dx < g.r[2]; ++dx) {
      const int u = dx - g.left;
      const uint32_t value = Type == 0 ? (row[u >> 3] >> (7 - (u & 7))) & 1 : row[u];
      uint32_t out;
      if constexpr (Type == 3) {
        if (!known[value]) {
          known[value] = GlyphPixel(Type, value, colours, Wide16, Bytes, &mixed[value]) ? 1 : 2;
        }
        if (known[value] == 2) continue;
        out = mixed[value];
      } else {
        if (!GlyphPixel(Type, value, colours, Wide16, Bytes, &out)) continue;
      }
      uint8_t* p = d + static_cast<ptrdiff_t>(dx) * Bytes;
      if constexpr (Bytes == 1) *p = static_cast<uint8_t>(out);
      else std::memcpy(p, &out, Bytes);  // little-endian hosts
    }
  }
}

template <int Type>
void GlyphRowsOfType(const GlyphBox& g, const SoftTarget& t, const TextColours& colours) {
  if (t.bytes == 1) GlyphRows<Type, 1, false>(g, t, colours);
  else if (t.bytes == 2) GlyphRows<Type, 2, true>(g, t, colours);
  else if (t.wide16) GlyphRows<Type, 4, true>(g, t, colours);
  else GlyphRows<Type, 4, false>(g, t, colours);
}

void DrawGlyphSoft(const FontRecord* f, const GlyphCacheEntry* e, MEMIMG* target, const int clip[4], int x, int y,
                   int P, int vertical, const TextColours& colours) {
  int cx, cy;
  GetGlyphCellPosition(f, e->cell, &cx, &cy);
  const int w = e->width, h = e->height;
  int rect[4];
  int X0 = 0, Y0 = 0;
  if (!vertical) {
    rect[0] = x + P + e->originX;
    rect[1] = y + e->top;
    rect[2] = rect[0] + w;
    rect[3] = rect[1] + h;
  } else {
    X0 = x + f->fontHeight - e->top;
    Y0 = y + P + e->originX;
    rect[0] = X0 - h;
    rect[1] = Y0;
    rect[2] = X0;
    rect[3] = Y0 + w;
  }
  const int bounds[4] = {0, 0, target->width, target->height};
  int r[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (ClipRectToRect(r, clip) != 0 || ClipRectToRect(r, bounds) != 0) return;
  if (r[0] >= r[2] || r[1] >= r[3]) return;

  const MemImgBody* body = target->body;
  SoftTarget t{target->pixels, body->pitch, 4, false};
  if (body->format == MEMIMG_FORMAT_565) {
    t.wide16 = true;
    t.bytes = body->alphaFlag ? 4 : 2;
  } else if (body->format == MEMIMG_FORMAT_MONO8) {
    t.bytes = 1;
  }
  const uint8_t* cell = f->memCache + static_cast<size_t>(cy) * f->memPitch;
  if (!vertical) {
    const GlyphBox g{cell, f->memPitch, rect[0], rect[1], {r[0], r[1], r[2], r[3]}};
    if (f->type == 0) GlyphRowsOfType<0>(g, t, colours);
    else if (f->type == 1) GlyphRowsOfType<1>(g, t, colours);
    else if (f->type == 2) GlyphRowsOfType<2>(g, t, colours);
    else GlyphRowsOfType<3>(g, t, colours);
    return;
  }
  // Vertical text: the bitmap turned clockwise.
  for (int dy = r[1]; dy < r[3]; ++dy)
    for (int dx = r[0]; dx < r[2]; ++dx) {
      // The bitmap pixel (u, v) this target pixel shows.
      const int u = dy - Y0, v = X0 - 1 - dx;
      const uint8_t* row = cell + static_cast<size_t>(v) * f->memPitch;
      const uint32_t value = f->type == 0 ? (row[u >> 3] >> (7 - (u & 7))) & 1 : row[u];
      uint32_t out;
      if (GlyphPixel(f->type, value, colours, t.wide16, t.bytes, &out)) Store(t, dx, dy, out);
    }
}

void DrawGlyphDevice(const FontRecord* f, const GlyphCacheEntry* e, int x, int y, int P, int vertical,
                     const TextColours& colours) {
  int cx, cy;
  GetGlyphCellPosition(f, e->cell, &cx, &cy);
  cx += 1;
  cy += 1;
  const int w = e->width, h = e->height;
  const bool edged = (f->type & FONT_TYPE_EDGE) != 0;
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  int bg, border, range;
  FontDrawCallsInUse.getBlendGraph(&bg, &border, &range);
  FontDrawCallsInUse.setBlendGraph(-1, 0, 0);
  auto bright = [](uint32_t c) {
    FontDrawCallsInUse.setDrawBright(static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                                     static_cast<int>(c & 0xFF));
  };
  if (!vertical) {
    if (edged) {
      bright(colours.deviceEdge);
      FontDrawCallsInUse.blitGraphPart(x + P + e->originX, y + e->top, cx, cy, w, h, f->edgeGraph, 1, 0);
    }
    bright(colours.deviceText);
    FontDrawCallsInUse.blitGraphPart(x + P + e->originX, y + e->top, cx, cy, w, h, f->cacheGraph, 1, 0);
  } else {
    const int X0 = x + f->fontHeight - e->top, Y0 = y + P + e->originX;
    int area[4] = {X0 - h - 1, Y0, X0 + 1, Y0 + w};
    ClipRectToRect(area, s.area);
    FontDrawCallsInUse.setDrawArea(area);
    const float W = static_cast<float>((edged ? 2 : 1) * f->cacheW), H = static_cast<float>(f->cacheH);
    auto quad = [&](float width, int graph) {
      const float left = static_cast<float>(X0 + cy) - 0.5f, top = static_cast<float>(Y0 - cx) - 0.5f;
      const float corners[8] = {left, top, left, top + width, left - H, top + width, left - H, top};
      FontDrawCallsInUse.drawGraphQuadF(corners, graph, 1);
    };
    if (edged) {
      bright(colours.deviceEdge);
      quad(W / 2, f->edgeGraph);
    }
    bright(colours.deviceText);
    quad(W, f->cacheGraph);
    FontDrawCallsInUse.setDrawArea(s.area);
  }
  FontDrawCallsInUse.setBlendGraph(bg, border, range);
  FontDrawCallsInUse.setDrawBright(s.bright[0], s.bright[1], s.bright[2]);
}

}  // namespace

int CacheStringGlyphs(int length, const char* str, int fontHandle, TextCodeEntry* listOut, int* countOut) {
  FontRecord* f = GetFontRecord(fontHandle);
  if (f == nullptr || str == nullptr) return -1;
  int len = static_cast<int>(std::strlen(str));
  if (length != -1 && length < len) len = std::max(length, 0);
  TextCodeEntry* list = listOut != nullptr ? listOut : g_charList;
  TextCodeEntry* missing = g_missingList;
  TextCodeEntry* allocated = nullptr;
  if (len > kStaticBytes) {
    const size_t n = static_cast<size_t>(len);
    allocated = static_cast<TextCodeEntry*>(
        TrackedAlloc(sizeof(TextCodeEntry) * n * (listOut != nullptr ? 1 : 2), __FILE__, __LINE__));
    if (allocated == nullptr) return -1;
    missing = allocated;
    if (listOut == nullptr) list = allocated + n;
  }
  int count = 0, missingCount = 0;
  for (int i = 0; i < len;) {
    const uint8_t b = static_cast<uint8_t>(str[i]);
    uint16_t code = b;
    // A lead byte without its trail byte inside the string stands alone.
    if (IsLeadByte(b, f->charSet) && i + 1 < len) {
      code = static_cast<uint16_t>(b | static_cast<uint8_t>(str[i + 1]) << 8);
      i += 2;
    } else {
      i += 1;
    }
    list[count++] = TextCodeEntry{code, 0};
    GlyphCodeMapEntry& m = f->codeMap[code];
    if (!m.cached && missingCount < f->slotCount) {
      m.cached = 1;  // marked for this walk
      missing[missingCount++] = TextCodeEntry{code, 0};
    }
  }
  for (int i = 0; i < missingCount; ++i) f->codeMap[missing[i].code].cached = 0;
  if (missingCount > 0) RenderGlyphsToCache(fontHandle, missingCount, missing);
  if (countOut != nullptr) *countOut = count;
  if (allocated != nullptr) TrackedFree(allocated);
  return 0;
}

int DrawTextFromCache(int draw, int x, int y, const char* str, uint32_t colour, MEMIMG* target, const int clip[4],
                      int fontHandle, uint32_t edgeColour, int length, int vertical, int sizeOut[2]) {
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  if (s.drawingOff || GetDirectDrawObject() == nullptr) return -1;
  FontRecord* f = GetFontRecord(fontHandle);
  if (f == nullptr) return -1;
  const int g = f->heightGrowth;
  if (vertical)
    x -= g / 2;
  else
    y -= g / 2;
  const TextColours colours = PrepareColours(colour, edgeColour);
  if (str == nullptr || str[0] == '\0') return 0;
  int len = static_cast<int>(std::strlen(str));
  if (length != -1 && length < len) len = std::max(length, 0);
  TextCodeEntry* list = g_charList;
  TextCodeEntry* allocated = nullptr;
  if (len > kStaticBytes) {
    allocated = static_cast<TextCodeEntry*>(TrackedAlloc(sizeof(TextCodeEntry) * len, __FILE__, __LINE__));
    if (allocated == nullptr) return -1;
    list = allocated;
  }
  int count = 0;
  CacheStringGlyphs(len, str, fontHandle, list, &count);
  double pen = 0.0;
  for (int i = 0; i < count; ++i) {
    const uint16_t code = list[i].code;
    GlyphCacheEntry* e = f->codeMap[code].cached ? f->codeMap[code].entry : RenderGlyphsToCache(fontHandle, 1, &list[i]);
    if (e == nullptr) {
      WriteLog("テキストキャッシュの作成に失敗しました");
      if (allocated != nullptr) TrackedFree(allocated);
      return -1;
    }
    // A glyph that could not be fetched draws nothing and does not move the pen.
    if (!e->inUse) continue;
    if (draw && !IsSpace(code) && e->width != 0 && e->height != 0) {
      const int P = static_cast<int>(pen);
      if (target != nullptr) {
        if (f->memCache != nullptr) DrawGlyphSoft(f, e, target, clip, x, y, P, vertical, colours);
      } else if (f->textureCache) {
        DrawGlyphDevice(f, e, x, y, P, vertical, colours);
      }
    }
    pen += (e->advance + f->spacing) * 1.0;
  }
  if (sizeOut != nullptr) {
    sizeOut[vertical ? 1 : 0] = static_cast<int>(pen);
    sizeOut[vertical ? 0 : 1] = f->fontHeight;
  }
  if (allocated != nullptr) TrackedFree(allocated);
  return static_cast<int>(pen);
}

int DrawFontTextDevice(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical) {
  FontRecord* f = GetFontRecord(fontHandle);
  if (f == nullptr || !f->textureCache) return 0;
  CreateGlyphCacheTexture(fontHandle, 0);
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  DrawTextFromCache(1, x, y, str, static_cast<uint32_t>(colour), nullptr, s.area, fontHandle,
                    static_cast<uint32_t>(edgeColour), static_cast<int>(std::strlen(str)), vertical, nullptr);
  return 0;
}

int DrawFontTextSoft(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical) {
  FontRecord* f = GetFontRecord(fontHandle);
  const SoftDrawTarget to = SoftDraw;
  if (f == nullptr || to.target == nullptr) return -1;
  int size[2] = {0, 0};
  DrawTextFromCache(0, 0, 0, str, 0, nullptr, nullptr, fontHandle, 0, -1, vertical, size);
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  const bool aa = (f->type & FONT_TYPE_ANTIALIAS) != 0;
  if (!aa && (s.blendMode == 0 || (s.blendMode == 1 && s.blendParam == 255))) {
    DrawTextFromCache(1, x, y, str, static_cast<uint32_t>(colour), to.target, s.area, fontHandle,
                      static_cast<uint32_t>(edgeColour), -1, vertical, nullptr);
    return 0;
  }
  MEMIMG* scratch = aa ? &TextAlphaMemImg : &TextMemImg;
  if (!CheckMemImgReady(scratch)) return -1;
  int saved[4] = {s.area[0], s.area[1], s.area[2], s.area[3]};
  int R[4] = {0, 0, size[0], size[1]};
  const int whole[4] = {0, 0, scratch->width, scratch->height};
  ClipRectToRect(R, whole);
  FontDrawCallsInUse.setDrawArea(R);
  // The transparent value must differ from the values the text writes.
  const TextColours colours = PrepareColours(static_cast<uint32_t>(colour), static_cast<uint32_t>(edgeColour));
  uint32_t& trans = scratch->body->transValue;
  if (aa) {
    trans = 0;
  } else {
    while (trans == colours.softText || trans == colours.softEdge) ++trans;
  }
  FillMemImgRaw(scratch, R, trans);
  DrawTextFromCache(1, 0, 0, str, static_cast<uint32_t>(colour), scratch, R, fontHandle,
                    static_cast<uint32_t>(edgeColour), -1, vertical, nullptr);
  int C[4] = {x, y, x + R[2], y + R[3]};
  ClipRectToRect(C, saved);
  FontDrawCallsInUse.setDrawArea(C);
  const uint32_t bright = MemImgDrawState.bright;
  StoreMemImgBrightness(0xFFFFFF);
  if (C[0] < C[2] && C[1] < C[3]) BlitMemImg(to.target, scratch, x, y, 1, to.blend);
  StoreMemImgBrightness(bright);
  FontDrawCallsInUse.setDrawArea(saved);
  return 0;
}

int DrawFontText(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical) {
  FontDrawSettings s;
  FontDrawCallsInUse.getSettings(&s);
  if (str == nullptr || str[0] == '\0' || s.drawingOff || s.clipEmpty || DrawCallsSkipped()) return 0;
  if (!IsFontHandleReady(fontHandle)) {
    WriteLog("フォントハンドル値が異常です\n");
    return -1;
  }
  WaitWhileInactive();
  FontRecord* f = GetFontRecord(fontHandle);
  if (f == nullptr) return -1;
  const bool subtract = s.blendMode == 3 && !D3D9DeviceCaps.reverseSubtract && f->textureCache;
  const bool mask = FontDrawCallsInUse.maskActive() != 0;
  auto road = [&] {
    return f->textureCache ? DrawFontTextDevice(x, y, str, colour, fontHandle, edgeColour, vertical)
                           : DrawFontTextSoft(x, y, str, colour, fontHandle, edgeColour, vertical);
  };
  if (!subtract && !mask) return road();
  const int half = f->heightGrowth / 2;
  int rect[4];
  if (vertical) {
    rect[0] = x + half;
    rect[1] = y;
    rect[2] = x + half + f->size + 3;
    rect[3] = s.area[3];
    if (x + half >= s.area[2]) return 0;
  } else {
    rect[0] = x;
    rect[1] = y - half;
    rect[2] = s.area[2];
    rect[3] = y - half + f->size + 3;
    if (x >= s.area[2]) return 0;
  }
  if (mask) FontDrawCallsInUse.prepareMask(rect);
  int result;
  if (subtract) {
    FontDrawCallsInUse.beginSubtract(rect);
    result = DrawFontTextDevice(x, y, str, colour, fontHandle, edgeColour, vertical);
    FontDrawCallsInUse.endSubtract(rect);
  } else {
    result = road();
  }
  if (mask) FontDrawCallsInUse.applyMask(rect);
  return result;
}

int DrawFontTextFormat(int x, int y, int colour, int fontHandle, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  // Bounded, and cut on a character boundary.
  const int n = FormatStrNV(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (n < 0) return -1;
  return DrawFontText(x, y, buffer, colour, fontHandle, 0, 0);
}
