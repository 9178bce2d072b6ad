// Loader threads and the main thread open, read, search and close files of one
// shared archive at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "archive_support.h"
#include "core/archivefile.h"
#include "platform/os/fs.h"

namespace {

using archtest::Build, archtest::File, archtest::Folder, archtest::Pattern, archtest::TempDir, archtest::Text,
      archtest::Version;

TEST(ArchiveFilesThreaded, OpensReadsAndSearchesAtOnce) {
  TempDir dir;
  char oldDir[FILE_PATH_MAX];
  ASSERT_GT(FsGetCurrentDir(oldDir, sizeof(oldDir)), 0u);
  ASSERT_TRUE(FsSetCurrentDir(dir.path().c_str()));
  SetArchiveExtension("hsd");
  const auto big = Pattern(20000, 3);
  zvapack::Node tree = Folder("", {File("a.png", Text("archive a")), Folder("sub", {File("b.png", big)})});
  dir.Write("grp.hsd", Build(tree, Version(5)));
  dir.Write("plain.txt", Text("plain"));

  std::atomic<int> failures{0};
  auto reader = [&](int seed) {
    for (int i = 0; i < 150; i++) {
      const int which = (i + seed) % 3;
      const char* path = which == 0 ? "grp/a.png" : which == 1 ? "grp/sub/b.png" : "plain.txt";
      FileHandle h = ArchiveFileOpen(path, 0, 1, 0);
      if (h == 0) {
        failures++;
        continue;
      }
      std::vector<uint8_t> got;
      uint8_t buf[4096];
      uint32_t n;
      while ((n = ArchiveFileRead(buf, 1, sizeof(buf), h)) > 0) got.insert(got.end(), buf, buf + n);
      const std::vector<uint8_t> want = which == 0 ? Text("archive a") : which == 1 ? big : Text("plain");
      if (got != want) failures++;
      if (ArchiveFileClose(h) != 0) failures++;
    }
  };
  auto searcher = [&]() {
    for (int i = 0; i < 150; i++) {
      FindRecord rec;
      FindHandle f = ArchiveFindFirst(i % 2 ? "grp/sub/*.png" : "grp/*", &rec);
      if (f == -1) {
        failures++;
        continue;
      }
      int found = 1;
      while (ArchiveFindNext(f, &rec) == 0) found++;
      if (found != (i % 2 ? 1 : 3)) failures++;
      ArchiveFindClose(f);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) threads.emplace_back(reader, t);
  threads.emplace_back(searcher);
  for (auto& t : threads) t.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(GetOpenArchiveFileCount(), 0);
  int referenced = 0;
  for (int i = 0; i < ARCHIVE_SHARED_MAX; i++)
    if (SharedArchiveRecord* r = GetSharedArchiveRecord(i)) referenced += r->refCount;
  EXPECT_EQ(referenced, 0);
  FreeUnreferencedArchives();
  EXPECT_EQ(GetSharedArchiveCount(), 0);
  FsSetCurrentDir(oldDir);
}

}  // namespace
