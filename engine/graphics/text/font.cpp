// Font handles: creation with the height re-fit, the cell and cache sizes, the
// cache texture, the default font and the kind's lifecycle.
#include "graphics/text/font.h"

#include <cstring>

#include "core/base.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/window.h"
#include "core/winproc.h"
#include "d3d9/display.h"
#include "graphics/text/font_frontend.h"
#include "graphics/draw/graph.h"
#include "zarvo.h"

namespace {

struct DefaultFontSettingsRec {
  char face[kFontFaceBytes];
  int size, thick, type, charSet, edgeSize, italic, spacing;
};

DefaultFontSettingsRec g_default = {"", 16, 6, 0, 0, 1, 0, 0};
int g_defaultHandle = -1;
int g_kindReady = 0;
FontCreateSettings g_createSettings = {0, 0};

FontRecord* Record(int handle, int allowLoading) {
  return reinterpret_cast<FontRecord*>(CheckHandle(KindFont, handle, allowLoading));
}

int GdiCharSet(int index) {
  switch (index) {
    case 1: return SHIFTJIS_CHARSET;
    case 2: return HANGUL_CHARSET;
    case 3: return CHINESEBIG5_CHARSET;
    case 4: return GB2312_CHARSET;
    default: return DEFAULT_CHARSET;
  }
}

int EnumFontNameCallback(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param);

struct NameList {
  char (*names)[64];
  int max;
  int count;
};

int EnumFontNameCallback(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
  auto* list = reinterpret_cast<NameList*>(param);
  const auto* e = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  char full[LF_FULLFACESIZE + 1];
  std::memcpy(full, e->elfFullName, LF_FULLFACESIZE);
  full[LF_FULLFACESIZE] = '\0';
  if (full[0] == '@') return 1;  // a vertical-writing face
  if (list->names != nullptr) {
    for (int i = 0; i < list->count && i < list->max; ++i)
      if (std::strcmp(list->names[i], full) == 0) return 1;
    StrCopyN(list->names[list->count], full, 63);
  }
  list->count++;
  return list->max != 0 && list->count >= list->max ? 0 : 1;
}

// The distinct full names of a face in a character set; names may be null (count only).
int ListFontFullNames(char (*names)[64], int max, const char* face, int charSet) {
  LOGFONTA lf{};
  lf.lfCharSet = static_cast<BYTE>(charSet < 0 ? DEFAULT_CHARSET : GdiCharSet(charSet));
  StrCopyN(lf.lfFaceName, face, LF_FACESIZE - 1);  // n characters, then the NUL
  NameList list{names, max, 0};
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, &lf, EnumFontNameCallback, reinterpret_cast<LPARAM>(&list), 0);
  ReleaseDC(nullptr, dc);
  return list.count;
}

// The face check: does the face list itself under this character set?
bool FaceListed(const char* face, int charSet) {
  char names[16][64];
  int count = ListFontFullNames(names, 16, face, charSet);
  if (count >= 16) {
    count = ListFontFullNames(nullptr, 0, face, charSet);
    auto* many = static_cast<char(*)[64]>(TrackedAlloc(static_cast<size_t>(count) * 64, __FILE__, __LINE__));
    if (many == nullptr) return false;
    count = ListFontFullNames(many, count, face, charSet);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = StrDiffer(many[i], face) == 0;
    TrackedFree(many);
    return found;
  }
  for (int i = 0; i < count; ++i)
    if (StrDiffer(names[i], face) == 0) return true;
  return false;
}

HFONT MakeGdiFont(const char* face, int height, int thick, int italic, int charSet) {
  auto make = [&](int gdiCharSet, int it, const char* name) {
    return CreateFontA(height, 0, 0, 0, thick * 100, static_cast<DWORD>(it), 0, 0, static_cast<DWORD>(gdiCharSet), 0,
                       0, NONANTIALIASED_QUALITY, FIXED_PITCH, name);
  };
  HFONT f;
  if (face[0] != '\0') {
    f = make(GdiCharSet(charSet), italic, face);
    if (f == nullptr) f = make(DEFAULT_CHARSET, italic, face);
    if (f == nullptr) f = make(SHIFTJIS_CHARSET, italic, face);
    if (f == nullptr) WriteLog("指定のフォントの作成に失敗しました\n");
  } else {
    f = make(GdiCharSet(charSet), italic, "ＭＳ ゴシック");
    if (f == nullptr) f = make(DEFAULT_CHARSET, 0, "ＭＳ ゴシック");
    if (f == nullptr) f = make(DEFAULT_CHARSET, 0, nullptr);
    if (f == nullptr) WriteLog("フォントの作成に失敗しました\n");
  }
  return f;
}

void SetUpCacheImage(FontRecord* f, const ColorFormat* format) { f->cacheImage.format = *format; }

}  // namespace

void GetGlyphCellPosition(const FontRecord* f, int cell, int* x, int* y) {
  *x = cell / f->slotsPerColumn * f->cellSize;
  *y = cell % f->slotsPerColumn * f->cellSize;
}

int InitFontRecord(HandleHead* record) {
  FontRecord* f = reinterpret_cast<FontRecord*>(record);
  f->cacheGraph = -1;
  f->edgeGraph = -1;
  return 0;
}

int DeleteFontRecord(HandleHead* record) {
  FontRecord* f = reinterpret_cast<FontRecord*>(record);
  if (f->hFont != nullptr) DeleteObject(f->hFont);
  f->hFont = nullptr;
  if (f->memCache != nullptr) TrackedFree(f->memCache);
  f->memCache = nullptr;
  if (f->edgeGraph != -1) DestroyGraph(f->edgeGraph, 0);
  if (f->cacheGraph != -1) DestroyGraph(f->cacheGraph, 0);
  f->edgeGraph = f->cacheGraph = -1;
  if (f->cacheImage.pixels != nullptr) TrackedFree(f->cacheImage.pixels);
  f->cacheImage.pixels = nullptr;
  if (f->deletedFlag != nullptr) *f->deletedFlag = 1;
  return 0;
}

int ResetGlyphCache(int handle, int allowLoading) {
  FontRecord* f = Record(handle, allowLoading);
  if (f == nullptr) return -1;
  std::memset(f->codeMap, 0, sizeof(f->codeMap));
  std::memset(f->glyphs, 0, sizeof(f->glyphs));
  for (int i = 0; i < f->slotCount; ++i) f->glyphs[i].cell = i;
  f->glyphs[f->slotCount].cell = -1;
  f->nextSlot = 0;
  return 0;
}

int CreateGlyphCacheTexture(int handle, int allowLoading) {
  FontRecord* f = Record(handle, allowLoading);
  if (f == nullptr) return -1;
  if (f->cacheLost != 1) return 0;
  GraphCreateSettings s;
  FontFrontEndCalls.graphCreateSettings(&s);
  s.colorBitDepth = 16;
  s.bitsPerChannel = 0;
  if (f->type & FONT_TYPE_ANTIALIAS) {
    s.blankAlpha = 1;
    s.alphaTest = 0;
  } else {
    s.alphaTest = 1;
    s.blankAlpha = 0;
  }
  f->cacheLost = 0;
  const bool edged = (f->type & FONT_TYPE_EDGE) != 0;
  if (f->edgeGraph != -1) DestroyGraph(f->edgeGraph, 0);
  f->edgeGraph = -1;
  f->cacheGraph = FontFrontEndCalls.createBlankGraph(&s, (edged ? 2 : 1) * f->cacheW, f->cacheH, allowLoading);
  if (f->cacheGraph == -1) return -1;
  if (edged) {
    f->edgeGraph = CutGraphEx(f->cacheW, 0, 2 * f->cacheW, f->cacheH, f->cacheGraph, allowLoading);
    if (f->edgeGraph == -1) {
      DestroyGraph(f->cacheGraph, 0);
      f->cacheGraph = -1;
      return -1;
    }
  }
  SetGraphDeletedFlag(f->cacheGraph, &f->cacheLost);
  FontFrontEndCalls.fillGraph(f->cacheGraph, 255, 255, 255, 0, allowLoading);
  ResetGlyphCache(handle, allowLoading);
  return 0;
}

int BuildFontRecord(int edgeSize, const FontCreateSettings* settings, int handle, const char* face, int size,
                    int thick, int type, int charSet, int italic, int allowLoading) {
  if (IsWindowDestroyed()) return -1;
  FontRecord* f = Record(handle, allowLoading);
  if (f == nullptr) return -1;
  if (face != nullptr && std::strlen(face) >= static_cast<size_t>(kFontFaceBytes)) {
    WriteLog("指定のフォントの作成に失敗しました\n");
    return -1;
  }
  // Types above 3, edge sizes below -1 and unknown character sets mean nothing.
  if (type < -1 || type > 3 || edgeSize < -1 || charSet < -1 || charSet > 4) return -1;

  if (type == -1) type = 0;
  if (edgeSize > 1) type |= FONT_TYPE_EDGE;
  if (size == -1) size = 16;
  if (thick == -1) thick = 6;
  if (edgeSize == -1) edgeSize = 1;
  bool charSetDefaulted = false;
  if (charSet == -1) {
    charSet = GetCharSet();
    charSetDefaulted = true;
  }
  if (FontFrontEndCalls.screenColorDepth() == 8) type &= ~FONT_TYPE_ANTIALIAS;

  f->thick = thick;
  f->size = size;
  f->type = type;
  f->edgeSize = edgeSize;
  f->italic = italic;
  f->spacing = 0;
  f->textureCache = hardwareMode && settings->memCacheOnly == 0 ? 1 : 0;
  const bool hasFace = face != nullptr && face[0] != '\0';
  StrCopyN(f->face, hasFace ? face : "", kFontFaceBytes - 1);
  if (hasFace && charSetDefaulted && !FaceListed(face, charSet)) charSet = 0;

  // Two passes: the second re-fits the height so that the body without its
  // leading gets the size asked for.
  int adjust = 0, firstHeight = 0;
  HFONT hFont = nullptr;
  TEXTMETRICA tm{};
  for (int pass = 0; pass < 2; ++pass) {
    hFont = MakeGdiFont(f->face, size + adjust, thick, italic, charSet);
    if (hFont == nullptr) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
      WriteLog("ＤＣの取得に失敗しました\n");
      DeleteObject(hFont);
      return -1;
    }
    HGDIOBJ old = SelectObject(dc, hFont);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (pass == 1) {
      f->heightGrowth = tm.tmHeight - firstHeight;
      break;
    }
    const int lead = tm.tmInternalLeading + tm.tmExternalLeading;
    // No re-fit without leading, nor when the leading fills the whole height.
    if (lead < 1 || lead >= tm.tmHeight) {
      f->heightGrowth = 0;
      break;
    }
    const int newHeight =
        FloatToInt(static_cast<float>(size) / (1.0f - static_cast<float>(lead) / static_cast<float>(tm.tmHeight)));
    adjust = newHeight - size;
    firstHeight = tm.tmHeight;
    DeleteObject(hFont);
    hFont = nullptr;
  }

  const bool edged = (type & FONT_TYPE_EDGE) != 0;
  int cell = tm.tmMaxCharWidth + 2 + (edged ? 2 * edgeSize : 0);
  cell = (cell + 7) / 8 * 8;
  int fontHeight = tm.tmHeight + (edged ? 2 * edgeSize : 0);
  if (fontHeight & 1) ++fontHeight;
  if (cell < fontHeight) cell = fontHeight;
  f->cellSize = cell;
  f->fontHeight = fontHeight;
  if (f->hFont != nullptr) DeleteObject(f->hFont);
  f->hFont = hFont;

  if (f->textureCache) {
    f->cacheW = f->cacheH = 512;
    int slots = (512 / cell) * (512 / cell);
    while (slots < 10) {
      if (f->cacheW <= f->cacheH)
        f->cacheW *= 2;
      else
        f->cacheH *= 2;
      slots = (f->cacheH / cell) * (f->cacheW / cell);
    }
    f->slotCount = slots > kGlyphSlotMax ? kGlyphSlotMax : slots;
    f->slotsPerColumn = f->cacheH / cell;
    f->cacheLost = 1;
    if (CreateGlyphCacheTexture(handle, allowLoading) == 0) {
      const ColorFormat* format =
          GetTextureColorFormat(type & FONT_TYPE_ANTIALIAS ? 1 : 0, type & FONT_TYPE_ANTIALIAS ? 0 : 1, 0, 0);
      SetUpCacheImage(f, format);
      f->cacheImage.width = (edged ? 2 : 1) * f->cacheW;
      f->cacheImage.height = f->cacheH;
      f->cacheImage.pitch = format->bytesPerPixel * f->cacheImage.width;
      f->cacheImage.mipCount = 0;
      if (f->cacheImage.pixels != nullptr) TrackedFree(f->cacheImage.pixels);
      f->cacheImage.pixels = static_cast<uint8_t*>(TrackedCalloc(
          static_cast<size_t>(f->cacheImage.pitch) * static_cast<size_t>(f->cacheH), __FILE__, __LINE__));
      if (f->cacheImage.pixels == nullptr) {
        WriteLog("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
        return -1;
      }
    } else {
      WriteLog("テクスチャ文字キャッシュの作成に失敗しました\n");
      f->textureCache = 0;
    }
  }
  if (!f->textureCache) {
    f->memBpp = type == 0 ? 1 : 8;
    int slots = 0x50000 / (cell * cell);
    if (slots < 20) slots = 20;
    if (slots > kGlyphSlotMax) slots = kGlyphSlotMax;
    f->slotCount = slots;
    f->cacheH = slots * cell;
    f->cacheW = cell;
    f->slotsPerColumn = slots;
    f->memPitch = (cell * f->memBpp + 7) / 8;
    if (f->memCache != nullptr) TrackedFree(f->memCache);
    f->memCache = static_cast<uint8_t*>(
        TrackedAlloc(static_cast<size_t>(f->cacheH) * static_cast<size_t>(f->memPitch), __FILE__, __LINE__));
    if (f->memCache == nullptr) {
      WriteLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
      return -1;
    }
    if (CreateGlyphCacheTexture(handle, allowLoading) != 0) {
      WriteLog("フォント用描画スクリーンの作成に失敗しました\n");
      return -1;
    }
  }
  ResetGlyphCache(handle, allowLoading);
  f->charSet = charSet;
  f->deletedFlag = nullptr;
  return 0;
}

int CreateFontHandle(const FontCreateSettings* settings, const char* face, int size, int thick, int type,
                     int charSet, int edgeSize, int italic, int wantedHandle, int async) {
  (void)async;  // fonts are always built at once: no caller turns the setting on
  WaitWhileInactive();
  const int handle = CreateHandle(KindFont, wantedHandle);
  if (handle == -1) return -1;
  if (BuildFontRecord(edgeSize, settings, handle, face, size, thick, type, charSet, italic, 0) != 0) {
    DeleteHandle(handle);
    return -1;
  }
  return handle;
}

int CreateFontToHandle(const char* face, int size, int thick, int type, int charSet, int edgeSize, int italic,
                       int wantedHandle) {
  return CreateFontHandle(&g_createSettings, face, size, thick, type, charSet, edgeSize, italic, wantedHandle, 0);
}

void CopyFontCreateSettings(FontCreateSettings* out) { *out = g_createSettings; }

int SetFontDeletedFlag(int handle, int* flag) {
  FontRecord* f = Record(handle, 0);
  if (f == nullptr) return -1;
  f->deletedFlag = flag;
  if (flag != nullptr) *flag = 0;
  return 0;
}

int SetFontCharSpacing(int spacing, int handle) {
  FontRecord* f = Record(handle, 0);
  if (f == nullptr) return -1;
  f->spacing = spacing;
  return 0;
}

int QueryFontInfo(char* faceOut, int* sizeOut, int* thickOut, int handle) {
  FontRecord* f = Record(handle, 0);
  if (f == nullptr) return -1;
  if (faceOut != nullptr) StrCopy(faceOut, f->face);
  if (sizeOut != nullptr) *sizeOut = f->size;
  if (thickOut != nullptr) *thickOut = f->thick;
  return 0;
}

int GetFontSize(int handle) {
  FontRecord* f = Record(handle, 0);
  return f == nullptr ? -1 : f->size;
}

int IsFontHandleReady(int handle) { return Record(handle, 0) != nullptr ? 1 : 0; }
FontRecord* GetFontRecord(int handle) { return Record(handle, 0); }
int GetDefaultFontHandle() { return g_defaultHandle; }

namespace {

void RefreshDefaultFont() {
  FontRecord* f = Record(g_defaultHandle, 0);
  if (f != nullptr && StrDiffer(f->face, g_default.face) == 0 && f->type == g_default.type &&
      f->size == g_default.size && f->thick == g_default.thick && f->charSet == g_default.charSet &&
      f->edgeSize == g_default.edgeSize && f->italic == g_default.italic)
    return;
  if (f != nullptr) DeleteHandle(g_defaultHandle);
  g_defaultHandle = -1;
  const int handle = CreateHandle(KindFont, -1);
  if (handle == -1) return;
  const int edge = g_default.type & FONT_TYPE_EDGE ? g_default.edgeSize : -1;
  if (BuildFontRecord(edge, &g_createSettings, handle, g_default.face, g_default.size, g_default.thick,
                      g_default.type, g_default.charSet, g_default.italic, 0) != 0) {
    DeleteHandle(handle);
    return;
  }
  g_defaultHandle = handle;
  SetHandleUserVar(handle, &g_defaultHandle);
  SetFontCharSpacing(g_default.spacing, handle);
}

}  // namespace

int SetDefaultFontFace(const char* face, int size, int thick) {
  if (GetDirectDrawObject() == nullptr) return -1;
  StrCopyN(g_default.face, face != nullptr ? face : "", kFontFaceBytes - 1);
  g_default.size = size == -1 ? 16 : size;
  g_default.thick = thick == -1 ? 6 : thick;
  RefreshDefaultFont();
  return 0;
}

int ResetFonts(int noDefault) {
  if (GetDirectDrawObject() == nullptr) return -1;
  WriteLog("フォントの初期化を行います\n");
  IndentLog();
  DefaultFontSettingsRec remembered = g_default;
  bool had = false;
  if (g_defaultHandle > 0) {
    FontRecord* f = Record(g_defaultHandle, 0);
    if (f != nullptr) {
      had = true;
      StrCopyN(remembered.face, f->face, kFontFaceBytes - 1);
      remembered.size = f->size;
      remembered.thick = f->thick;
      remembered.type = f->type;
      remembered.charSet = f->charSet;
      remembered.edgeSize = f->edgeSize;
      remembered.italic = f->italic;
    }
  }
  if (!had) remembered.face[0] = '\0';
  DeleteAllHandles(KindFont, nullptr);
  if (!noDefault) {
    g_defaultHandle = CreateFontHandle(&g_createSettings, remembered.face, remembered.size, remembered.thick,
                                       remembered.type, remembered.charSet, remembered.edgeSize, remembered.italic,
                                       -1, 0);
    if (g_defaultHandle != -1) SetHandleUserVar(g_defaultHandle, &g_defaultHandle);
  }
  OutdentLog();
  WriteLog("フォントの初期化は正常に終了しました\n");
  return 0;
}

int InitFontKind() {
  if (g_kindReady) return -1;
  if (InitHandleKind(KindFont, sizeof(FontRecord), kFontHandleMax, InitFontRecord, DeleteFontRecord, "フォント") != 0)
    return -1;
  g_kindReady = 1;
  g_default.size = 16;
  g_default.thick = 6;
  g_default.type = 0;
  g_default.charSet = GetCharSet();
  g_default.edgeSize = 1;
  g_default.italic = 0;
  g_default.spacing = 0;
  ResetFonts(0);
  return 0;
}

int EndFontKind() {
  if (!g_kindReady) return -1;
  ResetFonts(1);
  if (g_defaultHandle != -1) DeleteHandle(g_defaultHandle);
  g_defaultHandle = -1;
  EndHandleKind(KindFont);
  g_kindReady = 0;
  return 0;
}

int RestoreAllFonts() {
  HandleKindManager* m = GetHandleKindManager(KindFont);
  if (m == nullptr || !m->initialized) return 0;
  for (int i = m->lowIndex; i <= m->highIndex && m->count > 0; ++i) {
    HandleHead* head = m->slots[i];
    if (head == nullptr) continue;
    const FontRecord* f = reinterpret_cast<const FontRecord*>(head);
    char face[kFontFaceBytes];
    StrCopyN(face, f->face, kFontFaceBytes - 1);
    const int type = f->type, charSet = f->charSet, edge = f->edgeSize, size = f->size, thick = f->thick;
    const int italic = f->italic, spacing = f->spacing;
    const int handle = head->handle;
    DeleteHandle(handle);
    WaitWhileInactive();
    const int again = CreateHandle(KindFont, handle);
    if (again == -1) continue;
    if (BuildFontRecord(edge, &g_createSettings, again, face, size, thick, type, charSet, italic, 0) != 0) {
      DeleteHandle(again);
      continue;
    }
    SetFontCharSpacing(spacing, again);
  }
  return 0;
}
