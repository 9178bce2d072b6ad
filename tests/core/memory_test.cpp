#include "core/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/log_support.h"
#include "platform/os/sanitize.h"

namespace {

TrackedBlockHead* HeadOf(void* p) {
  return reinterpret_cast<TrackedBlockHead*>(static_cast<uint8_t*>(p) - sizeof(TrackedBlockHead));
}

// Flips a byte outside a block's user area as code built without the sanitizer (a
// library) would: only the allocator's own check can find it.
__attribute__((noinline, no_sanitize_address)) void Scribble(uint8_t* p, ptrdiff_t offset) {
  p[offset] ^= 0x5A;
}

// One dump or trace line as the log shows it (after the time stamp).
std::string BlockLine(const char* name, uint32_t size, int line, int id, const void* p, const std::string& data) {
  char buf[512];
  std::snprintf(buf, sizeof(buf), "\tsize:%10d(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:%08" PRIxPTR "%s\r\n",
                static_cast<int>(size), size / 1024.0, name, line, id, reinterpret_cast<uintptr_t>(p), data.c_str());
  return buf;
}

const char* kDumpHead = "0:\r\n0:Alloc memory dump\r\n";

// Allocation numbers count from 0 in a fresh process and wrap at 2^16: the
// fixture runs them round to 0, so that every case sees the numbers it would alone.
class TrackedMemoryTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    for (;;) {
      void* p = TrackedAlloc(1, nullptr, 0);
      ASSERT_NE(p, nullptr);
      const bool last = TrackedHeadInfo(p).allocNo == 0xFFFF;
      TrackedFree(p);
      if (last) break;
    }
  }
};
using TrackedMemory = TrackedMemoryTest;

TEST_F(TrackedMemory, DumpListsLiveBlocksNewestFirst) {
  const int before = TrackedBlockCount();
  auto* a = static_cast<uint8_t*>(TrackedAlloc(5, "engine/core/handle.cpp", 120));
  ASSERT_NE(a, nullptr);
  std::memcpy(a, "ab\x01\xff" "c", 5);
  void* freed = TrackedAlloc(64, "x.cpp", 1);
  auto* b = static_cast<uint8_t*>(TrackedAlloc(40, nullptr, 0));
  ASSERT_NE(b, nullptr);
  std::memset(b, 'x', 40);
  TrackedFree(freed);
  EXPECT_EQ(TrackedBlockCount(), before + 2);
  DumpMemBlocks();
  const std::string expected =
      std::string(kDumpHead) +
      "0:" + BlockLine("", 40, 0, 2, b, "  data:<xxxxxxxxxxxxxxxx> [78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78]") +
      "0:" + BlockLine("core/handle.cpp", 5, 120, 0, a, "  data:<ab..c> [61 62 01 ff 63]") +
      "0:\tTotal size:45(0.044kb)  Alloc num:2\r\n"
      "0:\r\n";
  EXPECT_EQ(LogText(), expected);
  TrackedFree(a);
  TrackedFree(b);
}

TEST_F(TrackedMemory, CleanDumpHasOnlyTotals) {
  void* p = TrackedCalloc(100, "a.cpp", 3);
  void* q = TrackedRealloc(nullptr, 7, "b.cpp", 4);
  TrackedFree(p);
  TrackedFree(q);
  TrackedFree(nullptr);
  DumpMemBlocks();
  EXPECT_EQ(LogText(), std::string(kDumpHead) + "0:\tTotal size:0(0.000kb)  Alloc num:0\r\n0:\r\n");
}

TEST_F(TrackedMemory, NameKeepsItsLastFifteenCharacters) {
  struct Case {
    const char* given;
    const char* kept;
  };
  for (const Case& c : {Case{"engine/graphics/graphload.cpp", "s/graphload.cpp"}, Case{"short.cpp", "short.cpp"},
                        Case{"exactly15chars!", "exactly15chars!"}, Case{"", ""}}) {
    void* p = TrackedAlloc(1, c.given, 9);
    const TrackedBlockInfo info = TrackedHeadInfo(p);
    EXPECT_STREQ(info.name, c.kept);
    // The rest of the field keeps its fill.
    for (size_t i = std::strlen(c.kept) + 1; i < 16; i++) EXPECT_EQ(static_cast<uint8_t>(info.name[i]), 0xA5);
    TrackedFree(p);
  }
  void* p = TrackedAlloc(1, nullptr, 0);
  const TrackedBlockInfo info = TrackedHeadInfo(p);
  const uint8_t* name = reinterpret_cast<const uint8_t*>(info.name);
  EXPECT_EQ(name[0] | name[1] | name[2] | name[3], 0);
  EXPECT_EQ(name[4], 0xA5);
  TrackedFree(p);
}

TEST_F(TrackedMemory, TraceSize) {
  // The default trace size 0 traces empty blocks.
  void* empty = TrackedAlloc(0, "t.cpp", 1);
  TrackedFree(empty);
  SetMemTraceSize(3);
  auto* p = static_cast<char*>(TrackedAlloc(3, "t.cpp", 2));
  std::memcpy(p, "abc", 3);
  void* other = TrackedAlloc(4, "t.cpp", 3);  // not traced
  p = static_cast<char*>(TrackedRealloc(p, 3, "t.cpp", 4));
  TrackedFree(p);
  TrackedFree(other);
  const std::string log = LogText();
  const std::string head = "0:mem alloc  " + BlockLine("t.cpp", 0, 1, 0, empty, "  data:<> []") +
                           "0:mem free  " + BlockLine("t.cpp", 0, 1, 0, empty, "  data:<> []");
  EXPECT_EQ(log.substr(0, head.size()), head);
  // A new block's bytes are shown as they are, before the caller writes them.
  std::string allocLine = "0:mem alloc  " + BlockLine("t.cpp", 3, 2, 1, p, "  data:<");
  allocLine.resize(allocLine.size() - 2);
  EXPECT_EQ(log.substr(head.size(), allocLine.size()), allocLine);
  const std::string tail = "0:mem realloc  " + BlockLine("t.cpp", 3, 4, 3, p, "  data:<abc> [61 62 63]") +
                           "0:mem free  " + BlockLine("t.cpp", 3, 4, 3, p, "  data:<abc> [61 62 63]");
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);

  ASSERT_EQ(StartLog(), 0);
  SetMemTraceSize(-1);  // everything
  TrackedFree(TrackedAlloc(9, "t.cpp", 5));
  EXPECT_NE(LogText().find("mem alloc  \tsize:         9("), std::string::npos);
  EXPECT_NE(LogText().find("mem free  \tsize:         9("), std::string::npos);
}

TEST_F(TrackedMemory, ReallocKeepsListAndContents) {
  void* a = TrackedAlloc(10, "a.cpp", 1);
  auto* b = static_cast<uint8_t*>(TrackedAlloc(10, "b.cpp", 2));
  void* c = TrackedAlloc(10, "c.cpp", 3);
  for (int i = 0; i < 10; i++) b[i] = static_cast<uint8_t>(i + 1);

  // Same size: the block stays where it is but gets a new number.
  EXPECT_EQ(TrackedRealloc(b, 10, "b2.cpp", 5), b);
  EXPECT_EQ(TrackedHeadInfo(b).allocNo, 3);
  EXPECT_STREQ(TrackedHeadInfo(b).name, "b2.cpp");

  // Growing (likely moving) a block in the middle of the list: contents kept, new
  // bytes zero, neighbours re-linked.
  auto* grown = static_cast<uint8_t*>(TrackedRealloc(b, 5000, "b3.cpp", 6));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 10; i++) EXPECT_EQ(grown[i], i + 1);
  for (int i = 10; i < 5000; i++) ASSERT_EQ(grown[i], 0) << i;
  EXPECT_EQ(TrackedHeadInfo(c).older, HeadOf(grown));
  EXPECT_EQ(TrackedHeadInfo(grown).newer, HeadOf(c));
  EXPECT_EQ(TrackedHeadInfo(grown).older, HeadOf(a));
  EXPECT_EQ(CheckAllMemBlocks(), 0);

  // Shrinking the newest block.
  auto* shrunk = static_cast<uint8_t*>(TrackedRealloc(c, 2, "c2.cpp", 7));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(CheckAllMemBlocks(), 0);

  TrackedFree(a);
  TrackedFree(shrunk);
  TrackedFree(grown);
  DumpMemBlocks();
  EXPECT_EQ(LogText(), std::string(kDumpHead) + "0:\tTotal size:0(0.000kb)  Alloc num:0\r\n0:\r\n");
}

TEST_F(TrackedMemory, SizesThatDoNotFitAreRefused) {
  void* keep = TrackedAlloc(8, "keep.cpp", 1);
  std::memset(keep, 0x11, 8);
  for (size_t size : {SIZE_MAX, SIZE_MAX - 50, static_cast<size_t>(UINT32_MAX) + 1}) {
    ASSERT_EQ(StartLog(), 0);
    EXPECT_EQ(TrackedAlloc(size, "big.cpp", 2), nullptr);
    EXPECT_EQ(TrackedCalloc(size, "big.cpp", 2), nullptr);
    EXPECT_EQ(TrackedRealloc(keep, size, "big.cpp", 3), nullptr);
    // The failure is logged with the dump; the old block is untouched.
    EXPECT_NE(LogText().find("Alloc memory dump"), std::string::npos);
    EXPECT_NE(LogText().find("Total size:8(0.008kb)  Alloc num:1"), std::string::npos);
    EXPECT_EQ(TrackedHeadInfo(keep).size, 8u);
    EXPECT_EQ(static_cast<uint8_t*>(keep)[7], 0x11);
  }
  TrackedFree(keep);
}

struct DamageCase {
  const char* name;
  int offset;  // from the user area's start; the size is 8
  const char* damagedCopy;
};

class TrackedMemoryDamage : public TrackedMemoryTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TrackedMemoryDamage, DetectedOnFree) {
  const DamageCase& dc = GetParam();
  EXPECT_EXIT(
      {
        auto* p = static_cast<uint8_t*>(TrackedAlloc(8, "damage.cpp", 7));
        Scribble(p, dc.offset);
        TrackedFree(p);
      },
      ::testing::ExitedWithCode(255), "");
  const std::string log = StripTimeStamps(LogText());
  ASSERT_EQ(log.find("以下のメモリ確保情報が破損しました、強制終了します\r\n"), 0u) << log;
  // "damage.cpp" = 64 61 6d 61 ...; the line of the damaged copy differs.
  const std::string good = "64 61 6d 61  67 65 2e 63";
  const std::string base = log.substr(log.find("HEAD  BASE:"));
  const std::string temp1 = log.substr(log.find("HEAD TEMP1:"));
  const std::string temp2 = log.substr(log.find("HEAD TEMP2:"));
  EXPECT_EQ(base.substr(11, good.size()), good);
  // 40 bytes in ten groups of four, the name set apart from the fields.
  const size_t hexLen = 40 * 2 + 30 + 8 * 2 + 4;
  EXPECT_EQ(base.find("\r\n"), 11 + hexLen);
  EXPECT_EQ(std::string(dc.damagedCopy) == "trail", temp1.substr(11, hexLen) == base.substr(11, hexLen));
  EXPECT_EQ(std::string(dc.damagedCopy) == "copy", temp2.substr(11, hexLen) == base.substr(11, hexLen));
  // Then the block line with data and the two copies read as heads.
  EXPECT_NE(log.find("\tsize:         8(     0.008kb)  file:damage.cpp"), std::string::npos);
  EXPECT_NE(log.find("line:7      ID:0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writes, TrackedMemoryDamage,
                         ::testing::Values(DamageCase{"OneBytePastTheEnd", 8, "trail"},
                                           DamageCase{"LastByteOfTheTrail", 8 + static_cast<int>(sizeof(TrackedBlockInfo)) - 1, "trail"},
                                           DamageCase{"OneByteBeforeTheStart", -1, "copy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackedMemory, DamageFoundByCheckAll) {
  void* fine = TrackedAlloc(4, "fine.cpp", 1);
  auto* p = static_cast<uint8_t*>(TrackedAlloc(4, "hit.cpp", 2));
  EXPECT_EQ(CheckMemBlock(HeadOf(p)), 0);
  EXPECT_EXIT(
      {
        Scribble(p, 4);
        CheckAllMemBlocks();
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_NE(LogText().find("file:hit.cpp"), std::string::npos);
  TrackedFree(p);
  TrackedFree(fine);
}

// A neighbour's step rewrites the links of the damaged block "hit.cpp" (5 bytes, one
// byte past it flipped); its copies are checked first, so the damage is reported there
// or at the latest on the block's own free, never sealed over.
struct NeighbourCase {
  const char* name;
  bool hitIsNewest;
  void (*step)(void* older, void* newer);
};

class TrackedMemoryNeighbour : public TrackedMemoryTest, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(TrackedMemoryNeighbour, DamageIsReportedNotRepaired) {
  const NeighbourCase& nc = GetParam();
  EXPECT_EXIT(
      {
        void* older = TrackedAlloc(16, "older.cpp", 1);
        auto* hit = static_cast<uint8_t*>(TrackedAlloc(5, "hit.cpp", 2));
        void* newer = nc.hitIsNewest ? nullptr : TrackedAlloc(16, "newer.cpp", 3);
        Scribble(hit, 5);
        nc.step(older, newer);
        TrackedFree(hit);
      },
      ::testing::ExitedWithCode(255), "");
  const std::string log = StripTimeStamps(LogText());
  ASSERT_EQ(log.find("以下のメモリ確保情報が破損しました、強制終了します\r\n"), 0u) << log;
  const auto hexOf = [&log](const char* label) {
    const size_t at = log.find(label);
    return at == std::string::npos ? std::string() : log.substr(at + 11, log.find("\r\n", at) - at - 11);
  };
  // The trail shows the damage; the head and its copy agree.
  EXPECT_EQ(hexOf("HEAD TEMP1:"), hexOf("HEAD  BASE:"));
  EXPECT_NE(hexOf("HEAD TEMP2:"), hexOf("HEAD  BASE:"));
  EXPECT_NE(log.find("\tsize:         5(     0.005kb)  file:hit.cpp"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TrackedMemoryNeighbour,
    ::testing::Values(NeighbourCase{"FreeOlder", false, [](void* older, void*) { TrackedFree(older); }},
                      NeighbourCase{"FreeNewer", false, [](void*, void* newer) { TrackedFree(newer); }},
                      NeighbourCase{"ReallocOlder", false,
                                    [](void* older, void*) { TrackedRealloc(older, 4000, "older.cpp", 4); }},
                      NeighbourCase{"ReallocNewer", false,
                                    [](void*, void* newer) { TrackedRealloc(newer, 4000, "newer.cpp", 4); }},
                      NeighbourCase{"ReallocNewerInPlace", false,
                                    [](void*, void* newer) { TrackedRealloc(newer, 16, "newer.cpp", 4); }},
                      NeighbourCase{"AllocAfter", true, [](void*, void*) { TrackedAlloc(16, "next.cpp", 5); }}),
    [](const auto& info) { return std::string(info.param.name); });

#if ZARVO_ASAN
// Under the sanitizer heads and trails are poisoned: an access outside a user area stops
// at the access itself, before any neighbour or free could see it.
struct OverrunCase {
  const char* name;
  uint32_t size;
  int reallocTo;  // -1: the block is not reallocated
  int offset;     // from the user area's start
  bool write;
};

class TrackedMemoryPoisoned : public ::testing::TestWithParam<OverrunCase> {};

TEST_P(TrackedMemoryPoisoned, OutsideAccessStopsAtOnce) {
  const OverrunCase& oc = GetParam();
  EXPECT_DEATH(
      {
        void* block = TrackedAlloc(oc.size, "poison.cpp", 1);
        void* newer = TrackedAlloc(16, "newer.cpp", 2);
        if (oc.reallocTo >= 0) block = TrackedRealloc(block, static_cast<size_t>(oc.reallocTo), "poison.cpp", 3);
        volatile uint8_t* p = static_cast<uint8_t*>(block);
        if (oc.write) p[oc.offset] = 1;
        else std::printf("%d\n", p[oc.offset]);
        TrackedFree(newer);
        TrackedFree(block);
      },
      oc.write ? "use-after-poison.*WRITE of size 1" : "use-after-poison.*READ of size 1");
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, TrackedMemoryPoisoned,
    ::testing::Values(OverrunCase{"OneBytePastAnOddSize", 5, -1, 5, true},
                      OverrunCase{"OneBytePastAWholeGranule", 8, -1, 8, true},
                      OverrunCase{"PastAnEmptyBlock", 0, -1, 0, true},
                      OverrunCase{"LastByteOfTheTrail", 5, -1, 5 + static_cast<int>(sizeof(TrackedBlockInfo)) - 1, true},
                      OverrunCase{"OneByteBeforeTheStart", 8, -1, -1, true},
                      OverrunCase{"ReadOnePastTheEnd", 13, -1, 13, false},
                      OverrunCase{"PastAGrownBlock", 5, 4001, 4001, true},
                      OverrunCase{"PastAShrunkBlock", 64, 3, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
