// The tests' own wait: a deadline of real time, also while the engine's clock is
// virtual, and a failure that names what was awaited.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "platform/os/os.h"
#include "wait_support.h"

namespace {

TEST(TestWait, GivesUpAfterTheBoundOfRealTimeNamingWhatItAwaited) {
  SetClockMode(ClockMode::Virtual);
  const DWORD virtualBefore = timeGetTime();
  int steps = 0;
  bool result = true;
  uint64_t waited = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        const uint64_t start = RealMonotonicNs();
        result = WaitUntil("the moon", [] { return false; }, [&steps] { ++steps; }, 40);
        waited = RealMonotonicNs() - start;
      },
      "waiting for the moon");
  EXPECT_FALSE(result);
  EXPECT_GE(waited, 40000000u);
  EXPECT_GT(steps, 1);
  EXPECT_LT(timeGetTime() - virtualBefore, 5u);  // the engine's clock was left alone
}

}  // namespace
