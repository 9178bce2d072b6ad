// The packer's folder input, its checks, and the command-line tool.
#include "zvapack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archivedir.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/zarvo-zvapack-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    root_ = buf.data();
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string Put(const std::string& rel, const std::string& content) {
    const std::string p = root_ + "/" + rel;
    FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr) << p;
    if (f) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return p;
  }
  std::string Dir(const std::string& rel) {
    const std::string p = root_ + "/" + rel;
    mkdir(p.c_str(), 0755);
    return p;
  }

  // Runs the tool; its exit code.
  int Run(const std::vector<std::string>& args) {
    std::string cmd = std::string(ZARVO_BINARY_DIR) + "/tools/zvapack/zvapack";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string root_;
};

const zvapack::Node* Child(const zvapack::Node& n, const std::string& name) {
  for (const auto& c : n.children)
    if (c.name == name) return &c;
  return nullptr;
}

TEST_F(Folder, LoadsNamesAttributesAndTimes) {
  Dir("data");
  Dir("data/sub");
  Put("data/a.png", "png bytes");
  Put("data/sub/b.txt", "bee");
  Put("data/.hidden", "h");
  const std::string ro = Put("data/ro.bin", "read only");
  chmod(ro.c_str(), 0444);
  Put("data/\xE3\x82\xBD\xE8\xA1\xA8.txt", "kana and kanji");  // UTF-8 on disk
  const struct timespec times[2] = {{1500000000, 0}, {1600000000, 500}};
  utimensat(AT_FDCWD, (root_ + "/data/a.png").c_str(), times, 0);

  zvapack::Node tree;
  std::string error;
  ASSERT_TRUE(zvapack::LoadFolder(root_ + "/data", &tree, &error)) << error;
  ASSERT_EQ(tree.children.size(), 5u);
  const zvapack::Node* a = Child(tree, "a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->data, Bytes("png bytes"));
  EXPECT_EQ(a->attributes, 0x20u);
  const FILETIME access = UnixTimeToFileTime(1500000000, 0), write = UnixTimeToFileTime(1600000000, 500);
  EXPECT_EQ(a->access.dwLowDateTime, access.dwLowDateTime);
  EXPECT_EQ(a->write.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(a->write.dwHighDateTime, write.dwHighDateTime);
  EXPECT_NE(a->creation.dwHighDateTime, 0u);
  EXPECT_EQ(Child(tree, "ro.bin")->attributes, 0x21u);
  EXPECT_EQ(Child(tree, ".hidden")->attributes, 0x22u);
  const zvapack::Node* sub = Child(tree, "sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->directory);
  EXPECT_EQ(sub->attributes, 0x10u);
  ASSERT_EQ(sub->children.size(), 1u);
  EXPECT_EQ(sub->children[0].data, Bytes("bee"));
  const zvapack::Node* kanji = Child(tree, "\x83\x5C\x95\x5C.txt");  // code page 932 in the archive
  ASSERT_NE(kanji, nullptr);
  EXPECT_EQ(kanji->data, Bytes("kana and kanji"));
  // Names are sorted by their bytes.
  for (size_t i = 1; i < tree.children.size(); i++) EXPECT_LT(tree.children[i - 1].name, tree.children[i].name);

  Put("data/\xF0\x9F\x98\x80.txt", "no code page 932 form");
  EXPECT_FALSE(zvapack::LoadFolder(root_ + "/data", &tree, &error));
  EXPECT_NE(error.find("932"), std::string::npos);
  EXPECT_FALSE(zvapack::LoadFolder(root_ + "/none", &tree, &error));
}

TEST(ZvaPackBuild, RefusesWhatTheReaderCannotServe) {
  auto file = [](const std::string& name) {
    zvapack::Node n;
    n.name = name;
    n.data = Bytes("x");
    return n;
  };
  struct Case {
    const char* what;
    std::vector<zvapack::Node> children;
    int version;
  };
  zvapack::Node packed = file("p");
  packed.packing = zvapack::Packing::Pack;
  const Case cases[] = {
      {"names equal once upper-cased", {file("a.png"), file("A.PNG")}, 5},
      {"separator in a name", {file("a/b")}, 5},
      {"backslash in a name", {file("a\\b")}, 5},
      {"empty name", {file("")}, 5},
      {"name longer than a lookup holds", {file(std::string(1024, 'n'))}, 5},
      {"version 0", {file("a")}, 0},
      {"version 6", {file("a")}, 6},
      {"packing in version 1", {packed}, 1},
  };
  for (const Case& c : cases) {
    zvapack::Node root;
    root.directory = true;
    root.children = c.children;
    zvapack::Options o;
    o.version = c.version;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(zvapack::BuildArchive(root, o, &out, nullptr, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The second byte 0x5C of a double-byte character is part of the name.
  zvapack::Node root;
  root.directory = true;
  root.children = {file("\x95\x5C"), file("\x95\x5C" "a")};
  zvapack::Options o;
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(zvapack::BuildArchive(root, o, &out, nullptr, &error)) << error;
}

std::vector<uint8_t> ReadEntry(ArchiveState* st, const char* path) {
  std::vector<uint8_t> out;
  ArchiveEntryReader r;
  if (OpenArchiveEntry(&r, st, path, 0) != 0) return out;
  uint8_t buf[256];
  uint32_t n;
  while ((n = ReadArchiveEntry(&r, buf, sizeof(buf))) > 0) out.insert(out.end(), buf, buf + n);
  CloseArchiveEntry(&r);
  return out;
}

TEST_F(Folder, CommandLinePacksAFolderBesideItself) {
  Dir("grp");
  Dir("grp/sub");
  std::string big;
  for (int i = 0; i < 200; i++) big += "sprite row " + std::to_string(i % 9) + "\n";
  Put("grp/big.txt", big);
  Put("grp/sub/x.png", "xx");

  ASSERT_EQ(Run({root_ + "/grp", "hsd"}), 0);
  const std::string archive = root_ + "/grp.hsd";
  for (int version : {5, 2, 1}) {
    if (version != 5) {
      ASSERT_EQ(Run({"-v", std::to_string(version), "-o", archive, root_ + "/grp/"}), 0);
    }
    ArchiveState st;
    ClearArchiveState(&st);
    ASSERT_EQ(OpenArchiveStream(&st, archive.c_str(), nullptr), 0) << version;
    EXPECT_EQ(st.header.version, version);
    EXPECT_EQ(ReadEntry(&st, "BIG.TXT"), Bytes(big));
    EXPECT_EQ(ReadEntry(&st, "sub/x.png"), Bytes("xx"));
    const ZvaFileEntry* e = FindArchiveEntry("big.txt", &st);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ZvaEntryIsPacked(&st, e), version >= 2 ? 1 : 0);
    CloseArchive(&st);
  }
  // Other extension, stored files, the retry key.
  ASSERT_EQ(Run({"-s", "-r", root_ + "/grp", "ZVA"}), 0);
  ArchiveState st;
  ClearArchiveState(&st);
  ASSERT_EQ(OpenArchiveStream(&st, (root_ + "/grp.ZVA").c_str(), nullptr), 0);
  const ZvaFileEntry* e = FindArchiveEntry("big.txt", &st);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ZvaEntryIsPacked(&st, e), 0);
  EXPECT_EQ(ReadEntry(&st, "big.txt"), Bytes(big));
  CloseArchive(&st);

  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"-x", root_ + "/grp"}), 2);
  EXPECT_EQ(Run({root_ + "/none"}), 1);
  EXPECT_EQ(Run({"-v", "9", root_ + "/grp"}), 1);
  struct stat sb;
  EXPECT_NE(stat((root_ + "/none.hsd").c_str(), &sb), 0);
}

}  // namespace
