// Handle manager: bit layout, check numbers, slot choice, create / find / delete /
// resize / delete-all per kind, and pending loads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/asyncload.h"
#include "core/handle.h"
#include "core/log_support.h"
#include "platform/os/os.h"

namespace {

struct TestRecord {
  HandleHead head;
  int value;
  char text[20];
};

int g_createCalls;
int g_deleteCalls;
Handle g_lastCreated;
int g_keepOnDelete;

int CountCreate(HandleHead* r) {
  g_createCalls++;
  g_lastCreated = r->handle;
  return 0;
}

int CountDelete(HandleHead*) {
  g_deleteCalls++;
  return g_keepOnDelete ? 1 : 0;
}

class HandleTest : public LogFileTest {
 protected:
  void SetUp() override {
    LogFileTest::SetUp();
    g_createCalls = g_deleteCalls = g_keepOnDelete = 0;
    g_lastCreated = -1;
  }
  void TearDown() override {
    for (int k = 1; k < HANDLE_KIND_COUNT; ++k) EndHandleKind(k);
    LogFileTest::TearDown();
  }
  static int Init(int kind, int maxCount, const char* name = "サウンド") {
    return InitHandleKind(kind, sizeof(TestRecord), maxCount, CountCreate, CountDelete, name);
  }
  static int IndexOf(Handle h) { return h & 0xFFFF; }
  static int CheckOf(Handle h) { return (h >> 16) & 0x3FF; }
  static int KindOf(Handle h) { return (h >> 26) & 0x1F; }
};

TEST_F(HandleTest, BitLayoutAndHead) {
  ASSERT_EQ(Init(KindSound, 100), 0);
  const Handle a = CreateHandle(KindSound, -1);
  const Handle b = CreateHandle(KindSound, -1);
  ASSERT_GT(a, 0);
  EXPECT_EQ(KindOf(a), KindSound);
  EXPECT_EQ(CheckOf(a), 1);
  EXPECT_EQ(IndexOf(a), 0);
  EXPECT_EQ(a, (1 << 16) | (KindSound << 26) | 0);
  EXPECT_EQ(b, (2 << 16) | (KindSound << 26) | 1);

  HandleHead* head = CheckHandle(KindSound, b);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head, GetHandleRecord(b));
  EXPECT_EQ(head->handle, b);
  EXPECT_EQ(head->check, 2);
  EXPECT_EQ(head->size, static_cast<int>(sizeof(TestRecord)));
  EXPECT_EQ(reinterpret_cast<TestRecord*>(head)->value, 0);  // zeroed
  EXPECT_EQ(g_createCalls, 2);
  EXPECT_EQ(g_lastCreated, b);

  // The kind's list runs newest first.
  HandleKindManager* m = GetHandleKindManager(KindSound);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->listHead.next->handle, b);
  EXPECT_EQ(m->listHead.next->next->handle, a);
  EXPECT_EQ(m->listHead.next->next->next, &m->listTail);
  EXPECT_EQ(m->count, 2);
}

TEST_F(HandleTest, InvalidHandlesForEveryKind) {
  ASSERT_EQ(Init(KindGraph, 16, "グラフィック"), 0);
  ASSERT_EQ(Init(KindFont, 16, "フォント"), 0);
  const Handle graph = CreateHandle(KindGraph, -1);
  const Handle font = CreateHandle(KindFont, -1);
  ASSERT_GT(graph, 0);
  ASSERT_GT(font, 0);
  for (int kind = 1; kind < HANDLE_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(CheckHandle(kind, -1), nullptr);
    EXPECT_EQ(CheckHandle(kind, 0), nullptr);
    EXPECT_EQ(CheckHandle(kind, static_cast<Handle>(0x80000000u | static_cast<uint32_t>(graph))), nullptr);
    if (kind != KindGraph) {
      EXPECT_EQ(CheckHandle(kind, graph), nullptr);
    }
    if (kind != KindFont) {
      EXPECT_EQ(CheckHandle(kind, font), nullptr);
    }
  }
  EXPECT_EQ(GetHandleRecord(-1), nullptr);
  EXPECT_EQ(GetHandleRecord(0), nullptr);
  EXPECT_EQ(CheckHandle(0, graph), nullptr);
  EXPECT_EQ(CheckHandle(32, graph), nullptr);
  // Wrong check number, index beyond the maximum, empty slot.
  EXPECT_EQ(GetHandleRecord(graph ^ (1 << 16)), nullptr);
  EXPECT_EQ(GetHandleRecord((graph & ~0xFFFF) | 16), nullptr);
  EXPECT_EQ(GetHandleRecord(graph + 1), nullptr);
  EXPECT_EQ(DeleteHandle(graph ^ (1 << 16)), -1);
  EXPECT_EQ(DeleteHandle(-1), -1);
  // A kind that is not set up.
  EXPECT_EQ(CreateHandle(KindMask, -1), -1);
  EXPECT_EQ(DeleteAllHandles(KindMask, nullptr), -1);
  EXPECT_EQ(EndHandleKind(KindMask), -1);
}

TEST_F(HandleTest, ReuseOfSlotZeroWithNextCheckNumber) {
  ASSERT_EQ(Init(KindMusic, 8), 0);
  const Handle first = CreateHandle(KindMusic, -1);
  ASSERT_EQ(DeleteHandle(first), 0);
  const Handle second = CreateHandle(KindMusic, -1);
  EXPECT_EQ(IndexOf(second), 0);
  EXPECT_EQ(CheckOf(second), CheckOf(first) + 1);
  EXPECT_EQ(GetHandleRecord(first), nullptr);
  EXPECT_EQ(DeleteHandle(first), -1);
  EXPECT_NE(GetHandleRecord(second), nullptr);
}

TEST_F(HandleTest, CheckNumberWrapsAfter1022AndSurvivesEndOfKind) {
  ASSERT_EQ(Init(KindMusic, 8), 0);
  std::vector<int> checks;
  for (int i = 0; i < 1024; ++i) {
    const Handle h = CreateHandle(KindMusic, -1);
    ASSERT_GE(h, 0);
    checks.push_back(CheckOf(h));
    ASSERT_EQ(DeleteHandle(h), 0);
  }
  EXPECT_EQ(checks[0], 1);
  EXPECT_EQ(checks[1021], 1022);
  EXPECT_EQ(checks[1022], 0);
  EXPECT_EQ(checks[1023], 1);

  ASSERT_EQ(EndHandleKind(KindMusic), 0);
  ASSERT_EQ(Init(KindMusic, 8), 0);
  EXPECT_EQ(CheckOf(CreateHandle(KindMusic, -1)), 2);
}

TEST_F(HandleTest, FullKindLogsTheLimit) {
  ASSERT_EQ(Init(KindSound, 3, "サウンド"), 0);
  for (int i = 0; i < 3; ++i) ASSERT_GE(CreateHandle(KindSound, -1), 0);
  EXPECT_EQ(CreateHandle(KindSound, -1), -1);
  EXPECT_NE(StripTimeStamps(LogText()).find(
                "サウンドハンドルの数が限界数( 3 )に達していて新たなハンドルを作成できません\r\n"),
            std::string::npos);
  EXPECT_EQ(g_createCalls, 3);
}

TEST_F(HandleTest, WantedHandles) {
  ASSERT_EQ(Init(KindShader, 64), 0);
  // A free slot gives back exactly the wanted value.
  const Handle wanted = (777 << 16) | (KindShader << 26) | 40;
  EXPECT_EQ(CreateHandle(KindShader, wanted), wanted);
  // An occupied slot: another slot, but the wanted check number.
  const Handle other = CreateHandle(KindShader, wanted);
  ASSERT_GE(other, 0);
  EXPECT_NE(IndexOf(other), 40);
  EXPECT_EQ(CheckOf(other), 777);
  EXPECT_NE(GetHandleRecord(other), nullptr);
  // A slot index at or above the maximum is refused and logged.
  EXPECT_EQ(CreateHandle(KindShader, (5 << 16) | (KindShader << 26) | 64), -1);
  EXPECT_EQ(CreateHandle(KindShader, (5 << 16) | (KindShader << 26) | 0xFFFF), -1);
  EXPECT_NE(StripTimeStamps(LogText()).find("ハンドルの再利用するインデックス( 64 )が限界数( 64 )以上"),
            std::string::npos);
  EXPECT_EQ(GetHandleKindManager(KindShader)->count, 2);
}

// Which slot each creation takes, after a pattern of creations and deletions.
struct SlotCase {
  const char* name;
  int maxCount;
  int created;
  std::vector<int> deletedSlots;
  int expectedSlot;
  int expectedLow, expectedHigh;  // after the deletions
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class HandleSlotTest : public HandleTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(HandleSlotTest, SlotChoice) {
  const SlotCase& c = GetParam();
  ASSERT_EQ(Init(KindMask, c.maxCount), 0);
  std::vector<Handle> handles;
  for (int i = 0; i < c.created; ++i) handles.push_back(CreateHandle(KindMask, -1));
  for (int i = 0; i < c.created; ++i) ASSERT_EQ(IndexOf(handles[i]), i);
  for (int s : c.deletedSlots) ASSERT_EQ(DeleteHandle(handles[s]), 0);
  HandleKindManager* m = GetHandleKindManager(KindMask);
  EXPECT_EQ(m->lowIndex, c.expectedLow);
  EXPECT_EQ(m->highIndex, c.expectedHigh);
  const Handle h = CreateHandle(KindMask, -1);
  ASSERT_GE(h, 0);
  EXPECT_EQ(IndexOf(h), c.expectedSlot);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, HandleSlotTest,
    ::testing::Values(SlotCase{"AfterHighest", 8, 3, {}, 3, 0, 2},
                      SlotCase{"HighestDeletedDropsToNextLive", 8, 4, {3, 2}, 2, 0, 1},
                      SlotCase{"LowestDeletedRisesToNextLive", 8, 4, {0, 1}, 4, 2, 3},
                      SlotCase{"BelowLowestWhenTopIsFull", 4, 4, {0}, 0, 1, 3},
                      SlotCase{"FirstFreeFromZero", 4, 4, {2, 1}, 1, 0, 3},
                      SlotCase{"EmptyKindStartsAtZero", 8, 3, {1, 2, 0}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

TEST_F(HandleTest, DeleteCallbackMayKeepTheRecord) {
  ASSERT_EQ(Init(KindFont, 8), 0);
  const Handle h = CreateHandle(KindFont, -1);
  int userVar = h;
  ASSERT_EQ(SetHandleUserVar(h, &userVar), 0);
  g_keepOnDelete = 1;
  EXPECT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(g_deleteCalls, 1);
  EXPECT_NE(GetHandleRecord(h), nullptr);
  EXPECT_EQ(userVar, -1);
  g_keepOnDelete = 0;
  EXPECT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(GetHandleRecord(h), nullptr);
  EXPECT_EQ(GetHandleKindManager(KindFont)->count, 0);
}

TEST_F(HandleTest, ResizeMovesTheRecordAndKeepsItLinked) {
  ASSERT_EQ(Init(KindFile, 8), 0);
  const Handle a = CreateHandle(KindFile, -1);
  const Handle b = CreateHandle(KindFile, -1);
  const Handle c = CreateHandle(KindFile, -1);
  TestRecord* rb = reinterpret_cast<TestRecord*>(GetHandleRecord(b));
  rb->value = 1234;
  std::strcpy(rb->text, "keep me");

  const int bigger = 1 << 20;  // large enough that the block moves
  ASSERT_EQ(ResizeHandleRecord(b, bigger), 0);
  TestRecord* moved = reinterpret_cast<TestRecord*>(GetHandleRecord(b));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->head.size, bigger);
  EXPECT_EQ(moved->value, 1234);
  EXPECT_STREQ(moved->text, "keep me");
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(moved) + sizeof(TestRecord);
  bool zero = true;
  for (size_t i = 0; i < bigger - sizeof(TestRecord); ++i) zero = zero && tail[i] == 0;
  EXPECT_TRUE(zero);

  // The list still runs c, b, a through the moved node.
  HandleKindManager* m = GetHandleKindManager(KindFile);
  HandleNode* n = m->listHead.next;
  ASSERT_EQ(n->handle, c);
  n = n->next;
  EXPECT_EQ(n->handle, b);
  EXPECT_EQ(n->record, moved);
  EXPECT_EQ(n, &moved->head.node);
  EXPECT_EQ(n->next->handle, a);
  EXPECT_EQ(n->next->prev, n);
  EXPECT_EQ(n->prev->next, n);

  EXPECT_EQ(ResizeHandleRecord(b, bigger), 0);
  EXPECT_EQ(ResizeHandleRecord(b, static_cast<int>(sizeof(HandleHead)) - 1), -1);
  EXPECT_EQ(ResizeHandleRecord(-1, 100), -1);
  EXPECT_EQ(DeleteHandle(b), 0);
  EXPECT_EQ(ResizeHandleRecord(b, 100), -1);
  EXPECT_EQ(m->listHead.next->next->handle, a);
}

int KeepOddValues(HandleHead* r) { return reinterpret_cast<TestRecord*>(r)->value & 1; }

TEST_F(HandleTest, DeleteAllWithAndWithoutKeep) {
  ASSERT_EQ(Init(KindVertexBuffer, 16), 0);
  Handle h[6];
  int vars[6];
  for (int i = 0; i < 6; ++i) {
    h[i] = CreateHandle(KindVertexBuffer, -1);
    reinterpret_cast<TestRecord*>(GetHandleRecord(h[i]))->value = i;
    vars[i] = h[i];
    ASSERT_EQ(SetHandleUserVar(h[i], &vars[i]), 0);
  }
  ASSERT_EQ(DeleteAllHandles(KindVertexBuffer, KeepOddValues), 0);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (i & 1) {
      EXPECT_NE(GetHandleRecord(h[i]), nullptr);
      EXPECT_EQ(vars[i], h[i]);
    } else {
      EXPECT_EQ(GetHandleRecord(h[i]), nullptr);
      EXPECT_EQ(vars[i], -1);
    }
  }
  EXPECT_EQ(g_deleteCalls, 3);
  ASSERT_EQ(EndHandleKind(KindVertexBuffer), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vars[i], -1);
  EXPECT_EQ(g_deleteCalls, 6);
  EXPECT_EQ(GetHandleRecord(h[1]), nullptr);
  EXPECT_EQ(CreateHandle(KindVertexBuffer, -1), -1);
}

TEST_F(HandleTest, InitRefusals) {
  ASSERT_EQ(Init(KindGraph, 8), 0);
  EXPECT_EQ(Init(KindGraph, 8), -1);  // already set up
  EXPECT_EQ(Init(0, 8), -1);
  EXPECT_EQ(Init(32, 8), -1);
  EXPECT_EQ(Init(KindMovie, 0), -1);
  EXPECT_EQ(Init(KindMovie, 65537), -1);
  EXPECT_EQ(InitHandleKind(KindMovie, static_cast<int>(sizeof(HandleHead)) - 1, 8, nullptr, nullptr, "ムービー"), -1);
  EXPECT_EQ(InitHandleKind(KindMovie, sizeof(HandleHead), 65536, nullptr, nullptr, "ムービー"), 0);
  const Handle wanted = (1 << 16) | (KindMovie << 26) | 0xFFFF;
  EXPECT_EQ(CreateHandle(KindMovie, wanted), wanted);
}

TEST_F(HandleTest, PendingLoadIsRefusedUnlessOwn) {
  ASSERT_EQ(Init(KindGraph, 8), 0);
  const Handle h = CreateHandle(KindGraph, -1);
  EXPECT_EQ(IsHandleLoading(h), 0);
  ASSERT_EQ(IncHandleLoadCount(h, 5), 0);
  EXPECT_EQ(IsHandleLoading(h), 1);
  EXPECT_EQ(CheckHandle(KindGraph, h), nullptr);
  HandleHead* own = CheckHandle(KindGraph, h, 1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->asyncEntryIndex, 5);
  EXPECT_EQ(GetHandleRecord(h), own);
  // The load writes through its record: the record does not move meanwhile.
  EXPECT_EQ(ResizeHandleRecord(h, 1 << 20), -1);
  EXPECT_EQ(GetHandleRecord(h), own);
  EXPECT_EQ(own->size, static_cast<int>(sizeof(TestRecord)));
  ASSERT_EQ(DecHandleLoadCount(h), 0);
  EXPECT_EQ(IsHandleLoading(h), 0);
  EXPECT_EQ(CheckHandle(KindGraph, h), own);
  EXPECT_EQ(IsHandleLoading(-1), -1);
  EXPECT_EQ(IncHandleLoadCount(-1, 0), -1);
  EXPECT_EQ(DecHandleLoadCount(h + 1), -1);
  EXPECT_EQ(SetHandleUserVar(h + 1, nullptr), -1);
  EXPECT_EQ(ResizeHandleRecord(h, 1 << 20), 0);
  EXPECT_EQ(CheckHandle(KindGraph, h)->size, 1 << 20);
}

void NeverRuns(AsyncLoadEntry*) { ADD_FAILURE() << "a removed entry ran"; }

TEST_F(HandleTest, DeletingAHandleDropsItsQueuedLoad) {
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  ASSERT_EQ(Init(KindSound, 8), 0);
  const Handle h = CreateHandle(KindSound, -1);
  const Handle h2 = CreateHandle(KindSound, -1);
  for (Handle x : {h, h2}) {
    AsyncLoadEntry* e = AllocAsyncLoadEntry(0);
    ASSERT_NE(e, nullptr);
    e->func = NeverRuns;
    ASSERT_EQ(AddAsyncLoadEntry(e), 0);  // no loader threads: stays queued
    ASSERT_EQ(IncHandleLoadCount(x, e->slot), 0);
  }
  EXPECT_EQ(GetAsyncLoadCount(), 2);
  EXPECT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 1);
  EXPECT_EQ(GetHandleRecord(h), nullptr);
  EXPECT_EQ(DeleteAllHandles(KindSound, nullptr), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
  EXPECT_EQ(GetHandleRecord(h2), nullptr);
  EXPECT_EQ(EndAsyncLoad(), 0);
}

TEST(HandleListTest, LinkAndUnlink) {
  HandleNode head, tail, a, b;
  int ra = 0, rb = 0;
  InitHandleList(&head, &tail);
  EXPECT_EQ(head.next, &tail);
  EXPECT_EQ(tail.prev, &head);
  EXPECT_EQ(head.handle, -1);
  LinkHandleNode(&head, &a, 10, &ra);
  LinkHandleNode(&head, &b, 20, &rb);
  EXPECT_EQ(head.next, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.next, &tail);
  EXPECT_EQ(tail.prev, &a);
  EXPECT_EQ(a.record, &ra);
  UnlinkHandleNode(&b);
  EXPECT_EQ(head.next, &a);
  EXPECT_EQ(a.prev, &head);
  UnlinkHandleNode(&a);
  EXPECT_EQ(head.next, &tail);
  EXPECT_EQ(tail.prev, &head);
  EXPECT_EQ(UnlinkHandleNode(&a), 0);  // already out: nothing happens
}

}  // namespace
