// The resource tables as data, and the loaders that fill the sprite, sound and
// music tables from them.
#include "res_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_state.h"
#include "game_trace.h"
#include "objects.h"
#include "res_table_hooks.h"
#include "res_table_load.h"

namespace {

const SpriteCut* FindCut(int index) {
  for (const SpriteCut& c : sprite_cuts())
    if (c.index == index) return &c;
  return nullptr;
}

TEST(ResTable, EveryCutLiesInItsSheetAndEveryIndexIsCutOnce) {
  std::set<int> seen;
  for (const SpriteCut& c : sprite_cuts()) {
    ASSERT_LT(c.sheet, kSheetCount) << c.index;
    const SheetFile& s = kSheets[c.sheet];
    EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.w > 0 && c.h > 0 && c.x + c.w <= s.width && c.y + c.h <= s.height)
        << c.index << " in " << s.file;
    EXPECT_TRUE(seen.insert(c.index).second) << c.index;
    EXPECT_TRUE(c.index > 16 && c.index < kSpriteCount) << c.index;  // clear of the sheets' own entries
  }
  // Cuts come grouped by sheet, in the sheets' load order.
  int last_sheet = 0;
  for (const SpriteCut& c : sprite_cuts()) {
    EXPECT_GE(c.sheet, last_sheet) << c.index;
    last_sheet = c.sheet;
  }
}

TEST(ResTable, IrregularRowsKeepTheirCellsAndTiming) {
  struct Row {
    int index, sheet, x, y, w, h, animated, frames, next;
  } rows[] = {
      {19, kSheetFc1, 0, 0, 2, 2, 0, 0, 0},           {27, kSheetSelMya, 912, 0, 48, 48, 1, 3, 24},
      {28, kSheetSelMya, 256, 0, 64, 96, 1, 7, 29},   {32, kSheetSelMya, 512, 0, 64, 96, 1, 9, 24},
      {84, kSheetEn1, 144, 336, 48, 48, 1, 15, 81},   {100, kSheetEn1, 336, 144, 48, 48, 1, 15, 97},
      {104, kSheetEn2, 240, 384, 80, 80, 1, 20, 103}, {106, kSheetEn2, 368, 384, 48, 80, 1, 20, 105},
      {114, kSheetEn2, 96, 0, 96, 144, 1, 20, 113},   {116, kSheetEn2, 96, 144, 96, 144, 1, 20, 115},
      {126, kSheetStg1a, 640, 768, 128, 128, 1, 9, 127}, {128, kSheetStg1a, 896, 768, 128, 128, 1, 9, 125},
      {131, kSheetStg1a, 768, 896, 128, 128, 1, 19, 132}, {132, kSheetStg1a, 896, 896, 128, 128, 1, 17, 129},
      {183, kSheetEt1, 480, 288, 32, 32, 1, 3, 180},  {247, kSheetEt1, 496, 16, 16, 16, 1, 3, 244},
      {311, kSheetEt1, 480, 160, 32, 32, 1, 3, 308},  {394, kSheetEx1, 384, 0, 48, 48, 1, 3, 395},
      {395, kSheetEx1, 432, 0, 48, 48, 0, 0, 0},      {425, kSheetEx1, 432, 144, 48, 48, 0, 0, 0},
      {481, kSheetFc1, 192, 256, 64, 96, 1, 7, 478},  {498, kSheetStg1b, 256, 0, 256, 512, 0, 0, 0},
      {499, kSheetStg1b, 512, 512, 256, 512, 0, 0, 0}, {522, kSheetSk1, 64, 48, 35, 6, 0, 0, 0},
      {530, kSheetSk1, 176, 48, 32, 8, 0, 0, 0},      {539, kSheetStm1x, 672, 352, 256, 32, 0, 0, 0},
      {570, kSheetStm1x, 16, 496, 304, 32, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const SpriteCut* c = FindCut(r.index);
    ASSERT_NE(c, nullptr) << r.index;
    EXPECT_EQ((std::vector<int>{c->sheet, c->x, c->y, c->w, c->h, c->animated, c->frames, c->next}),
              (std::vector<int>{r.sheet, r.x, r.y, r.w, r.h, r.animated, r.frames, r.next}))
        << r.index;
  }
}

// Each bullet of the look table (size class, colour) is its own loop of four
// cells of its class's size, on cells no other bullet uses.
TEST(ResTable, BulletLooksAreLoopsOfFourDistinctCells) {
  const int bases[4] = {184, 188, 248, 252};
  const int sizes[4] = {16, 16, 32, 32};
  std::set<std::pair<int, int>> cells;
  for (int cls = 0; cls < 4; cls++) {
    for (int colour = 1; colour <= 8; colour++) {
      const int first = bases[cls] + 8 * (colour - 1);
      int index = first;
      for (int step = 0; step < 4; step++) {
        const SpriteCut* c = FindCut(index);
        ASSERT_NE(c, nullptr) << index;
        EXPECT_EQ(c->sheet, kSheetEt1);
        EXPECT_EQ(c->w, sizes[cls]) << index;
        EXPECT_EQ(c->frames, 3) << index;
        EXPECT_TRUE(cells.insert({c->x, c->y}).second) << index;
        index = c->next;
      }
      EXPECT_EQ(index, first) << "class " << cls + 1 << " colour " << colour;
    }
  }
}

TEST(ResTable, SoundAndMusicFiles) {
  std::set<int> slots;
  for (const SoundFile& f : kSoundFiles) {
    EXPECT_EQ(std::strncmp(f.file, "se/", 3), 0) << f.file;
    slots.insert(f.slot);
  }
  EXPECT_EQ(slots.size(), 30u);
  EXPECT_EQ(slots.count(25), 0u);
  EXPECT_EQ(*slots.rbegin(), 30);
  EXPECT_EQ(kBgmFiles[bgm_n1b3].loop_ms, 9218);
  EXPECT_STREQ(kBgmFiles[bgm_n1s2].file, "bgm/n1s2.wav");
  // The loop point in samples, truncated: 3274 ms is 144383.4 samples.
  EXPECT_EQ(loop_sample(3274), 144383);
  EXPECT_EQ(loop_sample(0), 0);
}

class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_game();
    reset_pools();
    res_port_reset();
    res_port_fake_sounds(true);
    trace_enable(true);
  }
  void TearDown() override {
    res_port_reset();
    trace_enable(false);
    trace_clear();
  }
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(Loaders, AllResLoadsTheEightSheetsInOrderAndCutsWithSizes) {
  load_all_res();
  std::vector<std::string> files;
  for (const std::string& l : Lines("LoadGraph ")) files.push_back(l.substr(10, l.find(' ', 10) - 10));
  EXPECT_EQ(files, (std::vector<std::string>{"grp/tx_en1.png", "grp/tx_en2.png", "grp/tx_et1.png", "grp/tx_fc1.png",
                                             "grp/tx_ex1.png", "grp/tx_sk1.png", "grp/tx_sk2.png",
                                             "grp/sel_mya.png"}));
  const GameState& g = G();
  EXPECT_EQ(g.quit_flag, 0);
  EXPECT_EQ(g.sprites[11].width, 512);
  EXPECT_EQ(g.sprites[11].height, 256);
  EXPECT_EQ(g.sprites[507].width, 220);
  EXPECT_EQ(g.sprites[507].height, 480);
  EXPECT_EQ(g.sprites[486].graph, 0);  // a stage sprite: not cut here
  EXPECT_EQ(g.sprites[25].animated, 1);
  EXPECT_EQ(g.sprites[25].next_sprite, 26);
  EXPECT_EQ(g.sprites[395].animated, 0);
  // Thirty effects at volume 64; slot 25 keeps no sound.
  EXPECT_EQ(Lines("LoadSoundFile ").size(), 30u);
  EXPECT_EQ(Lines("SetSoundVolume255 64 ").size(), 30u);
  EXPECT_EQ(g.sounds[25].handle, 0);
  EXPECT_GT(g.sounds[30].handle, 0);
}

// The boot screen loads everything on three frames: the old graphs and effect
// handles go each time, so the count of live handles stays that of one load.
TEST_F(Loaders, ReloadingLeavesNoHandleBehind) {
  load_all_res();
  const int once = res_port_live_handles();
  load_all_res();
  load_all_res();
  EXPECT_EQ(res_port_live_handles(), once);
  EXPECT_GT(once, 30);
}

TEST_F(Loaders, AMissingSheetSetsItsTagAndTheRestStillLoads) {
  struct Case {
    void (*load)();
    const char* file;
    const char* tag;
    int cut;  // a sprite of the missing sheet
    int other;  // a sprite of another sheet of the same routine
  } cases[] = {
      {load_all_res, "grp/tx_fc1.png", "tx_fc1", 470, 395},
      {load_stage_res, "grp/stg1a.png", "stg1a", 486, 490},
      {[] { load_title_res(); }, "grp/stm1x.png", "stm1a", 540, -1},
      {[] { load_boot_res(); }, "grp/stm0x.png", "stm0a", 14, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    res_port_fail_file(c.file);
    c.load();
    EXPECT_EQ(G().quit_flag, 1) << c.file;
    EXPECT_STREQ(G().exit_tag, c.tag);
    EXPECT_EQ(G().sprites[c.cut].graph, -1) << c.file;
    EXPECT_EQ(G().sprites[c.cut].width, 0) << c.file;  // a failed load leaves no size
    if (c.other >= 0) {
      EXPECT_GT(G().sprites[c.other].graph, 0) << c.file;
    }
  }
}

TEST_F(Loaders, TitleAndBootScreensUseEntryFourteen) {
  EXPECT_TRUE(load_boot_res());
  EXPECT_EQ(G().sprites[14].width, 256);
  EXPECT_EQ(G().sprites[14].height, 128);
  const int logo = G().sprites[14].graph;
  EXPECT_TRUE(load_title_res());
  EXPECT_EQ(Lines("DestroyGraph " + std::to_string(logo)).size(), 1u);
  EXPECT_EQ(G().sprites[540].width, 640);
  EXPECT_EQ(G().sprites[533].width, 256);
  EXPECT_EQ(G().sprites[570].height, 32);
}

TEST_F(Loaders, MusicSlotsReplaceTheirSoundAndPlayLoopedOrOnce) {
  BgmSlot* n1s1 = &G().bgm[bgm_n1s1];
  load_sound_slot(n1s1, kBgmFiles[bgm_n1s1].loop_ms, kBgmFiles[bgm_n1s1].file);
  const int first = n1s1->handle;
  EXPECT_EQ(n1s1->loop_ms, 3274);
  trace_clear();
  play_bgm(n1s1);
  EXPECT_EQ(Lines("StopSoundHandle ").size(), 5u);
  EXPECT_EQ(trace_lines().back(), "PlaySoundHandle " + std::to_string(first) + " 3 1");

  // The title track takes the slot with no loop point and plays once.
  trace_clear();
  load_sound_slot(n1s1, -1, kTitleMusicFile);
  EXPECT_EQ(trace_lines().front(), "DestroyGraph " + std::to_string(first));
  EXPECT_EQ(trace_lines().back(), "SetSoundLoopStartMs -1 " + std::to_string(n1s1->handle));
  EXPECT_EQ(Lines("SetSoundVolume255 100 ").size(), 1u);
  play_bgm(n1s1);
  EXPECT_EQ(trace_lines().back(), "PlaySoundHandle " + std::to_string(n1s1->handle) + " 1 1");
  EXPECT_EQ(res_port_live_handles(), 1);
}

// With the sheets loaded, the draw pass steps a bullet's four cells four draws
// each and stops an explosion on its last cell.
TEST_F(Loaders, DrawnAnimationsFollowTheLoadedChains) {
  load_all_res();
  ObjRecord r{};
  r.sprite = 184;
  std::vector<int> shown;
  for (int i = 0; i < 17; i++) {
    draw_obj(&r);
    shown.push_back(r.sprite);
  }
  // The record's counter starts at 0, so the first cell shows for three draws.
  EXPECT_EQ(shown, (std::vector<int>{184, 184, 184, 185, 185, 185, 185, 186, 186, 186, 186, 187, 187, 187, 187, 184,
                                     184}));
  r = ObjRecord{};
  r.sprite = 386;
  for (int i = 0; i < 60; i++) draw_obj(&r);
  EXPECT_EQ(r.sprite, 395);
}

}  // namespace
