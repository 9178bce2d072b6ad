// The system glyph source: fontconfig finds the face, FreeType renders it. One
// FreeType library and every face behind one lock. Literals here are UTF-8
// (u8), as fontconfig speaks UTF-8.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/glyph_source.h"

namespace {

std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// The faces the game's text asks for by name, and the empty name; each stands
// for IPAGothic when it is there.
const char8_t kAliasConfig[] = u8R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>ＭＳ ゴシック</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>MS Gothic</family><prefer><family>IPAGothic</family></prefer></alias>
</fontconfig>
)";
constexpr char32_t kCoverChar = 0x3042;  // hiragana a

std::mutex g_ftLock;
FT_Library g_library = nullptr;

bool IsAlias(const std::string& family) {
  return family.empty() || family == U8(u8"ＭＳ ゴシック") || family == U8(u8"MS Gothic");
}

class FtFace : public GlyphFace {
 public:
  FtFace(FT_Face face, int bold) : face_(face) {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    info_.unitsPerEm = face->units_per_EM;
    if (os2 != nullptr && os2->version != 0xFFFF) {
      info_.winAscent = os2->usWinAscent;
      info_.winDescent = os2->usWinDescent;
      info_.avgCharWidth = os2->xAvgCharWidth;
    } else {
      info_.winAscent = face->ascender;
      info_.winDescent = -face->descender;
      info_.avgCharWidth = face->units_per_EM / 2;
    }
    if (hhea != nullptr) {
      info_.hheaAscender = hhea->Ascender;
      info_.hheaDescender = hhea->Descender;
      info_.lineGap = hhea->Line_Gap;
      info_.advanceWidthMax = hhea->advance_Width_Max;
    } else {
      info_.hheaAscender = face->ascender;
      info_.hheaDescender = face->descender;
      info_.lineGap = 0;
      info_.advanceWidthMax = face->max_advance_width;
    }
    info_.hasBold = bold;
  }
  ~FtFace() override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    FT_Done_Face(face_);
  }
  const GlyphFaceInfo& Info() const override { return info_; }
  int HasChar(char32_t cp) const override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    return FT_Get_Char_Index(face_, cp) != 0 ? 1 : 0;
  }

  int Render(char32_t cp, int ppem, int mono, int embolden, int italic, GlyphBitmap* out) override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(ppem)) != 0) return -1;
    const FT_UInt index = FT_Get_Char_Index(face_, cp);  // 0: the missing glyph
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face_, index, flags) != 0) return -1;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (italic) {
        FT_Matrix shear = {0x10000, 0x3333, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (embolden) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    }
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return -1;
    const FT_Bitmap& b = slot->bitmap;
    out->width = static_cast<int>(b.width);
    out->rows = static_cast<int>(b.rows);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6) + (embolden ? 1 : 0);
    out->mono = mono;
    const int rowBytes = mono ? (out->width + 7) / 8 : out->width;
    out->pitch = rowBytes;
    out->bits.assign(static_cast<size_t>(rowBytes) * out->rows, 0);
    const bool bitmapMono = b.pixel_mode == FT_PIXEL_MODE_MONO;
    if (bitmapMono != (mono != 0) && out->width > 0) return -1;
    for (int y = 0; y < out->rows; ++y) {
      const unsigned char* src = b.pitch >= 0 ? b.buffer + static_cast<ptrdiff_t>(y) * b.pitch
                                              : b.buffer + static_cast<ptrdiff_t>(out->rows - 1 - y) * -b.pitch;
      std::memcpy(out->bits.data() + static_cast<size_t>(y) * rowBytes, src, static_cast<size_t>(rowBytes));
    }
    return 0;
  }

 private:
  FT_Face face_;
  GlyphFaceInfo info_{};
};

bool Covers(FcPattern* p, char32_t c) {
  FcCharSet* cs = nullptr;
  return FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, c);
}

std::string GetString(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || s == nullptr) return {};
  return reinterpret_cast<const char*>(s);
}

class SystemGlyphSource : public GlyphSource {
 public:
  explicit SystemGlyphSource(FcConfig* config) : config_(config) {}
  ~SystemGlyphSource() override { FcConfigDestroy(config_); }

  std::unique_ptr<GlyphFace> OpenFace(const std::string& family, const std::string& lang, int bold) override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    FcPattern* found = Find(family, lang, bold);
    if (found == nullptr) return nullptr;
    const std::string file = GetString(found, FC_FILE);
    int index = 0, weight = 0;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternDestroy(found);
    if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) {
      g_library = nullptr;
      return nullptr;
    }
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(g_library, file.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    return std::make_unique<FtFace>(face, bold && weight >= FC_WEIGHT_BOLD ? 1 : 0);
  }

  std::vector<std::string> ListFullNames(const std::string& family, const std::string& lang) override {
    std::lock_guard<std::mutex> hold(g_ftLock);
    std::vector<std::string> names;
    if (IsAlias(family) && !family.empty()) {
      FcPattern* found = Find(family, lang, 0);
      if (found != nullptr) {
        names.push_back(family);
        FcPatternDestroy(found);
      }
      return names;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!lang.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FULLNAME, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    if (set != nullptr) {
      for (int i = 0; i < set->nfont; ++i) {
        std::string name = GetString(set->fonts[i], FC_FULLNAME);
        if (name.empty()) name = GetString(set->fonts[i], FC_FAMILY);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // The pattern of the face a name stands for, or null. Caller holds the lock.
  FcPattern* Find(const std::string& family, const std::string& lang, int bold) {
    const bool alias = IsAlias(family);
    const std::string asked = family.empty() ? U8(u8"IPAGothic") : family;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(asked.c_str()));
    if (!lang.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    if (bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (match != nullptr && (!alias || Covers(match, kCoverChar))) return match;
    if (match != nullptr) FcPatternDestroy(match);
    if (!alias) return nullptr;
    return FindJapaneseMonospace();
  }

  // Any Japanese monospace face covering U+3042, the first by file name.
  FcPattern* FindJapaneseMonospace() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_CHARSET, FC_SCALABLE, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    FcPattern* best = nullptr;
    std::string bestFile;
    if (set != nullptr) {
      for (int i = 0; i < set->nfont; ++i) {
        FcBool scalable = FcFalse;
        FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
        if (!scalable || !Covers(set->fonts[i], kCoverChar)) continue;
        const std::string file = GetString(set->fonts[i], FC_FILE);
        if (best == nullptr || file < bestFile) {
          best = set->fonts[i];
          bestFile = file;
        }
      }
    }
    FcPattern* out = best != nullptr ? FcPatternDuplicate(best) : nullptr;
    if (set != nullptr) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
  }

  FcConfig* config_;
};

}  // namespace

std::unique_ptr<GlyphSource> CreateSystemGlyphSource() {
  std::lock_guard<std::mutex> hold(g_ftLock);
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return nullptr;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliasConfig), FcTrue);
  return std::make_unique<SystemGlyphSource>(config);
}
