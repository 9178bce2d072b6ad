// The device rebuild waits for the queued loads first, running the main-thread
// requests the loader threads wait on, so that no loader touches the device
// during the rebuild.
#include <string>
#include <vector>

#include "core/asyncload.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"

namespace {

using DeviceRebuildQueue = ScreenFixture;

TEST_F(DeviceRebuildQueue, RebuildDrainsTheQueuedLoads) {
  ASSERT_EQ(InitEngine(), 0);
  const std::string sheet = Path("sheet.png");
  ASSERT_TRUE(WritePngFile(sheet, 64, 64, 3, [](int x, int y) -> uint32_t { return static_cast<uint32_t>(x * 3 + y * 0x300); }));
  SetAsyncLoadFlag(1);
  std::vector<int> graphs;
  for (int i = 0; i < 16; ++i) {
    const int g = LoadGraphFromFile(sheet.c_str(), 0);
    ASSERT_NE(g, -1);
    graphs.push_back(g);
  }
  SetAsyncLoadFlag(0);
  ASSERT_EQ(RestoreAfterDeviceLoss(), 0);
  EXPECT_EQ(GetAsyncLoadCount(), 0);
  for (int g : graphs) EXPECT_EQ(IsGraphReady(g), 1) << g;
}

}  // namespace
