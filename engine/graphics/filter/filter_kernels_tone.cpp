// The HSB and level filters.
#include "core/base.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_kernels_internal.h"

namespace {

// The last level table, for its gamma; the first call always builds it.
constexpr float kNoGamma = -10000000.0f;
float gLevelGamma = kNoGamma;
int32_t gLevelTable[256];

void UpdateLevelTable(float gamma) {
  if (!(gamma - gLevelGamma > 0.0001f || gLevelGamma - gamma > 0.0001f)) return;
  for (int i = 0; i < 256; i++) {
    const int32_t v = FloatToInt(PowF(static_cast<float>(i) / 255.0f, 1.0f / gamma) * 255.0f);
    gLevelTable[i] = v > 255 ? 255 : v;
  }
  gLevelGamma = gamma;
}

// One pixel of the HSB filter; channels are R, G, B.
void HsbPixel(const uint8_t* s, uint8_t* d, const HsbParams& p) {
  int32_t c[3] = {s[2], s[1], s[0]};
  const int32_t B = p.bright256;
  for (int i = 0; i < 3; i++) c[i] = B <= 0 ? (c[i] * (B + 256)) >> 8 : c[i] + (((255 - c[i]) * B) >> 8);

  const int32_t r = c[0], g = c[1], b = c[2];
  const int32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int32_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int32_t L = (mx + mn) >> 1;
  int32_t H = 0, S = 0;
  if (mx != mn) {
    const int32_t dd = mx - mn;
    S = (dd * 256) / (L > 128 ? 512 - mx - mn : mx + mn);
    const int32_t rc = ((mx - r) * 256) / dd, gc = ((mx - g) * 256) / dd, bc = ((mx - b) * 256) / dd;
    if (r == mx)
      H = bc - gc;
    else if (g == mx)
      H = rc - bc + 512;
    else
      H = gc - rc + 1024;
    if (H < 0) H += 1536;
  }

  if (p.hueMode == 1) {
    H = p.hue1536;
    if (H > 1535) H -= 1536;
  } else {
    H = (H + p.hue1536) % 1536;
    if (H < 0) H += 1536;
  }

  S = ((p.saturation256 + 256) * S) >> 8;
  if (S > 256) S = 256;

  const int32_t f = H & 255;
  int32_t o[3];
  switch (H >> 8) {
    case 0: o[0] = 255, o[1] = f, o[2] = 0; break;
    case 1: o[0] = 255 - f, o[1] = 255, o[2] = 0; break;
    case 2: o[0] = 0, o[1] = 255, o[2] = f; break;
    case 3: o[0] = 0, o[1] = 255 - f, o[2] = 255; break;
    case 4: o[0] = f, o[1] = 0, o[2] = 255; break;
    default: o[0] = 255, o[1] = 0, o[2] = 255 - f; break;
  }
  const int32_t k = 256 - S;
  for (int i = 0; i < 3; i++) {
    o[i] += ((128 - o[i]) * k) >> 8;
    o[i] = L <= 128 ? (2 * L * o[i]) >> 8 : o[i] + (((255 - o[i]) * (L - 128) * 2) >> 8);
  }
  d[0] = static_cast<uint8_t>(o[2]);
  d[1] = static_cast<uint8_t>(o[1]);
  d[2] = static_cast<uint8_t>(o[0]);
  d[3] = s[3];
}

}  // namespace

void ResetLevelTableCache() { gLevelGamma = kNoGamma; }

void GetLevelTable(float gamma, int32_t table[256]) {
  UpdateLevelTable(gamma);
  for (int i = 0; i < 256; i++) table[i] = gLevelTable[i];
}

int FilterHsbPixels(const FilterPixels& src, const FilterPixels& dst, const HsbParams& p) {
  if (!FilterPixelsHold(src, src.width, src.height) || !FilterPixelsHold(dst, src.width, src.height)) return -1;
  for (int y = 0; y < src.height; y++) {
    const uint8_t* s = FilterRow(src, y);
    uint8_t* d = FilterRow(dst, y);
    for (int x = 0; x < src.width; x++, s += 4, d += 4) HsbPixel(s, d, p);
  }
  return 0;
}

int FilterLevelPixels(const FilterPixels& src, const FilterPixels& dst, const LevelParams& p) {
  if (!FilterPixelsHold(src, src.width, src.height) || !FilterPixelsHold(dst, src.width, src.height)) return -1;
  UpdateLevelTable(p.gamma);
  // Per input byte; a range of 0 is a step at the minimum.
  uint8_t map[256];
  const int32_t m = p.min255, r = p.range255, om = p.outMin255, orng = p.outRange255;
  for (int c = 0; c < 256; c++) {
    int32_t v;
    if (r <= 0) {
      v = c <= m ? gLevelTable[0] : gLevelTable[255];
    } else {
      const int32_t x = ((c - m) * 256) / r;
      v = x < 0 ? gLevelTable[0] : (x > 255 ? gLevelTable[255] : gLevelTable[x]);
    }
    map[c] = static_cast<uint8_t>((v * orng + om * 256) >> 8);
  }
  for (int y = 0; y < src.height; y++) {
    const uint8_t* s = FilterRow(src, y);
    uint8_t* d = FilterRow(dst, y);
    for (int x = 0; x < src.width; x++, s += 4, d += 4) {
      d[0] = map[s[0]];
      d[1] = map[s[1]];
      d[2] = map[s[2]];
      d[3] = s[3];
    }
  }
  return 0;
}
