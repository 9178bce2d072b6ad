// Pad-to-key map changes from another thread while the main thread reads the pads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "core/engine_support.h"
#include "core/input.h"
#include "core/system.h"
#include "platform/input/input.h"
#include "wait_support.h"

namespace {

using InputThreads = EngineFixture;

// A row of the map is replaced whole under the public-call lock: with Z held and
// Z moving between the row's first and last entry, bit 4 never reads as clear.
TEST_F(InputThreads, KeyMapRowIsNeverSeenHalfWritten) {
  ASSERT_EQ(InitEngine(), 0);
  ScriptKey(DIK_Z, 1);
  SetPadKeyMap(1, 0x10, DIK_Z, 0, 0, 0);
  std::atomic<bool> done{false};
  std::thread writer([&done] {
    for (int i = 0; i < 10000; ++i) {
      if (i & 1) SetPadKeyMap(1, 0x10, DIK_Z, 0, 0, 0);
      else SetPadKeyMap(1, 0x10, 0, 0, 0, DIK_Z);
    }
    done = true;
  });
  int reads = 0;
  int clear = 0;
  const bool ended = WaitUntil("the key-map writer", [&] { return done.load(); }, [&] {
    if (!(GetPadState(PAD_INPUT_KEYBOARD | 1) & 0x10)) ++clear;
    ++reads;
  });
  writer.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(clear, 0) << "of " << reads << " reads";
}

}  // namespace
