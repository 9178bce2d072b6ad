// Directories, entry lookups, entry reads and searches inside one archive.
#include "core/archivedir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_support.h"
#include "core/base.h"

namespace {

using archtest::Build, archtest::EntryNamed, archtest::File, archtest::Folder, archtest::Noise,
      archtest::Pattern, archtest::TempDir, archtest::Text, archtest::Version;
using zvapack::Packing;

// Root: A.PNG, A.B.PNG, AB.PNG, b.txt, GRP/ (Sub/ (X.PNG), Y.PNG), kana folder.
zvapack::Node DirTree() {
  return Folder("", {
      File("A.PNG", Pattern(100, 1), Packing::Pack),
      File("A.B.PNG", Text("ab png")),
      File("AB.PNG", Text("abpng")),
      File("b.txt", Text("bee")),
      Folder("GRP", {
          Folder("Sub", {File("X.PNG", Text("deep x"))}),
          File("Y.PNG", Noise(64, 2)),
      }),
      Folder("\x83\x5C", {File("\x95\x5C.txt", Text("kanji"))}),
  });
}

class ArchiveDir : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    image_ = Build(DirTree(), Version(GetParam()), &layout_);
    ClearArchiveState(&st_);
    ASSERT_EQ(OpenArchiveMem(&st_, image_.data(), static_cast<uint32_t>(image_.size()), nullptr), 0);
  }
  void TearDown() override { CloseArchive(&st_); }

  std::string EntryName(const ZvaFileEntry* e) {
    if (!e) return "(none)";
    uint32_t bytes = 0;
    const uint8_t* n = ZvaEntryCaseName(&st_, e, &bytes);
    return std::string(reinterpret_cast<const char*>(n), strnlen(reinterpret_cast<const char*>(n), bytes));
  }

  std::vector<std::string> Search(const char* pattern) {
    std::vector<std::string> names;
    FindRecord rec;
    ArchiveFindState* fs = FindArchiveFirst(&st_, pattern, &rec);
    if (!fs) return names;
    names.push_back(rec.name);  // the first search already stepped past it
    while (FindArchiveNext(fs, &rec) == 0) {
      names.push_back(rec.name);
      fs->index++;
    }
    FreeArchiveFind(fs);
    return names;
  }

  std::vector<uint8_t> image_;
  zvapack::Layout layout_;
  ArchiveState st_;
};

TEST_P(ArchiveDir, EntryLookups) {
  struct Case {
    const char* path;
    const char* found;  // case-kept name, or NULL
  };
  const Case cases[] = {
      {"A.PNG", "A.PNG"},
      {"a.png", "A.PNG"},
      {"grp\\sub\\x.png", "X.PNG"},
      {"GRP/Sub/X.PNG", "X.PNG"},
      {"\\GRP\\Y.PNG", "Y.PNG"},
      {"GRP\\SUB", nullptr},           // a folder is no entry
      {"GRP\\SUB\\", nullptr},
      {"GRP", nullptr},
      {"A.PNG\\X", "A.PNG"},           // a middle segment that is a file names the file
      {"GRP\\MISSING\\X.PNG", nullptr},
      {"GRP\\NONE.PNG", nullptr},
      {"X.PNG", nullptr},              // not in the root
      {"\x83\x5C\\\x95\x5C.txt", "\x95\x5C.txt"},
      {"\x83\x5C/\x95\x5C.TXT", "\x95\x5C.txt"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const ZvaFileEntry* e = FindArchiveEntry(c.path, &st_);
    EXPECT_EQ(EntryName(e), c.found ? c.found : "(none)") << c.path;
    EXPECT_EQ(st_.currentDir, st_.rootDir) << c.path;
  }
  uint32_t offset = 0, size = 0;
  ASSERT_EQ(FindArchiveEntryData(&st_, "grp/y.png", &offset, &size), 0);
  EXPECT_EQ(offset, EntryNamed(layout_, "GRP/Y.PNG").dataOffset);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(std::memcmp(GetArchiveImage(&st_) + offset, Noise(64, 2).data(), 64), 0);
  EXPECT_EQ(FindArchiveEntryData(&st_, "grp/none", &offset, &size), -1);
}

TEST_P(ArchiveDir, ChangingDirectories) {
  ArchiveName last;
  EXPECT_EQ(ChangeArchiveDir(&st_, "..", 1, nullptr), -1);  // the root has no parent
  EXPECT_EQ(ChangeArchiveDir(&st_, "grp", 1, &last), 0);
  const ZvaDirRecord* grp = st_.currentDir;
  EXPECT_NE(grp, st_.rootDir);
  EXPECT_EQ(ChangeArchiveDir(&st_, ".", 1, nullptr), 0);
  EXPECT_EQ(st_.currentDir, grp);
  EXPECT_EQ(ChangeArchiveDir(&st_, "sub", 1, nullptr), 0);
  EXPECT_EQ(ChangeArchiveDir(&st_, "..", 1, nullptr), 0);
  EXPECT_EQ(st_.currentDir, grp);
  EXPECT_EQ(ChangeArchiveDir(&st_, "/", 1, nullptr), 0);
  EXPECT_EQ(st_.currentDir, st_.rootDir);

  // A failed walk goes back only when asked; the name not found comes out.
  EXPECT_EQ(ChangeArchiveDir(&st_, "grp\\nope\\sub", 1, &last), -1);
  EXPECT_EQ(st_.currentDir, st_.rootDir);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last.name)), "NOPE");
  EXPECT_EQ(ChangeArchiveDir(&st_, "grp\\nope\\sub", 0, &last), -1);
  EXPECT_EQ(st_.currentDir, grp);
  // A separator starts over at the root, also in the middle of a path.
  EXPECT_EQ(ChangeArchiveDir(&st_, "\\grp\\sub\\", 1, &last), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last.name)), "SUB");
  ChangeArchiveDir(&st_, "/", 1, nullptr);
  EXPECT_EQ(ChangeArchiveDir(&st_, "grp//grp", 1, nullptr), 0);
  EXPECT_EQ(st_.currentDir, grp);
  ChangeArchiveDir(&st_, "/", 1, nullptr);
  EXPECT_EQ(ChangeArchiveDir(&st_, "a.png", 1, nullptr), -1);  // a file is no folder
  EXPECT_EQ(st_.currentDir, st_.rootDir);
}

TEST_P(ArchiveDir, Searches) {
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*", {".", "A.PNG", "A.B.PNG", "AB.PNG", "b.txt", "GRP", "\x83\x5C"}},
      {"*.PNG", {"A.PNG", "AB.PNG"}},  // "*" stops at the first ".": not A.B.PNG
      {"A*.PNG", {"A.PNG", "AB.PNG"}},
      {"a?.png", {"AB.PNG"}},
      {"*.*", {".", "A.PNG", "A.B.PNG", "AB.PNG", "b.txt"}},
      {"B.TXT", {"b.txt"}},
      {"grp\\*", {".", "..", "Sub", "Y.PNG"}},
      {"GRP/SUB/*.png", {"X.PNG"}},
      {"\\grp\\s*", {"Sub"}},
      {"\x83\x5C\\*", {".", "..", "\x95\x5C.txt"}},
      {"\x83\x5C\\\x95\x5C*", {"\x95\x5C.txt"}},
      {"*.JPG", {}},
      {"NOPE\\*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(c.pattern), c.names) << c.pattern;
    EXPECT_EQ(st_.currentDir, st_.rootDir) << c.pattern;
  }
}

TEST_P(ArchiveDir, FindRecordsCarryEntryDetails) {
  FindRecord rec;
  std::memset(&rec, 0x55, sizeof(rec));
  ArchiveFindState* fs = FindArchiveFirst(&st_, "grp\\*", &rec);
  ASSERT_NE(fs, nullptr);
  EXPECT_STREQ(rec.name, ".");
  EXPECT_EQ(rec.directory, 1u);
  EXPECT_EQ(rec.sizeLow, 0u);
  EXPECT_EQ(rec.creation[0], 0);
  EXPECT_EQ(fs->index, 1u);
  ASSERT_EQ(FindArchiveNext(fs, &rec), 0);
  EXPECT_STREQ(rec.name, "..");
  EXPECT_EQ(fs->index, 1u);  // left at the match
  fs->index++;
  ASSERT_EQ(FindArchiveNext(fs, &rec), 0);
  EXPECT_STREQ(rec.name, "Sub");
  EXPECT_EQ(rec.directory, 1u);
  fs->index++;
  ASSERT_EQ(FindArchiveNext(fs, &rec), 0);
  EXPECT_STREQ(rec.name, "Y.PNG");
  EXPECT_EQ(rec.directory, 0u);
  EXPECT_EQ(rec.sizeLow, 64u);
  EXPECT_EQ(rec.sizeHigh, 0u);
  // The dates are local time of the entry's creation and last-write times.
  const FILETIME created = UnixTimeToFileTime(1600000000, 0), written = UnixTimeToFileTime(1600000200, 0);
  FILETIME local;
  SYSTEMTIME t;
  FileTimeToLocalFileTime(&created, &local);
  FileTimeToSystemTime(&local, &t);
  EXPECT_EQ(rec.creation[0], t.wYear);
  EXPECT_EQ(rec.creation[5], t.wSecond);
  FileTimeToLocalFileTime(&written, &local);
  FileTimeToSystemTime(&local, &t);
  EXPECT_EQ(rec.lastWrite[4], t.wMinute);
  EXPECT_EQ(rec.lastWrite[5], t.wSecond);
  fs->index++;
  EXPECT_EQ(FindArchiveNext(fs, &rec), -1);
  EXPECT_EQ(FindArchiveNext(fs, nullptr), -1);
  FreeArchiveFind(fs);
}

TEST_P(ArchiveDir, ReadingAndSeekingAnEntry) {
  ArchiveEntryReader r;
  ASSERT_EQ(OpenArchiveEntry(&r, &st_, "a.png", 0), 0);
  const auto data = Pattern(100, 1);
  uint8_t buf[30];
  uint32_t expected[] = {30, 30, 30, 10};
  uint32_t pos = 0;
  for (uint32_t n : expected) {
    ASSERT_EQ(ReadArchiveEntry(&r, buf, 30), n);
    EXPECT_EQ(std::memcmp(buf, data.data() + pos, n), 0);
    pos += n;
    EXPECT_EQ(ArchiveEntryEof(&r), 0);
  }
  EXPECT_EQ(ReadArchiveEntry(&r, buf, 30), 0u);
  EXPECT_EQ(ArchiveEntryEof(&r), -1);
  EXPECT_EQ(TellArchiveEntry(&r), 100);
  EXPECT_EQ(SeekArchiveEntry(&r, -10, 1), 0);
  EXPECT_EQ(ArchiveEntryEof(&r), 0);
  EXPECT_EQ(ReadArchiveEntry(&r, buf, 30), 10u);
  EXPECT_EQ(std::memcmp(buf, data.data() + 90, 10), 0);

  struct Seek {
    int64_t offset;
    int origin;
    int64_t position;
  };
  const Seek seeks[] = {{-1, 0, 0}, {110, 2, 100}, {10, 2, 100}, {-30, 2, 70}, {5, 1, 75},
                        {-200, 1, 0}, {40, 7, 40}, {1000, 0, 100}};
  for (const Seek& s : seeks) {
    EXPECT_EQ(SeekArchiveEntry(&r, s.offset, s.origin), 0);
    EXPECT_EQ(TellArchiveEntry(&r), s.position) << s.offset << " from " << s.origin;
  }
  EXPECT_EQ(ReadArchiveEntry(&r, buf, 0), 0u);
  EXPECT_EQ(CloseArchiveEntry(&r), 0);
  EXPECT_EQ(r.data, nullptr);

  EXPECT_EQ(OpenArchiveEntry(&r, &st_, "grp", 0), -1);
  EXPECT_EQ(OpenArchiveEntry(&r, &st_, "none", 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Versions, ArchiveDir, ::testing::Values(2, 4, 5),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(ArchiveWildcard, Rules) {
  ArchiveState st;
  ClearArchiveState(&st);
  st.charSet = CHARSET_SHIFTJIS;
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"ABC", "ABC", true},     {"ABC", "AB", false},       {"AB", "ABC", false},
      {"ABC", "*", true},       {"", "*", true},            {"ABC", "A**C", true},
      {"ABC", "A?C", true},     {"AC", "A?C", false},       {"A", "?", true},
      {"", "?", false},         {"A.B.PNG", "*.PNG", false}, {"AB.PNG", "A*.PNG", true},
      {"ABAB", "*B", false},    // only the first "B" is tried
      {"\x95\x5C", "\x95\x5C", true}, {"\x95\x5D", "\x95\x5C", false},
      {"\x95\x5C" "A", "\x95?A", false},  // a double-byte character is not split by "?"
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchArchiveWildcard(c.name, c.pattern, &st) == 0, c.match) << c.name << " ~ " << c.pattern;

  char name[16], folder[16];
  EXPECT_EQ(SplitArchivePath(&st, "GRP\\SUB\\*.PNG", name, sizeof(name), folder, sizeof(folder)), 0);
  EXPECT_STREQ(name, "*.PNG");
  EXPECT_STREQ(folder, "GRP\\SUB");
  EXPECT_EQ(SplitArchivePath(&st, "C:*", name, sizeof(name), folder, sizeof(folder)), 0);
  EXPECT_STREQ(name, "*");
  EXPECT_STREQ(folder, "C");
  EXPECT_EQ(SplitArchivePath(&st, "\x83\x5C", name, sizeof(name), folder, sizeof(folder)), 0);
  EXPECT_STREQ(name, "\x83\x5C");
  EXPECT_STREQ(folder, "");
  EXPECT_EQ(SplitArchivePath(&st, "dir/a-name-too-long-for-it", name, sizeof(name), folder, sizeof(folder)), -1);
  EXPECT_STREQ(name, "");
}

// Streamed archives read entries through their own file objects, several at once.
TEST(ArchiveEntries, StreamedReadersAreIndependent) {
  TempDir dir;
  for (int version : {2, 4, 5}) {
    const auto archive = Build(DirTree(), Version(version));
    const std::string path = dir.Write("d.zva", archive);
    ArchiveState st;
    ClearArchiveState(&st);
    ASSERT_EQ(OpenArchiveStream(&st, path.c_str(), nullptr), 0);
    ArchiveEntryReader a, b;
    ASSERT_EQ(OpenArchiveEntry(&a, &st, "grp\\y.png", 0), 0);
    ASSERT_EQ(OpenArchiveEntry(&b, &st, "grp\\sub\\x.png", 0), 0);
    const auto y = Noise(64, 2);
    uint8_t buf[64];
    ASSERT_EQ(ReadArchiveEntry(&a, buf, 10), 10u);
    ASSERT_EQ(ReadArchiveEntry(&b, buf + 10, 6), 6u);
    EXPECT_EQ(std::memcmp(buf + 10, "deep x", 6), 0);
    ASSERT_EQ(ReadArchiveEntry(&a, buf + 10, 54), 54u);
    EXPECT_EQ(std::memcmp(buf, y.data(), 64), 0) << "version " << version;
    // Seeking back and reading the middle unscrambles with the right key positions.
    SeekArchiveEntry(&a, 13, 0);
    ASSERT_EQ(ReadArchiveEntry(&a, buf, 11), 11u);
    EXPECT_EQ(std::memcmp(buf, y.data() + 13, 11), 0) << "version " << version;
    CloseArchiveEntry(&a);
    CloseArchiveEntry(&b);
    CloseArchive(&st);
  }
}

}  // namespace
