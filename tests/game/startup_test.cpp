// Start-up: the configuration file read or written, the engine calls in their
// order with the file's values, and the state the loop starts from.
#include "startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_files.h"
#include "game_run_fixture.h"
#include "mainloop.h"
#include "zarvo.h"

namespace {

// The engine calls of the start-up, from the trace.
std::vector<std::string> EngineCalls() {
  const std::vector<std::string> names = {
      "SetLogEnabled",   "SetWindowTitle",      "SetScreenMode",       "SetAlwaysRun",    "SetVSyncWait",
      "ChangeWindowMode", "SetWindowScale",     "InitEngine",          "SetGraphCreationFlag", "SetSoundKeepMode",
      "SetUseArchive",   "SetArchiveExtension", "SetTransparentColor", "SetDrawingTarget", "SeedRandom",
      "SetPadKeyMap",    "CreateFontToHandle"};
  std::vector<std::string> out;
  for (const std::string& l : trace_lines())
    for (const std::string& n : names)
      if (l.rfind(n + " ", 0) == 0) out.push_back(l);
  return out;
}

using StartupTest = GameRunTest;

TEST_F(StartupTest, FirstRunWritesTheDefaultsAndMakesEveryCallInOrder) {
  MakeSystemFolder();
  PutWords("rec.hsd", {kRecordMagic, 4321, 30000001, 0});
  ASSERT_TRUE(startup());

  const std::string bytes = ReadFileBytes("system/config.hsd");
  const int32_t want[16] = {65535, 65535, 1, 0, 1, 1, 65535, 65535, 65535, 0, 0, 1, 2, 3, 4, 65535};
  ASSERT_EQ(bytes.size(), 64u);
  for (int w = 0; w < 16; ++w) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * w + b])) << (8 * b);
    EXPECT_EQ(static_cast<int32_t>(v), want[w]) << "word " << w;
  }

  EXPECT_EQ(EngineCalls(), (std::vector<std::string>{
                               "SetLogEnabled 0",
                               "SetWindowTitle もぐロッカ Ver1.20b",
                               "SetScreenMode 640 480 32 60",
                               "SetAlwaysRun 1",
                               "SetVSyncWait 0",
                               "ChangeWindowMode 1",
                               "InitEngine ",
                               "SetGraphCreationFlag 0",
                               "SetSoundKeepMode 0",
                               "SetUseArchive 1",
                               "SetArchiveExtension hsd",
                               "SetTransparentColor 0 0 0",
                               "SetDrawingTarget -2",
                               "SeedRandom 33557799",
                               "SetPadKeyMap 1 0x10 0x2c -1 -1 -1",
                               "SetPadKeyMap 1 0x20 0x2d -1 -1 -1",
                               "SetPadKeyMap 1 0x40 0x2e -1 -1 -1",
                               "SetPadKeyMap 1 0x80 0x2f -1 -1 -1",
                               "SetPadKeyMap 1 0x100 0x1e -1 -1 -1",
                               "SetPadKeyMap 1 0x200 0x1f -1 -1 -1",
                               "SetPadKeyMap 1 0x400 0x20 -1 -1 -1",
                               "SetPadKeyMap 1 0x800 0x21 -1 -1 -1",
                               "CreateFontToHandle 12 1 0",
                               "CreateFontToHandle 13 3 3",
                               "CreateFontToHandle 16 4 2",
                               "CreateFontToHandle 18 4 2",
                               "CreateFontToHandle 20 5 3",
                               "CreateFontToHandle 21 5 3",
                               "CreateFontToHandle 24 6 3",
                               "CreateFontToHandle 32 9 3",
                               "CreateFontToHandle 48 11 3",
                           }));

  const GameState& g = G();
  EXPECT_EQ(g.quit_flag, 0);
  EXPECT_STREQ(g.exit_tag, "INITA___");
  EXPECT_EQ(g.stage.fade, 255.0);
  EXPECT_EQ(g.stage.high_score, 4321);
  EXPECT_EQ((std::vector<int>(g.input.button_number, g.input.button_number + 5)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(port_engine_attached());

  // The file written is read back to the same values.
  GameConfig again{};
  ASSERT_TRUE(load_config(&again));
  EXPECT_EQ(again.window_mode, 1);
  EXPECT_EQ(again.buttons[3], 4);
}

TEST_F(StartupTest, WithoutTheSystemFolderNothingStarts) {
  EXPECT_FALSE(startup());
  EXPECT_TRUE(EngineCalls().empty());
  EXPECT_FALSE(port_engine_attached());
  trace_clear();
  EXPECT_EQ(game_main(), 0);
  EXPECT_TRUE(trace_lines().empty());
}

// A scale index outside 1 to 4 in window mode ends the program before its first
// frame; the engine still starts, and ends after the 150 ms wait.
TEST_F(StartupTest, BadScaleInWindowModeEndsBeforeTheFirstFrame) {
  MakeSystemFolder();
  PutWords("system/config.hsd", {65535, 65535, 1, 0, 1, 1, 65535, 65535, 65535, 5, 0, 1, 2, 3, 4, 65535});
  EXPECT_EQ(game_main(), 0);
  const GameState& g = G();
  EXPECT_EQ(g.quit_flag, 1);
  EXPECT_STREQ(g.exit_tag, "windowサイズ設定ミス");
  EXPECT_EQ(g.timing.frame_count, 0);
  EXPECT_TRUE(Lines("ClearDrawingTarget").empty());
  EXPECT_TRUE(Lines("SetWindowScale").empty());
  EXPECT_EQ(Lines("InitEngine").size(), 1u);
  // The engine's clock is gone with it: the platform's shows the wait.
  EXPECT_GE(static_cast<int>(timeGetTime() & 0x7FFFFFFF) - g.timing.last_frame_ms, 150);
  EXPECT_FALSE(port_engine_attached());
}

struct ConfigCase {
  const char* name;
  int32_t words[16];
  std::vector<std::string> calls;  // expected among the engine calls
  std::vector<std::string> absent;
  int buttons[5];
  const char* tag;  // null: no quit tag
};

class StartupConfig : public GameRunTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(StartupConfig, FileWordsBecomeSettings) {
  const ConfigCase& c = GetParam();
  MakeSystemFolder();
  std::FILE* f = std::fopen("system/config.hsd", "wb");
  ASSERT_NE(f, nullptr);
  for (int32_t w : c.words)
    for (int b = 0; b < 4; ++b) std::fputc(static_cast<int>(static_cast<uint32_t>(w) >> (8 * b) & 0xFF), f);
  std::fclose(f);
  ASSERT_TRUE(startup());
  const std::vector<std::string> calls = EngineCalls();
  for (const std::string& want : c.calls)
    EXPECT_NE(std::find(calls.begin(), calls.end(), want), calls.end()) << want;
  for (const std::string& not_want : c.absent)
    for (const std::string& l : calls) EXPECT_NE(l.rfind(not_want, 0), 0u) << l;
  EXPECT_EQ((std::vector<int>(G().input.button_number, G().input.button_number + 5)),
            (std::vector<int>(c.buttons, c.buttons + 5)));
  if (c.tag) {
    EXPECT_STREQ(G().exit_tag, c.tag);
  } else {
    EXPECT_EQ(G().quit_flag, 0);
  }
  // The file is only read.
  EXPECT_EQ(ReadFileBytes("system/config.hsd").size(), 64u);
}

constexpr int32_t F = 65535;
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupConfig,
    ::testing::Values(
        ConfigCase{"Word2Is2FullScreen", {F, F, 2, 0, 1, 1, F, F, F, 0, 0, 1, 2, 3, 4, F},
                   {"ChangeWindowMode 0"}, {}, {1, 2, 3, 4, 5}, nullptr},
        ConfigCase{"Word2Is65535FullScreen", {F, F, F, 0, 1, 1, F, F, F, 0, 0, 1, 2, 3, 4, F},
                   {"ChangeWindowMode 0"}, {}, {1, 2, 3, 4, 5}, nullptr},
        ConfigCase{"SixteenBitsAndVSync", {F, F, 1, 1, 1, 0, F, F, F, 0, 0, 1, 2, 3, 4, F},
                   {"SetScreenMode 640 480 16 60", "SetVSyncWait 1"}, {}, {1, 2, 3, 4, 5}, nullptr},
        ConfigCase{"ButtonWordsOutOfRange", {F, F, 1, 0, 1, 1, F, F, F, 0, -1, 8, 7, 0, 3, F},
                   {}, {}, {0, 0, 8, 1, 4}, nullptr},
        ConfigCase{"ScaleIndexTwo", {F, F, 1, 0, 1, 1, F, F, F, 2, 0, 1, 2, 3, 4, F},
                   {"SetWindowScale 1.6 -1"}, {}, {1, 2, 3, 4, 5}, nullptr},
        ConfigCase{"ScaleIndexFiveInWindow", {F, F, 1, 0, 1, 1, F, F, F, 5, 0, 1, 2, 3, 4, F},
                   {"InitEngine "}, {"SetWindowScale"}, {1, 2, 3, 4, 5}, "windowサイズ設定ミス"},
        ConfigCase{"ScaleIndexFiveInFullScreenIgnored", {F, F, 0, 0, 1, 1, F, F, F, 5, 0, 1, 2, 3, 4, F},
                   {"ChangeWindowMode 0"}, {"SetWindowScale"}, {1, 2, 3, 4, 5}, nullptr}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

}  // namespace
