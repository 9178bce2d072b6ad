// The IME state driven by injected messages through replaced IME entries:
// composition, clauses and attributes, candidate lists, the open status and
// reopening after activation.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/charinput.h"
#include "core/charinput_fixture.h"
#include "core/engine_support.h"
#include "core/sysinfo.h"
#include "core/system.h"
#include "core/window.h"
#include "core/winproc.h"
#include "core/winservice.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace {

// IME entries that answer from this block and note the calls that change it.
struct FakeIme {
  std::string composition, result;
  LONG cursorBytes = 0;
  std::vector<uint8_t> clauses, attributes, candidates;
  bool candidateReadFails = false;
  BOOL open = 0;
  std::string calls;
  std::function<void()> onReadOpen;  // runs when the open status is read
};
FakeIme g_fake;

LONG FakeGetComposition(HIMC, DWORD index, void* buffer, DWORD size) {
  const void* src = nullptr;
  size_t n = 0;
  switch (index) {
    case GCS_COMPSTR: src = g_fake.composition.data(), n = g_fake.composition.size(); break;
    case GCS_RESULTSTR: src = g_fake.result.data(), n = g_fake.result.size(); break;
    case GCS_CURSORPOS: return g_fake.cursorBytes;
    case GCS_COMPCLAUSE: src = g_fake.clauses.data(), n = g_fake.clauses.size(); break;
    case GCS_COMPATTR: src = g_fake.attributes.data(), n = g_fake.attributes.size(); break;
    default: return -1;
  }
  if (!buffer || size == 0) return static_cast<LONG>(n);
  if (n > size) n = size;
  if (n > 0) std::memcpy(buffer, src, n);
  return static_cast<LONG>(n);
}
DWORD FakeGetCandidates(HIMC, DWORD, void* buffer, DWORD size) {
  if (!buffer || size == 0) return static_cast<DWORD>(g_fake.candidates.size());
  if (g_fake.candidateReadFails || size < g_fake.candidates.size() || g_fake.candidates.empty()) return 0;
  std::memcpy(buffer, g_fake.candidates.data(), g_fake.candidates.size());
  return static_cast<DWORD>(g_fake.candidates.size());
}
BOOL FakeGetOpen(HIMC) {
  if (g_fake.onReadOpen) g_fake.onReadOpen();
  return g_fake.open;
}
BOOL FakeSetOpen(HIMC, BOOL open) {
  g_fake.open = open;
  g_fake.calls += open ? "open " : "close ";
  return 1;
}
BOOL FakeNotify(HIMC, DWORD action, DWORD index, DWORD) {
  g_fake.calls += "notify(" + std::to_string(action) + "," + std::to_string(index) + ") ";
  if (action == 0x15 && index == 4) g_fake.composition.clear();
  return 1;
}
BOOL FakeSetComposition(HIMC, DWORD index, const void* comp, DWORD compSize, const void*, DWORD) {
  g_fake.composition.assign(static_cast<const char*>(comp), compSize);
  g_fake.calls += "set(" + std::to_string(index) + "," + g_fake.composition + ") ";
  return 1;
}

class ImeTest : public CharEngineTest {
 protected:
  void SetUp() override {
    CharEngineTest::SetUp();
    g_fake = FakeIme{};
    static const ImeFuncs funcs = {FakeGetComposition, FakeGetCandidates, FakeGetOpen,
                                   FakeSetOpen,        FakeNotify,        FakeSetComposition};
    SetImeFuncs(&funcs);
  }
  void TearDown() override {
    CharEngineTest::TearDown();
    SetImeFuncs(nullptr);
  }
  static LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(GetMainWindow(), message, wParam, lParam);
  }
  static const ImeState& Ime() { return *GetImeState(); }
};

TEST_F(ImeTest, CompositionIsFollowedAndItsResultQueued) {
  Start();
  EXPECT_EQ(Send(WM_IME_STARTCOMPOSITION), 0);
  EXPECT_EQ(Ime().composing, 1);
  EXPECT_EQ(Ime().cursor, 0);

  g_fake.composition = "\x82\xa9\x82\xc8" "a";  // two double-byte characters and one single
  g_fake.cursorBytes = 4;
  g_fake.clauses = {0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  g_fake.attributes = {1, 1, 0};
  EXPECT_EQ(Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR), 0);
  EXPECT_STREQ(Ime().composition, "\x82\xa9\x82\xc8" "a");
  EXPECT_EQ(Ime().cursor, 2);  // bytes counted as characters
  EXPECT_EQ(Ime().clauseCount, 3);
  EXPECT_EQ(Ime().attributeCount, 3);
  EXPECT_EQ(GetCharRingCount(), 0);

  g_fake.result = "\x89\xbc" "b\r\n";
  g_fake.composition.clear();
  g_fake.cursorBytes = 0;
  EXPECT_EQ(Send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 0);
  EXPECT_STREQ(Ime().composition, "");
  EXPECT_EQ(TakeAll(), "\x89\xbc" "b");  // line breaks are left out

  EXPECT_EQ(Send(WM_IME_ENDCOMPOSITION), 0);
  EXPECT_EQ(Ime().composing, 0);
}

// Entries that report more than the buffers hold are cut to them.
TEST_F(ImeTest, OverlongCompositionDataStaysWithinTheBuffers) {
  Start();
  g_fake.composition = std::string(3000, 'x');
  g_fake.cursorBytes = 5000;
  g_fake.clauses.assign(10000, 1);
  g_fake.attributes.assign(5000, 2);
  Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  EXPECT_EQ(std::strlen(Ime().composition), static_cast<size_t>(IME_STRING_SIZE - 1));
  EXPECT_EQ(Ime().cursor, IME_STRING_SIZE - 1);
  EXPECT_EQ(Ime().clauseCount, IME_CLAUSE_SIZE / 4);
  EXPECT_EQ(Ime().attributeCount, IME_ATTR_SIZE);
  g_fake.result = std::string(1500, 'r');
  Send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
  EXPECT_EQ(GetCharRingCount(), CHAR_RING_SIZE - 1);
}

TEST_F(ImeTest, CandidateListsAreKeptReplacedAndFreed) {
  Start();
  g_fake.candidates.clear();
  Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
  EXPECT_EQ(Ime().candidates, nullptr);
  EXPECT_EQ(CountContaining(LogLines(), "漢字変換候補のデータサイズが０でした  DefHWND:"), 1) << Log();

  g_fake.candidates = {24, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
  ASSERT_NE(Ime().candidates, nullptr);
  ASSERT_EQ(Ime().candidateSize, 24);
  EXPECT_EQ(std::memcmp(Ime().candidates, g_fake.candidates.data(), 24), 0);

  g_fake.candidates.resize(40, 0xEE);
  Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE);
  ASSERT_EQ(Ime().candidateSize, 40);
  EXPECT_EQ(Ime().candidates[39], 0xEE);

  g_fake.candidateReadFails = true;
  Send(WM_IME_NOTIFY, 0x0009);  // the list moved
  EXPECT_EQ(Ime().candidates, nullptr);
  EXPECT_EQ(Ime().candidateSize, 0);
  EXPECT_EQ(CountContaining(LogLines(), "漢字変換候補の取得に失敗しました  BufSize:40"), 1) << Log();

  g_fake.candidateReadFails = false;
  Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
  ASSERT_NE(Ime().candidates, nullptr);
  Send(WM_IME_NOTIFY, IMN_CLOSECANDIDATE);
  EXPECT_EQ(Ime().candidates, nullptr);

  // A list still open when the library ends is freed with the window.
  Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_GE(CountContaining(LogLines(), "Total size:0(0.000kb)  Alloc num:0"), 1) << Log();
}

// The open status is read after the IME's own messages have had their time;
// with a clock that stands still that time is bounded by pump passes.
TEST_F(ImeTest, OpenStatusChangeIsReadAfterTheMessagesSettle) {
  Start();
  SetVirtualClockStepNs(0);
  g_fake.open = 1;
  EXPECT_EQ(Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS), 0);
  EXPECT_EQ(Ime().openStatus, 1);
  g_fake.open = 0;
  Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
  EXPECT_EQ(Ime().openStatus, 0);
  SetVirtualClockStepNs(1000);
}

// The wait for the open status pumps inside the pump; an activation change that
// arrives after that inner pump, still within the outer pass, waits for the end
// of the outer pass like any other.
TEST_F(ImeTest, InnerPumpOfTheOpenStatusWaitLeavesTheOuterPassDeferring) {
  Start();
  SetAlwaysRun(1);  // the pump returns whether or not the change is deferred
  HWND w = GetMainWindow();
  int pendingInPass = -1;
  int activeInPass = -1;
  bool sent = false;
  g_fake.onReadOpen = [&] {
    if (sent) return;
    sent = true;
    SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
    pendingInPass = GetPendingActivationCount();
    activeInPass = IsWindowActive();
  };
  ASSERT_EQ(IsWindowActive(), 1);
  PostMessageA(w, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  EXPECT_EQ(PumpMessagesUnlocked(), 0);
  EXPECT_EQ(pendingInPass, 1);
  EXPECT_EQ(activeInPass, 1);
  EXPECT_EQ(GetPendingActivationCount(), 0);
  EXPECT_EQ(IsWindowActive(), 0);
  g_fake.onReadOpen = nullptr;
}

struct ImeSystemCase {
  const char* name;
  int osCode;
  bool composingOpens;
};

class ImeOnSystem : public ImeTest, public ::testing::WithParamInterface<ImeSystemCase> {};

// From Vista on the IME counts as open from a composition's start to its end;
// before, only its open-status notification changes that.
TEST_P(ImeOnSystem, VistaAndLaterOpenTheImeWhileComposing) {
  const ImeSystemCase& c = GetParam();
  Start();
  OsVersionCode = c.osCode;
  Send(WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(Ime().openStatus, c.composingOpens ? 1 : 0);
  g_fake.open = 1;
  Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
  ASSERT_EQ(Ime().openStatus, 1);
  Send(WM_IME_ENDCOMPOSITION);
  EXPECT_EQ(Ime().openStatus, c.composingOpens ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Systems, ImeOnSystem,
                         ::testing::Values(ImeSystemCase{"BeforeVista", 0x107, false},
                                           ImeSystemCase{"Vista", OS_VERSION_VISTA, true},
                                           ImeSystemCase{"Later", 0x200, true}),
                         [](const ::testing::TestParamInfo<ImeSystemCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ImeTest, ReactivationCancelsClosesAndReopensAnOpenIme) {
  Start();
  HWND w = GetMainWindow();
  SetImeEnabled(1);
  g_fake.open = 1;
  Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
  g_fake.composition = "\x82\xa0";
  g_fake.calls.clear();

  SetApplicationActive(w, 0);
  SetAlwaysRun(1);  // the pump returns while the window is inactive
  PumpMessages();
  EXPECT_EQ(g_fake.calls, "");
  SetApplicationActive(w, 1);
  PumpMessages();
  EXPECT_EQ(g_fake.calls, "notify(21,4) close open open set(9,\x82\xa0) ");
  EXPECT_EQ(Ime().refreshStep, 0);

  // A closed IME is left alone.
  g_fake.open = 0;
  Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
  g_fake.calls.clear();
  SetApplicationActive(w, 0);
  PumpMessages();
  SetApplicationActive(w, 1);
  PumpMessages();
  EXPECT_EQ(g_fake.calls, "");
}

TEST_F(ImeTest, SwitchingOffDropsCompositionAndCandidates) {
  Start();
  EXPECT_EQ(IsImeInUse(), 0);
  SetImeEnabled(1);
  EXPECT_EQ(IsImeInUse(), 1);
  Send(WM_IME_STARTCOMPOSITION);
  g_fake.composition = "\x82\xa0";
  Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  g_fake.candidates.assign(16, 1);
  Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE);
  ASSERT_NE(Ime().candidates, nullptr);
  SetImeEnabled(0);
  EXPECT_EQ(IsImeInUse(), 0);
  EXPECT_EQ(Ime().composing, 0);
  EXPECT_STREQ(Ime().composition, "");
  EXPECT_EQ(Ime().candidates, nullptr);
}

}  // namespace
