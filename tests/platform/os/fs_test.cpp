#include "platform/os/fs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/file_support.h"

namespace {

// CP932 bytes: "表" is 95 5C (its trail byte is a backslash), "ア" is 83 41
// (its trail byte is "A"), "ャ" is 83 61 (its trail byte is "a").
#define HYO "\x95\x5c"
#define KA_A "\x83\x41"
#define KA_SMALL_YA "\x83\x61"
// UTF-8 "表"
#define HYO_UTF8 "\xe8\xa1\xa8"

struct WildCase {
  const char* pattern;
  const char* name;
  bool match;
};

class Wildcard : public ::testing::TestWithParam<WildCase> {};

TEST_P(Wildcard, MatchesLikeTheKernel) {
  const WildCase& c = GetParam();
  EXPECT_EQ(FsMatchWildcard(c.pattern, c.name), c.match) << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Wildcard,
    ::testing::Values(
        // "*" takes any run, dots included, and lists "." and "..".
        WildCase{"*", "abc", true}, WildCase{"*", ".", true}, WildCase{"*", "..", true},
        WildCase{"*c", "abc", true}, WildCase{"a*b*c", "axxbyyc", true}, WildCase{"a*b*c", "axxbyy", false},
        // "*.*" is every name, with or without a dot.
        WildCase{"*.*", "abc", true}, WildCase{"*.*", "a.b", true}, WildCase{"*.*", ".", true},
        WildCase{"*.*", "..", true},
        // "*." is the names without a dot.
        WildCase{"*.", "abc", true}, WildCase{"*.", "a.b", false},
        // "*" before "." stops at the last dot.
        WildCase{"*.png", "x.png", true}, WildCase{"*.png", "x.y.png", true},
        WildCase{"*.png", "x.png.bak", false}, WildCase{"*.png", "png", false},
        // "." before a wildcard or the end also matches the end of the name.
        WildCase{"a.*", "a", true}, WildCase{"a.*", "a.b", true}, WildCase{"a.*", "ab", false},
        // "?" is one character, never a dot; trailing ones may match nothing.
        WildCase{"a?c", "abc", true}, WildCase{"a?c", "ac", false}, WildCase{"a?c", "a.c", false},
        WildCase{"abc?", "abc", true}, WildCase{"ab??", "ab", true}, WildCase{"ab?", "abcd", false},
        WildCase{"a?.txt", "a.txt", true}, WildCase{"a?.txt", "ab.txt", true},
        WildCase{"a?.txt", "abc.txt", false},
        // Letters in either case; exact otherwise.
        WildCase{"ABC.Png", "abc.pNG", true}, WildCase{"abc", "abd", false}, WildCase{"abc", "ab", false},
        WildCase{"", "", true}, WildCase{"", "a", false},
        // A double-byte character is one character and its bytes are not letters.
        WildCase{HYO "*", HYO "a", true}, WildCase{"?", HYO, true}, WildCase{"??", HYO, true},
        WildCase{"?", HYO "a", false}, WildCase{"*A*", KA_A, false}, WildCase{KA_SMALL_YA, KA_A, false},
        WildCase{"*\\*", HYO, false}, WildCase{KA_A "*", KA_A ".txt", true}));

TEST(FsPath, AsciiPassesWithBackslashesTurned) {
  char out[64];
  ASSERT_TRUE(FsToNativePath("grp\\sub/a.png", out, sizeof(out)));
  EXPECT_STREQ(out, "grp/sub/a.png");
  ASSERT_TRUE(FsToEnginePath("/tmp/x y", out, sizeof(out)));
  EXPECT_STREQ(out, "/tmp/x y");
}

TEST(FsPath, DoubleByteTrailBackslashStaysInItsCharacter) {
  char out[64];
  ASSERT_TRUE(FsToNativePath("d\\" HYO "\\e", out, sizeof(out)));
  EXPECT_STREQ(out, "d/" HYO_UTF8 "/e");
  ASSERT_TRUE(FsToEnginePath("d/" HYO_UTF8, out, sizeof(out)));
  EXPECT_STREQ(out, "d/" HYO);
}

TEST(FsPath, RefusesBadTextAndShortBuffers) {
  char out[8];
  EXPECT_FALSE(FsToNativePath("a\x95", out, sizeof(out)));             // lead byte without its trail
  EXPECT_FALSE(FsToEnginePath("\xf0\x9f\x98\x80", out, sizeof(out)));  // no CP932 form
  EXPECT_FALSE(FsToNativePath("12345678", out, sizeof(out)));          // needs 9 bytes
  EXPECT_TRUE(FsToNativePath("1234567", out, sizeof(out)));
  EXPECT_FALSE(FsToNativePath(HYO HYO HYO, out, sizeof(out)));  // 9 bytes of UTF-8
  EXPECT_FALSE(FsToNativePath(nullptr, out, sizeof(out)));
}

TEST(FsFile, ReadsAtOffsetsAndRefusesFoldersAndMissingFiles) {
  TempFolder t;
  t.Write("f.bin", PatternBytes(100, 1));
  t.MakeFolder("dir");
  EXPECT_EQ(FsOpenRead("missing.bin"), nullptr);
  EXPECT_EQ(FsOpenRead("dir"), nullptr);
  FsFile* f = FsOpenRead("f.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FsSize(f), 100);
  std::vector<uint8_t> want = PatternBytes(100, 1), buf(50);
  EXPECT_EQ(FsRead(f, buf.data(), 50, 70), 30);  // short only at the end
  EXPECT_EQ(0, std::memcmp(buf.data(), want.data() + 70, 30));
  EXPECT_EQ(FsRead(f, buf.data(), 10, 200), 0);
  EXPECT_EQ(FsRead(f, buf.data(), 10, -1), -1);
  EXPECT_TRUE(FsClose(f));
}

TEST(FsFile, TemporaryFilesAreNewAndWritable) {
  TempFolder t;
  const char* old = getenv("TMPDIR");
  std::string oldTmp = old ? old : "";
  setenv("TMPDIR", t.path().c_str(), 1);
  char a[FS_PATH_MAX], b[FS_PATH_MAX];
  FsFile* fa = FsCreateTemp("tmp", a, sizeof(a));
  FsFile* fb = FsCreateTemp("tmp", b, sizeof(b));
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(t.path() + "/tmp", 0), 0u) << a;
  EXPECT_EQ(FsWrite(fa, "hello", 5), 5);
  EXPECT_TRUE(FsClose(fa));
  EXPECT_TRUE(FsClose(fb));
  FsFile* r = FsOpenRead(a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FsSize(r), 5);
  FsClose(r);
  char tiny[4];
  EXPECT_EQ(FsCreateTemp("tmp", tiny, sizeof(tiny)), nullptr);  // path does not fit
  if (old) setenv("TMPDIR", oldTmp.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST(FsFolder, CurrentFolderRoundTrip) {
  TempFolder t;
  t.MakeFolder(HYO_UTF8);
  ASSERT_TRUE(FsSetCurrentDir(HYO));
  char out[FS_PATH_MAX];
  size_t n = FsGetCurrentDir(out, sizeof(out));
  EXPECT_EQ(std::string(out), t.path() + "/" HYO);
  EXPECT_EQ(n, std::strlen(out));
  EXPECT_EQ(FsGetCurrentDir(out, 4), 0u);
  EXPECT_FALSE(FsSetCurrentDir("no-such-folder"));
}

class FsSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Write("b.png", PatternBytes(3, 0));
    t.Write("A.png", PatternBytes(5, 0));
    t.Write("c.txt", PatternBytes(7, 0));
    t.Write(HYO_UTF8 ".png", PatternBytes(9, 0));
    t.Write("\xf0\x9f\x98\x80.png", PatternBytes(1, 0));  // no CP932 name: never listed
    t.MakeFolder("sub");
    t.Write("sub/x.dat", PatternBytes(11, 0));
  }
  std::vector<std::string> List(const char* pattern) {
    std::vector<std::string> names;
    FsFindData d;
    FsFind* f = FsFindFirst(pattern, &d);
    if (!f) return names;
    do {
      names.push_back(d.name);
    } while (FsFindNext(f, &d));
    FsFindClose(f);
    return names;
  }
  TempFolder t;
};

TEST_F(FsSearch, ListsMatchesInOrderWithDotEntriesFirst) {
  EXPECT_EQ(List("*"), (std::vector<std::string>{".", "..", "A.png", "b.png", "c.txt", "sub", HYO ".png"}));
  EXPECT_EQ(List("*.PNG"), (std::vector<std::string>{"A.png", "b.png", HYO ".png"}));
  EXPECT_EQ(List("sub\\*.dat"), (std::vector<std::string>{"x.dat"}));
  EXPECT_EQ(List((t.path() + "/sub/X.DAT").c_str()), (std::vector<std::string>{"x.dat"}));
  EXPECT_TRUE(List("*.gif").empty());
  EXPECT_TRUE(List("nofolder/*").empty());
  EXPECT_TRUE(List("sub/").empty());
}

TEST_F(FsSearch, GivesSizesFoldersAndTimes) {
  // A known modification time: 2001-02-03 04:05:06 UTC.
  std::string p = t.path() + "/c.txt";
  struct timespec ts[2] = {{981173106, 0}, {981173106, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
  FILETIME expect = UnixTimeToFileTime(981173106, 0);
  FsFindData d;
  FsFind* f = FsFindFirst("c.txt", &d);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(d.name, "c.txt");
  EXPECT_EQ(d.size, 7u);
  EXPECT_EQ(d.attributes & FS_ATTR_DIRECTORY, 0u);
  EXPECT_EQ(d.lastWrite.dwLowDateTime, expect.dwLowDateTime);
  EXPECT_EQ(d.lastWrite.dwHighDateTime, expect.dwHighDateTime);
  // Birth time where kept (the file was made just now), else the modification time.
  uint64_t creation = (static_cast<uint64_t>(d.creation.dwHighDateTime) << 32) | d.creation.dwLowDateTime;
  uint64_t lastWrite = (static_cast<uint64_t>(expect.dwHighDateTime) << 32) | expect.dwLowDateTime;
  FILETIME now = UnixTimeToFileTime(time(nullptr) + 1, 0);
  uint64_t nowValue = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  EXPECT_TRUE(creation == lastWrite || (creation > lastWrite && creation <= nowValue));
  EXPECT_FALSE(FsFindNext(f, &d));
  FsFindClose(f);
  f = FsFindFirst("SUB", &d);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(d.name, "sub");
  EXPECT_EQ(d.attributes & FS_ATTR_DIRECTORY, FS_ATTR_DIRECTORY);
  FsFindClose(f);
}

}  // namespace
