// The whole program in-process, played from a frame hook as a person would:
// the logo skipped, the high-score screen and back, a game started and left
// through the pause menu, then Escape held until the game ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run_fixture.h"
#include "mainloop.h"

namespace {

struct Player {
  int step = 0;
  bool tapped = false;
  int last_state = -1;
  std::vector<int> states;  // each new game state
  bool saw_page1 = false;
} player;

void Tap(int key) {
  ScriptKey(key, 1);
  player.tapped = true;
}

// Runs before each frame wait; the keys it leaves down are read next frame.
void Play() {
  VirtualClockAdvanceUs(17000);  // the frame's time: the wait does not spin
  GameState& g = G();
  StageState& s = g.stage;
  const int state = static_cast<int>(s.game_state());
  if (state != player.last_state) {
    player.last_state = state;
    player.states.push_back(state);
  }
  if (s.pause && s.pause_page == 1) player.saw_page1 = true;
  if (g.timing.frame_count > 5000) set_quit_tag("the player got lost");
  if (player.tapped) {  // one frame down, then up
    ScriptReleaseAllKeys();
    player.tapped = false;
    return;
  }
  const bool title_menu = s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count > 351;
  const bool title_attract = s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count < 300;
  switch (player.step) {
    case 0: if (s.game_state() == GameStateId::Boot && s.scene() == 3) Tap(DIK_Z), player.step++; break;
    case 1: if (title_attract) Tap(DIK_C), player.step++; break;
    case 2: if (title_menu) Tap(DIK_DOWN), player.step++; break;
    case 3: Tap(DIK_DOWN), player.step++; break;
    case 4: Tap(DIK_Z), player.step++; break;  // high score
    case 5: if (s.game_state() == GameStateId::HiScore && s.scene() == 3) Tap(DIK_X), player.step++; break;
    case 6: if (title_attract) Tap(DIK_V), player.step++; break;  // V is a button too
    case 7: if (title_menu) Tap(DIK_Z), player.step++; break;  // story mode
    case 8: if (s.game_state() == GameStateId::Stage) Tap(DIK_V), player.step++; break;  // paused before the stage runs
    case 9: if (s.pause) Tap(DIK_X), player.step++; break;
    case 10: Tap(DIK_X), player.step++; break;  // back to the title
    case 11: if (s.game_state() == GameStateId::Title) ScriptKey(DIK_ESCAPE, 1), player.step++; break;
    default: break;
  }
}

using GameProgramTest = GameRunTest;

TEST_F(GameProgramTest, PlaysThroughTheScreensAndEndsOnEscape) {
  MakeSystemFolder();
  res_port_fake_graphs(true);  // no data folder here
  trace_enable(false);
  set_frame_hook(Play);
  EXPECT_EQ(game_main(), 0);
  set_frame_hook(nullptr);
  const GameState& g = G();
  EXPECT_STREQ(g.exit_tag, "エスケープキー");
  EXPECT_EQ(player.step, 12);
  EXPECT_EQ(player.states, (std::vector<int>{0, 1, 2, 1, 3, 1}));
  EXPECT_TRUE(player.saw_page1);
  EXPECT_EQ(g.stage.pause, 0);
  EXPECT_EQ(g.stage.endless, 0);
  EXPECT_GT(g.timing.fps, 55.0);
}

}  // namespace
