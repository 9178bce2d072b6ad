// The configuration file and the high-score file: first-run defaults, the
// word table, short files, an unwritable place, and the atomic score save,
// also when the process is killed in the middle of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log_support.h"
#include "game_files.h"
#include "game_files_hooks.h"
#include "game_state.h"
#include "zarvo.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * b)));
  return out;
}

const std::initializer_list<int32_t> kDefaultWords = {65535, 65535, 1, 0, 1, 1, 65535, 65535,
                                                      65535, 0,     0, 1, 2, 3, 4, 65535};

class GameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    reset_game();
  }
  void TearDown() override {
    SetGameFileWriteFault(0);
    EXPECT_EQ(chdir(home_.c_str()), 0);
    RemoveFolder(folder_);
  }
  static void Put(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  static std::vector<uint8_t> Get(const char* path) {
    const std::string s = ReadFileBytes(path);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  static bool Exists(const char* path) { return access(path, F_OK) == 0; }
  std::string home_, folder_;
};

TEST_F(GameFilesTest, FirstRunWritesTheDefaultsAndReadsThemBack) {
  ASSERT_EQ(mkdir("system", 0755), 0);
  GameConfig first{};
  ASSERT_TRUE(load_config(&first));
  EXPECT_EQ(Get("system/config.hsd"), Words(kDefaultWords));
  GameConfig second{};
  ASSERT_TRUE(load_config(&second));
  for (const GameConfig* c : {&first, &second}) {
    EXPECT_EQ(c->window_mode, 1);
    EXPECT_EQ(c->vsync_wait, 0);
    EXPECT_EQ(c->reserved_flag, 1);
    EXPECT_EQ(c->colour32, 1);
    EXPECT_EQ(c->scale_index, 0);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(c->buttons[b], b + 1);
  }
}

TEST_F(GameFilesTest, WordsOfTheFile) {
  struct Row {
    int word;
    int32_t value;
    int field;  // 0 window, 1 vsync, 2 reserved, 3 colour, 4 scale, 5.. buttons
    int32_t expect;
  } rows[] = {
      {2, 2, 0, 0},       {2, 65535, 0, 0},  {2, 0, 0, 0},     {3, 1, 1, 1},     {4, 0, 2, 0},
      {5, 0, 3, 0},       {9, 5, 4, 5},      {9, -3, 4, -3},   {10, -1, 5, 0},   {10, 8, 5, 0},
      {10, INT_MAX, 5, 0}, {11, 7, 6, 8},    {14, 0, 9, 1},    {12, INT_MIN, 7, 0},
  };
  for (const Row& r : rows) {
    std::vector<int32_t> words(kDefaultWords);
    words[r.word] = r.value;
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * b)));
    GameConfig c{};
    parse_config(bytes.data(), bytes.size(), &c);
    const int32_t got[] = {c.window_mode, c.vsync_wait, c.reserved_flag, c.colour32, c.scale_index,
                           c.buttons[0],  c.buttons[1], c.buttons[2],    c.buttons[3], c.buttons[4]};
    EXPECT_EQ(got[r.field], r.expect) << "word " << r.word << " = " << r.value;
  }
}

TEST_F(GameFilesTest, ShortFilesKeepTheDefaultsOfTheMissingWordsAndStayAsTheyAre) {
  ASSERT_EQ(mkdir("system", 0755), 0);
  std::vector<uint8_t> full = Words({65535, 65535, 0, 1, 0, 0, 65535, 65535, 65535, 3, 4, 5, 6, 7, 0, 65535});
  struct Row {
    size_t size;
    uint8_t window_mode, vsync;
    int32_t scale, attack, extra;
  } rows[] = {{0, 1, 0, 0, 1, 5}, {7, 1, 0, 0, 1, 5}, {59, 0, 1, 3, 5, 5}, {60, 0, 1, 3, 5, 1}};
  for (const Row& r : rows) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + r.size);
    Put("system/config.hsd", part);
    GameConfig c{};
    ASSERT_TRUE(load_config(&c)) << r.size;
    EXPECT_EQ(c.window_mode, r.window_mode) << r.size;
    EXPECT_EQ(c.vsync_wait, r.vsync) << r.size;
    EXPECT_EQ(c.scale_index, r.scale) << r.size;
    EXPECT_EQ(c.buttons[0], r.attack) << r.size;
    EXPECT_EQ(c.buttons[4], r.extra) << r.size;
    EXPECT_EQ(Get("system/config.hsd"), part) << r.size;  // not rewritten
  }
}

TEST_F(GameFilesTest, AnUnwritablePlaceFailsAndLeavesNoFile) {
  // No folder "system" at all, then a plain file in the folder's place.
  GameConfig c{};
  EXPECT_FALSE(load_config(&c));
  Put("system", {1, 2, 3});
  EXPECT_FALSE(load_config(&c));
  // A write that fails half-way removes the partial file.
  ASSERT_EQ(std::remove("system"), 0);
  ASSERT_EQ(mkdir("system", 0755), 0);
  SetGameFileWriteFault(1);
  EXPECT_FALSE(load_config(&c));
  EXPECT_FALSE(Exists("system/config.hsd"));
  SetGameFileWriteFault(0);
  EXPECT_TRUE(load_config(&c));
  EXPECT_EQ(Get("system/config.hsd").size(), 64u);
}

TEST_F(GameFilesTest, RecordBytesAndCheckValues) {
  uint8_t out[16];
  encode_record(1800, 30000000, out);
  const std::vector<uint8_t> want = {0x17, 0x8D, 0xA6, 0x00, 0x08, 0x07, 0x00, 0x00,
                                     0x80, 0xC3, 0xC9, 0x01, 0x10, 0xDF, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 16), want);
  struct Row {
    int32_t score, salt, check;
  } rows[] = {{2000000, 30000000, -65216}, {0, 30000000, 30000000 % 123456}, {0, 60000000, 60000000 % 123456},
              {1800, 30000000, 122640},    {INT_MAX, 60000000, static_cast<int32_t>(2147483647u * 1234u + 60000000u) % 123456}};
  for (const Row& r : rows) EXPECT_EQ(record_check(r.score, r.salt), r.check) << r.score;
}

TEST_F(GameFilesTest, ReadingTheHighScore) {
  EXPECT_EQ(load_high_score(), 0);  // no file
  struct Row {
    std::vector<uint8_t> bytes;
    int32_t score;
  } rows[] = {
      {{}, 0},
      {{0x17, 0x8D, 0xA6, 0x00, 0x08, 0x07, 0x00}, 0},
      {{0x17, 0x8D, 0xA6, 0x00, 0x08, 0x07, 0x00, 0x00}, 1800},
      {Words({1, 4321, 0, 0}), 4321},  // neither magic nor check is consulted
      {Words({10915095, -5, 1, 2, 3, 4}), -5},
  };
  for (const Row& r : rows) {
    Put("rec.hsd", r.bytes);
    EXPECT_EQ(load_high_score(), r.score) << r.bytes.size();
    EXPECT_EQ(parse_record(r.bytes.data(), r.bytes.size()), r.score);
  }
}

TEST_F(GameFilesTest, SaveWritesAConsistentRecordThroughATemporaryFile) {
  SeedRandom(33557799);
  G().stage.high_score = 2000000;
  ASSERT_TRUE(save_record());
  const std::vector<uint8_t> bytes = Get("rec.hsd");
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_FALSE(Exists("rec.hsd.tmp"));
  EXPECT_EQ(parse_record(bytes.data(), bytes.size()), 2000000);
  auto word = [&](int w) {
    return static_cast<int32_t>(bytes[4 * w] | bytes[4 * w + 1] << 8 | bytes[4 * w + 2] << 16 |
                                static_cast<uint32_t>(bytes[4 * w + 3]) << 24);
  };
  EXPECT_EQ(word(0), kRecordMagic);
  EXPECT_GE(word(2), 30000000);
  EXPECT_LE(word(2), 60000000);
  EXPECT_EQ(word(3), record_check(2000000, word(2)));
}

TEST_F(GameFilesTest, AFailedSaveKeepsTheOldFile) {
  const std::vector<uint8_t> old = Words({10915095, 700, 30000001, record_check(700, 30000001)});
  Put("rec.hsd", old);
  G().stage.high_score = 900;
  for (int at = 1; at <= 4; ++at) {
    SetGameFileWriteFault(at);
    EXPECT_FALSE(save_record()) << "write " << at;
    EXPECT_EQ(Get("rec.hsd"), old) << "write " << at;
    EXPECT_FALSE(Exists("rec.hsd.tmp"));
  }
  SetGameFileWriteFault(0);
  // A folder in the temporary file's place: not creatable.
  ASSERT_EQ(mkdir("rec.hsd.tmp", 0755), 0);
  EXPECT_FALSE(save_record());
  EXPECT_EQ(Get("rec.hsd"), old);
  ASSERT_EQ(rmdir("rec.hsd.tmp"), 0);
  EXPECT_TRUE(save_record());
  EXPECT_EQ(load_high_score(), 900);
}

int kill_at_step = 0;

void KillAtStep(int step) {
  if (step == kill_at_step) raise(SIGKILL);
}

// A child killed before each step of the save (and after the last) leaves the
// old record until the rename, and the new one from then on; the temporary file
// a kill leaves behind does not hurt the next save.
TEST_F(GameFilesTest, AKilledSaveLeavesTheOldOrTheNewRecord) {
  const std::vector<uint8_t> old = Words({10915095, 700, 30000001, record_check(700, 30000001)});
  Put("rec.hsd", old);
  G().stage.high_score = 900;
  for (int step = kSaveStepOpen; step <= kSaveStepDone; ++step) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kill_at_step = step;
      SetSaveRecordStepHook(KillAtStep);
      save_record();
      _exit(0);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step << " status " << status;
    const std::vector<uint8_t> now = Get("rec.hsd");
    if (step <= kSaveStepRename) {
      EXPECT_EQ(now, old) << "step " << step;
    } else {
      ASSERT_EQ(now.size(), kRecordBytes) << "step " << step;
      EXPECT_EQ(parse_record(now.data(), now.size()), 900);
      const int32_t salt = static_cast<int32_t>(now[8] | now[9] << 8 | now[10] << 16 | static_cast<uint32_t>(now[11]) << 24);
      EXPECT_EQ(now, Words({10915095, 900, salt, record_check(900, salt)}));
      Put("rec.hsd", old);
    }
  }
  EXPECT_FALSE(Exists("rec.hsd.tmp"));
}

}  // namespace
