#include "graphics/filter/filter_params.h"

#include "core/base.h"

namespace {

float ClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A colour channel 0..255 as a shader takes it.
float Channel01(int c) { return static_cast<float>(c) / 255.0f; }

// clamp(trunc(v x 255), 0, 255); clamping v first keeps huge values off the
// conversion's overflow and gives the same byte otherwise.
uint8_t ChannelByte(float v) { return static_cast<uint8_t>(FloatToInt(ClampF(v, 0.0f, 1.0f) * 255.0f)); }

// color = (r, g, b, alpha) / 255; bgra = its bytes in memory order.
void SetColor(int r, int g, int b, int alpha, float color[4], uint8_t bgra[4]) {
  color[0] = Channel01(r);
  color[1] = Channel01(g);
  color[2] = Channel01(b);
  color[3] = Channel01(alpha);
  bgra[0] = ChannelByte(color[2]);
  bgra[1] = ChannelByte(color[1]);
  bgra[2] = ChannelByte(color[0]);
  bgra[3] = ChannelByte(color[3]);
}

}  // namespace

float FilterPercentArg(int p) { return static_cast<float>(p) * 100.0f / 255.0f; }

void DecodeMonoParams(int cb, int cr, FilterParams* out) {
  out->type = GRAPH_FILTER_MONO;
  MonoParams& m = out->mono;
  m.cb = ClampF(FilterPercentArg(cb) / 200.0f, -0.5f, 0.5f);
  m.cr = ClampF(FilterPercentArg(cr) / 200.0f, -0.5f, 0.5f);
  m.tint[0] = 1.402f * m.cr;
  m.tint[1] = -0.34414f * m.cb - 0.71414f * m.cr;
  m.tint[2] = 1.772f * m.cb;
  for (int i = 0; i < 3; i++) m.offset[i] = FloatToInt(m.tint[i] * 255.0f * 4096.0f);
}

void DecodeGaussParams(int width, int power100, FilterParams* out) {
  out->type = GRAPH_FILTER_GAUSS;
  out->gauss.kernelWidth = width <= 8 ? 8 : (width <= 16 ? 16 : 32);
  out->gauss.power = static_cast<float>(power100) / 100.0f;
}

int DownScaleFactorOf(int factor) { return factor <= 2 ? 2 : (factor <= 4 ? 4 : 8); }

void DecodeDownScaleParams(int factor, FilterParams* out) {
  out->type = GRAPH_FILTER_DOWN_SCALE;
  out->downScaleFactor = DownScaleFactorOf(factor);
}

void DecodeBrightClipParams(int compare, int threshold, int fill, int fillR, int fillG, int fillB, int fillAlpha,
                            FilterParams* out) {
  out->type = GRAPH_FILTER_BRIGHT_CLIP;
  BrightClipParams& p = out->brightClip;
  p.compare = compare;
  p.threshold = ClampF(static_cast<float>(threshold) / 255.0f, 0.0f, 1.0f);
  p.threshold4096 = FloatToInt(p.threshold * 255.0f * 4096.0f);
  p.fill = fill != 0 ? 1 : 0;
  if (p.fill) {
    SetColor(fillR, fillG, fillB, fillAlpha, p.fillColor, p.fillBgra);
  } else {
    SetColor(0, 0, 0, 0, p.fillColor, p.fillBgra);
  }
}

void DecodeHsbParams(int hueMode, int hue, int saturation, int bright, FilterParams* out) {
  out->type = GRAPH_FILTER_HSB;
  HsbParams& p = out->hsb;
  p.hueMode = hueMode == 1 ? 1 : 0;
  const float h = static_cast<float>(hue) / 360.0f;
  p.hue = p.hueMode == 1 ? ClampF(h, 0.0f, 1.0f) : ClampF(h, -0.5f, 0.5f);
  p.saturation = ClampF(FilterPercentArg(saturation) / 100.0f, -1.0f, 1.0f);
  if (p.saturation > 0.0f) p.saturation *= 5.0f;
  p.bright = FilterPercentArg(bright) / 100.0f;
  p.hue1536 = FloatToInt(6.0f * p.hue * 256.0f);
  p.saturation256 = FloatToInt(p.saturation * 256.0f);
  // Beyond +-1 the brightness step would leave 0..255 (and the lightness
  // divisor could reach 0); +-1 already gives white and black.
  p.bright256 = FloatToInt(ClampF(p.bright, -1.0f, 1.0f) * 256.0f);
}

void DecodeInvertParams(FilterParams* out) { out->type = GRAPH_FILTER_INVERT; }

void DecodeLevelParams(int inMin, int inMax, int gamma100, int outMin, int outMax, FilterParams* out) {
  out->type = GRAPH_FILTER_LEVEL;
  LevelParams& p = out->level;
  p.inMin = ClampF(static_cast<float>(inMin) / 255.0f, 0.0f, 1.0f);
  p.inMax = ClampF(static_cast<float>(inMax) / 255.0f, 0.0f, 1.0f);
  p.outMin = ClampF(static_cast<float>(outMin) / 255.0f, 0.0f, 1.0f);
  p.outMax = ClampF(static_cast<float>(outMax) / 255.0f, 0.0f, 1.0f);
  p.gamma = static_cast<float>(gamma100) / 100.0f;
  if (p.gamma < 0.001f) p.gamma = 0.001f;
  if (p.inMax < p.inMin) p.inMin = p.inMax;
  if (p.outMax < p.outMin) p.outMin = p.outMax;
  p.min255 = FloatToInt(p.inMin * 255.0f);
  p.range255 = FloatToInt(p.inMax * 255.0f) - p.min255;
  p.outMin255 = FloatToInt(p.outMin * 255.0f);
  p.outRange255 = FloatToInt(p.outMax * 255.0f) - p.outMin255;
}

void DecodeTwoColorParams(int threshold, int r1, int g1, int b1, int alpha1, int r2, int g2, int b2, int alpha2,
                          FilterParams* out) {
  out->type = GRAPH_FILTER_TWO_COLOR;
  TwoColorParams& p = out->twoColor;
  // 255 already gives colour 1 everywhere, 0 colour 2; the clamp keeps x 4096 in range.
  const float t = ClampF(static_cast<float>(threshold), 0.0f, 255.0f);
  p.threshold = t / 255.0f;
  p.threshold4096 = FloatToInt(t * 4096.0f);
  SetColor(r1, g1, b1, alpha1, p.color1, p.bgra1);
  SetColor(r2, g2, b2, alpha2, p.color2, p.bgra2);
}

void DecodeGradientMapParams(int reverse, const FilterPixels& gradient, FilterParams* out) {
  out->type = GRAPH_FILTER_GRADIENT_MAP;
  out->gradientMap.reverse = reverse != 0 ? 1 : 0;
  out->gradientMap.gradient = gradient;
}

void DecodePremulAlphaParams(FilterParams* out) { out->type = GRAPH_FILTER_PREMUL_ALPHA; }

void DecodeBlendParams(int type, int ratio, const int select[4], BlendParams* out) {
  out->type = type;
  const int r = ratio < 0 ? 0 : (ratio > 255 ? 255 : ratio);
  out->ratio = static_cast<float>(r) / 255.0f;
  out->ratio256 = FloatToInt(out->ratio * 256.0f);
  for (int i = 0; i < 4; i++) out->select[i] = select ? select[i] : 0;
}
