// Handle lookups on one thread while another thread moves the record.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "core/handle.h"
#include "core/log_support.h"
#include "wait_support.h"

namespace {

using HandleThreads = LogFileTest;

// Resizing moves the record (sanitizer heaps always do); a lookup of the handle
// on another thread finds it every time and never reads the block being freed.
// The resizes are a fixed number; the lookups run until they are done.
TEST_F(HandleThreads, LookupsHoldWhileAnotherThreadResizes) {
  constexpr int kSmall = static_cast<int>(sizeof(HandleHead)) + 16;
  constexpr int kLarge = 16 * 1024;
  constexpr int kResizes = 200;
  ASSERT_EQ(InitHandleKind(KindFile, kSmall, 8, nullptr, nullptr, "ファイル"), 0);
  const Handle h = CreateHandle(KindFile, -1);
  ASSERT_NE(h, -1);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  std::thread resizer([&] {
    for (int i = 0; i < kResizes; ++i)
      if (ResizeHandleRecord(h, (i & 1) ? kSmall : kLarge) != 0) ++failed;
    done = true;
  });
  int lookups = 0;
  int missed = 0;
  const bool ended = WaitUntil("the resizes", [&] { return done.load(); }, [&] {
    if (!GetHandleRecord(h)) ++missed;
    if (!CheckHandle(KindFile, h)) ++missed;
    if (IsHandleLoading(h) != 0) ++missed;
    ++lookups;
  });
  resizer.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(missed, 0) << "of " << lookups << " lookups";
  EXPECT_EQ(EndHandleKind(KindFile), 0);
}

}  // namespace
