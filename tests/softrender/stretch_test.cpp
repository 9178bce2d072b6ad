// StretchBlitMemImg: the source pixels each destination pixel shows, mirroring and
// clipping, the hand-over to BlitMemImg, the size and blend-image bounds, and the
// rules it keeps apart from BlitMemImg.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "softrender/softrender_fixture.h"
#include "softrender/stretch_select.h"

namespace stretch_test {

struct Kind {
  int format, palette, alpha;
  const char* name;
};
const Kind kKinds[] = {{1, 0, 0, "32-bit direct"}, {1, 1, 0, "32-bit palette"}, {1, 0, 1, "32-bit alpha"},
                       {0, 0, 0, "5:6:5 direct"},  {0, 1, 0, "5:6:5 palette"},  {0, 0, 1, "5:6:5 alpha"}};

// Source pixel (x, y) of a coded image names its own coordinates.
uint32_t Code(int x, int y) { return static_cast<uint32_t>(y << 6 | x); }
// What a copy of Code(x, y) leaves in the destination (alpha sources are opaque).
uint32_t Drawn(const Kind& k, int x, int y) { return k.format == 1 && k.alpha ? 0xFF000000u | Code(x, y) : Code(x, y); }

std::unique_ptr<OwnedImage> CodedSource(const Kind& k, int w, int h) {
  auto img = std::make_unique<OwnedImage>(k.format, w, h, k.palette, k.alpha);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (k.palette) {
        SetPaletteEntry(*img->Img(), y * w + x, Code(x, y));
        img->Set(x, y, static_cast<uint32_t>(y * w + x));
      } else if (k.alpha) {
        img->Set(x, y, k.format == 1 ? 0xFF000000u | Code(x, y) : Cell(255, Code(x, y)));
      } else {
        img->Set(x, y, Code(x, y));
      }
    }
  }
  return img;
}

// A copy of a coded source into rect of a target filled with `empty`; alpha sources
// draw with trans on, so that an opaque pixel is copied.
void DrawCoded(const Kind& k, SentinelTarget& t, int w, int h, OwnedImage& src, const int rect[4], const int* clip) {
  ResetDrawState(w, h);
  if (clip) StoreMemImgClipRect(clip);
  t.Fill(0xEEEE);
  StretchBlitMemImg(t.View(), src.Img(), rect, k.alpha, nullptr);
  EXPECT_TRUE(t.BorderIntact()) << k.name;
}

struct ListCase {
  int from, to;
  bool mirrored;
  std::vector<int> want;  // source pixel of destination pixel 0, 1, 2, ...
};
const ListCase kLists[] = {
    {8, 4, false, {0, 2, 4, 6}},
    {8, 4, true, {7, 5, 3, 1}},
    {10, 4, false, {0, 2, 5, 7}},
    {3, 7, false, {0, 0, 0, 1, 1, 2, 2}},
    {5, 8, false, {0, 0, 1, 1, 2, 3, 3, 4}},
    {4, 8, false, {0, 0, 1, 1, 2, 2, 3, 3}},
    {32, 8, false, {0, 4, 8, 12, 16, 20, 24, 28}},
    {4, 4, true, {3, 2, 1, 0}},
};

TEST(StretchGeometry, ColumnAndRowLists) {
  const int across[3] = {0, 0, 1};  // 2 source pixels over 3 on the other axis
  for (const Kind& k : kKinds) {
    for (const ListCase& c : kLists) {
      {
        auto src = CodedSource(k, c.from, 2);
        SentinelTarget t(k.format, c.to + 2, 5);
        const int rect[4] = {c.mirrored ? 1 + c.to : 1, 1, c.mirrored ? 1 : 1 + c.to, 4};
        DrawCoded(k, t, c.to + 2, 5, *src, rect, nullptr);
        for (int r = 0; r < 3; ++r) {
          for (int i = 0; i < c.to; ++i) {
            EXPECT_EQ(t.Get(1 + i, 1 + r), Drawn(k, c.want[i], across[r]))
                << k.name << ", columns " << c.from << " -> " << c.to << (c.mirrored ? " mirrored" : "") << " at " << i;
          }
        }
        for (int y = 0; y < 5; ++y) EXPECT_EQ(t.Get(0, y) & 0xFFFF, 0xEEEEu) << k.name;
      }
      {
        auto src = CodedSource(k, 2, c.from);
        SentinelTarget t(k.format, 5, c.to + 2);
        const int rect[4] = {1, c.mirrored ? 1 + c.to : 1, 4, c.mirrored ? 1 : 1 + c.to};
        DrawCoded(k, t, 5, c.to + 2, *src, rect, nullptr);
        for (int i = 0; i < c.to; ++i) {
          for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(t.Get(1 + r, 1 + i), Drawn(k, across[r], c.want[i]))
                << k.name << ", rows " << c.from << " -> " << c.to << (c.mirrored ? " mirrored" : "") << " at " << i;
          }
        }
        for (int x = 0; x < 5; ++x) EXPECT_EQ(t.Get(x, c.to + 1) & 0xFFFF, 0xEEEEu) << k.name;
      }
    }
  }
}

// Clipped at the top, a vertical mirror starts at source row H - 1 - skipY.
TEST(StretchGeometry, ClippedVerticalMirrorStartsAtTheSkippedRow) {
  for (const Kind& k : kKinds) {
    auto src = CodedSource(k, 2, 8);
    SentinelTarget t(k.format, 3, 12);
    const int rect[4] = {0, 12, 3, 0};
    const int clip[4] = {0, 5, 3, 12};
    DrawCoded(k, t, 3, 12, *src, rect, clip);
    // ky = 12 x 65536 / 8; skipY = 5 x 65536 / ky = 3; the rows then follow floor(t x 2 / 3) from the bottom.
    const int rows[7] = {8 - 1 - 3, 3, 3, 2, 1, 1, 0};
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 3; ++x) {
        const uint32_t want = y < 5 ? t.Get(x, y) : Drawn(k, x == 2 ? 1 : 0, rows[y - 5]);
        if (y < 5) {
          EXPECT_EQ(want & 0xFFFF, 0xEEEEu) << k.name << " row " << y;
        } else {
          EXPECT_EQ(t.Get(x, y), want) << k.name << " row " << y;
        }
      }
    }
  }
}

// The blend byte of a destination pixel is the one at the source pixel it shows.
TEST(StretchGeometry, BlendImageFollowsTheSource) {
  for (int format : {0, 1}) {
    OwnedImage src(format, 4, 1);
    src.Fill(format ? 0x00FFFFFFu : 0xFFFFu);
    OwnedImage blend(2, 4, 1);
    for (int x = 0; x < 4; ++x) blend.Set(x, 0, uint32_t(64 * x + 63));
    SentinelTarget t(format, 8, 1);
    t.Fill(0);
    ResetDrawState(8, 1);
    const int rect[4] = {8, 0, 0, 1};
    StretchBlitMemImg(t.View(), src.Img(), rect, 0, blend.Img());
    for (int i = 0; i < 8; ++i) {
      const uint32_t w = 64 * (3 - i / 2) + 63;  // mirrored doubling: columns 3 3 2 2 1 1 0 0
      const uint32_t v = (255 * w) >> 8, r5 = (31 * w) >> 8, g6 = (63 * w) >> 8;
      EXPECT_EQ(t.Get(i, 0), format ? (v << 16 | v << 8 | v) : Rgb(r5, g6, r5)) << format << " at " << i;
    }
    EXPECT_TRUE(t.BorderIntact());
  }
}

// Fills an image with seeded bytes.
void Scramble(MEMIMG* img, uint32_t seed) {
  const MemImgBody* b = img->body;
  const int bpp = PixelBytes(b);
  for (int y = 0; y < img->height; ++y) {
    for (int i = 0; i < img->width * bpp; ++i) {
      seed = seed * 1664525u + 1013904223u;
      img->pixels[static_cast<ptrdiff_t>(y) * b->pitch + i] = static_cast<uint8_t>(seed >> 24);
    }
  }
}

// Every combination of the modifier tests has its own loop: 348 in all. Only mode 3
// at p 255 has extra loops (MMX ones in 32-bit images); p 128 and p 255 in modes 1
// and 2 take the general loops.
TEST(StretchSelect, LoopsPerTableAndSpecialValues) {
  struct Case {
    int format, palette, total;
  } cases[] = {{1, 1, 60}, {1, 0, 116}, {0, 1, 58}, {0, 0, 114}};
  int all = 0;
  for (const Case& c : cases) {
    int sum = 0;
    for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
      StretchLoopFn loops[32];
      const int n = GetStretchModeLoops(c.format, c.palette, mode, loops, 32);
      EXPECT_EQ(n, (c.palette ? 8 : 16) + (mode == 3 ? (c.format ? 4 : 2) : 0)) << c.format << " mode " << mode;
      sum += n;
    }
    EXPECT_EQ(sum, c.total);
    all += sum;
    auto key = [&](int mode, int param, int blend, int white, int alpha, int trans, int mmx) {
      return SelectStretchLoop(LoopKey{c.format, c.palette, mode, param, blend, white, alpha, trans, mmx});
    };
    for (int mode : {1, 2, 3}) EXPECT_EQ(key(mode, 0, 0, 1, 0, 0, 0), nullptr);
    for (int mode : {0, 4, 10, 11}) EXPECT_NE(key(mode, 0, 0, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(key(1, 255, 1, 0, 1, 1, 0), key(0, 9, 1, 0, 1, 1, 0));
    EXPECT_EQ(key(1, 128, 0, 1, 0, 0, 1), key(1, 127, 0, 1, 0, 0, 1));
    EXPECT_EQ(key(2, 255, 0, 1, 0, 1, 1), key(2, 254, 0, 1, 0, 1, 1));
    for (int trans : {0, 1}) {
      const StretchLoopFn full = key(3, 255, 0, 1, 0, trans, 0);
      EXPECT_NE(full, key(3, 254, 0, 1, 0, trans, 0));
      EXPECT_EQ(key(3, 255, 0, 1, 0, trans, 1) != full, c.format == 1);
      EXPECT_EQ(key(3, 255, 1, 1, 0, trans, 1), key(3, 254, 1, 1, 0, trans, 1));
      EXPECT_EQ(key(3, 255, 0, 0, 0, trans, 1), key(3, 254, 0, 0, 0, trans, 1));
      if (!c.palette) {
        EXPECT_EQ(key(3, 255, 0, 1, 1, trans, 1), key(3, 254, 0, 1, 1, trans, 1));
      }
    }
  }
  EXPECT_EQ(all, 348);
}

// A rectangle of the source's own size, not mirrored, is BlitMemImg's, with the
// blit's own rules; mirrored, it is stretched.
TEST(StretchHandOver, SourceSizeDrawsTheBlitsPixels) {
  const BlitSetup cases[] = {
      {.mode = 1, .param = 128},
      {.mode = 2, .param = 255, .mmx = 1},
      {.format = 0, .mode = 3, .param = 255},
      {.alpha = 1},
      {.format = 0, .alpha = 1},
      {.format = 0, .mode = 1, .param = 4},
      {.alpha = 1, .mode = 4, .trans = 1},
      {.format = 0, .palette = 1, .mode = 10, .param = 77, .bright = 0x40FF80, .blendByte = 1},
  };
  const int clips[2][4] = {{0, 0, 9, 6}, {3, 2, 9, 4}};
  for (const BlitSetup& s : cases) {
    for (const auto& clip : clips) {
      SentinelTarget a(s.format, 9, 6), b(s.format, 9, 6);
      Scramble(a.View(), 7);
      Scramble(b.View(), 7);
      OwnedImage src(s.format, 5, 3, s.palette, s.alpha, 0x1234);
      Scramble(src.Img(), 11);
      if (s.palette) {
        for (int i = 0; i < 256; ++i) SetPaletteEntry(*src.Img(), i, 0x9E3779B9u * i);
      }
      OwnedImage blend(2, 5, 3);
      Scramble(blend.Img(), 13);
      const MEMIMG* blendImg = s.blendByte >= 0 ? blend.Img() : nullptr;
      ResetDrawState(9, 6);
      StoreMemImgClipRect(clip);
      StoreMemImgBlend(s.mode, s.param);
      StoreMemImgBrightness(s.bright);
      const int savedMmx = MmxUsable;
      MmxUsable = s.mmx;
      BlitMemImg(a.View(), src.Img(), 2, 1, 1, blendImg);
      const int rect[4] = {2, 1, 7, 4};
      StretchBlitMemImg(b.View(), src.Img(), rect, 1, blendImg);
      MmxUsable = savedMmx;
      EXPECT_EQ(a.Snapshot(), b.Snapshot()) << "mode " << s.mode << " format " << s.format;
    }
  }
  // A 1 x 1 source: 1:1 is the blit's halving; mirrored 1:1 is the general rule.
  ResetDrawState(1, 1);
  StoreMemImgBlend(1, 128);
  OwnedImage src(1, 1, 1);
  src.Set(0, 0, 0x00010101);
  const int same[4] = {0, 0, 1, 1}, mirrored[4] = {1, 0, 0, 1}, flipped[4] = {0, 1, 1, 0};
  const std::pair<const int*, uint32_t> draws[] = {{same, 0x00000000u}, {mirrored, 0x80010101u}, {flipped, 0x80010101u}};
  for (const auto& [rect, want] : draws) {
    SentinelTarget t(1, 1, 1);
    t.Set(0, 0, 0x80010101);
    StretchBlitMemImg(t.View(), src.Img(), rect, 0, nullptr);
    EXPECT_EQ(t.Get(0, 0), want);
  }
}

TEST(StretchHandOver, EmptyRectanglesDrawNothing) {
  for (int format : {0, 1}) {
    SentinelTarget t(format, 8, 6);
    OwnedImage src(format, 3, 2);
    src.Fill(0xFFFF);
    ResetDrawState(8, 6);
    const std::vector<uint8_t> before = t.Snapshot();
    const int rects[][4] = {{2, 1, 2, 5}, {2, 3, 6, 3}, {6, 3, 6, 1}, {5, 5, 5, 5}, {0, 0, 0, 2}};
    for (const auto& r : rects) StretchBlitMemImg(t.View(), src.Img(), r, 0, nullptr);
    StretchBlitMemImg(t.View(), src.Img(), nullptr, 0, nullptr);
    MEMIMG empty{};
    MakeMemImgSubView(&empty, src.Img(), 0, 0, 0, 2);  // a view of width 0
    const int r[4] = {0, 0, 4, 4};
    StretchBlitMemImg(t.View(), &empty, r, 0, nullptr);
    FreeMemImg(&empty);
    EXPECT_EQ(t.Snapshot(), before) << format;
  }
}

// What the stretch (and triangle) rules give where BlitMemImg's differ.
TEST(StretchHandOver, RulesPinnedAgainstTheBlit) {
  struct Case {
    const char* name;
    BlitSetup s;
    std::vector<uint32_t> src, dst, blit, stretch;
  } cases[] = {
      {"mode 1 p 128: halving against the general rule", {.mode = 1, .param = 128}, {0x00010101}, {0x80010101},
       {0x00000000}, {0x80010101}},
      {"5:6:5 mode 1 p 128", {.format = 0, .mode = 1, .param = 128}, {0x0821}, {0x0821}, {0x0000}, {0x0821}},
      {"mode 2 p 255: full add against the packed add", {.mode = 2, .param = 255}, {0x00010101}, {0x00010101},
       {0x00000002}, {0x00010102}},
      {"mode 2 p 255 with MMX", {.mode = 2, .param = 255, .mmx = 1}, {0x00010101}, {0x00010101}, {0x00020202},
       {0x00010102}},
      {"5:6:5 mode 2 p 255", {.format = 0, .mode = 2, .param = 255}, {0x0821}, {0x0821}, {0x0002}, {0x0822}},
      {"mode 3 p 255: unscaled in both", {.mode = 3, .param = 255}, {0xFFFFFFFF}, {0xFFFFFFFF}, {0x00010100},
       {0x00010100}},
      {"mode 3 p 255 with MMX: exact in both", {.mode = 3, .param = 255, .mmx = 1}, {0xFFFFFFFF}, {0xFFFFFFFF},
       {0x00000000}, {0x00000000}},
      {"5:6:5 mode 3 p 255: pairs only in the blit", {.format = 0, .mode = 3, .param = 255}, {0, 0}, {0, 0},
       {0x0800, 0x0801}, {0x0800, 0x0800}},
      {"mode 0, alpha, trans off: copy against weighing", {.alpha = 1}, {0xFFFFFFFF}, {0}, {0xFFFFFFFF},
       {0x00FEFEFE}},
      {"5:6:5 mode 0, alpha, trans off", {.format = 0, .alpha = 1}, {Cell(255, 0xFFFF)}, {0}, {0xFFFF},
       {Rgb(30, 62, 30)}},
      {"5:6:5 mode 1 p 4, white: lerp6 against the delta row", {.format = 0, .mode = 1, .param = 4}, {0xFFFF}, {0},
       {0x0020}, {0x0000}},
      {"5:6:5 mode 1 p 254, white", {.format = 0, .mode = 1, .param = 254}, {0xFFFF}, {0}, {0xFFFF},
       {Rgb(30, 62, 30)}},
      {"mode 4, alpha 0, trans on: black against kept", {.alpha = 1, .mode = 4, .trans = 1}, {0x00FFFFFF},
       {0x77808080}, {0x77000000}, {0x77808080}},
      {"5:6:5 mode 4, alpha 0, trans on", {.format = 0, .alpha = 1, .mode = 4, .trans = 1}, {Cell(0, 0xFFFF)},
       {0xFFFF}, {0x0000}, {0xFFFF}},
  };
  for (const Case& c : cases) {
    BlitSetup s = c.s;
    s.stretch = 0;
    EXPECT_EQ(BlitRow(s, c.src, c.dst), c.blit) << c.name << " (blit)";
    s.stretch = 1;
    EXPECT_EQ(BlitRow(s, c.src, c.dst), c.stretch) << c.name << " (stretch)";
  }
}

// A clipped draw shows in its visible part exactly the pixels of the unclipped one.
TEST(StretchClip, VisiblePartShowsTheUnclippedPixels) {
  const int rects[][4] = {{1, 2, 14, 9}, {13, 1, 2, 10}, {2, 11, 12, 1}, {12, 10, 3, 2}, {-3, -2, 19, 13}};
  const int clips[][4] = {{3, 3, 9, 8}, {0, 5, 16, 6}, {7, 0, 8, 12}, {10, 9, 16, 12}, {5, 5, 5, 9}};
  struct Draw {
    int mode, param, alpha, blend;
    uint32_t bright;
  } draws[] = {{1, 200, 1, 1, 0xC0E0FF}, {3, 255, 0, 0, 0xFFFFFF}, {11, 90, 1, 0, 0xFFFFFF}};
  for (int format : {0, 1}) {
    for (const Draw& d : draws) {
      OwnedImage src(format, 5, 4, 0, d.alpha);
      Scramble(src.Img(), 21);
      OwnedImage blend(2, 5, 4);
      Scramble(blend.Img(), 23);
      const MEMIMG* blendImg = d.blend ? blend.Img() : nullptr;
      for (const auto& rect : rects) {
        SentinelTarget whole(format, 16, 12);
        Scramble(whole.View(), 5);
        const std::vector<uint8_t> before = whole.Snapshot();
        ResetDrawState(16, 12);
        StoreMemImgBlend(d.mode, d.param);
        StoreMemImgBrightness(d.bright);
        StretchBlitMemImg(whole.View(), src.Img(), rect, 1, blendImg);
        for (const auto& clip : clips) {
          SentinelTarget part(format, 16, 12);
          part.Restore(before);
          StoreMemImgClipRect(clip);
          StretchBlitMemImg(part.View(), src.Img(), rect, 1, blendImg);
          EXPECT_TRUE(part.BorderIntact());
          SentinelTarget untouched(format, 16, 12);
          untouched.Restore(before);
          for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
              const bool inside = x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3];
              ASSERT_EQ(part.Get(x, y), inside ? whole.Get(x, y) : untouched.Get(x, y))
                  << "format " << format << " mode " << d.mode << " rect " << rect[0] << "," << rect[1] << ","
                  << rect[2] << "," << rect[3] << " clip " << clip[0] << "," << clip[1] << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// A clip rectangle larger than the destination view is bounded by the view.
TEST(StretchClip, ClipBeyondTheDestinationStaysInside) {
  for (int format : {0, 1}) {
    SentinelTarget t(format, 5, 4, 4);
    OwnedImage src(format, 3, 2);
    src.Fill(0x0000FFFF);
    ResetDrawState(5, 4);
    const int clip[4] = {-3, -3, 20, 20};
    StoreMemImgClipRect(clip);
    const int rects[][4] = {{-2, -2, 9, 7}, {9, 7, -2, -2}};
    for (const auto& r : rects) {
      t.Fill(0);
      StretchBlitMemImg(t.View(), src.Img(), r, 0, nullptr);
      EXPECT_TRUE(t.BorderIntact()) << format;
      EXPECT_EQ(t.Get(4, 3), 0xFFFFu) << format;
      EXPECT_EQ(t.Get(0, 0), 0xFFFFu) << format;
    }
  }
}

// Palette loops, mode 3 at p 255 included, read the body's palette, whatever the
// entry count and whatever an earlier draw left in the scratch copy, which holds
// the entries the image records.
TEST(StretchPalette, LoopsReadTheBodysPalette) {
  struct Case {
    int format, mmx;
    uint32_t e200, e0, want200, want0;
  } cases[] = {
      {1, 0, 0x00102030, 0x00405060, 0x00EFDFCF, 0x00BFAF9F},
      {1, 1, 0x00102030, 0x00405060, 0xFFEFDFCF, 0xFFBFAF9F},
      {0, 0, Rgb(2, 4, 2), Rgb(4, 8, 4), Rgb(29, 58, 29), Rgb(27, 54, 27)},
  };
  for (const Case& c : cases) {
    const int entry = c.format ? 4 : 2;
    ResetDrawState(4, 1);
    StoreMemImgBlend(3, 255);
    MmxUsable = c.mmx;
    SentinelTarget t(c.format, 4, 1);
    OwnedImage other(c.format, 2, 1, 1);
    other.Img()->body->paletteCount = 256;
    for (int i = 0; i < 256; ++i) SetPaletteEntry(*other.Img(), i, 0xABCDEFu);
    const int rect[4] = {0, 0, 4, 1};
    StretchBlitMemImg(t.View(), other.Img(), rect, 0, nullptr);
    OwnedImage src(c.format, 2, 1, 1);
    src.Img()->body->paletteCount = 1;
    SetPaletteEntry(*src.Img(), 0, c.e0);
    SetPaletteEntry(*src.Img(), 200, c.e200);
    src.Set(0, 0, 200);
    src.Set(1, 0, 0);
    t.Fill(0xFFFFFFFF);
    StretchBlitMemImg(t.View(), src.Img(), rect, 0, nullptr);
    MmxUsable = 0;
    EXPECT_EQ(t.Get(0, 0), c.want200);
    EXPECT_EQ(t.Get(1, 0), c.want200);
    EXPECT_EQ(t.Get(2, 0), c.want0);
    EXPECT_EQ(t.Get(3, 0), c.want0);
    EXPECT_EQ(std::memcmp(MemImgPaletteScratch, src.Img()->body->palette, entry), 0);
    EXPECT_EQ(std::memcmp(MemImgPaletteScratch + 200 * entry, other.Img()->body->palette, entry), 0);
  }
}

// Fault mended: the stepping's bounds are enforced; at the limits every read stays
// inside the source.
TEST(StretchBounds, LimitsReadOnlyTheSource) {
  constexpr uint32_t kMarker = 0xDEADBEEF;
  ResetDrawState(32767, 1);
  // A 65536-pixel row and column, each inside an image whose outer pixels hold a marker.
  OwnedImage wide(1, 65538, 1), tall(1, 1, 65538);
  for (int i = 0; i < 65538; ++i) {
    const uint32_t v = i == 0 || i == 65537 ? kMarker : uint32_t(i - 1);
    wide.Set(i, 0, v);
    tall.Set(0, i, v);
  }
  MEMIMG row{}, column{};
  MakeMemImgSubView(&row, wide.Img(), 1, 0, 65536, 1);
  MakeMemImgSubView(&column, tall.Img(), 0, 1, 1, 65536);
  struct Case {
    int n;
    bool mirrored;
    uint32_t first, last;
  } cases[] = {{32767, false, 0, 65533}, {32767, true, 65535, 2}, {1, false, 0, 0}, {1, true, 65535, 65535},
               {2, false, 0, 32768}};
  for (const Case& c : cases) {
    const int64_t k = int64_t(c.n) * 65536 / 65536;
    for (bool vertical : {false, true}) {
      SentinelTarget t(1, vertical ? 1 : c.n, vertical ? c.n : 1, 1);
      ResetDrawState(vertical ? 1 : c.n, vertical ? c.n : 1);
      const int along[2] = {c.mirrored ? c.n : 0, c.mirrored ? 0 : c.n};
      const int rect[4] = {vertical ? 0 : along[0], vertical ? along[0] : 0, vertical ? 1 : along[1],
                           vertical ? along[1] : 1};
      StretchBlitMemImg(t.View(), vertical ? &column : &row, rect, 0, nullptr);
      EXPECT_TRUE(t.BorderIntact());
      for (int i = 0; i < c.n; ++i) {
        const uint32_t col = uint32_t(int64_t(i) * 65536 / k);
        const uint32_t want = c.mirrored ? 65535 - col : col;
        ASSERT_EQ(vertical ? t.Get(0, i) : t.Get(i, 0), want) << c.n << (vertical ? " rows" : " columns") << " at " << i;
      }
      EXPECT_EQ(t.Get(0, 0), c.first);
      EXPECT_EQ(vertical ? t.Get(0, c.n - 1) : t.Get(c.n - 1, 0), c.last);
    }
  }
  FreeMemImg(&row);
  FreeMemImg(&column);
  // One source pixel over the widest rectangle.
  SentinelTarget t(0, 32767, 1, 1);
  ResetDrawState(32767, 1);
  OwnedImage one(0, 1, 1);
  one.Set(0, 0, 0x1234);
  const int rect[4] = {32767, 0, 0, 1};
  StretchBlitMemImg(t.View(), one.Img(), rect, 0, nullptr);
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(t.Get(i, 0), 0x1234u) << i;
  EXPECT_TRUE(t.BorderIntact());
}

TEST(StretchBounds, OversizedDrawsAreRefusedAndLogged) {
  LogCapture log;
  SentinelTarget t(1, 8, 4);
  ResetDrawState(8, 4);
  OwnedImage src(1, 4, 2);
  src.Fill(0x00FFFFFF);
  const std::vector<uint8_t> before = t.Snapshot();
  const int refused[][4] = {{0, 0, 32768, 2},        {0, 0, 4, 32768},          {32768, 0, 0, 2},
                            {0, -32768, 4, 0},       {INT_MIN, 0, INT_MAX, 2},  {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
                            {-40000, 0, -7232, 2}};
  for (const auto& r : refused) StretchBlitMemImg(t.View(), src.Img(), r, 0, nullptr);
  EXPECT_EQ(t.Snapshot(), before);
  // A source wider than 65536 pixels.
  OwnedImage huge(1, 65537, 1);
  const int small[4] = {0, 0, 8, 1};
  StretchBlitMemImg(t.View(), huge.Img(), small, 0, nullptr);
  EXPECT_EQ(t.Snapshot(), before);
  EXPECT_EQ(log.Count("が大きすぎるので描画しません"), 8) << log.Text();
  EXPECT_EQ(log.Count("拡大縮小描画の矩形( 32768 x 2 )か元画像( 4 x 2 )が大きすぎるので描画しません"), 3) << log.Text();

  // The largest accepted rectangle draws.
  const int largest[4] = {0, 0, 32767, 2};
  StretchBlitMemImg(t.View(), src.Img(), largest, 0, nullptr);
  EXPECT_EQ(t.Get(7, 1), 0x00FFFFFFu);
  // The hand-over comes first: a source of 40000 columns at its own size is the blit's.
  OwnedImage wide(1, 40000, 1);
  wide.Fill(0x00123456);
  const int own[4] = {0, 2, 40000, 3}, lessOne[4] = {0, 3, 39999, 4};
  StretchBlitMemImg(t.View(), wide.Img(), own, 0, nullptr);
  StretchBlitMemImg(t.View(), wide.Img(), lessOne, 0, nullptr);
  EXPECT_EQ(t.Get(7, 2), 0x00123456u);
  EXPECT_NE(t.Get(7, 3), 0x00123456u);
  EXPECT_TRUE(t.BorderIntact());
}

// Fault mended: a blend image that does not cover the source pixels the clipped draw
// reads refuses the draw with the blit's log line.
TEST(StretchBounds, BlendImageMustCoverThePixelsRead) {
  LogCapture log;
  OwnedImage src(1, 4, 2);
  src.Fill(0x00FFFFFF);
  OwnedImage narrow(2, 3, 2), shallow(2, 4, 1);
  narrow.Fill(255);
  shallow.Fill(255);
  struct Case {
    int rect[4];
    int clip[4];
    const MEMIMG* blend;
    bool drawn;
  } cases[] = {
      {{0, 0, 8, 4}, {0, 0, 8, 4}, narrow.Img(), false},   // columns 0..3
      {{0, 0, 8, 4}, {0, 0, 6, 4}, narrow.Img(), true},    // columns 0..2
      {{8, 0, 0, 4}, {2, 0, 8, 4}, narrow.Img(), true},    // mirrored: columns 2..0
      {{8, 0, 0, 4}, {0, 0, 2, 4}, narrow.Img(), false},   // mirrored: column 3
      {{0, 0, 8, 4}, {0, 0, 8, 2}, shallow.Img(), true},   // row 0
      {{0, 4, 8, 0}, {0, 0, 8, 2}, shallow.Img(), false},  // mirrored: row 1
  };
  int refusals = 0;
  for (const Case& c : cases) {
    SentinelTarget t(1, 8, 4);
    t.Fill(0);
    ResetDrawState(8, 4);
    StoreMemImgClipRect(c.clip);
    StretchBlitMemImg(t.View(), src.Img(), c.rect, 0, c.blend);
    EXPECT_TRUE(t.BorderIntact());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.clip[0] && x < c.clip[2] && y >= c.clip[1] && y < c.clip[3];
        EXPECT_EQ(t.Get(x, y), c.drawn && inside ? 0x00FEFEFEu : 0u) << c.rect[0] << " clip " << c.clip[2];
      }
    }
    if (!c.drawn) ++refusals;
  }
  EXPECT_EQ(log.Count("を覆っていないので描画しません"), refusals) << log.Text();
  EXPECT_EQ(log.Count("ブレンドイメージ( 3 x 2 )が描画範囲( 4 x 2 )を覆っていないので描画しません"), 2) << log.Text();
}

}  // namespace stretch_test
