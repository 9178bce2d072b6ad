// ConvertPixelRect: a list of special cases, each a faster equivalent for one
// combination of formats and options, tried in order before the general per-pixel
// rule. The fast conversions of case G widen by shifting (5-bit 31 -> 248), unlike
// the general rule (31 -> 255); both are kept as they are.
#include "graphics/image/pixelconvert.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "core/cpu.h"
#include "core/log.h"
#include "graphics/image/dxt.h"

static_assert(std::endian::native == std::endian::little, "four-pixel steps load little-endian words");

namespace {

std::atomic<int> g_convertMmxOverride{-1};

bool UseFourPixelSteps() {
  const int mode = g_convertMmxOverride.load(std::memory_order_relaxed);
  return mode < 0 ? ProcessorHasMmx() : mode != 0;
}

// ---- pixel access (little-endian values of 1 to 4 bytes) ----

inline uint32_t Read16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline uint32_t Read24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}
inline uint32_t Read32(const uint8_t* p) { return Read24(p) | static_cast<uint32_t>(p[3]) << 24; }
inline void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Write24(uint8_t* p, uint32_t v) {
  Write16(p, v);
  p[2] = static_cast<uint8_t>(v >> 16);
}
inline void Write32(uint8_t* p, uint32_t v) {
  Write24(p, v);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A pixel of bpp bytes; wider pixels give their first four bytes.
inline uint32_t ReadPixel(const uint8_t* p, int bpp) {
  switch (bpp) {
    case 0:
      return 0;
    case 1:
      return p[0];
    case 2:
      return Read16(p);
    case 3:
      return Read24(p);
    default:
      return Read32(p);
  }
}

// Writes the low bpp bytes of v (1 to 4 bytes; anything else writes nothing).
inline void WriteRaw(uint8_t* p, int bpp, uint32_t v) {
  switch (bpp) {
    case 1:
      p[0] = static_cast<uint8_t>(v);
      break;
    case 2:
      Write16(p, v);
      break;
    case 3:
      Write24(p, v);
      break;
    case 4:
      Write32(p, v);
      break;
    default:
      break;
  }
}

inline uint32_t PaletteEntry(const ColorFormat& f, uint32_t index) { return Read32(f.palette[index & 255]); }

inline uint32_t ColourMasks(const ColorFormat& f) { return f.redMask | f.greenMask | f.blueMask; }
inline uint32_t AllMasks(const ColorFormat& f) { return ColourMasks(f) | f.alphaMask; }

// A channel of s bits rescaled to d bits: narrowing drops low bits, widening gives
// c x (2^d - 1) / (2^s - 1) truncated. A 0-bit colour channel gives 0.
inline uint64_t RescaleChannel(uint64_t c, int s, int d) {
  if (s == 0) return 0;
  if (s > d) return c >> (s - d);
  if (s < d) return (c << (d - s)) + c * ((1ull << (d - s)) - 1) / ((1ull << s) - 1);
  return c;
}

// The same for alpha, except that a 0-bit alpha is full alpha.
inline uint64_t RescaleAlpha(uint64_t c, int s, int d) {
  if (s == 0) return d == 0 ? 0 : (1ull << d) - 1;
  return RescaleChannel(c, s, d);
}

// ---- format recognition for the fast conversions ----

enum class Fmt { kOther, kP8, kR5G6B5, kX1R5G5B5, kA1R5G5B5, kX8R8G8B8, kA8R8G8B8, kR8G8B8 };

bool Masks(const ColorFormat& f, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return f.bitDepth == depth && f.redMask == r && f.greenMask == g && f.blueMask == b && f.alphaMask == a;
}

Fmt Classify(const ColorFormat& f) {
  if (f.bytesPerPixel == 1 && f.bitDepth == 8) return Fmt::kP8;
  if (f.bytesPerPixel == 2 && Masks(f, 16, 0xF800, 0x7E0, 0x1F, 0)) return Fmt::kR5G6B5;
  if (f.bytesPerPixel == 2 && Masks(f, 16, 0x7C00, 0x3E0, 0x1F, 0)) return Fmt::kX1R5G5B5;
  if (f.bytesPerPixel == 2 && Masks(f, 16, 0x7C00, 0x3E0, 0x1F, 0x8000)) return Fmt::kA1R5G5B5;
  if (f.bytesPerPixel == 4 && Masks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0)) return Fmt::kX8R8G8B8;
  if (f.bytesPerPixel == 4 && Masks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)) return Fmt::kA8R8G8B8;
  if (f.bytesPerPixel == 3 && Masks(f, 24, 0xFF0000, 0xFF00, 0xFF, 0)) return Fmt::kR8G8B8;
  return Fmt::kOther;
}

// ---- the conversion state ----

struct Job {
  ColorFormat S, D, A;
  uint8_t* dst;
  int dstPitch;
  const uint8_t* src;
  int srcPitch;
  const uint8_t* alpha;
  int alphaPitch;
  int dstX, dstY, left, top, width, height;
  int mirror, keyToAlpha, dither, colourOff, alphaFromRed, colourKey, remapPalette;
  uint32_t key;
  bool alphaFromSource, alphaFromImage;

  const uint8_t* SrcRow(int y) const {
    return src + static_cast<ptrdiff_t>(top + y) * srcPitch + static_cast<ptrdiff_t>(left) * S.bytesPerPixel;
  }
  const uint8_t* AlphaRow(int y) const {
    return alpha + static_cast<ptrdiff_t>(top + y) * alphaPitch + static_cast<ptrdiff_t>(left) * A.bytesPerPixel;
  }
  uint8_t* DstRow(int y) const {
    return dst + static_cast<ptrdiff_t>(dstY + y) * dstPitch + static_cast<ptrdiff_t>(dstX) * D.bytesPerPixel;
  }
  // Column of the destination that source column x goes to.
  int DstCol(int x) const { return mirror ? width - 1 - x : x; }
};

// A. Palette remap between two paletted formats with different palettes.
int RemapPalette(const Job& j) {
  uint8_t map[256];
  bool known[256] = {};
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++) {
      const uint8_t i = s[x];
      if (!known[i]) {
        map[i] =
            static_cast<uint8_t>(MatchColorValue(&j.D, j.S.palette[i][2], j.S.palette[i][1], j.S.palette[i][0], 0));
        known[i] = true;
      }
      d[x] = map[i];
    }
  }
  return 0;
}

// B. A deeper source matched into an 8-bit destination.
int MatchInto8(const Job& j) {
  const int bpp = j.S.bitDepth / 8;
  if (j.S.bitDepth != 16 && j.S.bitDepth != 24 && j.S.bitDepth != 32) return 0;
  bool cached = false;
  int lr = 0, lg = 0, lb = 0, la = 0;
  uint8_t lastIndex = 0;
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++, s += bpp) {
      int r = 0, g = 0, b = 0, a = 255;
      DecodeColorValue(&j.S, ReadPixel(s, bpp), &r, &g, &b, &a);
      if (!cached || r != lr || g != lg || b != lb || a != la) {
        lastIndex = static_cast<uint8_t>(MatchColorValue(&j.D, r, g, b, static_cast<uint8_t>(a)));
        lr = r, lg = g, lb = b, la = a;
        cached = true;
      }
      d[x] = lastIndex;
    }
  }
  return 0;
}

// C. Plain 8-bit copy; the result is the largest byte copied.
int Copy8(const Job& j) {
  if (j.S.bitDepth != 8) return -1;
  int largest = 0;
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++) {
      d[x] = s[x];
      if (s[x] > largest) largest = s[x];
    }
  }
  return largest;
}

// D. Same layout: mirrored, colour-keyed, or whole rows.
int CopySameLayout(const Job& j) {
  const int bpp = j.D.bytesPerPixel;
  if (j.mirror) {
    for (int y = 0; y < j.height; y++) {
      const uint8_t* s = j.SrcRow(y);
      uint8_t* d = j.DstRow(y);
      for (int x = 0; x < j.width; x++)
        std::memcpy(d + static_cast<ptrdiff_t>(j.width - 1 - x) * bpp, s + static_cast<ptrdiff_t>(x) * bpp, bpp);
    }
  } else if (j.colourKey) {
    const uint32_t widthMask = bpp >= 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
    const uint32_t key = j.key & widthMask;
    for (int y = 0; y < j.height; y++) {
      const uint8_t* s = j.SrcRow(y);
      uint8_t* d = j.DstRow(y);
      for (int x = 0; x < j.width; x++, s += bpp, d += bpp) {
        const uint32_t v = ReadPixel(s, bpp);
        if ((v & widthMask) != key) std::memcpy(d, s, bpp);
      }
    }
  } else {
    const size_t rowBytes = static_cast<size_t>(j.width) * bpp;
    for (int y = 0; y < j.height; y++) std::memmove(j.DstRow(y), j.SrcRow(y), rowBytes);
  }
  return 0;
}

// E. X8R8G8B8 into A8R8G8B8 skipping the colour key.
int KeyXrgbToArgb(const Job& j) {
  const uint32_t key = j.key & 0xFFFFFF;
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++, s += 4, d += 4) {
      const uint32_t v = Read32(s);
      if ((v & 0xFFFFFF) != key) Write32(d, v | 0xFF000000u);
    }
  }
  return 0;
}

// F. Same colour layout; the transparent colour becomes alpha 0, all else full alpha.
int KeyToAlphaSameLayout(const Job& j) {
  const uint32_t k = MatchColorValue(&j.D, (j.key >> 16) & 255, (j.key >> 8) & 255, j.key & 255, 255);
  const int bpp = j.D.bytesPerPixel;
  const uint32_t outside = j.D.bitDepth == 32 ? ~ColourMasks(j.D) : 0;
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++, s += j.S.bytesPerPixel) {
      const uint32_t p = ReadPixel(s, j.S.bytesPerPixel) | outside;
      const uint32_t out = p == k ? (p & ~j.D.alphaMask) : (p | j.D.alphaMask);
      WriteRaw(d + static_cast<ptrdiff_t>(j.DstCol(x)) * bpp, bpp, out);
    }
  }
  return 0;
}

// ---- G. fast conversions by exact formats ----

template <int SrcBpp, int DstBpp, typename F>
void EachPixel(const Job& j, F convert) {
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    for (int x = 0; x < j.width; x++, s += SrcBpp, d += DstBpp) convert(s, d);
  }
}

inline uint32_t P8To565(uint32_t e) { return ((e >> 8) & 0xF800) | ((e >> 5) & 0x7E0) | ((e >> 3) & 0x1F); }
inline uint32_t P8To555(uint32_t e) { return ((e >> 9) & 0x7C00) | ((e >> 6) & 0x3E0) | ((e >> 3) & 0x1F); }
inline uint32_t Rgb24To565(uint32_t v) { return ((v >> 8) & 0xF800) | ((v >> 5) & 0x7E0) | ((v >> 3) & 0x1F); }
inline uint32_t Rgb24To555(uint32_t v) { return ((v >> 9) & 0x7C00) | ((v >> 6) & 0x3E0) | ((v >> 3) & 0x1F); }
inline uint32_t Rgb565To888(uint32_t v) { return ((v & 0x1F) << 3) | ((v & 0x7E0) << 5) | ((v & 0xF800) << 8); }
inline uint32_t Rgb565To555(uint32_t v) { return ((v & 0xFFC0) >> 1) | (v & 0x1F); }
inline uint32_t Rgb555To565(uint32_t v) { return ((v & 0x7FE0) << 1) | (v & 0x3F); }

// The two 16-bit rows, four pixels per step and the rest one by one.
template <uint32_t (*One)(uint32_t), uint64_t (*Four)(uint64_t)>
void Convert16To16(const Job& j) {
  const bool four = UseFourPixelSteps();
  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    uint8_t* d = j.DstRow(y);
    int x = 0;
    if (four) {
      for (; x + 4 <= j.width; x += 4, s += 8, d += 8) {
        uint64_t q;
        std::memcpy(&q, s, 8);
        q = Four(q);
        std::memcpy(d, &q, 8);
      }
    }
    for (; x < j.width; x++, s += 2, d += 2) Write16(d, One(Read16(s)));
  }
}
inline uint64_t Four565To555(uint64_t q) { return ((q & 0xFFC0FFC0FFC0FFC0ull) >> 1) | (q & 0x001F001F001F001Full); }
inline uint64_t Four555To565(uint64_t q) { return ((q & 0x7FE07FE07FE07FE0ull) << 1) | (q & 0x003F003F003F003Full); }

bool FastConvert(const Job& j) {
  const Fmt s = Classify(j.S), d = Classify(j.D);
  const ColorFormat& S = j.S;
  const uint32_t key = j.key;
  if (!j.keyToAlpha) {
    if (s == Fmt::kP8 && d == Fmt::kR5G6B5) {
      EachPixel<1, 2>(j, [&](const uint8_t* p, uint8_t* q) { Write16(q, P8To565(PaletteEntry(S, *p))); });
    } else if (s == Fmt::kP8 && d == Fmt::kX1R5G5B5) {
      EachPixel<1, 2>(j, [&](const uint8_t* p, uint8_t* q) { Write16(q, P8To555(PaletteEntry(S, *p)) | 0x8000); });
    } else if (s == Fmt::kP8 && d == Fmt::kX8R8G8B8) {
      EachPixel<1, 4>(j, [&](const uint8_t* p, uint8_t* q) { Write32(q, PaletteEntry(S, *p) | 0xFF000000u); });
    } else if (s == Fmt::kR8G8B8 && d == Fmt::kR5G6B5) {
      EachPixel<3, 2>(j, [](const uint8_t* p, uint8_t* q) { Write16(q, Rgb24To565(Read24(p))); });
    } else if (s == Fmt::kR8G8B8 && d == Fmt::kX1R5G5B5) {
      EachPixel<3, 2>(j, [](const uint8_t* p, uint8_t* q) { Write16(q, Rgb24To555(Read24(p)) | 0x8000); });
    } else if (s == Fmt::kR8G8B8 && (d == Fmt::kX8R8G8B8 || d == Fmt::kA8R8G8B8)) {
      EachPixel<3, 4>(j, [](const uint8_t* p, uint8_t* q) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = 0xFF;
      });
    } else if (s == Fmt::kX8R8G8B8 && d == Fmt::kR5G6B5) {
      EachPixel<4, 2>(j, [](const uint8_t* p, uint8_t* q) {
        const uint32_t v = Read32(p);
        Write16(q, ((v & 0xF8) >> 3) | ((v & 0xFC00) >> 5) | ((v >> 8) & 0xF800));
      });
    } else if (s == Fmt::kR5G6B5 && d == Fmt::kR8G8B8) {
      EachPixel<2, 3>(j, [](const uint8_t* p, uint8_t* q) {
        const uint32_t v = Read16(p);
        q[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        q[1] = static_cast<uint8_t>((v & 0x7E0) >> 3);
        q[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
      });
    } else if (s == Fmt::kR5G6B5 && d == Fmt::kX8R8G8B8) {
      EachPixel<2, 4>(j, [](const uint8_t* p, uint8_t* q) { Write32(q, Rgb565To888(Read16(p))); });
    } else if (s == Fmt::kR5G6B5 && d == Fmt::kX1R5G5B5) {
      Convert16To16<Rgb565To555, Four565To555>(j);
    } else if (s == Fmt::kX1R5G5B5 && d == Fmt::kR5G6B5) {
      Convert16To16<Rgb555To565, Four555To565>(j);
    } else {
      return false;
    }
    return true;
  }
  if (s == Fmt::kP8 && d == Fmt::kA1R5G5B5) {
    EachPixel<1, 2>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t e = PaletteEntry(S, *p);
      Write16(q, P8To555(e) | (e == key ? 0 : 0x8000));
    });
  } else if (s == Fmt::kP8 && d == Fmt::kA8R8G8B8) {
    EachPixel<1, 4>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t e = PaletteEntry(S, *p);
      Write32(q, e == key ? e : e | 0xFF000000u);
    });
  } else if (s == Fmt::kR8G8B8 && d == Fmt::kA1R5G5B5) {
    EachPixel<3, 2>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t v = Read24(p);
      Write16(q, Rgb24To555(v) | (v == key ? 0 : 0x8000));
    });
  } else if (s == Fmt::kR8G8B8 && d == Fmt::kA8R8G8B8) {
    EachPixel<3, 4>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t v = Read24(p);
      Write32(q, v == key ? v : v | 0xFF000000u);
    });
  } else if (s == Fmt::kR5G6B5 && d == Fmt::kA1R5G5B5) {
    const uint32_t key555 = Rgb24To555(key);
    EachPixel<2, 2>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t c = Rgb565To555(Read16(p));
      Write16(q, c | (c == key555 ? 0 : 0x8000));
    });
  } else if (s == Fmt::kR5G6B5 && d == Fmt::kA8R8G8B8) {
    const uint32_t key565 = Rgb24To565(key);
    EachPixel<2, 4>(j, [&](const uint8_t* p, uint8_t* q) {
      const uint32_t v = Read16(p);
      Write32(q, Rgb565To888(v) | (v == key565 ? 0 : 0xFF000000u));
    });
  } else {
    return false;
  }
  return true;
}

// ---- H. the general rule ----

const uint8_t kOrderedDither[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

struct ChannelPlan {
  int srcWidth, dstWidth, dstShift;
  uint64_t dstMask;
  bool dithered;      // narrowed and dithering asked for
  uint64_t dropMask;  // the low (srcWidth - dstWidth) bits
  uint64_t acc;       // carried remainder of dither mode 2
};

int GeneralRule(const Job& j) {
  const ColorFormat& S = j.S;
  const ColorFormat& D = j.D;
  const ColorFormat& A = j.A;
  const bool srcPal = S.bytesPerPixel == 1;
  const bool alphaPal = A.bytesPerPixel == 1;
  const int sbpp = S.bytesPerPixel, dbpp = D.bytesPerPixel, abpp = A.bytesPerPixel;

  // Colour key compared as a pixel value.
  const uint32_t sizeMask = sbpp >= 4 || sbpp == 0 ? 0xFFFFFFFFu : (1u << (8 * sbpp)) - 1;
  const uint32_t keyPixel = srcPal ? (j.key & 0xFF) : (j.key & sizeMask & AllMasks(S));

  // Transparent colour as channels of the source.
  uint32_t kr = 0, kg = 0, kb = 0;
  if (j.keyToAlpha) {
    uint32_t k = MatchColorValue(&S, (j.key >> 16) & 255, (j.key >> 8) & 255, j.key & 255, 255);
    if (srcPal) k = PaletteEntry(S, k);
    kr = MaskedField(k, S.redMask, S.redShift);
    kg = MaskedField(k, S.greenMask, S.greenShift);
    kb = MaskedField(k, S.blueMask, S.blueShift);
  }
  const uint32_t fullAlpha = D.alphaWidth ? MaskedField(D.alphaMask, D.alphaMask, D.alphaShift) : 0;

  // The alpha field comes from the source's alpha only on the rescaling branch.
  const bool alphaFromSrcChannel =
      !j.keyToAlpha && !j.alphaFromImage && S.alphaWidth != 0 && D.alphaWidth != 0 && !j.alphaFromRed;
  const int alphaSrcWidth = j.alphaFromImage ? A.redWidth : S.alphaWidth;

  ChannelPlan ch[4] = {
      {S.redWidth, D.redWidth, D.redShift, D.redMask, false, 0, 0},
      {S.greenWidth, D.greenWidth, D.greenShift, D.greenMask, false, 0, 0},
      {S.blueWidth, D.blueWidth, D.blueShift, D.blueMask, false, 0, 0},
      {alphaSrcWidth, D.alphaWidth, D.alphaShift, D.alphaMask, false, 0, 0},
  };
  bool anyDiffer = false;
  for (int c = 0; c < 4; c++) {
    anyDiffer |= ch[c].srcWidth != ch[c].dstWidth;
    const int diff = ch[c].srcWidth - ch[c].dstWidth;
    const bool eligible = c < 3 ? !j.colourOff : alphaFromSrcChannel;
    if (j.dither && diff > 0 && eligible) {
      ch[c].dithered = true;
      ch[c].dropMask = (1ull << diff) - 1;
    }
  }

  for (int y = 0; y < j.height; y++) {
    const uint8_t* s = j.SrcRow(y);
    const uint8_t* ap = j.alphaFromImage ? j.AlphaRow(y) : nullptr;
    uint8_t* drow = j.DstRow(y);
    for (int x = 0; x < j.width; x++, s += sbpp) {
      uint32_t v = ReadPixel(s, sbpp);
      uint32_t alphaPixel = 0;
      if (ap) {
        alphaPixel = ReadPixel(ap, abpp);
        ap += abpp;
      }
      const uint32_t index = v;
      if (srcPal) v = PaletteEntry(S, index);

      if (j.colourKey && (srcPal ? index : (v & AllMasks(S))) == keyPixel) continue;

      const uint32_t r = MaskedField(v, S.redMask, S.redShift);
      const uint32_t g = MaskedField(v, S.greenMask, S.greenShift);
      const uint32_t b = MaskedField(v, S.blueMask, S.blueShift);

      uint64_t a;
      uint32_t srcAlpha = 0;
      if (j.keyToAlpha) {
        a = (r == kr && g == kg && b == kb) ? 0 : fullAlpha;
      } else if (j.alphaFromImage) {
        if (alphaPal) alphaPixel = PaletteEntry(A, alphaPixel);
        a = RescaleAlpha(MaskedField(alphaPixel, A.redMask, A.redShift), A.redWidth, D.alphaWidth);
      } else if (S.alphaWidth == 0) {
        a = fullAlpha;
      } else if (D.alphaWidth == 0) {
        a = 0;
      } else {
        srcAlpha = MaskedField(v, S.alphaMask, S.alphaShift);
        a = RescaleAlpha(srcAlpha, S.alphaWidth, D.alphaWidth);
      }
      if (j.alphaFromRed) a = r;

      const uint32_t srcCh[4] = {r, g, b, srcAlpha};
      uint64_t field[4];
      field[0] = RescaleChannel(r, S.redWidth, D.redWidth);
      field[1] = RescaleChannel(g, S.greenWidth, D.greenWidth);
      field[2] = RescaleChannel(b, S.blueWidth, D.blueWidth);
      if (j.colourOff) field[0] = field[1] = field[2] = 0;
      field[3] = D.alphaWidth ? a : 0;
      for (int c = 0; c < 4; c++) field[c] = ch[c].dstShift > 31 ? 0 : field[c] << ch[c].dstShift;

      uint64_t value;
      if (anyDiffer) {
        value = 0;
        for (int c = 0; c < 4; c++) {
          ChannelPlan& p = ch[c];
          if (p.dithered) {
            const uint64_t dropped = srcCh[c] & p.dropMask;
            bool up;
            if (j.dither == 1) {
              const int k = (x & 3) + 4 * (y & 3);
              up = dropped > (((p.dropMask + 1) * kOrderedDither[k]) >> 4);
            } else {
              p.acc += dropped;
              up = p.acc > p.dropMask;
              p.acc &= p.dropMask;
            }
            if (up && p.dstShift <= 31) field[c] += 1ull << p.dstShift;
          }
          if (field[c] > p.dstMask) field[c] = p.dstMask;
          value |= field[c];
        }
      } else {
        value = field[0] | field[1] | field[2] | field[3];
      }

      uint8_t* d = drow + static_cast<ptrdiff_t>(j.DstCol(x)) * dbpp;
      const uint32_t out = static_cast<uint32_t>(value);
      switch (D.bitDepth) {
        case 8:
          d[0] = static_cast<uint8_t>(out);
          break;
        case 16:
          Write16(d, out | D.fixedBits);
          break;
        case 24:
          Write24(d, out);
          break;
        case 32:
          Write32(d, out | D.fixedBits);
          break;
        default:
          break;
      }
    }
  }
  return 0;
}

bool SameLayout(const ColorFormat& a, const ColorFormat& b) {
  return a.bitDepth == b.bitDepth && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
         a.alphaMask == b.alphaMask;
}

}  // namespace

void SetPixelConvertMmxOverride(int mode) { g_convertMmxOverride.store(mode < 0 ? -1 : (mode ? 1 : 0)); }

int ConvertPixelRect(const ConvertPixelRectArgs& args) {
  if (!args.dst || !args.src || !args.dstFormat || !args.srcFormat) {
    WriteLog("ピクセル変換の引数が不正です\n");
    return -1;
  }
  if (args.srcFormat->kind != COLOR_FORMAT_PLAIN || args.dstFormat->kind != COLOR_FORMAT_PLAIN ||
      (args.alphaFormat && args.alphaPixels && args.alphaFormat->kind != COLOR_FORMAT_PLAIN)) {
    WriteLog("圧縮フォーマットのピクセルは変換できません\n");
    return -1;
  }
  // A mask format's bytes per pixel must match its depth, or rows would be overrun.
  const auto consistent = [](const ColorFormat* f) { return f->bitDepth == 0 || f->bitDepth == 8 * f->bytesPerPixel; };
  if (!consistent(args.srcFormat) || !consistent(args.dstFormat) ||
      (args.alphaFormat && args.alphaPixels && !consistent(args.alphaFormat))) {
    WriteLog("ピクセル変換のフォーマットが不正です\n");
    return -1;
  }
  const int64_t width = static_cast<int64_t>(args.srcRect.right) - args.srcRect.left;
  const int64_t height = static_cast<int64_t>(args.srcRect.bottom) - args.srcRect.top;
  if (width <= 0 || height <= 0) return -1;

  Job j;
  j.S = *args.srcFormat;
  j.D = *args.dstFormat;
  if (args.alphaFormat)
    j.A = *args.alphaFormat;
  else
    std::memset(&j.A, 0, sizeof(j.A));
  j.dst = args.dst;
  j.dstPitch = args.dstPitch;
  j.src = args.src;
  j.srcPitch = args.srcPitch;
  j.alpha = args.alphaPixels;
  j.alphaPitch = args.alphaPitch;
  j.dstX = args.dstX;
  j.dstY = args.dstY;
  j.left = args.srcRect.left;
  j.top = args.srcRect.top;
  j.width = static_cast<int>(width);
  j.height = static_cast<int>(height);
  j.mirror = args.mirror;
  j.keyToAlpha = args.keyToAlpha;
  j.key = args.key;
  j.dither = args.dither;
  j.colourOff = args.colourOff;
  j.alphaFromRed = args.alphaFromRed;
  j.colourKey = args.colourKey;
  j.remapPalette = args.remapPalette;

  const bool dstAlpha = j.D.alphaWidth != 0;
  const bool srcAlpha = j.S.alphaWidth != 0;
  j.alphaFromSource = dstAlpha && (j.alpha != nullptr || srcAlpha);
  j.alphaFromImage = dstAlpha && j.alpha != nullptr && !srcAlpha;
  if (j.alphaFromSource || !dstAlpha || j.alphaFromRed) j.keyToAlpha = 0;
  if (j.mirror) j.colourKey = 0;

  // A. palette remap
  if (j.remapPalette && j.S.bytesPerPixel == 1 && j.D.bytesPerPixel == 1 && !j.mirror &&
      std::memcmp(j.S.palette, j.D.palette, sizeof(j.S.palette)) != 0)
    return RemapPalette(j);
  // B. into 8 bits from a deeper source
  if (j.D.bitDepth == 8 && j.S.bitDepth != 8 && !j.alphaFromRed && !j.mirror) return MatchInto8(j);
  // C. 8-bit copy
  if (j.D.bitDepth == 8 && !j.colourOff && !j.colourKey && !j.alphaFromRed && !j.mirror) return Copy8(j);
  // D. same layout
  if (!j.keyToAlpha && !j.alphaFromImage && !j.colourOff && !j.alphaFromRed && SameLayout(j.S, j.D) &&
      j.S.bytesPerPixel == j.D.bytesPerPixel)
    return CopySameLayout(j);
  // E. colour key from X8R8G8B8 to A8R8G8B8
  if (j.colourKey && !j.colourOff && !j.alphaFromImage && !j.alphaFromSource && !j.alphaFromRed && !j.keyToAlpha &&
      !j.mirror && Classify(j.S) == Fmt::kX8R8G8B8 && Classify(j.D) == Fmt::kA8R8G8B8)
    return KeyXrgbToArgb(j);
  // F. transparent colour to alpha, same colour layout
  if (!j.colourKey && dstAlpha && j.keyToAlpha && !j.colourOff && !j.alphaFromRed && j.S.bitDepth == j.D.bitDepth &&
      j.S.bytesPerPixel == j.D.bytesPerPixel && j.S.redMask == j.D.redMask && j.S.greenMask == j.D.greenMask &&
      j.S.blueMask == j.D.blueMask)
    return KeyToAlphaSameLayout(j);
  // G. fast conversions
  if (!j.colourKey && !j.dither && !j.colourOff && !j.alphaFromRed && !j.mirror && !j.alpha && FastConvert(j)) return 0;
  // H. general rule
  return GeneralRule(j);
}

int CopyBaseImageRect(int srcX, int srcY, int w, int h, int dstX, int dstY, BaseImage* src, BaseImage* dst) {
  if (DecompressBaseImage(src) != 0 || DecompressBaseImage(dst) != 0) return -1;
  int64_t sx = srcX, sy = srcY, cw = w, ch = h, dx = dstX, dy = dstY;
  // A negative start on either side shortens the span and moves the other side along.
  auto clipLow = [](int64_t& pos, int64_t& other, int64_t& len) {
    if (pos < 0) {
      len += pos;
      other -= pos;
      pos = 0;
    }
  };
  clipLow(sx, dx, cw);
  clipLow(sy, dy, ch);
  clipLow(dx, sx, cw);
  clipLow(dy, sy, ch);
  if (cw > dst->width - dx) cw = dst->width - dx;
  if (ch > dst->height - dy) ch = dst->height - dy;
  if (cw > src->width - sx) cw = src->width - sx;
  if (ch > src->height - sy) ch = src->height - sy;
  if (cw < 1 || ch < 1) return 0;
  if (!src->pixels || !dst->pixels) return -1;
  srcX = static_cast<int>(sx), srcY = static_cast<int>(sy), w = static_cast<int>(cw), h = static_cast<int>(ch);
  dstX = static_cast<int>(dx), dstY = static_cast<int>(dy);
  const int result = ConvertPixelRect({.dst = dst->pixels,
                                       .dstPitch = dst->pitch,
                                       .dstFormat = &dst->format,
                                       .src = src->pixels,
                                       .srcPitch = src->pitch,
                                       .srcFormat = &src->format,
                                       .dstX = dstX,
                                       .dstY = dstY,
                                       .srcRect = {srcX, srcY, srcX + w, srcY + h},
                                       .remapPalette = 1});
  return result < 0 ? -1 : 0;
}

int CopyBaseImage(int dstX, int dstY, BaseImage* src, BaseImage* dst) {
  return CopyBaseImageRect(0, 0, src->width, src->height, dstX, dstY, src, dst);
}
