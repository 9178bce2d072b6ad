#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/log_support.h"

namespace {

using TrackedMemoryThreads = LogFileTest;

TEST_F(TrackedMemoryThreads, AllocReallocFreeFromManyThreads) {
  constexpr int kThreads = 4;
  constexpr int kSteps = 2000;
  std::vector<std::thread> threads;
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &damaged] {
      struct Block {
        uint8_t* p;
        size_t size;
        uint8_t fill;
      };
      std::vector<Block> live;
      uint32_t seed = 12345u + static_cast<uint32_t>(t);
      auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
      for (int s = 0; s < kSteps; s++) {
        const uint32_t r = next();
        if (live.empty() || r % 3 == 0) {
          const size_t size = 1 + next() % 300;
          const uint8_t fill = static_cast<uint8_t>(next());
          auto* p = static_cast<uint8_t*>(TrackedAlloc(size, "mt.cpp", t));
          std::memset(p, fill, size);
          live.push_back({p, size, fill});
        } else {
          Block& b = live[r % live.size()];
          for (size_t i = 0; i < b.size; i++) damaged[t] += b.p[i] != b.fill;
          if (r % 3 == 1) {
            const size_t size = 1 + next() % 600;
            b.p = static_cast<uint8_t*>(TrackedRealloc(b.p, size, "mt.cpp", t));
            if (size > b.size) std::memset(b.p + b.size, b.fill, size - b.size);
            b.size = size;
          } else {
            TrackedFree(b.p);
            b = live.back();
            live.pop_back();
          }
        }
      }
      for (Block& b : live) TrackedFree(b.p);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(damaged[t], 0);
  EXPECT_EQ(CheckAllMemBlocks(), 0);
  DumpMemBlocks();
  EXPECT_EQ(LogText(), "0:\r\n0:Alloc memory dump\r\n0:\tTotal size:0(0.000kb)  Alloc num:0\r\n0:\r\n");
}

}  // namespace
