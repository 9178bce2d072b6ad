// Font handles (kind 8) and their glyph caches: a GDI font with its metrics and
// a grid of square cells, each holding one rendered character, in a texture
// (hardware mode) or in a plain memory block (software mode). Main thread only.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "graphics/image/baseimage.h"
#include "platform/gdi/font.h"

constexpr int kFontHandleMax = 40;
constexpr int kGlyphSlotMax = 2024;
constexpr int kFontFaceBytes = 256;

// Font type bits.
constexpr int FONT_TYPE_EDGE = 1;
constexpr int FONT_TYPE_ANTIALIAS = 2;

struct GlyphCodeMapEntry;

struct GlyphCacheEntry {
  uint8_t inUse;
  int16_t originX;  // gmptGlyphOrigin.x
  int16_t top;      // tmAscent - gmptGlyphOrigin.y
  int16_t advance;  // gmCellIncX, plus 2 x edge size
  int32_t cell;     // entry i owns cell i; -1 marks the entry after the last cell
  int16_t width;    // bitmap width and height, each plus 2 x edge size
  int16_t height;
  GlyphCodeMapEntry* owner;
};

struct GlyphCodeMapEntry {
  uint32_t cached;
  GlyphCacheEntry* entry;
};

// One character of a string: first byte low, trail byte high (0 for one byte).
struct TextCodeEntry {
  uint16_t code;
  uint8_t zero;
};

struct FontRecord {
  HandleHead head;
  int* deletedFlag;
  GlyphCacheEntry glyphs[kGlyphSlotMax + 1];
  GlyphCodeMapEntry codeMap[65536];
  int32_t nextSlot;
  int32_t slotCount;
  uint8_t* memCache;
  int32_t memPitch;
  int32_t memBpp;
  char face[kFontFaceBytes];
  int32_t thick;
  int32_t size;
  int32_t fontHeight;
  int32_t heightGrowth;
  int32_t italic;
  int32_t spacing;
  int32_t cellSize;
  HFONT hFont;
  int32_t type;
  int32_t charSet;
  int32_t edgeSize;
  int32_t cacheW, cacheH;
  int32_t slotsPerColumn;
  int32_t cacheGraph;
  int32_t edgeGraph;
  int32_t cacheLost;
  BaseImage cacheImage;
  int32_t textureCache;
};

// Both words 0 in this system: a texture cache whenever hardware mode is on.
struct FontCreateSettings {
  uint32_t memCacheOnly;
  uint32_t wantedSlots;
};

// ---- public ----
int CreateFontToHandle(const char* face, int size, int thick, int type, int charSet, int edgeSize, int italic,
                       int wantedHandle);

// ---- engine-internal ----
int CreateFontHandle(const FontCreateSettings* settings, const char* face, int size, int thick, int type,
                     int charSet, int edgeSize, int italic, int wantedHandle, int async);
void CopyFontCreateSettings(FontCreateSettings* out);
int BuildFontRecord(int edgeSize, const FontCreateSettings* settings, int handle, const char* face, int size,
                    int thick, int type, int charSet, int italic, int allowLoading);
int SetFontDeletedFlag(int handle, int* flag);
int SetFontCharSpacing(int spacing, int handle);
int QueryFontInfo(char* faceOut, int* sizeOut, int* thickOut, int handle);
int GetFontSize(int handle);
int IsFontHandleReady(int handle);
FontRecord* GetFontRecord(int handle);
int GetDefaultFontHandle();
int SetDefaultFontFace(const char* face, int size, int thick);
int ResetGlyphCache(int handle, int allowLoading);
int CreateGlyphCacheTexture(int handle, int allowLoading);
// Renders the codes into cells, round robin; the entry of the last code, or null
// when refused (drawing off, no display, bad handle, no codes).
GlyphCacheEntry* RenderGlyphsToCache(int handle, int count, const TextCodeEntry* codes);

// Cell geometry: the top-left pixel of cell c in the cache (texture mode: of the
// glyph half; the glyph bitmap sits one pixel further in).
void GetGlyphCellPosition(const FontRecord* font, int cell, int* x, int* y);

// Lifecycle: graphics start-up calls InitFontKind, graphics end EndFontKind, a
// device rebuild RestoreAllFonts.
int InitFontKind();
int EndFontKind();
int RestoreAllFonts();
int ResetFonts(int noDefault);
int InitFontRecord(HandleHead* record);
int DeleteFontRecord(HandleHead* record);
