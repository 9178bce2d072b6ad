// Writes filter-sheet.png into the build folder: every filter and blend type on
// a generated picture, for a person to look at. Each cell is drawn over a
// checkerboard so that alpha shows. Row 1: the picture, the blend picture, mono,
// Gauss, down-scale x2 (centred), bright clip (less, red fill) and (greater, no
// fill: grey left), HSB adding 120 degrees, HSB setting 240 degrees; row 2:
// invert, level, two colour, gradient map, premultiplied alpha. Rows 3 and 4:
// blend types 0..16 at ratio 255 (type 1 with selectors 2, 1, 0, 7).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/filter/blendtype_kernels.h"
#include "graphics/filter/filter_kernels.h"
#include "graphics/filter/filter_kernels_hooks.h"
#include "graphics/filter/filter_test_image.h"
#include "graphics/image/imageload_support.h"

namespace filter_sheet_test {

using filtertest::Argb;
using filtertest::Img;

constexpr int kCell = 96, kGap = 4, kColumns = 9, kRows = 4;

// Hue across, lightness down, a fading alpha band at the bottom and a white disc.
void Picture(Img& im) {
  for (int y = 0; y < im.h; y++)
    for (int x = 0; x < im.w; x++) {
      const double h = 6.0 * x / im.w, l = 1.0 - static_cast<double>(y) / im.h;
      const double f = h - std::floor(h);
      const int sector = static_cast<int>(h) % 6;
      const double rgb[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
      int c[3];
      for (int i = 0; i < 3; i++)
        c[i] = static_cast<int>(
            255 * (l < 0.5 ? rgb[sector][i] * 2 * l : rgb[sector][i] + (1 - rgb[sector][i]) * (2 * l - 1)));
      const int dx = x - im.w / 3, dy = y - im.h / 3;
      if (dx * dx + dy * dy < 100) c[0] = c[1] = c[2] = 255;
      const int a = y < im.h * 3 / 4 ? 255 : 255 - (x * 255) / im.w;
      im.Set(x, y, Argb(a, c[0], c[1], c[2]));
    }
}

// Diagonal stripes whose alpha rises from left to right.
void BlendPicture(Img& im) {
  for (int y = 0; y < im.h; y++)
    for (int x = 0; x < im.w; x++) {
      const bool stripe = ((x + y) / 12) & 1;
      im.Set(x, y, stripe ? Argb(64 + x * 191 / im.w, 250, 230, 40) : Argb(64 + x * 191 / im.w, 30, 60, 200));
    }
}

struct Sheet {
  int w = kColumns * (kCell + kGap) + kGap, h = kRows * (kCell + kGap) + kGap;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 40);
  // The image composited over a checkerboard at cell (col, row), centred.
  void Put(int col, int row, const Img& im) {
    const int x0 = kGap + col * (kCell + kGap) + (kCell - im.w) / 2,
              y0 = kGap + row * (kCell + kGap) + (kCell - im.h) / 2;
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) {
        const uint8_t* p = im.At(x, y);
        const int back = ((x / 8 + y / 8) & 1) ? 200 : 120;
        uint8_t* o = &rgb[(static_cast<size_t>(y0 + y) * w + x0 + x) * 3];
        for (int c = 0; c < 3; c++) o[c] = static_cast<uint8_t>((p[2 - c] * p[3] + back * (255 - p[3])) / 255);
      }
  }
};

TEST(FilterSheet, WritesEveryFilterAndBlendTypeToAPng) {
  ResetFilterKernelCaches();
  Img pic(kCell, kCell), blend(kCell, kCell);
  Picture(pic);
  BlendPicture(blend);
  Img gradient(64, 1);
  for (int x = 0; x < 64; x++) gradient.Set(x, 0, Argb(255, x * 4, 0, 255 - x * 4));

  std::vector<FilterParams> filters;
  auto add = [&](auto decode) {
    FilterParams p{};
    decode(&p);
    filters.push_back(p);
  };
  add([](FilterParams* p) { DecodeMonoParams(-60, 90, p); });
  add([](FilterParams* p) { DecodeGaussParams(16, 400, p); });
  add([](FilterParams* p) { DecodeDownScaleParams(2, p); });
  add([](FilterParams* p) { DecodeBrightClipParams(2, 128, 1, 255, 0, 0, 255, p); });
  add([](FilterParams* p) { DecodeBrightClipParams(5, 128, 0, 0, 0, 0, 0, p); });
  add([](FilterParams* p) { DecodeHsbParams(0, 120, 0, 0, p); });
  add([](FilterParams* p) { DecodeHsbParams(1, 240, 100, 30, p); });
  add([](FilterParams* p) { DecodeInvertParams(p); });
  add([](FilterParams* p) { DecodeLevelParams(40, 200, 200, 20, 235, p); });
  add([](FilterParams* p) { DecodeTwoColorParams(100, 20, 20, 90, 255, 250, 240, 200, 255, p); });
  add([&](FilterParams* p) { DecodeGradientMapParams(0, gradient.View(), p); });
  add([](FilterParams* p) { DecodePremulAlphaParams(p); });

  Sheet sheet;
  sheet.Put(0, 0, pic);
  sheet.Put(1, 0, blend);
  int cell = 2;
  for (const FilterParams& p : filters) {
    int ow = 0, oh = 0;
    FilterOutputSize(p, kCell, kCell, &ow, &oh);
    Img out(ow, oh);
    out.Fill(Argb(255, 90, 90, 90));  // what a clip without fill leaves
    ASSERT_EQ(RunFilterKernel(p, pic.View(), out.View()), 0) << p.type;
    sheet.Put(cell % kColumns, cell / kColumns, out);
    cell++;
  }
  cell = 2 * kColumns;
  const int sel[4] = {2, 1, 0, 7};
  for (int type = 0; type < GRAPH_BLEND_NUM; type++, cell++) {
    BlendParams p{};
    DecodeBlendParams(type, 255, sel, &p);
    Img out(kCell, kCell);
    out.Fill(0);
    ASSERT_EQ(RunBlendKernel(p, pic.View(), blend.View(), out.View()), 0) << type;
    sheet.Put(cell % kColumns, cell / kColumns, out);
  }

  imgtest::PngFile png;
  png.width = sheet.w;
  png.height = sheet.h;
  png.colorType = 2;
  for (int y = 0; y < sheet.h; y++)
    png.rows.emplace_back(sheet.rgb.begin() + static_cast<size_t>(y) * sheet.w * 3,
                          sheet.rgb.begin() + static_cast<size_t>(y + 1) * sheet.w * 3);
  const imgtest::Bytes bytes = imgtest::WritePng(png);
  ASSERT_GT(bytes.size(), 8u);
  const std::string path = std::string(ZARVO_BINARY_DIR) + "/filter-sheet.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

}  // namespace filter_sheet_test
