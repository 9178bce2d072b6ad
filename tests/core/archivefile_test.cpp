// The archive-aware file layer: archives named after folders, plain-file
// fallback, the shared archive table, searches, and the slot functions.
#include "core/archivefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive_support.h"
#include "platform/os/fs.h"

namespace {

using archtest::Build, archtest::File, archtest::Folder, archtest::Pattern, archtest::TempDir, archtest::Text,
      archtest::Version;

class ArchiveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[FILE_PATH_MAX];
    ASSERT_GT(FsGetCurrentDir(cwd, sizeof(cwd)), 0u);
    oldDir_ = cwd;
    ASSERT_TRUE(FsSetCurrentDir(dir_.path().c_str()));
    SetArchiveExtension("hsd");
  }
  void TearDown() override {
    FsSetCurrentDir(oldDir_.c_str());
    SetArchiveExtension(nullptr);
    FreeUnreferencedArchives();
  }

  // grp.hsd (or another name) holding a.png, sub/b.png and a 10-byte t.bin.
  void WriteArchive(const std::string& name, const std::string& tag = "archive") {
    zvapack::Node tree = Folder("", {
        File("a.png", Text(tag + " a")),
        File("t.bin", Text("0123456789")),
        Folder("sub", {File("b.png", Pattern(3000, 7))}),
    });
    dir_.Write(name, Build(tree, Version(5)));
  }

  // The whole file through the archive set, or "(fail)".
  std::string ReadAll(const char* path) {
    FileHandle h = ArchiveFileOpen(path, 0, 1, 0);
    if (h == 0) return "(fail)";
    std::string out;
    char buf[1000];
    uint32_t n;
    while ((n = ArchiveFileRead(buf, 1, sizeof(buf), h)) > 0) out.append(buf, n);
    EXPECT_EQ(ArchiveFileEof(h), -1);
    EXPECT_EQ(ArchiveFileClose(h), 0);
    return out;
  }

  // Looked-up path of the archive of a folder: upper-cased folder, extension as set.
  static std::string ArchiveKey(const std::string& folder, const char* ext = "hsd") {
    char full[FILE_PATH_MAX];
    MakeArchiveFullPath(folder.c_str(), full);
    return std::string(full) + "." + ext;
  }

  int RefsOf(const std::string& folder) {
    const std::string key = ArchiveKey(folder);
    for (int i = 0; i < ARCHIVE_SHARED_MAX; i++) {
      SharedArchiveRecord* r = GetSharedArchiveRecord(i);
      if (r && r->path == key) return r->refCount;
    }
    return -1;  // not open
  }

  TempDir dir_;
  std::string oldDir_;
};

TEST_F(ArchiveFiles, ArchiveBesideTheFolderServesItsFiles) {
  dir_.MakeDir("grp");
  dir_.Write("grp/a.png", Text("plain a"));
  dir_.Write("grp/only.png", Text("plain only"));
  dir_.Write("top.txt", Text("plain top"));

  EXPECT_EQ(ReadAll("grp/a.png"), "plain a");  // no archive yet
  WriteArchive("grp.hsd");
  const auto b = Pattern(3000, 7);
  struct Case {
    const char* path;
    std::string content;
  };
  const Case cases[] = {
      {"grp/a.png", "archive a"},
      {"grp\\A.PNG", "archive a"},
      {"./grp/../grp/a.png", "archive a"},
      {"grp/sub/b.png", std::string(b.begin(), b.end())},
      {"grp/only.png", "(fail)"},  // the archive exists but lacks it: no plain file
      {"grp/sub", "(fail)"},
      {"top.txt", "plain top"},     // no archive for the current folder
      {"missing.txt", "(fail)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), c.content) << c.path;
  EXPECT_EQ(ReadAll((dir_.path() + "/grp/a.png").c_str()), "archive a");  // absolute paths too
}

TEST_F(ArchiveFiles, ArchiveNamesDifferingInCase) {
  struct Case {
    const char* archive;
    const char* path;
  };
  const Case cases[] = {
      {"GRP.hsd", "grp/a.png"},
      {"grp.hsd", "GRP/A.PNG"},
      {"Grp.HSD", "gRp/a.png"},
  };
  for (const Case& c : cases) {
    WriteArchive(c.archive);
    EXPECT_EQ(ReadAll(c.path), "archive a") << c.archive << " for " << c.path;
    std::remove((dir_.path() + "/" + c.archive).c_str());
    FreeUnreferencedArchives();
  }
}

TEST_F(ArchiveFiles, ExtensionSwitch) {
  const std::string e63(63, 'e'), e64(64, 'e');
  WriteArchive("grp.hsd", "hsd");
  WriteArchive("pic.ZVA", "zva");
  WriteArchive("doc.ZVA", "doc");
  WriteArchive("img." + e63, "img");
  dir_.MakeDir("pic");
  dir_.Write("pic/a.png", Text("plain a"));
  EXPECT_EQ(ReadAll("grp/a.png"), "hsd a");
  EXPECT_EQ(ReadAll("pic/a.png"), "plain a");  // only "hsd" archives are looked for
  SetArchiveExtension(nullptr);
  EXPECT_EQ(ReadAll("pic/a.png"), "zva a");
  SetArchiveExtension(e64.c_str());  // too long: the default again
  EXPECT_EQ(ReadAll("doc/a.png"), "doc a");
  SetArchiveExtension(e63.c_str());
  EXPECT_EQ(ReadAll("img/a.png"), "img a");
  // The lookup cache is not tied to the extension: the folder found last keeps its archive.
  EXPECT_EQ(ReadAll("img/t.bin"), "0123456789");
}

TEST_F(ArchiveFiles, SharedArchivesAreReferenceCounted) {
  WriteArchive("grp.hsd");
  const int before = GetSharedArchiveCount();
  FileHandle a = ArchiveFileOpen("grp/a.png", 0, 1, 0);
  FileHandle b = ArchiveFileOpen("grp/sub/b.png", 0, 1, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(a & 0xF0000000u, ARCHIVE_FILE_TAG);
  EXPECT_EQ(RefsOf("grp"), 2);
  EXPECT_EQ(GetSharedArchiveCount(), before + 1);
  EXPECT_EQ(ArchiveFileOpen("grp/none.png", 0, 1, 0), 0u);  // a failed open gives its reference back
  EXPECT_EQ(RefsOf("grp"), 2);
  EXPECT_EQ(ArchiveFindFirst("grp/*.jpg", nullptr), -1);  // so does a search that finds nothing
  EXPECT_EQ(RefsOf("grp"), 2);
  EXPECT_EQ(ArchiveFileClose(a), 0);
  EXPECT_EQ(ArchiveFileClose(b), 0);
  EXPECT_EQ(ArchiveFileClose(b), -1);
  EXPECT_EQ(RefsOf("grp"), 0);  // closed files leave the archive open, unreferenced
  FreeUnreferencedArchives();
  EXPECT_EQ(RefsOf("grp"), -1);
  EXPECT_EQ(GetSharedArchiveCount(), before);
  EXPECT_EQ(ReadAll("grp/a.png"), "archive a");  // reopened through the cache
}

TEST_F(ArchiveFiles, LookupCacheKeepsTheArchiveFoundForItsFolder) {
  dir_.MakeDir("base");
  ASSERT_TRUE(FsSetCurrentDir((dir_.path() + "/base").c_str()));
  WriteArchive("base/grp.hsd");
  int slot = -1;
  char archive[FILE_PATH_MAX], inner[FILE_PATH_MAX];
  ASSERT_EQ(MapPathToArchive("grp/a.png", &slot, archive, inner), 0);
  EXPECT_STREQ(inner, "A.PNG");
  const std::string upper = ArchiveKey(dir_.path() + "/base/grp");
  EXPECT_EQ(std::string(archive), upper);
  EXPECT_EQ(GetSharedArchiveRecord(slot)->refCount, 1);  // the caller's to give back
  GetSharedArchiveRecord(slot)->refCount--;
  // An archive named after a shorter folder appears: grp/... still comes from the cache.
  zvapack::Node outer = Folder("", {Folder("grp", {Folder("sub", {File("b.png", Text("outer b"))})}),
                                    Folder("other", {File("c.png", Text("outer c"))})});
  dir_.Write("base.hsd", Build(outer, Version(4)));
  ASSERT_EQ(MapPathToArchive("grp/sub/b.png", &slot, archive, inner), 0);
  EXPECT_EQ(std::string(archive), upper);
  EXPECT_STREQ(inner, "SUB/B.PNG");
  GetSharedArchiveRecord(slot)->refCount--;
  EXPECT_EQ(ReadAll("grp/sub/b.png").size(), 3000u);
  // Other folders walk from the root and find the shorter folder's archive.
  EXPECT_EQ(ReadAll("other/c.png"), "outer c");
  EXPECT_EQ(ReadAll("../base/other/c.png"), "outer c");
}

TEST_F(ArchiveFiles, SlotFunctionsOnArchiveEntries) {
  WriteArchive("grp.hsd");
  FileHandle h = ArchiveFileOpen("grp/t.bin", 0, 1, 0);
  ASSERT_NE(h, 0u);
  char buf[16] = {};
  // Whole elements: 10 bytes, size 4, count 3 -> 2 (all 10 bytes are copied).
  EXPECT_EQ(ArchiveFileRead(buf, 4, 3, h), 2u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(ArchiveFileTell(h), 10);
  EXPECT_EQ(ArchiveFileRead(buf, 4, 1, h), 0u);
  EXPECT_EQ(ArchiveFileEof(h), -1);
  EXPECT_EQ(ArchiveFileSeek(h, -3, 2), 0);
  EXPECT_EQ(ArchiveFileEof(h), 0);
  EXPECT_EQ(ArchiveFileRead(buf, 3, 1, h), 1u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(ArchiveFileSeek(h, 2, 0), 0);
  EXPECT_EQ(ArchiveFileRead(buf, 0, 5, h), 0u);
  EXPECT_EQ(ArchiveFileRead(buf, 2, 0, h), 0u);
  EXPECT_EQ(ArchiveFileRead(buf, 1, 2, h), 2u);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(ArchiveFileIsIdle(h), 1);

  // Handles that name no open file: never another file's slot, never a count of elements.
  dir_.Write("plain.bin", Text("xyz"));
  FileHandle p = ArchiveFileOpen("plain.bin", 0, 1, 0);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ArchiveFileClose(h), 0);
  for (FileHandle bad : {FileHandle(0), FileHandle(p & 0x0FFFFFFF), FileHandle(h), FileHandle(ARCHIVE_FILE_TAG | 0x0FFFFFFF)}) {
    EXPECT_EQ(ArchiveFileTell(bad), -1);
    EXPECT_EQ(ArchiveFileSeek(bad, 0, 0), -1);
    EXPECT_EQ(ArchiveFileRead(buf, 1, 1, bad), 0u);
    EXPECT_EQ(ArchiveFileEof(bad), -1);
    EXPECT_EQ(ArchiveFileIsIdle(bad), -1);
    EXPECT_EQ(ArchiveFileClose(bad), -1);
  }
  EXPECT_EQ(ArchiveFileRead(buf, 1, 3, p), 3u);  // the plain file is still open
  EXPECT_EQ(std::string(buf, 3), "xyz");
  EXPECT_EQ(ArchiveFileClose(p), 0);
}

TEST_F(ArchiveFiles, SearchesOverArchivesAndFolders) {
  dir_.MakeDir("plain");
  dir_.Write("plain/one.png", Text("1"));
  dir_.Write("plain/two.png", Text("22"));
  dir_.Write("plain/three.txt", Text("333"));
  WriteArchive("grp.hsd");
  auto search = [](const char* pattern) {
    std::vector<std::string> names;
    FindRecord rec;
    FindHandle f = ArchiveFindFirst(pattern, &rec);
    if (f == -1) return names;
    do names.push_back(rec.name);
    while (ArchiveFindNext(f, &rec) == 0);
    EXPECT_EQ(ArchiveFindClose(f), 0);
    return names;
  };
  EXPECT_EQ(search("grp/*"), (std::vector<std::string>{".", "a.png", "t.bin", "sub"}));
  EXPECT_EQ(search("grp/*.png"), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(search("grp/sub/*"), (std::vector<std::string>{".", "..", "b.png"}));
  EXPECT_EQ(search("GRP\\?.PNG"), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(search("grp/*.jpg"), std::vector<std::string>{});
  auto plain = search("plain/*.png");
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(plain, (std::vector<std::string>{"one.png", "two.png"}));
  EXPECT_EQ(search("plain/*.bmp"), std::vector<std::string>{});

  FindRecord rec;
  FindHandle f = ArchiveFindFirst("grp/sub/b.png", &rec);
  ASSERT_NE(f, -1);
  EXPECT_EQ(rec.sizeLow, 3000u);
  EXPECT_EQ(rec.directory, 0u);
  EXPECT_EQ(RefsOf("grp"), 1);  // a running search holds its archive
  EXPECT_EQ(ArchiveFindNext(f, nullptr), -1);
  EXPECT_EQ(ArchiveFindClose(f), 0);
  EXPECT_EQ(RefsOf("grp"), 0);
  EXPECT_EQ(ArchiveFindNext(-1, &rec), -1);
  EXPECT_EQ(ArchiveFindClose(-1), -1);
}

TEST_F(ArchiveFiles, FoldersAndFullPaths) {
  char buf[FILE_PATH_MAX];
  ArchiveGetDir(buf);
  EXPECT_EQ(std::string(buf), dir_.path());
  dir_.MakeDir("down");
  EXPECT_EQ(ArchiveSetDir("down"), 0);
  ArchiveGetDir(buf);
  EXPECT_EQ(std::string(buf), dir_.path() + "/down");
  EXPECT_EQ(MakeArchiveFullPath("grp\\x.png", buf), 0);
  std::string expected = dir_.path() + "/down/grp/x.png";
  for (char& c : expected)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(std::string(buf), expected);
  EXPECT_EQ(MakeArchiveFullPath("/", buf), 0);
  EXPECT_STREQ(buf, "/");
  // A double-byte character keeps its second byte, even when it is a lower-case letter code.
  EXPECT_EQ(MakeArchiveFullPath("/\x83\x61" "b", buf), 0);
  EXPECT_STREQ(buf, "/\x83\x61" "B");
}

// Library start-up sets the layer up; the table's default set becomes this one.
TEST_F(ArchiveFiles, InitInstallsTheArchiveSet) {
  SetFileFuncs(nullptr);
  ASSERT_EQ(InitArchives(), 0);
  EXPECT_EQ(InitArchives(), -1);
  EXPECT_EQ(GetFileFuncTable()->open, &ArchiveFileOpen);
  EXPECT_EQ(GetFileFuncTable()->findClose, &ArchiveFindClose);
  EXPECT_EQ(IsDefaultFileFuncs(), 1);
  WriteArchive("grp.hsd");
  FileHandle h = FileOpen("grp/a.png", 0, 1, 0);
  ASSERT_NE(h, 0u);
  const StreamFuncs* s = GetFileStreamFuncs();
  char buf[16] = {};
  EXPECT_EQ(s->read(buf, 1, sizeof(buf), h), 9u);
  EXPECT_EQ(std::string(buf), "archive a");
  EXPECT_EQ(s->eof(h), 0);
  EXPECT_EQ(s->read(buf, 1, sizeof(buf), h), 0u);
  EXPECT_NE(s->eof(h), 0);
  EXPECT_EQ(s->close(h), 0);
  SetUseArchive(0);
  EXPECT_EQ(GetFileFuncTable()->open, GetPlainFileFuncs()->open);
  SetUseArchive(1);
  EXPECT_EQ(GetFileFuncTable()->open, &ArchiveFileOpen);
  EXPECT_EQ(EndArchives(), 0);
  EXPECT_EQ(EndArchives(), -1);
}

}  // namespace
