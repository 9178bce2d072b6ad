// String drawing with font handles: horizontal or vertical text from the glyph
// cache, through graph draws of the cache texture or straight into memory images.
// Main thread only; the static lists make the calls non-reentrant.
#pragma once
#include <cstdint>

#include "graphics/text/font.h"
#include "softrender/softrender.h"

// 0 on success or when nothing is to be drawn; -1 for a bad font handle or a
// failed glyph cache. (x, y) is the top-left corner of the line box (of the
// column for vertical text).
int DrawFontText(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical);
// Formats into 2048 bytes (a longer result is cut on a character boundary) and
// draws the text without an edge.
int DrawFontTextFormat(int x, int y, int colour, int fontHandle, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Caches the string's missing glyphs (at most the font's cell count, in one
// batch); listOut and countOut receive the characters. length -1: the whole string.
int CacheStringGlyphs(int length, const char* str, int fontHandle, TextCodeEntry* listOut, int* countOut);
// Draws (draw 1) or measures; the pen's end, truncated; -1 on failure. target
// null: the device road.
int DrawTextFromCache(int draw, int x, int y, const char* str, uint32_t colour, MEMIMG* target, const int clip[4],
                      int fontHandle, uint32_t edgeColour, int length, int vertical, int sizeOut[2]);
int DrawFontTextDevice(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical);
// -1 when the two-step road has no scratch image, or there is no draw target.
int DrawFontTextSoft(int x, int y, const char* str, int colour, int fontHandle, int edgeColour, int vertical);
