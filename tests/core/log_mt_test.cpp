#include "core/log.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log_support.h"

namespace {

using LogThreads = LogFileTest;

TEST_F(LogThreads, LinesFromManyThreadsStayWholeAndComplete) {
  constexpr int kThreads = 6;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; i++) {
        if (i % 2) {
          WriteLogF("thread %d line %d", t, i);
        } else {
          const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
          WriteLog(text.c_str());
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  std::set<std::string> seen;
  std::istringstream in(LogText());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << line;
    line.pop_back();
    ASSERT_EQ(line.rfind("0:thread ", 0), 0u) << line;
    EXPECT_TRUE(seen.insert(line).second) << line;
    count++;
  }
  EXPECT_EQ(count, kThreads * kLines);
  for (int t = 0; t < kThreads; t++) {
    for (int i = 0; i < kLines; i++) {
      EXPECT_EQ(seen.count("0:thread " + std::to_string(t) + " line " + std::to_string(i)), 1u);
    }
  }
}

}  // namespace
