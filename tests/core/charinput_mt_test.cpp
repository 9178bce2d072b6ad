// Key-input handles read from another thread while the main thread makes and
// deletes them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/charinput.h"
#include "core/engine_support.h"
#include "core/system.h"
#include "wait_support.h"

namespace {

using KeyInputThreads = EngineFixture;

// A reader sees either a live record (empty text, not ended) or an invalid
// handle, never a record that is being freed. Each field lives until the reader
// has read it once, so every round races a deletion with reads in flight.
TEST_F(KeyInputThreads, ReadsFromAnotherThreadSeeWholeRecords) {
  constexpr int kRounds = 200;
  ASSERT_EQ(InitEngine(), 0);
  std::atomic<Handle> current{-1};
  std::atomic<int> round{-1};  // set after current
  std::atomic<int> seenRound{-1};
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::atomic<int> live{0};
  std::thread reader([&] {
    char text[16];
    while (!stop) {
      const int r = round.load();
      const Handle h = current.load();
      const int ended = CheckKeyInputEnded(h);
      text[0] = 'x';
      const int length = GetKeyInputString(text, sizeof text, h);
      if (ended != -1 && ended != 0) ++odd;
      if (length != -1 && (length != 0 || text[0] != 0)) ++odd;
      if (length == 0) ++live;
      seenRound = r;
    }
  });
  int made = 0;
  for (int i = 0; i < kRounds; ++i) {
    const Handle h = MakeKeyInput(8, 0, 0, 0, 0);
    if (h == -1) break;
    ++made;
    current = h;
    round = i;
    if (!WaitUntil("the reader to read the field", [&] { return seenRound.load() == i; })) break;
    EXPECT_EQ(DeleteKeyInput(h), 0);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(made, kRounds);
  EXPECT_EQ(odd.load(), 0) << live.load() << " reads of a live record";
  EXPECT_GE(live.load(), made);
}

}  // namespace
