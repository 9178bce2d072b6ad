#include "res_table.h"

#include <array>

const SheetFile kSheets[kSheetCount] = {
    {5, "grp/tx_en1.png", "tx_en1", 512, 512, SheetSet::AllRes},
    {6, "grp/tx_en2.png", "tx_en2", 512, 512, SheetSet::AllRes},
    {7, "grp/tx_et1.png", "tx_et1", 512, 512, SheetSet::AllRes},
    {9, "grp/tx_fc1.png", "tx_fc1", 512, 512, SheetSet::AllRes},
    {8, "grp/tx_ex1.png", "tx_ex1", 512, 512, SheetSet::AllRes},
    {10, "grp/tx_sk1.png", "tx_sk1", 512, 512, SheetSet::AllRes},
    {11, "grp/tx_sk2.png", "tx_sk2", 512, 256, SheetSet::AllRes},
    {12, "grp/sel_mya.png", "sel_mya", 1024, 1024, SheetSet::AllRes},
    {15, "grp/stg1a.png", "stg1a", 1024, 1024, SheetSet::Stage},
    {16, "grp/stg1b.png", "stg1b", 1024, 1024, SheetSet::Stage},
    {14, "grp/stm0x.png", "stm0a", 256, 128, SheetSet::Boot},
    {14, "grp/stm1x.png", "stm1a", 1024, 1024, SheetSet::Title},
};

namespace {

constexpr int kMaxCuts = 512;

struct Cuts {
  std::array<SpriteCut, kMaxCuts> c{};
  int n = 0;

  constexpr void Still(int index, int sheet, int x, int y, int w, int h) {
    c[n++] = SpriteCut{static_cast<int16_t>(index), static_cast<uint8_t>(sheet), static_cast<int16_t>(x),
                       static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h), 0, 0, 0};
  }
  constexpr void Anim(int index, int sheet, int x, int y, int w, int h, int next, int frames) {
    Still(index, sheet, x, y, w, h);
    c[n - 1].animated = 1;
    c[n - 1].next = static_cast<int16_t>(next);
    c[n - 1].frames = static_cast<int16_t>(frames);
  }
  // k cells from `first`, each running into the next, the last back to `first`.
  constexpr void Loop(int first, int k, int sheet, const int* xs, const int* ys, int w, int h, int frames) {
    for (int i = 0; i < k; i++) Anim(first + i, sheet, xs[i], ys[i], w, h, i + 1 < k ? first + i + 1 : first, frames);
  }
  constexpr void Loop4Row(int first, int sheet, int x0, int y, int step, int w, int h, int frames) {
    const int xs[4] = {x0, x0 + step, x0 + 2 * step, x0 + 3 * step};
    const int ys[4] = {y, y, y, y};
    Loop(first, 4, sheet, xs, ys, w, h, frames);
  }
};

constexpr Cuts Build() {
  Cuts t;
  // tx_en1: still enemies, then animated enemies.
  for (int i = 0; i < 16; i++) t.Still(37 + i, kSheetEn1, 48 * (i % 8), i < 8 ? 384 : 432, 48, 48);
  for (int g = 0; g < 8; g++) t.Loop4Row(53 + 4 * g, kSheetEn1, 0, 48 * g, 48, 48, 48, 15);
  for (int g = 0; g < 4; g++) t.Loop4Row(85 + 4 * g, kSheetEn1, 192, 48 * g, 48, 48, 48, 15);
  // tx_en2: mid-size enemies.
  for (int g = 0; g < 2; g++) {
    const int xs[2] = {160 * g, 160 * g + 80}, ys[2] = {384, 384};
    t.Loop(101 + 2 * g, 2, kSheetEn2, xs, ys, 80, 80, 20);
  }
  {
    const int xs[2] = {320, 368}, ys[2] = {384, 384};
    t.Loop(105, 2, kSheetEn2, xs, ys, 48, 80, 20);
  }
  t.Loop4Row(107, kSheetEn2, 0, 288, 96, 96, 96, 20);
  {
    const int xs[6] = {0, 96, 192, 96, 288, 96}, ys[6] = {0, 0, 0, 0, 144, 144};
    for (int g = 0; g < 3; g++) t.Loop(111 + 2 * g, 2, kSheetEn2, xs + 2 * g, ys + 2 * g, 96, 144, 20);
  }
  // tx_et1: bullets, four cells each.
  for (int g = 0; g < 8; g++) t.Loop4Row(152 + 4 * g, kSheetEt1, 128 * (g % 4), g < 4 ? 256 : 288, 32, 32, 32, 3);
  for (int j = 0; j < 16; j++) t.Loop4Row(184 + 4 * j, kSheetEt1, 64 * (j / 2), 16 * (j % 2), 16, 16, 16, 3);
  for (int j = 0; j < 16; j++)
    t.Loop4Row(248 + 4 * j, kSheetEt1, 128 * ((j % 8) / 2), 64 + 64 * (j % 2) + 32 * (j / 8), 32, 32, 32, 3);
  // tx_fc1: effects, pick-ups, emitters.
  t.Still(19, kSheetFc1, 0, 0, 2, 2);
  for (int i = 0; i < 8; i++) t.Still(376 + i, kSheetFc1, 32 * i, 352, 32, 32);
  t.Still(384, kSheetFc1, 272, 320, 48, 48);
  for (int i = 0; i < 8; i++) t.Still(446 + i, kSheetFc1, 64 * i, 384, 64, 64);
  for (int i = 0; i < 8; i++) t.Still(462 + i, kSheetFc1, 128 * (i % 4), i < 4 ? 0 : 128, 128, 128);
  for (int i = 0; i < 8; i++) t.Still(470 + i, kSheetFc1, 64 * i, 448, 64, 64);
  t.Loop4Row(478, kSheetFc1, 0, 256, 64, 64, 96, 7);
  // tx_ex1: four explosion chains of ten cells that stop on their last cell.
  for (int r = 0; r < 4; r++) {
    const int first = 386 + 10 * r;
    for (int i = 0; i < 9; i++) t.Anim(first + i, kSheetEx1, 48 * i, 48 * r, 48, 48, first + i + 1, 3);
    t.Still(first + 9, kSheetEx1, 48 * 9, 48 * r, 48, 48);
  }
  for (int i = 0; i < 8; i++) t.Still(454 + i, kSheetEx1, 64 * i, 288, 64, 64);
  // tx_sk1: the side panel and its gauges.
  t.Still(507, kSheetSk1, 256, 0, 220, 480);
  t.Still(508, kSheetSk1, 0, 80, 220, 208);
  t.Still(509, kSheetSk1, 0, 304, 220, 208);
  t.Still(510, kSheetSk1, 0, 320, 96, 96);
  t.Still(511, kSheetSk1, 96, 320, 96, 96);
  t.Still(512, kSheetSk1, 0, 448, 96, 32);
  for (int i = 0; i < 4; i++) t.Still(513 + i, kSheetSk1, 32 * (i % 2), 16 * (i / 2), 32, 16);
  t.Still(517, kSheetSk1, 96, 0, 16, 16);
  for (int i = 0; i < 4; i++) t.Still(518 + i, kSheetSk1, 32 * i, 32, 32, 32);
  t.Still(522, kSheetSk1, 64, 48, 35, 6);
  for (int i = 0; i < 8; i++) t.Still(523 + i, kSheetSk1, i < 4 ? 128 : 176, 16 * (i % 4), 32, 8);
  t.Still(531, kSheetSk1, 64, 0, 32, 32);
  // tx_sk2: the two dialogue windows.
  t.Still(484, kSheetSk2, 0, 0, 400, 128);
  t.Still(485, kSheetSk2, 0, 128, 400, 128);
  // sel_mya: the player, its shot, portraits, faces and the aura.
  {
    const int xs[4] = {768, 816, 864, 912}, ys[4] = {0, 0, 0, 0}, frames[4] = {7, 7, 7, 3};
    for (int i = 0; i < 4; i++) t.Anim(24 + i, kSheetSelMya, xs[i], ys[i], 48, 48, i < 3 ? 25 + i : 24, frames[i]);
    const int entry_frames[5] = {7, 2, 3, 2, 9};
    for (int i = 0; i < 5; i++)
      t.Anim(28 + i, kSheetSelMya, 256 + 64 * i, 0, 64, 96, i < 4 ? 29 + i : 24, entry_frames[i]);
  }
  t.Still(133, kSheetSelMya, 576, 0, 64, 32);
  for (int i = 0; i < 6; i++) t.Still(134 + i, kSheetSelMya, 128 + 128 * i, 128, 128, 128);
  for (int i = 0; i < 4; i++) t.Still(140 + i, kSheetSelMya, 256 * i, 512, 256, 512);
  for (int i = 0; i < 5; i++) t.Still(144 + i, kSheetSelMya, 192 * i, 256, 192, 144);
  t.Still(482, kSheetSelMya, 0, 128, 128, 128);
  t.Still(483, kSheetSelMya, 672, 0, 32, 32);
  // stg1a: bosses and the two backgrounds.
  for (int g = 0; g < 4; g++) {
    for (int i = 0; i < 4; i++) {
      const int index = 117 + 4 * g + i;
      int frames = 7;
      if (index >= 126 && index <= 128) frames = 9;
      if (index == 131) frames = 19;
      if (index == 132) frames = 17;
      t.Anim(index, kSheetStg1a, 512 + 128 * i, 512 + 128 * g, 128, 128, i < 3 ? index + 1 : 117 + 4 * g, frames);
    }
  }
  t.Still(486, kSheetStg1a, 0, 0, 420, 960);
  t.Still(503, kSheetStg1a, 512, 0, 420, 480);
  // stg1b: the opponents' portraits (498 and 499 repeat two cells).
  {
    const int xs[10] = {0, 256, 512, 768, 0, 256, 512, 768, 256, 512};
    const int ys[10] = {0, 0, 0, 0, 512, 512, 512, 512, 0, 512};
    for (int i = 0; i < 10; i++) t.Still(490 + i, kSheetStg1b, xs[i], ys[i], 256, 512);
  }
  // stm1x: the title picture, its menu items (plain, then highlighted) and the line below.
  t.Still(540, kSheetStm1x, 0, 0, 640, 480);
  for (int i = 0; i < 4; i++) t.Still(532 + 2 * i, kSheetStm1x, 672, 128 + 32 * i, 256, 32);
  for (int i = 0; i < 4; i++) t.Still(533 + 2 * i, kSheetStm1x, 672, 256 + 32 * i, 256, 32);
  t.Still(570, kSheetStm1x, 16, 496, 304, 32);
  return t;
}

constexpr Cuts kBuilt = Build();

}  // namespace

std::span<const SpriteCut> sprite_cuts() { return {kBuilt.c.data(), static_cast<size_t>(kBuilt.n)}; }

const SoundFile kSoundFiles[kSoundFileCount] = {
    {0, "se/at1.wav"},  {1, "se/at2.wav"},  {2, "se/at3.wav"},  {3, "se/ks1.wav"},  {4, "se/cs1.wav"},
    {5, "se/cs2.wav"},  {6, "se/cs3.wav"},  {7, "se/cs4.wav"},  {8, "se/cs5.wav"},  {9, "se/dm1.wav"},
    {10, "se/eg1.wav"}, {11, "se/eg2.wav"}, {12, "se/eg3.wav"}, {13, "se/eg4.wav"}, {14, "se/eg5.wav"},
    {15, "se/eg6.wav"}, {16, "se/ek1.wav"}, {17, "se/em1.wav"}, {18, "se/em2.wav"}, {19, "se/et1.wav"},
    {20, "se/et2.wav"}, {21, "se/et3.wav"}, {22, "se/et4.wav"}, {23, "se/ex1.wav"}, {24, "se/ex2.wav"},
    {26, "se/ht1.wav"}, {27, "se/mb1.wav"}, {28, "se/mb2.wav"}, {29, "se/mh1.wav"}, {30, "se/mt1.wav"},
};

const BgmFile kBgmFiles[kBgmCount] = {
    {"bgm/n1s1.wav", 3274}, {"bgm/n1b1.wav", 6435}, {"bgm/n1s2.wav", 5167},
    {"bgm/n1b2.wav", 5865}, {"bgm/n1b3.wav", 9218},
};
