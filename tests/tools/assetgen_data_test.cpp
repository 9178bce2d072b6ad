// The data folder as a whole: a second run of the generator gives the same
// bytes and leaves the player's files alone, the archives hold the files, and
// the engine loads pictures and sounds from the folders and from the archives.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/archive_support.h"
#include "core/archivedir.h"
#include "graphics/image/baseimage.h"
#include "graphics/image/imagefront.h"
#include "res_table.h"
#include "sound/sound_support.h"
#include "zarvo.h"

namespace {

const std::string kData = std::string(ZARVO_BINARY_DIR) + "/data";

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::set<std::string> List(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Every file the generator writes, as "folder/name".
std::vector<std::string> Expected() {
  std::vector<std::string> files;
  for (const SheetFile& s : kSheets) files.push_back(s.file);
  for (const SoundFile& f : kSoundFiles) files.push_back(f.file);
  for (const BgmFile& b : kBgmFiles) files.push_back(b.file);
  files.push_back(kTitleMusicFile);
  return files;
}

std::string TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/zarvo-assetgen-XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? buf.data() : "";
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TempFolder();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  std::string root_;
};

TEST_F(DataFolder, ASecondRunGivesTheSameBytesAndLeavesThePlayersFilesAlone) {
  mkdir((root_ + "/system").c_str(), 0755);
  WriteText(root_ + "/system/config.hsd", "the player's configuration");
  WriteText(root_ + "/rec.hsd", "the player's record");
  const std::string cmd = std::string(ZARVO_BINARY_DIR) + "/tools/assetgen/assetgen '" + root_ + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  std::set<std::string> written;
  for (const std::string& f : Expected()) {
    const std::vector<uint8_t> mine = archtest::ReadFileBytes(root_ + "/" + f);
    EXPECT_FALSE(mine.empty()) << f;
    EXPECT_TRUE(mine == archtest::ReadFileBytes(kData + "/" + f)) << f << " differs between two runs";
    written.insert(f);
  }
  for (const char* folder : {"grp", "se", "bgm"})
    for (const std::string& name : List(root_ + "/" + folder))
      EXPECT_EQ(written.count(std::string(folder) + "/" + name), 1u) << folder << "/" << name << " is not in the tables";
  const std::vector<uint8_t> config = archtest::ReadFileBytes(root_ + "/system/config.hsd");
  EXPECT_EQ(std::string(config.begin(), config.end()), "the player's configuration");
  const std::vector<uint8_t> rec = archtest::ReadFileBytes(root_ + "/rec.hsd");
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "the player's record");
  EXPECT_EQ(List(root_ + "/system"), std::set<std::string>{"config.hsd"});
  // The build's own folder has an empty system/ and no record.
  EXPECT_TRUE(List(kData + "/system").empty());
}

TEST_F(DataFolder, TheToolRefusesAFolderItCannotMake) {
  const std::string cmd =
      std::string(ZARVO_BINARY_DIR) + "/tools/assetgen/assetgen '" + root_ + "/missing/deeper' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

#if ZARVO_DATA_PACKED
TEST(DataArchives, HoldEveryFileOfTheirFolder) {
  for (const std::string& f : Expected()) {
    const std::string folder = f.substr(0, f.find('/')), name = f.substr(f.find('/') + 1);
    ArchiveState st;
    ClearArchiveState(&st);
    ASSERT_EQ(OpenArchiveStream(&st, (kData + "/" + folder + ".hsd").c_str(), nullptr), 0) << folder;
    std::vector<uint8_t> bytes;
    ArchiveEntryReader r;
    if (OpenArchiveEntry(&r, &st, name.c_str(), 0) == 0) {
      uint8_t buf[65536];
      uint32_t n;
      while ((n = ReadArchiveEntry(&r, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
      CloseArchiveEntry(&r);
    }
    CloseArchive(&st);
    EXPECT_TRUE(!bytes.empty() && bytes == archtest::ReadFileBytes(kData + "/" + f)) << f;
  }
}
#endif

// The engine, started in a folder that has the data only as plain folders or
// only as archives, loads a sheet, an effect and a track from it.
class EngineLoads : public SoundEngine {
 protected:
  void SetUp() override {
    SoundEngine::SetUp();
    run_ = TempFolder();
    ASSERT_FALSE(run_.empty());
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
  }
  void TearDown() override {
    SoundEngine::TearDown();
    EXPECT_EQ(chdir(cwd_), 0);
    std::system(("rm -rf '" + run_ + "'").c_str());
  }
  void LoadFrom(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) ASSERT_EQ(symlink((kData + "/" + e).c_str(), (run_ + "/" + e).c_str()), 0);
    ASSERT_EQ(chdir(run_.c_str()), 0);
    ASSERT_EQ(InitEngine(), 0);
    SetUseArchive(1);
    SetArchiveExtension("hsd");
    BaseImage img{};
    ASSERT_EQ(LoadBaseImage("grp/tx_en1.png", nullptr, 0, 0, 0, 0, &img, nullptr, nullptr), 0);
    EXPECT_EQ(img.width, 512);
    EXPECT_EQ(img.height, 512);
    ReleaseBaseImage(&img);
    EXPECT_GE(LoadSoundFile("se/ex1.wav", 3, -1), 0);
    EXPECT_GE(LoadSoundFile("bgm/n1s1.wav", 3, -1), 0);
  }
  std::string run_;
  char cwd_[4096];
};

TEST_F(EngineLoads, FromThePlainFolders) { LoadFrom({"grp", "se", "bgm"}); }

#if ZARVO_DATA_PACKED
TEST_F(EngineLoads, FromTheArchivesAlone) { LoadFrom({"grp.hsd", "se.hsd", "bgm.hsd"}); }
#endif

}  // namespace
