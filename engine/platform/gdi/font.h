// GDI fonts: the font, memory DC and glyph-outline calls the engine's text code
// makes, over a glyph source (platform/gdi/glyph_source.h). Metrics follow GDI:
// a positive height is the cell height, split by the face's Windows ascent and
// descent. Any thread; one lock.
#pragma once
#include <cstdint>

#include "platform/os/os.h"
#include "platform/window/window.h"  // HDC, HWND, GetDC, ReleaseDC

using HFONT = void*;
using HGDIOBJ = void*;
using BYTE = uint8_t;
using WORD = uint16_t;

constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// Character sets.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGUL_CHARSET = 129;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int NONANTIALIASED_QUALITY = 3;
constexpr int FIXED_PITCH = 1;
constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

// Glyph-outline formats.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_GRAY2_BITMAP = 4;
constexpr UINT GGO_GRAY4_BITMAP = 5;
constexpr UINT GGO_GRAY8_BITMAP = 6;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  int16_t gmCellIncX;
  int16_t gmCellIncY;
};

struct FIXED {
  WORD fract;
  int16_t value;
};
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};

// The callback gets an ENUMLOGFONTEXA (as a LOGFONTA*); a return of 0 stops.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metric, DWORD type, LPARAM param);

// Face names are code-page-932 bytes (at most LF_FACESIZE - 1 are read). Null
// when no face can be opened or the character set has no code page here.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);
// Fonts and memory DCs; 0 for anything else.
BOOL DeleteObject(HGDIOBJ object);
// A memory DC (the argument is not read); null never, but for lack of memory.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Selects a font into a memory DC: the previous font (a stock font at first), or
// null for a DC or font that is not one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// ch: a single byte, or lead byte << 8 | trail byte, in the font's character set.
// Buffer size 0 (or no buffer) asks for the size. GGO_BITMAP rows are 32-bit
// aligned, high bit first; gray rows are 4-byte aligned, levels 0..4, 0..16 or
// 0..64. A blank glyph has size 0 and a 0 x 0 box. GDI_ERROR for a code the
// character set cannot convert, an unknown format, a non-identity matrix or a
// buffer too small.
DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix);
// Lists the faces of lfFaceName (every face when it is empty) in lfCharSet; the
// aliases of the system source count as present. Returns the last callback value.
int EnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA proc, LPARAM param, DWORD flags);
