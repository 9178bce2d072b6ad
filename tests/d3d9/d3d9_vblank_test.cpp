// The vertical-blank waits on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "d3d9/d3d9_layer_fixture.h"

namespace L = d3d9layer;

namespace {

// A display whose blanks come after the given pauses, in turn; it notes the
// time of each wait's start.
class PacedDirectDraw final : public IDirectDraw7 {
 public:
  explicit PacedDirectDraw(std::vector<uint64_t> pausesUs) : pauses_(std::move(pausesUs)) {}
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Initialize(const GUID*) override { return S_OK; }
  HRESULT SetCooperativeLevel(HWND, uint32_t) override { return S_OK; }
  HRESULT WaitForVerticalBlank(uint32_t, HANDLE) override {
    starts.push_back(GetTimeUs());
    VirtualClockAdvanceUs(pauses_[next_++ % pauses_.size()]);
    return S_OK;
  }
  std::vector<uint64_t> starts;

 private:
  std::vector<uint64_t> pauses_;
  size_t next_ = 0;
};

class VBlank : public D3D9LayerTest {
 protected:
  void TearDown() override {
    if (paced_ && L::D3D9State.directDraw == paced_.get()) L::D3D9State.directDraw = nullptr;
    D3D9LayerTest::TearDown();
  }
  PacedDirectDraw& UsePaced(std::vector<uint64_t> pauses) {
    paced_ = std::make_unique<PacedDirectDraw>(std::move(pauses));
    L::D3D9State.directDraw = paced_.get();
    return *paced_;
  }
  std::unique_ptr<PacedDirectDraw> paced_;
};

TEST_F(VBlank, MeasuresOneSixtiethOfASecondOnTheDirectDrawClock) {
  ASSERT_EQ(L::CreateDirectDrawObject(), 0);
  L::MeasureVSyncPeriod();
  EXPECT_GE(L::D3D9State.vsyncPeriodUs, 16666);
  EXPECT_LE(L::D3D9State.vsyncPeriodUs, 16667);
  // It ends on a blank: the last one is now.
  EXPECT_EQ(L::D3D9State.lastVBlankUs, GetTimeUs());
}

TEST_F(VBlank, WithoutDirectDrawNothingIsMeasured) {
  L::D3D9State.vsyncPeriodUs = 5;
  L::MeasureVSyncPeriod();
  EXPECT_EQ(L::D3D9State.vsyncPeriodUs, -1);
  L::WaitNextVBlank();  // and nothing to wait with
}

TEST_F(VBlank, AnIrregularDisplayLeavesThePeriodUnknownAndWaitsFourMilliseconds) {
  // With the 5 ms pause between waits: periods of 15 and 18 ms in turn.
  PacedDirectDraw& paced = UsePaced({10000, 13000});
  L::MeasureVSyncPeriod();
  EXPECT_EQ(L::D3D9State.vsyncPeriodUs, -1);
  EXPECT_EQ(paced.starts.size(), 62u);  // the first, sixty, and the closing wait
  L::D3D9State.lastVBlankUs = GetTimeUs() - 1000;
  const uint64_t last = L::D3D9State.lastVBlankUs;
  L::WaitNextVBlank();
  EXPECT_EQ(paced.starts.back(), last + 4000);
}

struct WaitCase {
  const char* what;
  int64_t periodUs;
  uint64_t sinceLastUs;
  uint64_t waitStartsAfterLastUs;  // when the blocking wait begins
};

TEST_F(VBlank, WaitNextVBlankSleepsUntilThreeMillisecondsBeforeTheBlank) {
  const std::vector<WaitCase> cases = {
      {"known period, early", 16667, 1000, 14000},
      {"known period, late", 16667, 15000, 15000},
      {"unknown period, early", -1, 2000, 4000},
      {"unknown period, late", -1, 9000, 9000},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    PacedDirectDraw& paced = UsePaced({500});
    L::D3D9State.vsyncPeriodUs = c.periodUs;
    const uint64_t now = GetTimeUs();
    L::D3D9State.lastVBlankUs = now - c.sinceLastUs;
    L::WaitNextVBlank();
    ASSERT_EQ(paced.starts.size(), 1u);
    EXPECT_EQ(paced.starts[0] - (now - c.sinceLastUs), c.waitStartsAfterLastUs);
    EXPECT_EQ(L::D3D9State.lastVBlankUs, paced.starts[0] + 500);
  }
}

TEST_F(VBlank, AFrameThatSyncedItselfWaitsOnce) {
  ASSERT_EQ(L::CreateDirectDrawObject(), 0);
  L::MeasureVSyncPeriod();
  // Late for the blank: the wait is DirectDraw's alone.
  VirtualClockAdvanceUs(16000);
  NoteSelfSyncedPresent();
  const uint64_t before = GetTimeUs();
  L::WaitNextVBlank();
  EXPECT_EQ(GetTimeUs(), before);
  // Without a synced present the same wait goes on to the next step.
  VirtualClockAdvanceUs(16000);
  const uint64_t again = GetTimeUs();
  L::WaitNextVBlank();
  EXPECT_GT(GetTimeUs(), again);
  EXPECT_LE(GetTimeUs() - again, 16667u);
}

}  // namespace
