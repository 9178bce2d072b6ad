// A running game for the start-up and loop tests: the engine with its own
// services, headless on a 1920 x 1080 desktop with the virtual clock, a fresh
// folder as the current one (with or without "system/"), the trace on, and
// scripted keys.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/log_support.h"
#include "core/system.h"
#include "core/window.h"
#include "d3d9/display.h"
#include "platform/gdi/present_hooks.h"
#include "platform/window/window.h"
#include "draw_port.h"
#include "game_state.h"
#include "game_trace.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "res_table_hooks.h"
#include "startup.h"

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockMode(ClockMode::Virtual);
    SelectWindowBackend("headless");
    SetHeadlessDesktop(1920, 1080, 32);
    SelectInputBackend("scripted");
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    reset_game();
    res_port_reset();
    res_port_fake_sounds(true);
    trace_enable(true);
  }
  void TearDown() override {
    port_attach_engine(false);
    res_port_reset();
    trace_enable(false);
    trace_clear();
    EndEngine();  // goes back to the folder the engine started in, the test's own
    EXPECT_EQ(chdir(home_.c_str()), 0);
    SetDisplayDevice(nullptr);
    ResetPresentationForTest();
    RemoveFolder(folder_);
  }
  static void MakeSystemFolder() { ASSERT_EQ(mkdir("system", 0755), 0); }
  static void PutWords(const char* path, std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * b)));
    std::FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

 public:
  // The system folder and the default configuration, then start-up.
  void Start() {
    MakeSystemFolder();
    ASSERT_TRUE(startup());
  }
  // The keys down from now on (all others up); the clock moves on, so that the
  // pads are read anew.
  static void Keys(std::initializer_list<int> keys) {
    ScriptReleaseAllKeys();
    for (int k : keys) ScriptKey(k, 1);
    VirtualClockAdvanceUs(1000);
  }
  // The trace lines of one call.
  static std::vector<std::string> Lines(const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines())
      if (l.rfind(call + " ", 0) == 0) out.push_back(l);
    return out;
  }

 protected:
  std::string home_, folder_;
};
