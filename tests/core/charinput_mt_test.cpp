// Key-input handles read from another thread while the main thread makes and
// deletes them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/charinput.h"
#include "core/engine_support.h"
#include "core/system.h"

namespace {

using KeyInputThreads = EngineFixture;

// A reader sees either a live record (empty text, not ended) or an invalid
// handle, never a record that is being freed.
TEST_F(KeyInputThreads, ReadsFromAnotherThreadSeeWholeRecords) {
  ASSERT_EQ(InitEngine(), 0);
  std::atomic<Handle> current{-1};
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::atomic<int> live{0};
  std::thread reader([&] {
    char text[16];
    while (!stop) {
      const Handle h = current.load();
      const int ended = CheckKeyInputEnded(h);
      text[0] = 'x';
      const int length = GetKeyInputString(text, sizeof text, h);
      if (ended != -1 && ended != 0) ++odd;
      if (length != -1 && (length != 0 || text[0] != 0)) ++odd;
      if (length == 0) ++live;
    }
  });
  int made = 0;
  for (int i = 0; i < 2000; ++i) {
    const Handle h = MakeKeyInput(8, 0, 0, 0, 0);
    if (h == -1) break;
    ++made;
    current = h;
    std::this_thread::yield();
    EXPECT_EQ(DeleteKeyInput(h), 0);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(made, 2000);
  EXPECT_EQ(odd.load(), 0) << live.load() << " reads of a live record";
}

}  // namespace
