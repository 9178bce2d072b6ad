// Asynchronous loading without loader threads: argument blocks, the entry table,
// and the refusals before set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/asyncload.h"
#include "core/asyncload_hooks.h"
#include "core/syslib.h"
#include "platform/os/os.h"

namespace {

TEST(AsyncArgTest, MeasureThenFillRoundTrip) {
  static const uint8_t blob[5] = {1, 2, 3, 0, 250};
  int local = 0;
  const uintptr_t pointer = reinterpret_cast<uintptr_t>(&local);

  auto put = [&](uint8_t* block, uint32_t* off) {
    EXPECT_EQ(PutAsyncArgU32(block, off, 0xDEADBEEFu), 0);
    EXPECT_EQ(PutAsyncArgPtr(block, off, pointer), 0);
    EXPECT_EQ(PutAsyncArgBlob(block, off, blob, sizeof blob), 0);
    EXPECT_EQ(PutAsyncArgString(block, off, "grp/表.png"), 0);
    EXPECT_EQ(PutAsyncArgString(block, off, nullptr), 0);
    EXPECT_EQ(PutAsyncArgString(block, off, ""), 0);
    EXPECT_EQ(PutAsyncArgBlob(block, off, nullptr, 0), 0);
    EXPECT_EQ(PutAsyncArgU32(block, off, 7), 0);
  };
  uint32_t size = 0;
  put(nullptr, &size);
  const uint32_t expected = 4 + sizeof(uintptr_t) + (2 + 5) + (2 + std::strlen("grp/表.png") + 1) + 2 + 3 + 2 + 4;
  EXPECT_EQ(size, expected);

  AsyncLoadEntry* e = AllocAsyncLoadEntry(size);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->argSize, size);
  EXPECT_EQ(e->args, reinterpret_cast<uint8_t*>(e + 1));
  uint32_t filled = 0;
  put(e->args, &filled);
  EXPECT_EQ(filled, size);

  uint32_t off = 0;
  EXPECT_EQ(GetAsyncArgU32(e->args, &off), 0xDEADBEEFu);
  EXPECT_EQ(GetAsyncArgPtr(e->args, &off), pointer);  // all 64 bits survive
  uint32_t blobSize = 0;
  const void* b = GetAsyncArgBlob(e->args, &off, &blobSize);
  EXPECT_EQ(blobSize, 5u);
  EXPECT_EQ(std::memcmp(b, blob, 5), 0);
  EXPECT_STREQ(GetAsyncArgString(e->args, &off), "grp/表.png");
  EXPECT_EQ(GetAsyncArgString(e->args, &off), nullptr);
  const char* empty = GetAsyncArgString(e->args, &off);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  GetAsyncArgBlob(e->args, &off, &blobSize);
  EXPECT_EQ(blobSize, 0u);
  EXPECT_EQ(GetAsyncArgU32(e->args, &off), 7u);
  EXPECT_EQ(off, size);
  FreeAsyncLoadEntry(e);
}

TEST(AsyncArgTest, OverlongItemsAreRefused) {
  std::string big(70000, 'x');
  uint32_t off = 0;
  EXPECT_EQ(PutAsyncArgBlob(nullptr, &off, big.data(), 65534), -1);
  EXPECT_EQ(PutAsyncArgString(nullptr, &off, big.c_str()), -1);
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(PutAsyncArgBlob(nullptr, &off, big.data(), 65533), 0);
  EXPECT_EQ(off, 65535u);
}

void Unused(AsyncLoadEntry*) {}

class AsyncQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSysLibs();
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  }
  void TearDown() override { EndAsyncLoad(); }
  static AsyncLoadEntry* Queue() {
    AsyncLoadEntry* e = AllocAsyncLoadEntry(4);
    e->func = Unused;
    EXPECT_EQ(AddAsyncLoadEntry(e), 0);
    return e;
  }
};

TEST_F(AsyncQueueTest, SlotsAndEndIndex) {
  AsyncLoadEntry* a = Queue();
  AsyncLoadEntry* b = Queue();
  AsyncLoadEntry* c = Queue();
  EXPECT_EQ(a->slot, 0);
  EXPECT_EQ(b->slot, 1);
  EXPECT_EQ(c->slot, 2);
  EXPECT_EQ(a->running, 0);
  EXPECT_EQ(GetAsyncLoadCount(), 3);
  // The last slot freed: the next entry reuses it.
  EXPECT_EQ(DeleteAsyncLoadEntry(2, 1), 0);
  EXPECT_EQ(Queue()->slot, 2);
  // A middle slot freed: the end index stays.
  EXPECT_EQ(DeleteAsyncLoadEntry(1, 0), 0);
  EXPECT_EQ(Queue()->slot, 3);
  EXPECT_EQ(DeleteAsyncLoadEntry(1, 0), -1);
  EXPECT_EQ(DeleteAsyncLoadEntry(-1, 0), -1);
  EXPECT_EQ(DeleteAsyncLoadEntry(ASYNC_LOAD_MAX_ENTRIES, 0), -1);
  // Freed from the top down to nothing: slots start again at 0.
  EXPECT_EQ(DeleteAsyncLoadEntry(3, 0), 0);
  EXPECT_EQ(DeleteAsyncLoadEntry(2, 0), 0);
  EXPECT_EQ(DeleteAsyncLoadEntry(0, 0), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
  EXPECT_EQ(Queue()->slot, 0);
  EXPECT_EQ(DeleteAsyncLoadEntry(0, 0), 0);
}

TEST_F(AsyncQueueTest, QueuedEntryFreedThroughFreeAsyncLoadEntry) {
  AsyncLoadEntry* a = Queue();
  FreeAsyncLoadEntry(a);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
}

TEST_F(AsyncQueueTest, NoThreadsMeansNothingRunsAndThePumpServesNothing) {
  Queue();
  EXPECT_EQ(RunMainThreadRequests(), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 1);
  EXPECT_EQ(GetAsyncLoadRunningCount(), 0);
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(InitAsyncLoad(GetCurrentThreadId()), -1);
  DeleteAsyncLoadEntry(0, 0);
}

TEST(AsyncLoadSetupTest, RefusalsBeforeSetUp) {
  AsyncLoadEntry* e = AllocAsyncLoadEntry(0);
  EXPECT_EQ(AddAsyncLoadEntry(e), -1);
  FreeAsyncLoadEntry(e);
  EXPECT_EQ(AddAsyncLoadEntry(nullptr), -1);
  EXPECT_EQ(RunMainThreadRequests(), -1);
  EXPECT_EQ(StartAsyncLoadThreads(4), -1);
  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(EndAsyncLoad(), -1);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
  EXPECT_EQ(IsAsyncLoadThread(), 0);
}

TEST(AsyncLoadDeathTest, RequestFromAnotherThreadIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitAsyncLoad(GetCurrentThreadId());
        MainThreadRequest r{};
        RequestMainThreadCall(&r);
      },
      ::testing::ExitedWithCode(255), "");
}

}  // namespace
