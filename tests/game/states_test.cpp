// The boot screen, the title menu and the high-score screen, frame by frame,
// with the input record set directly and the resource loads as stand-ins.
#include "states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_draw.h"
#include "mainloop.h"
#include "res_table.h"
#include "res_table_hooks.h"
#include "world_fixture.h"

namespace {

class StatesTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    res_port_reset();
    res_port_fake_sounds(true);
  }
  void TearDown() override {
    res_port_reset();
    WorldTest::TearDown();
  }
  // One frame of the state machine with these buttons pressed (and held), then
  // the drawing; the sound slots requested in the frame are returned and cleared.
  static std::vector<int> Frame(uint8_t pressed = 0, uint8_t dirs = 0, uint8_t held = 0) {
    GameState& g = G();
    g.input.pressed = pressed;
    g.input.held = static_cast<uint8_t>(held | pressed);
    g.input.pressed_dirs = dirs;
    switch (g.stage.game_state()) {
      case GameStateId::Boot: state_boot(); break;
      case GameStateId::Title: state_title(); break;
      case GameStateId::HiScore: state_hiscore(); break;
      default: break;
    }
    draw_frame();
    std::vector<int> requested;
    for (int i = 0; i < kSoundSlotCount; ++i)
      if (g.sounds[i].request) requested.push_back(i);
    for (SoundSlot& s : g.sounds) s.request = 0;
    return requested;
  }
  static StageState& S() { return G().stage; }
  // Title frames until its menu accepts input.
  static void OpenMenu() {
    S().set_game_state(GameStateId::Title);
    while (S().scene() != 3) Frame();
    Frame(0, 0, BTN_BOMB);  // a held button ends the attract phase
    while (S().intro_count <= 350) Frame();
  }
};

TEST_F(StatesTest, BootFadesTheLogoInThenLoadsOnThreeFrames) {
  Frame();
  EXPECT_EQ(S().scene(), 1);
  EXPECT_EQ(S().fade, 0.0);
  EXPECT_EQ(S().overlay_kind, 10);
  Frame();
  EXPECT_EQ(Lines("LoadGraph").size(), 1u);
  Frame();
  const ObjRecord& logo = G().act[0];
  EXPECT_EQ(S().fade, 255.0);
  EXPECT_EQ(logo.actor_draw, 2);
  EXPECT_EQ(logo.sprite, 14);
  int fade_frames = 0;
  while (S().scene() == 3) {
    Frame();
    fade_frames++;
  }
  EXPECT_EQ(fade_frames, 128);  // 2 per frame from 0: 256 is clamped to 255
  EXPECT_EQ(logo.blend_value, 255.0);
  trace_clear();
  Frame();
  Frame();
  EXPECT_EQ(S().game_state(), GameStateId::Boot);
  const int live = res_port_live_handles();
  Frame();
  EXPECT_EQ(Lines("LoadGraph grp/tx_en1.png").size(), 3u);
  EXPECT_EQ(res_port_live_handles(), live);  // the old handles went each time
  EXPECT_EQ(S().game_state(), GameStateId::Title);
  EXPECT_EQ(S().scene(), 0);
  EXPECT_FALSE(G().act[0].alive);
  EXPECT_EQ(G().quit_flag, 0);
}

TEST_F(StatesTest, AttackSkipsTheLogoFadeAndAMissingLogoEndsTheGame) {
  Frame();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(S().scene(), 3);
  Frame(BTN_ATTACK);
  EXPECT_EQ(S().scene(), 4);
  EXPECT_EQ(G().act[0].blend_value, 4.0);

  SetUp();
  res_port_fail_file("grp/stm0x.png");
  Frame();
  Frame();
  EXPECT_STREQ(G().exit_tag, "stm0a");
}

TEST_F(StatesTest, TitleSetsUpItsActorsAndPlaysItsMusicOnce) {
  S().set_game_state(GameStateId::Title);
  Frame();
  EXPECT_EQ(S().overlay_kind, 11);
  Frame();
  EXPECT_EQ(G().sprites[540].width, 640);
  trace_clear();
  Frame();
  const ObjRecord* a = G().act;
  EXPECT_EQ((std::vector<int>{a[0].sprite, a[1].sprite, a[4].sprite, a[10].sprite, a[11].sprite}),
            (std::vector<int>{540, 532, 538, 531, 570}));
  EXPECT_EQ(a[4].y, 346.0);
  EXPECT_EQ(a[11].x, 160.0);
  EXPECT_EQ(Lines("LoadSoundFile").size(), 1u);
  EXPECT_EQ(Lines("LoadSoundFile")[0].rfind("LoadSoundFile bgm/op1.mp3 3 -1", 0), 0u);
  const std::string handle = std::to_string(G().bgm[bgm_n1s1].handle);
  EXPECT_EQ(Lines("PlaySoundHandle"), (std::vector<std::string>{"PlaySoundHandle " + handle + " 1 1"}));
}

// The attract phase: only a button opens the menu; it fades in from 300 and
// takes input only after 350.
TEST_F(StatesTest, TitleMenuOpensOnAnyButtonAndTakesInputAfter350) {
  S().set_game_state(GameStateId::Title);
  while (S().scene() != 3) Frame();
  for (int i = 0; i < 299; ++i) Frame();
  EXPECT_EQ(S().intro_count, 299);
  Frame();
  EXPECT_EQ(S().intro_count, 0);  // wrapped
  EXPECT_EQ(G().act[1].blend_value, 0.0);
  Frame(0, 0, BTN_PAUSE);  // held, not pressed: enough
  EXPECT_EQ(S().intro_count, 300);
  Frame();
  EXPECT_EQ(G().act[1].blend_value, 5.0 * 300 - 1500);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(G().act[10].blend_value, 5.0 * 310 - 1500);
  while (S().intro_count <= 349) Frame(BTN_ATTACK);  // ignored until the menu is open
  EXPECT_EQ(S().scene(), 3);
  EXPECT_EQ(G().act[3].blend_value, 245.0);
  Frame();  // 350 -> 351
  EXPECT_EQ(G().act[3].blend_value, 255.0);
  EXPECT_EQ(S().fade, 255.0);
  EXPECT_EQ(Frame(0, DIR_DOWN), (std::vector<int>{4}));
  EXPECT_EQ(S().menu_cursor, 2);
  EXPECT_EQ(G().act[10].y, 282.0);
  EXPECT_EQ(G().act[2].sprite, 535);
  EXPECT_EQ(G().act[1].sprite, 532);
}

TEST_F(StatesTest, CursorStopsAtBothEndsWithoutSound) {
  OpenMenu();
  EXPECT_TRUE(Frame(0, DIR_UP).empty());
  EXPECT_EQ(S().menu_cursor, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(0, DIR_DOWN), (std::vector<int>{4}));
  EXPECT_TRUE(Frame(0, DIR_DOWN).empty());
  EXPECT_EQ(S().menu_cursor, 4);
  const std::vector<std::string> help = Lines("DrawFontText");
  EXPECT_EQ(help.back(), "DrawFontText x=120 y=390 font12 colour=255,224,192 edge=32,16,16 blend=1/255 "
                         "プログラムを終了します。");
}

TEST_F(StatesTest, MenuItemsLeadToTheirStates) {
  struct Case {
    int downs;
    GameStateId next_state;
    int sound;
    int endless;
    bool ends;  // the program ends instead
  } cases[] = {{0, GameStateId::Stage, 8, 0, false},
               {1, GameStateId::Stage, 8, 1, false},
               {2, GameStateId::HiScore, 5, 0, false},
               {3, GameStateId::Title, 5, 0, true}};
  for (const Case& c : cases) {
    SetUp();
    S().score = 55;
    S().endless = 1;
    OpenMenu();
    for (int i = 0; i < c.downs; ++i) Frame(0, DIR_DOWN);
    EXPECT_EQ(Frame(BTN_ATTACK), (std::vector<int>{c.sound}));
    if (c.ends) {
      EXPECT_STREQ(G().exit_tag, "EXIT 終了");
      continue;
    }
    EXPECT_EQ(S().scene(), 4);
    EXPECT_EQ(S().game_state(), GameStateId::Title);
    Frame();
    EXPECT_EQ(S().game_state(), c.next_state);
    EXPECT_EQ(S().scene(), 0);
    EXPECT_FALSE(G().act[0].alive);
    if (c.next_state == GameStateId::Stage) {
      EXPECT_EQ(S().score, 0);
      EXPECT_EQ(S().start_score, 0);
      EXPECT_EQ(S().endless, c.endless);
    }
    EXPECT_EQ(G().quit_flag, 0);
  }
}

TEST_F(StatesTest, TitleHelpBlinksDuringTheAttractPhase) {
  S().set_game_state(GameStateId::Title);
  while (S().scene() != 3) Frame();
  std::vector<int> shown;
  std::vector<std::string> line;
  for (int i = 0; i < 60; ++i) {
    trace_clear();
    Frame();
    shown.push_back(static_cast<int>(Lines("DrawFontText").size()));
    if (i == 30) line = Lines("DrawFontText");
  }
  // Drawn when the count (after the frame's step) mod 60 is above 20.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(shown[i], (i + 1) % 60 > 20 ? 1 : 0) << i;
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NE(line[0].find("Press any key. (攻撃 or 低速 or ボム or ポーズ　キーを押してください。) "), std::string::npos);
}

TEST_F(StatesTest, HighScoreScreenShowsTheScoreAndReturnsToTheTitle) {
  S().set_game_state(GameStateId::HiScore);
  S().high_score = 123;
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(S().scene(), 3);
  trace_clear();
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(S().fade, 5.5);
  EXPECT_EQ(Lines("DrawFontText"),
            (std::vector<std::string>{
                "DrawFontText x=30 y=30 font21 colour=255,224,192 edge=32,16,16 blend=0/255 ハイスコア！",
                "DrawFontText x=50 y=320 font21 colour=255,224,192 edge=32,16,16 blend=0/255 決定ボタンで戻ります。"}));
  EXPECT_EQ(Lines("DrawFontTextFormat")[0],
            "DrawFontTextFormat x=50 y=100 font21 colour=192,255,128 blend=0/255 ハイスコアは、 00123 点 です！！！");
  EXPECT_EQ(Frame(BTN_SLOW), (std::vector<int>{6}));
  Frame();
  EXPECT_EQ(S().game_state(), GameStateId::Title);
  // Back on the title, the music starts anew.
  trace_clear();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(Lines("PlaySoundHandle").size(), 1u);
}

}  // namespace
