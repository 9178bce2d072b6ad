// The fatal exit, each in a child process: on the main thread it runs library
// end; on another thread, and inside library end, it only dumps the allocations.
#include <thread>

#include "core/engine_support.h"
#include "core/lock.h"
#include "core/services_support.h"
#include "core/system.h"

namespace {

class FatalExit : public EngineFixture {
 protected:
  void Start() {
    if (InitEngine() != 0) std::_Exit(3);
  }
};

TEST_F(FatalExit, OnTheMainThreadRunsLibraryEndAndExitsWithMinusOne) {
  EXPECT_EXIT(
      {
        Start();
        FatalErrorF("致命的なエラー %d:%s", 7, "テスト");
      },
      ::testing::ExitedWithCode(255), "");
  std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(LinesInOrder(lines, {"致命的なエラー 7:テスト", "DirectInput 関連の終了処理... 完了",
                                   "ソフトを終了する準備が整いました", "ＣＯＭを終了... 完了", "Alloc memory dump"}));
  EXPECT_EQ(CountContaining(lines, "致命的なエラー"), 1);
}

// The main thread holds the public-call lock and waits; library end must not
// run beside it.
TEST_F(FatalExit, OnAnotherThreadOnlyDumpsAndEnds) {
  EXPECT_EXIT(
      {
        Start();
        AcquireApiLock();
        std::thread t([] { ExitOnFatalError("読み込みスレッドで致命的なエラー"); });
        t.join();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
  std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(LinesInOrder(lines, {"読み込みスレッドで致命的なエラー", "Alloc memory dump"}));
  EXPECT_EQ(CountContaining(lines, "DirectInput 関連の終了処理"), 0);
  EXPECT_EQ(CountContaining(lines, "ＣＯＭを終了"), 0);
}

// EndGraphics meets an unrecoverable error: library end does not start again.
TEST_F(FatalExit, InsideLibraryEndDoesNotRunItAgain) {
  EXPECT_EXIT(
      {
        Start();
        FakeGraphics().fatalInEnd = 1;
        EndEngine();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountContaining(lines, "グラフィックスの終了処理で回復できないエラーが起きました"), 1);
  EXPECT_EQ(CountContaining(lines, "Alloc memory dump"), 1);
  // Input ends after graphics: a second library end would have ended it.
  EXPECT_EQ(CountContaining(lines, "DirectInput 関連の終了処理"), 0);
}

}  // namespace
