// The game with its generated data on the engine's software screen: the boot
// logo fades in at the centre, the title picture fills the screen, and the
// high-score screen is text on black.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game_run_fixture.h"
#include "mainloop.h"
#include "graphics/screen/screenimg.h"
#include "softrender/softrender.h"

namespace main_data_test {

uint32_t ScreenPixel(int x, int y) {
  const MEMIMG& s = ScreenMemImg;
  const uint8_t* row = s.pixels + static_cast<size_t>(y) * s.body->pitch;
  if (s.body->format == MEMIMG_FORMAT_565) return reinterpret_cast<const uint16_t*>(row)[x];
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Share of the lit pixels of a rectangle, in percent.
int LitPercent(int x1, int y1, int x2, int y2) {
  int lit = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) lit += ScreenPixel(x, y) != 0;
  return lit * 100 / ((x2 - x1) * (y2 - y1));
}

struct Seen {
  int logo_centre = -1, logo_corner = -1;
  int title = -1;
  int hiscore_top = -1, hiscore_rest = -1;
  int step = 0;
  bool tapped = false;
} seen;

void Tap(int key) {
  ScriptKey(key, 1);
  seen.tapped = true;
}

// Looks at the picture just drawn (before it is presented) and plays on.
void LookAndPlay() {
  VirtualClockAdvanceUs(17000);
  GameState& g = G();
  StageState& s = g.stage;
  if (g.timing.frame_count > 3000) set_quit_tag("the player got lost");
  if (seen.tapped) {
    ScriptReleaseAllKeys();
    seen.tapped = false;
    return;
  }
  const bool menu = s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count > 360;
  switch (seen.step) {
    case 0:
      if (s.game_state() == GameStateId::Boot && s.scene() == 4) {
        seen.logo_centre = LitPercent(220, 200, 420, 280);
        seen.logo_corner = LitPercent(0, 0, 100, 100);
        seen.step++;
      }
      break;
    case 1: if (s.game_state() == GameStateId::Title && s.scene() == 3 && s.intro_count == 10) Tap(DIK_C), seen.step++; break;
    case 2:
      if (menu) {
        seen.title = LitPercent(0, 0, 640, 440);
        Tap(DIK_DOWN);
        seen.step++;
      }
      break;
    case 3: Tap(DIK_DOWN), seen.step++; break;
    case 4: Tap(DIK_Z), seen.step++; break;
    case 5:
      if (s.game_state() == GameStateId::HiScore && s.scene() == 3 && s.fade >= 255.0) {
        seen.hiscore_top = LitPercent(30, 30, 160, 60);
        seen.hiscore_rest = LitPercent(0, 130, 640, 310);
        set_quit_tag("seen");
      }
      break;
    default: break;
  }
}

using GameDataTest = GameRunTest;

TEST_F(GameDataTest, BootTitleAndHighScorePictures) {
  MakeSystemFolder();
  const std::string data = std::string(ZARVO_BINARY_DIR) + "/data/";
  for (const char* name : {"grp.hsd", "se.hsd", "bgm.hsd"}) ASSERT_EQ(symlink((data + name).c_str(), name), 0);
  trace_enable(false);
  set_frame_hook(LookAndPlay);
  EXPECT_EQ(game_main(), 0);
  set_frame_hook(nullptr);
  EXPECT_STREQ(G().exit_tag, "seen");
  EXPECT_GT(seen.logo_centre, 10);
  EXPECT_EQ(seen.logo_corner, 0);
  EXPECT_GT(seen.title, 90);
  EXPECT_GT(seen.hiscore_top, 5);
  EXPECT_EQ(seen.hiscore_rest, 0);
}

}  // namespace main_data_test
