#include "core/log_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/log.h"
#include "core/syslib.h"
#include "platform/os/os.h"

std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarvo_log_XXXXXX";
  if (!mkdtemp(pattern.data())) return std::string();
  return pattern;
}

void RemoveFolder(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string StripTimeStamps(const std::string& log) {
  std::string out;
  bool lineStart = true;
  size_t i = 0;
  while (i < log.size()) {
    if (lineStart) {
      size_t j = i;
      while (j < log.size() && log[j] >= '0' && log[j] <= '9') j++;
      if (j > i && j < log.size() && log[j] == ':') i = j + 1;
      lineStart = false;
      continue;
    }
    out += log[i];
    if (log[i] == '\n') lineStart = true;
    i++;
  }
  return out;
}

void LogFileTest::SetUp() {
  SetClockMode(ClockMode::Virtual);
  SetVirtualClockStepNs(0);
  LoadSysLibs();
  folder_ = MakeTempFolder();
  ASSERT_FALSE(folder_.empty());
  ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
  ASSERT_EQ(StartLog(), 0);
}

void LogFileTest::TearDown() { RemoveFolder(folder_); }
