// The frame loop: the order of one frame, the pause menu, the frame wait's
// pacing, rate and Escape rule, the sound requests and the quit tag.
#include "mainloop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game_run_fixture.h"
#include "objects.h"
#include "objects_hooks.h"
#include "zarvo.h"

namespace {

using MainLoopTest = GameRunTest;

struct Seen {
  std::vector<std::string> steps;
} seen;

// One frame's steps as the probes see them: the state handler (the title's menu
// scene counts its attract frames), the update pass, the drawing, the sound
// requests and the hook, before the wait counts the frame.
TEST_F(MainLoopTest, OneFrameRunsItsStepsInOrder) {
  Start();
  GameState& g = G();
  g.config.vsync_wait = 1;  // no busy wait: the order is what counts here
  g.stage.set_game_state(GameStateId::Title);
  g.stage.scene() = 3;
  g.stage.intro_count = 5;
  ObjRecord* r = &g.en[vacant_en()];
  r->vacant = 0;
  r->alive = 1;
  r->kind = 22;
  const ObjFn old = ReplaceKindUpdate(22, [](ObjRecord*) {
    seen.steps.push_back("update intro=" + std::to_string(G().stage.intro_count));
    trace_event("probe", "update");
    G().sounds[3].handle = 77;
    G().sounds[3].request = 1;
  });
  set_frame_hook([] {
    seen.steps.push_back("hook frame=" + std::to_string(G().timing.frame_count) +
                         " request=" + std::to_string(G().sounds[3].request));
    trace_event("probe", "hook");
  });
  trace_clear();
  run_frame();
  set_frame_hook(nullptr);
  ReplaceKindUpdate(22, old);

  EXPECT_EQ(seen.steps, (std::vector<std::string>{"update intro=6", "hook frame=0 request=0"}));
  EXPECT_EQ(g.timing.frame_count, 1);
  // Update, then the drawing, then the request served, then the hook.
  std::vector<std::string> order;
  for (const std::string& l : trace_lines())
    if (l == "probe update" || l == "ClearDrawingTarget " || l.rfind("PlaySoundHandle", 0) == 0 || l == "probe hook")
      order.push_back(l);
  EXPECT_EQ(order, (std::vector<std::string>{"probe update", "ClearDrawingTarget ", "PlaySoundHandle 77 1 1",
                                             "probe hook"}));
}

TEST_F(MainLoopTest, PausedFramesSkipTheHandlerAndUpdatesButStillDraw) {
  Start();
  GameState& g = G();
  g.config.vsync_wait = 1;
  g.stage.set_game_state(GameStateId::Stage);
  g.stage.pause = 1;
  trace_clear();
  run_frame();
  EXPECT_EQ(g.stage.game_state(), GameStateId::Stage);
  EXPECT_EQ(g.stage.hud_on, 0);  // the stage did not start
  EXPECT_EQ(Lines("ClearDrawingTarget").size(), 1u);
  EXPECT_EQ(Lines("DrawFontTextFormat").size(), 1u);  // the frame rate
}

// Each row: the keys of one frame, then the pause state after it.
struct PauseStep {
  std::initializer_list<int> keys;
  int pause, page, game_state;
};

void RunPauseSteps(const std::vector<PauseStep>& steps, int start_state) {
  G().stage.set_game_state(static_cast<GameStateId>(start_state));
  int n = 0;
  for (const PauseStep& s : steps) {
    GameRunTest::Keys(s.keys);
    pause_input();
    StageState& st = G().stage;
    EXPECT_EQ((std::vector<int>{st.pause, st.pause_page, static_cast<int>(st.game_state())}),
              (std::vector<int>{s.pause, s.page, s.game_state}))
        << "step " << n;
    n++;
  }
}

TEST_F(MainLoopTest, PauseMenuPagesResumeAndReturnToTitle) {
  Start();
  // The pause key does nothing on the title.
  RunPauseSteps({{{KEY_V}, 0, 0, 1}, {{}, 0, 0, 1}}, 1);
  // Pause, held: stays paused; pause again resumes.
  RunPauseSteps({{{KEY_V}, 1, 0, 3}, {{KEY_V}, 1, 0, 3}, {{}, 1, 0, 3}, {{KEY_V}, 0, 0, 3}, {{}, 0, 0, 3}}, 3);
  // Page 0, slow: page 1; attack there resumes.
  RunPauseSteps({{{KEY_V}, 1, 0, 3}, {{}, 1, 0, 3}, {{KEY_X}, 1, 1, 3}, {{}, 1, 1, 3}, {{KEY_Z}, 0, 0, 3}}, 3);
  // Attack resumes from page 0 too, in any state 3 to 7.
  RunPauseSteps({{{}, 0, 0, 7}, {{KEY_V}, 1, 0, 7}, {{}, 1, 0, 7}, {{KEY_Z}, 0, 0, 7}}, 7);
  // Slow twice: back to the title with the music stopped; the page keeps 1.
  G().stage.scene() = 5;
  G().stage.scene_frames() = 40;
  trace_clear();
  RunPauseSteps({{{}, 0, 0, 3}, {{KEY_V}, 1, 0, 3}, {{}, 1, 0, 3}, {{KEY_X}, 1, 1, 3}, {{}, 1, 1, 3},
                 {{KEY_X}, 0, 1, 1}},
                3);
  EXPECT_EQ(G().stage.scene(), 0);
  EXPECT_EQ(G().stage.scene_frames(), 0);
  EXPECT_EQ(Lines("StopSoundHandle").size(), 5u);
}

// Escape is looked at every 30 frames: down at two checks in a row ends the game.
TEST_F(MainLoopTest, EscapeEndsTheGameOnlyAtTwoChecksInARow) {
  struct Case {
    std::set<int> down;  // frames (counted from 0) with Escape down during their wait
    int quit_frame;      // frame count when the game ended, or -1
  } cases[] = {
      {{29}, -1},
      {{29, 30, 31}, -1},
      {{29, 59}, 60},
      {{29, 89}, -1},
      {{59, 89, 119}, 90},
  };
  Start();
  for (const Case& c : cases) {
    GameState& g = G();
    g.config.vsync_wait = 1;
    g.quit_flag = 0;
    g.timing.frame_count = 0;
    g.timing.escape_seen = 0;
    int quit = -1;
    for (int f = 0; f < 150 && quit < 0; ++f) {
      Keys(c.down.count(f) ? std::initializer_list<int>{KEY_ESCAPE} : std::initializer_list<int>{});
      const bool ok = frame_wait();
      if (g.quit_flag) {
        EXPECT_FALSE(ok);
        quit = g.timing.frame_count;
      }
    }
    EXPECT_EQ(quit, c.quit_frame) << "first down frame " << *c.down.begin();
    if (quit >= 0) {
      EXPECT_STREQ(g.exit_tag, "エスケープキー");
    }
  }
}

// The busy wait alone paces 16, 17, 17 ms, and the rate over 30 frames is 60.
TEST_F(MainLoopTest, BusyWaitGivesThreeFramesIn50MsAndRate60) {
  Start();
  // Each reading moves the clock by 20 us: the wait spins fewer rounds.
  SetVirtualClockStepNs(20000);
  GameState& g = G();
  std::vector<int> spans;
  for (int f = 0; f < 31; ++f) {
    const int before = g.timing.last_frame_ms;
    ASSERT_TRUE(frame_wait());
    spans.push_back(g.timing.last_frame_ms - before);
  }
  for (int f = 1; f < 31; ++f) EXPECT_EQ(spans[f], f % 3 == 0 ? 16 : 17) << "frame " << f;
  EXPECT_EQ(g.timing.fps, 60.0);
  trace_clear();
  run_frame();
  const std::vector<std::string> fps = Lines("DrawFontTextFormat");
  ASSERT_EQ(fps.size(), 1u);
  EXPECT_NE(fps[0].find("x=550 y=460 font16 colour=160,160,160 blend=0/255 FPS = 60.00"), std::string::npos) << fps[0];
}

TEST_F(MainLoopTest, AQuitFromThePumpSetsItsTag) {
  Start();
  EndEngine();  // from now on every pump asks to quit
  port_attach_engine(false);
  EXPECT_FALSE(frame_wait());
  EXPECT_STREQ(G().exit_tag, "メッセージループ例外");
}

// Sound requests: several for one slot play once from the start, in slot order;
// every flag is cleared, and a slot without a sound plays handle 0.
TEST(SoundRequests, EachRequestedSlotPlaysOnceFromItsStart) {
  reset_game();
  res_port_reset();
  res_port_fake_sounds(true);
  trace_enable(true);
  GameState& g = G();
  g.sounds[9].handle = 90;
  g.sounds[4].handle = 40;
  g.sounds[9].request = 1;
  g.sounds[4].request = 1;
  g.sounds[9].request = 1;
  g.sounds[25].request = 1;
  serve_sound_requests();
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"StopSoundHandle 40", "PlaySoundHandle 40 1 1", "StopSoundHandle 90",
                                                     "PlaySoundHandle 90 1 1", "StopSoundHandle 0",
                                                     "PlaySoundHandle 0 1 1"}));
  for (const SoundSlot& s : g.sounds) EXPECT_EQ(s.request, 0);
  trace_enable(false);
  res_port_reset();
}

TEST(QuitTag, KeepsAtMost63BytesAndFails) {
  reset_game();
  EXPECT_EQ(sizeof G().exit_tag, 64u);
  std::string long_tag(100, 'q');
  std::memcpy(&long_tag[60], "END", 3);
  EXPECT_FALSE(set_quit_tag(long_tag.c_str()));
  EXPECT_EQ(G().quit_flag, 1);
  EXPECT_EQ(std::string(G().exit_tag), long_tag.substr(0, 63));
  EXPECT_FALSE(set_quit_tag("短い"));
  EXPECT_STREQ(G().exit_tag, "短い");
}

}  // namespace
