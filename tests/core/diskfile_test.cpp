// The plain-disk layer read directly (no file-access thread).
#include "core/diskfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/file_support.h"
#include "core/log_support.h"

namespace {

#define HYO "\x95\x5c"
#define HYO_UTF8 "\xe8\xa1\xa8"

class DiskFileDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    data = PatternBytes(10, 3);
    t.Write("ten.bin", data);
  }
  TempFolder t;
  std::vector<uint8_t> data;
};

TEST_F(DiskFileDirect, ReadsWholeElementsOnlyAndSetsTheEndFlag) {
  DiskFile* f = DiskFileOpen("ten.bin", 0, 1, 0);
  ASSERT_NE(f, nullptr);
  uint8_t buf[16];
  std::memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(DiskFileRead(buf, 4, 3, f), 2u);
  EXPECT_EQ(DiskFileTell(f), 8);
  EXPECT_EQ(0, std::memcmp(buf, data.data(), 8));
  EXPECT_EQ(buf[8], 0xEE);
  EXPECT_EQ(DiskFileEof(f), 0);
  // Two bytes left: fewer than one element.
  EXPECT_EQ(DiskFileRead(buf, 4, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  EXPECT_EQ(DiskFileSeek(f, 0, 1), 0);
  EXPECT_EQ(DiskFileEof(f), 0);
  EXPECT_EQ(DiskFileRead(buf, 1, 16, f), 2u);
  EXPECT_EQ(buf[0], data[8]);
  EXPECT_EQ(buf[1], data[9]);
  EXPECT_EQ(DiskFileRead(buf, 1, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  EXPECT_EQ(DiskFileRead(buf, 0, 5, f), 0u);
  EXPECT_EQ(DiskFileClose(f), 0);
}

TEST_F(DiskFileDirect, SeeksFromEachOriginAndPastTheEnd) {
  DiskFile* f = DiskFileOpen("ten.bin", 0, 1, 0);
  ASSERT_NE(f, nullptr);
  struct Step {
    int64_t offset;
    int origin;
    int result;
    int64_t position;
  } steps[] = {
      {3, 0, 0, 3}, {2, 1, 0, 5}, {-1, 2, 0, 9}, {5, 7, 0, 0},  // unknown origin: the start
      {-1, 0, -1, 0}, {4, 1, 0, 4}, {-5, 1, -1, 4}, {-11, 2, -1, 4}, {100, 0, 0, 100},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(DiskFileSeek(f, s.offset, s.origin), s.result) << s.offset << " from " << s.origin;
    EXPECT_EQ(DiskFileTell(f), s.position) << s.offset << " from " << s.origin;
  }
  uint8_t b;
  EXPECT_EQ(DiskFileRead(&b, 1, 1, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  DiskFileClose(f);
}

TEST_F(DiskFileDirect, SizeTimesCountIsNotCutTo32Bits) {
  DiskFile* f = DiskFileOpen("ten.bin", 0, 1, 0);
  ASSERT_NE(f, nullptr);
  uint8_t buf[16];
  std::memset(buf, 0xEE, sizeof(buf));
  // 0x10000 x 0x10000 is 2^32: zero in 32 bits.
  EXPECT_EQ(DiskFileRead(buf, 0x10000, 0x10000, f), 0u);
  EXPECT_EQ(DiskFileEof(f), -1);
  EXPECT_EQ(DiskFileTell(f), 0);
  EXPECT_EQ(buf[0], 0xEE);
  // The same near the end: position + size x count.
  EXPECT_EQ(DiskFileSeek(f, 6, 0), 0);
  EXPECT_EQ(DiskFileRead(buf, 2, 0x80000001u, f), 2u);
  EXPECT_EQ(DiskFileTell(f), 10);
  DiskFileClose(f);
}

TEST_F(DiskFileDirect, AShortSystemReadGivesWhatWasRead) {
  DiskFile* f = DiskFileOpen("ten.bin", 0, 1, 0);
  ASSERT_NE(f, nullptr);
  t.Truncate("ten.bin", 5);  // shrinks behind the size taken at open
  uint8_t buf[10];
  EXPECT_EQ(DiskFileRead(buf, 1, 10, f), 5u);
  EXPECT_EQ(0, std::memcmp(buf, data.data(), 5));
  DiskFileClose(f);
}

TEST_F(DiskFileDirect, OpensByEnginePaths) {
  t.MakeFolder("sub");
  t.Write("sub/x.bin", data);
  t.MakeFolder(HYO_UTF8);
  t.Write(HYO_UTF8 "/y.bin", data);
  const char* paths[] = {"sub\\x.bin", "sub/x.bin", "./sub/../ten.bin", HYO "\\y.bin"};
  for (const char* p : paths) {
    DiskFile* f = DiskFileOpen(p, 0, 1, 0);
    ASSERT_NE(f, nullptr) << p;
    uint8_t b[10];
    EXPECT_EQ(DiskFileRead(b, 10, 1, f), 1u) << p;
    DiskFileClose(f);
  }
  EXPECT_EQ(DiskFileOpen("missing.bin", 0, 1, 0), nullptr);
  EXPECT_EQ(DiskFileOpen("sub", 0, 1, 0), nullptr);
  EXPECT_EQ(DiskFileOpen(nullptr, 0, 1, 0), nullptr);
}

TEST_F(DiskFileDirect, PathsLongerThan260BytesWorkAndOverLongOnesAreRefused) {
  // A path of some 570 bytes through nested folders.
  std::string rel;
  for (int i = 0; i < 6; i++) {
    rel += (i ? "/" : "") + std::string(90, static_cast<char>('a' + i));
    t.MakeFolder(rel);
  }
  t.Write(rel + "/f.bin", data);
  std::string full = t.path() + "/" + rel + "/f.bin";
  ASSERT_GT(full.size(), 550u);
  DiskFile* f = DiskFileOpen(full.c_str(), 0, 1, 0);
  ASSERT_NE(f, nullptr);
  DiskFileClose(f);
  std::string tooLong(FILE_PATH_MAX, 'x');
  EXPECT_EQ(DiskFileOpen(tooLong.c_str(), 0, 1, 0), nullptr);
  tooLong.resize(FILE_PATH_MAX - 1);  // fits the buffer, but no such file
  EXPECT_EQ(DiskFileOpen(tooLong.c_str(), 0, 1, 0), nullptr);
}

TEST(DiskFolder, SetAndGetTheCurrentFolder) {
  TempFolder t;
  t.MakeFolder(HYO_UTF8);
  EXPECT_NE(DiskSetDir(HYO), 0);
  char buf[FILE_PATH_MAX];
  int n = DiskGetDir(buf);
  EXPECT_EQ(std::string(buf), t.path() + "/" HYO);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  EXPECT_EQ(DiskSetDir("no-such-folder"), 0);
}

TEST(DiskSearch, FillsFindRecords) {
  TempFolder t;
  t.Write("a.png", PatternBytes(12, 0));
  t.Write("b.png", PatternBytes(34, 0));
  t.MakeFolder("c.png");
  // 2001-02-03 04:05:06 UTC
  struct timespec ts[2] = {{981173106, 0}, {981173106, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (t.path() + "/b.png").c_str(), ts, 0), 0);
  time_t when = 981173106;
  struct tm local;
  localtime_r(&when, &local);

  FindRecord r;
  FindHandle h = DiskFindFirst("*.png", &r);
  ASSERT_NE(h, -1);
  EXPECT_STREQ(r.name, "a.png");
  EXPECT_EQ(r.sizeLow, 12u);
  EXPECT_EQ(r.sizeHigh, 0u);
  EXPECT_EQ(r.directory, 0u);
  ASSERT_EQ(DiskFindNext(h, &r), 0);
  EXPECT_STREQ(r.name, "b.png");
  EXPECT_EQ(r.sizeLow, 34u);
  int want[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  for (int i = 0; i < 6; i++) EXPECT_EQ(r.lastWrite[i], want[i]) << i;
  ASSERT_EQ(DiskFindNext(h, nullptr), 0);  // c.png, not filled in
  EXPECT_STREQ(r.name, "b.png");
  EXPECT_EQ(DiskFindNext(h, &r), -1);
  EXPECT_EQ(DiskFindClose(h), 0);
  EXPECT_EQ(DiskFindFirst("*.gif", &r), -1);
  EXPECT_EQ(DiskFindFirst("missing\\*", nullptr), -1);
  EXPECT_EQ(DiskFindClose(-1), -1);
}

TEST(DiskTemp, TwoTemporaryFilesInARowDiffer) {
  TempFolder t;
  const char* old = getenv("TMPDIR");
  std::string oldTmp = old ? old : "";
  setenv("TMPDIR", t.path().c_str(), 1);
  char a[FILE_PATH_MAX], b[FILE_PATH_MAX];
  FsFile* fa = CreateTempFile(a);
  FsFile* fb = CreateTempFile(b);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(t.path() + "/tmp", 0), 0u) << a;
  EXPECT_EQ(FsWrite(fa, "0123456789", 10), 10);
  FsClose(fa);
  FsClose(fb);
  DiskFile* f = DiskFileOpen(a, 0, 1, 0);
  ASSERT_NE(f, nullptr);
  char text[11] = {};
  EXPECT_EQ(DiskFileRead(text, 10, 1, f), 1u);
  EXPECT_STREQ(text, "0123456789");
  DiskFileClose(f);
  FsFile* fc = CreateTempFile(nullptr);
  ASSERT_NE(fc, nullptr);
  FsClose(fc);
  if (old) setenv("TMPDIR", oldTmp.c_str(), 1);
  else unsetenv("TMPDIR");
}

class FileLayerLog : public LogFileTest {};

TEST_F(FileLayerLog, RefusedPathsAreLogged) {
  std::string tooLong(FILE_PATH_MAX, 'x');
  EXPECT_EQ(DiskFileOpen(tooLong.c_str(), 0, 1, 0), nullptr);
  EXPECT_NE(LogText().find("ファイルパスが長すぎます\r\n"), std::string::npos);
  char out[FILE_PATH_MAX];
  std::string base = "/" + std::string(FILE_PATH_MAX, 'b');
  EXPECT_EQ(MakeFullPath("a", out, base.c_str()), -1);
  EXPECT_NE(LogText().find("パスが長すぎます\r\n", LogText().find("ファイルパスが長すぎます") + 4), std::string::npos);
}

TEST_F(FileLayerLog, OpensOfMissingFilesAreSilent) {
  TempFolder t;
  EXPECT_EQ(DiskFileOpen("missing.bin", 0, 1, 0), nullptr);
  EXPECT_EQ(DiskFileOpen("missing.bin", 1, 1, 1), nullptr);  // found missing before a thread starts
  t.Write("f.bin", PatternBytes(4, 0));
  DiskFile* f = DiskFileOpen("f.bin", 1, 1, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DiskFileClose(f), 0);
  EXPECT_EQ(StripTimeStamps(LogText()), "");
}

}  // namespace
