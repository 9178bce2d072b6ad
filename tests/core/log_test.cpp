#include "core/log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log_support.h"
#include "core/memory.h"
#include "core/syslib.h"
#include "platform/os/os.h"

namespace {

void AdvanceMs(uint64_t ms) { VirtualClockAdvanceUs(ms * 1000); }

using LogWrite = LogFileTest;

TEST_F(LogWrite, TimeStampsIndentAndLineBreaks) {
  WriteLog("start\n");
  AdvanceMs(1234);
  IndentLog();
  IndentLog();
  WriteLog("two\nlines");  // one stamp for both lines; stays mid-line
  WriteLog(" tail\n");     // no stamp mid-line
  OutdentLog();
  OutdentLog();
  OutdentLog();  // never below 0
  AdvanceMs(5);
  WriteLog("x\r\ny\n");
  WriteLogF("n=%d %s", 5, "ok");
  IndentLog();
  WriteLog("ネスト\n");
  EXPECT_EQ(LogText(),
            "0:start\r\n"
            "1234:\t\ttwo\r\nlines tail\r\n"
            "1239:x\r\ny\n"
            "1239:n=5 ok\r\n"
            "1239:\tネスト\r\n");
}

struct LineBreakCase {
  const char* text;
  const char* written;
};

class LogLineBreaks : public LogFileTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(LogLineBreaks, ConvertsUntilTheFirstCrLf) {
  WriteLog(GetParam().text);
  EXPECT_EQ(LogText(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineBreaks,
    ::testing::Values(LineBreakCase{"no line feed", "0:no line feed"},  //
                      LineBreakCase{"a\nb\n", "0:a\r\nb\r\n"},            //
                      LineBreakCase{"\n", "0:\r\n"},                      //
                      LineBreakCase{"\r\n", "0:\r\n"},                    //
                      LineBreakCase{"\na\r\n", "0:\r\na\r\n"},            // a leading LF is converted
                      // From the first CR LF on the text is copied unchanged.
                      LineBreakCase{"a\r\nb\nc\n", "0:a\r\nb\nc\n"},
                      LineBreakCase{"a\nb\r\nc\n", "0:a\r\nb\r\nc\n"}));

TEST_F(LogWrite, TextOfOnlyLineFeeds) {
  // Every byte doubles; the short copy and the heap copy both keep room for the NUL.
  for (size_t n : {255u, 256u, 300u, 1000u}) {
    ASSERT_EQ(StartLog(), 0);
    WriteLog(std::string(n, '\n').c_str());
    std::string expected = "0:";
    for (size_t i = 0; i < n; i++) expected += "\r\n";
    EXPECT_EQ(LogText(), expected) << n;
  }
}

TEST_F(LogWrite, LongTextHeapCopyIsFreed) {
  std::string text(600, 'z');
  text += "\n";
  WriteLog(text.c_str());
  EXPECT_EQ(LogText(), "0:" + std::string(600, 'z') + "\r\n");
  ASSERT_EQ(StartLog(), 0);
  DumpMemBlocks();
  EXPECT_EQ(LogText(), "0:\r\n0:Alloc memory dump\r\n0:\tTotal size:0(0.000kb)  Alloc num:0\r\n0:\r\n");
}

TEST_F(LogWrite, EmptyTextOpensTheLine) {
  WriteLog("");
  WriteLog("a\n");
  WriteLog("b");
  WriteLog("");
  WriteLog("\n");
  EXPECT_EQ(LogText(), "0:a\r\n0:b\r\n");
}

TEST_F(LogWrite, FormattedTextIsCutToFit) {
  const std::string longText(2000, 'a');
  WriteLogF("%s", longText.c_str());
  EXPECT_EQ(LogText(), "0:" + std::string(1022, 'a') + "\r\n");

  // A double-byte character that would straddle the limit is dropped whole.
  ASSERT_EQ(StartLog(), 0);
  std::string wide = "a";
  for (int i = 0; i < 600; i++) wide += "あ";
  WriteLogF("%s", wide.c_str());
  std::string expected = "0:a";
  for (int i = 0; i < 510; i++) expected += "あ";
  EXPECT_EQ(LogText(), expected + "\r\n");
}

TEST_F(LogWrite, StartLogEmptiesTheFile) {
  WriteLog("old\n");
  AdvanceMs(50);
  ASSERT_EQ(StartLog(), 0);
  EXPECT_EQ(LogText(), "");
  WriteLog("new\n");
  EXPECT_EQ(LogText(), "0:new\r\n");
}

TEST_F(LogWrite, NothingWithoutWinmm) {
  SetSysLibForcedAbsent(SYSLIB_WINMM, 1);
  WriteLog("lost\n");
  WriteLogF("lost %d", 1);
  EXPECT_TRUE(FileExists(LogPath()));
  EXPECT_EQ(LogText(), "");
  SetSysLibForcedAbsent(SYSLIB_WINMM, 0);
  WriteLog("kept\n");
  EXPECT_EQ(LogText(), "0:kept\r\n");
}

TEST_F(LogWrite, DebuggerOutputOnlyWhenAsked) {
  ::testing::internal::CaptureStderr();
  WriteLog("quiet\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  setenv("ZARVO_DEBUG_OUTPUT", "1", 1);
  IndentLog();
  ::testing::internal::CaptureStderr();
  WriteLog("a\nb");
  WriteLog("c\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "0:\ta\r\nbc\r\n");
  unsetenv("ZARVO_DEBUG_OUTPUT");
  EXPECT_EQ(LogText(), "0:quiet\r\n0:\ta\r\nbc\r\n");
}

// As before start-up: no log folder and no system library loaded.
class LogSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogFolder("");
    FreeSysLibs();
  }
};

TEST_F(LogSwitch, OffBeforeStartMakesNoFile) {
  SetClockMode(ClockMode::Virtual);
  LoadSysLibs();
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  SetLogEnabled(0);
  SetLogFolder(folder.c_str());
  EXPECT_EQ(StartLog(), 0);
  WriteLog("hidden\n");
  WriteLogF("hidden %d", 2);
  EXPECT_FALSE(FileExists(folder + "/Log.txt"));

  // An existing file is not touched either.
  std::FILE* f = std::fopen((folder + "/Log.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("previous run", f);
  std::fclose(f);
  EXPECT_EQ(StartLog(), 0);
  WriteLog("hidden\n");
  EXPECT_EQ(ReadFileBytes(folder + "/Log.txt"), "previous run");
  RemoveFolder(folder);
}

// A notice is a log line while the log is on; while it is off it still
// reaches standard error when ZARVO_DEBUG_OUTPUT=1, and the other lines do not.
TEST_F(LogSwitch, NoticeReachesStandardErrorWhileTheLogIsOff) {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  LoadSysLibs();
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  SetLogFolder(folder.c_str());
  struct Case {
    int logOn;
    const char* debug;  // ZARVO_DEBUG_OUTPUT, null: unset
    const char* file;   // Log.txt afterwards, null: none
    const char* err;
  };
  for (const Case& c : {Case{1, nullptr, "0:line\r\n0:notice\r\n", ""},
                        Case{1, "1", "0:line\r\n0:notice\r\n", "0:line\r\n0:notice\r\n"},
                        Case{0, nullptr, nullptr, ""}, Case{0, "1", nullptr, "notice\n"}}) {
    const std::string what = std::string(c.logOn ? "log on" : "log off") + (c.debug ? ", debug output" : "");
    std::remove((folder + "/Log.txt").c_str());
    SetLogEnabled(c.logOn);
    ASSERT_EQ(StartLog(), 0);
    if (c.debug)
      setenv("ZARVO_DEBUG_OUTPUT", c.debug, 1);
    else
      unsetenv("ZARVO_DEBUG_OUTPUT");
    ::testing::internal::CaptureStderr();
    WriteLog("line\n");
    WriteLogNotice("notice\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << what;
    if (c.file)
      EXPECT_EQ(ReadFileBytes(folder + "/Log.txt"), c.file) << what;
    else
      EXPECT_FALSE(FileExists(folder + "/Log.txt")) << what;
  }
  unsetenv("ZARVO_DEBUG_OUTPUT");
  SetLogEnabled(1);
  SetLogFolder("");
  RemoveFolder(folder);
}

TEST_F(LogSwitch, NothingBeforeStartUp) {
  // Before start-up winmm is not loaded and the folder is empty.
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(chdir(folder.c_str()), 0);
  WriteLog("early\n");
  EXPECT_EQ(StartLog(), 0);
  WriteLog("early\n");
  EXPECT_FALSE(FileExists(folder + "/Log.txt"));
  LoadSysLibs();
  WriteLog("still no folder\n");
  EXPECT_FALSE(FileExists(folder + "/Log.txt"));
  ASSERT_EQ(chdir("/"), 0);
  RemoveFolder(folder);
}

class LogFolders : public ::testing::TestWithParam<const char*> {};

TEST_P(LogFolders, FileGoesIntoTheFolder) {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  LoadSysLibs();
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  std::string given = folder;
  const std::string form = GetParam();
  if (form == "backslashes") {
    for (char& c : given) c = c == '/' ? '\\' : c;
  } else {
    given += form;
  }
  ASSERT_EQ(SetLogFolder(given.c_str()), 0);
  EXPECT_STREQ(GetLogFolder(), given.c_str());
  ASSERT_EQ(StartLog(), 0);
  WriteLog("here\n");
  EXPECT_EQ(ReadFileBytes(folder + "/Log.txt"), "0:here\r\n");
  RemoveFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Forms, LogFolders, ::testing::Values("", "/", "\\", "backslashes"));

TEST(LogFolder, OverlongFolderIsRefused) {
  ASSERT_EQ(SetLogFolder("/tmp/keep"), 0);
  const std::string tooLong(5000, 'd');
  EXPECT_EQ(SetLogFolder(tooLong.c_str()), -1);
  EXPECT_STREQ(GetLogFolder(), "/tmp/keep");
}

// The tests' folders go with everything in them: a run that made "system/"
// or another sub-folder leaves nothing behind.
TEST(LogSupport, RemoveFolderTakesItsWholeTree) {
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(mkdir((folder + "/system").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder + "/system/deeper").c_str(), 0700), 0);
  for (const char* name : {"/Log.txt", "/system/config.hsd", "/system/deeper/x"}) {
    std::FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  RemoveFolder(folder);
  EXPECT_FALSE(FileExists(folder));
}

}  // namespace
