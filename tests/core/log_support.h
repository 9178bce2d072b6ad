// Test support for code that writes the log: a fresh folder for "Log.txt", the
// system libraries loaded, and a virtual clock that stands still unless advanced.
#pragma once
#include <gtest/gtest.h>

#include <string>

std::string MakeTempFolder();
// Removes the folder and everything in it.
void RemoveFolder(const std::string& dir);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// The text with the "<ms>:" time stamp removed from the start of every line.
std::string StripTimeStamps(const std::string& log);

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string LogPath() const { return folder_ + "/Log.txt"; }
  std::string LogText() const { return ReadFileBytes(LogPath()); }
  std::string folder_;
};
