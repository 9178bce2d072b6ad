// The game on its generated data, with its real sounds, leaves no tracked block
// behind after the engine ends: from the title's exit item, and from a stage
// left with the escape key. The game switches the log off, so the test names
// the blocks itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/memory_hooks.h"
#include "game_run_fixture.h"
#include "mainloop.h"

namespace {

// The keys of the frames to come, one entry a frame; 0 is a frame with no key.
struct Script {
  int keys[16] = {};
  int count = 0, next = 0;
  // Taps of these keys, a frame apart; the script has run out.
  void Set(std::initializer_list<int> ks) {
    count = next = 0;
    for (int k : ks)
      if (count + 2 <= 16) keys[count++] = k, keys[count++] = 0;
  }
  bool Busy() const { return next < count; }
};

bool play_a_stage = false;
bool menu_done = false;
int stage_frames = 0;
Script script;

void Drive() {
  VirtualClockAdvanceUs(17000);
  GameState& g = G();
  StageState& s = g.stage;
  if (g.timing.frame_count > 4000) set_quit_tag("the player got lost");
  ScriptReleaseAllKeys();
  if (script.Busy()) {
    if (const int k = script.keys[script.next++]) ScriptKey(k, 1);
    return;
  }
  // A key ends the attract phase; the menu opens 50 frames later.
  if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count == 10) script.Set({DIK_C});
  if (!menu_done && s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count > 360) {
    menu_done = true;
    if (play_a_stage)
      script.Set({DIK_Z});
    else
      script.Set({DIK_DOWN, DIK_DOWN, DIK_DOWN, DIK_Z});
  }
  // Well into the stage, with its music and sounds playing: escape held.
  if (s.game_state() == GameStateId::Stage && ++stage_frames > 400) ScriptKey(DIK_ESCAPE, 1);
}

std::string Named(const std::vector<TrackedBlockInfo>& blocks) {
  std::string out;
  for (const TrackedBlockInfo& b : blocks) {
    const char* name = b.name;
    while (name < b.name + 15 && static_cast<uint8_t>(*name) == 0xA5) ++name;
    out += std::string(name, strnlen(name, b.name + 16 - name)) + ":" + std::to_string(b.line) + " (" +
           std::to_string(b.size) + " bytes)\n";
  }
  return out;
}

class EndMemoryTest : public GameRunTest {
 protected:
  void Run(bool stage, const char* exit_tag) {
    MakeSystemFolder();
    const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
    for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) ASSERT_EQ(symlink((data + name).c_str(), name), 0);
    trace_enable(false);
    res_port_fake_sounds(false);
    play_a_stage = stage;
    menu_done = false;
    stage_frames = 0;
    script = {};
    set_frame_hook(Drive);
    EXPECT_EQ(game_main(), 0);
    set_frame_hook(nullptr);
    EXPECT_STREQ(G().exit_tag, exit_tag);
    if (stage) {
      EXPECT_GT(stage_frames, 400);
      EXPECT_EQ(G().stage.game_state(), GameStateId::Stage);
    }
    const std::vector<TrackedBlockInfo> live = TrackedLiveBlocks();
    EXPECT_TRUE(live.empty()) << "left after EndEngine:\n" << Named(live);
    EXPECT_EQ(TrackedBlockCount(), 0);
  }
};

TEST_F(EndMemoryTest, NothingIsLeftAfterTheTitlesExitItem) { Run(false, "EXIT 終了"); }

TEST_F(EndMemoryTest, NothingIsLeftAfterEscapeFromAStage) { Run(true, "エスケープキー"); }

}  // namespace
