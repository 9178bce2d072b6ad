// GDI fonts over a glyph source.
#include "platform/gdi/font.h"

#include <iconv.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/gdi/font_hooks.h"
#include "platform/gdi/glyph_source.h"

namespace {

constexpr uint32_t kFontMagic = 0x464F4E54;  // "FONT"
constexpr uint32_t kDcMagic = 0x4D454D44;    // "MEMD"

struct GdiFont {
  uint32_t magic = kFontMagic;
  std::shared_ptr<GlyphFace> face;
  const char* codePage = nullptr;  // iconv name of the character set
  int ppem = 0;
  int embolden = 0;
  int italic = 0;
  TEXTMETRICA tm{};
};

struct GdiDc {
  uint32_t magic = kDcMagic;
  std::shared_ptr<GdiFont> font;  // kept alive while selected
};

// A stock font stands for "no font selected".
uint32_t g_stockFont = 0x53544F43;

std::mutex g_gdiLock;
std::unordered_map<void*, std::shared_ptr<GdiFont>> g_fonts;
std::unordered_map<void*, std::unique_ptr<GdiDc>> g_dcs;
std::unique_ptr<GlyphSource> g_systemSource;
bool g_systemTried = false;
GlyphSource* g_override = nullptr;

GlyphSource* Source() {
  if (g_override != nullptr) return g_override;
  if (!g_systemTried) {
    g_systemTried = true;
    g_systemSource = CreateSystemGlyphSource();
  }
  return g_systemSource.get();
}

// The code page and language of a GDI character set; null for one without.
const char* CharSetCodePage(int charSet, const char** lang) {
  switch (charSet) {
    case ANSI_CHARSET: *lang = ""; return "CP1252";
    case DEFAULT_CHARSET:  // the system code page is 932
    case SHIFTJIS_CHARSET: *lang = "ja"; return "CP932";
    case HANGUL_CHARSET: *lang = "ko"; return "CP949";
    case GB2312_CHARSET: *lang = "zh-cn"; return "CP936";
    case CHINESEBIG5_CHARSET: *lang = "zh-tw"; return "CP950";
    default: *lang = ""; return nullptr;
  }
}

bool Convert(const char* from, const char* to, const char* src, size_t len, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(len * 4 + 8, '\0');
  char* in = const_cast<char*>(src);
  size_t inLeft = len, outLeft = out->size();
  char* o = out->data();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out->resize(out->size() - outLeft);
  return true;
}

// The face name as UTF-8: at most LF_FACESIZE - 1 bytes, not ending in half a
// double-byte character.
bool FaceNameToUtf8(const char* face, std::string* out) {
  if (face == nullptr) {
    out->clear();
    return true;
  }
  size_t n = 0;
  while (n < LF_FACESIZE - 1 && face[n] != '\0') {
    const uint8_t b = static_cast<uint8_t>(face[n]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead) {
      if (n + 1 >= LF_FACESIZE - 1 || face[n + 1] == '\0') break;
      n += 2;
    } else {
      n += 1;
    }
  }
  return Convert("CP932", "UTF-8", face, n, out);
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

bool IsIdentity(const MAT2* m) {
  return m->eM11.value == 1 && m->eM11.fract == 0 && m->eM12.value == 0 && m->eM12.fract == 0 &&
         m->eM21.value == 0 && m->eM21.fract == 0 && m->eM22.value == 1 && m->eM22.fract == 0;
}

GdiDc* FindDc(HDC dc) {
  auto it = g_dcs.find(dc);
  return it == g_dcs.end() ? nullptr : it->second.get();
}

}  // namespace

void SetGlyphSourceForTests(GlyphSource* source) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  g_override = source;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face) {
  (void)width, (void)escapement, (void)orientation, (void)underline, (void)strikeOut, (void)outPrecision;
  (void)clipPrecision, (void)quality;
  const char* lang = "";
  const char* codePage = CharSetCodePage(static_cast<int>(charSet), &lang);
  if (codePage == nullptr) return nullptr;
  std::string family;
  if (!FaceNameToUtf8(face, &family)) return nullptr;
  if (weight <= 0) weight = FW_NORMAL;
  if (weight > 1000) weight = 1000;

  std::lock_guard<std::mutex> hold(g_gdiLock);
  GlyphSource* source = Source();
  if (source == nullptr) return nullptr;
  std::unique_ptr<GlyphFace> opened = source->OpenFace(family, lang, weight >= 600 ? 1 : 0);
  if (!opened) return nullptr;
  const GlyphFaceInfo& fi = opened->Info();
  const int winSum = fi.winAscent + fi.winDescent;
  if (fi.unitsPerEm <= 0 || winSum <= 0) return nullptr;

  auto font = std::make_shared<GdiFont>();
  font->face = std::move(opened);
  font->codePage = codePage;
  font->italic = italic != 0;
  font->embolden = weight >= 600 && !fi.hasBold ? 1 : 0;
  if (height == 0) height = 16;
  double s;
  LONG cell;
  if (height > 0) {
    cell = height;
    s = static_cast<double>(height) / winSum;
  } else {
    s = static_cast<double>(-static_cast<int64_t>(height)) / fi.unitsPerEm;
    cell = Round(winSum * s);
  }
  font->ppem = static_cast<int>(Round(fi.unitsPerEm * s));
  if (font->ppem < 1) font->ppem = 1;
  TEXTMETRICA& tm = font->tm;
  tm.tmHeight = cell;
  tm.tmAscent = Round(fi.winAscent * s);
  tm.tmDescent = cell - tm.tmAscent;
  tm.tmInternalLeading = cell - font->ppem;
  const double external = (fi.hheaAscender - fi.hheaDescender + fi.lineGap - winSum) * s;
  tm.tmExternalLeading = external > 0 ? Round(external) : 0;
  tm.tmAveCharWidth = Round(fi.avgCharWidth * s);
  tm.tmMaxCharWidth = Round(fi.advanceWidthMax * s) + font->embolden;
  tm.tmWeight = weight;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font->italic ? 255 : 0;
  tm.tmPitchAndFamily = static_cast<BYTE>(pitchAndFamily & 0xF0);  // fixed pitch: the bit stays clear
  tm.tmCharSet = static_cast<BYTE>(charSet == DEFAULT_CHARSET ? SHIFTJIS_CHARSET : charSet);
  void* key = font.get();
  g_fonts.emplace(key, std::move(font));
  return key;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  return g_fonts.erase(object) != 0 ? 1 : 0;
}

HDC CreateCompatibleDC(HDC) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  auto dc = std::make_unique<GdiDc>();
  void* key = dc.get();
  g_dcs.emplace(key, std::move(dc));
  return key;
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  return g_dcs.erase(dc) != 0 ? 1 : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  GdiDc* d = FindDc(dc);
  if (d == nullptr) return nullptr;
  std::shared_ptr<GdiFont> next;
  if (object != &g_stockFont) {
    auto it = g_fonts.find(object);
    if (it == g_fonts.end()) return nullptr;
    next = it->second;
  }
  HGDIOBJ previous = d->font ? static_cast<HGDIOBJ>(d->font.get()) : static_cast<HGDIOBJ>(&g_stockFont);
  d->font = std::move(next);
  return previous;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  std::lock_guard<std::mutex> hold(g_gdiLock);
  GdiDc* d = FindDc(dc);
  if (d == nullptr || !d->font || metrics == nullptr) return 0;
  *metrics = d->font->tm;
  return 1;
}

DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix) {
  int levels = 0;
  switch (format) {
    case GGO_METRICS: break;
    case GGO_BITMAP: break;
    case GGO_GRAY2_BITMAP: levels = 4; break;
    case GGO_GRAY4_BITMAP: levels = 16; break;
    case GGO_GRAY8_BITMAP: levels = 64; break;
    default: return GDI_ERROR;
  }
  if (matrix == nullptr || metrics == nullptr || !IsIdentity(matrix) || ch > 0xFFFF) return GDI_ERROR;
  std::lock_guard<std::mutex> hold(g_gdiLock);
  GdiDc* d = FindDc(dc);
  if (d == nullptr || !d->font) return GDI_ERROR;
  GdiFont& f = *d->font;

  char bytes[2];
  size_t n = 0;
  if (ch > 0xFF) bytes[n++] = static_cast<char>(ch >> 8);
  bytes[n++] = static_cast<char>(ch & 0xFF);
  std::string utf32;
  if (!Convert(f.codePage, "UTF-32LE", bytes, n, &utf32) || utf32.size() != 4) return GDI_ERROR;
  const char32_t cp = static_cast<uint8_t>(utf32[0]) | static_cast<uint8_t>(utf32[1]) << 8 |
                      static_cast<uint8_t>(utf32[2]) << 16 | static_cast<char32_t>(static_cast<uint8_t>(utf32[3])) << 24;

  GlyphBitmap bm;
  if (f.face->Render(cp, f.ppem, format == GGO_BITMAP ? 1 : 0, f.embolden, f.italic, &bm) != 0) return GDI_ERROR;
  const bool blank = bm.width <= 0 || bm.rows <= 0;
  metrics->gmBlackBoxX = blank ? 0 : static_cast<UINT>(bm.width);
  metrics->gmBlackBoxY = blank ? 0 : static_cast<UINT>(bm.rows);
  metrics->gmptGlyphOrigin.x = bm.left;
  metrics->gmptGlyphOrigin.y = bm.top;
  metrics->gmCellIncX = static_cast<int16_t>(bm.advance);
  metrics->gmCellIncY = 0;
  if (format == GGO_METRICS || blank) return 0;

  const size_t pitch = format == GGO_BITMAP ? static_cast<size_t>((bm.width + 31) / 32) * 4
                                            : static_cast<size_t>((bm.width + 3) & ~3);
  const size_t size = pitch * static_cast<size_t>(bm.rows);
  if (bufferSize == 0 || buffer == nullptr) return static_cast<DWORD>(size);
  if (bufferSize < size) return GDI_ERROR;
  auto* out = static_cast<uint8_t*>(buffer);
  std::memset(out, 0, size);
  for (int y = 0; y < bm.rows; ++y) {
    const uint8_t* src = bm.bits.data() + static_cast<size_t>(y) * bm.pitch;
    uint8_t* dst = out + static_cast<size_t>(y) * pitch;
    if (format == GGO_BITMAP) {
      std::memcpy(dst, src, static_cast<size_t>((bm.width + 7) / 8));
    } else {
      for (int x = 0; x < bm.width; ++x) dst[x] = static_cast<uint8_t>((src[x] * levels + 127) / 255);
    }
  }
  return static_cast<DWORD>(size);
}

int EnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA proc, LPARAM param, DWORD flags) {
  (void)dc, (void)flags;
  if (font == nullptr || proc == nullptr) return 0;
  const char* lang = "";
  if (CharSetCodePage(font->lfCharSet, &lang) == nullptr) return 1;
  char face[LF_FACESIZE];
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  face[LF_FACESIZE - 1] = '\0';
  std::string family;
  if (!FaceNameToUtf8(face, &family)) return 1;
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> hold(g_gdiLock);
    GlyphSource* source = Source();
    if (source != nullptr) names = source->ListFullNames(family, lang);
  }
  int result = 1;
  for (const std::string& name : names) {
    std::string full;
    if (!Convert("UTF-8", "CP932", name.data(), name.size(), &full) || full.size() >= LF_FULLFACESIZE) continue;
    ENUMLOGFONTEXA e{};
    e.elfLogFont = *font;
    e.elfLogFont.lfCharSet = static_cast<BYTE>(font->lfCharSet == DEFAULT_CHARSET ? SHIFTJIS_CHARSET : font->lfCharSet);
    std::memcpy(e.elfFullName, full.data(), full.size());
    if (face[0] == '\0' && full.size() < LF_FACESIZE) std::memcpy(e.elfLogFont.lfFaceName, full.data(), full.size() + 1);
    TEXTMETRICA tm{};
    result = proc(&e.elfLogFont, &tm, 4, param);
    if (result == 0) break;
  }
  return result;
}
