#include "core/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/diskfile.h"
#include "core/file_support.h"
#include "core/handle.h"

namespace {

#define HYO "\x95\x5c"
#define HYO_UTF8 "\xe8\xa1\xa8"

// ---- the installed table ----

// A set that only differs from the plain one in its is-idle slot.
int OtherIsIdle(FileHandle) { return 7; }
FileFuncTable WithOtherIsIdle() {
  FileFuncTable t = *GetPlainFileFuncs();
  t.isIdle = OtherIsIdle;
  return t;
}

bool Same(const FileFuncTable& a, const FileFuncTable& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(FileFuncs, DefaultSetFollowsTheArchiveFlag) {
  FileFuncTable archiveSet = WithOtherIsIdle();
  SetArchiveFileFuncSet(&archiveSet);  // the default set is installed: it follows
  EXPECT_TRUE(Same(*GetFileFuncTable(), archiveSet));
  EXPECT_EQ(IsDefaultFileFuncs(), 1);
  EXPECT_EQ(SetUseArchive(0), 0);
  EXPECT_TRUE(Same(*GetFileFuncTable(), *GetPlainFileFuncs()));
  EXPECT_EQ(IsDefaultFileFuncs(), 1);
  EXPECT_EQ(SetUseArchive(5), 0);
  EXPECT_EQ(GetUseArchive(), 1);
  EXPECT_TRUE(Same(*GetFileFuncTable(), archiveSet));
  EXPECT_EQ(SetUseArchive(1), 0);  // no change
  EXPECT_TRUE(Same(*GetFileFuncTable(), archiveSet));
}

int OwnIsIdle(FileHandle) { return 8; }

TEST(FileFuncs, ACallersTableStaysInstalled) {
  FileFuncTable own = *GetPlainFileFuncs();
  own.isIdle = OwnIsIdle;
  EXPECT_EQ(SetFileFuncs(&own), 0);
  own.isIdle = nullptr;  // the installed table is a copy
  EXPECT_EQ(GetFileFuncTable()->isIdle, OwnIsIdle);
  // Only the is-idle slot differs from the default set.
  EXPECT_EQ(IsDefaultFileFuncs(), 0);
  SetUseArchive(0);
  EXPECT_EQ(GetFileFuncTable()->isIdle, OwnIsIdle);
  EXPECT_EQ(IsDefaultFileFuncs(), 0);
  SetUseArchive(1);
  EXPECT_EQ(GetFileFuncTable()->isIdle, OwnIsIdle);
  FileFuncTable archiveSet = *GetPlainFileFuncs();
  archiveSet.eof = [](FileHandle) { return 9; };
  SetArchiveFileFuncSet(&archiveSet);
  EXPECT_EQ(GetFileFuncTable()->isIdle, OwnIsIdle);
  EXPECT_EQ(SetFileFuncs(nullptr), 0);
  EXPECT_TRUE(Same(*GetFileFuncTable(), archiveSet));
}

// A recording set: every entry point passes its arguments through unchanged.
struct Calls {
  std::string path;
  int open[3];
  FileHandle handle;
  int64_t offset;
  int origin;
  uint32_t size, count;
  void* buffer;
  std::string folder;
  int closes;
} g_calls;

FileFuncTable Recorder() {
  FileFuncTable t{};
  t.open = [](const char* p, int c, int r, int a) -> FileHandle {
    g_calls.path = p;
    g_calls.open[0] = c;
    g_calls.open[1] = r;
    g_calls.open[2] = a;
    return 0x123456789ull;
  };
  t.close = [](FileHandle h) {
    g_calls.handle = h;
    g_calls.closes++;
    return 11;
  };
  t.tell = [](FileHandle h) -> int64_t {
    g_calls.handle = h;
    return 0x100000000ll;
  };
  t.seek = [](FileHandle h, int64_t o, int origin) {
    g_calls.handle = h;
    g_calls.offset = o;
    g_calls.origin = origin;
    return 12;
  };
  t.read = [](void* b, uint32_t s, uint32_t c, FileHandle h) -> uint32_t {
    g_calls.buffer = b;
    g_calls.size = s;
    g_calls.count = c;
    g_calls.handle = h;
    return 13;
  };
  t.eof = [](FileHandle) { return 14; };
  t.isIdle = [](FileHandle) { return 15; };
  t.setDir = [](const char* f) {
    g_calls.folder = f;
    return 16;
  };
  t.getDir = [](char* b) {
    std::strcpy(b, "/rec");
    return 17;
  };
  return t;
}

TEST(FileFuncs, EntryPointsCallTheInstalledTable) {
  FileFuncTable rec = Recorder();
  SetFileFuncs(&rec);
  EXPECT_EQ(FileOpen("a\\b.png", 2, 3, 4), 0x123456789ull);
  EXPECT_EQ(g_calls.path, "a\\b.png");
  EXPECT_EQ(g_calls.open[0], 2);
  EXPECT_EQ(g_calls.open[1], 3);
  EXPECT_EQ(g_calls.open[2], 4);
  EXPECT_EQ(FileTell(0x123456789ull), 0x100000000ll);
  EXPECT_EQ(FileSeek(0x55, -0x100000000ll, 2), 12);
  EXPECT_EQ(g_calls.handle, 0x55u);
  EXPECT_EQ(g_calls.offset, -0x100000000ll);
  EXPECT_EQ(g_calls.origin, 2);
  char buf[4];
  EXPECT_EQ(FileRead(buf, 5, 6, 0x66), 13u);
  EXPECT_EQ(g_calls.buffer, buf);
  EXPECT_EQ(g_calls.size, 5u);
  EXPECT_EQ(g_calls.count, 6u);
  EXPECT_EQ(FileEof(1), 14);
  EXPECT_EQ(FileIsIdle(1), 15);
  EXPECT_EQ(FileSetDir("x"), 16);
  EXPECT_EQ(g_calls.folder, "x");
  char dir[FILE_PATH_MAX];
  EXPECT_EQ(FileGetDir(dir), 17);
  EXPECT_STREQ(dir, "/rec");
  EXPECT_EQ(FileClose(0x77), 11);
  EXPECT_EQ(g_calls.handle, 0x77u);
  // The file stream functions go through whatever table is installed at the call.
  const StreamFuncs* s = GetFileStreamFuncs();
  EXPECT_EQ(s->read(buf, 1, 2, 0x88), 13u);
  EXPECT_EQ(g_calls.handle, 0x88u);
  EXPECT_EQ(s->tell(1), 0x100000000ll);
  EXPECT_EQ(s->isIdle(1), 15);
  EXPECT_EQ(s->close(0x99), 11);
  // Empty slots answer with failure instead of a crash.
  FileFuncTable empty{};
  SetFileFuncs(&empty);
  EXPECT_EQ(FileOpen("a", 0, 1, 0), 0u);
  EXPECT_EQ(FileRead(buf, 1, 1, 1), 0u);
  EXPECT_EQ(FileClose(1), -1);
}

// ---- the plain set through the table ----

class PlainTable : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFileFuncs(GetPlainFileFuncs());
    data = PatternBytes(1000, 5);
    t.MakeFolder("grp");
    t.Write("grp/a.png", data);
    t.Write("grp/b.png", PatternBytes(20, 6));
  }
  TempFolder t;
  std::vector<uint8_t> data;
};

TEST_F(PlainTable, OpenReadSeekTellEndAndFind) {
  FileHandle h = FileOpen("grp\\a.png", 0, 1, 0);
  ASSERT_NE(h, 0u);
  std::vector<uint8_t> buf(1000);
  EXPECT_EQ(FileRead(buf.data(), 100, 3, h), 3u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 300));
  EXPECT_EQ(FileTell(h), 300);
  EXPECT_EQ(FileSeek(h, -10, 2), 0);
  EXPECT_EQ(FileRead(buf.data(), 4, 4, h), 2u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 990, 8));
  EXPECT_EQ(FileEof(h), 0);
  EXPECT_EQ(FileRead(buf.data(), 4, 1, h), 0u);
  EXPECT_NE(FileEof(h), 0);
  EXPECT_EQ(FileIsIdle(h), 1);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(FileOpen("grp\\none.png", 0, 1, 0), 0u);

  FileFuncTable* table = GetFileFuncTable();
  FindRecord r;
  FindHandle f = table->findFirst("grp\\*.PNG", &r);
  ASSERT_NE(f, -1);
  EXPECT_STREQ(r.name, "a.png");
  EXPECT_EQ(r.sizeLow, 1000u);
  EXPECT_EQ(table->findNext(f, &r), 0);
  EXPECT_STREQ(r.name, "b.png");
  EXPECT_EQ(table->findNext(f, &r), -1);
  EXPECT_EQ(table->findClose(f), 0);
}

TEST_F(PlainTable, FolderSlotsUseEnginePaths) {
  t.MakeFolder(HYO_UTF8);
  EXPECT_NE(FileSetDir(HYO), 0);
  char dir[FILE_PATH_MAX];
  FileGetDir(dir);
  EXPECT_EQ(std::string(dir), t.path() + "/" HYO);
  char full[FILE_PATH_MAX];
  ASSERT_EQ(MakeFullPath("..\\grp\\a.png", full, nullptr), 0);
  EXPECT_EQ(std::string(full), t.path() + "/grp/a.png");
  FileHandle h = FileOpen(full, 0, 1, 0);
  EXPECT_NE(h, 0u);
  FileClose(h);
}

TEST_F(PlainTable, FileStreamFunctionsReadAFile) {
  const StreamFuncs* s = GetFileStreamFuncs();
  FileHandle h = FileOpen("grp/b.png", 0, 1, 0);
  ASSERT_NE(h, 0u);
  uint8_t buf[20];
  EXPECT_EQ(s->seek(h, 5, 0), 0);
  EXPECT_EQ(s->read(buf, 5, 4, h), 3u);
  EXPECT_EQ(s->tell(h), 20);
  EXPECT_EQ(0, std::memcmp(buf, PatternBytes(20, 6).data() + 5, 15));
  EXPECT_EQ(s->read(buf, 1, 1, h), 0u);
  EXPECT_NE(s->eof(h), 0);
  EXPECT_EQ(s->isIdle(h), 1);
  EXPECT_EQ(s->close(h), 0);
}

// ---- memory streams ----

class MemStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 10; i++) data[i] = static_cast<uint8_t>(0xA0 + i);
    s = OpenMemStream(data, sizeof(data));
    ASSERT_NE(s, nullptr);
    std::memset(buf, 0xEE, sizeof(buf));
  }
  void TearDown() override { EXPECT_EQ(CloseMemStream(s), 0); }
  uint8_t data[10];
  uint8_t buf[16];
  MemStream* s = nullptr;
};

TEST_F(MemStreamTest, ReportsOnlyWholeElements) {
  EXPECT_EQ(MemStreamRead(buf, 4, 3, s), 2u);
  EXPECT_EQ(MemStreamTell(s), 8);
  EXPECT_EQ(0, std::memcmp(buf, data, 8));
  EXPECT_EQ(buf[8], 0xEE);
  // Two bytes left: they are copied, but no whole element was read.
  EXPECT_EQ(MemStreamRead(buf, 4, 1, s), 0u);
  EXPECT_EQ(buf[0], 0xA8);
  EXPECT_EQ(buf[1], 0xA9);
  EXPECT_EQ(buf[2], 0xA2);  // from the first read, untouched
  EXPECT_EQ(MemStreamTell(s), 10);
  EXPECT_EQ(MemStreamEof(s), 0);
  EXPECT_EQ(MemStreamRead(buf, 4, 1, s), 0u);
  EXPECT_EQ(MemStreamEof(s), 1);
}

TEST_F(MemStreamTest, CountZeroCopiesNothing) {
  EXPECT_EQ(MemStreamRead(buf, 4, 0, s), 0u);
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(MemStreamTell(s), 0);
  EXPECT_EQ(MemStreamEof(s), 0);
}

TEST_F(MemStreamTest, SizeTimesCountIsNotCutTo32Bits) {
  // 0x10000 x 0x10000 is zero in 32 bits; in 64 it is more than the stream holds.
  EXPECT_EQ(MemStreamRead(buf, 0x10000, 0x10000, s), 0u);
  EXPECT_EQ(MemStreamTell(s), 10);
  EXPECT_EQ(MemStreamSeek(s, 6, 0), 0);
  EXPECT_EQ(MemStreamRead(buf, 2, 0x80000001u, s), 2u);
  EXPECT_EQ(MemStreamTell(s), 10);
}

TEST_F(MemStreamTest, SeeksClampAndClearTheEndFlag) {
  struct Step {
    int64_t offset;
    int origin;
    int64_t position;  // from position 4
  } steps[] = {{-5, 0, 0}, {3, 2, 10}, {9, 0, 9}, {2, 1, 6}, {-7, 1, 0}, {-3, 2, 7},
               {5, 7, 0},  {11, 0, 10}, {7, 1, 10}, {-100, 2, 0}};
  for (const Step& st : steps) {
    ASSERT_EQ(MemStreamSeek(s, 4, 0), 0);
    s->eof = 1;
    EXPECT_EQ(MemStreamSeek(s, st.offset, st.origin), 0);
    EXPECT_EQ(MemStreamTell(s), st.position) << st.offset << " from " << st.origin;
    EXPECT_EQ(MemStreamEof(s), 0);
  }
}

TEST_F(MemStreamTest, StreamTableOverMemory) {
  const StreamFuncs* f = GetMemStreamFuncs();
  StreamValue v = reinterpret_cast<StreamValue>(s);
  EXPECT_EQ(f->seek(v, 2, 0), 0);
  EXPECT_EQ(f->read(buf, 3, 2, v), 2u);
  EXPECT_EQ(0, std::memcmp(buf, data + 2, 6));
  EXPECT_EQ(f->tell(v), 8);
  EXPECT_EQ(f->isIdle(v), 1);
  EXPECT_EQ(f->read(buf, 2, 1, v), 1u);
  EXPECT_EQ(f->read(buf, 2, 1, v), 0u);
  EXPECT_EQ(f->eof(v), 1);
  MemStream* other = OpenMemStream(data, 4);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(f->close(reinterpret_cast<StreamValue>(other)), 0);
}

// ---- full paths ----

struct PathCase {
  const char* base;
  const char* path;
  const char* full;
};

class FullPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(FullPath, BuildsTheAbsoluteForm) {
  const PathCase& c = GetParam();
  char out[FILE_PATH_MAX];
  std::memset(out, 'Z', sizeof(out));
  ASSERT_EQ(MakeFullPath(c.path, out, c.base), 0);
  EXPECT_STREQ(out, c.full) << "base \"" << c.base << "\" path \"" << (c.path ? c.path : "(null)") << "\"";
  char copy[FILE_PATH_MAX];
  ASSERT_EQ(MakeFullPathCopy(c.path, copy, c.base), 0);
  EXPECT_STREQ(copy, out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullPath,
    ::testing::Values(
        // relative, both separators
        PathCase{"/game", "grp\\a.png", "/game/grp/a.png"}, PathCase{"/game", "grp/a.png", "/game/grp/a.png"},
        PathCase{"/game/", "grp/a.png", "/game/grp/a.png"}, PathCase{"\\game", "a", "\\game/a"},
        PathCase{"/game", "a//b\\\\c", "/game/a/b/c"}, PathCase{"/game", ".\\a\\.\\b", "/game/a/b"},
        PathCase{"/game", "a\\", "/game/a"}, PathCase{"/game", "", "/game"}, PathCase{"/game", nullptr, "/game"},
        // ".." steps back, never past the root
        PathCase{"/game", "..\\x.png", "/x.png"}, PathCase{"/game", "..\\..\\x.png", "/x.png"},
        PathCase{"/a/b/c", "..\\../d", "/a/d"}, PathCase{"/game", "a\\..\\b", "/game/b"},
        PathCase{"/game", "..\\", "/"}, PathCase{"/", "x", "/x"}, PathCase{"/", "..\\x", "/x"},
        // a final segment is taken as it is
        PathCase{"/game", "a\\..", "/game/a/.."}, PathCase{"/game", "a\\.", "/game/a/."},
        // absolute
        PathCase{"/game", "\\y", "/y"}, PathCase{"/game", "/y/z", "/y/z"}, PathCase{"/game", "//net/x", "/net/x"},
        PathCase{"/game", "\\\\net\\..\\x", "/x"}, PathCase{"/game", "/", "/"},
        // double-byte characters are never split: the trail byte 0x5C is no separator
        PathCase{"/game", HYO "\\a", "/game/" HYO "/a"}, PathCase{"/game/" HYO, "..\\b", "/game/b"},
        PathCase{"/" HYO HYO, "..", "/" HYO HYO "/.."}, PathCase{"/" HYO HYO, "..\\", "/"}));

TEST(FullPathLimits, TakesTheCurrentFolderAndRefusesOverLongResults) {
  SetFileFuncs(GetPlainFileFuncs());
  TempFolder t;
  char out[FILE_PATH_MAX];
  ASSERT_EQ(MakeFullPath("a\\b", out, nullptr), 0);
  EXPECT_EQ(std::string(out), t.path() + "/a/b");
  ASSERT_EQ(MakeFullPath(nullptr, out, nullptr), 0);
  EXPECT_EQ(std::string(out), t.path());

  std::string base = "/" + std::string(FILE_PATH_MAX - 10, 'b');
  EXPECT_EQ(MakeFullPath("1234567", out, base.c_str()), 0);  // exactly FILE_PATH_MAX - 1 bytes
  EXPECT_EQ(std::strlen(out), FILE_PATH_MAX - 1);
  EXPECT_EQ(MakeFullPath("12345678", out, base.c_str()), -1);
  EXPECT_STREQ(out, "");
  // Shortened again by "..", but the walk already ran out of room.
  EXPECT_EQ(MakeFullPath("123456789\\..\\x", out, base.c_str()), -1);
}

// ---- handle kind 17 ----

std::vector<FileHandle> g_closed;

FileHandle& FileOfRecord(HandleHead* head) {
  // A file record is the head followed by one FileHandle.
  return *reinterpret_cast<FileHandle*>(reinterpret_cast<char*>(head) + sizeof(HandleHead));
}

TEST(FileHandleKind, DeletingARecordClosesItsFile) {
  FileFuncTable t = *GetPlainFileFuncs();
  t.close = [](FileHandle h) {
    g_closed.push_back(h);
    return 0;
  };
  SetFileFuncs(&t);
  ASSERT_EQ(InitFileHandleKind(), 0);
  EXPECT_EQ(InitFileHandleKind(), -1);
  HandleKindManager* m = GetHandleKindManager(KindFile);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "ファイル");
  EXPECT_EQ(m->maxCount, 32768);
  EXPECT_GE(m->recordSize, static_cast<int>(sizeof(HandleHead) + sizeof(FileHandle)));

  Handle a = CreateHandle(KindFile, -1);
  Handle b = CreateHandle(KindFile, -1);
  Handle c = CreateHandle(KindFile, -1);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  ASSERT_NE(c, -1);
  EXPECT_EQ(FileOfRecord(GetHandleRecord(a)), 0u);  // the create callback leaves it empty
  FileOfRecord(GetHandleRecord(a)) = 0xABCDEF0123ull;
  FileOfRecord(GetHandleRecord(c)) = 0x42;
  EXPECT_EQ(DeleteHandle(a), 0);
  EXPECT_EQ(g_closed, (std::vector<FileHandle>{0xABCDEF0123ull}));
  EXPECT_EQ(DeleteHandle(b), 0);  // no file: nothing closed
  EXPECT_EQ(g_closed.size(), 1u);
  // Ending the kind deletes what is left.
  EXPECT_EQ(EndFileHandleKind(), 0);
  EXPECT_EQ(g_closed, (std::vector<FileHandle>{0xABCDEF0123ull, 0x42}));
  EXPECT_EQ(GetHandleRecord(c), nullptr);
  EXPECT_EQ(EndFileHandleKind(), -1);
}

}  // namespace
