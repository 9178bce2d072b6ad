// Queued graph loads: with loading switched on the handle comes back at once,
// marked loading, and a loader thread loads it; a failed load deletes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/asyncload.h"
#include "core/file.h"
#include "core/handle.h"
#include "core/lock.h"
#include "core/log_support.h"
#include "core/memory.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/image/imageload_support.h"
#include "platform/os/os.h"
#include "wait_support.h"

using namespace imgtest;

namespace {

class QueuedGraphLoadTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    ASSERT_EQ(InitGraphHandleKind(), 0);
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    SetAsyncLoadFlag(1);
  }
  void TearDown() override {
    SetAsyncLoadFlag(0);
    EXPECT_EQ(EndAsyncLoad(), 0);
    EndHandleKind(KindGraph);
    LogFileTest::TearDown();
  }
  static int GraphCount() {
    HandleKindManager* m = GetHandleKindManager(KindGraph);
    EnterLock(&m->lock);
    const int n = m->count;
    LeaveLock(&m->lock);
    return n;
  }
  std::string WritePngFile(const std::string& name) {
    PngFile f;
    f.width = 2;
    f.height = 1;
    f.rows = {{0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}};
    const Bytes data = WritePng(f);
    const std::string path = folder_ + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    return path;
  }
};

TEST_F(QueuedGraphLoadTest, LoadRunsOnALoaderThread) {
  const std::string path = WritePngFile("queued.png");
  const int g = LoadGraphFromFile(path.c_str(), 0);
  ASSERT_NE(g, -1);
  // Queued, with no loader thread yet: loading, and hidden from the ordinary lookups.
  EXPECT_EQ(GetAsyncLoadCount(), 1);
  EXPECT_NE(GetGraphRecord(g, 1), nullptr);
  EXPECT_EQ(IsGraphReady(g), 0);
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);
  WaitUntil("the queued load", [&] { return IsGraphReady(g) == 1; }, [] { RunMainThreadRequests(); });
  const GraphRecord* r = GetGraphRecord(g, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->w, 2);
  EXPECT_EQ(r->h, 1);
  const uint8_t* p = r->view.pixels + 4;
  EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 0xA0B0C0);
  ASSERT_NE(r->restoreInfo, nullptr);
  EXPECT_STREQ(r->restoreInfo->fileName, path.c_str());
  EXPECT_EQ(DestroyGraph(g, 0), 0);
}

TEST_F(QueuedGraphLoadTest, FailedLoadDeletesItsHandle) {
  char full[FILE_PATH_MAX];
  ASSERT_EQ(MakeFullPath("gone.png", full, nullptr), 0);
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);
  const int g = LoadGraphFromFile("gone.png", 0);
  ASSERT_NE(g, -1);
  // The record goes before the kind's count drops: wait for the count, read under the kind's lock.
  WaitUntil("the failed load", [&] { return GraphCount() == 0; }, [] { RunMainThreadRequests(); });
  EXPECT_EQ(GetGraphRecord(g, 1), nullptr);
  WaitUntil("the log line", [&] {
    return LogText().find(std::string("画像ファイル ") + full + " がありません") != std::string::npos;
  });
}

// The handle knows its queue slot: deleting it before a loader runs takes the
// load off the queue.
TEST_F(QueuedGraphLoadTest, DeletingAQueuedLoadTakesItOffTheQueue) {
  const std::string path = WritePngFile("dropped.png");
  const int first = LoadGraphFromFile(path.c_str(), 0);
  const int second = LoadGraphFromFile(path.c_str(), 0);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  EXPECT_EQ(GetAsyncLoadCount(), 2);
  EXPECT_EQ(DestroyGraph(second, 0), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 1);
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);
  WaitUntil("the remaining load", [&] { return IsGraphReady(first) == 1; }, [] { RunMainThreadRequests(); });
  EXPECT_EQ(GetGraphRecord(second, 1), nullptr);
  EXPECT_EQ(GraphCount(), 1);
}

}  // namespace
