// The software renderer's services: memory images, the global draw state, the
// blend tables and the kernels' entry points. Every kernel draws into a MEMIMG
// under MemImgDrawState and returns nothing; a refused or empty draw touches no
// pixel. Main thread only.
#pragma once
#include <cstdint>

#include "core/base.h"          // DoubleToInt, FloatToInt, SinCosF
#include "core/sysinfo.h"       // MmxUsable, IsMmxAvailable
#include "types/colorformat.h"
#include "types/rect.h"      // ClipRectToRect

// ---------------------------------------------------------------------------
// Memory images

constexpr uint32_t MEMIMG_SETUP_TAG = 0x12345678;

enum MemImgFormat : int32_t {
  MEMIMG_FORMAT_565 = 0,     // 16-bit 5:6:5; with alpha a 32-bit cell (alpha in bits 16-23)
  MEMIMG_FORMAT_XRGB8 = 1,   // 32-bit blue, green, red, fourth byte (alpha with an alpha channel)
  MEMIMG_FORMAT_MONO8 = 2,   // 8-bit single channel (blend images, masks)
  MEMIMG_FORMAT_MONO16 = 3,  // 16-bit single channel
};

// Shared, reference-counted body of one or more views.
struct MemImgBody {
  int32_t refCount;
  int32_t width;
  int32_t height;
  int32_t pitch;        // bytes from one row to the next
  int32_t log2Pitch;    // n when pitch is 2^n, else -1
  ColorFormat* colorFormat;
  uint32_t transValue;  // pixel value (or palette index) that colour-key transparency skips
  int32_t format;       // MemImgFormat
  int32_t paletteFlag;  // 1: pixels are 8-bit indices into the palette
  int32_t paletteCount; // highest palette index used + 1
  int32_t alphaFlag;    // 1: every pixel carries an alpha byte
  int32_t premulValid;
  int32_t runTableValid;
  int32_t userOwned;    // 1: the pixel buffer belongs to the caller
  uint8_t* palette;     // 256 entries of the format's width (lower half of a 2048-byte block)
  uint8_t* palette2;    // upper half of the same block
  uint8_t* pixelBuffer; // pitch x height bytes
  uint8_t* premulBuffer;
  uint8_t* runTable;
};

// A view onto a body; embedded by its owner (graph record, screen, mask).
struct MEMIMG {
  uint32_t setupTag;    // MEMIMG_SETUP_TAG while set up, 0 when empty
  int32_t width;
  int32_t height;
  uint8_t* pixels;      // the view's top-left pixel inside the body's buffer
  uint8_t* premulPixels;
  MemImgBody* body;
};

// 0, or -1 (view left empty) for a set-up view, a size of 0 or below, an image too
// large to address, an unknown format or a failed allocation. pitch -1: the row's
// byte count raised to a multiple of 16. The premultiplied copy and the run table
// are not kept: extraBuffers is accepted and ignored.
int AllocateMemImg(MEMIMG* view, int width, int height, int pitch, uint32_t transValue, int format,
                   int paletteFlag, int alphaFlag, int extraBuffers, uint8_t* pixelBuffer);
// Clears the view, then AllocateMemImg with pitch -1; format -1 is the default format.
int AllocateMemImgPlain(MEMIMG* view, int width, int height, int format);
// A view onto the rectangle (x, y, width, height) of source; a rectangle outside the
// source, a negative size or an empty source leaves view untouched.
void MakeMemImgSubView(MEMIMG* view, const MEMIMG* source, int x, int y, int width, int height);
int CheckMemImgReady(const MEMIMG* view);
void FreeMemImg(MEMIMG* view);
// One of the ten static descriptors, or null for a format outside 0..3.
ColorFormat* GetMemImgColorFormat(int format, int alphaFlag, int paletteFlag);
// Stores value into every pixel of rect (null: the whole view) clipped to the view.
void FillMemImgRaw(MEMIMG* view, const int* rect, uint32_t value);

// ---------------------------------------------------------------------------
// Draw state and tables

struct MemImgDrawStateRec {
  int32_t defaultFormat;
  int32_t clipRect[4];  // x1, y1, x2, y2; x2 and y2 exclusive
  int32_t blendMode;    // 0 none, 1 alpha, 2 add, 3 subtract, 4 multiply, 10 invert, 11 multiply blend
  int32_t blendParam;   // 0..255
  uint32_t bright;      // 0x00RRGGBB; white when the low 24 bits are 0xFFFFFF
};
extern MemImgDrawStateRec MemImgDrawState;

// [a][b] = floor(a * b / 255).
extern uint32_t MemImgProductTable[256][256];
// Row k: k * d / 255 truncated toward zero for d = -255..255 at indices 0..510;
// index 511 stays 0. MemImgDeltaRow(k) points at d = 0.
extern int32_t MemImgDeltaTable[256][512];
inline const int32_t* MemImgDeltaRow(int k) { return &MemImgDeltaTable[k][255]; }
// [L][s][d] = floor((s * L + d * (63 - L)) / 63).
extern uint8_t MemImgLerp6Table[64][64][64];
// Blend-image byte -> weight 0..255.
extern uint8_t MemImgBlendRamp[256];
// The palette copy that palette draws make (256 entries of up to four bytes).
extern uint8_t MemImgPaletteScratch[256 * 4];

int PrepareMemImgTables();
int StoreMemImgDefaultFormat(int format);
int StoreMemImgClipRect(const int rect[4]);
int StoreMemImgBlend(int mode, int param);
int StoreMemImgBrightness(uint32_t colour);
void BuildMemImgBlendRamp(int border, int range);

// The processor's MMX flag is the global MmxUsable (core/sysinfo.h), set once at
// start-up by LogSystemInfo; IsMmxAvailable and CpuHasMmx read it. Only the value 1
// counts as set. The kernels choose their saturating packed loops by it.
inline int CpuHasMmx() { return MmxUsable == 1 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Kernels

// Draws the whole source unscaled with its top-left pixel at (x, y) of dst.
void BlitMemImg(MEMIMG* dst, const MEMIMG* src, int x, int y, int trans, const MEMIMG* blendImage);

// Kernels of the stretched blit, fills, lines, triangles and rotated blits; each is
// defined with its kernel.
struct MemImgVertex {
  int32_t x, y;  // destination pixel
  int32_t u, v;  // source texel
};
struct MemImgLineRec {
  int32_t x1, y1, x2, y2;
  int32_t colour;
  int32_t extra;  // the blend parameter of an outline; not read by the line drawer
};
void StretchBlitMemImg(MEMIMG* dst, const MEMIMG* src, const int rect[4], int trans, const MEMIMG* blendImage);
void PaintMemImgRect(MEMIMG* dst, const int* rect, uint32_t colour);
void PlotMemImgLine(MEMIMG* dst, int x1, int y1, int x2, int y2, uint32_t colour);
void PlotMemImgLines(MEMIMG* dst, const MemImgLineRec* lines, int count);
void RasterizeMemImgTriangle(MEMIMG* dst, const MEMIMG* src, const MemImgVertex vertices[3], int trans,
                             const MEMIMG* blendImage, uint32_t flatColour);
// Draws src turned by angle (radians, clockwise on screen) about its centre and
// scaled by scale, its centre on pixel (cx, cy) of dst; turn mirrors it left to
// right first (drawn as a quad). Scale 0 or a non-finite angle or scale draws
// nothing; a blend image smaller than src refuses the draw with a log line. Not
// reentrant: the row tables are global.
void RotateBlitMemImg(MEMIMG* dst, const MEMIMG* src, int cx, int cy, float angle, float scale, int trans,
                      int turn, const MEMIMG* blendImage);
// Draws the whole of src onto the figure of four corners (x0, y0 .. x3, y3, whole
// pixels) that take its top-left, top-right, bottom-left and bottom-right, as the
// triangles 0-1-2 and 1-2-3; nothing when the corners' box, widened by 2 pixels
// left and top and 4 right and bottom, misses the clip rectangle.
void RasterizeMemImgQuad(MEMIMG* dst, const MEMIMG* src, const int corners[8], int trans, const MEMIMG* blendImage);
