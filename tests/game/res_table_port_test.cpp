// The resource loaders through the running engine: the game's generated data
// loads from its plain folders and from their archives alike.
#include "res_table_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game_run_fixture.h"
#include "res_table.h"
#include "res_table_load.h"

namespace {

class ResPortEngineTest : public GameRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    res_port_fake_sounds(false);
    Start();
    // The data folders (or only their archives) seen from the game's folder.
    const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
    for (const char* name : {"grp", "se", "bgm"}) {
      const std::string entry = std::string(name) + (GetParam() ? ".hsd" : "");
      ASSERT_EQ(symlink((data + entry).c_str(), entry.c_str()), 0) << entry;
    }
  }
};

TEST_P(ResPortEngineTest, SheetsCutsEffectsAndMusicLoad) {
  GameState& g = G();
  ASSERT_TRUE(load_boot_res());
  EXPECT_EQ(g.sprites[14].width, 256);
  ASSERT_TRUE(load_title_res());
  EXPECT_EQ(g.sprites[540].width, 640);
  load_all_res();
  load_stage_res();
  EXPECT_EQ(g.quit_flag, 0) << g.exit_tag;
  EXPECT_EQ(g.sprites[507].width, 220);
  EXPECT_EQ(g.sprites[507].height, 480);
  EXPECT_EQ(g.sprites[486].height, 960);
  EXPECT_EQ(g.sprites[522].width, 35);
  for (const SoundFile& f : kSoundFiles) EXPECT_GT(g.sounds[f.slot].handle, 0) << f.file;
  // Loading again replaces every graph and effect handle.
  const int old_panel = g.sprites[507].graph, old_effect = g.sounds[30].handle;
  load_all_res();
  EXPECT_NE(g.sprites[507].graph, old_panel);
  EXPECT_EQ(port_query_graph_size(old_panel, nullptr, nullptr), -1);
  EXPECT_NE(g.sounds[30].handle, old_effect);
  EXPECT_EQ(port_set_sound_volume(64, old_effect), -1);  // deleted
  ASSERT_TRUE(load_sound_slot(&g.bgm[bgm_n1s1], -1, kTitleMusicFile));
  EXPECT_GT(g.bgm[bgm_n1s1].handle, 0);
  play_bgm(&g.bgm[bgm_n1s1]);
  stop_all_bgm();
}

INSTANTIATE_TEST_SUITE_P(Data, ResPortEngineTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Archives" : "Folders");
                         });

}  // namespace
