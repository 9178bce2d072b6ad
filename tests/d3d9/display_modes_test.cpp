#include "d3d9/display_modes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/services.h"
#include "platform/window/window_display_hooks.h"

namespace {

// Two passes see different lists: the first has two 8-bit modes, the second
// the same modes at 16 bits.
int g_passCalls = 0;
BOOL GrowingSource(DWORD index, DEVMODEA* mode) {
  if (index >= 4) {
    ++g_passCalls;
    return 0;
  }
  const bool secondPass = g_passCalls > 0;
  mode->dmPelsWidth = 640 + index;
  mode->dmPelsHeight = 480;
  mode->dmBitsPerPel = (index % 2 == 0 && !secondPass) ? 8 : 16;
  mode->dmDisplayFrequency = 60;
  return 1;
}

BOOL MixedSource(DWORD index, DEVMODEA* mode) {
  static const DWORD bits[] = {8, 16, 4, 32, 24};
  if (index >= 5) return 0;
  mode->dmPelsWidth = 100 * (index + 1);
  mode->dmPelsHeight = 50;
  mode->dmBitsPerPel = bits[index];
  mode->dmDisplayFrequency = 70;
  return 1;
}

class DisplayModeList : public ::testing::Test {
 protected:
  void SetUp() override { SelectWindowBackend("headless"); }
  void TearDown() override {
    SetDisplayModeSource(nullptr);
    std::free(list_);
  }
  DisplayModeInfo* list_ = nullptr;
};

TEST_F(DisplayModeList, KeepsModesOfSixteenBitsAndMore) {
  SetDisplayModeSource(MixedSource);
  list_ = static_cast<DisplayModeInfo*>(std::malloc(16));  // an old list is freed
  int count = -1;
  ASSERT_EQ(BuildDisplayModeList(&count, &list_), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list_[0].width, 200);
  EXPECT_EQ(list_[1].colorBitDepth, 32);
  EXPECT_EQ(list_[2].colorBitDepth, 24);
  EXPECT_EQ(list_[2].refreshRate, 70);
}

TEST_F(DisplayModeList, AListThatGrewBetweenThePassesStaysInsideItsBlock) {
  // Counted: 2 modes of 16 bits; the fill pass sees 4. Under ASan a write past
  // the block would be caught; here the count says what was written.
  g_passCalls = 0;
  SetDisplayModeSource(GrowingSource);
  int count = -1;
  ASSERT_EQ(BuildDisplayModeList(&count, &list_), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list_[0].width, 640);
  EXPECT_EQ(list_[1].width, 641);
}

TEST_F(DisplayModeList, ArgumentsMissing) {
  int count = 5;
  EXPECT_EQ(BuildDisplayModeList(&count, nullptr), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(BuildDisplayModeList(nullptr, &list_), -1);
}

}  // namespace
