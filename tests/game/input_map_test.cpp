// Input mapping on the scripted keyboard through pad 1's key map: held,
// pressed and released edges, button numbers outside 1 to 8, directions.
#include <gtest/gtest.h>

#include "core/engine_support.h"
#include "game_state.h"
#include "input_map.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "zarvo.h"

namespace {

class InputMapTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_EQ(InitEngine(), 0);
    const int keys[8] = {KEY_Z, KEY_X, KEY_C, KEY_V, KEY_A, KEY_S, KEY_D, KEY_F};
    for (int b = 0; b < 8; ++b) SetPadKeyMap(1, PAD_BUTTON_1 << b, keys[b], -1, -1, -1);
    reset_game();
    for (int b = 0; b < 5; ++b) in().button_number[b] = b + 1;
  }
  static InputState& in() { return G().input; }
  // One frame: the keys down, then the game's read and mapping.
  static void Frame(std::initializer_list<int> keys) {
    ScriptReleaseAllKeys();
    for (int k : keys) ScriptKey(k, 1);
    VirtualClockAdvanceUs(16000);
    read_pad(&in());
    map_buttons(&in());
  }
};

TEST_F(InputMapTest, PressedOnTheFirstFrameReleasedOnTheFirstFrameAfter) {
  struct Row {
    std::initializer_list<int> keys;
    uint8_t held, pressed, released;
  } rows[] = {
      {{}, 0, 0, 0},
      {{KEY_Z}, BTN_ATTACK, BTN_ATTACK, 0},
      {{KEY_Z}, BTN_ATTACK, 0, 0},
      {{KEY_Z, KEY_X, KEY_V}, BTN_ATTACK | BTN_SLOW | BTN_PAUSE, BTN_SLOW | BTN_PAUSE, 0},
      {{KEY_X}, BTN_SLOW, 0, BTN_ATTACK | BTN_PAUSE},
      {{KEY_C, KEY_A}, BTN_BOMB | BTN_FIFTH, BTN_BOMB | BTN_FIFTH, BTN_SLOW},
      {{KEY_S, KEY_D, KEY_F}, 0, 0, BTN_BOMB | BTN_FIFTH},  // buttons 6 to 8 serve no game button
      {{}, 0, 0, 0},
  };
  int frame = 0;
  for (const Row& r : rows) {
    Frame(r.keys);
    EXPECT_EQ(in().held, r.held) << "frame " << frame;
    EXPECT_EQ(in().pressed, r.pressed) << "frame " << frame;
    EXPECT_EQ(in().released, r.released) << "frame " << frame;
    EXPECT_EQ(in().prev & in().held & in().pressed, 0) << "frame " << frame;
    ++frame;
  }
}

TEST_F(InputMapTest, ButtonNumbersOutsideOneToEightNeverReact) {
  in().button_number[0] = 0;
  in().button_number[1] = 9;
  in().button_number[2] = 8;  // the F key
  in().button_number[3] = 1;  // the same pad button as nothing else now
  for (int f = 0; f < 3; ++f) {
    Frame(f == 1 ? std::initializer_list<int>{KEY_Z, KEY_X, KEY_C, KEY_V, KEY_A, KEY_S, KEY_D, KEY_F}
                 : std::initializer_list<int>{});
    EXPECT_EQ(in().held & (BTN_ATTACK | BTN_SLOW), 0);
    EXPECT_EQ(in().pressed & (BTN_ATTACK | BTN_SLOW), 0);
    EXPECT_EQ(in().released & (BTN_ATTACK | BTN_SLOW), 0);
  }
  Frame({KEY_F, KEY_Z});
  EXPECT_EQ(in().held, BTN_BOMB | BTN_PAUSE);
  EXPECT_EQ(in().raw_buttons, 0x81);
}

TEST_F(InputMapTest, TwoGameButtonsOnOnePadButtonAndOpposedDirections) {
  in().button_number[4] = 1;
  Frame({KEY_Z});
  EXPECT_EQ(in().held, BTN_ATTACK | BTN_FIFTH);
  ScriptReleaseAllKeys();
  ScriptKey(0xC8, 1);  // up arrow
  ScriptKey(0xD0, 1);  // down arrow
  VirtualClockAdvanceUs(16000);
  read_pad(&in());
  map_buttons(&in());
  EXPECT_EQ(in().held_dirs, DIR_UP | DIR_DOWN);
  EXPECT_EQ(in().pressed_dirs, DIR_UP | DIR_DOWN);
  ScriptKey(0xD0, 0);
  ScriptKey(0xCB, 1);  // left arrow
  VirtualClockAdvanceUs(16000);
  read_pad(&in());
  map_buttons(&in());
  EXPECT_EQ(in().held_dirs, DIR_UP | DIR_LEFT);
  EXPECT_EQ(in().pressed_dirs, DIR_LEFT);
  EXPECT_EQ(in().released_dirs, DIR_DOWN);
  EXPECT_EQ(in().raw_dirs, DIR_UP | DIR_LEFT);
}

}  // namespace
