// Test support for whole-engine start-ups: the headless window on a 1920 x 1080
// desktop, scripted input, the recording fakes of the services above core, the
// log in a fresh folder, and log helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The log with time stamps removed.
  std::string Log() const;
  std::vector<std::string> LogLines() const;
  std::string folder_;
};

// Lines of a log text (CR LF or LF ends a line).
std::vector<std::string> SplitLines(const std::string& text);
// Every expected text is contained in a line, each in a later line than the one before.
::testing::AssertionResult LinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
// Where the block of lines starts, exactly and without gaps; -1 when it is not there.
int FindBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block);
int CountContaining(const std::vector<std::string>& lines, const std::string& text);
