// The renderer's global draw state and its blend tables.
#include "softrender/loop_table.h"
#include "softrender/pixelrules.h"
#include "softrender/softrender.h"
#include "softrender/simd.h"

MemImgDrawStateRec MemImgDrawState{};
uint32_t MemImgProductTable[256][256];
int32_t MemImgDeltaTable[256][512];
uint8_t MemImgLerp6Table[64][64][64];
uint8_t MemImgBlendRamp[256];
alignas(4) uint8_t MemImgPaletteScratch[256 * 4];

int PrepareMemImgTables() {
  for (int k = 0; k < 256; ++k) {
    for (int d = -255; d <= 255; ++d) MemImgDeltaTable[k][d + 255] = pxrule::Delta(k, d);
    MemImgDeltaTable[k][511] = 0;
  }
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) MemImgProductTable[a][b] = pxrule::Product(a, b);
  }
  for (int level = 0; level < 64; ++level) {
    for (int s = 0; s < 64; ++s) {
      for (int d = 0; d < 64; ++d) MemImgLerp6Table[level][s][d] = pxrule::Lerp6(level, s, d);
    }
  }
  return 0;
}

int StoreMemImgDefaultFormat(int format) {
  MemImgDrawState.defaultFormat = format;
  return 0;
}

int StoreMemImgClipRect(const int rect[4]) {
  for (int i = 0; i < 4; ++i) MemImgDrawState.clipRect[i] = rect[i];
  return 0;
}

int StoreMemImgBlend(int mode, int param) {
  MemImgDrawState.blendMode = mode;
  MemImgDrawState.blendParam = param;
  return 0;
}

int StoreMemImgBrightness(uint32_t colour) {
  MemImgDrawState.bright = colour;
  return 0;
}

void BuildMemImgBlendRamp(int border, int range) {
  // The front-end clamps both to 0..255; keep the divisions defined for any input.
  if (range < 0) range = 0;
  if (range > 255) range = 255;
  if (border < 0) border = 0;
  if (border > 255) border = 255;
  for (int k = 0; k < 256; ++k) MemImgBlendRamp[k] = pxrule::BlendRamp(border, range, k);
}

void ReadKernelState(const MemImgDrawStateRec& st, const MemImgBody* src, int trans, bool blendImage, LoopKey& key,
                     PixelCtx& px) {
  int param = st.blendParam;
  if (param < 0) param = 0;
  if (param > 255) param = 255;
  const uint32_t brightB = st.bright & 0xFFu, brightG = (st.bright >> 8) & 0xFFu, brightR = (st.bright >> 16) & 0xFFu;
  key.format = src->format;
  key.palette = src->paletteFlag ? 1 : 0;
  key.mode = st.blendMode;
  key.param = param;
  key.blend = blendImage ? 1 : 0;
  key.white = brightB == 255 && brightG == 255 && brightR == 255 ? 1 : 0;
  key.alpha = src->alphaFlag;
  key.trans = trans;
  key.mmx = CpuHasMmx();
  px.transValue = src->transValue;
  px.palette = src->palette;
  px.prodB = MemImgProductTable[brightB];
  px.prodG = MemImgProductTable[brightG];
  px.prodR = MemImgProductTable[brightR];
  px.prodP = MemImgProductTable[param];
  px.delta = MemImgDeltaRow(param);
  px.lerp = &MemImgLerp6Table[param / 4][0][0];
  px.ramp = MemImgBlendRamp;
  px.param = static_cast<uint32_t>(param);
  px.bright = st.bright & 0xFFFFFFu;
  px.simd = MemImgSimdRows();
}

int SourcePixelBytes(const MemImgBody* body) {
  if (body->paletteFlag) return 1;
  return body->format == 0 && body->alphaFlag == 1 ? 4 : body->format == 0 ? 2 : 4;
}
