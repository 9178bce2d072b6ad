// Filter and blend-type parameters: the integers a caller gives, converted once
// into the values the passes use (the floats a shader would take and the
// integers of the software kernels).
#pragma once
#include <cstdint>

// Filter types (the type argument of the filter entry).
enum GraphFilterType : int32_t {
  GRAPH_FILTER_MONO = 0,
  GRAPH_FILTER_GAUSS = 1,
  GRAPH_FILTER_DOWN_SCALE = 2,
  GRAPH_FILTER_BRIGHT_CLIP = 3,
  GRAPH_FILTER_HSB = 4,
  GRAPH_FILTER_INVERT = 5,
  GRAPH_FILTER_LEVEL = 6,
  GRAPH_FILTER_TWO_COLOR = 7,
  GRAPH_FILTER_GRADIENT_MAP = 8,
  GRAPH_FILTER_PREMUL_ALPHA = 9,
  GRAPH_FILTER_NUM = 10,
};

// Blend types: a source graph with a blend graph laid over it.
enum GraphBlendType : int32_t {
  GRAPH_BLEND_NORMAL = 0,
  GRAPH_BLEND_RGBA_SELECT_MIX = 1,
  GRAPH_BLEND_MULTIPLE = 2,
  GRAPH_BLEND_DIFFERENCE = 3,
  GRAPH_BLEND_ADD = 4,
  GRAPH_BLEND_SCREEN = 5,
  GRAPH_BLEND_OVERLAY = 6,
  GRAPH_BLEND_DODGE = 7,
  GRAPH_BLEND_BURN = 8,
  GRAPH_BLEND_DARKEN = 9,
  GRAPH_BLEND_LIGHTEN = 10,
  GRAPH_BLEND_SOFTLIGHT = 11,
  GRAPH_BLEND_HARDLIGHT = 12,
  GRAPH_BLEND_EXCLUSION = 13,
  GRAPH_BLEND_NORMAL_ALPHACH = 14,
  GRAPH_BLEND_ADD_ALPHACH = 15,
  GRAPH_BLEND_MULTIPLE_A_ONLY = 16,
  GRAPH_BLEND_NUM = 17,
};

// Bright-clip compare modes.
constexpr int32_t kFilterCompareLess = 2;
constexpr int32_t kFilterCompareGreater = 5;

// A BGRA pixel rectangle: bytes B, G, R, A per pixel, rows pitch bytes apart.
struct FilterPixels {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
};

struct MonoParams {
  float cb, cr;           // -0.5 .. 0.5
  float tint[3];          // added to the luminance: R, G, B
  int32_t offset[3];      // tint x 255 x 4096: R, G, B
};

struct GaussParams {
  int32_t kernelWidth;    // 8, 16 or 32
  float power;            // below 1e-7: no blur
};

struct BrightClipParams {
  int32_t compare;        // kFilterCompareLess or kFilterCompareGreater; others fail
  float threshold;        // 0 .. 1
  int32_t fill;           // 0: clipped pixels are left alone
  float fillColor[4];     // r, g, b, alpha / 255
  int32_t threshold4096;  // threshold x 255 x 4096
  uint8_t fillBgra[4];
};

struct HsbParams {
  int32_t hueMode;        // 0 adds the hue, 1 sets it
  float hue;              // in turns: -0.5 .. 0.5 (add) or 0 .. 1 (set)
  float saturation;       // -1 .. 5
  float bright;           // not clamped
  int32_t hue1536;        // trunc(6 hue x 256)
  int32_t saturation256;  // trunc(saturation x 256)
  int32_t bright256;      // trunc(bright x 256), bright clamped to -1 .. 1
};

struct LevelParams {
  float inMin, inMax, gamma, outMin, outMax;  // levels 0 .. 1, gamma >= 0.001
  int32_t min255;         // trunc(inMin x 255)
  int32_t range255;       // trunc(inMax x 255) - min255, 0 or more
  int32_t outMin255;
  int32_t outRange255;
};

struct TwoColorParams {
  float threshold;        // 0 .. 1
  float color1[4], color2[4];  // r, g, b, alpha / 255
  int32_t threshold4096;  // threshold 0..255 x 4096
  uint8_t bgra1[4], bgra2[4];
};

struct GradientMapParams {
  int32_t reverse;
  FilterPixels gradient;  // its first row is the map
};

struct FilterParams {
  int32_t type;  // GraphFilterType
  MonoParams mono;
  GaussParams gauss;
  int32_t downScaleFactor;  // 2, 4 or 8
  BrightClipParams brightClip;
  HsbParams hsb;
  LevelParams level;
  TwoColorParams twoColor;
  GradientMapParams gradientMap;
};

struct BlendParams {
  int32_t type;           // GraphBlendType
  float ratio;            // 0 .. 1
  int32_t ratio256;       // trunc(ratio x 256)
  int32_t select[4];      // RGBAMixS selectors for output R, G, B, A
};

// The argument a caller gives as p x 100 / 255, computed in float.
float FilterPercentArg(int p);

// Each decoder fills its part of *out (and out->type) from the caller's
// arguments; colours arrive unpacked into 0..255 channels.
void DecodeMonoParams(int cb, int cr, FilterParams* out);
void DecodeGaussParams(int width, int power100, FilterParams* out);
// 2 or less -> 2, up to 4 -> 4, above -> 8.
int DownScaleFactorOf(int factor);
void DecodeDownScaleParams(int factor, FilterParams* out);
void DecodeBrightClipParams(int compare, int threshold, int fill, int fillR, int fillG, int fillB, int fillAlpha,
                            FilterParams* out);
void DecodeHsbParams(int hueMode, int hue, int saturation, int bright, FilterParams* out);
void DecodeInvertParams(FilterParams* out);
void DecodeLevelParams(int inMin, int inMax, int gamma100, int outMin, int outMax, FilterParams* out);
void DecodeTwoColorParams(int threshold, int r1, int g1, int b1, int alpha1, int r2, int g2, int b2, int alpha2,
                          FilterParams* out);
void DecodeGradientMapParams(int reverse, const FilterPixels& gradient, FilterParams* out);
void DecodePremulAlphaParams(FilterParams* out);

// The ratio is clamped to 0..255; the selectors are used by the channel-select type only.
void DecodeBlendParams(int type, int ratio, const int select[4], BlendParams* out);
