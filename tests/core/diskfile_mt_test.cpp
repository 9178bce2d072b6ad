// The plain-disk layer served by its file-access thread (cache and asynchronous modes).
#include <gtest/gtest.h>

#include <condition_variable>  // also brings the clocks; <chrono> itself does not build under CP932
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/diskfile.h"
#include "core/diskfile_hooks.h"
#include "core/file.h"
#include "core/file_support.h"
#include "wait_support.h"

namespace {

struct Mode {
  int cache;
  int async;
  const char* name;
};

// Waits for an asynchronous read: is-idle is what callers poll.
void WaitIdle(DiskFile* f, WaitSite where = WaitSite::current()) {
  WaitUntil("the file-access thread to go idle", [f] { return DiskFileIsIdle(f) != 0; }, {}, kWaitBoundMs, where);
}

class Threaded : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    data = PatternBytes(10, 4);
    t.Write("ten.bin", data);
  }
  uint32_t Read(void* buf, uint32_t size, uint32_t count, DiskFile* f) {
    uint32_t n = DiskFileRead(buf, size, count, f);
    if (GetParam().async) WaitIdle(f);
    return n;
  }
  TempFolder t;
  std::vector<uint8_t> data;
};

TEST_P(Threaded, ReadSeekTellAndEndLikeADirectFile) {
  DiskFile* f = DiskFileOpen("ten.bin", GetParam().cache, 1, GetParam().async);
  ASSERT_NE(f, nullptr);
  uint8_t buf[16];
  std::memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(Read(buf, 4, 3, f), 2u);
  EXPECT_EQ(DiskFileTell(f), 8);
  EXPECT_EQ(0, std::memcmp(buf, data.data(), 8));
  EXPECT_EQ(buf[8], 0xEE);
  EXPECT_EQ(Read(buf, 4, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  // A read right after a seek starts once the seek is done.
  EXPECT_EQ(DiskFileSeek(f, 3, 0), 0);
  EXPECT_EQ(DiskFileEof(f), 0);
  EXPECT_EQ(Read(buf, 1, 5, f), 5u);
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 3, 5));
  EXPECT_EQ(DiskFileSeek(f, -2, 2), 0);
  EXPECT_EQ(Read(buf, 2, 1, f), 1u);
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 8, 2));
  EXPECT_EQ(DiskFileIsIdle(f), 1);  // the read has ended; a seek would not be waited for
  EXPECT_EQ(DiskFileSeek(f, 100, 0), 0);
  EXPECT_EQ(DiskFileTell(f), 100);
  EXPECT_EQ(Read(buf, 1, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  EXPECT_EQ(DiskFileSeek(f, -1, 0), -1);
  EXPECT_EQ(DiskFileTell(f), 100);
  EXPECT_EQ(DiskFileClose(f), 0);
}

TEST_P(Threaded, ThroughTheFileTable) {
  SetFileFuncs(GetPlainFileFuncs());
  FileHandle h = FileOpen("ten.bin", GetParam().cache, 1, GetParam().async);
  ASSERT_NE(h, 0u);
  uint8_t buf[10];
  EXPECT_EQ(FileSeek(h, 2, 0), 0);
  EXPECT_EQ(FileRead(buf, 2, 4, h), 4u);
  WaitIdle(reinterpret_cast<DiskFile*>(h));  // the plain set's handle is the file object
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 2, 8));
  EXPECT_EQ(FileTell(h), 10);
  EXPECT_EQ(FileRead(buf, 1, 1, h), 0u);
  EXPECT_NE(FileEof(h), 0);
  EXPECT_EQ(FileClose(h), 0);
}

TEST_P(Threaded, MissingFileFailsAndEndsTheThread) {
  EXPECT_EQ(DiskFileOpen("missing.bin", GetParam().cache, 1, GetParam().async), nullptr);
  t.MakeFolder("dir");
  EXPECT_EQ(DiskFileOpen("dir", GetParam().cache, 1, GetParam().async), nullptr);
}

TEST_P(Threaded, CloseWaitsForAPendingRead) {
  std::vector<uint8_t> big = PatternBytes(3 << 20, 8);
  t.Write("big.bin", big);
  DiskFile* f = DiskFileOpen("big.bin", GetParam().cache, 1, GetParam().async);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> buf(big.size());
  EXPECT_EQ(DiskFileRead(buf.data(), 1024, 3 << 10, f), 3u << 10);
  EXPECT_EQ(DiskFileClose(f), 0);
  EXPECT_EQ(buf, big);
}

INSTANTIATE_TEST_SUITE_P(Modes, Threaded,
                         ::testing::Values(Mode{1, 0, "Cache"}, Mode{0, 1, "Async"}, Mode{1, 1, "CacheAsync"}),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

TEST(ThreadedRead, SynchronousReadGivesWhatWasRead) {
  TempFolder t;
  std::vector<uint8_t> data = PatternBytes(10, 4);
  t.Write("ten.bin", data);
  DiskFile* f = DiskFileOpen("ten.bin", 1, 1, 0);
  ASSERT_NE(f, nullptr);
  t.Truncate("ten.bin", 5);  // shrinks behind the size taken at open
  uint8_t buf[10];
  EXPECT_EQ(DiskFileRead(buf, 1, 10, f), 5u);
  EXPECT_EQ(0, std::memcmp(buf, data.data(), 5));
  EXPECT_EQ(DiskFileRead(buf, 2, 1, f), 0u);
  DiskFileClose(f);
}

// ---- the read-ahead cache ----

// What the file-access thread reports after each idle top-up.
struct CacheWatch {
  std::mutex m;
  std::condition_variable cv;
  int64_t offset = -1;
  uint32_t fill = 0;
} g_watch;

void OnTopUp(DiskFile*, int64_t offset, uint32_t fill) {
  {
    std::lock_guard<std::mutex> lk(g_watch.m);
    g_watch.offset = offset;
    g_watch.fill = fill;
  }
  g_watch.cv.notify_all();
}

// Waits until the cache holds fill bytes from offset.
bool WaitForCache(int64_t offset, uint32_t fill) {
  std::unique_lock<std::mutex> lk(g_watch.m);
  return g_watch.cv.wait_for(lk, std::chrono::milliseconds(kWaitBoundMs),
                             [&] { return g_watch.offset == offset && g_watch.fill == fill; });
}

class ReadAhead : public ::testing::Test {
 protected:
  static constexpr size_t kSize = 300 * 1024;
  void SetUp() override {
    before = PatternBytes(kSize, 1);
    after = PatternBytes(kSize, 2);
    t.Write("stream.bin", before);
    SetDiskFileCacheHook(OnTopUp);
    f = DiskFileOpen("stream.bin", 1, 1, 0);
    ASSERT_NE(f, nullptr);
  }
  void TearDown() override {
    if (f) {
      EXPECT_EQ(DiskFileClose(f), 0);
    }
    SetDiskFileCacheHook(nullptr);
  }
  // Rewrites the whole file: bytes that still come from the cache are the old ones.
  void ChangeFile(const std::vector<uint8_t>& bytes) { t.Patch("stream.bin", 0, bytes); }
  bool Equal(const std::vector<uint8_t>& got, const std::vector<uint8_t>& src, size_t at) {
    return std::memcmp(got.data(), src.data() + at, got.size()) == 0;
  }
  TempFolder t;
  std::vector<uint8_t> before, after;
  DiskFile* f = nullptr;
};

TEST_F(ReadAhead, SequentialReadsComeFromTheCacheAcrossItsEnd) {
  // While idle the thread fills 128 KB from the start.
  ASSERT_TRUE(WaitForCache(0, DISK_FILE_CACHE_SIZE));
  ChangeFile(after);
  std::vector<uint8_t> a(100 * 1024);
  EXPECT_EQ(DiskFileRead(a.data(), 1024, 100, f), 100u);
  EXPECT_TRUE(Equal(a, before, 0));
  // 28 KB are left in the cache; the rest of this read comes from the disk.
  std::vector<uint8_t> b(50 * 1024);
  EXPECT_EQ(DiskFileRead(b.data(), 1, b.size(), f), b.size());
  const size_t left = DISK_FILE_CACHE_SIZE - a.size();
  EXPECT_EQ(0, std::memcmp(b.data(), before.data() + a.size(), left));
  EXPECT_EQ(0, std::memcmp(b.data() + left, after.data() + DISK_FILE_CACHE_SIZE, b.size() - left));
  EXPECT_EQ(DiskFileTell(f), 150 * 1024);
  // The cache restarts behind that read and fills again.
  ASSERT_TRUE(WaitForCache(150 * 1024, DISK_FILE_CACHE_SIZE));
  ChangeFile(before);
  std::vector<uint8_t> c(kSize - 150 * 1024 + 7);
  EXPECT_EQ(DiskFileRead(c.data(), 1, c.size(), f), c.size() - 7);
  EXPECT_EQ(0, std::memcmp(c.data(), after.data() + 150 * 1024, DISK_FILE_CACHE_SIZE));
  EXPECT_EQ(0, std::memcmp(c.data() + DISK_FILE_CACHE_SIZE, before.data() + 150 * 1024 + DISK_FILE_CACHE_SIZE,
                           kSize - 150 * 1024 - DISK_FILE_CACHE_SIZE));
  EXPECT_EQ(DiskFileRead(c.data(), 1, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
}

TEST_F(ReadAhead, AReadElsewhereBypassesTheCacheAndRestartsItBehindTheRead) {
  ASSERT_TRUE(WaitForCache(0, DISK_FILE_CACHE_SIZE));
  ChangeFile(after);
  std::vector<uint8_t> a(1000);
  ASSERT_EQ(DiskFileSeek(f, 200000, 0), 0);
  EXPECT_EQ(DiskFileRead(a.data(), 1, a.size(), f), a.size());
  EXPECT_TRUE(Equal(a, after, 200000));
  ASSERT_TRUE(WaitForCache(201000, kSize - 201000));
  ChangeFile(before);
  EXPECT_EQ(DiskFileRead(a.data(), 1, a.size(), f), a.size());
  EXPECT_TRUE(Equal(a, after, 201000));  // from the cache
  // A seek empties the cache: back at the start the file's bytes of now are read.
  ASSERT_EQ(DiskFileSeek(f, 0, 0), 0);
  EXPECT_EQ(DiskFileRead(a.data(), 1, a.size(), f), a.size());
  EXPECT_TRUE(Equal(a, before, 0));
}

}  // namespace
