#include "core/engine_support.h"

#include "core/log.h"
#include "core/log_support.h"
#include "core/services_support.h"
#include "core/system.h"
#include "core/window.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

void EngineFixture::SetUp() {
  // The timer check at window start needs a clock that moves on its own.
  SetClockMode(ClockMode::Virtual);
  SelectWindowBackend("headless");
  SetHeadlessDesktop(1920, 1080, 32);
  SelectInputBackend("scripted");
  InstallFakeServices();
  folder_ = MakeTempFolder();
  ASSERT_FALSE(folder_.empty());
  ASSERT_EQ(SetLogFolder(folder_.c_str()), 0);
  SetWindowModeFlag(1);
}

void EngineFixture::TearDown() {
  EndEngine();
  RemoveFolder(folder_);
}

std::string EngineFixture::Log() const { return StripTimeStamps(ReadFileBytes(folder_ + "/Log.txt")); }

std::vector<std::string> EngineFixture::LogLines() const { return SplitLines(Log()); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

::testing::AssertionResult LinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "not found in order: \"" << want << "\"";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

int FindBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  for (size_t i = 0; i + block.size() <= lines.size(); ++i) {
    bool all = true;
    for (size_t k = 0; k < block.size() && all; ++k) all = lines[i + k] == block[k];
    if (all) return static_cast<int>(i);
  }
  return -1;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l.find(text) != std::string::npos;
  return n;
}
