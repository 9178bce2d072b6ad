// Worked values of the pixel rules of the textured kernels, one table per blend
// mode, each pixel drawn through StretchBlitMemImg (every source pixel onto two).
#include <gtest/gtest.h>

#include <vector>

#include "softrender/softrender_fixture.h"

namespace {

void RunStretchCases(std::vector<RowCase> cases, int hexDigits) {
  for (RowCase& c : cases) c.s.stretch = 1;
  RunRowCases(cases, hexDigits);
}

TEST(StretchRules, CopyAndAlpha32) {
  RunStretchCases(
      {
          {"p = 0 draws nothing", {.mode = 1, .param = 0}, {0x12345678}, {0x55}, {0x55}},
          {"p = 255 copies the whole word", {.mode = 1, .param = 255}, {0x12345678}, {0}, {0x12345678}},
          {"p = 128 takes the general rule: 200 and 201 over 100 give 150", {.mode = 1, .param = 128},
           {0x0000C9C8}, {0xAB006464}, {0xAB009696}},
          {"blend weight 255 stops one short", {.blendByte = 255}, {0x00FFFFFF}, {0}, {0x00FEFEFE}},
          {"blend weight 0 leaves the pixel", {.blendByte = 0}, {0x00FFFFFF}, {0x12345678}, {0x12345678}},
          {"alpha 255, trans on: copy of the word", {.alpha = 1, .trans = 1}, {0xFF102030}, {0x11111111},
           {0xFF102030}},
          {"alpha 255, trans off: (255 s + d) >> 8, fourth byte kept", {.alpha = 1}, {0xFF0000FF}, {0x1200FF00},
           {0x120000FE}},
          {"alpha 0, trans off: unchanged", {.alpha = 1}, {0x00FFFFFF}, {0x12345678}, {0x12345678}},
          {"alpha, trans on: the key is not consulted, alpha 0 is skipped",
           {.alpha = 1, .trans = 1, .transValue = 0x80FF0000}, {0x80FF0000, 0x00FFFFFF}, {0, 0x12345678},
           {0x007F0000, 0x12345678}},
          {"the colour key compares the fourth byte", {.trans = 1, .transValue = 0x00123456},
           {0x01123456, 0x00123456}, {0x55667788, 0x55667788}, {0x01123456, 0x55667788}},
          {"a palette key above 255 skips nothing", {.palette = 1, .firstIndex = 40, .trans = 1, .transValue = 296},
           {0x00111111}, {0}, {0x00111111}},
          {"palette copy writes the entry's fourth byte 0", {.palette = 1}, {0x00112233}, {0xCD000000},
           {0x00112233}},
          {"palette, tinted: fourth byte kept, floor(bright x entry / 255)", {.palette = 1, .bright = 0x80FF40},
           {0x00FF80FF}, {0xCD000000}, {0xCD808040}},
          {"three factors: w 255, a 254, p 254 give 250", {.alpha = 1, .mode = 1, .param = 254, .blendByte = 255},
           {0xFEFFFFFF}, {0x11000000}, {0x11FAFAFA}},
          {"bright blue 254: the copy leaves the fourth byte", {.bright = 0xFFFFFE}, {0xAB0000FF}, {0xCD000000},
           {0xCD0000FE}},
      },
      8);
}

TEST(StretchRules, CopyAndAlpha565) {
  RunStretchCases(
      {
          {"p = 0 draws nothing", {.format = 0, .mode = 1, .param = 0}, {0xFFFF}, {0x1234}, {0x1234}},
          {"p = 255 copies", {.format = 0, .mode = 1, .param = 255}, {0xBEEF}, {0}, {0xBEEF}},
          {"p = 128 through the delta row: 31 over 0 gives 15, 0 over 31 gives 16",
           {.format = 0, .mode = 1, .param = 128}, {Rgb(31, 0, 0), 0}, {0, Rgb(31, 0, 0)},
           {Rgb(15, 0, 0), Rgb(16, 0, 0)}},
          {"p = 128 with blend weight 255: both round down to 15",
           {.format = 0, .mode = 1, .param = 128, .blendByte = 255}, {Rgb(31, 0, 0), 0}, {0, Rgb(31, 0, 0)},
           {Rgb(15, 0, 0), Rgb(15, 0, 0)}},
          {"blend weight 255: 31 gives 30, 63 gives 62", {.format = 0, .blendByte = 255}, {0xFFFF}, {0},
           {Rgb(30, 62, 30)}},
          {"blend weight 0 leaves the pixel", {.format = 0, .blendByte = 0}, {0xFFFF}, {0x1234}, {0x1234}},
          {"alpha 255, trans on: copy of the colour", {.format = 0, .alpha = 1, .trans = 1}, {Cell(255, 0x1234)},
           {0}, {0x1234}},
          {"alpha 255, trans off: red 31 over 0 gives 30", {.format = 0, .alpha = 1}, {Cell(255, Rgb(31, 0, 0))},
           {0}, {Rgb(30, 0, 0)}},
          {"alpha 0, trans off: unchanged", {.format = 0, .alpha = 1}, {Cell(0, 0xFFFF)}, {0x1234}, {0x1234}},
          {"alpha, trans on: the key is not consulted, alpha 0 is skipped",
           {.format = 0, .alpha = 1, .trans = 1, .transValue = Rgb(31, 0, 0)},
           {Cell(128, Rgb(31, 0, 0)), Cell(0, 0xFFFF)}, {0, 0x1234}, {Rgb(15, 0, 0), 0x1234}},
          {"p = 128, trans on: alpha 255 through the delta row (16), 254 weighed (15)",
           {.format = 0, .alpha = 1, .mode = 1, .param = 128, .trans = 1}, {Cell(255, 0), Cell(254, 0)},
           {Rgb(31, 0, 0), Rgb(31, 0, 0)}, {Rgb(16, 0, 0), Rgb(15, 0, 0)}},
          {"three factors: w 255, a 255, p 254 give 30", {.format = 0, .alpha = 1, .mode = 1, .param = 254, .blendByte = 255},
           {Cell(255, Rgb(31, 0, 0))}, {0}, {Rgb(30, 0, 0)}},
          {"bright 128: 31 gives 15, 63 gives 31", {.format = 0, .bright = 0x808080}, {0xFFFF}, {0},
           {Rgb(15, 31, 15)}},
          {"bright black makes the source black", {.format = 0, .bright = 0}, {0xFFFF}, {0x1234}, {0}},
          {"palette key: only the index", {.format = 0, .palette = 1, .firstIndex = 40, .trans = 1, .transValue = 41},
           {0x1111, 0x1111}, {0, 0}, {0x1111, 0}},
      },
      4);
}

TEST(StretchRules, Add) {
  RunStretchCases(
      {
          {"200 + 100 in blue over a fourth byte 0xAB", {.mode = 2, .param = 255}, {0x000000C8}, {0xAB000064},
           {0x000001FF}},
          {"(1, 1, 1) + (1, 1, 1) keeps the low bits", {.mode = 2, .param = 255}, {0x00010101}, {0x00010101},
           {0x00010102}},
          {"red 128 + 128 sets the fourth byte; green 128 + 128 sets red's bit 0", {.mode = 2, .param = 255},
           {0x00800000, 0x00008000}, {0x00800000, 0x00008000}, {0x01FF0000, 0x0001FF00}},
          {"p = 128: 200 adds 100", {.mode = 2, .param = 128}, {0x000000C8}, {0}, {0x00000064}},
          {"p = 0 draws nothing", {.mode = 2, .param = 0}, {0x00FFFFFF}, {0xAB123456}, {0xAB123456}},
          {"blend weight 255, p 255: 253", {.mode = 2, .param = 255, .blendByte = 255}, {0x00FFFFFF}, {0},
           {0x00FDFDFD}},
          {"blend weight 255, alpha 255, trans off: 252", {.alpha = 1, .mode = 2, .param = 255, .blendByte = 255},
           {0xFFFFFFFF}, {0}, {0x00FCFCFC}},
          {"alpha 255, trans off: 253", {.alpha = 1, .mode = 2, .param = 255}, {0xFFFFFFFF}, {0}, {0x00FDFDFD}},
          {"alpha 255, trans on: 255", {.alpha = 1, .mode = 2, .param = 255, .trans = 1}, {0xFFFFFFFF}, {0},
           {0x00FFFFFF}},
          {"alpha 0, trans on: untouched", {.alpha = 1, .mode = 2, .param = 255, .trans = 1}, {0x00FFFFFF},
           {0xAB808080}, {0xAB808080}},
          {"alpha 0, trans off: colour kept, fourth byte cleared", {.alpha = 1, .mode = 2, .param = 255},
           {0x00FFFFFF}, {0xAB808080}, {0x00808080}},
          {"a key differing in the fourth byte is drawn", {.mode = 2, .param = 255, .trans = 1, .transValue = 1},
           {0x01000001}, {0}, {0x00000001}},
          {"5:6:5 carries: blue, green 40 + 40, 41 + 40, red, (1, 1, 1) twice", {.format = 0, .mode = 2, .param = 255},
           {0x0010, Rgb(0, 40, 0), Rgb(0, 41, 0), Rgb(16, 0, 0), 0x0821},
           {0x0010, Rgb(0, 40, 0), Rgb(0, 40, 0), Rgb(16, 0, 0), 0x0821},
           {0x003F, Rgb(1, 62, 0), Rgb(1, 63, 0), Rgb(31, 0, 0), 0x0822}},
          {"5:6:5 blend weight 255, p 255: (30, 62, 30)", {.format = 0, .mode = 2, .param = 255, .blendByte = 255},
           {0xFFFF}, {0}, {Rgb(30, 62, 30)}},
          {"5:6:5 alpha before the bright colour: green 63, a 255, green byte 128 give 31",
           {.format = 0, .alpha = 1, .mode = 2, .param = 255, .bright = 0xFF80FF}, {Cell(255, Rgb(0, 63, 0))}, {0},
           {Rgb(0, 31, 0)}},
          {"5:6:5 alpha 255, trans off: (30, 62, 30)", {.format = 0, .alpha = 1, .mode = 2, .param = 255},
           {Cell(255, 0xFFFF)}, {0}, {Rgb(30, 62, 30)}},
          {"5:6:5 alpha 255, trans on: 0xFFFF", {.format = 0, .alpha = 1, .mode = 2, .param = 255, .trans = 1},
           {Cell(255, 0xFFFF)}, {0}, {0xFFFF}},
          {"5:6:5 key above 0xFFFF never matches", {.format = 0, .mode = 2, .param = 255, .trans = 1, .transValue = 0x10001},
           {0x0001}, {0}, {0x0001}},
      },
      8);
}

TEST(StretchRules, Subtract) {
  RunStretchCases(
      {
          {"white minus white, packed", {.mode = 3, .param = 255}, {0xFFFFFFFF}, {0xFFFFFFFF}, {0x00010100}},
          {"white minus white, exact with MMX", {.mode = 3, .param = 255, .mmx = 1}, {0xFFFFFFFF}, {0xFFFFFFFF},
           {0x00000000}},
          {"exact with MMX: a source fourth byte 0 keeps the destination's", {.mode = 3, .param = 255, .mmx = 1},
           {0x00FFFFFF}, {0xFFFFFFFF}, {0xFF000000}},
          {"exact with MMX, palette entry", {.palette = 1, .mode = 3, .param = 255, .mmx = 1}, {0x00FFFFFF},
           {0xABFFFFFF}, {0xAB000000}},
          {"exact with MMX, colour key", {.mode = 3, .param = 255, .trans = 1, .mmx = 1, .transValue = 0x01010101},
           {0x01010101, 0x01010102}, {0x80808080, 0x80808080}, {0x80808080, 0x7F7F7F7E}},
          {"p = 254 is packed even with MMX", {.mode = 3, .param = 254, .mmx = 1}, {0xFFFFFFFF}, {0xFFFFFFFF},
           {0x00010101}},
          {"packed: 100 - 50, 100 - 51, 2 - 3", {.mode = 3, .param = 255}, {0x00323232, 0x00333333, 0x00030303},
           {0x00646464, 0x00646464, 0x00020202}, {0x00333332, 0x00333331, 0x00010000}},
          {"subtrahend 0 (alpha 0, trans off)", {.alpha = 1, .mode = 3, .param = 255}, {0x00FFFFFF, 0x00FFFFFF},
           {0x00000000, 0x12345678}, {0x00010100, 0x00355778}},
          {"p = 0 draws nothing", {.mode = 3, .param = 0}, {0x00FFFFFF}, {0x12345678}, {0x12345678}},
          {"p = 0 draws nothing, palette", {.palette = 1, .mode = 3, .param = 0}, {0x00FFFFFF}, {0x12345678},
           {0x12345678}},
          {"blend weight 255, p 255: 253 off white", {.mode = 3, .param = 255, .blendByte = 255}, {0x00FFFFFF},
           {0xFFFFFFFF}, {0x00030302}},
          {"alpha 255: trans on takes 255", {.alpha = 1, .mode = 3, .param = 255, .trans = 1}, {0xFFFFFFFF},
           {0x00FFFFFF}, {0x00010100}},
          {"alpha 255: trans off takes 253", {.alpha = 1, .mode = 3, .param = 255}, {0xFFFFFFFF}, {0x00FFFFFF},
           {0x00030302}},
          {"palette: the keyed index is not written", {.palette = 1, .firstIndex = 7, .mode = 3, .param = 200, .trans = 1, .transValue = 8},
           {0x00101010, 0x00101010}, {0x00808080, 0x00808080}, {0x00757574, 0x00808080}},
          {"5:6:5 0xFFFF minus itself", {.format = 0, .mode = 3, .param = 255}, {0xFFFF}, {0xFFFF}, {0x0800}},
          {"5:6:5 has no exact form", {.format = 0, .mode = 3, .param = 255, .mmx = 1}, {0xFFFF}, {0xFFFF}, {0x0800}},
          {"5:6:5 packed: (20, 40, 20) - (10, 21, 10)", {.format = 0, .mode = 3, .param = 255}, {Rgb(10, 21, 10)},
           {Rgb(20, 40, 20)}, {Rgb(11, 20, 10)}},
          {"5:6:5 subtrahend 0", {.format = 0, .alpha = 1, .mode = 3, .param = 255}, {Cell(0, 0xFFFF), Cell(0, 0xFFFF)},
           {0x0000, 0xFFFF}, {0x0800, Rgb(31, 62, 31)}},
          {"5:6:5 blend weight 255, p 255: (30, 62, 30) off white", {.format = 0, .mode = 3, .param = 255, .blendByte = 255},
           {0xFFFF}, {0xFFFF}, {Rgb(1, 0, 1)}},
          {"5:6:5 the tint after the alpha: field 3, a 128, bright 200 subtract 0",
           {.format = 0, .alpha = 1, .mode = 3, .param = 255, .bright = 0xFFFFC8}, {Cell(128, 3)}, {0xFFFF},
           {Rgb(31, 62, 31)}},
      },
      8);
}

TEST(StretchRules, Multiply) {
  RunStretchCases(
      {
          {"p = 0 multiplies", {.mode = 4, .param = 0}, {0x00808080}, {0x77808080}, {0x77404040}},
          {"p = 255 multiplies alike", {.mode = 4, .param = 255}, {0x00808080}, {0x77808080}, {0x77404040}},
          {"black makes black", {.mode = 4}, {0}, {0x77FFFFFF}, {0x77000000}},
          {"white over 255 gives 254", {.mode = 4}, {0x00FFFFFF}, {0x00FFFFFF}, {0x00FEFEFE}},
          {"blend weight 0 gives black", {.mode = 4, .blendByte = 0}, {0x00FFFFFF}, {0x11FFFFFF}, {0x11000000}},
          {"blend weight 255: 253", {.mode = 4, .blendByte = 255}, {0x00FFFFFF}, {0x00FFFFFF}, {0x00FDFDFD}},
          {"alpha, trans off: 0 gives black, 255 gives 253", {.alpha = 1, .mode = 4}, {0x00FFFFFF, 0xFFFFFFFF},
           {0x12FFFFFF, 0x12FFFFFF}, {0x12000000, 0x12FDFDFD}},
          {"alpha 255 and weight 255, trans off: 252", {.alpha = 1, .mode = 4, .blendByte = 255}, {0xFFFFFFFF},
           {0x12FFFFFF}, {0x12FCFCFC}},
          {"alpha, trans on: 255 gives 254, 0 keeps the pixel", {.alpha = 1, .mode = 4, .trans = 1},
           {0xFFFFFFFF, 0x00FFFFFF}, {0x12FFFFFF, 0x12FFFFFF}, {0x12FEFEFE, 0x12FFFFFF}},
          {"5:6:5 white over white: 31 gives 30, 63 gives 62", {.format = 0, .mode = 4}, {0xFFFF}, {0xFFFF},
           {Rgb(30, 62, 30)}},
          {"5:6:5 blend weight 255: 29 and 61", {.format = 0, .mode = 4, .blendByte = 255}, {0xFFFF}, {0xFFFF},
           {Rgb(29, 61, 29)}},
          {"5:6:5 alpha 0, trans on: kept", {.format = 0, .alpha = 1, .mode = 4, .trans = 1}, {Cell(0, 0xFFFF)},
           {0xFFFF}, {0xFFFF}},
          {"5:6:5 bright 128: blue 31 is 15, then (15 x d) >> 5", {.format = 0, .mode = 4, .bright = 0x808080},
           {0x001F}, {0x001F}, {0x000E}},
      },
      8);
}

TEST(StretchRules, MultiplyBlend) {
  RunStretchCases(
      {
          {"p = 0 leaves the pixel", {.mode = 11, .param = 0}, {0}, {0x12345678}, {0x12345678}},
          {"p = 255: white over white 254, 128 over 200 gives 100", {.mode = 11, .param = 255},
           {0x00FFFFFF, 0x00000080}, {0xABFFFFFF, 0xAB0000C8}, {0xABFEFEFE, 0xAB000064}},
          {"p = 1: 0 over 200 gives 199, 255 over 1 gives 0", {.mode = 11, .param = 1}, {0x00000000, 0x000000FF},
           {0x000000C8, 0x00000001}, {0x000000C7, 0x00000000}},
          {"blend weight 255, p 255: black over 255 gives 1", {.mode = 11, .param = 255, .blendByte = 255}, {0},
           {0x00FFFFFF}, {0x00010101}},
          {"blend weight 0 leaves the pixel", {.mode = 11, .param = 255, .blendByte = 0}, {0}, {0x12345678},
           {0x12345678}},
          {"alpha 255, black over 255: trans on gives 0", {.alpha = 1, .mode = 11, .param = 255, .trans = 1},
           {0xFF000000}, {0x00FFFFFF}, {0x00000000}},
          {"alpha 255, black over 255: trans off gives 1", {.alpha = 1, .mode = 11, .param = 255}, {0xFF000000},
           {0x00FFFFFF}, {0x00010101}},
          {"alpha 0 keeps the pixel, trans on", {.alpha = 1, .mode = 11, .param = 255, .trans = 1}, {0},
           {0x12345678}, {0x12345678}},
          {"alpha 0 keeps the pixel, trans off", {.alpha = 1, .mode = 11, .param = 255}, {0}, {0x12345678},
           {0x12345678}},
          {"bright black at p 255 gives 0", {.mode = 11, .param = 255, .bright = 0}, {0x00FFFFFF}, {0x12345678},
           {0x12000000}},
          {"trans off draws the key colour", {.mode = 11, .param = 255, .transValue = 0x00FFFFFF}, {0x00FFFFFF},
           {0x00FFFFFF}, {0x00FEFEFE}},
          {"5:6:5 p 255: white over white (30, 62, 30)", {.format = 0, .mode = 11, .param = 255}, {0xFFFF},
           {0xFFFF}, {Rgb(30, 62, 30)}},
          {"5:6:5 black over white: p 4 nothing", {.format = 0, .mode = 11, .param = 4}, {0}, {0xFFFF}, {0xFFFF}},
          {"5:6:5 black over white: p 5 moves green", {.format = 0, .mode = 11, .param = 5}, {0}, {0xFFFF},
           {Rgb(31, 62, 31)}},
          {"5:6:5 blend weight 128, p 255: black over white", {.format = 0, .mode = 11, .param = 255, .blendByte = 128},
           {0}, {0xFFFF}, {0x7BEF}},
          {"5:6:5 green 1 over 63, a 255, trans off, white: five more bits give 1",
           {.format = 0, .alpha = 1, .mode = 11, .param = 255}, {Cell(255, Rgb(0, 1, 0))}, {Rgb(0, 63, 0)},
           {Rgb(0, 1, 0)}},
          {"5:6:5 the same under bright (254, 255, 255) gives 0",
           {.format = 0, .alpha = 1, .mode = 11, .param = 255, .bright = 0xFFFFFE}, {Cell(255, Rgb(0, 1, 0))},
           {Rgb(0, 63, 0)}, {0}},
          {"5:6:5 the same with trans on (delta row) gives 0",
           {.format = 0, .alpha = 1, .mode = 11, .param = 255, .trans = 1}, {Cell(255, Rgb(0, 1, 0))},
           {Rgb(0, 63, 0)}, {0}},
          {"5:6:5 alpha 0 keeps the pixel", {.format = 0, .alpha = 1, .mode = 11, .param = 255}, {Cell(0, 0)},
           {0x1234}, {0x1234}},
      },
      8);
}

TEST(StretchRules, InvertedSource) {
  RunStretchCases(
      {
          {"p = 0 leaves the pixel", {.mode = 10, .param = 0}, {0}, {0x12345678}, {0x12345678}},
          {"0 over 0 at p 255 gives 254, fourth byte kept", {.mode = 10, .param = 255}, {0}, {0xAB000000},
           {0xABFEFEFE}},
          {"p = 1: 200 under 255 gives 199, 0 under 0 stays", {.mode = 10, .param = 1}, {0x000000FF, 0},
           {0x000000C8, 0}, {0x000000C7, 0}},
          {"bright black moves toward 0", {.mode = 10, .param = 255, .bright = 0}, {0}, {0x12FFFFFF}, {0x12000000}},
          {"blend weight 0 leaves the pixel", {.mode = 10, .param = 255, .blendByte = 0}, {0}, {0x12345678},
           {0x12345678}},
          {"alpha 255, 0 over 0: trans on 254", {.alpha = 1, .mode = 10, .param = 255, .trans = 1}, {0xFF000000},
           {0}, {0x00FEFEFE}},
          {"alpha 255, 0 over 0: trans off 253", {.alpha = 1, .mode = 10, .param = 255}, {0xFF000000}, {0},
           {0x00FDFDFD}},
          {"alpha 0 keeps the pixel", {.alpha = 1, .mode = 10, .param = 255}, {0}, {0x12345678}, {0x12345678}},
          {"5:6:5 0 over anything at p 255 gives 0xFFFF", {.format = 0, .mode = 10, .param = 255}, {0, 0},
           {0x0000, 0x1234}, {0xFFFF, 0xFFFF}},
          {"5:6:5 alpha 255, trans on: 0xFFFF", {.format = 0, .alpha = 1, .mode = 10, .param = 255, .trans = 1},
           {Cell(255, 0)}, {0}, {0xFFFF}},
          {"5:6:5 alpha 255, trans off: (30, 62, 30)", {.format = 0, .alpha = 1, .mode = 10, .param = 255},
           {Cell(255, 0)}, {0}, {Rgb(30, 62, 30)}},
          {"5:6:5 p = 1 changes no field", {.format = 0, .mode = 10, .param = 1}, {0x0000, 0xFFFF},
           {0x0000, 0xFFFF}, {0x0000, 0xFFFF}},
          {"5:6:5 p = 128 moves a difference of 63 by 31 and -63 by -31", {.format = 0, .mode = 10, .param = 128},
           {0x0000, 0xFFFF}, {0x0000, 0xFFFF}, {Rgb(15, 31, 15), Rgb(16, 32, 16)}},
          {"5:6:5 bright 128: inverted 31 becomes 15", {.format = 0, .mode = 10, .param = 255, .bright = 0x808080},
           {0}, {0}, {Rgb(15, 31, 15)}},
      },
      8);
}

}  // namespace
